#include "params/graph_encoders.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#include "dsp/common/spectrum_record.h"
#include "dsp/kernels/blackman_harris.h"
#include "engine/old_samples.h"
#include "engine/rf.h"
#include "params/p_dc_wave.h"
#include "params/p_eq_curve.h"
#include "params/p_graph.h"
#include "params/spectrum_displays.h"
#include "platform/fft.h"

bool encode_wave_columns(PWave& wave, int scope, int width, int height, WaveColumns& out) {
    out.columns.assign(static_cast<size_t>(std::max(width, 0)), WaveColumn{});
    out.scrollX = 0;
    out.startDataX = 0;
    if (width < 1 || scope < 0 || scope >= kScopeCount) return false;
    const WaveScopeState& st = wave.State(scope);
    const int window = st.windowLength.load();
    if (window <= 0 || !wave.HasHistoryFor(scope, window, st.timeOffset.load())) return false;
    std::vector<float> samples(static_cast<size_t>(window));
    if (!wave.FetchSamples(scope, samples.data(), nullptr, window, nullptr, 0) && samples.empty()) return false;
    const float half = static_cast<float>(std::max(height, 1)) * 0.5f;
    for (int c = 0; c < width; ++c) {
        const int from = static_cast<int>(static_cast<long long>(c) * window / width);
        const int to = std::max(from + 1, static_cast<int>(static_cast<long long>(c + 1) * window / width));
        float lo = samples[static_cast<size_t>(from)], hi = lo;
        for (int i = from; i < to && i < window; ++i) {
            lo = std::min(lo, samples[static_cast<size_t>(i)]);
            hi = std::max(hi, samples[static_cast<size_t>(i)]);
        }
        const auto row = [&](float v) {
            const float r = half - std::clamp(v / 32768.0f, -1.0f, 1.0f) * half;
            return static_cast<int32_t>(std::clamp(r, 0.0f, static_cast<float>(height)));
        };
        WaveColumn& col = out.columns[static_cast<size_t>(c)];
        col.top[0] = col.top[1] = col.top[2] = row(hi);
        col.bottom[0] = col.bottom[1] = col.bottom[2] = row(lo);
    }
    return true;
}

void write_wave_column_words(const WaveColumns& cols, uint16_t* out, int& pos) {
    const auto limit = [](int32_t v) { return static_cast<uint16_t>(std::clamp(v, 0, 32767)); };
    const int n = static_cast<int>(cols.columns.size());
    for (int c = std::max(0, cols.startDataX); c < n; ++c) {
        const WaveColumn& col = cols.columns[static_cast<size_t>(c)];
        const WaveColumn& prev = cols.columns[static_cast<size_t>(c > 0 ? c - 1 : c)];
        int32_t t1 = col.top[0], t2 = col.top[1], t3 = col.top[2];
        if (t2 == 9999) t2 = t1;
        if (t3 == 9999) t3 = t2;
        const int32_t b1raw = col.bottom[0], b2raw = col.bottom[1], b3raw = col.bottom[2];
        int32_t b3 = b3raw > 0 ? b3raw : t3;
        int32_t b2 = b2raw > 0 ? b2raw : b3;
        if (b2 == 0 && b1raw > 0) b2 = b1raw;
        int32_t b1 = b1raw > 0 ? b1raw : b2;
        if (b3 == 0) b3 = b2;
        if (t3 == 0) t3 = b3;
        if (t2 == 0) t2 = t3;
        if (col.top[0] <= 0) t1 = t2;
        out[pos++] = limit(t1);
        out[pos++] = limit(t2);
        out[pos++] = limit(t3);
        out[pos++] = limit(b3 + 1);
        out[pos++] = limit(b2 + 1);
        out[pos++] = limit(b1 + 1);
        out[pos++] = limit(std::max(col.markerHigh, prev.markerHigh));
        out[pos++] = limit(std::min(col.markerLow, prev.markerLow));
    }
}

// ---------------------------------------------------------------- shared

namespace {

int32_t wave_row(float v, int height) {
    const float half = static_cast<float>(std::max(height, 1)) * 0.5f;
    const float r = half - std::clamp(v / 32768.0f, -1.0f, 1.0f) * half;
    return static_cast<int32_t>(std::clamp(r, 0.0f, static_cast<float>(height)));
}

// The span of source entries [from, to) that column c of width shows out of count entries.
void column_span(int c, int width, int count, int& from, int& to) {
    from = static_cast<int>(static_cast<long long>(c) * count / width);
    to = std::max(from + 1, static_cast<int>(static_cast<long long>(c + 1) * count / width));
    to = std::min(to, count);
}

int32_t add_rows(std::vector<uint16_t>& words, int width, int height, int count, float reference, float rangeDb,
                 const std::function<float(int)>& valueAt) {
    for (int c = 0; c < width; ++c) {
        int from, to;
        column_span(c, width, count, from, to);
        float best = 0.0f;
        for (int i = from; i < to; ++i) best = std::max(best, valueAt(i));
        words.push_back(static_cast<uint16_t>(db_row(best, reference, rangeDb, height)));
    }
    return width;
}

float read_float(const float* p) {
    return std::atomic_ref<float>(const_cast<float&>(*p)).load(std::memory_order_relaxed);
}

// Points of a spectrogram frame at most (the request's height limit).
constexpr int kSpectrumMaxPoints = 256;
// RF bins -122..122 either side of the carrier are drawn.
constexpr int kRfHalfSpan = 122;

GraphRun run_of(const GraphWorkArea& area) {
    GraphRun r;
    r.words = area.words.data();
    r.count = static_cast<int>(area.words.size());
    return r;
}

}  // namespace

