#pragma once
// The fixed analysis window of the legacy predictor's short history: 25/46 - 21/46 cos(a), the
// angle a = 2 pi n / (N - 1) and its cosine taken in single precision, which is why the window
// is not exactly symmetric in its last digits (window[7] and window[8] of the 16-point window
// differ). Receivers of the legacy stream use these exact doubles, so they are stored rather
// than recomputed. Instances: N = 16 (channels 0 and 1) and N = 6 (the side signal).
#include <cstddef>

namespace hamming_window_detail {

inline constexpr double kWindow16[16] = {
    0.08695652173913043, 0.12642491252525995, 0.2380056122074956,  0.40240529503511346,
    0.5911977976236654,  0.7717391576455986,  0.9128121370854585,  0.9900239161823106,
    0.9900238889714945,  0.9128120826638263,  0.7717390896185584,  0.5911977193925692,
    0.40240522700807324, 0.23800553057504736, 0.12642485810362775, 0.08695652173913043,
};
inline constexpr double kWindow6[6] = {
    0.08695652173913043, 0.40240529503511346, 0.9128121370854585,
    0.9128120826638263,  0.40240522700807324, 0.08695652173913043,
};

template <size_t N>
constexpr const double* window_values() {
    static_assert(N == 16 || N == 6, "the legacy window exists for 16 and 6 points");
    if constexpr (N == 16)
        return kWindow16;
    else
        return kWindow6;
}

}  // namespace hamming_window_detail

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <size_t N>
class alignas(64) HammingWindowFilter {
public:
    HammingWindowFilter() {
        const double* w = hamming_window_detail::window_values<N>();
        for (size_t n = 0; n < N; ++n) window[n] = w[n];
    }

    // Each sample becomes the single-precision rounding of the widened sample times the window.
    virtual void ApplyFloat(float* x) const {
        for (size_t n = 0; n < N; ++n) x[n] = static_cast<float>(static_cast<double>(x[n]) * window[n]);
    }
    // x[n] *= window[n], in index order; no normalisation.
    virtual void Apply(double* x) const {
        for (size_t n = 0; n < N; ++n) x[n] = x[n] * window[n];
    }

    alignas(64) double window[N];
};
#pragma GCC diagnostic pop
