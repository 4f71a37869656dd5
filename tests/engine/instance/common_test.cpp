/*
 * Builds whole engines through ModelCommon, with a temporary directory as working directory, and
 * checks what the constructor leaves behind: which parts exist, which of them share memory or
 * records, and which defaults they hold. The fixture prepares the CPU detection and the FFT tables
 * before a test builds its engines, and releases the tables once those engines are gone. Two tests
 * depend on a sample rate that stays fixed for the life of a process, so they build in child
 * processes and report through the exit code; the others build in the test process. Some go past
 * construction and drive the engine: a history read, blocks sent through the RDS sync thread, and
 * a low-latency path added afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "audio_io/io_settings.h"
#include "codec/control/quillex_bridge.h"
#include "codec/control/quillex_core.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/loudness/metering.h"
#include "engine/instance/affinity_entry.h"
#include "engine/analysis/analysis_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/instance/engine_markers.h"
#include "platform/fft_table.h"
#include "engine/multiplex/rds_sync.h"
#include "platform/thread_registry.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/instance/instance_descriptor.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/multiplex/lowpass_stream.h"
#include "engine/multiplex/mpx.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/instance/tilt.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::write_file;

// The directory is a member while engines and the ScopedChdir are locals of the test body.
// Destruction therefore runs engine first, then the return to the old working directory, then the
// directory itself. Declare the ScopedChdir before the engine to keep that order.
class CommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the child of a death test starts the test binary afresh and runs only the
        // one test up to its exit statement. It inherits neither threads nor process-wide state
        // from engines that earlier tests built.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // Has to come before an engine is built, because the constructor's defaults depend on
        // processor_count (see screenUpdateAuto).
        detect_cpu();
        init_fft_specs();
    }
    // Runs after the test body has returned, so its local engines are already destroyed. An engine
    // kept as a fixture member would still be alive here while its FFT tables go away.
    void TearDown() override { release_fft_specs(); }
    TempDir dir;
};

// Two null arguments give the plain engine: instance 0, no route, routeState -1 and no codec link.
// DescriptorGivesInstanceRouteAndCodecLink checks the same fields when a descriptor fills them.
ORLAVEX_LABELS("threads");
TEST_F(CommonTest, BuildsWithoutDescriptor) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    ASSERT_NE(e, nullptr);
    // A plain operator new promises only the default alignment, commonly 16 bytes, so the engine's
    // allocation has to ask for 64 itself.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.get()) % 64, 0u);
    EXPECT_EQ(e->instanceNumber, 0);
    EXPECT_EQ(e->codecLink, nullptr);
    ASSERT_NE(e->ioSettings, nullptr);
    EXPECT_EQ(e->ioSettings->route, nullptr);
    EXPECT_EQ(e->ioSettings->routeState, -1);
    EXPECT_EQ(e->ioSettings->instanceNumber, 0);
    // Without a codec link the program's own interface list answers (loopback at least).
    const int n = e->GetNetworkInterfaceCount();
    EXPECT_GE(n, 1);
    bool loopback = false;
    // The result is gathered over the whole list because the loopback interface may stand at any
    // position.
    for (int i = 0; i < n; ++i) loopback |= std::strcmp(e->GetNetworkInterface(i).ipv4, "127.0.0.1") == 0;
    EXPECT_TRUE(loopback);
    // n is one past the last entry and -1 lies before the first. Both must answer with an entry
    // whose index is -1 instead of reading outside the list.
    EXPECT_EQ(e->GetNetworkInterface(n).index, -1);
    EXPECT_EQ(e->GetNetworkInterface(-1).index, -1);
    // Everything but the optional parts exists.
    EXPECT_NE(e->frameworkB, nullptr);
    EXPECT_NE(e->chainB, nullptr);
    EXPECT_TRUE(e->chainB->created);
    // The chain holds the engine's own settings and history objects, not copies, so both sides see
    // the same data.
    EXPECT_EQ(e->chainB->settings, e->settings);
    EXPECT_EQ(e->chainB->history, e->history);
    // The main chain writes the phase rotator's waves into the rings the displays read.
    ASSERT_NE(e->history->aux, nullptr);
    EXPECT_NE(e->chainB->preRotationHistory, nullptr);
    EXPECT_EQ(e->chainB->preRotationHistory, e->history->Ring(History::kOwnRings + 20));
    EXPECT_EQ(e->chainB->postRotationHistory, e->history->Ring(History::kOwnRings + 21));
    EXPECT_EQ(e->chainB->affinityTable, e->affinityOther);
    // The low-latency pair stays null unless engine_low_latency_enabled is on at construction or
    // CreateLowLatencyEngine is called, so users of it must check first.
    EXPECT_EQ(e->frameworkA, nullptr);
    EXPECT_EQ(e->chainA, nullptr);
    EXPECT_NE(e->analysis, nullptr);
    EXPECT_NE(e->settings, nullptr);
    EXPECT_NE(e->history, nullptr);
    EXPECT_NE(e->metering, nullptr);
    EXPECT_NE(e->tiltInput1, nullptr);
    EXPECT_NE(e->tiltInput2, nullptr);
    EXPECT_NE(e->tiltFmOutput, nullptr);
    EXPECT_NE(e->calibrate, nullptr);
    EXPECT_NE(e->emphasis, nullptr);
    EXPECT_NE(e->emphasis2, nullptr);
    EXPECT_NE(e->workContext.arena, nullptr);
    for (auto& p : e->workContext.pairs) EXPECT_NE(p.buffer, nullptr);
    EXPECT_NE(e->workContext.seventh, nullptr);
    // The RDS encoder and its stored settings exist, reset.
    EXPECT_NE(e->rds, nullptr);
    EXPECT_NE(e->rdsSettings, nullptr);
    EXPECT_TRUE(e->rdsPresent);
}

// The first engine finds no marker and takes 44100. The same .kz.vlk2 marker gives 48000 in a
// fresh process, as the next test shows, yet the second engine here stays at 44100 because the
// first has already settled the rate.
TEST_F(CommonTest, DefaultRateAndModeWithoutMarkers) {
    // The parent sees only the exit status, so the child folds its checks into one bool and turns
    // it into 0 or 1.
    EXPECT_EXIT(
        {
            ScopedChdir cd(dir.path());
            std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
            // A second engine built after a marker appeared keeps the process-wide rate.
            write_file(dir.file(".kz.vlk2"), "");
            std::unique_ptr<Common> e2(new ModelCommon(nullptr, nullptr));
            const bool ok = e->engineSettings.sampleRate == 44100 && e->engineSettings.sampleRateF == 44100.0f &&
                            e->engineSettings.processAt38K == 0 && e->engineSettings.quality2 == 1.0f &&
                            e->ioSettings->pavolenDiscovery == 1 && e->ioSettings->aoipInput2 == 1 &&
                            e2->engineSettings.sampleRate == 44100;
            // The engines (and their job threads) end before the process exits.
            e2.reset();
            e.reset();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A marker file looked for in the working directory, and the quality2 it must produce. Both
// expected values, 1.0 and 1.25, are exact in binary, so comparing them with == is sound.
struct VlkCase {
    const char* marker;
    float quality;
};

// Either marker gives 48000 and processAt38K 1 and the same I/O flags; the two differ only in
// quality2.
TEST_F(CommonTest, VlkMarkersSetRateQualityAndIoFlags) {
    const VlkCase cases[] = {{".kz.vlk2", 1.0f}, {".kz.vlk4", 1.25f}};
    for (const auto& c : cases) {
        // Each case needs a process of its own, or the rate settled by the first marker would
        // carry over to the second. The engine is reset by hand inside because std::exit does not
        // destroy locals, and its threads would still be running.
        EXPECT_EXIT(
            {
                write_file(dir.file(c.marker), "");
                ScopedChdir cd(dir.path());
                std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
                const IoSettings& io = *e->ioSettings;
                const bool ok = e->engineSettings.sampleRate == 48000 && e->engineSettings.processAt38K == 1 &&
                                e->engineSettings.quality2 == c.quality && io.autoReopenDevices == 0 &&
                                io.pavolenDiscovery == 0 && io.listDevicesAtStart == 0 &&
                                io.streamAnnouncements == 0 && io.aoipInput1 == 0 && io.aoipInput2 == 0 &&
                                io.danteDiscovery == 0 && io.ravennaDiscovery == 1;
                e.reset();
                std::exit(ok ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.marker;
    }
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, WebUsersAndSchedulerDefaults) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    EXPECT_EQ(e->webserverEnable, 0);
    EXPECT_EQ(e->webserverPort, 8080);
    // A /32 prefix matches exactly one IPv4 address, so by default the list holds the loopback
    // address alone.
    EXPECT_STREQ(e->webserverWhitelist, "127.0.0.1/32");
    for (int u = 0; u < Common::kUsers; ++u) {
        EXPECT_STREQ(e->userNames[u].New(), "");
        EXPECT_STREQ(e->userNames[u].Old(), "");
        EXPECT_STREQ(e->userPasswords[u].New(), "");
        EXPECT_STREQ(e->userTexts[u], "");
        EXPECT_FALSE(e->userNames[u].Changed());
    }
    EXPECT_FALSE(e->passwordProtectionOn.Changed());
    EXPECT_FALSE(e->passwordProtectionOn.New());
    EXPECT_FALSE(e->passwordProtectionExcludeNative.New());
    // Unlike the protection switch above, this flag starts with a change pending, so code that
    // polls Changed() finds something to do on a new engine.
    EXPECT_TRUE(e->loginCheckPending.Changed());
    EXPECT_FALSE(e->loginCheckPending.Old());
    EXPECT_STREQ(e->adminName.Old(), "Admin");
    EXPECT_STREQ(e->adminName.New(), "Admin");
    EXPECT_STREQ(e->adminPassword.New(), "");
    // Old and new rights start equal, which leaves no change pending for the administrator.
    for (auto& r : e->adminRights) {
        EXPECT_EQ(r.Old(), 3);
        EXPECT_EQ(r.New(), 3);
    }
    EXPECT_EQ(e->adminPlain, 1);
    EXPECT_EQ(e->scheduler.enabled, 0);
    EXPECT_EQ(e->scheduler.loadAll, 1);
    // -1 stands for no entry, since 0 is already the position of the first one.
    EXPECT_EQ(e->scheduler.CurrentIndex(), -1);
    EXPECT_EQ(e->scheduler.entryCount, 0);
    EXPECT_EQ(e->scheduler.forcedIndex, -1);
    for (const auto& d : e->scheduler.entries) {
        EXPECT_EQ(d.valid, 0);
        EXPECT_EQ(d.presetIndex, -1);
    }
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, NoiseTablesMatchAndStayBelowOneNano) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    bool anyNonZero = false;
    for (int i = 0; i < Common::kNoiseTable; ++i) {
        // ASSERT rather than EXPECT: a wrong fill would otherwise print a failure for each entry
        // of the table.
        ASSERT_EQ(e->noiseTable[0][i], e->noiseTable[1][i]) << i;
        ASSERT_GE(e->noiseTable[0][i], 0.0f);
        // The largest draw is 0x7FFF = 32767, and 32767 * 3.0517578e-14 is about 0.99997e-9, just
        // under the limit. A wider mask or a larger factor would break it.
        ASSERT_LT(e->noiseTable[0][i], 1e-9f);
        // Tables left at zero would pass the equality and range checks, so at least one value must
        // differ from zero.
        anyNonZero |= e->noiseTable[0][i] != 0.0f;
    }
    EXPECT_TRUE(anyNonZero);
    // Restarting the C library's generator with seed 0 repeats its sequence, so the first draw
    // must reproduce the first entry. This ties the constructor to that seed and to filling the
    // table from its first draw.
    srand(0);
    EXPECT_EQ(e->noiseTable[0][0], static_cast<float>(rand() & 0x7FFF) * 3.0517578e-14f);
    EXPECT_EQ(e->noiseIndex[0], 0);
    EXPECT_EQ(e->noiseIndex[1], 0);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, AffinityUecpAndRdsReceiverDefaults) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    for (const AffinityEntry* t : {e->affinityMain, e->affinityOther}) {
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < Common::kAffinityEntries; ++i) {
            EXPECT_EQ(t[i].setting.choice, 1022) << i;
            EXPECT_EQ(t[i].setting.mask, 0xFFFFFFFFull) << i;
            // Only entries 20 and 21 start with the flag set; the choice and the mask are the same
            // throughout the table.
            EXPECT_EQ(t[i].flag, (i == 20 || i == 21) ? 1 : 0) << i;
        }
    }
    for (int i = 0; i < kUecpServerSlots; ++i) {
        EXPECT_EQ(e->uecp.enable[i], 0);
        EXPECT_EQ(e->uecp.port[i], 4001);
        EXPECT_EQ(e->uecp.siteFilterOn[i], 0);
        EXPECT_EQ(e->uecp.encoderFilterOn[i], 0);
    }
    EXPECT_EQ(e->uecp.useStandardSettingsWhenClosed, 1);
    // One row for each receiver stream, as cutoff and then secondParam. Streams 1 and 2 share a
    // pair, and so do 3 and 4, whose second value is 0.
    const float edges[5][2] = {{59500, 54500}, {2575, 2175}, {2575, 2175}, {4750, 0}, {4750, 0}};
    for (int i = 0; i < Common::kRdsReceiverStreams; ++i) {
        ASSERT_NE(e->rdsReceiverStreams[i], nullptr);
        EXPECT_EQ(e->rdsReceiverStreams[i]->cutoff, edges[i][0]);
        EXPECT_EQ(e->rdsReceiverStreams[i]->secondParam, edges[i][1]);
        // The streams borrow the engine's one work arena. They must not free it, and two of them
        // writing to it at the same time would overwrite each other.
        EXPECT_EQ(e->rdsReceiverStreams[i]->scratch_pairs, static_cast<float*>(e->workContext.arena));
        // No real rate is -1, so the value marks a stream that has not been given one yet.
        EXPECT_EQ(e->rdsReceiverStreams[i]->sampleRate, -1.0f);
    }
    ASSERT_NE(e->rdsSyncState, nullptr);
    for (int i = 0; i < RdsSyncState::kWindow; ++i) {
        // Before the first block the tables hold constants, 1024 and 0 in every slot, not a wave.
        EXPECT_EQ(e->rdsSyncState->sineTable[i], 1024.0f);
        EXPECT_EQ(e->rdsSyncState->cosineTable[i], 0.0f);
    }
    EXPECT_EQ(e->rdsSyncState->counter, 0);
    EXPECT_EQ(e->rdsSyncState->writeIndex.Observe(), 0);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, EngineSettingsDefaults) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    const auto& s = e->engineSettings;
    EXPECT_EQ(s.outputFmRfOn, 1);
    EXPECT_EQ(s.soundCardBufferRedundancy, 1);
    EXPECT_EQ(s.alwaysEncodeForHighSampleRate, 1);
    EXPECT_EQ(s.allStereoEnabled, 1);
    EXPECT_EQ(s.allBassHighsEnabled, 1);
    EXPECT_EQ(s.guiEnableHearAndDifference, 1);
    EXPECT_EQ(s.guiOldmouse, 1);
    EXPECT_EQ(s.bypass, 0);
    EXPECT_EQ(s.loudnessOn, 0);
    EXPECT_EQ(s.input2ExternalRds, 0);
    EXPECT_EQ(s.streamingDeemphasizeOn, 0);
    EXPECT_EQ(s.fmSampleReadPosOffsetOn, 0);
    EXPECT_EQ(s.processAt38KTarget, 19000);
    EXPECT_EQ(s.quality2, 1.0f);
    EXPECT_EQ(s.muteLength, 2);
    EXPECT_EQ(s.overloadWatchdog, 0);
    EXPECT_EQ(s.overloadLimit, 1.0f);
    // Evaluated against the processor count found in SetUp, so the expected value depends on the
    // machine; ScreenUpdateFollowsProcessorCount forces the count to cover both outcomes.
    EXPECT_EQ(s.screenUpdateAuto, processor_count <= 2 ? 1 : 0);
    // Compared with the I/O settings instead of a literal, because the two objects have to agree
    // whatever the default is.
    EXPECT_EQ(s.normalOutputEnabled, e->ioSettings->normalOutputEnabled);
    EXPECT_EQ(s.dsoBufferSize, e->ioSettings->dsoBufferSize);
    // The stream settings armed the start-up counter.
    EXPECT_EQ(s.startupCounter, 0);
    // The limit never falls below 48000: a rate of 44100 still gives 48000, while 96000 would give
    // 96000.
    EXPECT_EQ(s.startupLimit, std::max(s.sampleRate, 48000));
    EXPECT_EQ(e->streamStatus.flag, 1);
    EXPECT_EQ(e->streamStatus.pair[1], 10.0f);
    EXPECT_EQ(e->input2Follow.speed, 0.005f);
    EXPECT_EQ(e->input2Follow.count, 16);
    EXPECT_EQ(e->input2Follow.steps[3], 0.001f);
    // Two pointers to one follower, so only one of them may release it.
    EXPECT_EQ(e->outputFollower, e->outputFollowerRef);
    // The follower's settings start at their defaults; its histories on target.
    EXPECT_EQ(e->outputFollower->adjust_speed, 0.005f);
    EXPECT_EQ(e->outputFollower->quality, 16);
    EXPECT_EQ(e->outputFollower->demand_history[0], 1.0f);
    EXPECT_TRUE(e->outputFollower->needs_configure);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, BlocksAndRecords) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    EXPECT_EQ(e->analysis->header.sampleRate, -1.0f);
    EXPECT_EQ(e->analysis->header.levels[1], -1.0f);
    EXPECT_EQ(e->analysis->tail.running[0][0], 2.0f);
    EXPECT_EQ(e->analysis->tail.running[1][1], 1.0f);
    EXPECT_EQ(e->analysis->tail.pendingFrames.load(), 0);
    EXPECT_EQ(e->analysis->records[0].displayValue.load(), -1.0f);
    // Level -1 goes with Configured() being false: a new context has no level yet.
    for (const auto& c : e->chainContexts) {
        EXPECT_FALSE(c.Configured());
        EXPECT_EQ(c.level, -1);
        EXPECT_EQ(c.levelValue, -1.0f);
    }
    ASSERT_NE(e->exchange, nullptr);
    for (float v : e->exchange->v) EXPECT_EQ(v, 0.0f);
    for (auto* s : e->ratePlannedStreams) ASSERT_NE(s, nullptr);
    for (auto* f : e->outputFilters) {
        ASSERT_NE(f, nullptr);
        // The built order and the order in use are separate values. As powers of two, 14 and 11
        // stand for 16384 and 2048 points, so one cannot replace the other when sizing a buffer.
        EXPECT_EQ(f->BuiltOrder(), 14);
        EXPECT_EQ(f->fft_order, 11);
        EXPECT_EQ(f->scratch_pairs, static_cast<float*>(e->workContext.arena));
        // The filters use the same FFT work buffer as the calibration below. It belongs to the
        // work context and has to outlive them all.
        EXPECT_EQ(f->fft_work, e->workContext.pairs[0].buffer);
    }
    EXPECT_EQ(e->metering->meter_rate, -1.0f);
    for (Tilt* t : {e->tiltInput1, e->tiltInput2, e->tiltFmOutput}) {
        EXPECT_EQ(t->rc.load(), 5.0f);
        EXPECT_EQ(t->fadeSpeed.load(), 0.5f);
        EXPECT_EQ(t->a1, 1.0);
        EXPECT_TRUE(t->link.load());
    }
    EXPECT_EQ(e->calibrate->fft_order, 13);
    EXPECT_EQ(e->calibrate->sweep_frequency, 400.0f);
    EXPECT_EQ(e->calibrate->am_level.load(), 1.0f);
    EXPECT_EQ(e->calibrate->fft_work, e->workContext.pairs[0].buffer);
    // The record is a pointer into the settings object, so the calibration reads the settings in
    // place and must not outlive them.
    EXPECT_EQ(e->calibrate->record, &e->settings->calibration);
    EXPECT_EQ(e->emphasis->record, &e->settings->emphasisPeq);
    EXPECT_EQ(e->emphasis->fft_order, 11);
    // The second emphasis has a record of its own outside the settings object, so changing
    // settings->emphasisPeq leaves it alone.
    EXPECT_EQ(e->emphasis2->record, e->emphasis2Peq);
    EXPECT_EQ(e->emphasis2Peq->valueCount, 256);
    // The MPX coder and its stream.
    ASSERT_NE(e->mpx, nullptr);
    // Null because this engine has no codec link; with one, lastRecord points to it, as the
    // descriptor test checks.
    EXPECT_EQ(e->mpx->lastRecord, nullptr);
    EXPECT_EQ(e->mpx->stream->cutoff, 2430.0f);
    EXPECT_EQ(e->mpx->scratch_pairs, static_cast<float*>(e->workContext.arena));
    // Framework B knows the engine's records.
    const Framework* fb = e->frameworkB;
    // A plain pointer back to the owner, valid only while the engine lives.
    EXPECT_EQ(fb->engine, e.get());
    EXPECT_EQ(fb->ioSettings, e->ioSettings);
    EXPECT_EQ(fb->mpx, e->mpx);
    EXPECT_EQ(fb->settings, e->settings);
    EXPECT_EQ(fb->calibrate, e->calibrate);
    EXPECT_EQ(fb->hostContext, nullptr);
    EXPECT_TRUE(fb->Running());
    for (const auto& m : e->markers) {
        EXPECT_EQ(m.index, -1);
        EXPECT_EQ(m.level, -1.0f);
    }
    EXPECT_EQ(e->markerFlags[0], 1);
    EXPECT_EQ(e->markerFlags[1], 0);
    // The old multiband's centre frequencies as the settings object holds them.
    const float centres[10] = {43.06640625f, 86.1328125f, 172.265625f, 344.53125f, 689.0625f,
                               1378.125f,    2756.25f,    5512.5f,     10000.0f,    15000.0f};
    // The first eight centres double from 22050 / 512 = 43.06640625 up to 22050 / 4 = 5512.5; the
    // last two, 10000 and 15000, leave that pattern. All are exact as floats, so EXPECT_EQ is no
    // gamble on rounding.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(e->settings->oldMultiband.band_freq_hz[k], centres[k]);
    // The history answers reads through the engine.
    OldSamples* ring = e->history->inputRings[0];
    // The order counts: the sample goes in and its block is marked before Update and ReadHistory
    // run. One pushed sample then puts the end position at 1.
    ring->Push(2.0f);
    ring->MarkBlock(0);
    e->history->Update(0);
    e->ReadHistory(0);
    EXPECT_EQ(ring->scopeEnd[1].load(), 1);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, DescriptorGivesInstanceRouteAndCodecLink) {
    ScopedChdir cd(dir.path());
    // Only the addresses of these two matter, as distinct values to recognise again in the engine.
    // They must outlive it, and as locals declared earlier they do.
    int hostSettings = 0, hostContext = 0;
    InstanceDescriptor d;
    d.instanceNumber = 3;
    d.routeState = 0;
    d.hostCodecSettings = &hostSettings;
    d.hostContext = &hostContext;
    // No real route lies behind this pointer. The test compares it only, and relies on
    // construction storing it without following it.
    d.route = reinterpret_cast<InstanceAudioRoute*>(&hostContext);
    std::unique_ptr<Common> e(new ModelCommon(nullptr, &d));
    EXPECT_EQ(e->instanceNumber, 3);
    EXPECT_EQ(e->ioSettings->instanceNumber, 3);
    EXPECT_EQ(e->ioSettings->route, d.route);
    EXPECT_EQ(e->ioSettings->routeState, 0);
    EXPECT_EQ(e->frameworkB->hostContext, &hostContext);
    ASSERT_NE(e->codecLink, nullptr);  // the build machine has SSE2
    EXPECT_EQ(e->settings->codec.hostSettings, &hostSettings);
    EXPECT_EQ(e->codecLink->codecArea, &e->settings->codec);
    for (const auto& dst : e->codecLink->destinations) EXPECT_EQ(dst.active, 0);
    QuillexEncoderHandle* h = e->codecLink->handle;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Core().SampleRate(), 192000);
    // At 192000 samples a second a block of 2040 lasts 10.625 ms.
    EXPECT_EQ(h->Core().BlockSize(), 2040);
    EXPECT_TRUE(h->Started());
    EXPECT_NE(h->Source(), nullptr);
    // The area's CPU mask (all CPUs) reaches the codec's threads.
    EXPECT_EQ(uint32_t(h->GetInt(18)), 0xFFFFFFFFu);
    EXPECT_TRUE(h->InternalBool(2));
    EXPECT_TRUE(h->InternalBool(5));
    EXPECT_FALSE(h->InternalBool(3));
    EXPECT_EQ(e->mpx->lastRecord, e->codecLink);
    // The codec link answers the interface queries.
    EXPECT_EQ(e->GetNetworkInterfaceCount(), e->codecLink->handle->Interfaces().Count());
    // Counting and looking up several times must still enumerate the system's interfaces once, and
    // the engine's own list must stay unused while the codec link answers.
    EXPECT_EQ(e->codecLink->handle->Interfaces().EnumerationCount(), 1);
    EXPECT_EQ(e->interfaces.EnumerationCount(), 0);
    EXPECT_EQ(e->GetNetworkInterface(0).index, e->codecLink->Interface(0).index);

    // Passing a descriptor does not by itself create a link: wantsCodecLink decides. The route
    // state keeps its -1 here because the descriptor leaves it at its default.
    InstanceDescriptor noLink;
    noLink.wantsCodecLink = false;
    std::unique_ptr<Common> e2(new ModelCommon(nullptr, &noLink));
    EXPECT_EQ(e2->codecLink, nullptr);
    EXPECT_EQ(e2->ioSettings->routeState, -1);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, RdsSyncThreadRunsOnItsAffinityEntry) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    ASSERT_NE(e->rdsSync, nullptr);
    EXPECT_TRUE(e->rdsSync->started);
    EXPECT_STREQ(e->rdsSync->Name(), "RdsSync");
    EXPECT_EQ(e->rdsSync->engine, e.get());
    EXPECT_TRUE(e->rdsSync->PriorityApplied());
    ASSERT_NE(e->rdsSync->Handle(), pthread_t{});
    EXPECT_TRUE(ThreadRegistry::Contains(e->rdsSync->Handle()));
    // One block through the thread: start, run, done.
    const float block[64] = {};
    // Each Submit is paired with WaitDone before anything is read or sent again, so the checks do
    // not race with the thread. The step counter rises by one for each block whatever its length,
    // while the write index adds the samples: 64, then 64 + 32 = 96.
    e->rdsSync->Submit(block, 64, 1, 192000.0f);
    e->rdsSync->WaitDone();
    EXPECT_EQ(e->rdsSync->steps.load(), 1);
    EXPECT_EQ(e->rdsSyncState->writeIndex.Observe(), 64);
    e->rdsSync->Submit(block, 32, 2, 192000.0f);
    e->rdsSync->WaitDone();
    EXPECT_EQ(e->rdsSync->steps.load(), 2);
    EXPECT_EQ(e->rdsSyncState->writeIndex.Observe(), 96);
    // The I/O side points straight into the engine's affinity table, so a change to that entry is
    // visible there without copying.
    EXPECT_EQ(e->ioSettings->affinity, &e->affinityOther[Common::kAffinityRdsIo].setting);
    // Copied out now because rdsSync cannot be reached after the reset. Once the thread is joined
    // the handle serves only as a key for the registry lookup.
    const pthread_t h = e->rdsSync->Handle();
    e.reset();  // joins the thread and forgets its registration
    EXPECT_FALSE(ThreadRegistry::Contains(h));
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, ScreenUpdateFollowsProcessorCount) {
    ScopedChdir cd(dir.path());
    // 2 and 3 sit on either side of the limit: up to two processors give 1, more give 0.
    const int counts[] = {1, 2, 3, 16};
    for (int n : counts) {
        detect_cpu_with_count(n, false);
        // EXPECT below, not ASSERT: an early return would skip the detect_cpu() at the end.
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
        EXPECT_EQ(e->engineSettings.screenUpdateAuto, n <= 2 ? 1 : 0) << n;
    }
    // The forced count is process-wide. Without this call later code in the same process would go
    // on seeing 16 processors.
    detect_cpu();
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, ProgramPathsResolvedForTheInstance) {
    ScopedChdir cd(dir.path());
    InstanceDescriptor d;
    d.instanceNumber = 2;
    d.wantsCodecLink = false;
    std::unique_ptr<Common> e(new ModelCommon(nullptr, &d));
    EXPECT_TRUE(e->paths.resolved);
    EXPECT_EQ(e->paths.instance, 2);
}

ORLAVEX_LABELS("threads");
TEST_F(CommonTest, LowLatencyEngineWhenEnabled) {
    ScopedChdir cd(dir.path());
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    EXPECT_EQ(e->frameworkA, nullptr);
    // Adds the path to an engine that was built without it, with the process-wide switch still
    // off.
    e->CreateLowLatencyEngine();
    EXPECT_NE(e->frameworkA, nullptr);
    EXPECT_NE(e->chainA, nullptr);
    // With the process-wide switch on, the constructor builds the low-latency path itself.
    engine_low_latency_enabled.store(true);
    std::unique_ptr<Common> e2(new ModelCommon(nullptr, nullptr));
    // Switched off before the first ASSERT, because a failing one returns at once and this
    // fixture's TearDown does not reset the switch; later engines would then get the low-latency
    // path too.
    engine_low_latency_enabled.store(false);
    ASSERT_NE(e2->frameworkA, nullptr);
    ASSERT_NE(e2->chainA, nullptr);
    EXPECT_TRUE(e2->chainA->created);
    // Two engines are alive here, so this also shows that the framework belongs to the one that
    // built it.
    EXPECT_EQ(e2->frameworkA->engine, e2.get());
}

}  // namespace
