// The codec core: its share of the process-wide FFT table, and the placement of its logger's
// writer thread.
#include "codec/control/quillex_core.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <memory>
#include <vector>

#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_registry.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

int specs_made = 0;
FftSpec* counting_maker(int order) {
    ++specs_made;
    return fft_spec_create(order);
}

// Two cores hold one table: built by the first, kept while either lives, freed with the last.
TEST(QuillexCoreFft, TwoCoresShareThePlatformTable) {
    ASSERT_EQ(fft_users, 0) << "another holder would hide the building and freeing";
    FftSpec* (*const maker)(int) = fft_spec_maker;
    fft_spec_maker = counting_maker;
    specs_made = 0;
    auto a = std::make_unique<QuillexCore>(192000, 2040);
    const FftSpec* spec9 = codec_fft_spec(9);
    ASSERT_NE(spec9, nullptr);
    EXPECT_EQ(specs_made, 16);
    auto b = std::make_unique<QuillexCore>(192000, 2040);
    EXPECT_EQ(specs_made, 16);
    EXPECT_EQ(fft_users, 2);
    EXPECT_EQ(codec_fft_spec(9), spec9);
    EXPECT_EQ(codec_fft_spec(16), fft_plan_of_order(16));
    EXPECT_EQ(codec_fft_spec(0), nullptr);
    EXPECT_EQ(codec_fft_spec(17), nullptr);
    // A work buffer fits the largest order's transform.
    uint8_t* work = ipp_malloc();
    ASSERT_NE(work, nullptr);
    std::vector<float> signal(65536 + 2, 0.0f), spectrum(65536 + 2, 0.0f);
    signal[0] = 1.0f;
    EXPECT_EQ(fft_forward(codec_fft_spec(16), signal.data(), spectrum.data(), work), kFftOk);
    EXPECT_EQ(spectrum[2 * 1000], 1.0f);
    ipp_free(work);
    a.reset();
    EXPECT_EQ(codec_fft_spec(9), spec9);
    b.reset();
    EXPECT_EQ(fft_users, 0);
    EXPECT_EQ(codec_fft_spec(9), nullptr);
    fft_spec_maker = maker;
}

// The CPUs a thread may run on, read back by its kernel id.
cpu_set_t cpus_of(pthread_t thread) {
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(thread_kernel_id(thread), sizeof set, &set);
    return set;
}

TEST(QuillexCorePlacement, MaskAndPriorityCodeReachTheWriter) {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    {
        // Mask 0: the writer stays where it started.
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        core->Settings().SetInt(QuillexIntKey::LoggerPriority, 0);
        core->ApplyLoggerPlacement();
        EXPECT_EQ(core->CpuPlacementSetting(), 0u);
        cpu_set_t w = cpus_of(core->Log().WriterHandle());
        EXPECT_TRUE(CPU_EQUAL(&w, &mine));
    }
    // The lowest CPU this test may use (CPU 0 on an unrestricted machine: mask 0x1).
    int lowest = 0;
    while (lowest < 31 && !CPU_ISSET(lowest, &mine)) ++lowest;
    ASSERT_TRUE(CPU_ISSET(lowest, &mine));
    auto core = std::make_unique<QuillexCore>(192000, 2040);
    core->Settings().SetInt(QuillexIntKey::CpuMask, int32_t(1u << lowest));
    core->ApplyLoggerPlacement();
    EXPECT_EQ(core->CpuPlacementSetting(), uint64_t(1u << lowest));
    const pthread_t writer = core->Log().WriterHandle();
    cpu_set_t w = cpus_of(writer);
    EXPECT_EQ(CPU_COUNT(&w), 1);
    EXPECT_TRUE(CPU_ISSET(lowest, &w));
    // The default code 0x80000514: SCHED_IDLE at nice 0 where permitted, else the message once.
    const int policy = sched_getscheduler(thread_kernel_id(writer));
    if (policy != SCHED_IDLE) {
        EXPECT_TRUE(priority_warning_printed(PriorityWarning::Permission)) << policy;
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(thread_kernel_id(writer))), 0);
    // The logger still writes from there.
    struct Count {
        static void Take(int32_t, const char*, uintptr_t c) { ++*reinterpret_cast<int*>(c); }
    };
    int taken = 0;
    QuillexLogSetup setup(*core);
    setup.UseFunction(&Count::Take, reinterpret_cast<uintptr_t>(&taken));
    core->Log().Log(QuillLogger::kWarning, "placed");
    core->Log().Stop();
    EXPECT_EQ(taken, 1);
}

}  // namespace
