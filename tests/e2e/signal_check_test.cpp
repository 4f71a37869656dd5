// The comparison of a recording with the played signal, on made-up recordings: it must find the
// latency and catch every way a live path breaks (lost samples, a jump, a gain, a gap).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("e2e");

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 4 * kRate;
constexpr int kLag = 777;

struct Damage {
    const char* name;
    std::function<void(std::vector<float>&)> apply;  // on the record, which holds the signal at kLag
    bool passes;
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class SignalCheckCases : public ::testing::TestWithParam<Damage> {};

TEST_P(SignalCheckCases, FindsTheLatencyAndJudgesTheRecord) {
    const auto signal = seeded_noise(1, kFrames, 99)[0];
    std::vector<float> record(kFrames + kRate, 0.0f);
    for (int i = 0; i < kFrames; ++i) record[static_cast<size_t>(kLag + i)] = signal[static_cast<size_t>(i)];
    GetParam().apply(record);
    const e2e::SignalCheck c = e2e::check_signal(signal, record, static_cast<int>(record.size()), kRate, kRate);
    ASSERT_FALSE(c.silent);
    EXPECT_EQ(c.lag, kLag) << c.Describe();
    const bool ok = c.errorDb <= -80.0 && c.longestZeroRun < 16 && c.compared >= 3 * kRate;
    EXPECT_EQ(ok, GetParam().passes) << c.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SignalCheckCases,
    ::testing::Values(
        Damage{"Intact", [](std::vector<float>&) {}, true},
        Damage{"TinyNoise", [](std::vector<float>& r) { for (auto& v : r) v += 1e-6f; }, true},
        Damage{"Gap", [](std::vector<float>& r) { for (int i = 0; i < 64; ++i) r[kLag + 2 * kRate + i] = 0.0f; },
               false},
        Damage{"OneSampleLost",
               [](std::vector<float>& r) { r.erase(r.begin() + kLag + 3 * kRate - 100); r.push_back(0.0f); }, false},
        Damage{"Gain", [](std::vector<float>& r) { for (auto& v : r) v *= 0.999f; }, false},
        Damage{"Click", [](std::vector<float>& r) { r[kLag + kRate + 5] += 0.05f; }, false}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(SignalCheck, NamesWhereTheLatencyStepped) {
    const auto signal = seeded_noise(1, kFrames, 99)[0];
    std::vector<float> record(kFrames + kRate, 0.0f);
    for (int i = 0; i < kFrames; ++i) record[static_cast<size_t>(kLag + i)] = signal[static_cast<size_t>(i)];
    // One period of stale audio played in the middle of the third second: all later audio comes
    // 256 frames later.
    const auto stale = seeded_noise(1, 256, 7)[0];
    record.insert(record.begin() + kLag + 2 * kRate + 100, stale.begin(), stale.end());
    const e2e::SignalCheck c = e2e::check_signal(signal, record, static_cast<int>(record.size()), kRate, kRate);
    EXPECT_EQ(c.lag, kLag);
    EXPECT_EQ(c.firstBadSegment, 2) << c.Describe();
    EXPECT_EQ(c.badSegments, 2) << c.Describe();
    EXPECT_EQ(c.lagChanges, (std::vector<std::pair<int, int>>{{2, kLag + 256}})) << c.Describe();
}

TEST(SignalCheck, SilenceIsReportedAsSuch) {
    const auto signal = seeded_noise(1, kRate, 5)[0];
    const std::vector<float> record(2 * kRate, 0.0f);
    const e2e::SignalCheck c = e2e::check_signal(signal, record, 2 * kRate, kRate, kRate);
    EXPECT_TRUE(c.silent);
    EXPECT_EQ(c.lag, -1);
}

// ---- judged from the first recorded sample ----

struct FirstSampleCase {
    const char* name;
    // Builds the record from the signal (the record's frame i plays at the signal's frame i).
    std::function<std::vector<float>(const std::vector<float>&)> record;
    int lag;      // expected lag (-1: none)
    bool passes;  // silence, then the signal at one lag with the error 80 dB down
};
void PrintTo(const FirstSampleCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> delayed(const std::vector<float>& s, int lag, int from) {
    std::vector<float> r(s.size(), 0.0f);
    for (size_t i = static_cast<size_t>(std::max(from, lag)); i < r.size(); ++i) r[i] = s[i - static_cast<size_t>(lag)];
    return r;
}

class FirstSampleCases : public ::testing::TestWithParam<FirstSampleCase> {};

TEST_P(FirstSampleCases, SilenceThenOneLag) {
    const auto signal = seeded_noise(1, kFrames, 31)[0];
    const std::vector<float> record = GetParam().record(signal);
    const e2e::FirstSampleCheck c =
        e2e::check_from_first_sample(signal, record, static_cast<int>(record.size()), 9600);
    EXPECT_EQ(c.lag, GetParam().lag) << c.Describe();
    const bool ok = c.lag >= 0 && c.errorDb <= -80.0 && c.worstQuarterDb <= -80.0;
    EXPECT_EQ(ok, GetParam().passes) << c.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Records, FirstSampleCases,
    ::testing::Values(
        FirstSampleCase{"FromTheStart", [](const std::vector<float>& s) { return delayed(s, 352, 0); }, 352, true},
        // Heard only from a later frame on (the output started late), then whole: passes.
        FirstSampleCase{"StartsLate", [](const std::vector<float>& s) { return delayed(s, 352, 30000); }, 352, true},
        // A restart: first heard at one delay, a moment later at another.
        FirstSampleCase{"SecondDelay",
                        [](const std::vector<float>& s) {
                            std::vector<float> r = delayed(s, 5216, 0);
                            const std::vector<float> later = delayed(s, 5088, 0);
                            for (size_t i = 20000; i < r.size(); ++i) r[i] = later[i];
                            return r;
                        },
                        5216, false},
        // A gap of one period after the start.
        FirstSampleCase{"Gap",
                        [](const std::vector<float>& s) {
                            std::vector<float> r = delayed(s, 352, 0);
                            for (int i = 0; i < 128; ++i) r[static_cast<size_t>(2 * kRate + i)] = 0.0f;
                            return r;
                        },
                        352, false},
        // A fade-in: heard from the first sample, but not yet at full level.
        FirstSampleCase{"FadeIn",
                        [](const std::vector<float>& s) {
                            std::vector<float> r = delayed(s, 352, 0);
                            for (int i = 0; i < 1000; ++i) r[static_cast<size_t>(352 + i)] *= i / 1000.0f;
                            return r;
                        },
                        352, false},
        FirstSampleCase{"Silent", [](const std::vector<float>& s) { return std::vector<float>(s.size(), 1e-9f); },
                        -1, false}),
    [](const ::testing::TestParamInfo<FirstSampleCase>& info) { return std::string(info.param.name); });

}  // namespace
