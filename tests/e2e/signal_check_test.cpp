// The comparison of a recording with the played signal, on made-up recordings: it must find the
// latency and catch every way a live path breaks (lost samples, a jump, a gain, a gap).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"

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

}  // namespace