GraphWorkArea::~GraphWorkArea() {
    for (FftSpec*& s : fft) {
        fft_spec_free(s);
        s = nullptr;
    }
}

FftSpec* GraphWorkArea::Fft(int order) {
    if (order < kFftMinOrder || order > kFftMaxOrder) return nullptr;
    if (!fft[order]) fft[order] = fft_spec_create(order);
    return fft[order];
}

GraphWorkArea& graph_work_area() {
    thread_local GraphWorkArea area;
    return area;
}

int32_t db_row(float level, float reference, float rangeDb, int height) {
    if (height <= 0) return 0;
    if (!(level > 0.0f) || !(reference > 0.0f) || !(rangeDb > 0.0f)) return height;
    const double db = -20.0 * std::log10(static_cast<double>(level) / reference);
    const double row = std::round(db / rangeDb * height);
    return static_cast<int32_t>(std::clamp(row, 0.0, static_cast<double>(height)));
}

// ---------------------------------------------------------------- declipper capture

bool encode_dc_wave_graph(GraphWorkArea& area, int width, int height, PDcWave& wave, float, WaveColumns& out) {
    out.columns.assign(static_cast<size_t>(std::max(width, 0)), WaveColumn{});
    out.scrollX = 0;
    out.startDataX = 0;
    const int count = std::min(wave.CapturedLength(), kDcWaveMaxWindow);
    if (width < 1 || count <= 0) return false;
    for (auto& t : area.traces) t.assign(static_cast<size_t>(count), 0);
    wave.FetchTrace(area.traces[0].data(), area.traces[1].data(), area.traces[2].data(), area.traces[3].data(),
                    count);
    for (int c = 0; c < width; ++c) {
        int from, to;
        column_span(c, width, count, from, to);
        WaveColumn& col = out.columns[static_cast<size_t>(c)];
        bool marked = false;
        for (int t = 0; t < 2; ++t) {
            int32_t lo = area.traces[t][static_cast<size_t>(from)], hi = lo;
            for (int i = from; i < to; ++i) {
                lo = std::min(lo, area.traces[t][static_cast<size_t>(i)]);
                hi = std::max(hi, area.traces[t][static_cast<size_t>(i)]);
            }
            col.top[t] = wave_row(static_cast<float>(hi), height);
            col.bottom[t] = wave_row(static_cast<float>(lo), height);
        }
        for (int i = from; i < to; ++i) marked = marked || area.traces[2][static_cast<size_t>(i)] != 0;
        col.top[2] = col.top[1];
        col.bottom[2] = col.bottom[1];
        if (marked) {
            col.markerHigh = col.top[0];
            col.markerLow = col.bottom[0];
        }
    }
    return true;
}

// ---------------------------------------------------------------- multiplex spectrum

int encode_mpx_graph(GraphWorkArea& area, int scope, int width, int height, PMpx& mpx, float displayDelay,
                     WaveColumns& out) {
    out.columns.clear();
    out.scrollX = 0;
    out.startDataX = 0;
    const int window = mpx.GetEffectiveZoom();
    if (width < 1 || window < 2) return 0;
    int order = 1;
    while (order < BlackmanHarris::kMaxOrder && (2 << order) <= window) ++order;
    const int size = 1 << order;
    area.samples.assign(static_cast<size_t>(size) + 2, 0.0f);
    // The analyser windows and transforms the samples in place: the complex spectrum.
    if (mpx.FetchSamples(scope, area.samples.data(), size, size + 2, false, displayDelay) != order) return 0;
    const int bins = std::clamp(mpx.GetTimeScale(size), 1, size / 2);
    const int n = std::min(width, bins);
    // A full-scale sine (32768) gives |X| = 32768 x (window sum) / 2; the window's sum is
    // 0.3635819 x size for the four-term window of the analyser.
    const float fullScale = 32768.0f * 0.3635819f * static_cast<float>(size) * 0.5f;
    out.columns.assign(static_cast<size_t>(n), WaveColumn{});
    for (int c = 0; c < n; ++c) {
        int from, to;
        column_span(c, n, bins, from, to);
        float best = 0.0f;
        for (int b = from; b < to; ++b) {
            const float re = area.samples[static_cast<size_t>(2 * b)], im = area.samples[static_cast<size_t>(2 * b + 1)];
            best = std::max(best, std::sqrt(re * re + im * im));
        }
        const int32_t row = db_row(best, fullScale, 90.0f, height);
        WaveColumn& col = out.columns[static_cast<size_t>(c)];
        col.top[0] = col.top[1] = col.top[2] = row;
        col.bottom[0] = col.bottom[1] = col.bottom[2] = height;
    }
    return n;
}

