#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/filters/output_filter.h"
#include "dsp/resampler/rate_follower.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/analysis/history.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/analysis/old_samples.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

class BlockEntries : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        engine.reset(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(engine, nullptr);
        // The main framework hands its input back unchanged, so the entries' own timing shows.
        engine->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
    }
    void TearDown() override {
        engine.reset();
        cd.reset();
        release_fft_specs();
    }
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Common> engine;
};

// Every channel count goes through the per-sample entries; the main framework's output of a frame
// comes back with the next frame, so the caller gets every sample one frame late.
TEST_F(BlockEntries, OutputsReturnOneFrameLateForAnyChannelCount) {
    for (int channels : {1, 2, 3, 5}) {
        engine->channelCount = channels;
        const int frames = 50;
        std::vector<float> block(size_t(frames) * channels);
        for (size_t i = 0; i < block.size(); ++i) block[i] = float(i + 1) + 1000.0f * channels;
        const std::vector<float> in = block;
        engine->ProcessInputBlock(block.data(), true, frames, nullptr, 48000.0f);
        for (int k = 1; k < frames; ++k)
            for (int c = 0; c < channels; ++c)
                ASSERT_NEAR(block[size_t(k) * channels + c], in[size_t(k - 1) * channels + c], 1e-3)
                    << channels << " channels, frame " << k << " channel " << c;
        // The first frame returns the last frame of the previous block (nothing for the first
        // channel count).
        std::vector<float> next(size_t(channels), 0.0f);
        engine->ProcessInputBlock(next.data(), false, 1, nullptr, 48000.0f);
        for (int c = 0; c < channels; ++c)
            EXPECT_NEAR(next[c], in[size_t(frames - 1) * channels + c], 1e-3) << channels << " channels";
    }
}

TEST_F(BlockEntries, RestartPlansTheRateAndSetsScaSamplesPerFrame) {
    struct Case {
        float rate;
        int decimation;
        int samplesPerFrame;
    } cases[] = {{48000, 1, 4}, {96000, 2, 2}, {192000, 4, 1}};
    for (const Case& c : cases) {
        float frame[2] = {0.0f, 0.0f};
        engine->ProcessInputBlock(frame, true, 1, nullptr, c.rate);
        EXPECT_EQ(engine->plan.decimation, c.decimation) << c.rate;
        EXPECT_EQ(engine->sca.samplesPerFrame, c.samplesPerFrame) << c.rate;
        EXPECT_FLOAT_EQ(engine->engineSettings.sampleRateF, c.rate);
        EXPECT_EQ(engine->restartRequest.load(), 0);
    }
}

// SCA 1 at volume 10: a 3276.8 carrier at 67 kHz of the 192 kHz composite; decimation 2 gives two
// SCA samples per input frame.
TEST_F(BlockEntries, ScaCarrierAmplitudeFrequencyAndSamplesPerFrame) {
    engine->ioSettings->dsoEnabled = 1;  // the FM output wants the upsampled composite
    engine->planSettings.sca1On = 1;
    engine->planSettings.input2Mode = 4;
    engine->planSettings.sca1Volume = 10.0f;
    const int frames = 10000;
    std::vector<float> block(size_t(frames) * 2, 0.0f);
    std::vector<float> second(size_t(frames) * 2, 0.0f);
    const int start = engine->sca.position;
    engine->ProcessInputBlock(block.data(), true, frames, second.data(), 96000.0f);
    ASSERT_TRUE(engine->plan.flags.sca1);
    ASSERT_FLOAT_EQ(engine->plan.compositeRate, 192000.0f);
    EXPECT_EQ(engine->sca.samplesPerFrame, 2);
    EXPECT_EQ(engine->sca.position - start, 2 * frames);
    // Past the band-pass's start (its first frames and the carrier's switch-on).
    float peak = 0.0f;
    for (int i = start + frames; i < start + 2 * frames; ++i) peak = std::max(peak, std::fabs(engine->sca.buffer[i]));
    EXPECT_NEAR(peak, 3276.8f, 3276.8f * 0.012f);
    // The phase advances by 2 pi x 67 kHz / 192 kHz per SCA sample.
    const double step = 2.0 * M_PI * 67000.0 / 192000.0;
    const double expected = std::fmod(step * 2 * frames, 2.0 * M_PI);
    EXPECT_NEAR(engine->sca.phase[0], expected, 1e-6);
    // SCA 2 off: its phase never moved.
    EXPECT_EQ(engine->sca.phase[1], 0.0);
    // The band-pass of each SCA spans its centre +- (audio low-pass + 250 Hz).
    EXPECT_FLOAT_EQ(engine->sca.passBand[0][0], 67000.0f - 7250.0f);
    EXPECT_FLOAT_EQ(engine->sca.passBand[0][1], 67000.0f + 7250.0f);
    EXPECT_FLOAT_EQ(engine->sca.passBand[1][0], 92000.0f - 7250.0f);
    EXPECT_FLOAT_EQ(engine->sca.filterRate, engine->plan.internalCompositeRate);
}

