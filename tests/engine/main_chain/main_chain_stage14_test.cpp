// Stage 14 of the main chain run: which of the FFT rotator, the band limit, the stereo blocks,
// their Difference brackets, the history taps and the input gain run for each setting of the
// switches, Hear, bypass and the channel count; the band limit's cut-off.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dsp/delay/channel_delay.h"
#include "dsp/filters/output_filter.h"
#include "dsp/phase/phase_rotation.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/stereo_blocks.h"
#include "dsp/stereo/stereo_boost_wrapper.h"
#include "dsp/stereo/stereo_delay.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/chain_blocks/difference.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "support/chain_call_spy.h"
#include "support/test_labels.h"

// Runs a real framework over a ProcessingChain whose blocks belong to the test, and checks which
// calls stage 14 makes for each block of audio. StereoChain owns the blocks and rings and lends
// their raw pointers to the chain. A spy is hooked into the framework before the feed and collects
// the calls per block. The table test turns each block's calls into one line of text and compares
// it with the row's expected line, so the order counts as much as the presence of a call. The
// second test reads the values of the band limit calls instead.
ORLAVEX_FILE_LABELS("threads");

namespace {

// A chain with stage 14's blocks and rings, all the test's.
struct StereoChain {
    // Declared first, so it is destroyed last, after the blocks and rings it points to. The
    // settings records likewise stand before the blocks that are built on their addresses.
    ProcessingChain chain;
    std::unique_ptr<AudioSubchainSettings> settings{new AudioSubchainSettings()};
    PhaseRotationSettings rotation;
    StereoSettings azimuthSettings, imageSettings;
    uint8_t protection = 0, eqOn = 0;
    StereoDelaySettings delaySettings;
    ReverbSettings reverbSettings;
    ChannelDelaySettings channelDelaySettings;
    std::unique_ptr<PhaseRotation> rotator{new PhaseRotation(&rotation)};
    std::unique_ptr<OutputFilter> band{new OutputFilter(12, false)};
    std::unique_ptr<Stereo> azimuth{new Stereo(&azimuthSettings)};
    std::unique_ptr<Stereo> image{new Stereo(&imageSettings)};
    std::unique_ptr<StereoBoostWrapper> boost{new StereoBoostWrapper(&protection)};
    std::unique_ptr<StereoDelay> delay{new StereoDelay(&delaySettings)};
    std::unique_ptr<Reverb> reverb{new Reverb(&reverbSettings, &eqOn, 0)};
    std::unique_ptr<ChannelDelay<false>> channelDelay{new ChannelDelay<false>(&channelDelaySettings)};
    std::vector<std::unique_ptr<OldSamples>> rings;
    // Built on the chain, so it must stay below it; as the last member it is destroyed while the
    // chain still exists.
    WorkerDifferences differences{chain};
    StereoChain() {
        chain.settings = settings.get();
        settings->filters.lowpassDiff = 0;
        ChainBlocks& k = chain.blocks;
        k.phaseRotation = rotator.get();
        k.outputFilters[0] = band.get();
        k.stereo[0] = azimuth.get();
        k.stereo[1] = image.get();
        k.stereoBoost = boost.get();
        k.stereoDelay = delay.get();
        k.reverb = reverb.get();
        k.channelDelay = channelDelay.get();
        // Two rings for the rotation, then three pairs for the stereo blocks, one ring per channel
        // in each pair.
        OldSamples** slots[] = {&chain.preRotationHistory,   &chain.postRotationHistory,  &chain.preStereoHistory[0],
                                &chain.preStereoHistory[1],  &chain.postAzimuthHistory[0], &chain.postAzimuthHistory[1],
                                &chain.postStereoHistory[0], &chain.postStereoHistory[1]};
        for (OldSamples** s : slots) {
            // The vector owns the ring and the slot only borrows it. Growth of the vector moves
            // the owning pointers, not the rings, so the addresses already handed out stay valid.
            rings.emplace_back(new OldSamples(nullptr, nullptr));
            *s = rings.back().get();
        }
        channelDelaySettings.delay = 0.001f;
        // A neutral start; the table test overwrites the phase with its row's rotation amount.
        imageSettings.lminRPhase = 0.0f;
        imageSettings.lminRBoost = 1.0f;
    }
    // The body runs before the members are destroyed, so by the time the chain's own destructor
    // runs it holds no pointer to a block, ring or settings record that has already gone.
    ~StereoChain() {
        chain.blocks = ChainBlocks{};
        chain.settings = nullptr;
        chain.preRotationHistory = chain.postRotationHistory = nullptr;
        for (int i = 0; i < 2; ++i)
            chain.preStereoHistory[i] = chain.postAzimuthHistory[i] = chain.postStereoHistory[i] = nullptr;
    }
};

using Spy = testsupport::StageCallSpy<14>;

// Writes the calls as words with single blanks between them, in call order, for example "R0
// Rotation R1". The expected lines in the table must match this spelling exactly.
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        // Nothing has been written before the first call, so the line gets no leading blank.
        if (out.tellp() > 0) out << ' ';
        switch (c.kind) {
        // No row expects "Capture+", so a Capture with its flag set fails the comparison.
        case ChainCallKind::Capture: out << "Capture" << (c.flag ? "+" : ""); break;
        case ChainCallKind::Apply: out << "Apply"; break;
        case ChainCallKind::RotationTap: out << "R" << c.flag; break;
        case ChainCallKind::FftRotation: out << "Rotation"; break;
        // Default stream formatting keeps six significant digits: 100250 prints whole, but a value
        // that needs a seventh digit would be rounded in the text.
        case ChainCallKind::BandLimit: out << "Band" << c.value; break;
        case ChainCallKind::Azimuth: out << "Azimuth"; break;
        case ChainCallKind::StereoBoost: out << "Boost"; break;
        case ChainCallKind::StereoImage: out << "Image"; break;
        case ChainCallKind::StereoPhase: out << "Phase"; break;
        case ChainCallKind::StereoDelay: out << "Delay"; break;
        case ChainCallKind::Reverb: out << "Reverb"; break;
        case ChainCallKind::ChannelDelay: out << "Fake"; break;
        case ChainCallKind::StereoTap: out << "T" << c.flag; break;
        case ChainCallKind::InputGain: out << "Gain" << c.value; break;
        // A kind without a word of its own still leaves a mark, so an unexpected call breaks the
        // match instead of vanishing.
        default: out << "Other"; break;
        }
    }
    return out.str();
}

