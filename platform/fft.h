#pragma once
// Real-input FFT and DFT in single precision.
//
// Layout: the forward transform of n reals gives the packed complex spectrum of n + 2 floats,
// bins 0 .. n/2 as (re, im) pairs; the imaginary parts of DC and (for even n) Nyquist are 0.
// The forward transform is unscaled; the inverse reads that layout (ignoring the imaginary parts
// of DC and Nyquist) and scales by 1/n, so forward then inverse gives the input back.
//
// A setup holds everything a transform of one length needs; it is made once (planning is
// serialised by one process-wide mutex and never belongs on a real-time thread) and is then
// read-only: any number of threads may transform with one setup at the same time. Every plan of
// the process is made here.
//
// Planning: by estimate until fft_keep_measured_plans is called (a setup in microseconds, the same
// plans on every run); from then on by measurement, with the measured plans kept in a file (the
// library's wisdom) so that later starts make the same plans at once and repeat their output bit
// for bit. Measured plans run faster; their rounding differs from the estimated ones' within the
// same error bound (a few units of the last place times the passes of the transform).
// Buffers need no particular alignment; 16-byte aligned buffers take the fastest path.
#include <cstdint>
#include <string>

struct FftSpec;

enum FftStatus : int {
    kFftOk = 0,
    kFftNullSpec = -1,    // the setup is null: nothing was done
    kFftNullBuffer = -2,  // a source or destination is null: nothing was done
    kFftBadSize = -3,     // order or length out of range
};

constexpr int kFftMinOrder = 1;
constexpr int kFftMaxOrder = 16;
constexpr int32_t kDftMaxLength = 1 << 24;

// Sizes a setup needs: the setup itself, a set-up buffer while it is made (0 here) and the work
// buffer that callers bring to a transform (room for one packed spectrum; the transforms here
// do not need it, and null is always allowed). Returns
// kFftOk or kFftBadSize; the outputs are written only on success.
int fft_get_size(int order, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes);
int dft_get_size(int32_t length, int32_t* spec_bytes, int32_t* setup_bytes, int32_t* work_bytes);

// What a setup does with a plan the wisdom file does not hold yet.
enum class FftMeasuring {
    kOff,           // every plan by estimate (the start)
    kNow,           // measured on the spot, and the file written again
    kInBackground,  // by estimate for now; the length is queued for fft_measure_queued_plans
};
// The program's bound of the measuring of one plan: far beyond the few seconds that the largest
// lengths take on a loaded machine.
constexpr double kFftPlanTimeLimitSeconds = 60.0;
// From now on setups take measured plans from the wisdom kept in wisdom_path (read here when the
// file is there) and treat a plan missing there as mode says. time_limit_seconds (0: none) bounds
// the measuring of each plan; the library keeps no wisdom of a plan whose measuring reached the
// bound, so such a length is measured again by the next start. An empty path goes back to
// estimated plans. Returns whether the file was read.
bool fft_keep_measured_plans(const std::string& wisdom_path, FftMeasuring mode, double time_limit_seconds);
// In kInBackground: starts measuring the queued lengths on a thread of low priority, prints once
// that it does so (and where the plans are kept), and writes the file after each length; a setup
// made meanwhile waits for at most the plan being measured, and a quit waits for nothing. The plans measured serve setups made
// after the measuring (setups made before keep their plans) and the next starts. Returns the
// number of lengths queued (0: nothing to measure, or measuring has already started).
int fft_measure_queued_plans();
// Waits up to wait_ms for the queued lengths to be measured (and the file written); true when none
// is left to measure.
bool fft_measuring_done(int wait_ms);
// The wisdom file of this machine: "orlavex/fft-plans-<processor and library tag>" in
// $XDG_CACHE_HOME or else in $HOME/.cache; empty when neither is set.
std::string fft_default_wisdom_path();

// Makes the setup of the power-of-two transform of 2^order points (order 1 .. 16), or of the
// transform of any length 1 .. kDftMaxLength. Null on a bad size or when planning fails.
FftSpec* fft_spec_create(int order);
FftSpec* dft_spec_create(int32_t length);
// Frees a setup (null is allowed). No transform may be running with it.
void fft_spec_free(FftSpec* setup);
// The number of real points of a setup's transform (0 for null).
int32_t fft_spec_length(const FftSpec* setup);

// Forward: n reals from src to the packed spectrum in dst: 2 * (n/2 + 1) floats, which is n + 2
// for every even n. src is kept unless src == dst (in place: the buffer holds the spectrum's size).
int fft_forward(const FftSpec* setup, const float* src, float* dst, void* work);
int fft_forward_inplace(const FftSpec* setup, float* buf, void* work);
// Inverse: the packed spectrum from src to n reals in dst, scaled by 1/n. src is kept unless
// src == dst. The work buffer (fft_get_size's work_bytes, or null) is accepted and unused.
// Each transform returns kFftOk, or kFftNullSpec / kFftNullBuffer having done nothing.
int fft_inverse(const FftSpec* setup, const float* src, float* dst, void* work);
int fft_inverse_inplace(const FftSpec* setup, float* buf, void* work);

// Transforms with a product by a table of unit values c (bins as (re, im) pairs, c[k] for bins
// 1 .. n/2 - 1 read) folded into the pass that the transform makes over the spectrum anyway:
// the same bits as the product pass followed by fft_inverse, or fft_forward followed by the
// product pass, in one pass over memory. For setups of n points with n a multiple of 4 (16 or
// more), or with n + 2 <= 8,194; other lengths return kFftBadSize having done nothing.
// Inverse: dst (n reals) = fft_inverse of the spectrum y with y[k] = x[k] c[k] for k = 1 .. n/2 - 1
// and the real parts dc and nyquist at bins 0 and n/2. x is only read.
int fft_inverse_turned(const FftSpec* setup, const float* x, const float* c, float dc, float nyquist, float* dst);
// Forward: with X = fft_forward(src), acc[k] = X[k] conj(c[k]) for k = 1 .. n/2 - 1, or
// acc[k] += X[k] conj(c[k]) with add; edges[0] and edges[1] = the real parts of X[0] and X[n/2].
// acc's bins 0 and n/2 are left alone; src is only read.
int fft_forward_turned(const FftSpec* setup, const float* src, const float* c, float* acc, bool add, float* edges);
