// The legacy encoder's own behaviour: empty and oversized blocks, the rate set-up with its clamp,
// the bit reservoir and step-scale control, the reset bytes with their trace lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/encoder/legacy_encoder.h"
#include "coder_test_support.h"
#include "platform/assert_log.h"
#include "support/test_support.h"

namespace {

using codectest::LoggedCore;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct LegacyEncoderTest : testing::Test {
    LoggedCore logged;
    std::unique_ptr<LegacyEncoder> encoder = LegacyEncoder::Create(&logged.core);
    std::vector<float> input = std::vector<float>(3 * LegacyEncoder::kBlockStride, 0.0f);
    std::vector<int32_t> codes = std::vector<int32_t>(3 * LegacyEncoder::kBlockStride, 77);

    // The state as bytes, to see that nothing moved.
    std::vector<uint8_t> StateBytes() {
        const auto* p = reinterpret_cast<const uint8_t*>(&encoder->State());
        return std::vector<uint8_t>(p, p + sizeof(EncoderState));
    }
};

TEST_F(LegacyEncoderTest, EmptyAndOversizedBlocksCodeNothing) {
    ASSERT_TRUE(encoder);
    encoder->Configure(320);
    for (size_t i = 0; i < input.size(); ++i) input[i] = 0.3f * std::sin(0.01f * float(i));
    const std::vector<uint8_t> before = StateBytes();
    testsupport::TempDir dir;
    testsupport::ScopedChdir here(dir.path());
    for (uint64_t count : {uint64_t(0), LegacyEncoder::kMaxSamples + 1}) {
        float energy = -1.0f;
        uint64_t codeCount = 99;
        EXPECT_EQ(encoder->EncodeBlock(input.data(), codes.data(), count, energy, codeCount), 1) << count;
        EXPECT_EQ(energy, 0.0f);
        EXPECT_EQ(codeCount, 0u);
        EXPECT_EQ(StateBytes(), before) << count;
        for (int32_t c : codes) ASSERT_EQ(c, 77);
    }
    // The oversized block is the one recorded as a failed check.
    EXPECT_NE(testsupport::read_file(dir.file(kAssertLogFileName)).find("longer than its step arrays"), std::string::npos);

    // The longest block is coded.
    float energy = 0.0f;
    uint64_t codeCount = 0;
    EXPECT_EQ(encoder->EncodeBlock(input.data(), codes.data(), LegacyEncoder::kMaxSamples, energy, codeCount), 0);
    EXPECT_EQ(codeCount, 2 * LegacyEncoder::kMaxSamples);
    EXPECT_GT(energy, 0.0f);
}

TEST_F(LegacyEncoderTest, RatesOutsideTheLegacyRangeAreClamped) {
    struct Case {
        uint32_t rate, stored;
        int32_t bits;
        bool message;
    };
    const Case cases[] = {{700, 543, 10, true}, {40, 64, 5, true}, {672, 543, 10, true}, {0, 64, 5, true},
                          {543, 543, 10, false}, {64, 64, 5, false}, {320, 320, 8, false}, {544, 543, 10, true}};
    size_t messages = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(encoder->Configure(c.rate), c.bits) << c.rate;
        EXPECT_EQ(encoder->State().GetRate(), int32_t(c.stored));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(encoder->State().DoubleParams(k).levelCount, c.bits == 5 ? 18 : (c.bits == 8 ? 154 : 930));
        messages += c.message;
        const std::vector<std::string> m = logged.Messages();
        ASSERT_EQ(m.size(), messages) << c.rate;
        if (c.message) {
            EXPECT_EQ(m.back(), "Bit rate " + std::to_string(c.rate) +
                                    " kbit/s is outside the range of stream format 0; using " +
                                    std::to_string(c.stored) + " kbit/s");
        }
    }
}

TEST_F(LegacyEncoderTest, ReservoirAndTarget) {
    encoder->Configure(320);
    EncoderState& s = encoder->State();
    // 10.625 ms at 320 kbit/s allow 3400 bits.
    const uint64_t us = 10625;
    auto run = [&](int32_t reservoir, int32_t bytes, double scale, float energy, uint64_t n) {
        s.SetReservoir(reservoir);
        s.DoubleParams(0).stepScale = scale;
        s.DoubleParams(1).stepScale = scale;
        encoder->ReportPacket(us, bytes, n, energy);
    };
    // Exactly the allowance: the reservoir stays, the target is the bits used, the scale stays.
    run(0, 425, 1.5, 100.0f, 816);
    EXPECT_EQ(s.GetReservoir(), 0);
    EXPECT_EQ(s.DoubleParams(0).stepScale, 1.5);
    run(-1000, 425, 1.5, 100.0f, 816);
    EXPECT_EQ(s.GetReservoir(), -1000);

    // A credit above the bits used: the target is three quarters of them (1500 of 2000).
    run(-2000, 250, 1.0, 100.0f, 816);
    EXPECT_EQ(s.GetReservoir(), -3200);  // -2000 + 2000 - 3400 = -3400, at most 10 x R of credit
    const double r = 1500.0 / 3400.0;
    EXPECT_TRUE(same_bits(s.DoubleParams(0).stepScale, (1.0 - (1.0 - r)) * 0.5 + 1.0 * 0.5));
    EXPECT_TRUE(same_bits(s.DoubleParams(1).stepScale, s.DoubleParams(0).stepScale));
    EXPECT_EQ(s.DoubleParams(2).stepScale, 0.0) << "the side signal's scale is not steered";

    // The reservoir never passes -10 x R however long the blocks stay empty.
    for (int i = 0; i < 50; ++i) encoder->ReportPacket(us, 0, 816, 0.0f);
    EXPECT_EQ(s.GetReservoir(), -3200);

    // Spending beyond the allowance: a debt raises the target above the bits used.
    run(1000, 500, 1.0, 100.0f, 816);  // 4000 used, reservoir 1600, target 5600
    EXPECT_EQ(s.GetReservoir(), 1600);
    EXPECT_TRUE(same_bits(s.DoubleParams(0).stepScale, ((5600.0 / 3400.0 - 1) + (5600.0 / 3400.0 - 1) + 1.0) * 0.5 + 0.5));

    // A quiet block under its budget keeps the scale; a block of no duration changes nothing.
    run(0, 100, 2.0, 1e-9f, 816);
    EXPECT_EQ(s.DoubleParams(0).stepScale, 2.0);
    run(0, 100, 2.0, 100.0f, 816);
    EXPECT_LT(s.DoubleParams(0).stepScale, 2.0);
    // No budget: no ratio to steer by (the bits still count in the reservoir).
    s.SetReservoir(0);
    s.DoubleParams(0).stepScale = 2.0;
    encoder->ReportPacket(0, 100, 816, 100.0f);
    EXPECT_EQ(s.DoubleParams(0).stepScale, 2.0);
    EXPECT_EQ(s.GetReservoir(), 800);
}

