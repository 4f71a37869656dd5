// Settings threads change the encoder while the modulator thread pulls groups: every group stays
// valid, texts change hands whole, and nothing waits for long.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_render.h"
#include "fmrds/rds_settings.h"
#include "rds_test_util.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

using rdstest::Encoder;

TEST(RdsConcurrency, SettersWhileTheModulatorRuns) {
    Encoder e(rdstest::kDec15Noon + 30, true);
    RDS& rds = e.rds();
    rds.SetPtynOn(1);
    rds.SetEonEnabled(1);
    std::atomic<bool> stop{false};
    std::thread settings([&] {
        for (int i = 0; !stop.load(); ++i) {
            rds.SetPi(0xC000 | (i & 0xFF));
            rds.SetPty(i & 31);
            rds.SetText(GroupPs, (i & 1) ? "FIRST/SECOND" : "<SCROLLING PS TEXT", i % 7 == 0, 0);
            rds.SetText(GroupRadioText, (i & 2) ? "\\+arA\\- \\+tiB\\-" : "PLAIN RADIOTEXT", i % 5 == 0, i % 3);
            rds.SetText(GroupPtyn, "PTYN", 0, 0);
            rds.SetTa(i % 11 == 0, nullptr);
            rds.SetEonPi(1, i % 266, 0x1000 + i);
            rds.SetEonPs(1, i % 266, "NETWORK");
            rds.SetEonTa(1, i % 266, i & 1);
            rds.QueueFreeGroup(i % 16, (i >> 4) & 1, i % 4, i, i * 3, i * 5);
            rds.SetAf(i % 25, i % 205);
            char live[65];
            int changed = 0;
            rds.GetLiveText(GroupRadioText, live, &changed);
        }
    });
    std::thread planner([&] {
        const double rates[] = {192000, 171000};
        for (int i = 0; !stop.load(); ++i) plan_rds_sample_rates(&e.engine, 0, 0, rates[i & 1]);
    });
    RdsMpxRenderer renderer(e.engine.settings, 9.0f, 5.0f);
    std::vector<float> out(65536);
    // Render for at least 400 ms and at least 30 groups (at 192 kHz a group takes 16,846 samples);
    // the deadline only bounds a badly overloaded machine.
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline &&
           (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(400) ||
            renderer.Bits().size() < 30 * 104))
        renderer.Render(out.data(), static_cast<int>(out.size()));
    stop = true;
    settings.join();
    planner.join();
    // the bit stream starts at a group boundary: every group in it is whole and checks
    const auto& bits = renderer.Bits();
    int groups = 0, invalid = 0;
    for (size_t at = 0; at + 104 <= bits.size(); at += 104, ++groups)
        invalid += !rdstest::group_from_bits(bits.data() + at).valid;
    EXPECT_GT(groups, 20);
    EXPECT_EQ(invalid, 0);
}