void write_mpx_column_words(const WaveColumns& cols, int n, uint16_t* out, int& pos) {
    n = std::min(n, static_cast<int>(cols.columns.size()));
    for (int c = 0; c < n; ++c) {
        const WaveColumn& col = cols.columns[static_cast<size_t>(c)];
        int32_t t1 = col.top[0], t2 = col.top[1], t3 = col.top[2];
        if (t2 == 9999) t2 = t1;
        if (t3 == 9999) t3 = t2;
        const int32_t bot1 = col.bottom[0], bot2 = col.bottom[1], bot3 = col.bottom[2];
        int32_t b3 = bot3 != 0 ? bot3 : t3;
        int32_t b1 = bot1 != 0 ? bot1 : (bot2 != 0 ? bot2 : b3);
        int32_t b2 = bot2 != 0 ? bot2 : (b3 != 0 ? b3 : b1);
        if (b3 == 0) b3 = b2;
        if (t3 == 0) t3 = b3;
        if (t2 == 0) t2 = t3;
        if (t1 == 0) t1 = t2;
        out[pos++] = static_cast<uint16_t>(t1);
        out[pos++] = static_cast<uint16_t>(t2);
        out[pos++] = static_cast<uint16_t>(t3);
        out[pos++] = static_cast<uint16_t>(b3 + 1);
        out[pos++] = static_cast<uint16_t>(b2 + 1);
        out[pos++] = static_cast<uint16_t>(b1 + 1);
    }
}

// ---------------------------------------------------------------- spectrum, RF, bands

