#pragma once
// Voice detection: a measuring block of the main chain that never changes the audio. It
// overlap-adds the chain's frames into its own rings, analyses them in steps of 512 samples with
// a 2048-point FFT and publishes detector values; `detection` (0 = music or silence, 1 = speech)
// is what the chain run reads after each call. Two measures are combined: how little the
// channels differ (speech is mostly centred) and how the vowel band and the sibilant band take
// turns (speech alternates, music holds both).
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

// The block's settings. Times in seconds, levels in dB, frequencies in Hz.
struct VoiceDetectionSettings {
    uint8_t on = 0;                                 // the chain runs the block only while set
    uint8_t sibilanceDetection = 1;                 // the two-band (vowel and sibilant) measure
    uint8_t monoDetection = 1;                      // the stereo-difference measure
    float monoAdjustTime = 3.0f;                    // stereo measure: time of a full swing at full level
    float stereoVoiceBelow = -25.0f;                // stereo measure: difference level below which it does not count
    float stereoMusicAbove = -8.0f;                 // stereo measure: difference-to-sum ratio that means stereo music
    float vowelsFrom = 100.0f, vowelsTo = 1500.0f;  // band A
    float sibilantsFrom = 5000.0f, sibilantsTo = 10000.0f;  // band B
    float vowelThreshold = 0.8f;                            // band A trigger
    float sibilantThreshold = 0.8f;                         // band B trigger
    float sibilantMultiplier = 1.5f;                        // band B scale
    float topSliderTime = 0.3f;                             // tracker time
    float voiceThreshold = 0.6f;                            // below: the indicator rises (speech)
    float musicThreshold = 0.8f;                            // above: the indicator falls (music)
    float decisionSpeed = 1.0f;                             // indicator time
    float levelReference = 1000.0f;  // stereo measure runs at full speed from this spectral level on
};

constexpr int kVoiceRingSize = 16384;
constexpr int kVoiceWindowSize = 2048;
constexpr int kVoiceStep = 512;
constexpr int kVoiceChannels = 2;

class VoiceDetection : public AlignedNew<VoiceDetection>, public Audio {
public:
    // settings: the block's VoiceDetectionSettings record (null: the defaults above).
    explicit VoiceDetection(void* settings);
    // Base reset, detector state and published values to their start values, rings cleared.
    void Reset() override;
    // One chain frame: channel c at 4,224 x c floats, weighted by the context's frame window;
    // read only. Claims two buffers of the context's scratch pool while it runs.
    void Process(void* word0, void* word1, ChainContext* context, const float* channels, int channelCount);

    float stereo_state = 1.0f;
    float env_a[kVoiceChannels] = {};
    float env_b[kVoiceChannels] = {};
    float slow_a[kVoiceChannels] = {};
    float slow_b[kVoiceChannels] = {};
    float track_f[kVoiceChannels] = {};
    float track_w[kVoiceChannels] = {};
    float indicator[kVoiceChannels] = {};
    alignas(64) float window[kVoiceWindowSize];
    alignas(64) float ring[kVoiceChannels][kVoiceRingSize];
    int32_t write_pos = 0;
    int32_t read_pos = 0;
    void* settings = nullptr;
    float rate = 0.0f;

    // Published values.
    float mean_track_f = 1.0f;
    float mean_track_w = 1.0f;
    float mean_peak = 1.0f;
    float mean_indicator = 0.0f;
    float stereo_free = 0.0f;
    float detection = 0.0f;

private:
    // One analysis step over the two spectra (4,224 floats apart).
    void Step(const VoiceDetectionSettings& s, const float* spectra, int channels);
};