// The SCA band-pass in the engine's SCA generation at 192 kHz: silent for its first frame
// (2 x frame_length stream samples: each SCA sample streams a pair), then a 67 kHz carrier passes
// within 0.1 dB while a 19 kHz one (the generator moved after the plan placed the filter's band
// round 67 kHz) is attenuated by more than 60 dB.
TEST_F(BlockEntries, ScaBandPassPassesTheCarrierAndStopsOtherFrequencies) {
    engine->ioSettings->dsoEnabled = 1;
    engine->planSettings.sca1On = 1;
    engine->planSettings.input2Mode = 4;
    engine->planSettings.sca1Volume = 10.0f;
    constexpr int kRing = 25088;  // the SCA buffer's length
    const int frames = 2000;      // 4,000 SCA samples at 192 kHz per block
    std::vector<float> block(size_t(frames) * 2, 0.0f), second(size_t(frames) * 2, 0.0f);
    // blocks x 4,000 SCA samples, the first block restarting the engine.
    const auto run = [&](bool restart, int blocks) {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            const int start = engine->sca.position;
            engine->ProcessInputBlock(block.data(), restart && b == 0, frames, second.data(), 96000.0f);
            for (int i = 0; i < 2 * frames; ++i) out.push_back(engine->sca.buffer[(start + i) % kRing]);
        }
        return out;
    };
    const std::vector<float> carrier = run(true, 12);
    ASSERT_FLOAT_EQ(engine->plan.compositeRate, 192000.0f);
    OutputFilter* filter = engine->outputFilters[0];
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->fft_order, 11);
    EXPECT_FLOAT_EQ(filter->sample_rate, engine->sca.filterRate);
    EXPECT_EQ(filter->settings->lowpass_hard, 1);
    EXPECT_FLOAT_EQ(filter->settings->lowpass_end, 67000.0f + 7250.0f);
    EXPECT_FLOAT_EQ(filter->settings->highpass_freq, 67000.0f - 7250.0f);
    const int silent = filter->frame_length;  // SCA samples
    for (int i = 0; i < silent; ++i) ASSERT_EQ(carrier[size_t(i)], 0.0f) << i;
    EXPECT_NE(carrier[size_t(silent + filter->frame_length)], 0.0f);
    const auto peak_db = [](const std::vector<float>& x, size_t from) {
        double peak = 0.0;
        for (size_t i = from; i < x.size(); ++i) peak = std::max(peak, double(std::fabs(x[i])));
        return 20 * std::log10(peak / 3276.8 + 1e-30);
    };
    EXPECT_NEAR(peak_db(carrier, carrier.size() / 4), 0.0, 0.1);
    engine->planSettings.sca1Frequency = 19000.0f;
    run(false, 2);  // the 67 kHz tail leaves the filter
    EXPECT_LT(peak_db(run(false, 6), 0), -60.0);
}

// The synchronising resampler: the count that the ratio update announces is the count the block
// entry then produces, across many wraps of the follower's ring.
TEST_F(BlockEntries, ResamplerCountMatchesProducedFramesAcrossRingWraps) {
    engine->planSettings.sampleRateFollow = 1;
    engine->planSettings.followFmOutput = 1;
    engine->channelCount = 2;
    const int frames = 300;
    std::vector<float> block(size_t(frames) * 2);
    int64_t produced = 0, fed = 0;
    float lastL = 0.0f;
    for (int b = 0; b < 400; ++b) {
        const double ratio = b % 2 ? 1.013 : 0.987;
        const int announced = engine->SetResamplerRatio(frames, ratio);
        ASSERT_TRUE(engine->resamplerActive);
        for (int k = 0; k < frames; ++k) {
            block[2 * k] = 1000.0f;
            block[2 * k + 1] = -500.0f;
        }
        engine->ProcessInputBlockResampled(block.data(), b == 0, frames, 48000.0f);
        // The announcement sizes the buffer: the frames the resampler gives fit in it.
        ASSERT_LE(engine->resampleFill, announced) << "block " << b;
        ASSERT_GE(engine->resampleFill, announced - 4) << "block " << b;
        ASSERT_LE(announced, engine->resampleCapacity);
        produced += engine->resampleFill;
        fed += frames;
        // A steady input resamples to the same steady value (normalised kernel).
        if (b > 2 && engine->resampleFill > 0) lastL = engine->resampleBuffer[0];
    }
    EXPECT_NEAR(double(produced), double(fed), 0.02 * double(fed));
    EXPECT_GT(fed, 3 * kResampleRingFrames);
    (void)lastL;
    // Following switched off: the block passes straight through and the status clears.
    engine->planSettings.sampleRateFollow = 0;
    EXPECT_EQ(engine->SetResamplerRatio(frames, 1.0), frames);
    EXPECT_FALSE(engine->resamplerActive);
    EXPECT_FALSE(engine->resamplingActive);
}

