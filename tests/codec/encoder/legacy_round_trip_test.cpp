// Stream format 0 end to end inside the codec: the legacy encoder's codes go through the legacy
// entropy coder (the two channels jointly, the side signal with zero runs), are decoded by the
// coder's own decoder and reconstructed by the tests' receiver from the codes, the reset bytes,
// the rate and the payload sizes alone. Over the test programme's material, with a reset every
// 5 s that steps the rate, the receiver's reconstruction, steps and state equal the encoder's
// after every block, and every sample lies within the quantizer's error of the input. On
// stationary noise the payload follows the set rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <random>
#include <vector>

#include "codec/decoder/legacy_reconstruction.h"
#include "codec/encoder/legacy_encoder.h"
#include "codec/encoder/legacy_huffman_coder.h"
#include "coder_test_support.h"
#include "support/programme_material.h"
#include "support/test_support.h"

namespace {

constexpr int kCodecRate = 38400;
constexpr uint64_t kBlock = 408;  // 10.625 ms
constexpr uint64_t kStride = LegacyEncoder::kBlockStride;
constexpr uint32_t kRoom = 32768;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Segments of 6 s in turn (see programme::codec_material).
using Material = programme::CodecMaterial;
Material programme_material(double seconds) {
    testsupport::TempDir dir;
    return programme::codec_material(dir.path(), seconds, 6.0, 127, kCodecRate);
}

struct RunFigures {
    uint64_t samples = 0;
    uint64_t overloads = 0;
    uint64_t payloadBytes = 0;
};

// The quantizer's error in steps for a code: half a step of rounding and half the wider level
// interval beside its level.
double level_error(const double* levels, int32_t levelCount, int32_t code) {
    const int32_t m = std::abs(code);
    const double below = m > 0 ? levels[m] - levels[m - 1] : 1.0;
    const double above = m + 1 < levelCount ? levels[m + 1] - levels[m] : below;
    return 0.5 + 0.5 * std::max(below, above);
}

// Encodes, packs, unpacks and reconstructs the material from offset on for the given seconds,
// with a reset every resetSeconds taking the next rate of rates.
void run(QuillexCore& core, const Material& m, size_t offset, double seconds, double resetSeconds,
         const std::vector<uint32_t>& rates, RunFigures& figures) {
    std::unique_ptr<LegacyEncoder> encoder = LegacyEncoder::Create(&core);
    ASSERT_TRUE(encoder);
    auto receiver = std::make_unique<LegacyReconstruction>();
    auto writer = std::make_unique<LegacyHuffmanCoder>(core);
    auto reader = std::make_unique<LegacyHuffmanCoder>(core);
    std::vector<float> input(3 * kStride, 0.0f);
    std::vector<int32_t> codes(3 * kStride), decoded(3 * kStride);
    std::vector<uint8_t> payload(kRoom);
    const size_t length = m.ch[0].size();
    const uint64_t total = uint64_t(seconds * kCodecRate);
    const uint64_t resetEvery = uint64_t(resetSeconds * kCodecRate);
    uint64_t done = 0, nextReset = 0, block = 0;
    size_t resets = 0;
    while (done < total) {
        int32_t resetBytes = 0;
        if (done >= nextReset) {
            uint8_t state[LegacyEncoder::kResetBytes];
            encoder->WriteResetState(state);
            const int32_t bits = encoder->Configure(rates[resets % rates.size()]);
            const uint32_t rate = uint32_t(encoder->State().GetRate());
            writer->SetRange(int32_t(rate));
            writer->SetEscapeBits(bits);
            // What the reset block carries: the state bytes, the rate and (from it) the width.
            receiver->Reset(state);
            ASSERT_EQ(receiver->Configure(rate), bits);
            reader->SetRange(int32_t(rate));
            reader->SetEscapeBits(bits);
            resetBytes = 41;
            ++resets;
            nextReset += resetEvery;
        }
        const uint64_t count = std::min<uint64_t>(kBlock, total - done);
        for (int k = 0; k < 3; ++k)
            for (uint64_t i = 0; i < count; ++i) input[k * kStride + i] = m.ch[k][(offset + done + i) % length];
        float energy = 0.0f;
        uint64_t codeCount = 0;
        const int32_t silentSide = encoder->EncodeBlock(input.data(), codes.data(), count, energy, codeCount);
        ASSERT_EQ(codeCount, 2 * count);

        // The channel sections: both channels jointly, then the side signal unless it is silent.
        std::vector<int32_t> joint(2 * count);
        std::memcpy(joint.data(), codes.data(), sizeof(int32_t) * count);
        std::memcpy(joint.data() + count, codes.data() + kStride, sizeof(int32_t) * count);
        const uint32_t e = writer->EncodeBlock(joint.data(), uint32_t(2 * count), payload.data(), kRoom);
        ASSERT_GT(e, 0u) << "block " << block;
        uint32_t z = 0;
        if (!silentSide) {
            z = writer->EncodeBlockWithZeroRuns(codes.data() + 2 * kStride, uint32_t(count), payload.data() + e, kRoom - e);
            ASSERT_GT(z, 0u) << "block " << block;
        }

        std::vector<int32_t> jointBack(2 * count);
        uint32_t consumed = 0;
        ASSERT_EQ(reader->DecodeBlock(payload.data(), e, uint32_t(2 * count), jointBack.data(), &consumed), 2 * count);
        ASSERT_EQ(consumed, e);
        std::memcpy(decoded.data(), jointBack.data(), sizeof(int32_t) * count);
        std::memcpy(decoded.data() + kStride, jointBack.data() + count, sizeof(int32_t) * count);
        if (silentSide) {
            std::fill(decoded.begin() + 2 * kStride, decoded.begin() + 2 * kStride + count, 0);
        } else {
            ASSERT_EQ(reader->DecodeBlockWithZeroRuns(payload.data() + e, z, uint32_t(count), decoded.data() + 2 * kStride,
                                                      &consumed),
                      count);
            ASSERT_EQ(consumed, z);
        }
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(std::memcmp(decoded.data() + k * kStride, codes.data() + k * kStride, sizeof(int32_t) * count), 0)
                << "block " << block << " channel " << k;

        const float back = receiver->DecodeBlock(decoded.data(), count);
        ASSERT_EQ(std::memcmp(&back, &energy, sizeof energy), 0) << "block " << block;
        for (int k = 0; k < 2; ++k)
            for (uint64_t i = 0; i < count; ++i) {
                ASSERT_TRUE(same_bits(receiver->Steps(k)[i], encoder->Steps(k)[i])) << block << " " << k << " " << i;
                ASSERT_TRUE(same_bits(receiver->Output()[k * kStride + i], encoder->Reconstruction(k)[i]))
                    << block << " " << k << " " << i;
            }
        EncoderState& a = encoder->State();
        EncoderState& b = receiver->State();
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(a.DoubleHistory(k).writePos, b.DoubleHistory(k).writePos);
            ASSERT_EQ(std::memcmp(a.DoubleHistory(k).samples, b.DoubleHistory(k).samples, 16 * sizeof(double)), 0)
                << "block " << block << " channel " << k;
            ASSERT_TRUE(same_bits(a.DoubleParams(k).power, b.DoubleParams(k).power)) << block << " " << k;
            ASSERT_TRUE(same_bits(a.DoubleParams(k).stepScale, b.DoubleParams(k).stepScale)) << block << " " << k;
        }

        // Every reconstruction within the quantizer's error of the input, unless the residual
        // overloaded the top level. The bound carries a few ulps for p + r' and the step.
        for (int k = 0; k < 3; ++k) {
            const int32_t levelCount = b.DoubleParams(k).levelCount;
            for (uint64_t i = 0; i < count; ++i) {
                const int32_t code = codes[k * kStride + i];
                if (std::abs(code) == levelCount - 1) {
                    ++figures.overloads;
                    continue;
                }
                const double step = k < 2 ? receiver->Steps(k)[i] : receiver->SideSteps()[i];
                const double y = receiver->Output()[k * kStride + i];
                const double bound = step * level_error(receiver->Levels(k), levelCount, code) * (1 + 1e-12) + 1e-15;
                ASSERT_LE(std::fabs(y - double(input[k * kStride + i])), bound)
                    << "block " << block << " channel " << k << " sample " << i << " code " << code;
            }
        }

        // The payload: the channel sections, the pilot phase and the shortest RDS section, and
        // the reset block where there is one.
        const int32_t bytes = int32_t(e + z) + 5 + resetBytes;
        figures.payloadBytes += uint64_t(bytes);
        const uint64_t durationUs = count * 1000000 / kCodecRate;
        encoder->ReportPacket(durationUs, bytes, codeCount, energy);
        receiver->ReportPacket(durationUs, bytes, codeCount, back);
        ASSERT_EQ(a.GetReservoir(), b.GetReservoir());
        done += count;
        ++block;
    }
    figures.samples += done;
}

