// The stereo clipper's half-frame split and join. The split makes each half of a frame pair
// circularly continuous (the start of the first half continues its own end, the end of the
// second half leads into its own start), so that each half can be oversampled and filtered with
// transforms of half the size; the join crossfades the processed halves into each other around
// N/2 and rebuilds the frame's first and last samples from the saved input with a composite
// peak limit. Both run on the poster: the split before the second half is handed out, the join
// after it has been collected.
#include <algorithm>
#include <cmath>

#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/stereo_clipper.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct SplitShape {
    int length, ramp;
    float slope;
};

SplitShape split_shape(int order, bool wide) {
    if (wide) {
        if (order < 10) return {32, 16, 1.0f / 16.0f};
        if (order == 10) return {48, 24, 1.0f / 24.0f};
        return {64, 32, 1.0f / 32.0f};
    }
    if (order < 10) return {16, 4, 1.0f / 12.0f};
    if (order == 10) return {24, 6, 1.0f / 18.0f};
    return {32, 8, 1.0f / 24.0f};
}

// Half width h and edge length Le of the join.
void join_shape(int order, bool wide, int& h, int& edge) {
    if (order < 10) h = wide ? 16 : 4;
    else if (order == 10) h = wide ? 24 : 6;
    else h = wide ? 32 : 8;
    edge = wide ? 2 * h : 4 * h;
}

inline float clampf(float v, float m) { return std::min(std::max(v, -m), m); }

// Split of one signal of length L (half L / 2) with the window w of n points; the edges saved.
void split_signal(float* X, int L, const float* w, int n, float* first, float* last) {
    const int M = L / 2;
    for (int j = 0; j < n; ++j) {
        first[j] = X[j];
        last[j] = X[L - 1 - j];
    }
    for (int j = 0; j < n; ++j) X[j] = X[j] * (1.0f - w[j]) + X[M + j] * w[j];
    for (int j = 0; j < n; ++j) X[L - 1 - j] = X[M - 1 - j] * w[j] + X[L - 1 - j] * (1.0f - w[j]);
}

// The seam crossfade of one signal of length L around L / 2 with the window t of 2h points.
void join_seam(float* X, int L, const float* t, int h) {
    const int M = L / 2;
    for (int j = -h; j < 0; ++j) X[M + j] = X[M + j] * t[h + j] + X[L + j] * (1.0f - t[h + j]);
    for (int j = 0; j < h; ++j) X[M + j] = X[j] * t[h + j] + X[M + j] * (1.0f - t[h + j]);
}

}  // namespace

void Clip2Ch::SplitFrame(float* const pair[2], bool keep_record) {
    RecordStep(4, 3, 0.0f);
    const int N = frame_n;
    const SplitShape s = split_shape(order, composite && composite->WideWindow());
    if (N < 2 * s.length || !pair[0] || !pair[1]) return;
    if (split_key[0] != s.length || split_key[1] != s.ramp) {
        for (int j = 0; j < s.length; ++j) {
            const float r = std::min(std::max(float(j - s.ramp) * s.slope, 0.0f), 1.0f);
            split_window[j] = float(0.5 * (1.0 + std::cos(kPi * r)));
        }
        split_key[0] = s.length;
        split_key[1] = s.ramp;
    }
    for (int c = 0; c < 2; ++c) split_signal(pair[c], N, split_window, s.length, edge_save[c][0], edge_save[c][1]);
    float* record = composite ? composite->FrameRecord() : nullptr;
    if (keep_record && record) split_signal(record, 4 * N, split_window, s.length, record_save[0], record_save[1]);
}

void Clip2Ch::JoinFrame(float* const pair[2], const float* T, bool keep_record, float x) {
    RecordStep(3, 3, x);
    const int N = frame_n;
    int h = 0, Le = 0;
    join_shape(order, composite && composite->WideWindow(), h, Le);
    if (N < 2 * Le || !pair[0] || !pair[1] || !T) return;
    if (join_key[0] != Le || join_key[1] != h) {
        for (int k = 0; k < 2 * h; ++k) join_window[k] = float(0.5 * (1.0 + std::cos(kPi * k / (2.0 * h))));
        join_key[0] = Le;
        join_key[1] = h;
    }
    for (int c = 0; c < 2; ++c) join_seam(pair[c], N, join_window, h);
    const float* C = composite ? composite->FrameCarrier() : nullptr;
    const float* P = composite ? composite->FramePilot() : nullptr;
    // Position p rebuilt from the saved pair (a, b) under the limit m of the composite's four
    // sub-sample phases of p: the pair is scaled down until the clamped phases keep their sum.
    auto edge = [&](int p, float a, float b, float m) {
        float sum = 0.0f, clamped = 0.0f;
        for (int q = 0; q < 4; ++q) {
            const float carrier = C ? C[4 * p + q] : 0.0f;
            const float pilot = P ? P[4 * p + q] : 0.0f;
            const float v = (a + b) + (a - b) * carrier + 4.0f * pilot;
            sum += v;
            clamped += clampf(v, m);
        }
        const float s = std::fabs(sum);
        const float t = std::max(std::fabs(clamped), 1e-8f);
        if (s > t) {
            a *= t / s;
            b *= t / s;
        }
        pair[0][p] = clampf(a, m);
        pair[1][p] = clampf(b, m);
    };
    for (int k = 0; k < Le; ++k) {
        const float m = T[k] * x;
        edge(k, edge_save[0][0][k], edge_save[1][0][k], m);
        edge(N - 1 - k, edge_save[0][1][k], edge_save[1][1][k], m);
    }
    float* record = composite ? composite->FrameRecord() : nullptr;
    if (keep_record && record) {
        join_seam(record, 4 * N, join_window, h);
        for (int j = 0; j < Le; ++j) {
            const float m = T[j] * x;
            record[j] = clampf(record_save[0][j], m);
            record[4 * N - 1 - j] = clampf(record_save[1][j], m);
        }
    }
}
