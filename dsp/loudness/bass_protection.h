#pragma once
// Bass protection of the main chain: the low bass of each block is clipped in the time domain
// against a level that follows the clipper drive, the clip harmonics are filtered away, and the
// result is bounded bin by bin against the spectrum of the block as it came in (Loudness2). An
// optional second step repeats this with split frequencies twice as high; an optional deep-bass
// stage adds a sine-shaped saturation below 125 Hz.
#include <cstdint>
#include <memory>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;
class OutputFilter;

// "Bass protection" settings.
struct BassProtectionSettings {
    uint8_t enabled = 0;            // folded into the chain's call flag; the block does not read it
    uint8_t two_steps = 0;
    float clip_level = 140.0f;      // percent of full scale
    float deep_bass_boost = 0.0f;   // percent
};

// Spectral limiter: per bin, the processed spectrum follows the reference spectrum's magnitude.
class Loudness2 : public AlignedNew<Loudness2>, public Audio {
public:
    Loudness2();
    // The framing of an output filter in its default form at order n (decimation 0, guard 8).
    void Configure(int order, int decimation, int guard);
    // One channel: pairs holds N/2 + 1 entries of (processed re, im, reference re, im). Only the
    // processed parts change; bin 0 and the Nyquist entry are left as they are.
    void ProcessSpectrum(float* pairs);
    // The gain law over bins first .. end - 1 with boost weight u.
    void LimitBins(float* pairs, int first, int end, float u);

    // Low-frequency lift of the law's first factor for bins up to 6 kHz; kept at 0.
    float low_lift_weight = 0.0f;
};

class ImprovedLoudnessDistortionProtection : public AlignedNew<ImprovedLoudnessDistortionProtection>,
                                             public Audio {
public:
    static constexpr int kMaxOrder = 12;  // every buffer of the block must fit one pool buffer

    // A null record gives the block one of its own with the defaults.
    explicit ImprovedLoudnessDistortionProtection(BassProtectionSettings* settings);
    ~ImprovedLoudnessDistortionProtection() override;
    void Reset() override;
    void Reconfigure(int order);
    // input: N interleaved frames (used as scratch and left overwritten); output: a pool buffer
    // that receives N interleaved frames; spectrum and work: 2N + 4 floats each. N = 2^order of
    // the context. Orders above kMaxOrder, a context without a pool and a pool that cannot give
    // the buffers the settings need pass the input to the output unchanged.
    void Process(const ScratchRecord* scratch, float* work, const ChainContext* context, float* spectrum, float* input,
                 float* output);

    float clipper_drive_offset = 0.0f;  // effective clipper drive - 1, written by the chain
    std::unique_ptr<OutputFilter> split_filter;
    std::unique_ptr<OutputFilter> clip_filter;
    std::unique_ptr<OutputFilter> second_split_filter;
    std::unique_ptr<OutputFilter> second_clip_filter;
    std::unique_ptr<OutputFilter> deep_bass_filter;
    std::unique_ptr<OutputFilter> shaper_filter;
    std::unique_ptr<Loudness2> limiter;
    std::unique_ptr<Loudness2> second_limiter;
    BassProtectionSettings* settings = nullptr;

    // Passes that could not run (order too large, pool exhausted) since construction.
    uint32_t passed_through = 0;

private:
    std::unique_ptr<BassProtectionSettings> own_settings_;
};
