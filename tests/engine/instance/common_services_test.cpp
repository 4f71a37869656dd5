#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio_io/io_settings.h"
#include "platform/aligned.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "engine/instance/engine_markers.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/low_latency/low_latency_feed.h"
#include "engine/frameworks/processing_chain.h"
#include "dsp/common/work_context.h"
#include "support/test_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORLAVEX_SANITIZED 1
#else
#define ORLAVEX_SANITIZED 0
#endif
#if ORLAVEX_SANITIZED
// The sanitizer runtime's count of the bytes handed out and not yet freed (GCC ships no header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ORLAVEX_LEAK_CHECKED 1
#else
#define ORLAVEX_LEAK_CHECKED 0
#endif

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

class EngineServices : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
    }
    void TearDown() override {
        set_aligned_alloc_probe(nullptr, nullptr);
        engine_low_latency_enabled.store(false);
        cd.reset();
        release_fft_specs();
    }
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
};

// The suite keeps a process of its own in the sanitizer runs: its teardown round reads the
// allocator's byte count over rounds of engine builds, and under AddressSanitizer that count keeps
// moving after tests that run two workers have run in the same process.
ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, PathsWithAndWithoutFolderAndName) {
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    EXPECT_STREQ(e->basePath, "orlavex");
    EXPECT_STREQ(e->uploadFolder, "orlavex.upload/");
    EXPECT_STREQ(e->tlsFile, "orlavex.tls");
    std::strcpy(e->instanceFolder, "/srv/air");
    std::strcpy(e->programName, "studio2");
    e->SetPathsAndDefaultTexts();
    EXPECT_STREQ(e->basePath, "/srv/air/.studio2");
    EXPECT_STREQ(e->uploadFolder, "/srv/air/.studio2.upload/");
    EXPECT_STREQ(e->tlsFile, "/srv/air/.studio2.tls");
    EXPECT_EQ(e->restartRequest.load(), 1);
    // Long inputs are cut, never overrun.
    std::memset(e->instanceFolder, 'a', 255);
    e->instanceFolder[255] = '\0';
    e->SetPathsAndDefaultTexts();
    EXPECT_EQ(std::strlen(e->basePath), 255u);
    EXPECT_EQ(std::strlen(e->tlsFile), 255u);
}

// A processor count that the system could not tell counts as one processor.
ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, UnknownProcessorCountIsNotMulticore) {
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    const int32_t saved = processor_count;
    processor_count = -1;
    e->SetPathsAndDefaultTexts();
    EXPECT_FALSE(e->multicoreMachine);
    e->PlanSampleRates(48000.0f);
    EXPECT_FALSE(e->multicoreMachine);
    EXPECT_FALSE(e->plan.flags.multicore);
    processor_count = 4;
    e->SetPathsAndDefaultTexts();
    EXPECT_TRUE(e->multicoreMachine);
    processor_count = saved;
}

ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, ResetKeepsScaInputTwoAndBufferSizesUnlessFull) {
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    Common::PlanSettings& p = e->planSettings;
    EXPECT_FLOAT_EQ(p.sca1Frequency, 67000.0f);
    EXPECT_FLOAT_EQ(p.sca2Frequency, 92000.0f);
    EXPECT_FLOAT_EQ(e->entry.spikePreemphasisTime.load(), 15.0f);
    EXPECT_EQ(p.input2Mode, 2);
    p.sca1On = 1;
    p.input2Mode = 4;
    p.dsoBufferSize = 0.01f;
    p.lqllBufferSize = 0.01f;
    e->entry.outputGain = 2.0f;
    e->engineSettings.bypass = 1;
    e->ResetEngineSettings(false);
    EXPECT_EQ(p.sca1On, 1);
    EXPECT_EQ(p.input2Mode, 4);
    EXPECT_FLOAT_EQ(p.dsoBufferSize, 0.01f);
    EXPECT_FLOAT_EQ(e->entry.outputGain.load(), 1.0f);
    EXPECT_EQ(e->engineSettings.bypass, 0);
    e->ResetEngineSettings(true);
    EXPECT_EQ(p.sca1On, 0);
    EXPECT_EQ(p.input2Mode, 2);
    EXPECT_FLOAT_EQ(p.dsoBufferSize, 1.0f);
    EXPECT_FLOAT_EQ(p.lqllBufferSize, 0.08f);
    EXPECT_FLOAT_EQ(p.scaLowpass, 7000.0f);
}

ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, StreamSettingsReachTheIoSettings) {
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    Common::EngineSettings& s = e->engineSettings;
    s.dsoBufferSize = -5;
    s.lqllBufferSize = 7;
    s.input2Enabled = 1;
    s.lqllEnabled = 1;
    s.dsoEnabled = 1;
    e->streamStatus.flag = 0;
    e->streamStatus.value = 9;
    e->UpdateStreamSettings();
    EXPECT_EQ(e->ioSettings->dsoBufferSize, 0);
    EXPECT_EQ(e->ioSettings->lqllBufferSize, 7);
    EXPECT_EQ(e->ioSettings->input2Enabled, 1);
    EXPECT_EQ(e->ioSettings->lqllEnabled, 1);
    EXPECT_EQ(e->ioSettings->dsoEnabled, 1);
    EXPECT_EQ(e->streamStatus.flag, 1);
    EXPECT_EQ(e->streamStatus.value, 0);
    e->instanceHold = true;
    e->UpdateStreamSettings();
    EXPECT_EQ(e->ioSettings->input2Enabled, 0);
    EXPECT_EQ(e->ioSettings->lqllEnabled, 0);
    EXPECT_EQ(e->ioSettings->dsoEnabled, 1);
}

ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, InternalRateRequest) {
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    Common::EngineSettings& s = e->engineSettings;
    s.startupCounter = Common::kStartupCounterIdle;
    s.startupLimit = 1234;
    e->SetInternalRate();
    EXPECT_EQ(s.startupLimit, 1234);  // the idle mark leaves it alone
    struct {
        float configured;
        int32_t expected;
    } cases[] = {{-1.0f, 192000}, {44100.0f, 176400}, {1000.0f, 48000}, {480001.0f, 1920000}, {480000.9f, 1920003}};
    for (const auto& c : cases) {
        s.startupCounter = 5;
        e->planSettings.internalRate = c.configured;
        e->SetInternalRate();
        EXPECT_EQ(s.startupLimit, c.expected) << c.configured;
        EXPECT_EQ(s.startupCounter, 0);
    }
    // The main path counts frames up to the request.
    s.startupLimit = 48000;
    s.startupCounter = 47998;
    std::vector<float> block(2 * 10, 0.0f);
    e->ProcessInputBlock(block.data(), true, 10, nullptr, 48000.0f);
    EXPECT_EQ(s.startupCounter, 48000);
}

ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, OutputGainPresetReachesBothChains) {
    engine_low_latency_enabled.store(true);
    std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    ASSERT_NE(e->chainA, nullptr);
    e->outputGainTracking = true;
    e->inputLevel = 0.5f;
    e->planSettings.preAmp = 2.0f;
    e->agcTarget = 16384.0f;
    e->UpdateOutputGain(false);
    EXPECT_FLOAT_EQ(e->presetGain, 0.01f * 16384.0f / 32768.0f);
    e->inputLevel = 0.0f;  // a silent input clamps at 0.01
    e->UpdateOutputGain(true);
    EXPECT_FLOAT_EQ(e->presetGain, 0.01f);
    e->outputGainTracking = false;
    e->inputLevel = 1.0f;
    e->UpdateOutputGain(false);
    EXPECT_FLOAT_EQ(e->presetGain, 0.01f);
}

