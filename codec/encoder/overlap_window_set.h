#pragma once
// Windows of block processing with overlapping blocks: blocks of N samples whose first and last
// E samples are shared with the neighbouring blocks (consecutive blocks start N - E apart).
//
// A block is multiplied by the analysis window A before its transform and by the synthesis
// window B' = B / A after the inverse, so that it carries the combined window B, whose
// overlapping edges add up to one: overlap-added at a hop of N - E, such blocks give the signal
// back with unit gain. Both windows are 1 between the edges, so the block operations touch only
// the 2E edge samples.
//
// Init computes everything once; afterwards the set is read-only and any number of threads may
// apply it to different blocks. Only the instances something uses get compiled.
#include <xmmintrin.h>

#include <cstdint>

// The building steps of OverlapWindowSet::Init, which depend on the edge length E alone (and on
// N for the positions). Single precision throughout, as the comments in the source say.
namespace overlap_window {

constexpr float kExponent = 1.71f;     // exponent of the combined window's edge
constexpr float kPowerFloor = 1e-13f;  // lower bound of the raised power, before the scale
constexpr float kReciprocalFloor = 1e-5f;

// The scale s that makes the two pow values around the middle of an edge add up to one.
float edge_scale(int32_t edge);
// The step F = pi * 1 / (2E) of the raised power's argument (both factors rounded first).
float power_step(int32_t edge);
// P(j) = max((0.5 (1 - cos((2j + 1) F)))^1.71, 1e-13).
float raised_power(int32_t j, float step);
// A over the whole block.
void fill_analysis(int32_t length, int32_t edge, float* analysis);
// B over the whole block.
void fill_combined(int32_t length, int32_t edge, float* combined);
// Every array and both sums of a set.
void init(int32_t length, int32_t edge, float* analysis, float* synthesis, float* inverse_combined,
          float* inverse_analysis_squared, float* sum_analysis, float* sum_analysis_squared);

}  // namespace overlap_window

template <int32_t N, int32_t E>
class OverlapWindowSet {
    static_assert(E >= 2 && E <= N / 2 && E % 4 == 0 && N % 4 == 0, "edges of whole groups of four, at most half a block");

public:
    // The channel operations' buffer: five channels of kChannelStride floats, 16-byte aligned.
    static constexpr int32_t kChannels = 5;
    static constexpr int32_t kChannelStride = 32768;
    static_assert(N <= kChannelStride);

    float sum_analysis = 0.0f;          // sum of A (N - E up to rounding)
    float sum_analysis_squared = 0.0f;  // sum of A^2 (N - 5E/4 up to rounding)
    alignas(64) float analysis[N];                  // A
    alignas(64) float synthesis[N];                 // B' = B / A
    alignas(64) float inverse_combined[N];          // C = 1 / max(A B', 1e-5)
    alignas(64) float inverse_analysis_squared[N];  // D = 1 / max(A A, 1e-5)

    // Fills the whole record; runs once before anything else.
    void Init() {
        overlap_window::init(N, E, analysis, synthesis, inverse_combined, inverse_analysis_squared, &sum_analysis,
                             &sum_analysis_squared);
    }

    void ApplyAnalysisWindow(float* block) const { ApplyEdges(analysis, block); }
    void ApplySynthesisWindow(float* block) const { ApplyEdges(synthesis, block); }
    void ApplyAnalysisWindowToChannels(float* channels) const { ApplyEdgesToChannels(analysis, channels); }
    void ApplySynthesisWindowToChannels(float* channels) const { ApplyEdgesToChannels(synthesis, channels); }

    // block[i] *= window[i] over samples 0 .. E-1 and N-E .. N-1, in place; neither pointer needs
    // any alignment.
    void ApplyEdges(const float* window, float* block) const {
        MultiplyRange(window, block, 0);
        MultiplyRange(window, block, N - E);
    }

    // The same on each of the five channels (channel c starts at channels + c * kChannelStride).
    void ApplyEdgesToChannels(const float* window, float* channels) const {
        for (int32_t start : {int32_t(0), N - E})
            for (int32_t i = start; i < start + E; i += 4) {
                const __m128 w = _mm_loadu_ps(window + i);
                for (int32_t c = 0; c < kChannels; ++c) {
                    float* p = channels + c * kChannelStride + i;
                    _mm_store_ps(p, _mm_mul_ps(_mm_load_ps(p), w));
                }
            }
    }

    // samples[i] = clamp(samples[i] * C[i], -1, +1) for i < min(count, E); a product that is not a
    // number becomes +1. The samples need no alignment.
    void UndoHeadWindow(float* samples, uint64_t count) const {
        const int32_t n = count < uint64_t(E) ? int32_t(count) : E;
        for (int32_t i = 0; i < n; ++i) {
            float y = samples[i] * inverse_combined[i];
            y = y < 1.0f ? y : 1.0f;  // NaN fails the test and becomes +1
            y = y > -1.0f ? y : -1.0f;
            samples[i] = y;
        }
    }

private:
    // E is a multiple of four: the loop runs in whole vectors, unaligned.
    static void MultiplyRange(const float* window, float* block, int32_t start) {
        for (int32_t i = start; i < start + E; i += 4)
            _mm_storeu_ps(block + i, _mm_mul_ps(_mm_loadu_ps(block + i), _mm_loadu_ps(window + i)));
    }
};
