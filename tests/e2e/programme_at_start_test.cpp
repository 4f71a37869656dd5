// A programme that starts with the processor, as a playout system connected to the JACK
// edition plays at once: the probe links itself to the program's ports as soon as they appear
// and plays from its next period on, so the programme reaches the program's first captures.
// The Normal output must carry it whole from its first frame at one latency, and the program
// must report no lost audio. The start had lost it three ways, none reported: the route drained
// and realigned its input one pass after the first frames, throwing away the period captured
// meanwhile; it built the Normal output's stream a second time after it had begun to play,
// moving the latency by two periods; and the main path's first block, written before the stream
// was placed, played its look-ahead as a faint block two periods before the programme.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
// The server's period: the main path's hop at 48 kHz, so that each capture is one hop.
constexpr int kPeriod = 2048;
constexpr int kFrames = 3 * kRate;

struct StartCase {
    const char* name;
    bool plain;  // the plain I/O path (compared sample for sample), else the factory state
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// A period of silence (below 10^-4, where the factory chain's output of silence stays) from
// the Normal output's first heard frame on: the noise never pauses, so such a stretch is
// programme lost or a latency that moved.
bool gap_after_onset(const std::vector<float>& x, size_t& onset, size_t& gapAt) {
    constexpr float kSilent = 1e-4f;
    onset = x.size();
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > kSilent) {
            onset = i;
            break;
        }
    size_t quiet = 0;
    for (size_t i = onset; i < x.size(); ++i) {
        quiet = std::fabs(x[i]) <= kSilent ? quiet + 1 : 0;
        if (quiet >= size_t(kPeriod)) {
            gapAt = i + 1 - quiet;
            return true;
        }
    }
    return false;
}

class ProgrammeAtStart : public ::testing::TestWithParam<StartCase> {
protected:
    // One server for the cases (a test process reaches only the first server it talks to).
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    static std::unique_ptr<JackServer> server;
};
std::unique_ptr<JackServer> ProgrammeAtStart::server;

TEST_P(ProgrammeAtStart, ComesOutWholeFromItsFirstFrame) {
    const StartCase c = GetParam();
    // Noise inside the audio band, so that the plain I/O path passes it unchanged.
    const auto signal = e2e::low_passed(seeded_noise(2, kFrames, 4711), kRate, 10000.0);
    e2e::JackEditionRun run;
    run.name = std::string("orlavex_jack_atstart_") + c.name;
    run.probeName = std::string("atstart_probe_") + c.name;
    run.server = std::move(server);
    ASSERT_TRUE(run.Start(kRate, kPeriod, kFrames, c.plain ? e2e::kPlainSettings : ""));
    // Linked as soon as the program's last port exists (a link fails until the program's client
    // is active), not once the program has connected itself to the graph as the other runs wait.
    const bool linked = run.probe->WaitForPort(run.Port("low_r"), 20000) &&
                        testsupport::wait_until([&] { return bool(run.ConnectProbe()) || !run.program.Alive(); }, 20000ms);
    if (linked && run.program.Alive()) {
        run.probe->Play(signal);
        run.WatchRecording(kFrames, kFrames, std::chrono::seconds(30));
        EXPECT_EQ(run.probe->Recorded(), kFrames) << run.program.Err();
        run.QuitAndCheck();
    }
    server = std::move(run.server);
    ASSERT_TRUE(linked && run.probe->Recorded() == kFrames) << run.program.Err();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& record = run.probe->Record(ch);
        size_t onset = 0, gapAt = 0;
        EXPECT_FALSE(gap_after_onset(record, onset, gapAt))
            << "channel " << ch << ": first heard at frame " << onset << ", silent from frame " << gapAt;
        ASSERT_LT(onset, record.size()) << "the Normal output stayed silent";
        if (!c.plain) continue;
        const e2e::FirstSampleCheck check = e2e::check_from_first_sample(signal[size_t(ch)], record, kFrames, kRate);
        std::printf("channel %d: %s\n", ch, check.Describe().c_str());
        ASSERT_GE(check.lag, 0) << check.Describe();
        // The first frame heard is the programme's first (its first above the threshold, the
        // signal fading in): nothing before it was lost.
        int start = 0;
        while (start < kFrames && std::fabs(signal[size_t(ch)][size_t(start)]) <= 1e-6f) ++start;
        EXPECT_EQ(check.firstHeard - check.lag, start) << check.Describe();
        // From there to the end the programme at that one latency. The plain path changes no
        // sample (its rings hold the frames scaled by a power of two, exactly), so what differs
        // is float rounding, far under -80 dB; a period lost, repeated or moved makes its quarter
        // second's error about 0 dB.
        EXPECT_LE(check.errorDb, -80.0) << check.Describe();
        EXPECT_LE(check.worstQuarterDb, -80.0) << check.Describe();
        EXPECT_GE(check.compared, kFrames - check.firstHeard) << check.Describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ProgrammeAtStart,
                         ::testing::Values(StartCase{"plain", true}, StartCase{"factory", false}),
                         [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

}  // namespace