TEST_F(LegacyEncoderTest, ResetBytesAndTraceLines) {
    encoder->Configure(320);
    EncoderState& s = encoder->State();
    PredictionHistory<double>& h0 = s.DoubleHistory(0);
    PredictionHistory<double>& h1 = s.DoubleHistory(1);
    const double values[] = {1.0, -1.0, 0.5, 2.0, -2.0, 0.0, 0.0078125, -0.0078125, 0.99999, -0.99999};
    for (size_t i = 0; i < 16; ++i) {
        h0.samples[i] = i < 10 ? values[i] : 0.25;
        h1.samples[i] = -h0.samples[i];
    }
    h0.writePos = 0;
    h1.writePos = 3;
    s.DoubleParams(0).power = 0.01;
    s.DoubleParams(0).stepScale = 64.0;
    s.DoubleParams(1).power = 0.06;
    s.DoubleParams(1).stepScale = 100.0;
    s.DoubleHistory(2).samples[4] = 0.5;
    s.DoubleHistory(2).writePos = 4;
    s.SetReservoir(-1234);
    double ch1[16];
    std::memcpy(ch1, h1.samples, sizeof ch1);

    uint8_t bytes[LegacyEncoder::kResetBytes];
    std::memset(bytes, 0xEE, sizeof bytes);
    encoder->WriteResetState(bytes);
    const int first[] = {255, 0, 192, 255, 0, 128, 129, 127, 255, 0, 160, 160, 160, 160, 160, 160};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(int(bytes[i]), first[i]) << i;
    EXPECT_EQ(int(bytes[16]), 51);
    EXPECT_EQ(int(bytes[17]), 255);
    // Channel 1 from its write position 3 on, oldest first.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(int(bytes[18 + i]), int(LegacyPredictor<16>::ByteCode(ch1[(i + 3) % 16]))) << i;
    EXPECT_EQ(int(bytes[18]), 0) << "-(2.0)";
    EXPECT_EQ(int(bytes[33]), 64) << "-(0.5)";
    EXPECT_EQ(int(bytes[34]), 255);
    EXPECT_EQ(int(bytes[35]), 255);

    // The encoder continues from the decoded values.
    EXPECT_EQ(h0.samples[0], 0.9921875);
    EXPECT_EQ(h0.samples[1], -1.0);
    EXPECT_EQ(h0.samples[2], 0.5);
    EXPECT_EQ(h1.writePos, 0u);
    EXPECT_NEAR(s.DoubleParams(0).stepScale, 64.0, 1e-12);
    EXPECT_NEAR(s.DoubleParams(1).power, 0.05, 1e-17);
    EXPECT_EQ(s.DoubleHistory(2).samples[4], 0.0);
    EXPECT_EQ(s.DoubleHistory(2).writePos, 0u);
    EXPECT_EQ(s.GetReservoir(), 0);

    const std::vector<std::string> lines = logged.Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Encoder state reset");
    EXPECT_EQ(lines[1], "1 rR 0.01, qS 64");
    EXPECT_EQ(lines[2], fmt::format("2 rR {}, qS {}", (51.0 * 0.00392156862745098) * 0.05,
                                    (2040.0 * 0.00392156862745098) * (2040.0 * 0.00392156862745098)));
    EXPECT_EQ(lines[3], "1 rR 0.06, qS 100");
    EXPECT_EQ(lines[4].rfind("2 rR 0.05", 0), 0u) << lines[4];
}

TEST(LegacyEncoderAllocation, RefusedQuantizerGivesNoEncoder) {
    codectest::LoggedCore logged;
    int calls = 0;
    struct Probe {
        int* calls;
        static bool Refuse(size_t size, void* context) {
            auto* p = static_cast<Probe*>(context);
            // The second quantizer's block.
            return size == sizeof(LegacyQuantizer<true>) && ++*p->calls == 2;
        }
    } probe{&calls};
    testing::internal::CaptureStderr();
    set_aligned_alloc_probe(&Probe::Refuse, &probe);
    std::unique_ptr<LegacyEncoder> e = LegacyEncoder::Create(&logged.core);
    set_aligned_alloc_probe(nullptr, nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(e);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(err.find("Memory allocation of size " + std::to_string(sizeof(LegacyQuantizer<true>)) + " failed."),
              std::string::npos)
        << err;
}

}  // namespace
