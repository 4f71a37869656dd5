// A receiver's reconstruction follows the encoders bit for bit. The tests' decoder (the library's
// predictors, quantizers, smoothers and bit accounting, driven only by codes, reset bytes, block
// sizes and payload sizes) runs beside the encoder of each stream format over the test
// programme's material (speech over the music bed, the beds alone, sweeps, silence, full-scale
// noise), with a reset every 2 s that changes the rate and the options. After every block its
// state, steps and energy equal the encoder's; every reconstructed sample lies within the
// quantizer's error of the smoothed input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/control/quillex_core.h"
#include "codec/encoder/encoder.h"
#include "codec/decoder/reconstruction_decoder.h"
#include "support/thread_checks.h"
#include "support/programme_material.h"
#include "support/test_support.h"

namespace {

constexpr int kCodecRate = 38400;  // samples per second and channel
constexpr uint64_t kBlock = 8192;

// Segments of 2 s in turn (see programme::codec_material), 20 s in all.
using Material = programme::CodecMaterial;
const Material& material() {
    static const Material m = [] {
        testsupport::TempDir dir;
        return programme::codec_material(dir.path(), 20.0, 2.0, 126, kCodecRate);
    }();
    return m;
}

// A stand-in for the entropy coder's payload size: about two bits per doubling of a code's
// magnitude, one for a zero, and a small header.
int32_t payload_bytes(const int32_t* codes, uint64_t count) {
    uint64_t bits = 64;
    for (int k = 0; k < 3; ++k)
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t m = uint32_t(std::abs(codes[uint64_t(k) * kBlock + i]));
            bits += m == 0 ? 1 : 2 + 2 * (32 - uint32_t(__builtin_clz(m)));
        }
    return int32_t((bits + 7) / 8);
}

template <class T>
bool same_bits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

struct RunFigures {
    uint64_t samples = 0;
    uint64_t overloads = 0;
    uint64_t resets = 0;
};

// The quantizer's error in steps for a code: half a step of rounding, and half the wider of the
// level intervals beside its level.
template <class Q>
double level_error(const Q& q, int64_t table, int32_t code) {
    const auto& t = q.Table(table);
    const int32_t m = std::abs(code);
    if (m <= t.geometricStart) return 0.5;
    const double below = double(t.levels[m]) - double(t.levels[m - 1]);
    const double above = m + 1 < t.levelCount ? double(t.levels[m + 1]) - double(t.levels[m]) : below;
    return 0.5 + 0.5 * std::max(below, above);
}

