/*
 * Turns waveforms, captures, spectra, RF levels, band curves and equalizer responses into compact
 * graph data. The wave, capture and multiplex encoders plot anti-aliased points into the coverage
 * layers of a GraphWorkArea, from which write_span_code and write_marker_columns take 16-bit
 * words; the others write straight into area.words. Buffers, the band column table and the record
 * of the equalizer state last sent stay in the area between calls, so a caller should keep using
 * the same area for the same stream of graphs.
 */
#include "params/graph_encoders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "dsp/common/spectrum_record.h"
#include "dsp/kernels/blackman_harris.h"
#include "engine/analysis/old_samples.h"
#include "engine/analysis/rf.h"
#include "params/p_dc_wave.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"
#include "params/spectrum_displays.h"

// ---------------------------------------------------------------- shared

namespace {

// A relaxed atomic load gives a whole float even while another thread stores to it atomically, but
// neighbouring values may come from different moments. The cast is there because atomic_ref<float>
// binds to a non-const object.
float read_float(const float* p) {
    return std::atomic_ref<float>(const_cast<float&>(*p)).load(std::memory_order_relaxed);
}

// Points of a spectrogram frame at most (the request's height limit).
constexpr int kSpectrumMaxPoints = 256;
// RF bins -122..122 either side of the carrier are drawn.
constexpr int kRfHalfSpan = 122;

// The run points into area.words without copying, so it must be used up before the area encodes
// its next graph.
GraphRun run_of(const GraphWorkArea& area) {
    GraphRun r;
    r.words = area.words.data();
    r.count = static_cast<int>(area.words.size());
    return r;
}

}  // namespace

GraphWorkArea::GraphWorkArea() {
    // kNoTopRow and 0 are the starting values of a running minimum and maximum; a column that
    // still holds them has no pixel in that layer.
    for (CoverageLayer& layer : layers) {
        std::fill(std::begin(layer.top), std::end(layer.top), kNoTopRow);
        std::fill(std::begin(layer.bottom), std::end(layer.bottom), 0);
    }
    std::fill(std::begin(markHigh), std::end(markHigh), 0);
    std::fill(std::begin(markLow), std::end(markLow), kNoTopRow);
}

GraphWorkArea::~GraphWorkArea() {
    // Made on demand by encode_audio_bands and owned by the area.
    delete analyser;
}

GraphWorkArea& graph_work_area() {
    // One area a thread, built at the thread's first call and then reused, so encoders on
    // different threads share no scratch buffers.
    thread_local GraphWorkArea area;
    return area;
}

// ---------------------------------------------------------------- wave raster

namespace {

// Sorts a weight into four levels, 64 units a level: 188 gives 2 and 224 gives 3. The mask would
// wrap a weight of 256 or more, but the largest one the table makes is 224.
uint8_t coverage_level(double x) {
    const int bits = static_cast<int>(static_cast<long long>(x) & 0xFF);
    return static_cast<uint8_t>(bits >= 208 ? 3 : bits / 64);
}

// Coverage levels for a point at eighths of a pixel: 8 vertical fractions of 32 entries, each with
// 8 horizontal fractions of 4 entries. The four are the pixel, its right neighbour, the pixel
// below and the one below right. Here c is the share of the lower row, o that of the upper, and w
// that of the left column.
struct CoverageTable {
    uint8_t entries[8 * 32];
    CoverageTable() {
        for (int i = 0; i < 8; ++i) {
            const double c = i / 8.0, o = 1.0 - c;
            const auto n = [&](double w) {
                return std::sqrt(std::max({w * c, (1 - w) * c, w * o, (1 - w) * o}));
            };
            // Normalizes by the largest of the four shares, m, so the strongest pixel gets 224
            // times the fourth root of m: a point split between pixels fades slowly instead of in
            // proportion. With c = 0 and w = 1 that is 224, level 3.
            const auto s = [&](double w) { return (w == 0.5 ? 112.0 : 224.0) / (n(w) * std::sqrt(n(w))); };
            uint8_t* e = entries + i * 32;
            e[0] = coverage_level(s(1) * o);
            e[2] = coverage_level(s(1) * c);
            // A point exactly on a column gives its right neighbours nothing.
            e[1] = e[3] = 0;
            const double weights[3] = {0.875, 0.75, 0.625};
            for (int g = 0; g < 3; ++g) {
                const double w = weights[g];
                uint8_t* q = e + 4 * (g + 1);
                q[0] = coverage_level(s(w) * w * o);
                q[1] = coverage_level(s(w) * (1 - w) * o);
                q[2] = coverage_level(s(w) * w * c);
                q[3] = coverage_level(s(w) * (1 - w) * c);
            }
            // For w = 0.5 the 112 in s already contains the column share, so only the row share is
            // multiplied in. Left and right pixel are equal here.
            e[16] = e[17] = coverage_level(s(0.5) * o);
            e[18] = e[19] = coverage_level(s(0.5) * c);
            // The right half mirrors the left: groups 5, 6, 7 are groups 3, 2, 1 with the
            // pixel and its right neighbour exchanged.
            const int copies[12] = {13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6};
            for (int k = 0; k < 12; ++k) e[20 + k] = e[copies[k]];
        }
    }
};

void enter_row(CoverageLayer& layer, int c, int r) {
    // Columns outside the raster are dropped here, which lets plot_point pass p + 1 at the right
    // edge without a test.
    if (c < 0 || c >= kGraphColumns) return;
    layer.top[c] = std::min(layer.top[c], r);
    layer.bottom[c] = std::max(layer.bottom[c], r);
}

void plot_point(GraphWorkArea& area, float x, float y) {
    const int p = static_cast<int>(x), o = static_cast<int>(y);
    const int fx = static_cast<int>((x - static_cast<float>(p)) * 8.0f) & 7;
    const int fy = static_cast<int>((y - static_cast<float>(o)) * 8.0f) & 7;
    // For x 10.25 and y 5.5, fx is 2 and fy is 4: pixels (10, 5) and (10, 6) enter layer 2, their
    // right neighbours layer 0. Layer 0 collects pixels without coverage and is not read by
    // write_span_code.
    const uint8_t* g = coverage_table() + fy * 32 + fx * 4;
    enter_row(area.layers[g[0]], p, o);
    enter_row(area.layers[g[1]], p + 1, o);
    enter_row(area.layers[g[2]], p, o + 1);
    enter_row(area.layers[g[3]], p + 1, o + 1);
}

void mark_point(GraphWorkArea& area, float x, float y, int height) {
    const int p = static_cast<int>(x), o = static_cast<int>(y);
    if (p < 0 || p >= kGraphColumns) return;
    // In each half the mark nearest the middle wins. The upper half stores o + 2, the row just
    // past the two rows a plotted point touches; the lower half stores the row itself.
    if (o < height / 2) area.markHigh[p] = std::max(area.markHigh[p], o + 2);
    else area.markLow[p] = std::min(area.markLow[p], o);
}

void clear_columns(GraphWorkArea& area, int count, bool markers) {
    count = std::min(count, kGraphColumns);
    // Layer 0 is left out because its rows are not sent.
    for (int l = 1; l <= 3; ++l) {
        std::fill(area.layers[l].top, area.layers[l].top + count, kNoTopRow);
        std::fill(area.layers[l].bottom, area.layers[l].bottom + count, 0);
    }
    if (!markers) return;
    std::fill(area.markLow, area.markLow + count, kNoTopRow);
    std::fill(area.markHigh, area.markHigh + count, 0);
}

}  // namespace

