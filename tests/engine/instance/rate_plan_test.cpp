/*
 * Fills an input struct, calls the planning functions and compares the plan with numbers worked
 * out by hand or by a slower search. Tables cover decimation and upsampling, the internal rate
 * search, the low-latency plan, the band flags and the stream rates; single tests cover overlap,
 * latency, gains and the block switches. A plan object is both result and memory, since its change
 * flags compare a call with the previous one on the same object.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/instance/rate_plan.h"

namespace {

// Brute-force reference of the internal rate search.
int64_t reference_internal_rate(int64_t J, int order, double e, bool codec) {
    // Dividing this product by a candidate rate gives the block length at that rate: 48000 << 12
    // is 196608000, and 196608000 / 38400 = 5120, the block expected below.
    const int64_t I = J << order;
    // The first match wins, so the result is the lowest fitting rate. For 48000 the second bound
    // is 32000, which would itself fit with a block of 6144; the expected 38400 therefore shows
    // that the plan's targetRate lies above 32000.
    for (int64_t i = int64_t(std::max(e, double(J) / 1.5)); i <= J; ++i)
        if (I % i == 0 && (I / i) % 32 == 0 && (!codec || i == 38400 || i == 44100 || i == 48000)) return i;
    // Reached when the lower bound is already above J, or when the codec restriction rejects the
    // candidates.
    return J;
}

struct RateCase {
    float rate;
    bool fmUpsampling;
    int decimation;
    float processingRate;
    int upsampling;
};

class RatePlanRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(RatePlanRates, DecimationUpsamplingAndCombinedFactor) {
    const RateCase c = GetParam();
    RatePlanInputs in;
    in.inputRate = c.rate;
    in.dsoEnabled = c.fmUpsampling;  // the FM output asks for the upsampled composite
    RatePlan p;
    plan_sample_rates(in, p);
    EXPECT_EQ(p.decimation, c.decimation);
    EXPECT_FLOAT_EQ(p.processingRate, c.processingRate);
    EXPECT_EQ(p.upsampling, c.upsampling);
    EXPECT_FLOAT_EQ(p.upsampledRate, c.upsampling * c.rate);
    EXPECT_FLOAT_EQ(p.compositeRate, c.fmUpsampling ? c.upsampling * c.rate : c.rate);
    // At 96000 this is 2 x 2 = 4, and the combined rate checked next is 4 x 48000 = 192000.
    EXPECT_EQ(p.combinedFactor, std::min(c.decimation * c.upsampling, 4));
    EXPECT_FLOAT_EQ(p.combinedRate[0], p.combinedFactor * c.processingRate);
    // Without the 38 kHz switch the main processing runs at the processing rate in whole blocks.
    EXPECT_FLOAT_EQ(p.internalRate, c.processingRate);
    EXPECT_EQ(p.internalBlock, 4096);
    EXPECT_EQ(p.block, 4096);
    EXPECT_EQ(p.overlap, 2048);
    EXPECT_EQ(p.hop, 2048);
    EXPECT_FLOAT_EQ(p.inputRateReciprocal, 1.0f / c.rate);
    // Latency is counted in input frames, so the two blocks are scaled by the decimation: 8192 x 4
    // = 32768 at 192000. The default thread count adds nothing.
    EXPECT_EQ(p.latencyTotal, 2 * 4096 * c.decimation);
}

// Rows 62999 and 63000 sit on either side of the edge where decimation by 2 begins. Where
// upsampling is asked for, other than at 22050, the factor is the smallest power of two that
// brings the composite to 120 kHz: 62999 x 2 = 125998 is enough, 48000 x 2 = 96000 is not and
// becomes 4.
INSTANTIATE_TEST_SUITE_P(
    InputRates, RatePlanRates,
    ::testing::Values(RateCase{32000, false, 1, 32000, 1}, RateCase{32000, true, 1, 32000, 4},
                      RateCase{22050, true, 1, 22050, 1},  // would need 8 times: not upsampled
                      RateCase{44100, true, 1, 44100, 4}, RateCase{48000, true, 1, 48000, 4},
                      RateCase{48000, false, 1, 48000, 1}, RateCase{62999, true, 1, 62999, 2},
                      RateCase{63000, true, 2, 31500, 2}, RateCase{88200, false, 2, 44100, 1},
                      RateCase{96000, true, 2, 48000, 2}, RateCase{126000, true, 4, 31500, 1},
                      RateCase{176400, true, 4, 44100, 1}, RateCase{192000, false, 4, 48000, 1}));

// The expected block is the processing rate shifted by the order and divided by the expected rate:
// 44100 x 4096 / 38400 = 4704. The codec field turns on both FM and the codec encoder.
struct InternalCase {
    float rate;
    int order;
    int target;
    bool codec;
    float expectedRate;
    int expectedBlock;
};

class RatePlanInternal : public ::testing::TestWithParam<InternalCase> {};

TEST_P(RatePlanInternal, SearchFindsFirstWholeRate) {
    const InternalCase c = GetParam();
    RatePlanInputs in;
    in.inputRate = c.rate;
    in.order = c.order;
    in.at38K = true;
    in.target = c.target;
    in.fmEnabled = c.codec;
    in.codecEncoder = c.codec;
    RatePlan p;
    plan_sample_rates(in, p);
    EXPECT_FLOAT_EQ(p.internalRate, c.expectedRate);
    EXPECT_EQ(p.internalBlock, c.expectedBlock);
    // The search starts from the decimated rate, so the 96000 row compares against 48000 and must
    // reach the same 38400 as the 48000 row.
    const int64_t J = int64_t(p.processingRate);
    EXPECT_EQ(int64_t(p.internalRate),
              std::min<int64_t>(reference_internal_rate(J, c.order, p.targetRate, c.codec), J));
    // The overlap is whole at both rates and the hops add up.
    EXPECT_EQ((int64_t(p.internalBlock) * p.overlap) % (int64_t(8) << c.order), 0);
    // The overlap keeps its share of the block: 5120 x 2048 / 4096 = 2560. The remainder check
    // above ensures that this division drops nothing.
    EXPECT_EQ(p.internalOverlap, int(int64_t(p.internalBlock) * p.overlap / p.block));
    EXPECT_EQ(p.internalHop, p.internalBlock - p.internalOverlap);
    EXPECT_EQ(p.hopTotal, p.internalHop * 2);
    EXPECT_EQ(p.hopTotalDecimated, p.hopTotal * p.decimation);
    EXPECT_FLOAT_EQ(p.rateRatio, p.internalRate / p.processingRate);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RatePlanInternal,
    ::testing::Values(InternalCase{48000, 12, 19200, false, 38400, 5120},
                      InternalCase{48000, 12, 19000, false, 38400, 5120},
                      InternalCase{44100, 12, 19000, false, 38400, 4704},
                      InternalCase{96000, 12, 19200, false, 38400, 5120},  // decimated to 48 kHz first
                      // The codec encoder takes only its own rates; 44.1 kHz is not above the
                      // input and so is left at the processing rate.
                      InternalCase{44100, 12, 19000, true, 38400, 4704},
                      InternalCase{32000, 12, 19200, false, 32000, 4096},  // nothing below the input
                      InternalCase{48000, 11, 19200, false, 38400, 2560}));

// At order 12 the factor scales 128 units of 16 frames and is cut to an integer before the units
// become frames, so 1.25 gives 160 x 16 = 2560.
TEST(RatePlan, OverlapFactorRule) {
    EXPECT_EQ(rate_plan_overlap(4096, 4096, 1.5f, 12), 3072);  // int(128 x 1.5) x 16
    EXPECT_EQ(rate_plan_overlap(4096, 4096, 1.0f, 12), 2048);
    EXPECT_EQ(rate_plan_overlap(4096, 4096, 1.25f, 12), 2560);
    // Raised by 16 until whole at the internal block: 5120 x overlap must be a multiple of 32768.
    const int o = rate_plan_overlap(4096, 5120, 1.25f, 12);
    // 5120 is 1024 x 5 and 32768 is 1024 x 32, so the product is whole exactly when the overlap
    // divides by 32. The starting value 2560 is 80 x 32 and already does.
    EXPECT_EQ(o % 32, 0);
    EXPECT_GE(o, 2560);
    EXPECT_EQ((int64_t(5120) * o) % 32768, 0);
}

// The plan passed in holds the previous result, so the four calls must share one object; a fresh
// one would report changes, as the first call does.
TEST(RatePlan, ChangeDetectionRecomputesOnlyChangedParts) {
    RatePlanInputs in;
    in.inputRate = 48000;
    in.at38K = true;
    RatePlan p;
    plan_sample_rates(in, p);
    EXPECT_TRUE(p.changed);
    EXPECT_TRUE(p.internalChanged);
    plan_sample_rates(in, p);
    EXPECT_FALSE(p.changed);
    EXPECT_FALSE(p.internalChanged);
    EXPECT_FALSE(p.blocksChanged);
    in.overlapFactor = 1.5f;
    plan_sample_rates(in, p);
    EXPECT_TRUE(p.changed);
    EXPECT_FALSE(p.internalChanged);
    EXPECT_TRUE(p.blocksChanged);
    in.target = 22000;  // only counts with the 38 kHz switch on
    plan_sample_rates(in, p);
    EXPECT_TRUE(p.changed);
    EXPECT_TRUE(p.internalChanged);
}

TEST(RatePlan, BlockNeedFlags) {
    RatePlanInputs in;
    in.inputRate = 48000;
    in.fmEnabled = true;
    in.stereoEncoder = true;
    in.rdsEncoder = true;
    in.polar = true;
    in.alwaysEncodeHighRate = true;
    in.loudnessOn = true;
    in.lowpassEnabled = true;
    in.highpassFrequency = 40.0f;
    in.sca1On = true;
    in.input2Mode = 4;
    RatePlan p;
    plan_sample_rates(in, p);
    const RatePlanFlags& f = p.flags;
    EXPECT_TRUE(f.highRateComposite);
    EXPECT_TRUE(f.fmUpsampling);
    EXPECT_TRUE(f.stereoEncoder);
    EXPECT_FALSE(f.rdsOn);  // polar stereo leaves no room for RDS
    // The clipper switch is left at its default, which must therefore allow it. Loudness, the
    // stereo encoder and a composite of 48000 x 4 = 192000 meet the other conditions.
    EXPECT_TRUE(f.compositeClipper);
    EXPECT_TRUE(f.lowpassActive && f.lowpassBefore && f.highpassActive);
    EXPECT_TRUE(f.highpassPhaseLinear);  // order 12 > 10 with the mode setting 0
    EXPECT_TRUE(f.sca1);
    EXPECT_FALSE(f.sca2);
    EXPECT_TRUE(f.scaOn);
    EXPECT_FALSE(f.amPath);
    // Pilot 9 % and SCA 1 10 % at a composite rate of 192 kHz.
    EXPECT_NEAR(p.injectionHeadroom, 1.0f - 0.09f - 0.10f, 1e-6);
    // The SCA needs the second input to carry its audio.
    in.input2Mode = 2;
    plan_sample_rates(in, p);
    EXPECT_FALSE(p.flags.scaOn);
    // AM only.
    in.fmEnabled = false;
    in.amEnabled = true;
    in.amAsymmetry = true;
    plan_sample_rates(in, p);
    EXPECT_TRUE(p.flags.amPath);
    EXPECT_TRUE(p.flags.amAsymmetry);
    EXPECT_FALSE(p.flags.fmUpsampling);
    // Pilot and SCA settings are still in place, but with FM off they take no share, so the full
    // 1.0 remains.
    EXPECT_FLOAT_EQ(p.injectionHeadroom, 1.0f);
}

// The composite clipper runs wherever the composite is at the upsampled rate of at least
// 120 kHz: also at an input of 192 kHz, which FM upsampling leaves at factor 1.
TEST(RatePlan, CompositeClipperFollowsTheUpsampledComposite) {
    // The last three rows each take one condition away from the 192000 row above them: the
    // upsampling request, the stereo encoder or loudness.
    struct Row {
        float rate;
        bool highRate, stereo, loudness;
        int upsampling;
        bool clipper;
    };
    const Row rows[] = {
        {48000.0f, true, true, true, 4, true},     // 192 kHz composite by upsampling
        {44100.0f, true, true, true, 4, true},     // 176.4 kHz
        {96000.0f, true, true, true, 2, true},     // 192 kHz
        {192000.0f, true, true, true, 1, true},    // the input is at the composite rate
        {22050.0f, true, true, true, 1, false},    // not upsampled: a composite of 22 kHz
        {192000.0f, false, true, true, 1, false},  // no FM upsampling
        {192000.0f, true, false, true, 1, false},  // no stereo encoder
        {192000.0f, true, true, false, 1, false},  // loudness off
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.rate) + (r.highRate ? " high rate" : "") + (r.stereo ? " stereo" : "") +
                     (r.loudness ? " loudness" : ""));
        RatePlanInputs in;
        in.inputRate = r.rate;
        in.fmEnabled = true;
        in.stereoEncoder = r.stereo;
        in.alwaysEncodeHighRate = r.highRate;
        in.loudnessOn = r.loudness;
        in.compositeClipper = true;
        RatePlan p;
        plan_sample_rates(in, p);
        EXPECT_EQ(p.upsampling, r.upsampling);
        EXPECT_EQ(p.flags.compositeClipper, r.clipper);
        EXPECT_EQ(p.compositeClipperHold, r.clipper);
        // With the other conditions unchanged, the clipper's own switch must be enough to drop the
        // flag.
        in.compositeClipper = false;
        plan_sample_rates(in, p);
        EXPECT_FALSE(p.flags.compositeClipper);
    }
}

TEST(RatePlan, MulticoreNeedsMoreThanOneKnownProcessor) {
    RatePlanInputs in;
    in.inputRate = 48000;
    RatePlan p;
    for (int processors : {-1, 0, 1}) {
        in.processors = processors;
        plan_sample_rates(in, p);
        EXPECT_FALSE(p.flags.multicore) << processors;
    }
    in.processors = 4;
    plan_sample_rates(in, p);
    EXPECT_TRUE(p.flags.multicore);
    // Four processors are still given; the small order alone turns multicore off.
    in.order = 8;
    plan_sample_rates(in, p);
    EXPECT_FALSE(p.flags.multicore);
}

TEST(RatePlan, LatencyCountsThreadsAndDecimation) {
    RatePlanInputs in;
    in.inputRate = 96000;
    in.cpuThreads = 3;
    RatePlan p;
    // Three threads add 8192 processing frames to the 8192 of the two blocks, and 16384 x 2 =
    // 32768 input frames. The block figure leaves the thread part out and stays at 16384.
    plan_sample_rates(in, p);
    // (2 x 4096 + 2 x 2 x 2048) x decimation 2.
    EXPECT_EQ(p.latencyTotal, (2 * 4096 + 2 * 2 * 2048) * 2);
    EXPECT_EQ(p.latencyBlock, 2 * 4096 * 2);
}

TEST(RatePlan, Bs412AndBalance) {
    RatePlanInputs in;
    in.inputRate = 48000;
    in.input1Gain = 2.0f;
    in.input1Balance = 1.5f;
    RatePlan p;
    // A balance above 1 multiplies the second channel, 2 x 1.5 = 3. One below 1 divides the first
    // channel's gain instead, so 0.5 gives 2 / 0.5 = 4 beside an unchanged 2.
    plan_sample_rates(in, p);
    EXPECT_FLOAT_EQ(p.inputGain[0], 2.0f);
    EXPECT_FLOAT_EQ(p.inputGain[1], 3.0f);
    in.input1Balance = 0.25f;  // limited to 0.5
    plan_sample_rates(in, p);
    EXPECT_FLOAT_EQ(p.inputGain[0], 4.0f);
    EXPECT_FLOAT_EQ(p.inputGain[1], 2.0f);
    EXPECT_NEAR(p.bs412.levelTarget, 5869.854f, 1e-3);
    EXPECT_FLOAT_EQ(p.bs412.multiplexFactor, 1.1218199f);
}

struct LowLatencyCase {
    float rate;
    int blockSize;
    int quality;
    int frame, overlap, hop, oversampling;
    float processingRate;
    bool half;
};

class LowLatencyRestartPlan : public ::testing::TestWithParam<LowLatencyCase> {};

TEST_P(LowLatencyRestartPlan, OrderOverlapOversampling) {
    const LowLatencyCase c = GetParam();
    const LowLatencyPlan p = plan_low_latency(c.rate, c.blockSize, c.quality);
    EXPECT_EQ(p.frame, c.frame);
    // The requested order may be moved into range, so the frame is checked against the order in
    // the plan and not the one asked for.
    EXPECT_EQ(1 << p.order, c.frame);
    EXPECT_EQ(p.overlap, c.overlap);
    EXPECT_EQ(p.hop, c.hop);
    EXPECT_EQ(p.oversampling, c.oversampling);
    EXPECT_FLOAT_EQ(p.processingRate, c.processingRate);
    EXPECT_EQ(p.halfOverlap, c.half);
    EXPECT_EQ(p.inputFrame, c.oversampling * c.frame);
    EXPECT_EQ(p.inputOverlap, c.oversampling * c.overlap);
}

// 64000 is taken as it is, while 64001 is halved to 32000.5. Quality sets the overlap's share of
// the frame: 1/2 at 0, 3/4 at 1, 5/8 at 2 and 11/16 at 3; 7 gives the same 3/4 as 1.
INSTANTIATE_TEST_SUITE_P(
    Rates, LowLatencyRestartPlan,
    ::testing::Values(LowLatencyCase{64000, 7, 0, 128, 64, 64, 1, 64000, false},
                      LowLatencyCase{64001, 7, 1, 128, 96, 32, 2, 32000.5f, true},
                      LowLatencyCase{128000, 8, 2, 256, 160, 96, 2, 64000, true},
                      LowLatencyCase{192000, 8, 3, 256, 176, 80, 4, 48000, true},
                      LowLatencyCase{48000, 6, 2, 128, 80, 48, 1, 48000, true},   // order 6 works as 7
                      LowLatencyCase{48000, 9, 1, 256, 192, 64, 1, 48000, true},  // order 9 works as 8
                      LowLatencyCase{44100, 7, 7, 128, 96, 32, 1, 44100, true}));

}  // namespace

namespace {

// One section's band reports; index 0 is multiband compressor 1, 1 is compressor 2.
struct BandFlagCase {
    const char* name;
    int section;
    bool on;
    int type;
    int bands;
    int band;      // the band that reports
    int which;     // 0: release-speed threshold, 1: option byte, 2: active
    bool expected;
};

class RatePlanBandFlags : public ::testing::TestWithParam<BandFlagCase> {};

TEST_P(RatePlanBandFlags, OredOverTheFirstBandsOfSectionsThatAreOn) {
    const BandFlagCase c = GetParam();
    RatePlanInputs in;
    RatePlanInputs::BandSection& s = in.bandSections[c.section];
    s.on = c.on;
    s.type = c.type;
    s.bands = c.bands;
    // The arrays decay to pointers into the inputs, so the case can pick its kind of report by
    // index and the write reaches the planner.
    bool* reports[3] = {s.releaseThreshold, s.option, s.active};
    reports[c.which][c.band] = true;
    // The other section is on with bands but reports nothing.
    RatePlanInputs::BandSection& other = in.bandSections[1 - c.section];
    other.on = true;
    other.bands = 9;
    RatePlan p;
    plan_sample_rates(in, p);
    const bool flags[3] = {p.flags.bandReleaseThreshold, p.flags.bandOption, p.flags.bandActive};
    // The two kinds that were not reported must stay false, so a report that lands in a
    // neighbouring flag fails too.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(flags[k], k == c.which && c.expected) << "flag " << k;
}

// Band 5 of 5 lies just past the counted indices 0 to 4, while band 8 of 12 is the last of the
// nine that can count. The names end up in the test names, where GoogleTest needs them unique.
INSTANTIATE_TEST_SUITE_P(
    Sections, RatePlanBandFlags,
    ::testing::Values(BandFlagCase{"ReleaseOfBand0", 0, true, 2, 5, 0, 0, true},
                      BandFlagCase{"OptionOfLastBand", 0, true, 3, 5, 4, 1, true},
                      BandFlagCase{"ActiveBeyondTheBandCount", 0, true, 2, 5, 5, 2, false},
                      BandFlagCase{"SectionOff", 0, false, 2, 5, 0, 1, false},
                      BandFlagCase{"OldCompressorType", 0, true, 1, 5, 0, 2, false},
                      BandFlagCase{"NoBands", 1, true, 2, 0, 0, 0, false},
                      BandFlagCase{"SecondSection", 1, true, 2, 7, 6, 2, true},
                      BandFlagCase{"AtMostNineBands", 1, true, 2, 12, 8, 1, true}),
    [](const ::testing::TestParamInfo<BandFlagCase>& i) { return std::string(i.param.name); });

// The sound-card rates and the history rings' group rates over the input rates and rate modes.
TEST(RatePlanIoRates, StreamFurtherAndHistoryRates) {
    // Mode 0 with FM on streams the upsampled composite, such as 63000 x 2 = 126000; mode 1 keeps
    // the input rate even with FM on.
    const struct {
        float rate;
        bool fm;
        int rateMode;
        float stream;
        float chainRings;  // groups 1 and 5
    } cases[] = {
        {32000, false, 0, 32000, 32000},  {32000, true, 0, 128000, 128000}, {44100, true, 1, 44100, 44100},
        {48000, true, 0, 192000, 192000}, {62999, true, 1, 62999, 62999},   {63000, true, 0, 126000, 126000},
        {96000, true, 1, 96000, 96000},   {96000, true, 0, 192000, 192000}, {192000, true, 1, 192000, 192000},
    };
    for (const auto& c : cases) {
        RatePlanInputs in;
        in.inputRate = c.rate;
        in.dsoEnabled = c.fm;
        in.ioRateMode = c.rateMode;
        RatePlan p;
        plan_sample_rates(in, p);
        EXPECT_FLOAT_EQ(p.inputStreamRate, c.stream) << c.rate << " mode " << c.rateMode;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p.ioRates[k], int32_t(c.rate));
        EXPECT_FLOAT_EQ(p.historyRates[0], c.chainRings);
        EXPECT_FLOAT_EQ(p.historyRates[4], c.chainRings);
        for (int g = 1; g < 4; ++g) EXPECT_FLOAT_EQ(p.historyRates[g], c.rate) << "group " << g + 1;
    }
}

}  // namespace
