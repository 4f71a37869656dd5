#pragma once
// The "Voza Ziri" enhancer: deep bass synthesised in two independent bands. BassInYourFace is
// the block of one chain position; it owns one band stage (BassInYourFace_Wideband) per band,
// each with its own framing, followers, tails and level meter. The chain runs call the stages'
// process routine and add the band outputs to the signal.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dsp/bass/bass_settings.h"
#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class BassInYourFace_Wideband : public AlignedNew<BassInYourFace_Wideband>, public Audio {
public:
    static constexpr int kChannelFloats = 4224;

    // A null record gives the stage a band record of its own with the defaults.
    explicit BassInYourFace_Wideband(BassInYourFaceBandSettings* band);
    ~BassInYourFace_Wideband() override = default;
    // Base reset; tails 0, followers 1, meters, restart bytes and the gain inputs 0.
    void Reset() override;

    // One frame of `count` (1 or 2) planar channels (channel 1 kChannelFloats after channel 0),
    // read only; output receives the band's harmonics per channel in the same layout (N samples,
    // and its N + 2 floats serve as work space). Channels run ascending when *toggle is 0,
    // descending otherwise; *toggle is flipped. Attaches the scratch record, takes the rate from
    // the context and, when the context's order differs, re-derives the stage's order, size, mask,
    // half size and half mask (the tails stay). Claims two scratch buffers (both or none: without
    // them the output channels are cleared and nothing else changes).
    //
    // Per channel: the bass around the peak frequency M (look-up taper above it) and the signal
    // below the voice frequency Nb; their overlap-added envelopes (followers peak_wide and
    // peak_low, tails tail_wide and tail_low) give the per-sample allowance S = y^2 K window e_m
    // with y = min(P e_n / e_m, 1); the signed square of M, softened back towards M's level and
    // held within M +- S between two passes of the upper-slope taper, leaves the residue E; with a
    // drop steepness above 0 each low bin of E is limited by the frame's own bins and the reach of
    // the stronger bins above it. The output is E times Gain(); level[c] keeps the largest
    // sqrt(energy ratio) x 2^-15 x Gain(). A frame the transforms or the window set cannot serve
    // (sizes outside 8 .. 4096, no window set) adds nothing: its output channels are cleared.
    void Process(const ScratchRecord* scratch, const ChainContext* context, const float* channels, float* output,
                 int count, uint8_t* toggle);

    // Band gain G = (1 - voice_effect x speech_level) x volume x quick_amount.
    float Gain() const;
    // Combines a frame's band level L into level[c]: the maximum of L and the kept level (0 when
    // a restart is pending); clears the restart byte.
    void StoreLevel(int c, float L);

    float voice_effect = 0.0f;  // copy of the record's voice effect, written by the chain runs
    float speech_level = 0.0f;  // the chain's speech detection, 0 .. 1, written by the chain runs
    // Highest band output level (full-scale units), read by the meter step on another thread,
    // which sets meters_restart after reading.
    std::atomic<float> level[2] = {};
    std::atomic<uint8_t> meters_restart[2] = {};
    float peak_wide[2] = {1.0f, 1.0f};
    float peak_low[2] = {1.0f, 1.0f};
    alignas(64) float tail_wide[2][kChannelFloats] = {};
    alignas(64) float tail_low[2][kChannelFloats] = {};
    alignas(64) float limits[kChannelFloats] = {};
    BassInYourFaceBandSettings* band_settings;

private:
    BassInYourFaceBandSettings own_band_;  // for a stage built without a record
};

class BassInYourFace : public AlignedNew<BassInYourFace>, public Audio {
public:
    // A null record gives the block a record of its own with the defaults. Both band stages are
    // allocated here; a failed one is reported and stays null.
    explicit BassInYourFace(BassInYourFaceSettings* settings);
    explicit BassInYourFace(void* settings) : BassInYourFace(static_cast<BassInYourFaceSettings*>(settings)) {}
    explicit BassInYourFace(std::nullptr_t) : BassInYourFace(static_cast<BassInYourFaceSettings*>(nullptr)) {}
    ~BassInYourFace() override;
    // The block's base reset, then each stage's.
    void Reset() override;

    // Runs band b (0 or 1) as BassInYourFace_Wideband::Process does. A stage that could not be
    // allocated adds nothing: its output channels are cleared; false then.
    bool ProcessBand(int b, const ScratchRecord* scratch, const ChainContext* context, const float* channels,
                     float* output, int count, uint8_t* toggle);

    std::unique_ptr<BassInYourFace_Wideband> band1;
    std::unique_ptr<BassInYourFace_Wideband> band2;
    BassInYourFaceSettings* settings;

private:
    BassInYourFaceSettings own_settings_;
};