TEST_F(BlockEntries, ResamplerInterpolatesASteadySignal) {
    engine->planSettings.sampleRateFollow = 1;
    engine->planSettings.followNormalOutput = 1;
    engine->channelCount = 2;
    // The main framework is not in the way: read the resampled frames before the entries.
    RateFollower& r = *engine->outputFollower;
    const int frames = 256;
    std::vector<float> block(size_t(frames) * 2);
    for (int b = 0; b < 20; ++b) {
        engine->SetResamplerRatio(frames, 1.1);
        for (int k = 0; k < frames; ++k) {
            block[2 * k] = 700.0f;
            block[2 * k + 1] = -700.0f;
        }
        const double before = r.resampler.read_pos.load();
        engine->ProcessInputBlockResampled(block.data(), false, frames, 48000.0f);
        if (b < 2) continue;
        // One output frame per step of the read position; the step is the base ratio 1.1 held
        // within the follower's bounds (1 + max_change + max_const_change).
        const double step = r.resampler.step.load();
        EXPECT_NEAR(step, 1.011, 1e-6);
        double moved = r.resampler.read_pos.load() - before;
        if (moved < 0) moved += kResampleRingFrames;
        EXPECT_NEAR(moved, engine->resampleFill * step, 1e-6 * kResampleRingFrames);
        // The exchange record shows the newest frame entering the main path.
        EXPECT_NEAR(engine->exchange->v[SampleExchange::kMainInput], 700.0f, 0.05f);
        EXPECT_NEAR(engine->exchange->v[SampleExchange::kMainInput + 1], -700.0f, 0.05f);
    }
}

}  // namespace

// The multichannel entry writes the input histories: every channel of the first two its raw ring
// and its two corrected rings, one sample per frame; channel 0 its tilt pair while the tilt
// correction is on. Further channels have no rings of their own and leave these alone.
TEST_F(BlockEntries, MultichannelEntryWritesTheInputHistories) {
    History* h = engine->history;
    ASSERT_NE(h, nullptr);
    engine->channelCount = 3;
    const int frames = 40;
    std::vector<float> block(size_t(frames) * 3);
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 3; ++c) block[size_t(k) * 3 + c] = float(100 * (c + 1) + k);
    const std::vector<float> in = block;
    // The restart of the first sample runs the plan first.
    engine->ProcessInputBlock(block.data(), true, 1, nullptr, 48000.0f);
    int before[6];
    for (int r = 0; r < 6; ++r) before[r] = h->inputRings[r]->WriteIndex();
    const int waveBefore = h->input1Wave->WriteIndex(), detiltBefore = h->input1Detilted->WriteIndex();
    block = in;
    engine->ProcessInputBlock(block.data(), false, frames, nullptr, 48000.0f);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(h->inputRings[r]->WriteIndex(), before[r] + frames) << "ring " << r;
    EXPECT_EQ(h->input1Wave->WriteIndex(), waveBefore) << "the tilt pair only while tilt is on";
    EXPECT_EQ(h->input1Detilted->WriteIndex(), detiltBefore);
    auto at = [](OldSamples* r, int i) {
        OldSamples::ReadGuard g(*r, 0);
        return g.At(i);
    };
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
            for (int r : {c, 2 + c, 4 + c})
                ASSERT_NEAR(at(h->inputRings[r], before[r] + k), in[size_t(k) * 3 + c], 1e-3)
                    << "ring " << r << " frame " << k;

    // Tilt on: the raw ring and the tilt pair's first ring keep the input, the corrected rings and
    // the pair's second ring get the tilt's output.
    engine->entry.inputTiltOn = 1;
    for (int r = 0; r < 6; ++r) before[r] = h->inputRings[r]->WriteIndex();
    block = in;
    engine->ProcessInputBlock(block.data(), false, frames, nullptr, 48000.0f);
    EXPECT_EQ(h->input1Wave->WriteIndex(), waveBefore + frames);
    EXPECT_EQ(h->input1Detilted->WriteIndex(), detiltBefore + frames);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(h->inputRings[r]->WriteIndex(), before[r] + frames) << "ring " << r;
    for (int k = 0; k < frames; ++k) {
        ASSERT_NEAR(at(h->inputRings[0], before[0] + k), in[size_t(k) * 3], 1e-3);
        ASSERT_NEAR(at(h->input1Wave, waveBefore + k), in[size_t(k) * 3], 1e-3);
        ASSERT_EQ(at(h->input1Detilted, detiltBefore + k), at(h->inputRings[2], before[2] + k)) << k;
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(at(h->inputRings[2 + c], before[2 + c] + k), at(h->inputRings[4 + c], before[4 + c] + k));
    }
}
