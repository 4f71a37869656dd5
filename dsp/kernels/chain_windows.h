#pragma once
// Window sets of the chain contexts: the per-sample windows and gain curves that every block
// working on overlapping frames shares, built once per frame geometry.
//
// A frame is multiplied by `window` before its processing; after it the frame is multiplied by
// `analysis` and overlap-added with hop N - O, and window x analysis summed over the overlapping
// frames is 1.0, so a frame that is not changed comes out as it went in.
#include <cstdint>

struct ChainContext;

// The full set of a main chain context. Arrays marked pairs hold each value twice (2i, 2i + 1).
struct ChainWindows {
    int32_t capacity = 0;  // the largest N the arrays hold
    float* inverse_pairs = nullptr;
    float* soft_pairs = nullptr;
    float* window_pairs = nullptr;
    float* window = nullptr;
    float* analysis = nullptr;
    float* inverse = nullptr;
    float* inverse_j = nullptr;
    float* inverse_split = nullptr;
    float* narrow_over_wide = nullptr;
    float* wide_over_narrow = nullptr;
    float* soft = nullptr;
    float* reciprocal = nullptr;
    float* reciprocal_eps = nullptr;
    float* window_faded = nullptr;
    float* reciprocal_faded = nullptr;
    float* wide = nullptr;
    float* window_clamped = nullptr;
    float* wide_inverse = nullptr;
    float* wide_inverse_v = nullptr;
    float* wide_reciprocal = nullptr;
    float* inverse_inner = nullptr;
    float* tail_exact = nullptr;
    float* tail_h = nullptr;
    float* tail_t = nullptr;
    float* output_window = nullptr;
    float output_rms = 0.0f;
    float output_tail_rms = 0.0f;
    float floor = 0.0f;
    float window_sum = 0.0f;
    int32_t cached_n = -1, cached_o = -1, cached_r = -1, cached_order = -1;
    uint8_t cached_long_fade = 0;
    uint32_t fade_length = 0, fade_offset = 0;
    float fade[64] = {};
    float* flat_window = nullptr;
    float* storage = nullptr;  // owns every array above
};

// The reduced set of a secondary context.
struct SpectralContext {
    int32_t capacity = 0;
    float* window = nullptr;
    float* analysis = nullptr;
    float* inverse = nullptr;
    float* tail = nullptr;
    float floor = 0.0f;
    float window_sum = 0.0f;
    int32_t cached_n = -1, cached_o = -1, cached_r = -1, cached_order = -1;
    uint8_t cached_long_fade = 0;
    float* flat_window = nullptr;
    float* storage = nullptr;
    static void Configure(SpectralContext* set, ChainContext* context, bool longFade);
};

// True when the set was last built for this frame geometry (Configure then has nothing to do).
template <class Set>
bool windows_built_for(const Set& set, int n, int overlap, int tail, int order, bool longFade) {
    return set.cached_n == n && set.cached_o == overlap && set.cached_r == tail && set.cached_order == order &&
           set.cached_long_fade == (longFade ? 1 : 0);
}

// Window sets whose arrays hold frames of up to max_n samples (null when memory is short).
ChainWindows* alloc_chain_windows(int32_t max_n);
void free_chain_windows(ChainWindows* set);
SpectralContext* alloc_spectral_context(int32_t max_n);
void free_spectral_context(SpectralContext* set);
