// The codec's RDS encoder: the end of a block over given decisions (lock, pairing, carry, phase
// and boundary), silence, and the bits recovered from a real RDS bit stream rendered as a biphase
// baseband waveform.
#include "codec/encoder/rds_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "codec/encoder/audio_frame.h"
#include "coder_test_support.h"
#include "rds_waveform.h"
#include "fmrds/rds_engine.h"
#include "support/test_labels.h"

namespace {

using codectest::LoggedCore;

constexpr uint32_t kRate = 192000;
constexpr uint32_t kBlock = 2040;

struct SectionCase {
    const char* name;
    std::vector<int32_t> decisions;
    uint32_t count;     // records of the block
    float clockPhase;   // at the last sample
    float nextPhase;    // one sample on
    std::vector<uint8_t> section;
    int32_t scoreChange;
    int32_t alignment;
    int32_t carried;  // decisions held for the next block
};

ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, BlockEndOverGivenDecisions) {
    const float inc = 1187.5f / 192000.0f;
    const SectionCase cases[] = {
        {"192 samples, no decision: good", {}, 192, 0.3f, 0.3f + inc, {0x00, 0x4E, 0x62}, 1, 0, 0},
        {"192 samples, six decisions: good", {1, 1, 0, 0, 1, 1}, 192, 0.3f, 0.3f + inc, {0x03, 0x4E, 0x62, 0xA0}, 1,
         0, 0},
        {"192 samples, seven decisions: bad", {1, 1, 0, 0, 1, 1, 0}, 192, 0.3f, 0.3f + inc,
         {0x83, 0x4E, 0x62, 0xA0}, -4, 0, 1},
        {"two equal decisions", {1, 1}, 192, 0.3f, 0.3f + inc, {0x01, 0x4E, 0x62, 0x80}, 1, 0, 0},
        {"three decisions carry the last", {1, 1, 0}, 192, 0.3f, 0.3f + inc, {0x81, 0x4E, 0x62, 0x80}, 1, 0, 1},
        {"alignment 1 with five decisions", {0, 1, 1, 0, 0}, 192, 0.3f, 0.3f + inc, {0x02, 0x4E, 0x62, 0x80}, 1, 1,
         0},
        {"phases 0.9 and 0.0002: boundary, phase 13", {}, 192, 0.9f, 0.0002f, {0x40, 0x00, 0x0D}, 1, 0, 0},
        {"a next phase of exactly 1 is 0", {}, 192, 0.99f, 1.0f, {0x40, 0x00, 0x00}, 1, 0, 0},
        {"second half-bit crossed: boundary", {}, 192, 0.45f, 0.55f, {0x40, 0x8C, 0xCD}, 1, 0, 0},
        {"2040 samples, 22 decisions: bad", std::vector<int32_t>(22, 1), kBlock, 0.3f, 0.3f + inc,
         {0x0B, 0x4E, 0x62, 0xFF, 0xE0}, -4, 0, 0},
        {"2040 samples, 23 decisions: good", std::vector<int32_t>(23, 1), kBlock, 0.3f, 0.3f + inc,
         {0x8B, 0x4E, 0x62, 0xFF, 0xE0}, 1, 0, 1},
        {"2040 samples, 29 decisions: good", std::vector<int32_t>(29, 0), kBlock, 0.3f, 0.3f + inc,
         {0x8E, 0x4E, 0x62, 0x00, 0x00}, 1, 0, 1},
        {"2040 samples, 30 decisions: bad", std::vector<int32_t>(30, 0), kBlock, 0.3f, 0.3f + inc,
         {0x0F, 0x4E, 0x62, 0x00, 0x00}, -4, 0, 0},
    };
    for (const SectionCase& c : cases) {
        LoggedCore logged;
        auto encoder = std::make_unique<RdsEncoder>(logged.core);
        encoder->SetSampleRate(kRate);
        std::vector<uint8_t> out(RdsEncoder::kMaxSectionBytes, 0xEE);
        const uint32_t n = encoder->FinishSection(c.decisions.data(), int32_t(c.decisions.size()), c.count,
                                                  c.clockPhase, c.nextPhase, out.data());
        out.resize(n);
        EXPECT_EQ(out, c.section) << c.name;
        EXPECT_EQ(encoder->LockScore(), c.scoreChange) << c.name;
        EXPECT_EQ(encoder->Alignment(), c.alignment) << c.name;
        EXPECT_EQ(encoder->DecisionCount(), c.carried) << c.name;
    }
}