const uint8_t* coverage_table() {
    // Built at the first call; C++ runs the initialization of a local static once even when
    // several threads arrive together.
    static const CoverageTable table;
    return table.entries;
}

void rasterize_wave(GraphWorkArea& area, int width, int height, int count, int start, const float* values,
                    const float* markers, bool marked, int markerShift) {
    // The margin of 4 lets the width + 4 columns cleared below fit in the raster.
    width = std::clamp(width, 0, kGraphColumns - 4);
    const float step = static_cast<float>(width - 1) / static_cast<float>(std::max(count, 1));
    // Values of 16-bit size fill about the middle five sevenths. At height 140, h7 is 20, inner 99
    // and centre 69, so 32768 lands at row 19.5 and -32768 at 118.5; larger values run on into the
    // margins.
    const int h7 = height / 7;
    const int inner = height - 1 - 2 * h7;
    const float scale = static_cast<float>(inner) / 65536.0f;
    const float centre = static_cast<float>(h7 + inner / 2);
    const auto row = [&](float v) {
        const float y = centre - v * scale;
        // Written as a negated range test so that NaN fails it too: such a value goes to the
        // middle row instead of into an undefined conversion to int. The limit height - 2 below
        // keeps the second row of a plotted point inside the picture.
        if (!(y > -400000.0f && y < 400000.0f)) return static_cast<float>(height / 2);
        return std::max(std::min(y, static_cast<float>(height - 2)), 0.0f);
    };
    clear_columns(area, width + 4, true);
    start = std::max(start, 0);
    // With width 101, count 1000 and start 900 the step is 0.1, so scroll is 101 - (90 + 4) = 7.
    area.scroll = width - (static_cast<int>(static_cast<float>(start) * step + 0.5f) + 4);
    // Without samples there is no column to send (the first column's division needs one).
    if (count < 1 || !values) {
        area.firstColumn = width;
        return;
    }
    // Rounds up the column of sample start: (100 * 900 + 999) / 1000 gives 90. The product is made
    // in 64 bits because width times start can pass the int range.
    area.firstColumn = static_cast<int32_t>((static_cast<int64_t>(width - 1) * start + count - 1) / count);
    const auto flagged = [&](int i) {
        if (!marked || !markers) return false;
        // One marker serves 2^markerShift samples: with a shift of 3, samples 8 to 15 share marker
        // 1. NaN counts as unmarked.
        const float m = markers[i >> markerShift];
        return m != 0.0f && !std::isnan(m);
    };
    // Starts one sample early so that the edge leading into the first new sample is drawn. At
    // start 0 there is no earlier sample, and the i > 0 test below skips the edge.
    const int p = std::max(start - 1, 0);
    float px = static_cast<float>(p) * step, py = row(values[p]);
    bool pmark = false;
    for (int i = start; i < count; ++i) {
        const float x = static_cast<float>(i) * step, y = row(values[i]);
        const bool mark = flagged(i);
        if (i > 0) {
            // A steep edge is filled with one point a row (or a column, whichever is more).
            const float d = y - py;
            // An edge of 12.5 rows at a step of 0.1 gives n = 12.5 and 12 points, each one row and
            // 0.008 columns further; the sample's own point is then plotted after the loop.
            const float n = std::max(std::fabs(d), step);
            if (n > 1.0f) {
                float rx = px, ry = py;
                const int steps = static_cast<int>(n);
                for (int j = 1; j <= steps; ++j) {
                    rx += step / n;
                    ry += d / n;
                    plot_point(area, rx, ry);
                    // The filled part of an edge is marked only when the samples at both ends are.
                    if (pmark && mark) mark_point(area, rx, ry, height);
                }
            }
        }
        plot_point(area, x, y);
        if (mark) mark_point(area, x, y, height);
        px = x;
        py = y;
        pmark = mark;
    }
}