struct Row {
    const char* name;
    uint8_t hear;
    // Counts only in the rows with Hear on; the others all carry 99. Going down the table, point
    // 17 loses the band limit, 13 also the rotation, 12 the reverb, 11 the channel delay, 9 the
    // stereo delay, 8 the image and 6 the boost. The taps stay throughout.
    int32_t hearPoint;
    uint8_t bypass;
    int channels;
    uint8_t rotator, band, azimuth, boost, image, delay, reverb, fake;
    float rotation;  // the image's rotation amount (its L-R processing on)
    // At 1 no Gain call is expected; at 0.5 one comes last, except under bypass.
    float gain;
    // The calls of one block; each block of the run must give this same line.
    const char* want;
};

// All on, as the stage runs them in order; the taps are T0..T5 and R0/R1.
#define ALL "R0 Rotation R1 Band100250 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply " \
            "Capture Delay Apply Capture Reverb Apply Fake T4 T5"
// With the image on and rotation 0, an empty Capture Apply pair follows the image's own. The row
// with rotation 0.0051 and the image off shows Phase between a Capture and its Apply. The R taps
// appear only with the rotator switch on, while the T taps appear in each row, in mono just the
// even ones.
const Row kRows[] = {
    {"all off", 0, 99, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 1.0f, "T0 T1 T2 T3 T4 T5"},
    {"all on", 0, 99, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f, ALL},
    {"all on, input gain", 0, 99, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 0.5f, ALL " Gain0.5"},
    {"Hear point 99", 1, 99, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f, ALL},
    {"Hear point 56", 1, 56, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f, ALL},
    {"Hear point 17", 1, 17, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f,
     "R0 Rotation R1 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply Capture Delay Apply "
     "Capture Reverb Apply Fake T4 T5"},
    {"Hear point 13", 1, 13, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 0.5f,
     "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply Capture Delay Apply Capture "
     "Reverb Apply Fake T4 T5 Gain0.5"},
    {"Hear point 12", 1, 12, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f,
     "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply Capture Delay Apply Fake T4 T5"},
    {"Hear point 11", 1, 11, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f,
     "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply Capture Delay Apply T4 T5"},
    {"Hear point 9", 1, 9, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f,
     "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 Boost Capture Image Apply Capture Apply T4 T5"},
    {"Hear point 8: boost runs, the gain still applies", 1, 8, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 0.5f,
     "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 Boost T4 T5 Gain0.5"},
    {"Hear point 6", 1, 6, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.0f, 1.0f, "R0 R1 T0 T1 Capture Azimuth Apply T2 T3 T4 T5"},
    {"bypass: the reverb still runs, the gain does not", 0, 99, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 0.3f, 0.5f,
     "R0 R1 T0 T1 T2 T3 Capture Reverb Apply T4 T5"},
    {"mono: snapshots, no blocks, no delays", 0, 99, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0.3f, 1.0f,
     "T0 Capture Apply T2 Capture Apply Capture Apply Capture Apply T4"},
    {"rotation 0.0051 alone", 0, 99, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0.0051f, 1.0f,
     "T0 T1 T2 T3 Capture Phase Apply T4 T5"},
    {"rotation 0.005 alone: nothing", 0, 99, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0.005f, 1.0f, "T0 T1 T2 T3 T4 T5"},
};
#undef ALL

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without
// it a failing parameter would be shown as raw bytes.
void PrintTo(const Row& k, std::ostream* os) { *os << k.name; }

