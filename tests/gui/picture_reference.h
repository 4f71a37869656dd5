#pragma once
// A reference picture painted by a test from the rules of the styles: each box's face in the
// background colour that the given state bits select (composited over the colour it inherits),
// its border ring in the border colour, a box without colours in its inherited colour; the
// rectangles come from the layout, the fills go through the draw buffer's own primitives. Glyph
// rectangles (texts and icons, drawn by the font renderer) are masked: the comparison takes the
// drawn pixels there and requires agreement everywhere else. The drawing is also written as a
// PNG into a temporary folder and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/png_golden.h"
#include "gui/widgets/box.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/text.h"
#include "support/test_support.h"

namespace picref {

inline Rect frame_of(const Box& b) {
    return Rect{b.position.x, b.position.x + b.size.x, b.position.y, b.position.y + b.size.y};
}

struct Reference {
    Reference(int64_t w, int64_t h, uint32_t window) {
        buffer.Resize(Point{w, h});
        Fill(Rect{0, w, 0, h}, window);
    }
    // Opaque, blended, or nothing for alpha 0, inside clip.
    void Fill(const Rect& r, uint32_t colour) {
        const Rect old = buffer.SetClip(r);
        if ((colour >> 24) == 255) buffer.Fill(colour);
        else if (colour >> 24) buffer.FillBlended(colour);
        buffer.SetClip(old);
    }
    // The face and border of a box with the given styles over frame (clipped to visible); returns
    // the colour its children inherit.
    uint32_t Surface(const Rect& frame, const Rect& visible, const SizeStyle* s, const ColourStyle* c, uint64_t bits,
                     uint32_t under) {
        if (!c) {
            Fill(cut(frame, visible), under | 0xFF000000u);
            return under;
        }
        const uint32_t face = (blend_over(under, resolve_state_colour(c->background, bits)) & 0x00FFFFFFu) |
                              (static_cast<uint32_t>(c->backgroundAlpha) << 24);
        Fill(cut(frame, visible), face);
        if (s && s->HasBorder() && c->borderAlpha > 0) {
            const uint32_t border = (resolve_state_colour(c->border, bits) & 0x00FFFFFFu) |
                                    (static_cast<uint32_t>(c->borderAlpha) << 24);
            const Rect old = buffer.SetClip(visible);
            const Insets w{s->borderLeft, s->borderRight, s->borderTop, s->borderBottom};
            if (c->borderAlpha == 255) buffer.DrawFrame(frame, w, border);
            else buffer.DrawFrameTranslucent(frame, w, border);
            buffer.SetClip(old);
        }
        return c->backgroundAlpha > 0 ? face : under;
    }
    // A box with its own styles, at its laid-out place.
    uint32_t Face(const ::Box& b, uint64_t bits, uint32_t under) {
        return Surface(frame_of(b), b.outerRect, b.sizeStyle, b.colourStyle, bits, under);
    }
    // The area where a content box draws its glyphs.
    template <class C>
    void MaskContent(const ContentBox<C>& b) {
        if (b.hidden || !b.content) return;
        Rect r{b.contentOrigin.x, b.contentOrigin.x + b.content->size.x, b.contentOrigin.y,
               b.contentOrigin.y + b.content->size.y};
        r.Intersect(b.childrenRect);
        if (!r.IsEmpty()) masks.push_back(r);
    }
    // Equal outside the masks; the drawn pixels go into a PNG in a temporary folder, read back.
    ::testing::AssertionResult Compare(const std::string& name, const DrawBufferBase& drawn) {
        const int w = static_cast<int>(drawn.width), h = static_cast<int>(drawn.height);
        if (buffer.width != drawn.width || buffer.height != drawn.height)
            return ::testing::AssertionFailure() << "sizes differ";
        std::vector<uint32_t> expected = buffer.pixels;
        for (const Rect& m : masks)
            for (int64_t y = std::max<int64_t>(m.top, 0); y < std::min<int64_t>(m.bottom, h); ++y)
                for (int64_t x = std::max<int64_t>(m.left, 0); x < std::min<int64_t>(m.right, w); ++x)
                    expected[static_cast<size_t>(y * w + x)] = drawn.pixels[static_cast<size_t>(y * w + x)];
        const std::string path = folder.file(name + ".png");
        if (!golden::write_png(path, drawn.pixels.data(), w, h)) return ::testing::AssertionFailure() << "no " << path;
        std::vector<uint32_t> back;
        int bw = 0, bh = 0;
        if (!golden::read_png(path, back, bw, bh) || bw != w || bh != h || back != drawn.pixels)
            return ::testing::AssertionFailure() << path << " does not read back as drawn";
        return golden::pictures_match(name, expected.data(), drawn.pixels.data(), w, h);
    }
    static Rect cut(Rect r, const Rect& by) {
        r.Intersect(by);
        return r;
    }

    DrawBufferBase buffer;
    std::vector<Rect> masks;
    testsupport::TempDir folder;
};

}  // namespace picref
