/*
 * Windows a caller's buffer in place, runs the forward transform on it and can pack the result
 * into magnitudes. ApplyWindow picks the order, SetOrder rebuilds half_window only when that order
 * differs from the current one, and Spec supplies the transform plan. Window and order persist
 * between calls, so alternating between two orders rebuilds the table at each call.
 */
#include "dsp/kernels/blackman_harris.h"

#include <cmath>

#include "platform/fft.h"
#include "platform/fft_table.h"

BlackmanHarris::BlackmanHarris() {
    own_work_ = alloc_fft_work_buffer();  // null is fine: the transforms take none
    AttachScratch(nullptr, own_work_);
    overlap_shift = 0;
    // No order equals -1, so SetOrder(11) cannot return early and builds the first table.
    fft_order = -1;
    SetOrder(11);
    Reset();
}

BlackmanHarris::~BlackmanHarris() {
    for (FftSpec*& s : own_specs_) {
        fft_spec_free(s);
        s = nullptr;
    }
    free_fft_work_buffer(own_work_);
    own_work_ = nullptr;
}

void BlackmanHarris::Reset() { Audio::Reset(); }

void BlackmanHarris::SetOrder(int k) {
    if (k == fft_order) return;
    if (k < 1) k = 1;
    if (k > kMaxOrder) k = kMaxOrder;
    // Compared again after clamping: with order 13 set, a request for 20 becomes 13 and keeps the
    // table.
    if (k == fft_order) return;
    SetFftOrder(k);
    overlap = half_size >> overlap_shift;
    latency = 2 * fft_size;
    frame_length = 2 * (fft_size - overlap);
    ring_length = frame_length + 2;
    pass_offset = frame_length - 2 * overlap;
    frame_fill = 0;
    ring_write = 0;
    ring_step = 0;
    ring_read = frame_length + 1;
    const int L = overlap;
    for (int i = 0; i < L && i < kHalfWindow; ++i) {
        const float x = float(i) / float(L) * 0.5f;
        const double w = 0.3635819 - 0.4891775 * double(std::cos(6.2831855f * x)) +
                         0.1365995 * double(std::cos(12.566371f * x)) - 0.0106411 * double(std::cos(18.849556f * x));
        half_window[i] = float(w);
    }
    ++builds_;
}

const FftSpec* BlackmanHarris::Spec(int k) {
    if (const FftSpec* shared = fft_specs[k - 1]) return shared;
    // Made once per order and kept until the destructor; a null result is tried again at the next
    // call.
    if (!own_specs_[k - 1]) own_specs_[k - 1] = fft_spec_create(k);
    return own_specs_[k - 1];
}

int BlackmanHarris::ApplyWindow(float* values, int n, int capacity, bool magnitudes) {
    if (!values || n < 2 || capacity < 4) return 0;
    // Rounds log2(n), so N can exceed n: n = 3000 gives k = 12, and values up to index 4095 enter
    // the transform if capacity allows.
    int k = int(std::log(double(n)) * 1.4426950408889634 + 0.5);
    if (k > kMaxOrder) k = kMaxOrder;
    while (k >= 1 && (1 << k) + 2 > capacity) --k;  // the caller's buffer bounds the transform
    if (k < 1) return 0;
    SetOrder(k);
    const int N = 1 << k, L = N / 2;
    for (int i = 0; i < L; ++i) {
        values[i] *= half_window[i];
        values[N - 1 - i] *= half_window[i];
    }
    if (fft_forward_inplace(Spec(k), values, fft_work) != kFftOk) return 0;
    if (!magnitudes) return k;
    int m = n / 2;
    if (m > L + 1) m = L + 1;
    if (m > capacity - 4) m = capacity - 4;
    // Packing in place relies on the rising order: step i writes slot i + 1, while the next step
    // reads from 2i + 2 on.
    for (int i = 0; i < m; ++i) {
        const float re = values[2 * i], im = values[2 * i + 1];
        values[1 + i] = std::sqrt(re * re + im * im);
    }
    values[0] = 0.0f;
    values[m + 1] = values[m + 2] = values[m + 3] = 0.0f;
    return k;
}
