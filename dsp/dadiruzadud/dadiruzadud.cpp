/*
 * Lowers the level just ahead of sudden energy rises, band by band, in up to two channels. Process
 * joins each frame to the channel's input ring; Analyse turns half-overlapped rows of 256 samples
 * into band energies, Gains turns those into gains, and Synthesis applies them to the same rows
 * and fills outRing, from which the frame is read back kDelay samples late. The channels share
 * energy, gain and outRing, so one must be finished before the next begins.
 */
#include "dsp/dadiruzadud/dadiruzadud.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int R_ = DaDiruzadud::kRing;
inline int Wrap(int u) {
    u %= R_;
    return u < 0 ? u + R_ : u;
}

// The row's 256 ring samples from position start, times the window.
void LoadRow(const float* ring, int start, const float* w, float* x) {
    int u = Wrap(start);
    for (int i = 0; i < 256; ++i) {
        x[i] = ring[u] * w[i];
        if (++u == R_) u = 0;
    }
}

// Release weights of the ten rows after an onset.
constexpr float kRelease[10] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.39999998f, 0.3f, 0.19999999f, 0.099999964f};
// Band smoothing: the reciprocal of the weights present for bands 3 .. 9.
constexpr float kSmoothNorm[10] = {0, 0, 0, 0.59084195f, 0.5502063f, 0.530504f, 0.530504f, 0.5502063f, 0.59084195f,
                                   0.6932409f};

}  // namespace

DaDiruzadud::DaDiruzadud(DaDiruzadudSettings* s) : settings(s) {
    sample_rate = 0.0f;
    overlap_shift = 0;
    Audio::SetFftOrder(12);
    Reset();
    latency = kDelay;
    window[0] = 0.0f;
    // The window is applied on analysis and again on synthesis. With rows 128 apart the squares of
    // two overlapping values sum to 1, so the windowing itself leaves the level unchanged.
    for (int i = 1; i < 256; ++i) window[i] = float(std::sin(double(i) * 3.14159265358979323846 / 256.0));
}

void DaDiruzadud::Analyse(const float* ring, int u0, int n) {
    const FftSpec* plan = fft_specs[7];
    for (int r = 0; r < n; ++r) {
        LoadRow(ring, u0 - kLookBack + 128 * r, window, transform);
        fft_forward_inplace(plan, transform, fft_work);
        for (int b = 0; b < kBands; ++b) {
            // Starting at 1 keeps each energy at 1 or more, so silence cannot make the ratios in
            // Gains divide by zero.
            float sum = 1.0f;
            for (int k = 10 * b; k < 10 * b + 10; ++k)
                sum += std::sqrt(transform[2 * k] * transform[2 * k] + transform[2 * k + 1] * transform[2 * k + 1]);
            energy[r][b] = sum;
        }
    }
}