GraphRun encode_spectrum_graph(GraphWorkArea& area, int scope, int width, int height, PSpectrum& spectrum) {
    area.words.clear();
    const int bank = spectrum.GetChannelCount();
    if (bank < 0 || width < 1 || height < 1) return run_of(area);
    width = std::min(width, SpectrumRecord::kFrames);
    height = std::min(height, kSpectrumMaxPoints);
    const float peak = spectrum.ReadBand(scope, bank, width);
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
    const int frameWords = 1 + (height + 1) / 2;
    area.words.resize(static_cast<size_t>(width) * frameWords);
    uint16_t* out = area.words.data();
    uint8_t bytes[kSpectrumMaxPoints + 1];
    for (int k = width; k >= 1; --k) {  // oldest frame first
        const float* frame = spectrum.GetFrame(scope, bank, 0, k - 1, nullptr);
        const auto bin = [frame](int j) {
            const int index = kBins - j;
            return frame && index >= 0 && index < kBins ? read_float(frame + index) : 0.0f;
        };
        *out++ = static_cast<uint16_t>(height - 1);
        for (int i = 0; i < height; ++i) {
            const PointSpan& sp = spans[i];
            float sum = bin(sp.head) * sp.headWeight + bin(sp.tail) * sp.tailWeight;
            for (int j = sp.first; j <= sp.last; ++j) sum += bin(j);
            const float level = std::sqrt(std::sqrt(std::max(sum * scale, 0.0f)));
            const int v = static_cast<int>(std::min(1024.0f * level, 1023.0f));
            bytes[i] = static_cast<uint8_t>(v / 4);
        }
        bytes[height] = bytes[height - 1];  // an odd count repeats its last byte
        for (int i = 0; i < height; i += 2) *out++ = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    return run_of(area);
}

GraphRun encode_rf_graph(GraphWorkArea& area, int width, int height, PRf& rf) {
    area.words.clear();
    if (width > 0) {
        area.words.resize(static_cast<size_t>(3) * width);
        uint16_t* out = area.words.data();
        const float inv = 1.0f / static_cast<float>(width);
        // The spectrum mask over 340 units, 170 either side of the centre.
        const float k = 0.02f * static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float f = std::fabs(static_cast<float>(x) * inv * 340.0f - 170.0f);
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
            return static_cast<uint16_t>(static_cast<int>(std::log(std::max(v, 0.0001f)) * rowsPerNeper + 0.5f));
        };
        constexpr int kCentre = Rf::kFirstPoint + Rf::kCentrePoint;
        for (int x = 0; x < width; ++x) {
            const float p = (static_cast<float>(x) * inv - 0.5f) * 272.0f;
            const int b = static_cast<int>(std::floor(p));
            if (b < -kRfHalfSpan || b > kRfHalfSpan) {
                *out++ = static_cast<uint16_t>(height);
                *out++ = static_cast<uint16_t>(height);
                continue;
            }
            const float r = p - static_cast<float>(b);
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
                               bool curveChanged, float displayDelay, bool liveChanged) {
    area.words.clear();
    if (width < 1) return run_of(area);
    const bool live = liveChanged && bands.GetSourceA() && bands.GetSourceB();
    area.words.push_back(static_cast<uint16_t>((curveChanged ? 1 : 0) | (live ? 2 : 0)));
    if (curveChanged) {
        const int count = std::clamp(bands.GetBandCount(), 0, PMbBands::kMaxBands);
        area.words.push_back(static_cast<uint16_t>(count));
        area.samples.assign(PMbBands::kCurveRow, 0.0f);
        for (int b = 0; b < count; ++b) {
            area.words.push_back(bands.GetBandFlag(b));
            bands.CopyBandCurves(b, area.samples.data(), nullptr, PMbBands::kCurveRow);
            add_rows(area.words, width, height, PMbBands::kCurveRow, 1.0f, 48.0f,
                     [&](int i) { return area.samples[size_t(i)]; });
        }
    }
    if (live) {
        area.samples.assign(256, 0.0f);
        for (OldSamples* ring : {bands.GetSourceA(), bands.GetSourceB()}) {
            float peak = 0.0f;
            if (ring->Fetch(scope, 256, displayDelay, area.samples.data()))
                for (float v : area.samples) peak = std::max(peak, std::fabs(v));
            area.words.push_back(static_cast<uint16_t>(db_row(peak, 32768.0f, 60.0f, height)));
        }
    }
    return run_of(area);
}

// ---------------------------------------------------------------- equalizer

GraphRun encode_peq_graph(GraphWorkArea& area, int scope, int width, int height, PPeq& peq, bool curveChanged,
                          float displayDelay, bool liveChanged, int, float sampleRate) {
    area.words.clear();
    if (width < 1 || !(sampleRate > 0.0f)) return run_of(area);
    constexpr int kSize = PPeq::kCurveFftSize;
    constexpr int kOrder = 12;
    OldSamples* ring = peq.Ring();
    const bool live = liveChanged && ring;
    const int range = peq.EditorRange();
    area.words.push_back(static_cast<uint16_t>((curveChanged ? 1 : 0) | (live ? 2 : 0)));
    area.words.push_back(static_cast<uint16_t>(range));
    const auto frequencyOf = [&](int x) {
        return width > 1 ? 10.0 * std::pow(2400.0, static_cast<double>(x) / (width - 1)) : 10.0;
    };
    if (curveChanged) {
        area.response.assign(kSize / 2 + 1, 0.0f);
        peq.ComputeResponse(sampleRate, area.response.data(), kSize, -1, true);
        for (int x = 0; x < width; ++x) {
            const long bin = std::lround(frequencyOf(x) * kSize / sampleRate);
            const float db = area.response[static_cast<size_t>(std::clamp(bin, 0L, static_cast<long>(kSize / 2)))];
            const double row = std::round((range - db) / (2.0 * range) * height);
            area.words.push_back(static_cast<uint16_t>(std::clamp(row, 0.0, static_cast<double>(height))));
        }
    }
    if (live) {
        const float rate = PWave::RingRate(ring) > 0.0f ? PWave::RingRate(ring) : sampleRate;
        area.samples.assign(kSize + 2, 0.0f);
        FftSpec* setup = area.Fft(kOrder);
        const bool ok = setup && ring->Fetch(scope, kSize, displayDelay, area.samples.data());
        if (ok) {
            for (int i = 0; i < kSize; ++i)
                area.samples[static_cast<size_t>(i)] *=
                    0.5f - 0.5f * static_cast<float>(std::cos(2.0 * 3.14159265358979323846 * i / kSize));
            fft_forward_inplace(setup, area.samples.data(), nullptr);
        }
        // A full-scale sine gives |X| = 32768 x (Hann window sum = size / 2) / 2.
        const float fullScale = 32768.0f * kSize * 0.25f;
        for (int x = 0; x < width; ++x) {
            float level = 0.0f;
            if (ok) {
                const long bin = std::clamp(std::lround(frequencyOf(x) * kSize / rate), 0L, static_cast<long>(kSize / 2));
                const float re = area.samples[static_cast<size_t>(2 * bin)];
                const float im = area.samples[static_cast<size_t>(2 * bin + 1)];
                level = std::sqrt(re * re + im * im);
            }
            area.words.push_back(static_cast<uint16_t>(db_row(level, fullScale, 96.0f, height)));
        }
    }
    return run_of(area);
}