// Writes six words for column c as three nested spans: tops from layer 1 inwards to 3, then
// bottoms from 3 outwards to 1, with 1 added so that the end is exclusive. Layers covering rows
// 10..20, 12..18 and 14..16 give 10, 12, 14, 17, 19, 21.
void write_span_code(const GraphWorkArea& area, int c, bool limit, uint16_t* out, int& pos) {
    const auto lim = [limit](int32_t v) { return limit ? std::clamp(v, 0, 32767) : v; };
    const int32_t t1 = lim(area.layers[1].top[c]), t2 = lim(area.layers[2].top[c]), t3 = lim(area.layers[3].top[c]);
    const int32_t u1 = lim(area.layers[1].bottom[c]), u2 = lim(area.layers[2].bottom[c]),
                  u3 = lim(area.layers[3].bottom[c]);
    int32_t a1 = t1;
    // An empty layer borrows its ends: a missing top comes from the next weaker layer, a missing
    // bottom from the next stronger one or, for layer 3, from its top. A bottom of 0 counts as
    // missing.
    int32_t a2 = t2 != kNoTopRow ? t2 : a1;
    int32_t a3 = t3 != kNoTopRow ? t3 : a2;
    int32_t b3 = u3 > 0 ? u3 : a3;
    int32_t b2 = u2 > 0 ? u2 : b3;
    const int32_t b1 = u1 > 0 ? u1 : b2;
    // The remaining zeros are filled in this order because each line uses the value settled by the
    // one before.
    if (b2 == 0) b2 = b1;
    if (b3 == 0) b3 = b2;
    if (a3 == 0) a3 = b3;
    if (a2 == 0) a2 = a3;
    if (!(t1 > 0)) a1 = a2;
    out[pos++] = static_cast<uint16_t>(a1);
    out[pos++] = static_cast<uint16_t>(a2);
    out[pos++] = static_cast<uint16_t>(a3);
    out[pos++] = static_cast<uint16_t>(b3 + 1);
    out[pos++] = static_cast<uint16_t>(b2 + 1);
    out[pos++] = static_cast<uint16_t>(b1 + 1);
}

void write_marker_columns(const GraphWorkArea& area, int from, int width, uint16_t* out, int& pos) {
    width = std::min(width, kGraphColumns);
    const auto lim = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 32767)); };
    for (int c = std::max(from, 0); c < width; ++c) {
        // Marks are merged with those of the column to the left, so a mark is at least two columns
        // wide; column 0 has only itself. With the six span words a column takes eight.
        const int prev = std::max(c, 1) - 1;
        write_span_code(area, c, true, out, pos);
        out[pos++] = lim(std::max(area.markHigh[prev], area.markHigh[c]));
        out[pos++] = lim(std::min(area.markLow[prev], area.markLow[c]));
    }
}

void encode_wave_graph(GraphWorkArea& area, int scope, int width, int height, PWave& wave, bool forced,
                       float displayDelay) {
    // Reset first, so that a wave without enough history leaves no values of an earlier graph
    // behind.
    area.scroll = 0;
    area.firstColumn = 0;
    if (scope < 0 || scope >= kScopeCount) return;
    const float zoom = wave.Root()->GetValue(kValueCurrent);
    float offset = displayDelay;
    // Delay and zoom together may reach back 5.0 at most: zoom 4 with delay 2 is cut to an offset
    // of 1, and a zoom above 5 gets 0.
    if (offset + zoom > 5.0f) offset = std::max(5.0f - zoom, 0.0f);
    const int count = std::min(wave.GetEffectiveZoom(), kWaveMaxWindow);
    // Held from the history check to the end of the rasterizing, so every path past this point has
    // to reach UnlockScope.
    wave.LockScope(scope);
    if (count > 0 && wave.HasHistoryFor(scope, count, offset)) {
        bool marked = wave.HasBufferB();
        // The buffer grows but is not shrunk, so changing the zoom back and forth does not
        // reallocate each time.
        area.samples.resize(std::max(area.samples.size(), static_cast<size_t>(count)));
        if (marked) area.samplesB.resize(std::max(area.samplesB.size(), static_cast<size_t>(count)));
        int shift = 0;
        wave.FetchEnvelope(scope, count, &shift, offset);
        int start = 0;
        if (!forced) {
            const int fresh = wave.State(scope).scrollCount.load();
            // Only the fresh samples are drawn: 4800 new ones of 48000 give start 43200. With
            // none, or with as many as the window holds, start stays 0 and the whole window is
            // drawn.
            if (fresh > 0 && fresh < count) start = count - fresh;
        }
        if (!wave.GetRingRatio()) marked = false;
        if (wave.IsActive()) start = 0;
        // Three columns before the new samples are drawn again (their edges join the new ones).
        start = std::max(start - static_cast<int>(3.0f / static_cast<float>(width - 1) * count + 0.5f), 0);
        wave.FetchSamples(scope, area.samples.data(), marked ? area.samplesB.data() : nullptr, count, &shift, start);
        rasterize_wave(area, width, height, count, start, area.samples.data(),
                       marked ? area.samplesB.data() : nullptr, marked, shift);
    }
    wave.UnlockScope(scope);
}

