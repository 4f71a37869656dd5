// Random blocks of every stream format through both coders and back through the decoders; and
// how close the coder of formats 1 to 3 comes to the entropy of the values it codes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec/encoder/huffman_coder.h"
#include "codec/encoder/legacy_huffman_coder.h"
#include "coder_test_support.h"
#include "../decoder/entropy_decoder.h"
#include "support/test_support.h"

namespace {

// The round trips and the efficiency runs start no thread: their core is made before them.
struct EntropyRoundTripTest : testing::Test {
    static void SetUpTestSuite() { codectest::quiet_core(); }
    QuillexCore& core = codectest::quiet_core();
};
using EntropyEfficiencyTest = EntropyRoundTripTest;

// Rounded Laplacian values of the given scale, with zero runs laid in, limited to |v| <= limit.
std::vector<int32_t> laplacian_block(std::mt19937_64& random, size_t size, double scale, int64_t limit,
                                     bool runs) {
    std::exponential_distribution<double> exponential(1.0 / scale);
    std::vector<int32_t> values(size);
    for (int32_t& v : values) {
        const int64_t m = std::min<int64_t>(limit, int64_t(std::llround(exponential(random))));
        v = int32_t(random() & 1 ? m : -m);
    }
    if (runs && size > 0) {
        const int count = int(random() % 6);
        for (int r = 0; r < count; ++r) {
            const size_t at = random() % size;
            const size_t length = 1 + random() % 60;
            for (size_t i = at; i < std::min(size, at + length); ++i) values[i] = 0;
        }
    }
    return values;
}

TEST_F(EntropyRoundTripTest, RandomBlocksOfEveryFormatDecodeToTheirValues) {
    core.MessageRing().Clear();
    auto coder = std::make_unique<HuffmanCoder>(core);
    auto legacy = std::make_unique<LegacyHuffmanCoder>(core);
    std::mt19937_64 random(20240611);
    const double scales[] = {0.2, 1, 3, 10, 40, 150, 600};
    std::vector<uint8_t> out(32768);
    for (int block = 0; block < 10000; ++block) {
        const int32_t format = int32_t(random() % 4);
        const size_t size = random() % 817;
        const uint32_t E = 1 + uint32_t(random() % 16);
        const int64_t limit = (int64_t(1) << E) - 1;
        const double scale = scales[random() % std::size(scales)];
        const std::vector<int32_t> values = laplacian_block(random, size, scale, limit, random() % 2 == 0);
        SCOPED_TRACE("block " + std::to_string(block) + " format " + std::to_string(format) + " size " +
                     std::to_string(size) + " E " + std::to_string(E));
        if (format == 0) {
            const int32_t rate = 64 + int32_t(random() % 480);  // B up to 128
            const bool runs = random() % 2 == 0;
            legacy->SetRange(rate);
            legacy->SetEscapeBits(int32_t(E));
            const uint32_t n = runs ? legacy->EncodeBlockWithZeroRuns(values.data(), uint32_t(size), out.data(),
                                                                      uint32_t(out.size()))
                                    : legacy->EncodeBlock(values.data(), uint32_t(size), out.data(), uint32_t(out.size()));
            ASSERT_GT(n, 0u);
            const codectest::DecodedBlock d =
                codectest::decode_legacy_block(core, out.data(), n, uint32_t(size), rate, int32_t(E), runs);
            ASSERT_TRUE(d.complete);
            ASSERT_EQ(d.values, values);
            ASSERT_LE(d.bitsUsed, size_t(n) * 8);
        } else {
            const int32_t N = int32_t(random() % 1200);
            coder->SetEscapeBits(E);
            const uint32_t n = coder->EncodeBlock(values.data(), uint32_t(size), out.data(), uint32_t(out.size()), N,
                                                  format);
            ASSERT_GT(n, 0u);
            const codectest::DecodedBlock d =
                codectest::decode_huffman_block(core, out.data(), n, uint32_t(size), N, format, E);
            ASSERT_TRUE(d.complete);
            ASSERT_EQ(d.values, values);
            ASSERT_EQ((d.bitsUsed + 7) / 8, n);
        }
    }
    std::vector<std::array<char, StatusMessageRing::kTextChars>> texts(StatusMessageRing::kSlots);
    EXPECT_EQ(core.MessageRing().CopyMessages(reinterpret_cast<char(*)[StatusMessageRing::kTextChars]>(texts.data())),
              0);
}

// A corrupt or truncated block ends the test decoder's reading with what it decoded, inside the
// bytes it was given.
TEST_F(EntropyRoundTripTest, TruncatedAndCorruptBlocksStayInsideTheirBytes) {
    auto coder = std::make_unique<HuffmanCoder>(core);
    coder->SetEscapeBits(10);
    std::mt19937_64 random(5);
    for (int round = 0; round < 300; ++round) {
        const std::vector<int32_t> values = laplacian_block(random, 1 + random() % 400, 8.0, 1023, true);
        std::vector<uint8_t> out(4096);
        const uint32_t n = coder->EncodeBlock(values.data(), uint32_t(values.size()), out.data(), 4096, 320, 3);
        ASSERT_GT(n, 0u);
        const uint32_t cut = uint32_t(random() % n);
        std::vector<uint8_t> part(out.begin(), out.begin() + cut);  // exactly the given bytes
        const codectest::DecodedBlock d =
            codectest::decode_huffman_block(core, part.data(), part.size(), uint32_t(values.size()), 320, 3, 10);
        EXPECT_LE(d.bitsUsed, size_t(cut) * 8);
        ASSERT_LE(d.values.size(), values.size());
        EXPECT_EQ(d.values, std::vector<int32_t>(values.begin(), values.begin() + d.values.size()));
        std::vector<uint8_t> corrupt(out.begin(), out.begin() + n);
        corrupt[random() % n] ^= uint8_t(1u << (random() % 8));
        const codectest::DecodedBlock c = codectest::decode_huffman_block(core, corrupt.data(), corrupt.size(),
                                                                          uint32_t(values.size()), 320, 3, 10);
        EXPECT_LE(c.bitsUsed, size_t(n) * 8);
        EXPECT_LE(c.values.size(), values.size());
    }
}

// Writes values as a 16-bit mono WAV at the codec rate.
void write_wav(const std::string& path, const std::vector<int32_t>& values) {
    std::string bytes;
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = uint32_t(values.size() * 2);
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // integer samples
    u16(1);  // mono
    u32(38400);
    u32(38400 * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (int32_t v : values) u16(uint16_t(int16_t(v)));
    testsupport::write_file(path, bytes);
}

// Laplacian blocks of scale 1 to 200, every bit the coder writes counted: the header, the code
// words, the escapes' raw bits and the padding. The coder sends each value as the prefix code of
// its symbol (a magnitude below 255, or one of the two escape symbols) and an escaped value's E
// raw bits on top. Its code is a Huffman code built for the block's own (4-bit) histogram, which
// is within one bit per symbol of the symbols' entropy H(symbol); runs of zeros only shorten it.
// So the blocks of a scale stay below values x (H(symbol) + 1) + escapes x E + headers + 7 bits
// of padding per block, with H(symbol) the entropy of the symbols under the distribution the
// values are drawn from (the rounded Laplacian, in closed form: the blocks' own histograms of 816
// values would underrate it by up to half a bit at scale 200). From scale 100 on the escapes'
// raw bits are most of the excess over the values' entropy: E bits for what their magnitude
// tells, about log2(e x scale) bits. flac and wavpack on the same values are printed beside it as
// outside references.
TEST_F(EntropyEfficiencyTest, EveryBitSentStaysWithinTheCodersBound) {
    auto coder = std::make_unique<HuffmanCoder>(core);
    const uint32_t E = 12;
    const int64_t limit = (int64_t(1) << E) - 1;
    coder->SetEscapeBits(E);
    std::mt19937_64 random(99);
    testsupport::TempDir dir;
    const double scales[] = {1, 2, 5, 10, 20, 50, 100, 200};
    constexpr int kBlocks = 6;
    constexpr size_t kSize = 816;
    struct Scale {
        double bits = 0;         // everything written
        double headerBits = 0;   // of the blocks' headers
        double escapes = 0;
    };
    std::vector<Scale> sums(std::size(scales));
    for (size_t s = 0; s < std::size(scales); ++s) {
        std::vector<int32_t> all;
        for (int b = 0; b < kBlocks; ++b) {
            const std::vector<int32_t> values = laplacian_block(random, kSize, scales[s], limit, false);
            std::vector<uint8_t> out(8192);
            const uint32_t n = coder->EncodeBlock(values.data(), uint32_t(kSize), out.data(), 8192, 320, 3);
            ASSERT_GT(n, 0u);
            const codectest::DecodedBlock d =
                codectest::decode_huffman_block(core, out.data(), n, uint32_t(kSize), 320, 3, E);
            ASSERT_EQ(d.values, values);
            codectest::BitReader reader(out.data(), n);
            codectest::HuffmanHeader header;
            ASSERT_TRUE(codectest::read_huffman_header(reader, 3, &header));
            sums[s].bits += 8.0 * n;
            sums[s].headerBits += double(header.bits);
            for (int32_t v : values) sums[s].escapes += std::abs(v) >= 255;
            all.insert(all.end(), values.begin(), values.end());
        }
        const std::string tag = std::to_string(int(scales[s]));
        write_wav(dir.file("s" + tag + ".wav"), all);
        testsupport::command_output("flac -8 -s -f --no-padding --no-seektable -o " + dir.file("s" + tag + ".flac") + " " +
                                    dir.file("s" + tag + ".wav"));
        testsupport::command_output("wavpack -hh -q -y " + dir.file("s" + tag + ".wav") + " -o " +
                                    dir.file("s" + tag + ".wv"));
    }
    // Per scale: the entropy of the values and of the coder's symbols under the rounded Laplacian
    // of laplacian_block (magnitude round(exponential), limited; sign even; zero unsigned).
    std::string program = "import numpy as np\nE = " + std::to_string(E) + "\nfor s in [";
    for (double scale : scales) program += std::to_string(scale) + ",";
    program +=
        "]:\n"
        "    m = np.arange(0, 2 ** E)\n"
        "    p = np.exp(-np.maximum(m - 0.5, 0) / s) - np.exp(-(m + 0.5) / s)\n"
        "    p[-1] = np.exp(-(m[-1] - 0.5) / s)\n"
        "    h = lambda q: float(-(q[q > 0] * np.log2(q[q > 0])).sum())\n"
        "    print(h(np.concatenate([p[:1], np.repeat(p[1:] / 2, 2)])))\n"
        "    print(h(np.concatenate([p[:1], np.repeat(p[1:255] / 2, 2), np.repeat(p[255:].sum() / 2, 2)])))\n";
    const std::vector<double> entropy = testsupport::python_numbers(program);
    ASSERT_EQ(entropy.size(), 2 * std::size(scales));
    std::printf("%6s %10s %10s %10s %10s %10s %10s   (bits per value over %d blocks of %zu)\n", "scale", "entropy",
                "symbols", "bound", "sent", "flac -8", "wavpack -hh", kBlocks, kSize);
    for (size_t s = 0; s < std::size(scales); ++s) {
        const double values = double(kBlocks * kSize);
        const double symbolEntropy = entropy[2 * s + 1];
        const double bound =
            values * (symbolEntropy + 1.0) + sums[s].escapes * E + sums[s].headerBits + 7.0 * kBlocks;
        EXPECT_LE(sums[s].bits, bound) << "scale " << scales[s];
        const std::string tag = std::to_string(int(scales[s]));
        const double flacBits = 8.0 * double(testsupport::read_file(dir.file("s" + tag + ".flac")).size());
        const double wvBits = 8.0 * double(testsupport::read_file(dir.file("s" + tag + ".wv")).size());
        std::printf("%6g %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", scales[s], entropy[2 * s], symbolEntropy,
                    bound / values, sums[s].bits / values, flacBits / values, wvBits / values);
    }
}

}  // namespace
