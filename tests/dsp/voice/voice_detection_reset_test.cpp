// The voice detector's state as its reset defines it: after construction and after a reset that
// follows a run it reports the measures 1, 1, 1, 0 and a final measure of 0, with its rings and
// positions cleared; its window and settings stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/voice/voice_detection.h"
#include "platform/fft_table.h"

namespace {

// Every field of the reset table (the Part's names map to the block's: output measures =
// mean_track_f, mean_track_w, mean_peak, mean_indicator; mix measure = stereo_free; final measure
// = detection; previous likelihood = stereo_state; speech-band and second-band peaks = env_a,
// env_b; slow envelopes = slow_a, slow_b; smoothed band measures = track_f, track_w;
// level-change measure = indicator).
void expect_reset_state(const VoiceDetection& v) {
    EXPECT_EQ(v.mean_track_f, 1.0f);
    EXPECT_EQ(v.mean_track_w, 1.0f);
    EXPECT_EQ(v.mean_peak, 1.0f);
    EXPECT_EQ(v.mean_indicator, 0.0f);
    EXPECT_EQ(v.stereo_free, 0.0f);
    EXPECT_EQ(v.detection, 0.0f);
    EXPECT_EQ(v.stereo_state, 1.0f);
    for (int c = 0; c < kVoiceChannels; ++c) {
        EXPECT_EQ(v.env_a[c], 0.0f) << c;
        EXPECT_EQ(v.env_b[c], 0.0f) << c;
        EXPECT_EQ(v.slow_a[c], 1.0f) << c;
        EXPECT_EQ(v.slow_b[c], 1.0f) << c;
        EXPECT_EQ(v.track_f[c], 1.0f) << c;
        EXPECT_EQ(v.track_w[c], 1.0f) << c;
        EXPECT_EQ(v.indicator[c], 0.0f) << c;
        for (int i = 0; i < kVoiceRingSize; ++i) ASSERT_EQ(v.ring[c][i], 0.0f) << c << " " << i;
    }
    EXPECT_EQ(v.write_pos, 0);
    EXPECT_EQ(v.read_pos, 0);
    EXPECT_EQ(v.frame_ready, 0);
}

TEST(VoiceDetectionReset, ConstructionAndResetAfterARunGiveTheStartState) {
    init_fft_specs();
    VoiceDetectionSettings settings;
    std::unique_ptr<VoiceDetection> v(new VoiceDetection(&settings));
    {
        SCOPED_TRACE("after construction");
        expect_reset_state(*v);
    }
    for (int i = 0; i < kVoiceWindowSize; ++i)
        ASSERT_NEAR(v->window[i], 0.5 * (1.0 - std::cos(6.283185307179586 * (i + 0.5) / kVoiceWindowSize)), 1e-6) << i;
    std::vector<float> window(v->window, v->window + kVoiceWindowSize);

    // A run: speech-like bursts in one channel, music-like noise in the other.
    std::unique_ptr<ScratchPool> pool(new ScratchPool());
    ChainContext context;
    context.frameSize = 2048;
    context.overlap = 1024;
    context.hop = 1024;
    context.fftOrder = 11;
    context.sampleRate = 48000.0f;
    context.scratchPool = pool.get();
    std::vector<float> channels(2 * 4224);
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < 2048; ++i) {
            const double t = (frame * 1024 + i) / 48000.0;
            channels[i] = float(8000.0 * std::sin(6.2832 * 220.0 * t) * (std::fmod(t, 0.3) < 0.15 ? 1.0 : 0.05));
            channels[4224 + i] = noise(rng);
        }
        v->Process(nullptr, nullptr, &context, channels.data(), 2);
    }
    ASSERT_NE(v->mean_peak, 1.0f) << "the run moved the published figures";
    ASSERT_NE(v->write_pos, 0);
    v->frame_ready = 1;

    static_cast<Audio*>(v.get())->Reset();
    {
        SCOPED_TRACE("after a reset that follows a run");
        expect_reset_state(*v);
    }
    EXPECT_EQ(std::memcmp(window.data(), v->window, sizeof(float) * kVoiceWindowSize), 0) << "the window stays";
    EXPECT_EQ(v->settings, &settings);
    release_fft_specs();
}

}  // namespace