// With the pairing starting at the second decision block after block, the seventh such block
// on is reported; the alignment stays when both pairings match equally often.
ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, RepeatedShiftsAreReported) {
    LoggedCore logged;
    auto encoder = std::make_unique<RdsEncoder>(logged.core);
    encoder->SetSampleRate(kRate);
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    const int32_t shifted[] = {0, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i) encoder->FinishSection(shifted, 5, 192, 0.3f, 0.31f, out);
    const int32_t even[] = {1, 1, 0, 1};  // e = 1, o = 0: back to 0, no report
    encoder->FinishSection(even, 4, 192, 0.3f, 0.31f, out);
    EXPECT_EQ(encoder->Alignment(), 0);
    const int32_t balanced[] = {1, 1, 1};  // e = 1, o = 1: the alignment stays
    encoder->FinishSection(shifted, 5, 192, 0.3f, 0.31f, out);
    encoder->FinishSection(balanced, 3, 192, 0.3f, 0.31f, out);
    EXPECT_EQ(encoder->Alignment(), 1);
    EXPECT_EQ(logged.Lines(), std::vector<std::string>(4, "RDS encoder: bits shifted"));
}

// Unlocked by bad blocks while a signal of some power comes in, the same shifts tell of a
// signal that is not RDS.
ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, ShiftsWhileUnlockedTellOfOtherSignals) {
    LoggedCore logged;
    auto encoder = std::make_unique<RdsEncoder>(logged.core);
    encoder->SetSampleRate(kRate);
    std::vector<AudioFrame> tone(kBlock);
    for (uint32_t n = 0; n < kBlock; ++n) tone[n].rds = 0.3f * float(std::sin(2 * M_PI * 3000.0 * n / kRate));
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    encoder->EncodeBlock(tone.data(), kBlock, out);
    ASSERT_GT(encoder->GetLevel(), 0.01f);
    encoder->Reset();  // the shift count starts afresh; the power stays
    const int32_t shiftedTooMany[] = {0, 1, 1, 0, 0, 1, 1, 0, 0, 1};  // 10 of 2.4 expected: bad
    int blocks = 0;
    while (encoder->Locked() && blocks < 100) {
        encoder->FinishSection(shiftedTooMany, 10, 192, 0.3f, 0.31f, out);
        ++blocks;
    }
    ASSERT_FALSE(encoder->Locked());
    encoder->FinishSection(shiftedTooMany, 10, 192, 0.3f, 0.31f, out);
    const std::vector<std::string> lines = logged.Lines();
    ASSERT_EQ(lines.size(), size_t(blocks + 1 - 6));
    EXPECT_EQ(lines.front(), "RDS encoder: bits shifted");
    EXPECT_EQ(lines[lines.size() - 2], "There appears to be non-RDS data in the RDS frequency range");
    EXPECT_EQ(lines.back(), "There appears to be non-RDS data in the RDS frequency range");
}

float section_phase(const uint8_t* s) { return float((s[1] << 8) | s[2]) / 65536.0f; }