// ---------------------------------------------------------------- declipper capture

void encode_dc_wave_graph(GraphWorkArea& area, int width, int height, PDcWave& wave, float) {
    const int count = std::min(wave.CapturedLength(), kDcWaveMaxWindow);
    if (count < 0) return;
    // At least one element, so the trace pointers are usable even for an empty capture;
    // rasterize_wave then returns early on the count of 0.
    for (int t = 0; t < 3; ++t) area.traces[t].assign(static_cast<size_t>(std::max(count, 1)), 0);
    area.samples.resize(std::max(area.samples.size(), static_cast<size_t>(std::max(count, 1))));
    area.samplesB.resize(std::max(area.samplesB.size(), static_cast<size_t>(std::max(count, 1))));
    wave.FetchTrace(area.traces[0].data(), area.traces[1].data(), area.traces[2].data(), nullptr, count);
    for (int i = 0; i < count; ++i) {
        area.samples[static_cast<size_t>(i)] = static_cast<float>(area.traces[0][static_cast<size_t>(i)]);
        area.samplesB[static_cast<size_t>(i)] = static_cast<float>(area.traces[2][static_cast<size_t>(i)]);
    }
    // Trace 0 is the curve and trace 2 supplies its markers, one for each sample, hence the shift
    // of 0. The capture is drawn whole, from sample 0.
    rasterize_wave(area, width, height, count, 0, area.samples.data(), area.samplesB.data(), true, 0);
}

// ---------------------------------------------------------------- multiplex spectrum

int encode_mpx_graph(GraphWorkArea& area, int scope, int width, int height, PMpx& mpx, float displayDelay) {
    // Cleared before anything can fail, so the early returns, which report the full width, stand
    // for an empty graph.
    if (width >= 1) clear_columns(area, width, false);
    const int window = mpx.GetEffectiveZoom();
    if (window < 2) return width;
    // Finds the largest power of two that fits in the window, up to the analyser's limit: a window
    // of 3000 gives order 11 and n = 2048.
    int order = 1;
    while (order < BlackmanHarris::kMaxOrder && (2 << order) <= window) ++order;
    const int n = 1 << order;
    // The two extra floats hold the last of the n / 2 + 1 complex bins.
    area.samples.resize(std::max(area.samples.size(), static_cast<size_t>(n) + 2));
    // The analyser windows and transforms the samples in place: bin k at (2k, 2k + 1).
    if (mpx.FetchSamples(scope, area.samples.data(), n, n + 2, false, displayDelay) != order) return width;
    OldSamples* ring = mpx.GetSource();
    const float rate = PWave::RingRate(ring);
    const float step = static_cast<float>(PWave::RingFactor(ring));
    float f = static_cast<float>(mpx.GetScaleSetting());
    // Turns the scale setting into a fraction of the effective rate, rate / step. A setting of
    // 60000 at rate 192000 and step 1 gives 0.3125, which is 2560 bins for n = 8192; 0.5 is the
    // highest frequency the transform has.
    if (rate / step >= 1.0f) f = step * (f / rate);
    f = std::min(f, 0.5f);
    const int bins = std::min(static_cast<int>(f * static_cast<float>(n)), n / 2);
    int cols = width, span = width - 1;
    // With fewer bins than columns the graph shrinks to one column a bin: 500 bins in width 800
    // return 501 columns. Otherwise the bins are squeezed, with several of them plotted into one
    // column.
    if (bins < width - 1) {
        cols = bins + 1;
        span = bins;
    }
    if (bins > 0) {
        const float dx = static_cast<float>(span) / static_cast<float>(std::max(bins, 1));
        // Keeps the lower of the two rows that plot_point touches at height - 1 at most.
        const float limit = static_cast<float>(height) - 1.1f;
        float x = 0.0f, m2 = 0.0f, m1 = 0.0f;
        for (int k = 0; k < bins; ++k) {
            const float re = area.samples[static_cast<size_t>(2 * k)], im = area.samples[static_cast<size_t>(2 * k + 1)];
            const float p = re * re + im * im;
            // The negated sense matters: a power that is too large, infinite or NaN gives
            // magnitude 0 and so cannot spoil the running sum of three.
            const float mag = p <= 7.378697629483821e19f ? std::sqrt(p) * 0.5f : 0.0f;
            // The tiny addend keeps the logarithm finite when all three magnitudes are 0.
            const float v = (m2 + m1 + mag) * 9.090909e-9f + 1e-35f;
            // The factor spreads 90 dB over the height: v = 1 gives row 0, and v = 0.0000316 gives
            // -1, the bottom. Louder values stay on row 0.
            float y = std::log(v) * 0.09650988f;
            y = y <= 0.0f ? std::min(-y, 2.0f) * static_cast<float>(height) : 0.0f;
            plot_point(area, x, std::min(y, limit));
            x += dx;
            m2 = m1;
            m1 = mag;
        }
    }
    return cols;
}