void DaDiruzadud::Gains(int n) {
    float (*E)[16] = energy;
    float (*G)[16] = gain;
    for (int r = 0; r < n; ++r) {
        // The first nine and last eight rows start at 0. No later step raises rows 0 to 8, while
        // the release can still raise the last eight.
        const float v = (r <= std::min(n - 1, 8) || r >= n - 8) ? 0.0f : 1.0f;
        for (int b = 0; b < kBands; ++b) G[r][b] = v;
    }
    // Onsets that rise steeply out of quietness lower the upper bands in the nine rows before them.
    if (n >= 28) {
        for (int R = 0; R <= n - 28; ++R) {
            for (int b = 0; b < kBands; ++b) {
                const float rise = std::max({E[R + 22][b], E[R + 23][b], E[R + 24][b], E[R + 25][b], E[R + 26][b]});
                const float I = std::max(E[R + 21][b] / E[R + 18][b], rise / std::max(E[R + 18][b], E[R + 19][b]));
                const float J = std::max({E[R][b], E[R + 1][b], E[R + 2][b], E[R + 3][b], E[R + 4][b], E[R + 5][b], 1.0f});
                const float L = std::max({E[R + 6][b], E[R + 7][b], E[R + 8][b]});
                const float v = (E[R + 18][b] / E[R + 15][b] - 1.0f) * 0.25f * std::min(3.0f / I, 1.0f) *
                                (E[R + 18][b] / std::max(J, L) - 1.0f);
                const float l = 1.0f / (std::max(v, 0.0f) + 1.0f);
                for (int q = R + 9; q <= R + 17; ++q) G[q][b] = b < 3 ? 1.0f : std::min(G[q][b], l);
            }
        }
    }
    for (int b = 0; b < kBands; ++b) {
        // The band's steepest onset scales the release.
        float h = 0.0f;
        if (n >= 9)
            for (int i = 4; i <= n - 5; ++i)
                h = std::max(h, std::max(E[i][b], E[i + 1][b]) / std::max({E[i - 4][b], E[i - 3][b], E[i - 2][b]}));
        if (n >= 19) {
            for (int r = 0; r <= n - 19; ++r) {
                const float q = std::max(E[r + 9][b], E[r + 10][b]) / E[r + 7][b];
                const float y = (2.0f / h) * q;
                // Only a ratio q of at least half of h counts. With h = 8 and q = 6, y is 1.5 and
                // x is 3, so the onset row is raised by 3 and the ninth row after it by 0.3, each
                // capped at 1.
                if (y >= 1.0f) {
                    const float x = (y - 1.0f) * q;
                    for (int k = 0; k < 10; ++k) G[r + 9 + k][b] = std::min(G[r + 9 + k][b] + kRelease[k] * x, 1.0f);
                }
            }
            // Only a confirmed rise (the next nine rows hold more than twice the energy of the
            // nine before) keeps its reduction.
            for (int s = 0; s <= n - 19; ++s) {
                float after = 1.0f, before = 1.0f;
                for (int i = 0; i < 9; ++i) {
                    after += E[s + 9 + i][b];
                    before += E[s + i][b];
                }
                const float z = after / before;
                // A ratio z of 2.5 keeps half the reduction: a gain of 0.4 becomes 0.7.
                const float f = z <= 2.0f ? 0.0f : (z <= 3.0f ? z - 2.0f : 1.0f);
                G[s + 9][b] = 1.0f + f * (G[s + 9][b] - 1.0f);
            }
        }
    }
    // Smoothing across bands 3 .. 9 (terms outside bands 2 .. 9 left out).
    static constexpr float kW[4] = {1.0f, 0.25f, 0.125f, 0.0675f};
    for (int r = 0; r < n; ++r) {
        float row[kBands];
        // The copy keeps the sums on unsmoothed gains while G is overwritten. Band 3 has the
        // weights 1 + 0.25 + 0.25 + 0.125 + 0.0675 = 1.6925, whose reciprocal is kSmoothNorm[3],
        // so a row of ones stays at 1.
        std::memcpy(row, G[r], sizeof(row));
        for (int b = 3; b < kBands; ++b) {
            float s = row[b];
            for (int d = 1; d <= 3; ++d) {
                if (b - d >= 2) s += kW[d] * row[b - d];
                if (b + d <= 9) s += kW[d] * row[b + d];
            }
            G[r][b] = s * kSmoothNorm[b];
        }
    }
    // The reduction never goes below what the background before the onset allows.
    if (n >= 28) {
        const float strength = std::max(settings->volumeEffectStrength, 1.0f);
        for (int R = 0; R <= n - 28; ++R)
            for (int b = 0; b < kBands; ++b) {
                float m = 0.0f;
                for (int i = 0; i < 9; ++i) m += E[R + i][b];
                m *= 0.11111111f;
                // With a mean m of 20, an energy of 50 and a strength of 2 the gain is held at 0.2
                // or above. This follows the smoothing so that neighbouring bands cannot pull it
                // below the limit.
                for (int q = R + 9; q <= R + 17; ++q)
                    G[q][b] = std::max(G[q][b], std::min(m / (E[q][b] * strength), 1.0f));
            }
    }
}

void DaDiruzadud::Synthesis(const float* ring, int u0, int n, bool difference) {
    const FftSpec* plan = fft_specs[7];
    const int start = u0 - kLookBack;
    for (int r = 0; r < n; ++r) {
        LoadRow(ring, start + 128 * r, window, transform);
        fft_forward_inplace(plan, transform, fft_work);
        for (int k = 0; k < kBands; ++k) {
            const float I = gain[r][k], J = gain[r][std::min(k + 1, 9)];
            for (int m = 0; m < 10; ++m) {
                // The gain runs linearly towards the next band's: from 1 to 0.5, bin 4 gets 0.8.
                float g = (float(10 - m) * I + float(m) * J) / 10.0f;
                if (difference) g = 1.0f - g;
                transform[2 * (10 * k + m)] *= g;
                transform[2 * (10 * k + m) + 1] *= g;
            }
        }
        const float top = difference ? 1.0f - gain[r][9] : gain[r][9];
        for (int k = 100; k <= 128; ++k) {
            transform[2 * k] *= top;
            transform[2 * k + 1] *= top;
        }
        fft_inverse_inplace(plan, transform, fft_work);
        int u = Wrap(start + 128 * r);
        for (int i = 0; i < 256; ++i) {
            const float y = transform[i] * window[i];
            // Each row adds to the second half of the row before it and assigns its own second
            // half, so outRing needs no clearing between blocks or channels.
            if (r == 0 || i >= 128)
                outRing[u] = y;
            else
                outRing[u] += y;
            if (++u == R_) u = 0;
        }
    }
}

