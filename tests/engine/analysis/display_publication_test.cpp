// What the displays read, the audio threads publish without a lock or an allocation: the engine
// runs the factory chain with the display-feeding blocks on (the legacy AGC, the first multiband
// compressor, the highs enhancer, the repair's hole filler and dadiruzadud, the dehummer, the FM
// hiss removal)
// while a display thread reads every meter record, every history ring, the spectrum records and
// the multiband compressor's band tables, as the window and the web pages do. This test program
// replaces operator new and (in the plain build) pthread_mutex_lock and the read-write locks with
// counters for the threads marked as audio threads (the processing workers, their job threads,
// the collect thread and the thread that feeds the engine as a device callback does); the aligned
// allocations are counted through the allocation probe. The thread-checked build runs the same
// test for the data races between the writers and the display thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "dsp/common/spectrum_record.h"
#include "dsp/multiband/multiband3.h"
#include "engine/analysis/analysis_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/aligned.h"
#include "platform/audio_thread.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "audio_thread_counters.h"
#include "support/test_support.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

// The display thread: every 20 ms it reads what the window's and the web pages' displays read.
struct DisplayReader {
    explicit DisplayReader(Common& e) : engine(e), thread([this] { Run(); }) {}
    ~DisplayReader() {
        stop.store(true);
        thread.join();
    }
    void Run() {
        std::vector<float> row(Multiband3::kFftRow);
        while (!stop.load()) {
            if (AnalysisBlock* a = engine.analysis)
                for (MeterHistory& r : a->records) {
                    float v[4];
                    r.Collect(3, true, v);
                }
            if (History* h = engine.history)
                for (int i = 0; i < History::kRingCount; ++i)
                    if (OldSamples* ring = h->Ring(i)) {
                        ring->watch.MarkRead();
                        OldSamples::ReadGuard g(*ring, 0);
                        for (int k = 0; k < g.length(); k += 97) sum += g.At(k);
                    }
            if (ProcessingChain* c = engine.chainB) {
                for (SpectrumRecord* s : {c->highsSpectrum, c->holeSpectrum, c->pnrSpectrum, c->micPnrSpectrum})
                    if (s) {
                        s->watch.MarkRead();
                        const int newest = (s->frameCounter.load(std::memory_order_acquire) - 1) & (SpectrumRecord::kFrames - 1);
                        for (int i = 0; i < SpectrumRecord::kFrameFloats; i += 11) sum += s->FrameValue(0, newest, i);
                        sum += s->Peak(0, newest);
                    }
                if (Multiband3* mb = c->blocks.multibandCompressor1)
                    for (int b = 0; b < Multiband3::kBands; ++b) {
                        tablesRead += mb->CopyBandWeights(b, row.data(), static_cast<int>(row.size())) ? 1 : 0;
                        mb->CopyBandFlatGains(b, row.data(), static_cast<int>(row.size()));
                    }
            }
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    Common& engine;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<int> tablesRead{0};  // read by the test while this thread runs
    double sum = 0.0;
    std::thread thread;
};

ORLAVEX_LABELS("threads");
TEST(DisplayPublication, AudioThreadsTakeNoLockAndAllocateNothingWhileTheDisplaysRead) {
    detect_cpu();
    init_fft_specs();
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    {
        std::unique_ptr<ModelCommon> engine(new ModelCommon(nullptr, nullptr));
        ASSERT_NE(engine->frameworkB, nullptr);
        ASSERT_NE(engine->settings, nullptr);
        AudioSubchainSettings& s = *engine->settings;
        s.SetDefaults(true);
        s.agcCore.enabled = 1;
        s.agcCore.type = 1;
        s.multiband1.on = 1;
        s.highsEnhancer.on = 1;
        s.dadiruzadud.enabled = 1;
        s.fmHiss.on = 1;
        s.dehummer.on = 1;
        engine->engineSettings.allBassHighsEnabled = 1;

        // A tone that steps by 20 dB every half second on both channels, fed from this thread
        // in device-sized blocks.
        const int chunk = 480;
        std::vector<float> block(size_t(chunk) * 2);
        int fed = 0;
        auto next = std::chrono::steady_clock::now();
        auto feed = [&](int frames) {
            Framework* fw = engine->frameworkB;
            for (int done = 0; done < frames; done += chunk) {
                for (int i = 0; i < chunk; ++i) {
                    const int t = fed + i;
                    const float a = (t / 24000) % 2 ? 3276.8f : 327.68f;
                    block[2 * size_t(i)] = block[2 * size_t(i) + 1] = a * float(std::sin(2.0 * kPi * 1000.0 * t / kRate));
                }
                engine->ProcessInputBlock(block.data(), fed == 0, chunk, nullptr, kRate);
                fed += chunk;
                // As a device does: a block every 10 ms, once the engine has taken the ones before.
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (fw->blocks_collected.load() + 4 < fw->blocks_fed.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        };
        DisplayReader reader(*engine);
        // The start (the chain's first blocks, the rings grown to what the displays ask) may
        // allocate; what follows may not.
        feed(int(kRate));
        audio_counters::Counting counted;
        // The counters see this thread, marked by the engine's entry: one allocation, one lock.
        int* volatile one = new int(1);
        delete one;
        std::mutex probe;
        probe.lock();
        probe.unlock();
        ASSERT_EQ(counted.Allocations(), 1);
        if (audio_counters::kLocksCounted) {
            ASSERT_EQ(counted.Locks(), 1);
        }
        counted.Restart();
        const int roundsBefore = reader.rounds.load();
        feed(int(2 * kRate));
        counted.Stop();
        EXPECT_GT(reader.rounds.load() - roundsBefore, 5) << "the display thread did not read meanwhile";
        EXPECT_GT(engine->frameworkB->blocks_collected.load(), 0);
        EXPECT_EQ(counted.Allocations(), 0) << "allocations on the audio threads";
        if (audio_counters::kLocksCounted) {
            EXPECT_EQ(counted.Locks(), 0) << "locks taken on the audio threads";
        }
        // The displays had something to read. (The spectrum records stay empty here: their writers
        // run only with the records the settings layer gives them.)
        ProcessingChain* c = engine->chainB;
        ASSERT_NE(c, nullptr);
        ASSERT_NE(engine->history, nullptr);
        EXPECT_GT(engine->history->inputRings[0]->WriteIndex(), 0) << "the input ring stayed empty";
        EXPECT_GT(reader.tablesRead.load(), 0) << "no band table was read";
    }
    release_fft_specs();
}

}  // namespace
