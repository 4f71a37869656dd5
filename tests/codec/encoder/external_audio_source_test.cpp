// The host audio input: chunk limits, the pilot phase of every sample, the pilot flag and level,
// the resampled path at 176.4 kHz and what a change of host rate resets.
#include "codec/encoder/external_audio_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/transport/vxp_sender.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

// The source with the first byte of every reset block it makes.
class WatchedSource : public ExternalDemodulatedAudioSource {
public:
    using ExternalDemodulatedAudioSource::ExternalDemodulatedAudioSource;
    ~WatchedSource() override { StopEncoding(); }
    std::vector<int> ResetPilotBytes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return bytes_;
    }

protected:
    void OnBlockEncoded(const BlockReport& r) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (r.resetLength > 0) bytes_.push_back(r.payload[0]);
    }

private:
    std::mutex mutex_;
    std::vector<int> bytes_;
};

struct Input {
    explicit Input(int32_t hostRate = 192000) {
        core = std::make_unique<QuillexCore>(192000, 2040);
        core->InternalSettings().SetInt(QuillexInternalIntKey::HostSampleRate, hostRate);
        log = std::make_unique<transportrig::LogCapture>(*core);
        sender = std::make_unique<VXPSender>(*core, random);
        source = std::make_unique<WatchedSource>(sender.get(), core.get());
    }
    ~Input() {
        source.reset();
        sender.reset();
        log.reset();
    }
    void SetRate(int32_t rate) { core->InternalSettings().SetInt(QuillexInternalIntKey::HostSampleRate, rate); }
    bool Write(uint64_t n, float phase0 = 0.0f, float level = 0.0f) {
        samples.resize(std::max<size_t>(samples.size(), n), 0.25f);
        // The RDS signal has no buffer: it reads as zeros.
        return source->Write(samples.data(), samples.data(), nullptr, samples.data(), n, phase0, level, false);
    }
    CounterRandom random{5};
    std::unique_ptr<QuillexCore> core;
    std::unique_ptr<transportrig::LogCapture> log;
    std::unique_ptr<VXPSender> sender;
    std::unique_ptr<WatchedSource> source;
    std::vector<float> samples;
};

TEST(HostAudioInput, ChunksUpTo8192SamplesAreTaken) {
    Input in;
    EXPECT_TRUE(in.Write(8192));
    EXPECT_FALSE(in.Write(8193));
    EXPECT_TRUE(in.log->WaitFor("Block size too large: 8193. Ignoring block"));
    EXPECT_EQ(in.log->Count("Block size too large"), 1);
}

TEST(HostAudioInput, EverySampleCarriesItsPilotPhase) {
    struct Case {
        int32_t rate;
        float phase0;
        std::vector<float> phases;
    };
    // At 152 kHz the pilot step is 0.125 exactly: a sum of exactly one cycle stays 1.0.
    const Case cases[] = {{192000, 0.95f, {0.95f, 0.04895833f, 0.14791667f}},
                          {152000, 0.875f, {0.875f, 1.0f, 0.125f}}};
    for (const Case& c : cases) {
        Input in(c.rate);
        ASSERT_TRUE(in.Write(c.phases.size(), c.phase0));
        for (size_t i = 0; i < c.phases.size(); ++i)
            EXPECT_NEAR(in.source->ChunkPhase(i), c.phases[i], 2e-7f) << c.rate << " sample " << i;
    }
}

TEST(HostAudioInput, PilotLevelAndFlag) {
    Input in;
    auto& internal = in.core->InternalSettings();
    const float before = internal.GetFloat(QuillexInternalFloatKey::PilotLevel);
    ASSERT_TRUE(in.Write(1000, 0.0f, 0.009f));
    EXPECT_FALSE(internal.GetBool(QuillexInternalBoolKey::PilotPresent));
    EXPECT_EQ(internal.GetFloat(QuillexInternalFloatKey::PilotLevel), before);
    // The level is stored after the chunk: the block is completed by the second chunk, so the
    // first block's reset block carries it (0.09 x 5.5555553 = 0.5, 0.5 x 255 + 0.5 -> 128).
    ASSERT_TRUE(in.Write(600, 0.0f, 0.09f));
    EXPECT_TRUE(internal.GetBool(QuillexInternalBoolKey::PilotPresent));
    EXPECT_FLOAT_EQ(internal.GetFloat(QuillexInternalFloatKey::PilotLevel), 0.09f);
    ASSERT_TRUE(in.Write(440, 0.0f, 0.09f));
    ASSERT_TRUE(testsupport::wait_until([&] { return !in.source->ResetPilotBytes().empty(); }));
    EXPECT_EQ(in.source->ResetPilotBytes()[0], 128);
}

TEST(HostAudioInput, At176400HzTheResamplersFeedTheCodecRate) {
    Input in(176400);
    for (int i = 0; i < 4; ++i) ASSERT_NE(in.source->ResamplerAt(i), nullptr) << "made with the source";
    const double before = in.source->RateAccumulator();
    // The resamplers hold 256 samples and make nothing yet: nothing reaches the input ring.
    ASSERT_TRUE(in.Write(256));
    // 256 x 32/147 = 8192/147 = 55.72789...: one double product and one sum; the accumulator
    // stays below the input rate, where half an ulp is under 4e-12, so 1e-9 holds them both.
    EXPECT_NEAR(in.source->RateAccumulator() - before, 256.0 * 32.0 / 147.0, 1e-9);
    EXPECT_EQ(in.source->InputRate(), 38400u);
    EXPECT_EQ(in.source->InputHeld(), 0u);
    EXPECT_EQ(in.source->PhasesHeld(), 256u);
    // 2352 held: one block of 384 output samples, spanning 1764 host samples and their phases.
    ASSERT_TRUE(in.Write(2096));
    EXPECT_EQ(in.source->InputHeld(), 384u);
    EXPECT_EQ(in.source->PhasesHeld(), 2352u - 1764u);
}

TEST(HostAudioInput, AHostRateChangeResetsTheConversionAndTheInput) {
    Input in;
    ASSERT_TRUE(in.Write(256));
    const uint64_t resets = in.source->ResamplingResets();
    EXPECT_EQ(in.source->InputHeld(), 256u);
    const struct {
        int32_t rate;
        uint64_t chunk, held;
    } steps[] = {{176400, 4000, 384}, {192000, 300, 300}, {176400, 4000, 384}, {192000, 100, 100}};
    uint64_t n = 0;
    for (const auto& s : steps) {
        in.SetRate(s.rate);
        ASSERT_TRUE(in.Write(s.chunk));
        ++n;
        EXPECT_EQ(in.source->ResamplingResets(), resets + n) << s.rate;
        // The input ring holds this chunk's records alone.
        EXPECT_EQ(in.source->InputHeld(), s.held) << s.rate;
        EXPECT_EQ(in.source->PhasesHeld(), s.rate == 176400 ? s.chunk - 1764 : 0u) << s.rate;
    }
}

}  // namespace