// The change of the phase field from one block to the next against the expected advance, in
// bits, wrapped to -0.5 .. 0.5.
float phase_step_error(float previous, float next, double advance) {
    double d = double(next) - double(previous) - advance;
    d -= std::floor(d + 0.5);
    return float(d);
}

ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, SilenceSendsThePhaseAndUnlocksAfter48Blocks) {
    LoggedCore logged;
    auto encoder = std::make_unique<RdsEncoder>(logged.core);
    std::vector<AudioFrame> silence(kBlock);
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    const double advance = kBlock * 1187.5 / kRate;
    float previous = 0;
    for (int block = 1; block <= 50; ++block) {
        encoder->SetSampleRate(kRate);
        ASSERT_EQ(encoder->EncodeBlock(silence.data(), kBlock, out), 3u);
        EXPECT_EQ(out[0] & 0xBF, 0) << block;  // no bits, no carry
        if (block > 1) {
            EXPECT_LE(std::abs(phase_step_error(previous, section_phase(out), advance)), 1.0f / 64) << block;
        }
        previous = section_phase(out);
        EXPECT_EQ(encoder->LockScore(), std::max(-192, -4 * block));
        EXPECT_EQ(encoder->Locked(), block < 48) << block;
    }
    EXPECT_EQ(encoder->GetLevel(), 0.0f);
    // A reset restarts the pairing only: the lock state and both oscillators stay.
    const int32_t shifted[] = {0, 1, 1};
    encoder->FinishSection(shifted, 3, kBlock, 0.3f, 0.31f, out);
    ASSERT_EQ(encoder->Alignment(), 1);
    const float phases[2] = {encoder->Clock().Phase(0), encoder->Clock().Phase(1)};
    encoder->Reset();
    EXPECT_EQ(encoder->DecisionCount(), 0);
    EXPECT_EQ(encoder->Alignment(), 0);
    EXPECT_FALSE(encoder->Locked());
    EXPECT_EQ(encoder->LockScore(), -192);
    EXPECT_EQ(encoder->Clock().Phase(0), phases[0]);
    EXPECT_EQ(encoder->Clock().Phase(1), phases[1]);
}

ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, LevelIsThePeakToPeakOfASine) {
    LoggedCore logged;
    auto encoder = std::make_unique<RdsEncoder>(logged.core);
    std::vector<AudioFrame> records(kBlock);
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    uint64_t n = 0;
    for (int block = 0; block < 94; ++block) {
        for (AudioFrame& r : records) r.rds = 0.1f * float(std::sin(2 * M_PI * 1187.5 * double(n++) / kRate));
        encoder->SetSampleRate(kRate);
        encoder->EncodeBlock(records.data(), kBlock, out);
    }
    // The power follows 1e-4 of each sample's square: the sine's ripple is below 1e-3 of it.
    EXPECT_NEAR(encoder->GetLevel(), 0.2f, 0.2f * 2e-3f);
}