// Fails the n-th aligned allocation from now (never the FFT work arena: the engine stops the
// process without it).
struct FailNth {
    std::atomic<int> seen{0};
    int failAt = -1;
    std::atomic<int> failed{0};
    // When counting (failAt -1): the size of every allocation, in order.
    std::mutex sizesMutex;
    std::vector<size_t> sizes;
};

bool fail_nth(size_t size, void* context) {
    auto* f = static_cast<FailNth*>(context);
    if (size == size_t(kWorkArenaBytes)) return false;
    if (f->failAt < 0) {
        std::lock_guard<std::mutex> lock(f->sizesMutex);
        f->sizes.push_back(size);
    }
    if (f->seen.fetch_add(1) == f->failAt) {
        f->failed.fetch_add(1);
        return true;
    }
    return false;
}

// Bytes of heap in use. A sanitizer's allocator keeps freed blocks back from reuse, so there its
// own count of the bytes not yet freed stands in for the C library's.
size_t heap_in_use() {
#if ORLAVEX_SANITIZED
    return __sanitizer_get_current_allocated_bytes() + aligned_zeroed_bytes_mapped();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + aligned_zeroed_bytes_mapped();
#endif
}

// Builds and destroys an engine while the n-th aligned allocation fails.
void build_failing_at(int n, int& failed, bool& reported) {
    FailNth f;
    f.failAt = n;
    set_aligned_alloc_probe(&fail_nth, &f);
    testing::internal::CaptureStderr();
    {
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    }
    set_aligned_alloc_probe(nullptr, nullptr);
    {
        const std::string said = testing::internal::GetCapturedStderr();
        reported = said.find("Memory allocation of size") != std::string::npos;
    }
    failed = f.failed.load();
}

class PartlyBuiltEngine : public EngineServices, public ::testing::WithParamInterface<int> {};

// Shards that share the tried allocations of one engine build (each within the test time limit).
constexpr int kEngineShards = 8;

