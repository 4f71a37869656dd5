// A programme that starts with the processor, as a playout system connected to the JACK
// edition plays at once: the probe links itself to the program's ports as soon as they appear
// and plays from its next period on, so the programme reaches the program's first captures.
// It must come out of the Normal output whole, from its first frame, at one latency, and the
// program must report no lost audio. (The route's start had realigned its input one pass after
// the first frames, throwing away the period captured meanwhile, and rebuilt the Normal output's
// stream after it had begun to play: the first block came out, then silence, then the programme
// from a later frame at a longer latency, and nothing said so.)
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr float kHeard = 1e-6f;  // check_from_first_sample's threshold

// The first frame of x above the threshold, -1 when none.
int first_above(const std::vector<float>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > kHeard) return int(i);
    return -1;
}

// The server's period: the main path's hop at 48 kHz, so that each capture is one block's worth.
constexpr int kPeriod = 2048;

class ProgrammeAtStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

TEST_F(ProgrammeAtStart, ComesOutWholeFromItsFirstFrame) {
    constexpr int kFrames = 3 * kRate;
    // Noise inside the audio band, so that the plain I/O path passes it unchanged.
    const auto signal = e2e::low_passed(seeded_noise(2, kFrames, 4711), kRate, 10000.0);
    e2e::JackEditionRun run;
    run.name = "orlavex_jack_atstart";
    run.probeName = "atstart_probe";
    ASSERT_TRUE(run.Start(kRate, kPeriod, kFrames, e2e::kPlainSettings));
    // Linked as soon as the program's last port exists (a link fails until the program's client
    // is active): not after the program connected itself to the graph, as the other runs wait.
    ASSERT_TRUE(run.probe->WaitForPort(run.Port("low_r"), 20000)) << run.program.Err();
    ASSERT_TRUE(testsupport::wait_until([&] { return bool(run.ConnectProbe()) || !run.program.Alive(); }, 20000ms));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    run.probe->Play(signal);
    run.WatchRecording(kFrames, kFrames, std::chrono::seconds(30));
    ASSERT_EQ(run.probe->Recorded(), kFrames) << run.program.Err();
    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    const int start = first_above(signal[0]);
    for (int ch = 0; ch < 2; ++ch) {
        const e2e::FirstSampleCheck check =
            e2e::check_from_first_sample(signal[size_t(ch)], run.probe->Record(ch), kFrames, kRate, kHeard);
        std::printf("channel %d: %s\n", ch, check.Describe().c_str());
        ASSERT_GE(check.firstHeard, 0) << "the Normal output stayed silent";
        ASSERT_GE(check.lag, 0) << check.Describe();
        // The first frame heard is the programme's first frame: nothing before it was lost.
        EXPECT_EQ(check.firstHeard - check.lag, start) << check.Describe();
        // From there to the end the programme at that one latency. The plain path changes no
        // sample (its rings hold the frames scaled by a power of two, exactly), so what differs
        // is float rounding, far under -80 dB; a period lost, repeated or moved after the first
        // makes its quarter second's error about 0 dB.
        EXPECT_LE(check.errorDb, -80.0) << check.Describe();
        EXPECT_LE(check.worstQuarterDb, -80.0) << check.Describe();
        EXPECT_GE(check.compared, kFrames - check.firstHeard) << check.Describe();
    }
}

}  // namespace