// A block far longer than any packet's gives more decisions than the buffer holds: the surplus
// is dropped and the section stays within its stated size.
ORLAVEX_LABELS("threads");
TEST(RdsEncoderTest, AnOverlongBlockStaysWithinTheDecisionBuffer) {
    LoggedCore logged;
    auto encoder = std::make_unique<RdsEncoder>(logged.core);
    const uint32_t count = 400000;  // about 4950 half-bit decisions
    std::vector<AudioFrame> records(count);
    int polarity = 1;
    for (uint32_t n = 0; n < count; ++n) {
        const double u = double(n) * 1187.5 / kRate;
        if (n % 1024 == 0) polarity = -polarity;
        records[n].rds = float(0.3 * polarity * std::sin(2.0 * M_PI * u));
    }
    std::vector<uint8_t> out(RdsEncoder::kMaxSectionBytes + 8, 0xEE);
    encoder->SetSampleRate(kRate);
    const uint32_t n = encoder->EncodeBlock(records.data(), count, out.data());
    EXPECT_GT(n, 3u);
    EXPECT_LE(n, uint32_t(RdsEncoder::kMaxSectionBytes));
    for (size_t i = RdsEncoder::kMaxSectionBytes; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    EXPECT_LE(encoder->DecisionCount(), 1);
}

// ---- A real RDS bit stream rendered as the host's baseband waveform --------------------------

struct RdsRun {
    float peak;
    double ppm;  // bit rate off by
    double seconds;
};

std::string run_text(const RdsRun& r) {
    return "Peak" + std::to_string(int(std::lround(r.peak * 100))) + "Percent" +
           (r.ppm < 0 ? "Minus" : "Plus") + std::to_string(int(std::abs(r.ppm))) + "ppm" +
           std::to_string(int(r.seconds)) + "s";
}
std::string run_name(const testing::TestParamInfo<RdsRun>& info) { return run_text(info.param); }
void PrintTo(const RdsRun& r, std::ostream* os) { *os << run_text(r); }

// From 0.5 s on the section bits, joined block after block, are the differentially coded group
// bits with one fixed offset and polarity, and the phase field advances by 2040 samples' worth
// of bits from block to block.
void check_recovered_bits(const RdsRun& run) {
    const double bitRate = 1187.5 * (1.0 + run.ppm * 1e-6);
    const size_t samples = size_t(run.seconds * kRate);
    const std::vector<uint8_t> sent = rdswave::differential_group_bits(size_t(run.seconds * bitRate) + 64);
    const std::vector<float> wave = rdswave::render_biphase(sent, bitRate, samples, run.peak);

    auto encoder = std::make_unique<RdsEncoder>(codectest::quiet_core());
    uint64_t observed = 0;
    encoder->SetBitCallback([&observed](bool, uint64_t value) { observed += value; }, 1);
    std::vector<AudioFrame> records(kBlock);
    uint8_t out[RdsEncoder::kMaxSectionBytes];
    std::vector<uint8_t> bits;  // from 0.5 s on
    uint64_t written = 0;
    const double advance = kBlock * 1187.5 / kRate;  // the nominal rate, also for the runs off it
    float previous = -1;
    float worstPhaseStep = 0;
    for (size_t start = 0; start + kBlock <= samples; start += kBlock) {
        for (uint32_t i = 0; i < kBlock; ++i) records[i].rds = wave[start + i];
        encoder->SetSampleRate(kRate);
        const uint32_t length = encoder->EncodeBlock(records.data(), kBlock, out);
        const int count = out[0] & 63;
        ASSERT_EQ(length, 3u + uint32_t(count + 7) / 8);
        written += uint64_t(count);
        if (start < kRate / 2) continue;
        for (int i = 0; i < count; ++i) bits.push_back(uint8_t((out[3 + i / 8] >> (7 - i % 8)) & 1));
        if (previous >= 0)
            worstPhaseStep = std::max(worstPhaseStep, std::abs(phase_step_error(previous, section_phase(out), advance)));
        previous = section_phase(out);
    }
    EXPECT_EQ(observed, written);
    EXPECT_TRUE(encoder->Locked());
    EXPECT_LE(worstPhaseStep, 1.0f / 64);
    // Every bit period after 0.5 s gives one bit.
    const double firstBlock = double((kRate / 2 + kBlock - 1) / kBlock * kBlock);
    const double expectedBits = (double(samples / kBlock * kBlock) - firstBlock) * bitRate / kRate;
    EXPECT_NEAR(double(bits.size()), expectedBits, 3.0);

    // The offset: about the bits sent before 0.5 s, less the encoder's latency of a few bits.
    int polarity = 0;
    const int64_t offset = rdswave::find_bit_offset(bits, sent, int64_t(0.5 * bitRate), polarity);
    ASSERT_GE(offset, 0) << "no fixed offset and polarity matches all " << bits.size() << " bits";
    std::printf("%g peak, %g ppm: %zu bits from 0.5 s, offset %lld, polarity %d, phase steps within %.5f bit\n",
                double(run.peak), run.ppm, bits.size(), (long long)offset, polarity, double(worstPhaseStep));
}

// The runs start no thread: their core is made before them.
class RdsSection : public testing::TestWithParam<RdsRun> {
public:
    static void SetUpTestSuite() { codectest::quiet_core(); }
};
TEST_P(RdsSection, RecoversTheGroupBitsAndTheirClock) { check_recovered_bits(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Levels, RdsSection,
                         testing::Values(RdsRun{0.05f, 0.0, 30.0}, RdsRun{0.5f, 0.0, 30.0},
                                         RdsRun{0.05f, 100.0, 30.0}),
                         run_name);

class RdsSectionLong : public RdsSection {};
ORLAVEX_LABELS("long");
TEST_P(RdsSectionLong, RecoversTheGroupBitsAndTheirClock) { check_recovered_bits(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Levels, RdsSectionLong,
                         testing::Values(RdsRun{0.05f, 100.0, 60.0}, RdsRun{0.5f, -100.0, 60.0}), run_name);

}  // namespace