class StereoSection : public ::testing::TestWithParam<Row> {};

// Sets the switches from the row, feeds noise-like audio and compares the text of each recorded
// block. The hear point is set on the framework, the other switches on the chain.
TEST_P(StereoSection, CallsPerSwitchHearBypassAndChannels) {
    const Row k = GetParam();
    FftUser fft;
    StereoChain sc;
    // The row with 0.005 also turns this on and still expects no Phase call, so it checks the
    // amount's threshold and not merely the enable switch.
    sc.imageSettings.lminREnabled = k.rotation != 0.0f ? 1 : 0;
    sc.imageSettings.lminRPhase = k.rotation;
    ChainBlockSwitches& sw = sc.chain.blockSwitches;
    sw.hearAndDifference = k.hear;
    sw.bypass = k.bypass;
    sw.phaseRotatorFft = k.rotator;
    sw.bandLimit = k.band;
    sw.azimuth = k.azimuth;
    sw.stereoBoost = k.boost;
    sw.stereoImage = k.image;
    sw.stereoDelay = k.delay;
    sw.stereoReverb = k.reverb;
    sw.channelDelay = k.fake;
    sw.inputGain = k.gain;
    Spy spy;
    BlockParams p = params_48k(9);
    p.channels = k.channels;
    // Eight hops of input, a hop being the block length less its overlap.
    const int n = 8 * (p.block - p.block_overlap);
    std::vector<float> l(size_t(n), 0.0f), r(size_t(n), 0.0f), outL, outR;
    for (int i = 0; i < n; ++i) {
        // Whole numbers from -1000 to 999 that repeat after 2000 samples. At i = 1 the left gets
        // 1919 - 1000 = 919 and the right 729 - 1000 = -271, so the channels differ. The right
        // channel's product fits a 32-bit int only up to i = 20505, which limits how long this
        // feed can be made.
        l[size_t(i)] = float((i * 7919) % 2000 - 1000);
        r[size_t(i)] = float((i * 104729) % 2000 - 1000);
    }
    {
        // The framework lives only in this scope, so it is gone before the recorded calls are read
        // and before the chain and the spy are destroyed.
        auto fw = chain_framework(&sc.chain, p, 0);
        fw->hear_point = k.hearPoint;
        probe_calls(*fw, spy);
        feed_stereo(*fw, l, r, outL, outR);
    }
    // Without this check an empty record would pass, because the loop below would have nothing to
    // compare.
    ASSERT_GE(spy.calls.size(), 4u) << k.name;
    for (const auto& [block, calls] : spy.calls) ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
}

// The prefix makes the suite "Stage14/StereoSection", so the plain TEST below can use the bare
// name with a different fixture.
INSTANTIATE_TEST_SUITE_P(Stage14, StereoSection, ::testing::ValuesIn(kRows));

// The band limit's cut-off follows the output low-pass of stage 12: F + 250 Hz from 15,750 Hz on
// (also for F = 100,000, no low-pass asked), else 16 kHz.
TEST(StereoSection, BandLimitCutOffFollowsTheOutputLowpass) {
    // At 15,750 both rules give 16,000, so that row marks where they meet. 18,000 gives 18,250,
    // and 15,000 gives 16,000 rather than 15,250, which tells the two rules apart.
    const struct {
        float lowpass;
        float cut;
    } cases[] = {{100000.0f, 100250.0f}, {15750.0f, 16000.0f}, {18000.0f, 18250.0f}, {15000.0f, 16000.0f}};
    for (const auto& c : cases) {
        FftUser fft;
        StereoChain sc;
        sc.settings->filters.lowpassFrequency = c.lowpass;
        sc.chain.blockSwitches.bandLimit = 1;
        // On in all four cases, so that only the frequency differs between them.
        sc.chain.blockSwitches.lowpassFilter = 1;
        Spy spy;
        const BlockParams p = params_48k(9);
        const int n = 6 * (p.block - p.block_overlap);
        // A constant signal is enough, since only the calls and the filter's settings are checked,
        // not the output.
        std::vector<float> l(size_t(n), 100.0f), r(size_t(n), -100.0f), outL, outR;
        {
            auto fw = chain_framework(&sc.chain, p, 0);
            probe_calls(*fw, spy);
            feed_stereo(*fw, l, r, outL, outR);
        }
        ASSERT_FALSE(spy.calls.empty());
        for (const auto& [block, calls] : spy.calls) {
            // The comparison below runs only when a band limit call turns up; this flag makes a
            // block without one fail too.
            bool seen = false;
            for (const ChainCall& call : calls)
                if (call.kind == ChainCallKind::BandLimit) {
                    EXPECT_EQ(call.value, c.cut) << c.lowpass;
                    seen = true;
                }
            EXPECT_TRUE(seen) << c.lowpass;
        }
        // The filter outlives the framework, so its settings can still be read here: the cut-off
        // must have reached the filter itself, not just the recorded call.
        EXPECT_EQ(sc.band->settings->lowpass_end, c.cut);
    }
}

}  // namespace