// ---------------------------------------------------------------- 33-band overlay

namespace {

// Copies count samples, one every step entries times the step, from the reader slot's position
// less count steps and back entries; false (out untouched) while the ring is frozen or too short.
bool read_ring_steps(OldSamples& ring, int scope, long long back, int count, float* out) {
    if (scope < 0 || scope >= kScopeCount || count <= 0) return false;
    const int step = PWave::RingFactor(&ring);
    // Raised before the guard is taken and lowered after it is gone; a frozen or short ring takes
    // the same way out.
    ring.scopeBusy[scope].store(1);
    bool ok = false;
    {
        OldSamples::ReadGuard guard(ring, scope);
        const long long size = guard.length();
        // Besides rejecting short rings, this bounds step by size, so the single subtraction in
        // the loop is enough to wrap the index.
        if (guard.samples() && size > 0 && !ring.Hold() && static_cast<long long>(count) * step <= size) {
            const long long end = ring.scopeEnd[scope].load(std::memory_order_acquire);
            long long idx = end - back - static_cast<long long>(count) * step;
            // The remainder of a negative number is negative in C++: in a ring of 1000, -300 stays
            // -300 and becomes 700 through the added size.
            idx %= size;
            if (idx < 0) idx += size;
            for (int i = 0; i < count; ++i) {
                out[i] = guard.At(static_cast<int>(idx)) * static_cast<float>(step);
                idx += step;
                if (idx >= size) idx -= size;
            }
            ok = true;
        }
    }
    ring.scopeBusy[scope].store(0);
    return ok;
}

}  // namespace

int encode_audio_bands(GraphWorkArea& area, int scope, OldSamples& ring, int q, float displayDelay,
                       float floorValue) {
    constexpr int kN = kAudioBandSamples;
    ring.watch.MarkRead();
    // Makes room for the count and 33 values from q on. When q is the current size, the vector
    // ends exactly behind this block, so the callers here can go on appending without using the
    // returned position.
    if (area.words.size() < static_cast<size_t>(q) + 34) area.words.resize(static_cast<size_t>(q) + 34);
    if (area.audioBands.size() < kN) area.audioBands.assign(kN, 0.0f);
    if (area.audioSpectrum.size() < kN + 2) area.audioSpectrum.assign(kN + 2, 0.0f);
    if (!area.analyser) area.analyser = new BlackmanHarris();
    const float rate = PWave::RingRate(&ring);
    const int step = PWave::RingFactor(&ring);
    // The delay in ring entries, rounded: 0.5 at rate 48000 gives 24000. Without a delay the read
    // still stays 256 steps behind the reader's position.
    long long back = static_cast<long long>(displayDelay * rate + 0.5f);
    if (displayDelay == 0.0f) back += 256LL * step;
    // A frozen ring keeps the samples of the previous read (the picture stands still).
    read_ring_steps(ring, scope, back, kN, area.audioBands.data());
    float* bins = area.audioSpectrum.data();
    // The transform overwrites its input, so it works on a copy; the samples themselves must
    // survive for the next read of a frozen ring.
    std::copy_n(area.audioBands.data(), kN, bins);
    // If the analyser does not report the expected order, the bins are zeroed and no untransformed
    // samples are summed as power.
    const bool transformed = area.analyser->ApplyWindow(bins, kN, kN + 2, false) == 13;
    if (!transformed) std::fill_n(bins, kN + 2, 0.0f);
    // Band edges are defined for a rate of 96000; at 48000 a bin is half as wide, so s is 2 and
    // the edges move to twice the bin number.
    const float s = 96000.0f / std::max(1.0f, rate);
    // 0.23104906 is a third of ln 2, so this is 2^(j / 3), three edges an octave.
    const auto third = [](int j) { return static_cast<float>(std::exp(j * 0.23104906018664845)); };
    uint16_t* out = area.words.data() + q;
    out[0] = 33;
    for (int n = 1; n <= 33; ++n) {
        // From the second band on, a band runs from edge n - 2 to edge n, so neighbours overlap.
        // With s = 2, band 10 spans 6.35 to 10.08 and sums bins 12 to 20, both included.
        const float lower = n == 1 ? 1.0f : third(n - 2), upper = n == 1 ? third(1) : third(n);
        const int lo = std::min(static_cast<int>(s * lower), kN / 2 - 1);
        const int hi = std::min(static_cast<int>(s * upper), kN / 2 - 1);
        double e = 0.0;
        if (lo <= hi) {
            double power = 0.0;
            for (int k = lo; k <= hi; ++k) {
                const double re = bins[2 * k], im = bins[2 * k + 1];
                power += re * re + im * im;
            }
            // The added 1 keeps the logarithm at 0 or above, so an empty band yields 0 rather than
            // minus infinity.
            e = 6.0 * std::log(std::sqrt(power) + 1.0);
        }
        const double h = std::max(e - floorValue, 0.0);
        // Fixed point with 32 steps a unit: a height of 10 is sent as 320. The bound is where
        // rounding reaches 32767, the value that larger heights get.
        out[n] = h <= 1023.953125 ? static_cast<uint16_t>(static_cast<int>(h * 32.0 + 0.5)) : 32767;
    }
    return q + 34;
}

