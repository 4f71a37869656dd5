// Stages 27 and 28 of the low-latency chain run through the call table: the band-pass low-pass
// with the values it writes into its filter, and the wideband dynamics with their difference
// gains, the pair buffer and the last equalizer placement.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dsp/common/scratch.h"
#include "engine/low_latency/low_latency_stages.h"
#include "dsp/multiband/compressor.h"
#include "engine/low_latency/low_latency_stages_wideband.h"
#include "support/low_latency_stage_rig.h"

namespace {

using testsupport::kLowLatencyStageStride;
constexpr int kStride = kLowLatencyStageStride;

// Logs calls as short names: "cap:h" (a capture with its hear byte), "apply:g", "bp lp=.. hp=..
// on=.. precise=..", "agc", "rider", "comp", "comp2", "eq:kind". A wideband compressor sets the
// run's gain to 0.75 (the first) or 0.5 (the second); a pair call checks the pairs it is handed.
struct WidebandSpy {
    std::vector<std::string> log;
    std::vector<float> pairsSeen;
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        WidebandSpy& s = *static_cast<WidebandSpy*>(ctx);
        char text[96];
        switch (c.block) {
        case LowLatencyBlock::Capture: std::snprintf(text, sizeof text, "cap:%d", c.key[0]); break;
        case LowLatencyBlock::Apply: std::snprintf(text, sizeof text, "apply:%g", c.value[0]); break;
        case LowLatencyBlock::BandpassLowpass:
            std::snprintf(text, sizeof text, "bp lp=%g hp=%g on=%d precise=%d", c.value[0], c.value[1], c.key[0], c.key[1]);
            break;
        case LowLatencyBlock::WidebandAgc:
        case LowLatencyBlock::Singleband:
            std::snprintf(text, sizeof text, c.block == LowLatencyBlock::WidebandAgc ? "agc" : "rider");
            s.pairsSeen.assign(c.buffers, c.buffers + 8);
            r.direction = 1;
            break;
        case LowLatencyBlock::WidebandCompressor: std::snprintf(text, sizeof text, "comp"), r.wideband.gain = 0.75f; break;
        case LowLatencyBlock::WidebandCompressor2: std::snprintf(text, sizeof text, "comp2"), r.wideband.gain = 0.5f; break;
        case LowLatencyBlock::Equalizer: std::snprintf(text, sizeof text, "eq:%d", c.key[0]); break;
        default: std::snprintf(text, sizeof text, "other"); break;
        }
        s.log.push_back(text);
    }
    std::string Joined() const { return testsupport::JoinedNames(log); }
};

struct WidebandRig : testsupport::LowLatencyStageRigBase {
    static constexpr int kFrame = 32;
    explicit WidebandRig(int channels = 2) {
        Wire(kFrame, channels, &WidebandSpy::Call, &spy);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kStride; ++i) buffers[size_t(c) * kStride + i] = float(i + 1) * (c ? -1.0f : 1.0f);
        run.sw.hearGate = 1;
        run.sw.hearPoint = 99;
    }
    std::string Pass(int stage) {
        spy = WidebandSpy();
        BeginPass();
        if (stage == 28) run.runScratch2 = claim_ss(state.pool);
        RunStages({stage});
        EndPass();
        return spy.Joined();
    }
    WidebandSpy spy;
};

