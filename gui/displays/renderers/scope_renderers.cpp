/*
 * Draws three scope displays into 32-bit pixels: a sample trace that scrolls or fades, an integer
 * trace with optional extra traces, and a spectrum with a fading trail. PollData turns the view's
 * state into the flags and overlap that Render consumes; Render borrows scratch arrays from
 * drawBuffer, has param fetch the data and hands it to the drawing method. Drawing first builds
 * byte images of density in buffers obtained from param, then maps each byte through colour ramps
 * into pixels. The images are touched only under LockScope(0). SetSize must come first, because it
 * has those buffers prepared, and drawing is skipped when they are too small.
 */
#include "gui/displays/renderers/scope_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "gui/displays/meters/meter_renderers.h"
#include "gui/widgets/scope_tables.h"
#include "gui/widgets/theme.h"
#include "params/param_owner.h"
#include "params/view_accessors.h"

namespace scope_detail {

// Next-frame value for each possible image byte, so a lookup needs no range check. Zero stays zero
// and every other entry is lower than its index, which makes a persistent image fade out by itself
// once nothing redraws it.
const uint8_t kDecay[256] = {
    0,   0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  19,
    20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  32,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  44,  45,  46,  47,  48,  49,  49,  50,  51,  52,  53,  53,  54,  55,  56,  56,  57,  58,
    59,  59,  60,  61,  62,  62,  63,  64,  65,  65,  66,  66,  67,  68,  68,  69,  70,  70,  71,  71,  72,  72,
    73,  73,  74,  75,  76,  76,  77,  78,  78,  79,  80,  80,  81,  82,  82,  83,  84,  84,  85,  86,  86,  87,
    88,  88,  89,  90,  90,  91,  92,  92,  93,  94,  94,  95,  96,  97,  97,  98,  99,  99,  100, 100, 101, 101,
    102, 103, 103, 104, 105, 105, 106, 106, 107, 107, 107, 108, 108, 109, 109, 109, 110, 110, 110, 111, 111, 111,
    111, 112, 112, 112, 112, 112, 112, 113, 113, 113, 113, 114, 114, 114, 114, 114, 115, 115, 115, 115, 115, 116,
    116, 116, 116, 116, 117, 117, 117, 117, 117, 118, 118, 118, 118, 118, 118, 119, 119, 119, 119, 119, 119, 119,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 0};

// The stride has 5 spare columns and there is 1 spare row. The 2 x 2 dots spill into column W and
// row H, and the scrolling trace parks three old columns at W + 1 to W + 3.
int64_t image_bytes(Point size) { return (size.x + 5) * (size.y + 1); }
// Rounds up to whole floats: a 100 x 50 view needs 105 * 51 = 5355 bytes, hence 1339 floats.
int32_t image_floats(Point size) { return static_cast<int32_t>((image_bytes(size) + 3) / 4); }

// Draws a 2 x 2 dot whose four weights come from one of 64 stamps, chosen by the position inside
// the pixel in eighths. For x = 3.5 and y = 2.25 the corner is column 3, row 2, and the stamp is 4
// + 8 * 2 = 20.
void put_dot(const Image& image, const uint8_t (*stamps)[4], float x, float y, int64_t width, int64_t height) {
    // x and y lie in [0, width) and [0, height) already; the clamps keep rounding inside.
    const int64_t ix = std::clamp<int64_t>(static_cast<int64_t>(x), 0, width - 1);
    const int64_t iy = std::clamp<int64_t>(static_cast<int64_t>(y), 0, height - 1);
    const int fx = std::clamp(static_cast<int>((x - static_cast<float>(ix)) * 8.0f), 0, 7);
    const int fy = std::clamp(static_cast<int>((y - static_cast<float>(iy)) * 8.0f), 0, 7);
    const uint8_t* st = stamps[fx + 8 * fy];
    uint8_t* p = image.bytes + iy * image.stride + ix;
    // Taking the maximum keeps overlapping dots from adding up, so drawing the same point twice
    // changes nothing. The right and lower cells may lie one past width and height, inside the
    // spare column and row.
    p[0] = std::max(p[0], st[0]);
    p[1] = std::max(p[1], st[1]);
    p[image.stride] = std::max(p[image.stride], st[2]);
    p[image.stride + 1] = std::max(p[image.stride + 1], st[3]);
}

// An image without bytes is skipped, so callers may pass an absent second or third image.
void clear_columns(const Image& image, int64_t count) {
    if (!image.bytes || count <= 0) return;
    for (int64_t y = 0; y < image.rows; ++y) std::memset(image.Row(y), 0, static_cast<size_t>(count));
}

// Here min and max are already rows, min being the upper one. Each row between the highest top and
// the lowest bottom gets a level by how many of the four windows cover it, for example 104 for
// two. The value replaces what was there, including 0 in a gap between windows; rows outside that
// span are left alone.
void mpx_hit_column(uint8_t* column, int64_t stride, const MinMax windows[4], int64_t height) {
    static constexpr uint8_t kHits[5] = {0, 52, 104, 156, 207};
    const auto rowOf = [&](float y) {
        return static_cast<int64_t>(std::clamp(y, 0.0f, static_cast<float>(height - 1)));
    };
    int64_t top[4], bottom[4];
    int64_t from = height, to = -1;
    for (int j = 0; j < 4; ++j) {
        top[j] = rowOf(windows[j].min);
        bottom[j] = rowOf(windows[j].max);
        from = std::min(from, top[j]);
        to = std::max(to, bottom[j]);
    }
    for (int64_t r = from; r <= to; ++r) {
        int count = 0;
        for (int j = 0; j < 4; ++j) count += r >= top[j] && r <= bottom[j];
        column[r * stride] = kHits[count];
    }
}

// Lifts each colour channel to at least level over the half-open range x0 to x1 and makes the
// pixel opaque. It never darkens: level 0x55 turns 0xFF102080 into 0xFF555580.
void raise_row(uint32_t* row, int64_t x0, int64_t x1, uint32_t level) {
    const uint32_t l = level & 0xFF;
    for (int64_t x = x0; x < x1; ++x) {
        const uint32_t v = row[x];
        const uint32_t r = std::max((v >> 16) & 0xFF, l), g = std::max((v >> 8) & 0xFF, l), b = std::max(v & 0xFF, l);
        row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// Returns whether there is a window to draw; with none, rendered is set so that the view counts as
// done. The overlap stored here is the index of the first sample that Render treats as new.
bool poll_wave_view(WaveScopeState& state, int64_t width, int32_t& overlap, bool& resized, bool& rendered) {
    overlap = wave_display_offset(state, static_cast<int>(width)).offset;
    // A resize or a negative offset means the old image cannot be scrolled into place. The request
    // goes into scrollUnknown, which Render reads and clears, so resized can be dropped here.
    if (resized || overlap < 0) {
        state.scrollUnknown.store(1);
        resized = false;
    }
    const int32_t window = state.windowLength.load();
    rendered = window < 1;
    return window >= 1;
}

}  // namespace scope_detail

using namespace scope_detail;

namespace {

// The images of a wave's view 0, or empty ones when its buffers cannot hold the size.
bool wave_images(PWave* wave, Point size, Image& a, Image& b) {
    const int32_t floats = image_floats(size);
    a = Image{};
    b = Image{};
    // The capacity is counted in floats, as PrepareBuffers was asked for it.
    if (wave->BufferCapacity(0) < floats || !wave->GetBufferA(0)) return false;
    // Image b stays empty when the wave has no second buffer, and the result is still true.
    // Callers that need b must test b.bytes themselves.
    a = Image{reinterpret_cast<uint8_t*>(wave->GetBufferA(0)), size.x + 5, size.y + 1};
    if (wave->HasBufferB() && wave->GetBufferB(0))
        b = Image{reinterpret_cast<uint8_t*>(wave->GetBufferB(0)), size.x + 5, size.y + 1};
    return true;
}

// Per channel (y a + x (255 - a)) / 256.
uint32_t mix(uint32_t x, uint32_t y, uint32_t a) {
    // The weights add up to 255 but the shift divides by 256, so even a = 0 gives slightly less
    // than x: a channel of 200 becomes 199. The top byte of the result is 0 and callers add the
    // alpha.
    uint32_t out = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        const uint32_t cx = (x >> sh) & 0xFF, cy = (y >> sh) & 0xFF;
        out |= (((cy * a + cx * (255 - a)) >> 8) & 0xFF) << sh;
    }
    return out;
}

// Fills rows of one column from the sorted edges of its four windows: 52 per window that covers
// a row (raised, never lowered). t holds the tops, b the bottoms, both sorted.
void fill_column(uint8_t* column, int64_t stride, const int32_t t[4], const int32_t b[4]) {
    // A run whose end lies before its start paints nothing, which is how equal edges drop out.
    const auto run = [&](int32_t from, int32_t to, uint8_t v) {
        for (int32_t y = from; y <= to; ++y) {
            uint8_t& p = column[y * stride];
            p = std::max(p, v);
        }
    };
    // Going down, each top passed adds a window and each bottom passed removes one. With tops 2,
    // 3, 5, 6 and bottoms 8, 9, 9, 12, row 2 gets 52, rows 3 to 4 get 104, row 5 gets 156, rows 6
    // to 8 get 207, row 9 gets 156 and rows 10 to 12 get 52.
    run(t[0], t[1] - 1, 52);
    run(t[1], t[2] - 1, 104);
    run(t[2], t[3] - 1, 156);
    run(t[3], b[0], 207);
    run(b[0] + 1, b[1], 156);
    run(b[1] + 1, b[2], 104);
    run(b[2] + 1, b[3], 52);
}

// The sparse trace of values from..n - 1 starting at the point of value start: a dot per value and
// dots between neighbours that lie more than a pixel apart; flagged values also into image b
// (the dots between two flagged values, and the flagged value's own).
template <class RowOf, class Flagged>
void sparse_trace(const Image& a, const Image& b, const uint8_t (*stamps)[4], int64_t W, int64_t H, float p,
                  int32_t start, int32_t from, int32_t n, RowOf rowOf, Flagged flagged) {
    // The largest float below W, so that no x reaches the width that put_dot excludes.
    const float maxX = std::nextafter(static_cast<float>(W), 0.0f);
    float px = std::min(static_cast<float>(start) * p, maxX);
    float py = rowOf(start);
    bool previousFlagged = flagged(start);
    for (int32_t i = from; i < n; ++i) {
        const float x = std::min(static_cast<float>(i) * p, maxX);
        const float y = rowOf(i);
        const bool f = flagged(i);
        // L is the longer of the horizontal and vertical distance, so each of the steps moves at
        // most one pixel on either axis. With p = 0.5 and a rise of 4 rows, L is 4 and the four
        // steps advance 0.125 columns and 1 row each.
        const float L = std::max(std::fabs(y - py), p);
        // Value 0 has no left neighbour. Without the i > 0 test a window of one sample, where p
        // equals the full width, would draw a line across the view.
        if (i > 0 && L > 1.0f) {
            const int32_t steps = static_cast<int32_t>(L);
            const float dx = p / L, dy = (y - py) / L;
            for (int32_t j = 1; j <= steps; ++j) {
                const float ix = std::min(px + float(j) * dx, maxX);
                const float iy = std::clamp(py + float(j) * dy, 0.0f, float(H - 1));
                put_dot(a, stamps, ix, iy, W, H);
                if (f && previousFlagged) put_dot(b, stamps, ix, iy, W, H);
            }
        }
        put_dot(a, stamps, x, y, W, H);
        if (f) put_dot(b, stamps, x, y, W, H);
        px = x;
        py = y;
        previousFlagged = f;
    }
}

// Holds the lock of view 0 for a scope, so every early return in the drawing methods releases it.
struct ScopeLock {
    explicit ScopeLock(PWave* w) : wave(w) { wave->LockScope(0); }
    ~ScopeLock() { wave->UnlockScope(0); }
    PWave* wave;
};

}  // namespace

// ================================================================ GUI_PWave

GUI_PWave::GUI_PWave(Theme* t, PWave* wave) : GUI_KZ_BufferedContent<PWave>(t, wave), displayState(wave->State(0)) {}

// Negative and unchanged sizes are ignored. The buffers are prepared before the base class takes
// the new size, and wave_images still checks their capacity at each draw.
void GUI_PWave::SetSize(Point s) {
    if (s.x < 0 || s.y < 0 || (s.x == size.x && s.y == size.y)) return;
    param->PrepareBuffers(0, image_floats(s));
    GUI_KZ_BufferedContent<PWave>::SetSize(s);
}

bool GUI_PWave::PollData() { return poll_wave_view(displayState, size.x, overlap, resized, rendered); }

// Maps a sample to a row, larger values lying higher. It uses centre and scale, so DrawTrace must
// have set them for the current size. The test is written negated because comparisons with NaN are
// false, which sends NaN to the centre row too.
float GUI_PWave::RowOf(float v) const {
    float y = static_cast<float>(centre) - v * scale;
    if (!(std::fabs(y) < 400000.0f)) y = static_cast<float>(centre);  // not a number or runaway
    return std::clamp(y, 0.0f, static_cast<float>(size.y - 1));
}

// Fills the 256-entry tables that turn an image byte into a colour between the background and the
// curve colour. They are rebuilt from the theme on each trace drawn.
void GUI_PWave::RecomputeRamps() {
    const uint32_t g = display_detail::display_background(theme) & 0xFFFFFF;
    const uint32_t b = meter_detail::curve(theme) & 0xFFFFFF;
    uint32_t* opaque = scope_ramp_opaque(drawBuffer);
    uint32_t* alpha = scope_ramp_alpha(drawBuffer);
    uint32_t* highlight = scope_ramp_highlight(drawBuffer);
    uint32_t* whiten = scope_ramp_whiten(drawBuffer);
    // On a background whose channels add up to more than 386 the whitening ramp is all zero, so
    // adding it has no effect.
    const bool light = ((g >> 16) & 0xFF) + ((g >> 8) & 0xFF) + (g & 0xFF) > 386;
    for (uint32_t i = 0; i < 256; ++i) {
        // Full strength is reached at 207, the level where all four windows cover a row; higher
        // bytes stay at 255. A byte of 104 gives 104 * 255 / 207 = 128.
        const uint32_t a = std::min<uint32_t>(255, i * 255 / 207);
        const uint32_t m = mix(g, b, a);
        opaque[i] = 0xFF000000u | m;
        // With the strength in the top byte, two ramp entries can be compared as plain integers
        // and the stronger one wins. DrawTrace relies on this when it merges the trace with its
        // highlight.
        alpha[i] = (a << 24) | m;
        highlight[i] = (a << 24) | mix(g, 0xFF4000, a);
        if (light) {
            whiten[i] = 0;
        } else {
            const uint32_t w = mix(g, 0xFFFFFF, a);
            uint32_t out = 0;
            // Stores the per-channel difference between the mix towards white and the mix towards
            // the curve colour, to be added on top of another ramp. White is never below the curve
            // colour, so the difference does not wrap.
            for (int sh = 0; sh <= 16; sh += 8) out |= ((((w >> sh) & 0xFF) - ((m >> sh) & 0xFF)) & 0xFF) << sh;
            whiten[i] = out;
        }
    }
}

void GUI_PWave::Render() {
    const Point s = size;
    n = std::clamp(displayState.windowLength.load(), 0, kWaveMaxWindow);
    const bool reset = displayState.scrollUnknown.load() != 0;
    // With no usable old image, overlap 0 makes DrawTrace clear the images and draw the whole
    // window.
    if (reset) {
        overlap = 0;
        FillBackground();
    }
    if (s.x > 0 && s.y > 0 && n >= 1 && pixels) {
        const float d = (param->GetRootChannelMode() || (model && model->UseSlowMeterRate())) ? 8.0f : 25.0f;
        const bool highlight = displayState.secondRingUsable.load() != 0 && param->HasBufferB();
        if (scope_scratch_acquire(drawBuffer, n, highlight)) {
            // x0 = 0 for a window of one sample, which has no second point to divide by.
            const int64_t x0 = n > 1 ? std::clamp<int64_t>(static_cast<int64_t>(float(overlap) / float(n - 1) *
                                                                                float(s.x)),
                                                           0, s.x - 1)
                                     : 0;
            // An overlap that falls into the first column leaves nothing worth keeping, so
            // everything is redrawn. With n = 1001 and a width of 500, overlap 900 maps to column
            // 450 and is kept, while overlap 1 maps to column 0 and is reset.
            if (x0 == 0 || overlap < 0 || overlap >= n) overlap = 0;
            DrawTrace(static_cast<float>(s.y) / d);
        }
        scope_scratch_release(drawBuffer);
    }
    // Both values are used up by this frame, drawn or not; the next PollData sets them anew.
    displayState.scrollUnknown.store(0);
    overlap = 0;
}

// Works in a fixed order under the lock: fetch the samples, scroll, clear or keep the images, draw
// the new part, colour it, then fade. The grid goes straight into the pixels at the end, so it
// neither scrolls nor fades.
void GUI_PWave::DrawTrace(float margin) {
    const int64_t W = size.x, H = size.y;
    const int32_t m = rnd(margin);
    // U is the number of rows between the margins and stands for 65536 sample units. For H = 101
    // and a margin of 4.04, m is 4, U is 92 and centre is 50, so 32768 lands on row 4 and -32768
    // on row 96.
    const int32_t U = static_cast<int32_t>(H - 1) - 2 * m;
    centre = U / 2 + m;
    scale = static_cast<float>(U) / 65536.0f;
    perSample = static_cast<float>(W) / static_cast<float>(std::max(n, 1));
    const float p = perSample;
    // Below a quarter pixel per sample, every quarter column holds at least one sample and ranges
    // replace dots. A width of 500 with 4000 samples gives p = 0.125 and takes the dense path.
    const bool dense = p < 0.25f;
    int32_t s = overlap;

    ScopeLock lock(param);
    Image a, b;
    param->ClearBufferA(0, image_floats(size));
    if (!wave_images(param, size, a, b)) return;
    const bool highlight = displayState.secondRingUsable.load() != 0 && b.bytes;
    const bool persistent = param->IsActive();
    // A persistent image fades in place and does not scroll, so every frame draws the whole window
    // over it.
    if (persistent) s = 0;

    // The first sample any drawing reads: the sparse trace starts at s - 1, the dense one at the
    // first sample of its first quarter column.
    int32_t firstRead = std::max(s - 1, 0);
    // Repeats the rounding that DrawDense uses for its first column, with one sample to spare. For
    // s = 1003 and p = 0.125, the column is 125 and starts at sample 1000, so reading begins at
    // 999 and not at s - 1 = 1002.
    if (dense) firstRead = std::min(firstRead, std::max(0, rnd(double(rnd(double(s) * p)) / p) - 1));
    float* sampleArray = scope_scratch_first(drawBuffer);
    float* flagArray = highlight ? scope_scratch_second(drawBuffer) : nullptr;
    // Whatever the fetch does not write reads as silence, never as another display's samples.
    std::fill(sampleArray + firstRead, sampleArray + n, 0.0f);
    // The flags are cleared from index 0 because they are read at i >> shift, which can lie far
    // below firstRead: sample 1000 with shift 2 reads flag 250.
    if (flagArray) std::fill(flagArray, flagArray + n, 0.0f);
    shift = std::clamp(displayState.bufferBShift.load(), 0, 30);
    param->FetchSamples(0, sampleArray, flagArray, n, &shift, firstRead + 1);
    // The fetch receives a pointer to shift and may change it, so the range is enforced again
    // before it is used to index the flags.
    shift = std::clamp(shift, 0, 30);
    samples = sampleArray;
    flags = flagArray;

    // Preparing the images.
    const Image planes[2] = {a, highlight ? b : Image{}};
    int64_t k = 0;
    if (!persistent) {
        // k - 4 is the column of sample s, and the old picture moves left by W + 1 - k columns.
        // When k is below 5 or the view is narrower than 8, there is too little to move, so the
        // images are cleared and s = 0 asks for a full draw.
        k = std::min<int64_t>(rnd(double(s) * p) + 4, W);
        if (s == 0 || k < 5 || W < 8) {
            s = 0;
            for (const Image& img : planes) clear_columns(img, W + 1);
        } else {
            for (const Image& img : planes) {
                if (!img.bytes) continue;
                for (int64_t y = 0; y < img.rows; ++y) {
                    uint8_t* row = img.Row(y);
                    // The last three old columns are parked beyond column W, where neither the
                    // clearing nor a dot's spill reaches them. With W = 500 and k = 404, columns
                    // 497 to 499 go to 501 to 503, columns 97 to 496 move to 0 to 399, and the
                    // rest is zeroed for the new samples.
                    std::memcpy(row + W + 1, row + W - 3, 3);
                    std::memmove(row, row + W + 1 - k, static_cast<size_t>(k - 4));
                    std::memset(row + k - 4, 0, static_cast<size_t>(W - (k - 4)));
                }
            }
        }
    }

    if (dense) DrawDense(a, b, highlight, s);
    else DrawSparse(a, b, highlight, s);

    // Colouring.
    RecomputeRamps();
    // Puts the parked columns back at the seam after drawing: two replace the new pixels and the
    // third is averaged with them, which hides the joint. In the example they land on columns 400
    // to 402. After a full redraw s is 0 and there is no seam.
    if (!persistent && s > 0) {
        for (const Image& img : planes) {
            if (!img.bytes) continue;
            for (int64_t y = 0; y < img.rows; ++y) {
                uint8_t* row = img.Row(y);
                row[k - 4] = row[W + 1];
                row[k - 3] = row[W + 2];
                row[k - 2] = static_cast<uint8_t>(row[k - 2] / 2 + row[W + 3] / 2);
            }
        }
    }
    const uint32_t* opaque = scope_ramp_opaque(drawBuffer);
    const uint32_t* alphaRamp = scope_ramp_alpha(drawBuffer);
    const uint32_t* highlightRamp = scope_ramp_highlight(drawBuffer);
    // The images have a stride of W + 5 while the pixels are packed at W per row, so the spare
    // columns are never shown.
    for (int64_t y = 0; y < H; ++y) {
        const uint8_t* ra = a.Row(y);
        uint32_t* out = pixels + y * W;
        if (highlight) {
            const uint8_t* rb = b.Row(y);
            for (int64_t x = 0; x < W; ++x) out[x] = std::max(alphaRamp[ra[x]], highlightRamp[rb[x]]) | 0xFF000000u;
        } else {
            for (int64_t x = 0; x < W; ++x) out[x] = opaque[ra[x]];
        }
    }
    // Fading comes after colouring, so this frame shows new dots at full strength and the next one
    // draws over the faded bytes.
    if (persistent) {
        for (const Image& img : planes) {
            if (!img.bytes) continue;
            for (int64_t y = 0; y < img.rows; ++y) {
                uint8_t* row = img.Row(y);
                for (int64_t x = 0; x < img.stride; ++x) row[x] = kDecay[row[x]];
            }
        }
    }
    DrawGridLines(0, margin);
}

// Starts the trace at sample s - 1 so that the first new sample is joined to the one before it.
// One flag covers 1 << shift samples, and highlight is tested first because flags is null without
// it.
void GUI_PWave::DrawSparse(const Image& a, const Image& b, bool highlight, int32_t s) {
    sparse_trace(
        a, b, scope_dot_stamps(drawBuffer), size.x, size.y, perSample, std::max(s - 1, 0), s, n,
        [&](int32_t i) { return RowOf(samples[i]); },
        [&](int32_t i) { return highlight && flags[i >> shift] != 0.0f; });
}

// Draws columns in which many samples share a pixel. Each quarter column is reduced to a minimum
// and maximum, these are merged into overlapping windows, and four windows per column give the
// shading at the upper and lower edges.
void GUI_PWave::DrawDense(const Image& a, const Image& b, bool highlight, int32_t s) {
    const int64_t W = size.x, H = size.y;
    const float p = perSample;
    const int64_t first = std::clamp<int64_t>(rnd(double(s) * p), 0, W);
    const int64_t last = std::clamp<int64_t>(rnd(double(n) * p), 0, W);
    if (last <= first || !scope_minmax_reset(drawBuffer, first, last, highlight)) return;
    MinMax* points = scope_minmax_points(drawBuffer);
    MinMax* negative = scope_minmax_negative(drawBuffer);
    MinMax* positive = scope_minmax_positive(drawBuffer);
    // An inverted range marks a window without samples: widening by it changes nothing, and max <
    // min detects it.
    const MinMax empty{1e7f, -1e7f};
    const auto widen = [](MinMax& into, const MinMax& r) {
        into.min = std::min(into.min, r.min);
        into.max = std::max(into.max, r.max);
    };
    const double per = 0.25 / p;
    for (int64_t q = 4 * first; q < 4 * last; ++q) {
        // Both ends are included, so neighbouring quarters share a sample and the trace has no
        // vertical gaps. With two samples per quarter, quarter 10 covers samples 20 to 22 and
        // quarter 11 covers 22 to 24.
        const int64_t lo = rnd(double(q) * per);
        const int64_t hi = std::min<int64_t>(rnd(double(q + 1) * per), n - 1);
        MinMax all = empty, neg = empty, pos = empty;
        for (int64_t j = lo; j <= hi; ++j) {
            float v = samples[j];
            if (!(std::fabs(v * scale) < 400000.0f)) v = 0.0f;  // invalid: mid-height
            all.min = std::min(all.min, v);
            all.max = std::max(all.max, v);
            if (highlight && flags[j >> shift] != 0.0f) {
                // Flagged samples are kept apart by sign, so a column with flagged peaks on both
                // sides is not highlighted across the rows between them.
                MinMax& r = v < 0.0f ? neg : pos;
                r.min = std::min(r.min, v);
                r.max = std::max(r.max, v);
            }
        }
        // Window r ends up covering quarters r - 5 to r, so all four windows of column c contain
        // quarter 4c and overlap. The assignment starts a new window and the loop widens the five
        // before it, so the arrays must have room up to index 4 * last + 4.
        points[q + 5] = all;
        for (int64_t r = q; r < q + 5; ++r) widen(points[r], all);
        if (highlight) {
            negative[q + 5] = neg;
            positive[q + 5] = pos;
            for (int64_t r = q; r < q + 5; ++r) {
                widen(negative[r], neg);
                widen(positive[r], pos);
            }
        }
    }
    const auto rowOf = [&](float v) {
        const float y = static_cast<float>(centre) - v * scale;
        return static_cast<int32_t>(std::clamp(y, 0.0f, static_cast<float>(H - 1)));
    };
    // Rows grow downwards, so the maximum gives the top edge. All calls pass skipEmpty as true, so
    // one empty window leaves the whole column undrawn.
    const auto column = [&](const MinMax* ranges, const Image& img, int64_t c, bool skipEmpty) {
        int32_t t[4], bt[4];
        for (int j = 0; j < 4; ++j) {
            const MinMax& r = ranges[4 * c + j];
            if (r.max < r.min) {
                if (skipEmpty) return;
                continue;
            }
            t[j] = rowOf(r.max);
            bt[j] = rowOf(r.min);
        }
        // Tops and bottoms may be sorted separately, because coverage depends only on how many
        // tops and bottoms have been passed, not on which window they belong to.
        std::sort(t, t + 4);
        std::sort(bt, bt + 4);
        fill_column(img.bytes + c, img.stride, t, bt);
    };
    for (int64_t c = first; c < last; ++c) {
        column(points, a, c, true);
        if (highlight) {
            column(negative, b, c, true);
            column(positive, b, c, true);
        }
    }
}

// Brightens one row at each margin and one in the middle, leaving the last column untouched. For H
// = 101 and margin 4.04 these are rows 4, 95 and 50.
void GUI_PWave::DrawGridLines(int32_t first, float margin) {
    const int64_t W = size.x, H = size.y;
    if (!pixels || W < 2 || H < 1) return;
    const int64_t rows[3] = {static_cast<int64_t>(margin + 0.5f),
                             static_cast<int64_t>(static_cast<float>(H - 2) - margin + 0.5f),
                             static_cast<int64_t>(static_cast<float>(H - 2) * 0.5f + 0.5f)};
    for (int64_t r : rows) raise_row(pixels + std::clamp<int64_t>(r, 0, H - 1) * W, first, W - 1, 0x55);
}

// ================================================================ GUI_PDcWave

GUI_PDcWave::GUI_PDcWave(Theme* t, PDcWave* wave)
    : GUI_KZ_BufferedContent<PDcWave>(t, wave), displayState(wave->State(0)) {}

// This class asks for its buffers in bytes, not floats, and DrawTrace compares the capacity in the
// same unit.
void GUI_PDcWave::SetSize(Point s) {
    if (s.x < 0 || s.y < 0 || (s.x == size.x && s.y == size.y)) return;
    param->PrepareBuffers(0, static_cast<int>(std::min<int64_t>(image_bytes(s), 0x7FFFFFFF)));
    GUI_KZ_BufferedContent<PDcWave>::SetSize(s);
}

// This view never scrolls: overlap is always 0, and a resize only leaves a redraw request that
// makes Render repaint the background.
bool GUI_PDcWave::PollData() {
    overlap = 0;
    if (resized) {
        displayState.redraw.store(1);
        resized = false;
    }
    const int32_t window = displayState.windowLength.load();
    rendered = window < 1;
    return window >= 1;
}

void GUI_PDcWave::Render() {
    if (displayState.redraw.load()) {
        overlap = 0;
        FillBackground();
    }
    const int32_t n = std::clamp(displayState.windowLength.load(), 0, kScopeScratchMax);
    if (size.x > 0 && size.y > 0 && n >= 1 && pixels && scope_scratch_acquire(drawBuffer, n, true)) {
        // The scratch arrays hold the fetched integers.
        auto* values = reinterpret_cast<int32_t*>(scope_scratch_first(drawBuffer));
        auto* flagValues = reinterpret_cast<int32_t*>(scope_scratch_second(drawBuffer));
        const bool extra = param->HasThirdBuffer();
        // The extra arrays only ever grow, and new elements start at 0. This must happen before
        // the fetch takes their data pointers, since a resize can move the storage.
        for (auto& t : extraTraces)
            if (t.size() < static_cast<size_t>(n)) t.resize(static_cast<size_t>(n), 0);
        param->FetchTrace(values, flagValues, extra ? extraTraces[0].data() : nullptr,
                          extra ? extraTraces[1].data() : nullptr, n);
        DrawTrace(n, values, flagValues);
    }
    scope_scratch_release(drawBuffer);
    displayState.redraw.store(0);
    overlap = 0;
}

// Clears the images and draws all n values on every frame, so nothing carries over from the
// previous one.
void GUI_PDcWave::DrawTrace(int32_t n, const int32_t* values, const int32_t* flagValues) {
    const int64_t W = size.x, H = size.y;
    const bool wide = param->GetWebFlag() != 0 || (model && model->UseSlowMeterRate());
    const int32_t e = static_cast<int32_t>(wide ? (H + 1) / 8 : (H + 1) / 25);
    // For H = 101 in the narrow case e is 4, U is 92 and the centre is row 50, so a value of 32768
    // falls on row e and -32768 on row e + U.
    const int32_t U = static_cast<int32_t>(H) - 2 * e - 1;
    const float c = static_cast<float>(e + U / 2);
    const float k = static_cast<float>(U) / 65536.0f;
    const float p = static_cast<float>(W) / static_cast<float>(std::max(n, 1));
    const bool extra = param->HasThirdBuffer();
    const auto rowOf = [&](float v) {
        float y = c - v * k;
        if (!(std::fabs(y) < 400000.0f)) y = c;
        return std::clamp(y, 0.0f, static_cast<float>(H - 1));
    };

    // The lock is taken by hand here, so each way out below has to release it.
    param->LockScope(0);
    const int64_t bytes = image_bytes(size);
    if (param->GetCapacity(0) < bytes || !param->GetBufferA(0) || !param->GetBufferB(0) ||
        (extra && !param->GetBufferC(0))) {
        param->UnlockScope(0);
        return;
    }
    const Image a{reinterpret_cast<uint8_t*>(param->GetBufferA(0)), W + 5, H + 1};
    const Image b{reinterpret_cast<uint8_t*>(param->GetBufferB(0)), W + 5, H + 1};
    // Without extra traces this image has no bytes, and clear_columns skips it.
    const Image g{extra ? reinterpret_cast<uint8_t*>(param->GetBufferC(0)) : nullptr, W + 5, H + 1};
    clear_columns(a, W + 1);
    clear_columns(b, W + 1);
    clear_columns(g, W + 1);

    sparse_trace(
        a, b, scope_dot_stamps(drawBuffer), W, H, p, 0, 0, n,
        [&](int32_t i) { return rowOf(static_cast<float>(values[i])); },
        [&](int32_t i) { return flagValues[i] != 0; });
    // The extra traces: a weighted 2 x 2 dot per value, nothing between them.
    for (int32_t i = 0; extra && i < n; ++i) {
        const float x = std::min(static_cast<float>(i) * p, std::nextafter(static_cast<float>(W), 0.0f));
        for (const auto& trace : extraTraces) {
            const float ty = rowOf(static_cast<float>(trace[static_cast<size_t>(i)]));
            const int64_t ix = std::clamp<int64_t>(static_cast<int64_t>(x), 0, W - 1);
            const int64_t iy = std::clamp<int64_t>(static_cast<int64_t>(ty), 0, H - 1);
            const float fx = x - static_cast<float>(ix), fy = ty - static_cast<float>(iy);
            // The four weights share the dot between the cells by distance and add up to 1, so the
            // largest is at least 0.25 and the division below cannot hit zero.
            const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            const float M = std::max(std::max(w[0], w[1]), std::max(w[2], w[3]));
            // The power evens out brightness between sharp and spread dots. A dot exactly on a
            // pixel gives 224, capped to 207, while one centred between four pixels gives 158 in
            // each.
            const float norm = 224.0f / std::pow(M, 0.75f);
            uint8_t* q = g.bytes + iy * g.stride + ix;
            uint8_t* cells[4] = {q, q + 1, q + g.stride, q + g.stride + 1};
            for (int j = 0; j < 4; ++j)
                *cells[j] = std::max<uint8_t>(*cells[j], static_cast<uint8_t>(std::min(int(w[j] * norm), 207)));
        }
    }

    const uint32_t* alphaRamp = scope_ramp_alpha(drawBuffer);
    const uint32_t* highlightRamp = scope_ramp_highlight(drawBuffer);
    const uint32_t* red = scope_palette_red(drawBuffer);
    const uint32_t* green = scope_palette_green(drawBuffer);
    for (int64_t y = 0; y < H; ++y) {
        const uint8_t* ra = a.Row(y);
        const uint8_t* rb = b.Row(y);
        const uint8_t* rg = extra ? g.Row(y) : nullptr;
        uint32_t* out = pixels + y * W;
        for (int64_t x = 0; x < W; ++x) {
            // Where an extra trace is at least as dense as the main one, its green is used and the
            // flag colour is mixed in by raising red and lowering green and blue, each held within
            // 0 to 255. Elsewhere the stronger of trace and highlight wins, as in GUI_PWave.
            if (rg && rg[x] >= ra[x]) {
                const uint32_t gc = green[rg[x]], rc = red[rb[x]];
                const int32_t r = std::min<int32_t>(int32_t((gc >> 16) & 0xFF) + int32_t((rc >> 16) & 0xFF), 255);
                const int32_t gg = std::max<int32_t>(int32_t((gc >> 8) & 0xFF) - int32_t((rc >> 8) & 0xFF), 0);
                const int32_t bb = std::max<int32_t>(int32_t(gc & 0xFF) - int32_t(rc & 0xFF), 0);
                out[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(gg) << 8) | uint32_t(bb);
            } else {
                out[x] = std::max(alphaRamp[ra[x]], highlightRamp[rb[x]]) | 0xFF000000u;
            }
        }
    }
    // The guide lines below touch only the pixels, so the lock can go first.
    param->UnlockScope(0);
    raise_row(pixels + std::clamp<int64_t>(e, 0, H - 1) * W, 0, W, 32);
    raise_row(pixels + std::clamp<int64_t>(e + U, 0, H - 1) * W, 0, W, 32);
    raise_row(pixels + std::clamp<int64_t>((H - 1) / 2, 0, H - 1) * W, 0, W, 64);
}

// ================================================================ GUI_PMpx

GUI_PMpx::GUI_PMpx(Theme* t, PMpx* mpx) : GUI_KZ_BufferedContent<PMpx>(t, mpx), viewRecord(mpx->State(0)) {}

void GUI_PMpx::SetSize(Point s) {
    if (s.x < 0 || s.y < 0 || (s.x == size.x && s.y == size.y)) return;
    param->PrepareBuffers(0, image_floats(s));
    GUI_KZ_BufferedContent<PMpx>::SetSize(s);
}

// A resize asks for a draw even when the window is empty; otherwise the answer follows the window
// length.
bool GUI_PMpx::PollData() {
    bool result;
    if (resized) {
        result = true;
        rendered = false;
    } else {
        result = viewRecord.windowLength.load() > 0;
        rendered = !result;
    }
    resized = false;
    return result;
}

void GUI_PMpx::Render() {
    const int32_t count = viewRecord.windowLength.load();
    // The in-place transform writes two values past the samples.
    if (count < 1 || count > kScopeScratchMax - 2 || !scope_scratch_acquire(drawBuffer, count + 2, false)) {
        scope_scratch_release(drawBuffer);
        return;
    }
    float* a = scope_scratch_first(drawBuffer);
    const float delay = model ? model->GetDisplayDelay(0) : 0.0f;
    // The fetch leaves the spectrum in the same array, and its result is the base-2 logarithm of
    // the transform length. Zero or less means there is nothing to draw.
    const int order = param->FetchSamples(0, a, count, count + 2, true, delay);
    if (order > 0) {
        const int32_t length = 1 << order;
        // The magnitudes the transform wrote: bins below count / 2 and below its own half length.
        const int32_t valid = std::min({count / 2, length / 2 + 1, count - 2});
        const int32_t bins = param->GetTimeScale(length);
        if (bins > 0) DrawSpectrum(a, valid, bins);
    }
    scope_scratch_release(drawBuffer);
}

// Turns magnitudes into row ranges per quarter column, marks them in the hit image, then merges
// the hits into the trail and colours both. Both images are required, unlike in GUI_PWave.
void GUI_PMpx::DrawSpectrum(const float* A, int32_t valid, int32_t N) {
    const int64_t W = size.x, H = size.y;
    if (W <= 0 || H <= 0 || !pixels) return;
    ScopeLock lock(param);
    Image trail, hit;
    if (!wave_images(param, size, trail, hit) || !hit.bytes) return;
    const int64_t S = W + 5;
    const bool persistence = param->IsActive();
    const float L = static_cast<float>(H - 1);
    if (!persistence) {
        clear_columns(Image{trail.bytes, S, H}, W);
        clear_columns(Image{hit.bytes, S, H}, W);
    }
    // t is columns per bin, so the N bins are stretched over the full width.
    const double t = double(W) / double(std::max(N, 1));
    const int64_t C = static_cast<int64_t>(double(N) * t + 0.5);
    if (C <= 0 || !scope_minmax_reset(drawBuffer, 0, C, false)) return;
    MinMax* P = scope_minmax_points(drawBuffer);
    const ColourTables& tables = drawBuffer->GetColourTables();
    // Indexes outside 0 to valid read as 0, so the three-bin sum below may run past the end. A
    // window of one sample makes valid -1, and then every bin reads as 0.
    const auto magnitude = [&](int64_t j) { return j >= 0 && j <= valid ? A[j] : 0.0f; };
    const double per = 0.25 / t;
    for (int64_t i = 0; i < 4 * C; ++i) {
        const int64_t lo = static_cast<int64_t>(double(i) * per + 0.5);
        // At least one bin is read even where a bin is wider than a quarter column, so no window
        // stays empty.
        const int64_t hi = std::max(lo, static_cast<int64_t>(double(i + 1) * per + 0.5));
        float e = 1e7f, g = -1e7f;
        for (int64_t j = lo; j <= hi; ++j) {
            const float v = magnitude(j + 2) + magnitude(j + 1) + magnitude(j);
            int32_t ai = 0;
            // This fraction is what the formula below gives at v = 22, so smaller sums rest on the
            // same floor without a jump. NaN and sums above the upper limit take the floor as
            // well.
            float f = 0.040477153f;
            if (v >= 22.0f && v <= 8589934592.0f) {
                if (v <= 220000000.0f) {
                    // The square root spreads the sum over table positions 0 to 128: 55000000
                    // gives 64 and 220000000 gives 128.
                    const float k = std::sqrt(0.5f * v * 9.090909e-9f) * 128.0f;
                    ai = std::min(static_cast<int32_t>(k), 128);
                    f = k - static_cast<float>(ai);
                } else {
                    ai = 128;
                    f = 0.0f;
                }
            }
            // Interpolates between two neighbouring table entries. At position 128 entry 129 is
            // still read, although with weight 0, so the table must contain it.
            const float y = -((1.0f - f) * tables.levelTable[ai] + f * tables.levelTable[ai + 1]) * L;
            e = std::min(e, y);
            g = std::max(g, y);
        }
        // Same scheme as in DrawDense but narrower: window r covers quarters r - 3 to r, and
        // writing reaches index 4 * C + 2.
        P[i + 3] = MinMax{e, g};
        for (int64_t r = i; r < i + 3; ++r) {
            P[r].min = std::min(P[r].min, e);
            P[r].max = std::max(P[r].max, g);
        }
    }
    // Hit densities: 52 per window of the column's four that covers a row.
    for (int64_t c = 0; c < C && c < W; ++c) mpx_hit_column(hit.bytes + c, S, P + 4 * c, H);
    // Merge and colour: the trail takes the hits and flows downwards.
    const uint32_t* trailColours = scope_ramp_alpha(drawBuffer);
    const uint32_t* hitColours = scope_ramp_whiten(drawBuffer);
    const auto add = [](uint32_t x, uint32_t y) {
        uint32_t out = 0;
        for (int sh = 0; sh <= 16; sh += 8)
            out |= std::min<uint32_t>(((x >> sh) & 0xFF) + ((y >> sh) & 0xFF), 255) << sh;
        return out | 0xFF000000u;
    };
    // Rows must run from top to bottom. Each row takes the maximum of itself and the row above,
    // whose new value is already stored, so a hit fills everything beneath it within a single
    // frame.
    for (int64_t r = 0; r < H; ++r) {
        uint8_t* tr = trail.bytes + r * S;
        uint8_t* hr = hit.bytes + r * S;
        uint8_t* above = r > 0 ? tr - S : nullptr;
        uint32_t* out = pixels + r * W;
        for (int64_t x = 0; x < W; ++x) {
            const uint8_t u = hr[x];
            // The hits are consumed as they are read, so the next frame starts with none,
            // persistent or not.
            hr[x] = 0;
            // The cap of 138 makes the strongest trail value 138 + 69 = 207, the full strength of
            // the ramps.
            const int m = std::min<int>(u, 138);
            int v = std::max<int>(m + m / 2, tr[x]);
            if (above) {
                const uint8_t pAbove = above[x];
                // The row above fades only now, after it was coloured and passed on; fading it
                // earlier would weaken the fill from row to row.
                above[x] = persistence ? kDecay[pAbove] : 0;
                v = std::max<int>(v, pAbove);
            }
            tr[x] = static_cast<uint8_t>(v);
            out[x] = add(hitColours[u], trailColours[v]);
        }
    }
    // The last row has no row below to fade it, so it is handled here.
    uint8_t* lastRow = trail.bytes + (H - 1) * S;
    for (int64_t x = 0; x < W; ++x) lastRow[x] = persistence ? kDecay[lastRow[x]] : 0;
    // Eight lines at ninths of the height, drawn on the pixels alone: for H = 101 the first is row
    // 11 and the last row 89.
    for (int j = 1; j <= 8; ++j) {
        const int64_t row = static_cast<int64_t>(std::min(float(j) * 0.11111111f, 1.0f) * L + 0.5f);
        raise_row(pixels + std::clamp<int64_t>(row, 0, H - 1) * W, 0, W, 64);
    }
}