// ---------------------------------------------------------------- spectrum, RF, bands

GraphRun encode_spectrum_graph(GraphWorkArea& area, int scope, int width, int height, PSpectrum& spectrum) {
    // Cleared first, so that the early return hands out an empty run.
    area.words.clear();
    const int bank = spectrum.GetChannelCount();
    if (bank < 0 || width < 1 || height < 1) return run_of(area);
    width = std::min(width, SpectrumRecord::kFrames);
    height = std::min(height, kSpectrumMaxPoints);
    const float peak = spectrum.ReadBand(scope, bank, width);
    // The floor of 512 keeps a quiet recording from being scaled up to full brightness.
    const float scale = 1.0f / std::max(peak, 512.0f);
    // A frame's bins are 0..526; its last float is not a bin (the frame's counter) and is never
    // read. Point 0 is built from the highest bins: point i covers [i m, (i + 1) m) counted from
    // the top, the partly covered bins at its ends weighted by the covered share.
    constexpr int kBins = SpectrumRecord::kFrameFloats - 1;
    struct PointSpan {
        int head, first, last, tail;  // bins counted from the top: kBins - j
        float headWeight, tailWeight;
    };
    PointSpan spans[kSpectrumMaxPoints];
    const double m = static_cast<double>(kBins) / height;
    // The spans depend on the height alone, so they are worked out once and used for all frames.
    for (int i = 0; i < height; ++i) {
        const double t = i * m, e = (i + 1) * m;
        PointSpan& sp = spans[i];
        sp.head = static_cast<int>(std::floor(t));
        sp.headWeight = static_cast<float>(std::ceil(t) - t);
        sp.first = static_cast<int>(std::ceil(t));
        sp.last = static_cast<int>(std::floor(e));
        sp.tail = static_cast<int>(std::ceil(e));
        sp.tailWeight = static_cast<float>(e - std::floor(e));
    }
    // A frame is one word with height - 1, then two points a word: height 5 takes 1 + 3 words.
    const int frameWords = 1 + (height + 1) / 2;
    area.words.resize(static_cast<size_t>(width) * frameWords);
    uint16_t* out = area.words.data();
    uint8_t bytes[kSpectrumMaxPoints + 1];
    for (int k = width; k >= 1; --k) {  // oldest frame first
        const float* frame = spectrum.GetFrame(scope, bank, 0, k - 1, nullptr);
        const auto bin = [frame](int j) {
            // Counted from the top, j = 0 falls on the frame's counter; the range test turns it,
            // like a missing frame, into 0.
            const int index = kBins - j;
            return frame && index >= 0 && index < kBins ? read_float(frame + index) : 0.0f;
        };
        *out++ = static_cast<uint16_t>(height - 1);
        for (int i = 0; i < height; ++i) {
            const PointSpan& sp = spans[i];
            float sum = bin(sp.head) * sp.headWeight + bin(sp.tail) * sp.tailWeight;
            for (int j = sp.first; j <= sp.last; ++j) sum += bin(j);
            // The fourth root lifts weak levels: a scaled sum of 0.0625 becomes 0.5, then 512, and
            // is stored as byte 128. The cap at 1023 makes 255 the largest byte.
            const float level = std::sqrt(std::sqrt(std::max(sum * scale, 0.0f)));
            const int v = static_cast<int>(std::min(1024.0f * level, 1023.0f));
            bytes[i] = static_cast<uint8_t>(v / 4);
        }
        bytes[height] = bytes[height - 1];  // an odd count repeats its last byte
        // The earlier point of a pair goes into the low byte.
        for (int i = 0; i < height; i += 2) *out++ = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return run_of(area);
}

GraphRun encode_rf_graph(GraphWorkArea& area, int width, int height, PRf& rf) {
    area.words.clear();
    if (width > 0) {
        // Two parts in one record: first width words of mask rows, then a level and peak-hold pair
        // for each column.
        area.words.resize(static_cast<size_t>(3) * width);
        uint16_t* out = area.words.data();
        const float inv = 1.0f / static_cast<float>(width);
        // The spectrum mask over 340 units, 170 either side of the centre.
        const float k = 0.02f * static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float f = std::fabs(static_cast<float>(x) * inv * 340.0f - 170.0f);
            // The pieces of the mask meet at 15, 30 and 40 in units of k, at distances 107.5, 124
            // and 152.5; at height 200, k is 4 and the first joint is row 60. Beyond 152.5 the row
            // goes back to 0.
            float v = 0.0f;
            if (f <= 74.0f) v = 0.0f;
            else if (f <= 107.5f) v = (f - 74.0f) * 0.44776118f * k;
            else if (f <= 124.0f) v = ((f - 107.5f) * 0.90909094f + 15.0f) * k;
            else if (f <= 152.5f) v = ((f - 124.0f) * 0.3508772f + 30.0f) * k;
            *out++ = static_cast<uint16_t>(static_cast<int>(v + 0.5f));
        }
        // Level and peak hold in rows of 2 % of the height a dB; bins -122..122 interpolated.
        const float rowsPerNeper = -0.02f * static_cast<float>(height) * 8.685889f;
        const auto row = [rowsPerNeper](float v) {
            // At height 200 a level of 0.1 is -20 dB and lands on row 80. The lower bound of
            // 0.0001 keeps the logarithm finite.
            return static_cast<uint16_t>(static_cast<int>(std::log(std::max(v, 0.0001f)) * rowsPerNeper + 0.5f));
        };
        constexpr int kCentre = Rf::kFirstPoint + Rf::kCentrePoint;
        for (int x = 0; x < width; ++x) {
            const float p = (static_cast<float>(x) * inv - 0.5f) * 272.0f;
            // floor, not a cast, because p is negative left of the centre: -0.5 has to give bin -1
            // with a remainder of 0.5.
            const int b = static_cast<int>(std::floor(p));
            // The axis covers 136 bins either side, more than are drawn; the outer columns get the
            // row height, just below the picture.
            if (b < -kRfHalfSpan || b > kRfHalfSpan) {
                *out++ = static_cast<uint16_t>(height);
                *out++ = static_cast<uint16_t>(height);
                continue;
            }
            const float r = p - static_cast<float>(b);
            // The last bin, 122, has no right neighbour to use and is interpolated with itself.
            const int next = std::min(b, kRfHalfSpan - 1) + 1;
            *out++ = row((1.0f - r) * rf.GetLevel(kCentre + b) + r * rf.GetLevel(kCentre + next));
            *out++ = row((1.0f - r) * rf.GetPeakHold(kCentre + b) + r * rf.GetPeakHold(kCentre + next));
        }
    }
    // Each RF record shows the peaks since the previous one, whichever client asked for it.
    rf.ClearPeakHold();
    return run_of(area);
}