TEST(LowLatencyWidebandStages, BandpassLowpassTable) {
    struct Row {
        const char* name;
        float limit;
        uint8_t lowpassOn, lowpassDiff, highpassDiff, outputHighpass, mainLowpass, hear, precise;
        int hearPoint;
        const char* calls;
    } rows[] = {
        {"no limit", 100000.0f, 1, 0, 0, 0, 1, 0, 0, 99, ""},
        {"low-pass off", 15000.0f, 0, 0, 0, 0, 1, 0, 0, 99, ""},
        {"plain low-pass", 15000.0f, 1, 0, 0, 0, 1, 0, 1, 99, "cap:0 bp lp=15000 hp=30 on=0 precise=1 apply:1"},
        {"with the output high-pass", 15000.0f, 1, 0, 0, 1, 1, 0, 0, 99, "cap:0 bp lp=15000 hp=30 on=1 precise=0 apply:1"},
        {"output high-pass needs the main low-pass", 15000.0f, 1, 0, 0, 1, 0, 0, 0, 99,
         "cap:0 bp lp=15000 hp=30 on=0 precise=0 apply:1"},
        {"listening to the high-pass difference", 15000.0f, 1, 0, 1, 1, 1, 1, 0, 99,
         "cap:1 bp lp=100000 hp=30 on=1 precise=0 apply:1"},
        {"listening to the low-pass difference", 15000.0f, 1, 1, 0, 1, 1, 1, 0, 99,
         "cap:1 bp lp=15000 hp=30 on=0 precise=0 apply:1"},
        {"both differences", 15000.0f, 1, 1, 1, 1, 1, 1, 0, 99, "cap:1 bp lp=15000 hp=30 on=1 precise=0 apply:1"},
        {"hear point 55", 15000.0f, 1, 0, 0, 0, 1, 0, 0, 55, ""},
        {"hear point 56", 15000.0f, 1, 0, 0, 0, 1, 0, 0, 56, "cap:0 bp lp=15000 hp=30 on=0 precise=0 apply:1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WidebandRig rig;
        rig.run.mode.lowpassLimit = row.limit;
        rig.run.mode.lowpassOn = row.lowpassOn;
        rig.run.mode.lowpassHear = row.hear;
        rig.run.filters.lowpassDiff = row.lowpassDiff;
        rig.run.filters.highpassDiff = row.highpassDiff;
        rig.run.filters.highpassFrequency = 30.0f;
        rig.run.sw.wideband.outputHighpass = row.outputHighpass;
        rig.run.sw.mainLowpass = row.mainLowpass;
        rig.run.sw.highpassPrecise = row.precise;
        rig.run.sw.hearPoint = row.hearPoint;
        EXPECT_EQ(rig.Pass(27), row.calls);
    }
    WidebandRig bypassed;
    bypassed.run.mode.lowpassLimit = 15000.0f;
    bypassed.run.mode.lowpassOn = 1;
    bypassed.run.sw.bypass = 1;
    EXPECT_EQ(bypassed.Pass(27), "");
}

TEST(LowLatencyWidebandStages, WidebandFormsAndTheirDifferenceGains) {
    struct Row {
        const char* name;
        uint8_t old, rms, comp, comp2, eq;
        int eqPlace, hearPoint;
        const char* calls;
    } rows[] = {
        {"gain rider", 1, 0, 0, 0, 0, 4, 99, "cap:3 rider apply:1.5"},
        {"RMS style", 1, 1, 0, 0, 0, 4, 99, "cap:3 agc apply:1"},
        {"Compressor", 0, 0, 1, 0, 0, 4, 99, "cap:4 comp apply:0.75"},
        {"Compressor2", 0, 0, 0, 1, 0, 4, 99, "cap:4 comp2 apply:0.5"},
        {"equalizer at placement 4", 0, 0, 0, 1, 1, 4, 99, "cap:4 comp2 apply:0.5 cap:2 eq:7 apply:1"},
        {"equalizer elsewhere", 0, 0, 0, 1, 1, 3, 99, "cap:4 comp2 apply:0.5"},
        {"hear point 58: nothing", 1, 0, 0, 0, 1, 4, 58, ""},
        {"hear point 59: no equalizer", 1, 0, 0, 0, 1, 4, 59, "cap:3 rider apply:1.5"},
        {"hear point 60", 0, 0, 1, 0, 1, 4, 60, "cap:4 comp apply:0.75 cap:2 eq:7 apply:1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WidebandRig rig;
        LowLatencyWidebandSwitches& s = rig.run.sw.wideband;
        s.oldWideband = row.old, s.rmsStyle = row.rms, s.compressor = row.comp, s.compressor2 = row.comp2;
        s.oldHear = 3, s.compressorHear = 4, s.maxVolume = 1.5f;
        rig.run.sw.level.equalizer = row.eq;
        rig.run.sw.level.equalizerHear = 2;
        rig.run.sw.level.equalizerPlace = row.eqPlace;
        rig.run.sw.hearPoint = row.hearPoint;
        EXPECT_EQ(rig.Pass(28), row.calls);
        if (row.old && row.hearPoint > 58) {
            EXPECT_EQ(rig.run.direction, 0);  // reset after the pairs
        }
    }
    WidebandRig bypassed;
    bypassed.run.sw.wideband.compressor = 1;
    bypassed.run.sw.bypass = 1;
    EXPECT_EQ(bypassed.Pass(28), "");
}

// The pairs the old compressor works on, and what comes back: a stereo frame interleaved and
// split again unchanged, a mono frame as equal pairs whose mean is the sample.
TEST(LowLatencyWidebandStages, PairingStereoAndMono) {
    for (int channels : {2, 1}) {
        SCOPED_TRACE(channels);
        WidebandRig rig(channels);
        rig.run.sw.wideband.oldWideband = 1;
        const std::vector<float> before = rig.buffers;
        EXPECT_EQ(rig.Pass(28), "cap:0 rider apply:1.5");
        const std::vector<float> want = channels == 2 ? std::vector<float>{1, -1, 2, -2, 3, -3, 4, -4}
                                                      : std::vector<float>{1, 1, 2, 2, 3, 3, 4, 4};
        EXPECT_EQ(rig.spy.pairsSeen, want);
        EXPECT_EQ(rig.buffers, before);
    }
}

// A failed claim of the pair buffer skips the old compressor and leaves the audio; the other
// forms do not need it.
TEST(LowLatencyWidebandStages, NoPairBufferSkipsTheOldCompressor) {
    WidebandRig rig;
    rig.run.sw.wideband.oldWideband = 1;
    rig.spy = WidebandSpy();
    rig.BeginPass();
    rig.run.runScratch2 = nullptr;
    const std::vector<float> before = rig.buffers;
    rig.RunStages({28});
    EXPECT_EQ(rig.spy.Joined(), "");
    EXPECT_EQ(rig.buffers, before);
    rig.run.sw.wideband.oldWideband = 0;
    rig.run.sw.wideband.compressor = 1;
    rig.spy = WidebandSpy();
    rig.RunStages({28});
    EXPECT_EQ(rig.spy.Joined(), "cap:0 comp apply:0.75");
}

}  // namespace

#include <memory>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/main_chain/stage_dynamics.h"
#include "support/band_record_fields.h"

namespace {

// The extra band's own copy from the AGC's main compressor: exactly the listed fields change
// (the destination holds sentinels, the main compressor distinct values), and a second copy with
// nothing changed writes nothing.
TEST(LowLatencyAgcExtraBand, CopyChangesExactlyItsFields) {
    struct Field {
        const char* name;
        float& (*at)(Compressor2Settings&);
        bool copied;
    };
#define F(expr, copied) {#expr, [](Compressor2Settings& s) -> float& { return s.expr; }, copied}
    const Field fields[] = {
        F(attackSpeedThreshold, true), F(releaseSpeedThreshold, true), F(channel_linking, true),
        F(window, true), F(window_inside_halflife, true), F(window_inside_maxup, true), F(release_hold, true),
        F(attackSpeedLetThrough, false), F(releaseSpeedLetThrough, false), F(attackResistance, false),
        F(peak_mode, false), F(lookahead, false), F(covfefe, false), F(gate_speed, false),
        F(rms_allow_fast_s_db_band0, false), F(sdp_threshold, false), F(gate_target_level, false),
        F(tailValues1[0], false), F(stopValues[0], false),
    };
#undef F
    Compressor2Settings main, extra;
    main.Clear();
    extra.Clear();
    for (size_t i = 0; i < std::size(fields); ++i) {
        fields[i].at(main) = 10.0f + float(i);
        fields[i].at(extra) = -1.0f;
    }
    for (int i = 0; i < 4; ++i) main.switches4[i] = 1, extra.switches4[i] = 7;
    main.dynamicattackrelease_immediate_attack = 1;
    main.rms_size = 5;
    const uint32_t count = extra.sequence.value.load();
    ASSERT_TRUE(pre_agc_extra_band_copy(extra, main));
    EXPECT_EQ(extra.sequence.value.load(), count + 2) << "one writer bracket";
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(fields[i].at(extra), fields[i].copied ? 10.0f + float(i) : -1.0f) << fields[i].name;
    EXPECT_EQ(extra.switches4[0], 1);
    EXPECT_EQ(extra.switches4[1], 1);
    EXPECT_EQ(extra.switches4[2], 1);
    EXPECT_EQ(extra.switches4[3], 7) << "the fourth switch stays";
    EXPECT_EQ(extra.dynamicattackrelease_immediate_attack, 0);
    EXPECT_EQ(extra.rms_size, 0);
    EXPECT_FALSE(pre_agc_extra_band_copy(extra, main));
    EXPECT_EQ(extra.sequence.value.load(), count + 2);
}

// The main compressor's settings and band record and the extra band's, the band records filled
// as a pair (the main one's bytes and their complement).
struct ExtraBandPair {
    ExtraBandPair() {
        main.Clear();
        extra.Clear();
        main.band = mainBand.get();
        extra.band = extraBand.get();
        testsupport::fill_band_record_pair(*mainBand, *extraBand);
    }
    std::unique_ptr<BandRecord> mainBand = std::make_unique<BandRecord>(), extraBand = std::make_unique<BandRecord>();
    Compressor2Settings main, extra;
};

// Of the band records the extra band takes what every other band sets for itself: the attack
// and release times and the window, nothing else; a band sharing the main compressor's record
// is left alone.
TEST(LowLatencyAgcExtraBand, CopyTakesTheBandRecordsTimesAndWindow) {
    ExtraBandPair p;
    auto& [mainBand, extraBand, main, extra] = p;
    ASSERT_TRUE(pre_agc_extra_band_copy(extra, main));
    testsupport::expect_band_record_copy(*extraBand, {"downspeed", "upspeed", "window"}, "extra-band copy");
    EXPECT_FALSE(pre_agc_extra_band_copy(extra, main)) << "nothing left to change";
    // A changed time alone is a change.
    mainBand->upspeed = 99.0f;
    EXPECT_TRUE(pre_agc_extra_band_copy(extra, main));
    EXPECT_EQ(extraBand->upspeed, 99.0f);
    // The same record on both sides: the main compressor's own values stay.
    extra.band = mainBand.get();
    mainBand->downspeed = 5.0f;
    pre_agc_extra_band_copy(extra, main);
    EXPECT_EQ(mainBand->downspeed, 5.0f);
}

// The band and extra-band copies together, as the stage runs them on the extra band: the band
// record then holds the shared fields and the band-own times and window of the main compressor.
TEST(LowLatencyAgcExtraBand, BandThenExtraCopyTakesSharedAndOwnFields) {
    ExtraBandPair p;
    auto& [mainBand, extraBand, main, extra] = p;
    ASSERT_TRUE(low_latency_agc_band_copy(extra, main));
    ASSERT_TRUE(pre_agc_extra_band_copy(extra, main));
    testsupport::expect_band_record_copy(*extraBand,
                                         {"feedback", "ratio", "channel_separation", "itu1770_bass", "itu1770_head",
                                          "peq_on", "clip", "gate", "downspeed", "upspeed", "window"},
                                         "band and extra-band copies");
}

// A band's curve comes from the main compressor's band record only when its two describing
// values (change counter, key word) differ, together with them; a held lock on either side
// leaves it for a later block.
TEST(LowLatencyAgcBandCurve, CopiedOnlyWhenItsDescribingValuesDiffer) {
    struct Row {
        const char* name;
        int32_t counter, key;  // of the band's record; the main record holds 5 and 3
        bool lockBand, lockMain;
        bool copied;
    } rows[] = {
        {"same counter and key", 5, 3, false, false, false},
        {"other counter", 4, 3, false, false, true},
        {"other key", 5, 0, false, false, true},
        {"both other", 1, 0, false, false, true},
        {"band's curve held", 4, 3, true, false, false},
        {"main curve held", 4, 3, false, true, false},
    };
    for (const Row& row : rows) {
        auto main = std::make_unique<BandRecord>(), band = std::make_unique<BandRecord>();
        for (int i = 0; i < peq_data::kValues; ++i) {
            main->peq.values[i] = float(i) * 0.5f - 3.0f;
            band->peq.values[i] = -100.0f;
        }
        main->peq.changeCounter = 5, main->peq.intB = 3;
        band->peq.changeCounter = row.counter, band->peq.intB = row.key;
        main->peq.floorLevel = 2.0f;
        if (row.lockBand) (void)band->peq.busy.test_and_set();
        if (row.lockMain) (void)main->peq.busy.test_and_set();
        EXPECT_EQ(pre_agc_band_curve_copy(*band, *main), row.copied) << row.name;
        for (int i = 0; i < peq_data::kValues; ++i)
            ASSERT_EQ(band->peq.values[i], row.copied ? main->peq.values[i] : -100.0f) << row.name << " " << i;
        EXPECT_EQ(band->peq.changeCounter, row.copied ? 5 : row.counter) << row.name;
        EXPECT_EQ(band->peq.intB, row.copied ? 3 : row.key) << row.name;
        EXPECT_EQ(band->peq.floorLevel, 0.0f) << row.name << ": only the curve and its two values";
        // The locks are given back (a held one stays held).
        EXPECT_EQ(band->peq.busy.test_and_set(), row.lockBand) << row.name;
        EXPECT_EQ(main->peq.busy.test_and_set(), row.lockMain) << row.name;
        if (row.copied) {
            EXPECT_FALSE(pre_agc_band_curve_copy(*band, *main)) << row.name << ": once";
        }
    }
    auto one = std::make_unique<BandRecord>();
    one->peq.changeCounter = 9;
    EXPECT_FALSE(pre_agc_band_curve_copy(*one, *one));
}

}  // namespace

#include <memory>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/filters/output_filter.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

namespace {

// The chain's real blocks take what the stages hand them: the band-pass filter of stage 27 its
// four settings values, the RMS-style Agc of stage 28 its four values and both peak limits, the
// output filters of stage 30 their low-pass end, high-pass and roll-off start.
ORLAVEX_LABELS("threads");
TEST(LowLatencyClosingBlocks, RealCallsWriteTheBlocksSettings) {
    detect_cpu();
    init_fft_specs();
    {
        auto settings = std::make_unique<AudioSubchainSettings>();
        auto chain = std::make_unique<ProcessingChain>();
        chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
        chain->CreateOutputBlocks(0);
        ChainContext context;
        context.frameSize = 128;
        context.fftOrder = 7;
        context.sampleRate = 48000.0f;
        std::vector<float> buffers(size_t(2) * kStride, 100.0f);
        LowLatencyStageRun r;
        r.chain = chain.get();
        r.set = &chain->workerSets[0];
        r.context = &context;
        r.buffers = buffers.data();
        const auto run = [&](LowLatencyBlock block, int32_t k0, int32_t k1, float v0, float v1) {
            LowLatencyCall c;
            c.block = block;
            c.buffers = buffers.data();
            c.key[0] = k0, c.key[1] = k1;
            c.value[0] = v0, c.value[1] = v1;
            low_latency_real_call(nullptr, r, c);
        };
        OutputFilter* bandpass = chain->blocks.outputFilters[1];
        ASSERT_NE(bandpass, nullptr);
        ASSERT_NE(bandpass->settings, nullptr);
        for (int on : {0, 1}) {
            run(LowLatencyBlock::BandpassLowpass, on, 1 - on, 15000.0f + float(on), 40.0f + float(on));
            EXPECT_EQ(bandpass->settings->lowpass_end, 15000.0f + float(on));
            EXPECT_EQ(bandpass->settings->highpass_freq, 40.0f + float(on));
            EXPECT_EQ(bandpass->settings->highpass_on, on);
            EXPECT_EQ(bandpass->settings->highpass_precise, 1 - on);
            EXPECT_EQ(bandpass->sample_rate, 48000.0f);
        }
        Agc* agc = chain->blocks.finalAgc ? chain->blocks.finalAgc->agc.get() : nullptr;
        ASSERT_NE(agc, nullptr);
        LowLatencyWidebandSwitches& s = r.sw.wideband;
        s.agcRise = 1e-5f, s.agcFall = 2e-4f, s.agcTarget = 20000.0f, s.agcPeaks = 1.25f;
        std::vector<float> pairs(size_t(2) * 128, 50.0f);
        LowLatencyCall c;
        c.block = LowLatencyBlock::WidebandAgc;
        c.buffers = pairs.data();
        low_latency_real_call(nullptr, r, c);
        EXPECT_EQ(agc->rise_speed, 1e-5f);
        EXPECT_EQ(agc->fall_speed, 2e-4f);
        EXPECT_EQ(agc->target_level[0], 20000.0f);
        EXPECT_EQ(agc->target_level[1], 20000.0f);
        EXPECT_EQ(agc->peak_allowance[0], 1.25f);
        EXPECT_EQ(agc->peak_allowance[1], 1.25f);
        // The wideband compressor's threshold factor is stored before its block from its record,
        // whatever the block held; the record's gain-shape mode (the adaptive type's) is the one
        // the block runs: its three channel loops leave the run's direction byte turned over.
        Compressor* wide = chain->blocks.wideband;
        ASSERT_NE(wide, nullptr);
        ASSERT_EQ(wide->settings, &settings->singleband2);
        for (float factor : {0.5f, 1.0f}) {
            settings->singleband2.thresholdScale = factor;
            wide->thresholdScale = 0.25f;
            run(LowLatencyBlock::WidebandCompressor, 0, 0, 0.0f, 0.0f);
            EXPECT_EQ(wide->thresholdScale, factor);
        }
        for (int32_t type : {1, 3, 2}) {
            SCOPED_TRACE(type);
            settings->singleband2.kind = type;
            settings->singleband2.thresholdScale = 0.5f;
            AudioSubchainSettings::TakeWidebandCompressorType(settings->singleband2);
            r.direction = 0;
            run(LowLatencyBlock::WidebandCompressor, 0, 0, 0.0f, 0.0f);
            EXPECT_EQ(r.direction, type == 3 ? 1 : 0);
            EXPECT_EQ(wide->thresholdScale, 1.0f);
        }
        OutputFilter* B = chain->workerSets[0].filters[0];
        OutputFilter* A = chain->workerSets[0].filters[1];
        ASSERT_TRUE(A && B && A->settings && B->settings);
        run(LowLatencyBlock::OutputFilterB, 0, 0, 15000.0f, 30.0f);
        EXPECT_EQ(B->settings->lowpass_end, 15000.0f);
        EXPECT_EQ(B->settings->highpass_freq, 30.0f);
        A->settings->lowpass_end = 18000.0f;
        run(LowLatencyBlock::OutputFilterA, 0, 1, 15000.0f, 0.0f);
        EXPECT_EQ(A->settings->lowpass_start, 15000.0f);
        run(LowLatencyBlock::OutputFilterA, 0, 0, 15000.0f, 0.0f);
        EXPECT_EQ(A->settings->lowpass_start, 18000.0f) << "off: its own low-pass end";
        EXPECT_EQ(A->settings->lowpass_end, 18000.0f);
        chain.reset();
    }
    release_fft_specs();
}

}  // namespace
