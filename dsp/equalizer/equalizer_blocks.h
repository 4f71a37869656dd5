#pragma once
// The equalizer block: multiplies every bin of each channel's spectrum by the linear gain of an
// equalizer curve (peq_data, dsp/equalizer/peq_data.h), so it changes magnitudes only. The gains
// are rebuilt only when the curve's output for the block's cache slot changes. The phase
// equalizer's block is in dsp/phase/phase_equalizer.h.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/equalizer/equalizer_settings.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/phase/phase_equalizer.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class Equalizer : public AlignedNew<Equalizer>, public Audio {
public:
    static constexpr int kBins = 2144;     // gains for FFT orders up to 12
    static constexpr int kMaxOrder = 12;

    // index 0 .. 7 selects the block's cache slot on its record; a block built with another
    // index has no slot: the fault is reported once and the block leaves its audio unchanged.
    Equalizer(EqualizerSettings* settings, int low_latency, int index);
    void Reset() override;

    // One frame: attaches the scratch record, takes the rate and FFT order from the chain
    // context, updates the gains when the curve's output changed, then per channel (ascending
    // when *toggle is 0, else descending; *toggle is flipped) forward FFT in place, bins
    // 0 .. N/2 times gain, inverse FFT. Channel c starts 4,224 floats after channel c - 1.
    // Orders above 12, a missing record or an invalid index leave the channels unchanged.
    void Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                 uint8_t* toggle);

    // The cache slot of an index (0 .. 7) and variant; -1 for any other index.
    static int SlotFor(int index, int low_latency);
    // True when the last Process recomputed the gains.
    bool GainsUpdated() const { return gains_updated_; }

    float curve_db[kBins] = {};
    uint8_t force = 0;  // set by a caller: the next Process recomputes the gains
    // Set by the chain run before each call: 1 on the first block at a new placement of the block's
    // group, 0 after (not acted upon here yet).
    uint8_t reset_request = 0;
    float gain[kBins] = {};
    uint8_t low_latency = 0;
    int32_t index = 0;
    EqualizerSettings* settings = nullptr;

private:
    int slot_ = -1;
    bool gains_updated_ = false;
};