GraphRun encode_mb_bands_graph(GraphWorkArea& area, int scope, int width, int height, PMbBands& bands,
                               bool curveFlag, bool overlayFlag, float displayDelay) {
    area.words.clear();
    // The upper limit keeps size / 2 within the column table mbColumn.
    const int size = std::clamp(bands.GetFftSize(), 0, 2 * kMbTableBins);
    const float rate = bands.GetSampleRate();
    const float ref = bands.GetFloatSetting();
    // A reference near zero, which would blow up the division, is replaced by a fixed gain of
    // 10000.
    const float inv = ref >= 0.0001f ? 1.0f / ref : 10000.0f;
    const int count = std::clamp(bands.GetBandCount(), 0, PMbBands::kMaxBands);
    // If no band carries a flag, all are sent with 1 instead of with their zeros.
    bool any = false;
    for (int j = 0; j < count; ++j) any = any || bands.GetBandFlag(j) != 0;
    const int sets = bands.HasBands() ? 2 : 1;
    width = std::max(width, 0);
    if (!curveFlag) {
        area.words.insert(area.words.end(), {0, 0, static_cast<uint16_t>(overlayFlag ? 1 : 0)});
    } else {
        area.words.insert(area.words.end(), {static_cast<uint16_t>(sets), static_cast<uint16_t>(count),
                                             static_cast<uint16_t>(overlayFlag ? 1 : 0)});
        const int binCount = size / 2;
        // The logarithms are computed again only when rate, width or transform size differs from
        // the last call; areas of other threads have their own table.
        if (rate != area.mbRate || width != area.mbWidth || size != area.mbSize) {
            area.mbRate = rate;
            area.mbWidth = width;
            area.mbSize = size;
            ++area.mbTableBuilds;
            // Bins below 10 Hz have no column on the axis: they are skipped.
            for (int i = 0; i < binCount; ++i) {
                // The clamp to at least 1 keeps the logarithm defined for bin 0. The axis runs
                // from 10 Hz at column 0 to 24000 Hz at the full width: 1000 Hz at width 700 falls
                // on column 414.
                const float f = std::clamp(static_cast<float>(i) * (rate / static_cast<float>(size)), 1.0f, 24000.0f);
                area.mbColumn[i] =
                    f >= 10.0f ? static_cast<int32_t>((std::log(f) - 2.3025851f) * width * 0.12848146f + 0.5f) : -1;
            }
        }
        area.samples.resize(std::max(area.samples.size(), static_cast<size_t>(PMbBands::kCurveRow)));
        area.samplesB.resize(std::max(area.samplesB.size(), static_cast<size_t>(PMbBands::kCurveRow)));
        for (int s = 0; s < sets; ++s) {
            for (int j = 0; j < count; ++j) {
                area.words.push_back(any ? bands.GetBandFlag(j) : 1);
                const size_t base = area.words.size();
                area.words.resize(base + static_cast<size_t>(width), static_cast<uint16_t>(height));
                // Taken after the resize, which may move the storage; nothing may be appended
                // while this pointer is in use.
                uint16_t* rows = area.words.data() + base;
                bands.CopyBandCurves(j, area.samples.data(), s == 1 ? area.samplesB.data() : nullptr, binCount);
                int prevX = 0, prevY = height / 2 - 1;
                bool first = true;
                for (int i = 0; i < binCount; ++i) {
                    const int x = area.mbColumn[i];
                    if (x < 0) continue;
                    float value = area.samples[static_cast<size_t>(i)];
                    if (s == 1) value *= area.samplesB[static_cast<size_t>(i)];
                    // The height spans 48 dB down from the reference: at height 240, half the
                    // reference gives row 30. A value of 0 gives infinity, which the clamp turns
                    // into the bottom, and NaN is sent there explicitly.
                    const double yv = 0.5 - std::log(static_cast<double>(value * inv)) * height * 0.18095604;
                    const int y = std::isnan(yv) ? height : static_cast<int>(std::clamp(yv, 0.0, double(height)));
                    int dy = 0;
                    // The first bin with a column has no predecessor, so a level line is drawn to
                    // it from column 0.
                    if (first) prevY = y;
                    else dy = y - prevY;
                    // One step a row or a column, whichever is more, so no column is skipped. From
                    // (10, 50) to (12, 44) n is 6 and the last write wins: column 10 keeps 48 and
                    // column 11 keeps 45. Two bins at the same place give n = 0 and skip the loop,
                    // so there is no division by zero.
                    const int n = std::max(std::abs(dy), x - prevX);
                    for (int k = 0; k < n; ++k) {
                        const int c = static_cast<int>(prevX + static_cast<double>(k) * (x - prevX) / n);
                        if (c >= 0 && c < width)
                            rows[c] = static_cast<uint16_t>(static_cast<int>(prevY + static_cast<double>(k) * dy / n));
                    }
                    prevX = x;
                    prevY = y;
                    first = false;
                }
                // From the last bin's column on there is no curve, so those columns are set to the
                // height; without bins this is the whole row.
                const int from = size < 2 ? 0 : static_cast<int>(prevX + 0.99);
                for (int c = std::max(from, 0); c < width; ++c) rows[c] = static_cast<uint16_t>(height);
            }
        }
    }
    if (overlayFlag) {
        // Two blocks follow in a fixed order. A source that is absent still sends a 0 in place of
        // the count 33, so the second block can be found.
        for (OldSamples* ring : {bands.GetSourceA(), bands.GetSourceB()}) {
            if (ring) encode_audio_bands(area, scope, *ring, static_cast<int>(area.words.size()), displayDelay, 84.0f);
            else area.words.push_back(0);
        }
    }
    return run_of(area);
}

