/*
 * Holds the window's pixels in memory, together with a clip rectangle and, for each row, one
 * half-open span of changed columns. Resize keeps the pixel and span arrays in step with the size
 * and resets the clip. The drawing methods pass View() and the clip on to the pixel routines, some
 * after narrowing the clip and putting it back afterwards. They do not record what they touched:
 * MarkDirty widens the spans, and ClearDirty empties them once they have been used.
 */
#include "gui/widgets/draw_buffer.h"

#include <algorithm>

#include "gui/widgets/display_colour_tables.h"
#include "gui/widgets/scope_tables.h"

DrawBufferBase::DrawBufferBase()
    : scopeScratch(std::make_unique<ScopeScratch>()),
      colourTables(std::make_unique<ColourTables>()),
      displayTables(new_display_colour_tables()) {}

void DrawBufferBase::DisplayTablesDeleter::operator()(DisplayColourTables* t) const { delete_display_colour_tables(t); }

// The header only forward-declares the types behind the unique_ptr members. Destroying them needs
// the complete types, so the destructor has to be defined here.
DrawBufferBase::~DrawBufferBase() = default;

void DrawBufferBase::Resize(Point size) {
    // A negative size counts as 0; cast to size_t unclamped, it would ask for an enormous array.
    const int64_t w = std::max<int64_t>(size.x, 0);
    const int64_t h = std::max<int64_t>(size.y, 0);
    const auto count = static_cast<size_t>(w * h);
    if (pixels.size() < count) pixels.resize(count);
    if (rowDirty.size() < static_cast<size_t>(h)) {
        rowDirty.resize(static_cast<size_t>(h));
        spanLeft.resize(static_cast<size_t>(h));
        spanRight.resize(static_cast<size_t>(h));
    }
    // The stride is the width, so old pixels would land in other columns. Going from 100 to 80
    // wide, index 100 moves from row 1, column 0 to row 1, column 20.
    if (w != width || h != height) {
        width = w;
        height = h;
        std::fill(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count), 0u);
        for (int64_t y = 0; y < h; ++y) {
            rowDirty[static_cast<size_t>(y)] = 1;
            spanLeft[static_cast<size_t>(y)] = 0;
            spanRight[static_cast<size_t>(y)] = w;
        }
        dirtyRowBegin = 0;
        dirtyRowEnd = h;
    }
    clip = Rect{0, width, 0, height};
}

void DrawBufferBase::SetColorDepth(int32_t depth) { colourDepth = depth; }

void DrawBufferBase::ClearDirty() {
    for (int64_t y = 0; y < height; ++y) {
        rowDirty[static_cast<size_t>(y)] = 0;
        // An empty span is left = width, right = 0, so the min and max in MarkDirty take over the
        // first rectangle's edges unchanged.
        spanLeft[static_cast<size_t>(y)] = width;
        spanRight[static_cast<size_t>(y)] = 0;
    }
    dirtyRowBegin = height;
    dirtyRowEnd = 0;
}

bool DrawBufferBase::MarkDirty(const Rect& rect) {
    const int64_t w = width;
    const int64_t h = height;
    const int64_t top = std::max<int64_t>(0, std::min(rect.top, h));
    // The right and bottom edges count as inclusive here. In a large enough buffer, {10, 20, 5, 8}
    // gives the span 10 to 21 on rows 5 to 8.
    const int64_t bottom = std::min(rect.bottom + 1, h);
    const int64_t left = std::max<int64_t>(0, std::min(rect.left, w));
    const int64_t right = std::max<int64_t>(0, std::min(rect.right + 1, w));
    if (left == w || top == h || bottom <= 0 || right <= 0 || left >= right || bottom <= top) return false;
    for (int64_t y = top; y < bottom; ++y) {
        const auto i = static_cast<size_t>(y);
        rowDirty[i] = 1;
        spanLeft[i] = std::min(spanLeft[i], left);
        // A row has a single span, so separate marks also take in the gap between them: 10 to 21
        // and 50 to 61 become 10 to 61.
        spanRight[i] = std::max(spanRight[i], right);
    }
    dirtyRowEnd = std::max(dirtyRowEnd, bottom);
    dirtyRowBegin = std::min(dirtyRowBegin, top);
    return true;
}

Rect DrawBufferBase::IntersectClip(const Rect& rect) {
    const Rect old = clip;
    if (!(rect == clip)) clip.Intersect(rect);
    return old;
}

Rect DrawBufferBase::SetClip(const Rect& rect) {
    const Rect old = clip;
    clip = rect;
    // Cut to the buffer, so that no caller's rectangle makes a loop write outside it.
    clip.Intersect(Rect{0, width, 0, height});
    return old;
}

void DrawBufferBase::Fill(uint32_t colour) { fill_rect_clipped(View(), clip, clip, colour); }

void DrawBufferBase::FillBlended(uint32_t colour) { fill_rect_blended_clipped(View(), clip, clip, colour); }

void DrawBufferBase::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    // The sums are made in 64 bits, so a large x + w cannot overflow int32_t.
    const Rect old = IntersectClip(Rect{x, int64_t{x} + w, y, int64_t{y} + h});
    if (!clip.IsEmpty()) {
        if ((colour >> 24) == 255) Fill(colour);
        else FillBlended(colour);
    }
    clip = old;
}

void DrawBufferBase::DrawFrame(const Rect& rect, const Insets& widths, uint32_t colour) {
    fill_frame(View(), clip, rect, widths, colour);
}

void DrawBufferBase::DrawFrameTranslucent(const Rect& rect, const Insets& widths, uint32_t colour) {
    fill_frame_blended(View(), clip, rect, widths, colour);
}

void DrawBufferBase::DrawFrameBlended(const Rect& rect, const Insets& widths, uint32_t colour) {
    fill_frame_fading(View(), clip, rect, widths, colour);
}

void DrawBufferBase::BlitImage(const uint32_t* image, Point size, Point position) {
    const Rect old = IntersectClip(Rect{position.x, position.x + size.x, position.y, position.y + size.y});
    if (!clip.IsEmpty()) blit_opaque(View(), clip, image, size, position);
    clip = old;
}

void DrawBufferBase::DrawCoverage(const float* coverage, Point size, Point position, uint32_t colour) {
    const Rect old = IntersectClip(Rect{position.x, position.x + size.x, position.y, position.y + size.y});
    if (!clip.IsEmpty()) draw_coverage(View(), clip, coverage, size, position, colour);
    clip = old;
}
