/*
 * Turns recorded engine data into pixels in two ways. The limiter chart is redrawn whole: each
 * render clears the buffer, takes a History view of the rings and walks it from the newest entry
 * to the oldest, while Chart turns entry numbers into columns. The spectrogram keeps state between
 * renders: Render moves its slot history left and computes slots for the new frames, then one of
 * two scroll methods moves the old pixels and colours the columns at the right edge. SetSize must
 * have allocated that history for the current height, or Render draws nothing.
 */
#include "gui/displays/renderers/history_renderers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/widgets/theme.h"

namespace {

// Every colour channel raised to at least level (dark) or lowered to at most level (light),
// alpha 255, over columns [0, x1).
void grid_row(uint32_t* row, int64_t x1, uint32_t level, bool light) {
    for (int64_t x = 0; x < x1; ++x) {
        uint32_t out = 0xFF000000u;
        for (int sh = 0; sh <= 16; sh += 8) {
            const uint32_t c = (row[x] >> sh) & 0xFF;
            out |= (light ? std::min(c, level) : std::max(c, level)) << sh;
        }
        row[x] = out;
    }
}

// A history entry holds a value when it is finite (never-written and not-a-number entries,
// and infinities, hold none).
bool usable(float v) { return std::isfinite(v); }

// The write index, filled count and length are taken once per render, so all layers of a chart
// line up even while the engine moves on.
struct History {
    const PBs412* param;
    int32_t newest;
    int32_t filled;
    int32_t n;
    // Entry i (0 = newest), or not a number when the entry is older than the history.
    float At(const float* ring, int32_t i) const {
        if (!ring || i >= filled) return std::nanf("");
        // The callers keep n within the ring length, so adding the length once is enough: newest 2
        // with i = 5 gives -3, the third slot from the end.
        int32_t k = newest - i;
        if (k < 0) k += PBs412::kRingLength;
        return PBs412::Read(ring, k);
    }
};

}  // namespace

// ================================================================ GUI_PBs412

GUI_PBs412::GUI_PBs412(Theme* t, PBs412* p) : GUI_KZ_BufferedContent<PBs412>(t, p) {}

void GUI_PBs412::Render() {
    FillBackground();
    if (!pixels || size.x <= 0 || size.y <= 0 || !param->HasData()) return;
    if (param->IsPowerKind()) RenderPowerHistory();
    else if (param->IsPeakKind()) RenderPeakHistory();
}

namespace {

struct Chart {
    uint32_t* pixels;
    int64_t W;
    int64_t H;
    int32_t n;
    // Entry 0 lands on the last column and older ones move left: with W = 101 and n = 4, entry 1
    // gives 100 * 0.75 + 0.5, column 75. The callers' n of at least 1 keeps the division valid.
    int64_t Column(int32_t i) const {
        const double x = double(W - 1) * (1.0 - double(i) / double(n)) + 0.5;
        return std::clamp<int64_t>(static_cast<int64_t>(x), 0, W - 1);
    }
    // Both ends are painted and may come in either order. Only the rows are clamped, so x has to
    // come from Column.
    void Run(int64_t x, int64_t y0, int64_t y1, uint32_t colour) const {
        if (y0 > y1) std::swap(y0, y1);
        y0 = std::clamp<int64_t>(y0, 0, H - 1);
        y1 = std::clamp<int64_t>(y1, 0, H - 1);
        for (int64_t y = y0; y <= y1; ++y) pixels[y * W + x] = colour;
    }
};

}  // namespace

