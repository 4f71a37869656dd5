#pragma once
// Phase equalizer: delays each frequency by its own amount and leaves the magnitudes alone. The
// user draws the delay over frequency (milliseconds) in an equalizer record; a build turns the curve
// into a phase response on a 16,384-point grid, transforms it back into an impulse, cuts a window
// of at most 12,287 taps around the arrivals, fades its two ends and loads it into an FFT-
// convolution FIR (ImpulseFIR<14>) that filters the chain's frames.
//
// Timing: the shortest drawn delay leaves the block L + 1 samples late, where L is the look-ahead
// before the earliest arrival (16 x quality plus a quarter of the delay spread); every other
// frequency leaves later by its drawn difference to the shortest. `latency` reports L + 1.
#include <cstdint>
#include <memory>

#include "dsp/common/audio.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/phase/phase_settings.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;


class PhaseEqualizer : public AlignedNew<PhaseEqualizer>, public Audio {
public:
    static constexpr int kOrder = 14;
    static constexpr int kGrid = 1 << kOrder;   // 16,384
    static constexpr int kBins = kGrid / 2 + 1;  // 8,193
    static constexpr int kMaxTaps = ImpulseFIR<14>::kCapacity - 1;  // 12,287
    static constexpr int kCurveSlot = 106;       // the block's cache slot on the delay curve

    explicit PhaseEqualizer(PhaseEqualizerSettings* settings);
    // The chain constructor's form; settings is a PhaseEqualizerSettings (or null: the block then
    // leaves its frames unchanged). chainField is not used by the block.
    PhaseEqualizer(void* settings, void** chainField);
    ~PhaseEqualizer() override;
    void Reset() override;

    // One frame over the planar channel buffers (channel c at 4,224 x c floats): attaches the
    // scratch record, takes rate and FFT order from the chain context, rebuilds the FIR when the
    // rate, the curve's change counter or key word, the quality or the slope changed, then runs
    // the FIR (direct form while forceTraditional is set). Without settings, FIR or chain context
    // the frame passes unchanged.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                 uint8_t* toggle);

    // The build (allocation-free): curve, impulse, window, fades, taps. Called by Process on a
    // change; public for tests and benchmarks. Needs fft_work attached and sample_rate set.
    void Build();

    // Build key.
    int32_t key_counter = 0;
    int32_t key_word = 0;
    float key_rate = -1.0f;
    int32_t key_size = -1;
    float key_quality = -1.0f;
    float key_slope = -1.0f;

    alignas(64) float delay_curve[kBins + 7] = {};
    alignas(64) float impulse_work[kGrid + 2 + 14];  // written whole by every build
    std::unique_ptr<ImpulseFIR<14>> fir;
    PhaseEqualizerSettings* settings = nullptr;

    // Window of the last build, for tests: taps loaded and the look-ahead L.
    int32_t tap_count = 0;
    int32_t lookahead = 0;
};