// ---------------------------------------------------------------- equalizer

GraphRun encode_peq_graph(GraphWorkArea& area, int scope, PPeq& peq, bool curveFlag, bool overlayFlag,
                          float displayDelay, int fftSize) {
    area.words.clear();
    if (!peq.GetModel() || fftSize < 2 || fftSize > kPeqMaxFftSize || scope < 0 || scope >= kScopeCount)
        return run_of(area);
    const int level = peq.EditorRange();
    area.words.push_back(static_cast<uint16_t>(static_cast<int>(static_cast<float>(level))));
    area.words.push_back(0);  // no equalizer shows its levels in per cent
    area.words.push_back(overlayFlag ? 1 : 0);
    if (overlayFlag) {
        // The block starts at word 3, right behind the header. The floor drops by 4 for each unit
        // of the editor's range: a range of 12 gives 60.
        if (OldSamples* ring = peq.Ring())
            encode_audio_bands(area, scope, *ring, 3, displayDelay, static_cast<float>(108 - 4 * level));
        else
            area.words.push_back(0);
    }
    // Read once, ahead of the values, and this copy is what the area remembers; a counter that
    // moves on during the encoding therefore differs at the next call and the bands are sent
    // again.
    const int32_t counter = peq.ChangeCounter();
    bool full = true;
    // The same equalizer with an unchanged counter needs no new values: a single 0 stands where
    // the band count would be. If the caller insists on the curve, everything is sent, but
    // ComputeResponse is told that this is not a full update.
    if (area.peqSent == peq.Serial() && area.peqCounter == counter) {
        if (!curveFlag) {
            area.words.push_back(0);
            return run_of(area);
        }
        full = false;
    } else {
        area.peqSent = peq.Serial();
        area.peqCounter = counter;
    }
    const int bands = peq.SettingValueCount();
    area.words.push_back(static_cast<uint16_t>(bands));
    // Steps of 1/512 around 32768, rounded: 0 is sent as 32768, 1.5 as 33536 and -3 as 31232. The
    // word holds values from -64 to just under 64.
    const auto coded = [](float v) { return static_cast<uint16_t>(static_cast<int>(v * 512.0f + 32768.5f)); };
    for (int i = 0; i < bands; ++i) area.words.push_back(coded(peq.GetBandValue(i)));
    const float rates[2] = {44100.0f, 48000.0f};
    const int slots[2] = {scope + 174, scope + 205};
    for (int j = 0; j < 2; ++j) {
        std::vector<float>& curve = area.peqCurves[j];
        // Sized for the largest transform allowed, so a later change of fftSize neither
        // reallocates nor clears the kept curve.
        if (curve.size() < static_cast<size_t>(kPeqMaxFftSize / 2 + 1)) curve.assign(kPeqMaxFftSize / 2 + 1, 0.0f);
        peq.ComputeResponse(rates[j], curve.data(), fftSize, slots[j], full);
        const int half = fftSize / 2;
        area.words.push_back(static_cast<uint16_t>(half));
        for (int i = 0; i < half; ++i) area.words.push_back(coded(curve[static_cast<size_t>(i)]));
    }
    return run_of(area);
}