void GUI_PBs412::RenderPowerHistory() {
    const int64_t W = size.x, H = size.y;
    const bool light = is_light_colour(display_detail::display_background(theme));
    const History h{param, param->GetWriteIndex(), param->GetFilledCount(),
                    std::clamp(4 * param->GetHistorySeconds(), 1, PBs412::kRingLength)};
    const Chart chart{pixels, W, H, h.n};
    const float R = param->GetRangeDb() > 0.0f ? param->GetRangeDb() : 9.0f;
    // One decibel is a whole number p of rows, at least 1, and 0 dB sits half a decibel below the
    // top. With H = 90 and R = 9, p is 10 and b is 5, so a value of 0.5 (-6.02 dB) lands on row
    // 65.
    const int64_t p = std::max<int64_t>(1, static_cast<int64_t>(float(H) / R + 0.5f));
    const int64_t b = p / 2;
    const double c = double(p) * 20.0 / std::log(10.0);
    const auto row = [&](double v, double offset) {
        const double y = double(b) - std::round(c * std::log(v + offset));
        return static_cast<int64_t>(std::clamp(y, 0.0, double(H - 1)));
    };
    // Each entry's column is filled from its own row to the row of the last drawn entry, which
    // joins the points into one line. Skipped entries leave previous alone, so the line bridges a
    // gap with a vertical run at the next usable entry.
    const auto trace = [&](const float* ring, uint32_t colour, double offset) {
        int64_t previous = -1;
        for (int32_t i = 0; i < h.n; ++i) {
            const float v = h.At(ring, i);
            if (!usable(v) || !(v > 0.0f)) continue;
            const int64_t y = row(v, offset);
            chart.Run(chart.Column(i), y, previous < 0 ? y : previous, colour);
            previous = y;
        }
    };
    const auto bars = [&](const float* lowRing, const float* highRing, bool testLow, int mode, uint32_t colour) {
        // Entries that share a column repaint mostly the same rows: a solid layer skips the rows
        // the previous entry of its column painted (the result is the same).
        int64_t paintedX = -1, paintedTop = 0, paintedBottom = -1;
        for (int32_t i = 0; i < h.n; ++i) {
            const float low = h.At(lowRing, i), high = h.At(highRing, i);
            if (!usable(low) || !usable(high)) continue;
            // Where testLow is set (ranges A and B), a low value of 2 or more means the entry has
            // no bar.
            if (testLow && !(low < 2.0f)) continue;
            // Values above 1 are cut to 0 dB, and zero or negative ones are dropped before row
            // takes their logarithm.
            const float lo = std::min(low, 1.0f), hi = std::min(high, 1.0f);
            if (lo <= 0.0f || hi <= 0.0f) continue;
            const int64_t top = row(hi, 0.0), bottom = row(lo, 0.0);
            const int64_t x = chart.Column(i);
            const auto paint = [&](int64_t from, int64_t to) {
                for (int64_t y = from; y <= to; ++y) {
                    if (mode == 1 && ((y - top) & 1) != (x & 1)) continue;  // dotted
                    pixels[y * W + x] = mode == 2 ? gradient[size_t(y)] : colour;
                }
            };
            // The remembered rows stay one unbroken span only if the new bar overlaps or touches
            // it; otherwise the bar is painted whole and tracking restarts. Dotted bars cannot
            // skip rows, because their pattern starts at each entry's own top.
            if (mode != 1 && x == paintedX && top <= paintedBottom + 1 && bottom >= paintedTop - 1) {
                paint(top, paintedTop - 1);
                paint(paintedBottom + 1, bottom);
                paintedTop = std::min(paintedTop, top);
                paintedBottom = std::max(paintedBottom, bottom);
            } else {
                paint(top, bottom);
                paintedX = x;
                paintedTop = top;
                paintedBottom = bottom;
            }
        }
    };
    // The range C colour of each row: green-cyan at and above 0 dB, pink-violet from 3 dB below.
    if (gradient.size() < size_t(H)) gradient.resize(size_t(H));
    for (int64_t y = 0; y < H; ++y) {
        // The blend runs from 0 at the 0 dB row to 1 three decibels lower, taking red, green, blue
        // from 96, 212, 176 to 224, 128, 200.
        const double w = std::clamp(double(y - b) / double(3 * p), 0.0, 1.0);
        const uint32_t red = 96 + uint32_t(128.0 * std::sqrt(w));
        const uint32_t green = 128 + uint32_t(84.0 * std::sqrt(1.0 - w));
        const uint32_t blue = 176 + uint32_t(24.0 * w);
        gradient[size_t(y)] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
    trace(param->GetThresholdRing(), light ? 0xFFFFB0B0u : 0xFF800000u, 0.0);
    bars(param->GetRangeALow(), param->GetRangeAHigh(), true, 0, light ? 0xFFFFFF00u : 0xFF404000u);
    bars(param->GetRangeBLow(), param->GetRangeBHigh(), true, 1, light ? 0xFFDCC88Cu : 0xFF602000u);
    bars(param->GetRangeCLow(), param->GetRangeCHigh(), false, 2, 0);
    // The grid goes over the ranges but under the gain and power traces: drawn later, it would
    // change the channels of the red gain line.
    for (int64_t y = b; y < H; y += p) grid_row(pixels + y * W, W - 1, light ? (y == b ? 128 : 170) : (y == b ? 128 : 85), light);
    trace(param->GetGainRing(), light ? 0xFFFF6040u : 0xFFFF0000u, 0.0);
    trace(param->GetPowerRing(), light ? 0xFF000000u : 0xFFFFFFFFu, 1e-9);
}

void GUI_PBs412::RenderPeakHistory() {
    const int64_t W = size.x, H = size.y;
    const bool light = is_light_colour(display_detail::display_background(theme));
    const History h{param, param->GetWriteIndex(), param->GetFilledCount(),
                    std::clamp(4 * param->GetHistorySeconds(), 1, PBs412::kRingLength)};
    const Chart chart{pixels, W, H, h.n};
    const int64_t eighth = H / 8;
    const double q = double(8 * eighth);
    const int64_t t = H / 16;
    const uint32_t colour = light ? 0xFF404040u : 0xFFC0C0C0u;
    const float* ring = param->GetPeakRing();
    for (int32_t i = 0; i < h.n; ++i) {
        // Full scale 1.0 sits on row t and the scale spans eight grid steps. With H = 160, t is 10
        // and q is 160, so 0.5 fills from row 90 down to the bottom.
        const float e = h.At(ring, i);
        if (!usable(e) || !(e >= 0.0f)) continue;
        const double y = double(t) + std::round(q * (1.0 - double(e)));
        chart.Run(chart.Column(i), static_cast<int64_t>(std::clamp(y, 0.0, double(H - 1))), H - 1, colour);
    }
    for (int64_t y = 1; y <= H - 2; ++y) {
        if (y == t) grid_row(pixels + y * W, W - 1, 128, light);
        else if (eighth > 0 && y % eighth == 0) grid_row(pixels + y * W, W - 1, light ? 170 : 85, light);
    }
}

// ================================================================ GUI_PSpectrum

uint32_t spectrogram_colour(float v, float t) {
    float x = v * t;
    if (!(x > 0.0f)) x = 0.0f;  // negative or not a number
    if (x > 1.0f) x = 1.0f;     // white from here on; also keeps D inside an int
    // The fourth root spreads out weak values: x = 1/256 gives D = 256 (red 128, green 64, blue
    // 255), and x = 1/16 gives D = 512, where red is already full.
    const int32_t D = static_cast<int32_t>(1024.0f * std::sqrt(std::sqrt(x)));
    const uint32_t Dc = static_cast<uint32_t>(std::min(D, 1023));
    const uint32_t red = D >= 512 ? 255 : Dc / 2;
    return 0xFF000000u | (red << 16) | ((Dc / 4) << 8) | std::min<uint32_t>(Dc, 255);
}

GUI_PSpectrum::GUI_PSpectrum(Theme* t, PSpectrum* p) : GUI_KZ_BufferedContent<PSpectrum>(t, p) {}

GUI_PSpectrum::~GUI_PSpectrum() { std::free(history); }

// Only a new height touches the history, since each pixel row owns a line of slots and its values
// depend on the row count; a new width reuses it. The block grows but never shrinks, and a failed
// allocation leaves capacity 0, which makes Render return before drawing.
void GUI_PSpectrum::SetSize(Point s) {
    if (s.y > 0 && s.y != size.y) {
        const int64_t need = int64_t{spectrum_history_frames} * s.y;
        if (need > historyCapacity) {
            std::free(history);
            history = static_cast<float*>(std::malloc(size_t(need) * sizeof(float)));
            historyCapacity = history ? need : 0;
        }
        if (history) std::memset(history, 0, size_t(need) * sizeof(float));
    }
    GUI_KZ_BufferedContent<PSpectrum>::SetSize(s);
}

void GUI_PSpectrum::Render() {
    constexpr int32_t kSlots = spectrum_history_frames;
    const int64_t W = size.x, H = size.y;
    param->RefreshFromEngine(0, 0.0f);
    const float X = param->ReadBand(0, 0, static_cast<int>(W));
    // The scale stays at 1e-5 until X passes 100,000; X = 200,000 halves it to 5e-6.
    const float t = std::min(1.0f / std::max(X, 512.0f), 1e-5f);
    // Slots per pixel column: 1 up to a width of 1023, below that for wider pictures, such as 0.5
    // at 2046, where 3 new frames need 6 columns.
    const float step = W > 0 ? std::min(1.0f, 1023.0f / static_cast<float>(W)) : 1.0f;
    const int32_t e = std::clamp(param->TakeNewFrames(0, static_cast<int>(H)), 0, kSlots);
    float columns;
    // Pixels painted under another size or scale cannot be scrolled along with new ones, so the
    // whole width is recoloured from the history.
    if (resized || t != colourScale) {
        scrollRemainder = 0.0f;
        columns = static_cast<float>(W);
    } else {
        columns = std::min(static_cast<float>(e) / step, static_cast<float>(W));
    }
    resized = false;
    colourScale = t;
    if (!pixels || W <= 0 || H <= 0 || !history || historyCapacity < int64_t{kSlots} * H) return;
    const int32_t first = kSlots - e;
    for (int64_t r = 0; r < H; ++r) {
        float* slots = history + r * kSlots;
        std::memmove(slots, slots + e, sizeof(float) * size_t(first));
    }
    const int source = param->GetChannelCount();
    if (source < 0) return;
    for (int32_t k = first; k < kSlots; ++k) {
        int counter = 0;
        // Slot 1023 takes the newest frame (age 0), slot 0 the oldest.
        const float* F = param->GetFrame(0, source, 0, kSlots - 1 - k, &counter);
        // N is the frame's own count of values: only what a frame can hold counts.
        float count = F ? std::atomic_ref<float>(const_cast<float&>(F[527])).load(std::memory_order_relaxed) : 0.0f;
        // The count becomes an index into F, so a value that is not a number has to go before the
        // conversion to an integer.
        if (!(count >= 0.0f)) count = 0.0f;
        const int32_t N = static_cast<int32_t>(std::min(count, 527.0f));
        const auto at = [&](int64_t j) {
            j = std::clamp<int64_t>(j, 0, N);
            return F ? std::atomic_ref<float>(const_cast<float&>(F[N - j])).load(std::memory_order_relaxed) : 0.0f;
        };
        // Row r covers positions a to b, counted down from the frame's last value. Whole positions
        // inside count fully, the neighbours outside by their distance: with u = 2.5, row 1 spans
        // 2.5 to 5 and sums half of position 2 plus all of 3, 4 and 5.
        const double u = double(N) / double(H);
        for (int64_t r = 0; r < H; ++r) {
            const double a = double(r) * u, b = double(r + 1) * u;
            const int64_t ca = static_cast<int64_t>(std::ceil(a)), fa = static_cast<int64_t>(std::floor(a));
            const int64_t fb = static_cast<int64_t>(std::floor(b)), cb = static_cast<int64_t>(std::ceil(b));
            double v = (double(ca) - a) * at(fa);
            for (int64_t j = ca; j <= fb; ++j) v += at(j);
            v += (b - double(fb)) * at(cb);
            history[r * kSlots + k] = static_cast<float>(v);
        }
    }
    if (step >= 1.0f) ScrollAndDraw(static_cast<int32_t>(columns));
    else ScrollAndDrawStretched(columns, step);
}

// Needs a width of at most 1024, or the slot index would go negative. The right edge shows slot
// 1023: at W = 400, column 390 reads slot 1014.
void GUI_PSpectrum::ScrollAndDraw(int32_t n) {
    constexpr int32_t kSlots = spectrum_history_frames;
    const int64_t W = size.x, H = size.y;
    n = static_cast<int32_t>(std::clamp<int64_t>(n, 0, W));
    for (int64_t r = 0; r < H; ++r) {
        uint32_t* row = pixels + r * W;
        std::memmove(row, row + n, sizeof(uint32_t) * size_t(W - n));
        const float* slots = history + r * kSlots;
        for (int64_t x = W - n; x < W; ++x) row[x] = spectrogram_colour(slots[x + kSlots - W], colourScale);
    }
}

void GUI_PSpectrum::ScrollAndDrawStretched(float columns, float step) {
    constexpr int32_t kSlots = spectrum_history_frames;
    const int64_t W = size.x, H = size.y;
    const float g = columns + scrollRemainder;
    const float shifted = std::ceil(g);
    // Shifts are rounded up and the excess is carried as zero or a negative fraction: 1.5 columns
    // per render shift by 2, then by 1. The repainted part is never narrower than the shift, so no
    // moved-out column keeps old pixels.
    scrollRemainder = g - shifted;
    const int64_t shift = std::clamp<int64_t>(static_cast<int64_t>(shifted), 0, W);
    const int64_t from = std::clamp<int64_t>(W - static_cast<int64_t>(std::ceil(columns)), 0, W);
    for (int64_t r = 0; r < H; ++r) {
        uint32_t* row = pixels + r * W;
        std::memmove(row, row + shift, sizeof(uint32_t) * size_t(W - shift));
        const float* slots = history + r * kSlots;
        for (int64_t x = from; x < W; ++x) {
            const float P = static_cast<float>(x) * step;
            // The cap at 1022 keeps slot k + 1 inside the row. At W = 2046 the last column has P =
            // 1022.5 and mixes slots 1022 and 1023 equally.
            const int32_t k = std::clamp(static_cast<int32_t>(P), 0, kSlots - 2);
            const float f = P - static_cast<float>(k);
            row[x] = spectrogram_colour(f * slots[k + 1] + (1.0f - f) * slots[k], colourScale);
        }
    }
}