// The encoder starts no thread: the runs share a core whose logger is stopped, so that none runs
// beside them.
struct LegacyRoundTrip : testing::Test {
    static void SetUpTestSuite() { codectest::quiet_core(); }
    QuillexCore& core = codectest::quiet_core();
};

TEST_F(LegacyRoundTrip, ReceiverFollowsTheEncoderBitForBit) {
    const Material m = programme_material(30.0);
    RunFigures f;
    run(core, m, 0, 30.0, 5.0, {96, 192, 320, 448}, f);
    EXPECT_EQ(f.samples, uint64_t(30 * kCodecRate));
    EXPECT_LT(f.overloads, f.samples / 1000);
}

TEST_F(LegacyRoundTrip, PayloadFollowsTheRateOnNoise) {
    Material m;
    std::mt19937 rng(1270);
    std::normal_distribution<float> noise(0.0f, 0.25f);
    for (auto& c : m.ch) c.resize(30 * kCodecRate);
    for (size_t i = 0; i < m.ch[0].size(); ++i) {
        m.ch[0][i] = noise(rng);
        m.ch[1][i] = noise(rng);
        m.ch[2][i] = 0.5f * (m.ch[0][i] - m.ch[1][i]);
    }
    const uint32_t rate = 320;
    RunFigures f;
    run(core, m, 0, 30.0, 5.0, {rate}, f);
    const double kbits = double(f.payloadBytes) * 8.0 / 30.0 / 1000.0;
    EXPECT_NEAR(kbits, double(rate), 0.1 * rate);
    RecordProperty("payload_kbit_s", std::to_string(kbits));
    std::printf("payload %.2f kbit/s at %u kbit/s\n", kbits, rate);
}



// Ten minutes of the material with the same resets and rates.
struct LegacyRoundTripLong : LegacyRoundTrip {};

ORLAVEX_LABELS("long");
TEST_F(LegacyRoundTripLong, TenMinutes) {
    const Material m = programme_material(30.0);
    RunFigures f;
    run(core, m, 0, 600.0, 5.0, {96, 192, 320, 448}, f);
    EXPECT_EQ(f.samples, uint64_t(600 * kCodecRate));
    EXPECT_LT(f.overloads, f.samples / 1000);
}

}  // namespace