// The allocations to fail: the first and the last of each size. Equal sizes are the same buffer
// of blocks of one kind (the bands of a compressor, the blocks of each worker); the first and the
// last of them cover the teardown of such a block at both ends of its owner's list, and every
// buffer of another size is tried on its own. (Every allocation, tried in a child that builds a
// whole engine, grew with the square of the engine.)
std::vector<int> allocations_to_fail(const std::vector<size_t>& sizes) {
    std::map<size_t, std::pair<int, int>> ends;
    for (int i = 0; i < int(sizes.size()); ++i) {
        auto [it, fresh] = ends.try_emplace(sizes[size_t(i)], i, i);
        if (!fresh) it->second.second = i;
    }
    std::vector<int> chosen;
    for (const auto& [size, e] : ends) {
        chosen.push_back(e.first);
        if (e.second != e.first) chosen.push_back(e.second);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// An engine whose construction ran short of memory at any one allocation is torn down without
// touching a missing part and frees everything it did get exactly once: a double free or a use
// of a freed or missing part crashes the child, and under AddressSanitizer the leak checker finds
// anything left unfreed (the heap's byte count is no measure: it moves with the allocator's state).
// The shards share the allocations between them.
ORLAVEX_LABELS("threads_elsewhere");
TEST_P(PartlyBuiltEngine, TearsDownCleanly) {
    constexpr int kShards = kEngineShards;
    const int shard = GetParam();
    // Every allocation fresh from the allocator (none handed back from the sanitizer builds'
    // kept blocks), so that the children's byte counts and leak checks see each one.
    struct FreshBlocks {
        bool was = aligned_keep_freed(false);
        ~FreshBlocks() { aligned_keep_freed(was); }
    } fresh;
    {
        // Warm-up: first-use tables and lazily built statics.
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    }
    FailNth counter;
    set_aligned_alloc_probe(&fail_nth, &counter);
    {
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    }
    set_aligned_alloc_probe(nullptr, nullptr);
    const int total = counter.seen.load();
    ASSERT_GT(total, 10);
    ASSERT_EQ(int(counter.sizes.size()), total);
    const std::vector<int> tried = allocations_to_fail(counter.sizes);
    // The children build a whole engine each. Freed heap pages handed back to the system, and large
    // blocks mapped afresh, spare every child the copy of the parent's pages it writes to.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    // Under AddressSanitizer a child costs several times as much: it tries every second of the
    // chosen allocations in build order (the even ones), the plain build all of them, or the odd
    // ones when ORLAVEX_TEARDOWN_TRIES says so; "all" has every build try all of them (the test
    // command's address-checked run, which alone runs these tests).
    const char* share = std::getenv("ORLAVEX_TEARDOWN_TRIES");
    const bool odd = !ORLAVEX_SANITIZED && share && std::strcmp(share, "odd") == 0;
    const bool all = share && std::strcmp(share, "all") == 0;
    const size_t stride = !all && (ORLAVEX_SANITIZED || odd) ? 2 : 1;
    for (size_t j = size_t(shard) * stride + (odd ? 1 : 0); j < tried.size(); j += size_t(kShards) * stride) {
        const int n = tried[j];
        // Some allocations are fatal by design (the scratch pool, the rate converters' spectrum,
        // the loudness table: the message is printed and the process ends), so every try runs in
        // a child process; the engine's threads are all joined here, so the fork is clean.
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Zero-page buffers are outside the allocator's count: they are counted apart.
            const size_t mappedBefore = aligned_zeroed_bytes_mapped();
#if ORLAVEX_LEAK_CHECKED
            const size_t heldBefore = __sanitizer_get_current_allocated_bytes();
#endif
            int failed = 0;
            bool reported = false;
            build_failing_at(n, failed, reported);
            if (failed == 1 && !reported) _exit(3);
            if (aligned_zeroed_bytes_mapped() != mappedBefore) _exit(5);
#if ORLAVEX_LEAK_CHECKED
            // The allocator's exact count of the bytes in use tells whether anything stayed; only
            // then does the leak checker scan the memory (slow) for what is no longer reachable.
            if (__sanitizer_get_current_allocated_bytes() > heldBefore &&
                __lsan_do_recoverable_leak_check() != 0)
                _exit(4);
#endif
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "failing allocation " << n << " crashed the teardown";
        const int code = WEXITSTATUS(status);
        EXPECT_NE(code, 3) << "failing allocation " << n << " was not reported";
        EXPECT_NE(code, 4) << "failing allocation " << n << " leaked (the leak report is above)";
        EXPECT_NE(code, 5) << "failing allocation " << n << " left zero-page buffers mapped";
        EXPECT_TRUE(code == 0 || code == 1) << "failing allocation " << n << ": exit " << code;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, PartlyBuiltEngine, ::testing::Range(0, kEngineShards));

// The low-latency parts go too, after their threads have stopped.
ORLAVEX_LABELS("threads own_process");
TEST_F(EngineServices, EngineWithLowLatencyPathTearsDownCleanly) {
    engine_low_latency_enabled.store(true);
    {
        std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
    }
    // Growing tables of the first rounds settle; a leak grows in every round.
    bool settled = false;
    for (int round = 0; round < 16 && !settled; ++round) {
        const size_t before = heap_in_use();
        for (int threads : {0, 2}) {
            std::unique_ptr<Common> e(new ModelCommon(nullptr, nullptr));
            ASSERT_NE(e->lowLatency, nullptr);
            e->planSettings.cpuThreadsLqll = threads;
            for (int n = 0; n < 1000; ++n) e->ProcessLowLatency(n == 0, 1.0f, 0.0f, 48000.0f, 48000.0f);
        }
        settled = heap_in_use() <= before;
    }
    EXPECT_TRUE(settled);
}

}  // namespace
