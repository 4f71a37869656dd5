// The self-test in the running main framework: switched on from a non-real-time thread, it
// sends its sequence on all four output streams from the collect loop and measures the chain's
// input at stages 2 and 3; a sequence sent by another processor into the input starts a report
// in the instance folder, which the end of the sending step writes out.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include "audio_io/io_settings.h"
#include "dsp/selftest/self_test.h"
#include "dsp/selftest/self_test_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/aligned.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

std::string report_in(const std::string& folder) {
    std::string found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name).rfind("SelfTest_", 0) == 0) found = folder + "/" + e->d_name;
        closedir(d);
    }
    return found;
}

TEST(SelfTestFramework, SendsOnEveryStreamMeasuresAndReportsInTheInstanceFolder) {
    FftUser fft;
    testsupport::TempDir instance;
    ProcessingChain chain;
    auto fw = std::make_unique<Framework>();
    std::unique_ptr<IoSettings> io{new IoSettings(false)};
    io->normalOutputEnabled = 0;
    io->dsoEnabled = 0;
    io->streamingEnabled = false;
    fw->ioSettings = io.get();
    BlockParams p = params_48k(10);
    p.oversample_factor = p.ring_factor;
    fw->pending_params = p;
    fw->worker_count = 0;
    fw->output_gain = 1.0f;
    fw->fm_switch = 1;  // the transmitter streams are collected too
    fw->chain = &chain;
    fw->self_test_settings.SetRoot(instance.path().c_str());
    ASSERT_TRUE(fw->SetSelfTestSwitches(true, true));
    SelfTest* st = fw->self_test.load();
    ASSERT_NE(st, nullptr);

    // The other processor: its stream 0 sends step 1 (marker, 1,500 Hz tone, silence) and on.
    SelfTestSettings remoteSettings;
    std::unique_ptr<SelfTest> remote{new SelfTest(&remoteSettings)};
    const int frames = 3 * 48000;
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames)), outL, outR;
    for (int at = 0; at < frames; at += 480) {
        ASSERT_TRUE(remote->GenerateBlock(0, 480, 480, 10, 48000.0f, 2));
        for (int i = 0; i < 480; ++i) {
            l[size_t(at + i)] = remote->test_block[i];
            r[size_t(at + i)] = remote->test_block[SelfTest::kPlaneFloats + i];
        }
    }
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
    EXPECT_GT(st->measured_blocks.load(), 100);
    for (int s = 0; s < SelfTest::kStreams; ++s) EXPECT_EQ(st->step[s], 2) << "stream " << s << " is past step 1";
    EXPECT_EQ(st->last_code, 1) << "step 1 recognised in the input";
    std::string path;
    ASSERT_TRUE(testsupport::wait_until([&] {
        path = report_in(instance.path());
        return !path.empty() && testsupport::read_file(path).find("=====\n") != std::string::npos;
    })) << "no report in " << instance.path();
    EXPECT_EQ(testsupport::read_file(path).rfind("Varnok Orlavex 10.11 Automatic Self Test ", 0), 0u);
    // Switched off, the object stays.
    ASSERT_TRUE(fw->SetSelfTestSwitches(false, false));
    EXPECT_EQ(fw->self_test.load(), st);
}

// A self-test object or test block that cannot be allocated leaves the self-test off, with the
// allocation message.
TEST(SelfTestFramework, FailedAllocationLeavesItOff) {
    for (size_t failing : {size_t(0), size_t(2 * SelfTest::kPlaneFloats * sizeof(float))}) {
        static size_t fail_size;
        fail_size = failing;
        auto fw = std::make_unique<Framework>();
        set_aligned_alloc_probe(
            [](size_t size, void*) { return fail_size == 0 ? size >= sizeof(SelfTest) : size == fail_size; }, nullptr);
        testing::internal::CaptureStderr();
        const bool on = fw->SetSelfTestSwitches(true, true);
        set_aligned_alloc_probe(nullptr, nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(on) << failing;
        EXPECT_EQ(fw->self_test.load(), nullptr);
        EXPECT_EQ(fw->self_test_settings.send.load(), 0);
        EXPECT_EQ(fw->self_test_settings.check.load(), 0);
        EXPECT_NE(err.find("Memory allocation of size"), std::string::npos) << err;
    }
}

}  // namespace
