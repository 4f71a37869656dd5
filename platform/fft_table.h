#pragma once
// The process-wide table of real FFT specs of orders 1 to 16 and the work-buffer size that fits
// every order. Built on the main thread before the processing threads start and released after
// they end; read by every processing thread without locking (the specs are read-only while
// transforming and every thread brings its own work buffer).
//
// Transforms: fft_forward / fft_inverse (platform/fft.h) with fft_specs[order - 1]: the forward
// gives the packed spectrum of 2^order + 2 floats, the inverse scales by 1 / 2^order.
#include <atomic>
#include <cstdint>

struct FftSpec;

constexpr int kFftSpecCount = 16;

// Entry i - 1 holds order i; null when not built.
extern FftSpec* fft_specs[kFftSpecCount];
// The table's transform of this order: null outside 1 .. kFftSpecCount or when not built.
const FftSpec* fft_plan_of_order(int order);
// The largest work-buffer size in bytes needed by any order.
extern int32_t fft_work_size;
// How many callers hold the table.
extern int32_t fft_users;
// The signal library's one-time set-up has run.
extern std::atomic<uint8_t> signal_library_ready;

// Makes the setup of one order for init_fft_specs (fft_spec_create; tests put a failing maker
// here to follow the failure path).
extern FftSpec* (*fft_spec_maker)(int order);

// The first call sets the signal library up and sets signal_library_ready; later calls do nothing.
void init_signal_library_once();
// Builds the table when nobody holds it yet, then counts one more user. A setup that cannot be
// made stays null and "ippsFFTInitAlloc_R_32f failed, unable to proceed." goes to the last-error
// text; building goes on with the next order.
void init_fft_specs();
// Counts one user less; the last one frees the specs and nulls the entries.
void release_fft_specs();

// A 64-byte aligned buffer of fft_work_size bytes (null when the size is 0 or memory is short).
uint8_t* alloc_fft_work_buffer();
void free_fft_work_buffer(void* buffer);

// Prepares the packed spectrum of an n-point transform for an inverse at n x m points (m-fold
// interpolation): zeroes floats n + 2 .. n x m + 1 (nothing when n x m + 1 < n + 2).
void clear_spectrum_tail(int32_t n, int32_t m, float* buffer);
// The four-wide form: zeroes floats n + 2 and n + 3, then the whole groups of four floats
// n / 4 + 1 .. (n x m) / 4 + 1 (group g is floats 4g .. 4g + 3), so it may clear up to float
// n x m + 7: the buffer must hold n x m + 8 floats.
void clear_spectrum_tail_vec(int32_t n, int32_t m, float* buffer);
