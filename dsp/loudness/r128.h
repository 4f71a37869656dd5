#pragma once
// Loudness meter of the main framework's output after ITU-R BS.1770: the signal is brought to
// 48 kHz, K-weighted, cut into 400 ms blocks every 100 ms and reported as four sliding loudness
// values (over 1, 15, 50 and 150 blocks) and a gated integrated loudness that the meter keeps
// incrementally in a histogram of 8,192 bins of 0.01 LU each, from -70 LUFS up (the top bin takes
// everything above +11.9). Each bin keeps its count and the exact sum of its blocks' powers, so the
// gates fall within 0.01 LU of where a meter that keeps every block would put them, and the
// integrated value is that of the blocks themselves, not of their bins.
//
// Loudness scale: 20 log10(RMS) - 87.99615, RMS of (left^2 + right^2) / 2 of the K-weighted
// samples on the 32,768 full scale; a mono signal counts as the left channel alone.
//
// Threads: the collect thread feeds samples (AddSamplesResampled) and owns the channels, the
// sliding windows, the histogram and the absolute-gate sums; the thread that feeds the framework
// runs the integration (UpdateIntegrated) and reads sliding_values. The interface asks for a reset
// (RequestReset); the collect thread carries it out at its next call and the integration, which
// sees the reset counter move, restarts its pass.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/aligned.h"
#include "dsp/resampler/resample.h"

constexpr int kR128Bins = 8192;
constexpr int kR128WindowSamples = 19200;  // 400 ms at 48 kHz
constexpr float kR128NoMeasurement = -99.0f;

struct R128Channel {
    R128Channel();
    void Clear();  // histories, window and position (not the resampler)

    std::unique_ptr<Resample<2>> resampler;  // owned; only its first ring channel is used
    double shelf[4] = {};     // high shelf x[n-1], x[n-2], y[n-1], y[n-2]
    double highpass[4] = {};  // RLB high-pass, the same
    float block_window[kR128WindowSamples];
    int32_t window_pos = 0;
};

class R128 : public AlignedNew<R128> {
public:
    static constexpr int kSlidingLengths[4] = {1, 15, 50, 150};
    // Block power units of the histogram's power sums: RMS^2 x 16, rounded, so that the sums are
    // exact integers at every level.
    static constexpr double kPowerUnits = 16.0;
    static constexpr double kLowestLoudness = -70.0;  // loudness of bin 0's lower edge
    static constexpr double kBinsPerUnit = 100.0;

    R128();
    virtual ~R128();
    R128(const R128&) = delete;
    R128& operator=(const R128&) = delete;

    // Collect thread: n frames of c channels (one channel per 25,088 floats) at rate r Hz. Rates
    // above 64 kHz are halved (every 2nd or 4th sample kept; the choice carries across calls) and
    // anything but 48 kHz is resampled to it. A pending reset request is carried out first.
    void AddSamplesResampled(int r, int c, int n, const float* buffers);
    // K-weights one 48 kHz sample of channel i; after the last channel a of a frame, closes a block
    // when one is due.
    void FilterSample(int i, int a, float x);
    // Closes one 400 ms block of power p (mean of (left^2 + right^2) / 2): the sliding windows and,
    // above the absolute gate, the histogram.
    void CloseBlock(double p);

    // The feeding thread: advances the integration pass by k bins and returns the integrated
    // loudness; -99 until a block has passed the gate since the last reset.
    float UpdateIntegrated(int k);
    // Clears the measurement; with flag also the sliding windows. Runs where no AddSamplesResampled
    // runs at the same time (the collect thread, or before the meter is fed).
    void Reset(bool flag);

    // Any thread: asks the collect thread to reset the meter with the flag clear.
    void RequestReset() { reset_request.store(1, std::memory_order_release); }
    bool ResetPending() const { return reset_request.load(std::memory_order_acquire) != 0; }
    // Tests: restarts the dither's generator from seed.
    void SeedDither(unsigned seed);
    float Integrated() const { return integrated; }

    R128Channel channels[2];
    float* sinc_table = nullptr;  // owned: the window table of both channel resamplers
    std::atomic<uint64_t> histogram[kR128Bins];  // blocks per bin
    std::atomic<uint64_t> bin_power[kR128Bins];  // per bin, the sum of its blocks' powers (units above)
    bool window_full = false;
    int32_t last_rate = -1;
    std::atomic<uint8_t> regate{1};
    float integrated = kR128NoMeasurement;
    int32_t resampler_taps = 4;
    float absolute_gate = 7.9397597f;  // RMS of -70 LUFS
    float gate_level = 0.0f;
    int32_t gate_bin = 0;
    int32_t scan_pos = -1;
    uint64_t gated_count = 0;
    uint64_t gated_power = 0;
    std::atomic<uint64_t> absolute_count{0};
    std::atomic<uint64_t> absolute_power{0};
    float sliding_rings[4][150] = {};
    std::atomic<float> sliding_values[4] = {};
    int32_t sliding_pos[4] = {};

private:
    float Dither();

    int32_t halving_phase_ = 0;  // index of the next kept sample in the next call's buffers
    std::atomic<uint8_t> reset_request{0};
    std::atomic<uint32_t> reset_count{0};  // bumped by every reset; the integration follows it
    uint32_t seen_reset_ = 0;
    uint32_t pass_reset_ = 0;
    random_data dither_state_{};
    char dither_buffer_[128] = {};  // the state size of the C library's rand()
};

// The interface's reset control: a request that the collect thread carries out; nothing for a
// null meter.
void gui_reset_loudness_meter(R128* meter);