void DaDiruzadud::Process(void* fftWork, ChainContext* framing, float* channels, int channelCount,
                          uint8_t& direction, bool difference) {
    fft_work = fftWork;
    if (!settings || !framing || !channels) return;
    const int F = framing->frameSize;
    const int O = framing->overlap;
    const int order = framing->fftOrder;
    const ChainWindows* set = framing->chainWindows;
    // The band state holds 64 rows: frames of at most 4,096 samples.
    if (F < 256 || F > kMaxFrame || O < 0 || O >= F || order < 1 || order > kFftMaxOrder || !fft_specs[7]) return;
    if (!set || set->capacity < F || !set->soft || !set->analysis || !set->inverse || !set->tail_exact) return;
    sample_rate = framing->sampleRate;
    if (order != fft_order) Audio::SetFftOrder(order);
    if (!running) {
        running = 1;
        std::memset(inRing, 0, sizeof(inRing));
        writePosition[0] = writePosition[1] = 0;
    }
    const int H = F - O;
    // This gives 27 rows at F = 256 and 57 at F = 4,096. Frames under 383 samples stay at 27,
    // which skips the steps in Gains that need 28.
    const int n = (F + 3201) / 128;
    const float* W = set->soft;       // the lifted taper
    const float* S = set->analysis;   // the synthesis weight
    const float* T = set->inverse;    // the tail weight
    const float* X = set->tail_exact; // the long-overlap weight
    const int C = std::clamp(channelCount, 0, 2);
    const bool down = direction != 0;
    direction ^= 1;
    for (int i = 0; i < C; ++i) {
        const int c = down ? C - 1 - i : i;
        float* p = channels + size_t(c) * kRow;
        float* ring = inRing[c];
        const int u0 = writePosition[c];
        int u = u0;
        // Input stage: the frame overlap-added into the continuous signal; its last O samples
        // stay provisional until the next block blends them.
        if (2 * O <= F) {
            // The ring still holds the previous block's tail weighted by T. It is reweighted by W
            // and S at its old frame position H + j, then the new head, weighted by S, is added.
            for (int j = 0; j < O; ++j, u = u + 1 == R_ ? 0 : u + 1)
                ring[u] = W[H + j] * ring[u] * S[H + j] + S[j] * p[j];
            for (int j = O; j < H; ++j, u = u + 1 == R_ ? 0 : u + 1) ring[u] = p[j];
            writePosition[c] = u;
            for (int j = H; j < F; ++j, u = u + 1 == R_ ? 0 : u + 1) ring[u] = T[j] * p[j];
        } else {
            float* o = overlapBuffer[c];
            // More than two frames overlap here, so a running sum is kept. It shifts down by H in
            // place, which works because j rises and o[H + j] is read before it is overwritten.
            for (int j = 0; j < F; ++j) o[j] = p[j] * S[j] + (j < O ? o[H + j] : 0.0f);
            for (int j = 0; j < H; ++j, u = u + 1 == R_ ? 0 : u + 1) ring[u] = X[j] * o[j];
            writePosition[c] = u;
            for (int j = H; j < F; ++j, u = u + 1 == R_ ? 0 : u + 1) ring[u] = X[j] * o[j];
        }
        if (settings->testLeftOnly && c != 0) {
            std::memcpy(outRing, ring, sizeof(outRing));
        } else {
            Analyse(ring, u0, n);
            Gains(n);
            Synthesis(ring, u0, n, difference);
        }
        // u0 is the position before this block, so the reads advance by H per block as the writes
        // do. Weighting by W turns the delayed signal back into an overlapping frame.
        int v = Wrap(u0 - kDelay);
        for (int j = 0; j < F; ++j, v = v + 1 == R_ ? 0 : v + 1) p[j] = W[j] * outRing[v];
    }
}
