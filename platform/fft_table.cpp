#include "platform/fft_table.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/thread_failure.h"
#include "platform/fft.h"

FftSpec* fft_specs[kFftSpecCount] = {};
int32_t fft_work_size = 0;

const FftSpec* fft_plan_of_order(int order) {
    return order >= 1 && order <= kFftSpecCount ? fft_specs[order - 1] : nullptr;
}
int32_t fft_users = 0;
std::atomic<uint8_t> signal_library_ready{0};
FftSpec* (*fft_spec_maker)(int order) = fft_spec_create;

namespace {

constexpr const char* kSpecFailed = "ippsFFTInitAlloc_R_32f failed, unable to proceed.";

// Building and releasing happen on the main thread; the lock only keeps a stray second caller
// from building the table twice.
std::mutex& table_mutex() {
    static std::mutex m;
    return m;
}

}  // namespace

void init_signal_library_once() {
    // The FFT layer picks its processor-specific code when it plans, so there is nothing more to
    // set up than the flag.
    uint8_t expected = 0;
    signal_library_ready.compare_exchange_strong(expected, 1);
}

void init_fft_specs() {
    std::lock_guard<std::mutex> lock(table_mutex());
    if (fft_users == 0) {
        int32_t work_size = fft_work_size;
        for (int order = 1; order <= kFftSpecCount; ++order) {
            int32_t spec_bytes = 0, setup_bytes = 0, work_bytes = 0;
            if (fft_get_size(order, &spec_bytes, &setup_bytes, &work_bytes) != kFftOk) {
                record_last_error(kSpecFailed);
            } else {
                fft_specs[order - 1] = fft_spec_maker(order);
                if (!fft_specs[order - 1]) record_last_error(kSpecFailed);
            }
            if (fft_get_size(order, &spec_bytes, &setup_bytes, &work_bytes) == kFftOk)
                work_size = std::max(work_size, work_bytes);
        }
        fft_work_size = work_size;
    }
    fft_users += 1;
}

void release_fft_specs() {
    std::lock_guard<std::mutex> lock(table_mutex());
    // A release without a matching init leaves the count at 0, so that the next init still
    // builds the table.
    if (fft_users <= 0) return;
    fft_users -= 1;
    if (fft_users == 0) {
        for (auto& setup : fft_specs) {
            fft_spec_free(setup);
            setup = nullptr;
        }
    }
}

uint8_t* alloc_fft_work_buffer() {
    const int32_t size = fft_work_size;
    if (size <= 0) return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, 64, size_t(size)) != 0) return nullptr;
    return static_cast<uint8_t*>(p);
}

void free_fft_work_buffer(void* buffer) { std::free(buffer); }

void clear_spectrum_tail(int32_t n, int32_t m, float* buffer) {
    if (!buffer || n < 0) return;
    const int64_t first = int64_t(n) + 2;
    const int64_t last = int64_t(n) * int64_t(m) + 1;
    if (last < first) return;
    std::memset(buffer + first, 0, size_t(last - first + 1) * sizeof(float));
}

void clear_spectrum_tail_vec(int32_t n, int32_t m, float* buffer) {
    if (!buffer || n < 0) return;
    buffer[int64_t(n) + 2] = 0.0f;
    buffer[int64_t(n) + 3] = 0.0f;
    const __m128 zero = _mm_setzero_ps();
    const int64_t first_group = int64_t(n / 4) + 1;
    const int64_t last_group = (int64_t(n) * int64_t(m)) / 4 + 1;
    for (int64_t g = first_group; g <= last_group; ++g) _mm_storeu_ps(buffer + 4 * g, zero);
}