template <class T, int W>
void run(int format, double seconds, size_t offset, RunFigures& figures) {
    auto core = std::make_unique<QuillexCore>(192000, 2040);
    auto encoder = Encoder<T, W>::Create(core.get());
    ASSERT_TRUE(encoder);
    auto decoder = std::make_unique<ReconstructionDecoder<T, W>>(core.get());
    const Material& m = material();
    const size_t length = m.ch[0].size();
    std::vector<float> input(3 * kBlock), decoded(3 * kBlock), smoothed1(kBlock);
    std::vector<int32_t> codes(3 * kBlock);
    AdaptiveSmoother reference;  // the encoder's worker smooths channel 1 as this does
    reference.Reset();
    const uint32_t rates[] = {160, 1000, 320, 640, 480, 800, 576, 240};
    const uint64_t total = uint64_t(seconds * kCodecRate);
    const uint64_t resetEvery = 2 * kCodecRate;
    uint64_t done = 0, nextReset = 0, block = 0;
    int resets = 0;
    while (done < total) {
        if (done >= nextReset) {
            uint8_t bytes[36];
            encoder->WriteResetState(bytes);
            decoder->Reset(bytes);
            encoder->SetStreamFormat(format);
            decoder->SetStreamFormat(format);
            const uint32_t rate = rates[resets % 8];
            // Formats 1 and 2 pass only the rate; format 3 also the lower floor, the second
            // rate with its step factor.
            const bool low = format == 3 && resets % 2 == 1;
            const bool second = format == 3 && resets % 3 == 2;
            const int32_t factor = second ? 2 : 1;
            const uint32_t rate2 = second ? rate / 2 + 100 : rate;
            const int32_t bits = encoder->Configure(rate, low, second, factor, rate2, false);
            ASSERT_EQ(decoder->Configure(rate, low, second, factor, rate2, false), bits);
            ++resets;
            nextReset += resetEvery;
        }
        // Mostly 408 samples (10.625 ms), now and then other sizes.
        const uint64_t count = std::min<uint64_t>(block % 37 == 5 ? 1 + block % 400 : 408, total - done);
        for (int k = 0; k < 3; ++k)
            for (uint64_t i = 0; i < count; ++i) input[uint64_t(k) * kBlock + i] = m.ch[k][(offset + done + i) % length];
        std::memcpy(smoothed1.data(), input.data() + kBlock, sizeof(float) * count);
        reference.Encode(smoothed1.data(), count);
        float energy = 0.0f;
        uint64_t codeCount = 0;
        const int32_t flag = encoder->EncodeBlock(input.data(), codes.data(), count, energy, codeCount);
        const float decodedEnergy = decoder->DecodeBlock(codes.data(), count, decoded.data());
        ASSERT_TRUE(same_bits(energy, decodedEnergy)) << "block " << block << ": " << energy << " " << decodedEnergy;
        ASSERT_EQ(codeCount, 2 * count);
        bool silentSide = true;
        for (uint64_t i = 0; i < count; ++i) silentSide = silentSide && codes[2 * kBlock + i] == 0;
        ASSERT_EQ(flag, silentSide ? 1 : 0);

        // The same steps sample by sample, the same state after the block.
        for (int k = 0; k < 2; ++k)
            for (uint64_t i = 0; i < count; ++i)
                ASSERT_TRUE(same_bits(encoder->Steps(k)[i], decoder->Steps(k)[i])) << "block " << block << " channel " << k << " sample " << i;
        EncoderState& a = encoder->State();
        EncoderState& b = decoder->State();
        for (int k = 0; k < 3; ++k) {
            const PredictionHistory<T>& ha = a.template History<T>(k);
            const PredictionHistory<T>& hb = b.template History<T>(k);
            ASSERT_EQ(ha.writePos, hb.writePos) << block << " " << k;
            ASSERT_EQ(ha.written, hb.written) << block << " " << k;
            ASSERT_EQ(std::memcmp(ha.samples, hb.samples, sizeof ha.samples), 0) << "block " << block << " channel " << k;
            ASSERT_TRUE(same_bits(a.template Params<T>(k).power, b.template Params<T>(k).power)) << block << " " << k;
            if (k < 2) {
                ASSERT_TRUE(same_bits(a.template Params<T>(k).stepScale, b.template Params<T>(k).stepScale))
                    << block << " " << k;
            }
        }
        ASSERT_EQ(a.GetReservoir(), b.GetReservoir());

        // Every reconstruction within the quantizer's error of the smoothed input (channel 0
        // smoothed in place by the encoder, channel 1 by the reference smoother, channel 2 as
        // it came), except where the residual overloaded the top level.
        const T eps = std::numeric_limits<T>::epsilon();
        for (int k = 0; k < 3; ++k) {
            const float* x = k == 0 ? input.data() : (k == 1 ? smoothed1.data() : input.data() + 2 * kBlock);
            const int64_t table = b.template Params<T>(k).tableIndex;
            for (uint64_t i = 0; i < count; ++i) {
                const int32_t code = codes[uint64_t(k) * kBlock + i];
                const auto& q = k < 2 ? decoder->ChannelQuantizerOf(k).Table(table) : decoder->SideQuantizerOf().Table(0);
                if (std::abs(code) == q.levelCount - 1) {
                    ++figures.overloads;
                    continue;
                }
                const double c = double(decoder->StepsIn(k)[i]);
                const double error =
                    k < 2 ? level_error(decoder->ChannelQuantizerOf(k), table, code) : level_error(decoder->SideQuantizerOf(), 0, code);
                const double bound = c * error * (1 + 8 * double(eps)) + 16 * double(eps);
                ASSERT_LE(std::fabs(double(decoder->Reconstruction(k)[i]) - double(x[i])), bound)
                    << "block " << block << " channel " << k << " sample " << i << " code " << code;
            }
        }

        const uint64_t durationUs = count * 1000000 / kCodecRate;
        const int32_t payload = payload_bytes(codes.data(), count);
        encoder->ReportPacket(durationUs, payload, int32_t(codeCount), codeCount, energy);
        decoder->ReportPacket(durationUs, payload, int32_t(codeCount), codeCount, decodedEnergy);
        done += count;
        ++block;
    }
    figures.samples += done;
    figures.resets += uint64_t(resets);
}

// Ten seconds of each format, from different places of the material (30 s in all). Under the
// thread checker four seconds of each (two resets, two rates, a few hundred hand-overs to the
// worker): the plain and the address-checked runs take the ten.
constexpr double kSeconds = testsupport::kUnderThreadChecks ? 4.0 : 10.0;
constexpr uint64_t kResets = uint64_t(kSeconds / 2.0 + 0.5);

TEST(ReconstructionTest, FollowsTheEncoderOfFormat1) {
    RunFigures f;
    run<double, 0>(1, kSeconds, 0, f);
    EXPECT_EQ(f.samples, uint64_t(kSeconds * kCodecRate));
    EXPECT_EQ(f.resets, kResets);
    EXPECT_LT(f.overloads, f.samples / 1000);
}

TEST(ReconstructionTest, FollowsTheEncoderOfFormat2) {
    // Format 2 codes with format 1's encoder on the same worker: the thread checker runs that one.
    if (testsupport::kUnderThreadChecks) GTEST_SKIP() << "format 1 runs the same encoder and worker";
    RunFigures f;
    run<double, 0>(2, kSeconds, 3 * kCodecRate, f);
    EXPECT_EQ(f.resets, kResets);
    EXPECT_LT(f.overloads, f.samples / 1000);
}

TEST(ReconstructionTest, FollowsTheEncoderOfFormat3) {
    RunFigures f;
    run<float, 4>(3, kSeconds, 7 * kCodecRate, f);
    EXPECT_EQ(f.resets, kResets);
    EXPECT_LT(f.overloads, f.samples / 1000);
}

// Ten minutes in all.
TEST(ReconstructionLong, TenMinutes) {
    RunFigures f;
    run<double, 0>(1, 200.0, 0, f);
    run<double, 0>(2, 200.0, 5 * kCodecRate, f);
    run<float, 4>(3, 200.0, 9 * kCodecRate, f);
    EXPECT_EQ(f.samples, uint64_t(600 * kCodecRate));
    EXPECT_LT(f.overloads, f.samples / 1000);
}

}  // namespace
