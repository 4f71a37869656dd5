#pragma once
// Windowed spectrum analyser of the multiplex (MPX) displays: a symmetric four-term cosine
// window (Blackman-Nuttall coefficients) over N = 2^k samples, the forward transform in place
// and, when asked, the magnitudes. It is not streamed and runs in no chain: each owner builds
// one and calls it from one thread. The window order is at most 13 (N = 8,192).
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct FftSpec;

class BlackmanHarris : public AlignedNew<BlackmanHarris>, public Audio {
public:
    static constexpr int kMaxOrder = 13;
    static constexpr int kHalfWindow = 4128;

    BlackmanHarris();
    ~BlackmanHarris() override;
    void Reset() override;

    // Sizes for order k (1 .. kMaxOrder) and the rising half of the window; nothing when k is
    // the current order.
    void SetOrder(int k);

    // Windows the first N values (k = log2 n rounded, at most 13, and lowered until N + 2 floats
    // fit in capacity), transforms them in place to N/2 + 1 complex bins (unscaled) and, with
    // magnitudes, writes the magnitude of bin i to values[1 + i] for i < m, m = n/2 limited to
    // the bins there are and to capacity - 4, then zeroes values[0] and values[m + 1 .. m + 3].
    // Returns k, or 0 (nothing done) when n < 2 or capacity holds no transform.
    int ApplyWindow(float* values, int n, int capacity, bool magnitudes);

    // How many times the window has been built (a repeated order does not rebuild it).
    int64_t WindowBuilds() const { return builds_; }

    float half_window[kHalfWindow] = {};

private:
    const FftSpec* Spec(int k);
    uint8_t* own_work_ = nullptr;
    FftSpec* own_specs_[kMaxOrder] = {};  // made when the shared table lacks the order
    int64_t builds_ = 0;
};
