/*
 * Reduces a window of wave samples to one vertical span per pixel column, then flattens the spans
 * into 16-bit words. encode_wave_columns fills a WaveColumns from the wave's history;
 * write_wave_column_words takes such a structure, settles edges marked as absent and appends the
 * words at a position the caller owns and passes by reference.
 */
#include "web/graph_encoders.h"

#include <algorithm>
#include <cmath>

#include "params/p_graph.h"

bool encode_wave_columns(PWave& wave, int scope, int width, int height, WaveColumns& out) {
    // Sized and reset before the checks, so a false return leaves blank columns instead of the
    // previous picture.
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
        // With 1000 samples in 300 columns, column 1 covers samples 3 to 5. With 100 samples the
        // two bounds can meet, and the + 1 still gives the column one sample.
        const int to = std::max(from + 1, static_cast<int>(static_cast<long long>(c + 1) * window / width));
        float lo = samples[static_cast<size_t>(from)], hi = lo;
        for (int i = from; i < to && i < window; ++i) {
            lo = std::min(lo, samples[static_cast<size_t>(i)]);
            hi = std::max(hi, samples[static_cast<size_t>(i)]);
        }
        const auto row = [&](float v) {
            // Positive values go up: 16384 at height 100 gives 50 - 0.5 * 50 = row 25.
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
        // An absent bottom borrows a neighbour: tops of 10 with bottoms 40, 0, 0 give b3 = 10, b2
        // = 10 and b1 = 40.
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
        // A flat column at row 20 goes out as 20 and 21, so start and end differ.
        out[pos++] = limit(b3 + 1);
        out[pos++] = limit(b2 + 1);
        out[pos++] = limit(b1 + 1);
        out[pos++] = limit(std::max(col.markerHigh, prev.markerHigh));
        out[pos++] = limit(std::min(col.markerLow, prev.markerLow));
    }
}
