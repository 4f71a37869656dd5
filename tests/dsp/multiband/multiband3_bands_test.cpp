// The nine-band block's band tables, band split, band jobs, band clipper and output sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/common/block_helpers.h"
#include "dsp/common/chain_context.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "multiband3_tables_oracle.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr int kN = 4096;
constexpr float kRate = 48000.0f;

// 16-byte aligned rows of floats.
struct Rows {
    std::vector<float> v;
    explicit Rows(size_t n, float fill = 0.0f) : v(n + 16, fill) {}
    float* data() { return v.data() + ((16 - reinterpret_cast<uintptr_t>(v.data()) % 16) % 16) / sizeof(float); }
};

// A block on a record with Compressor2 bands (or both kinds), at 48 kHz and N 4096, with its
// own input, binRows and band rows in place of the scratch buffers that the block set-up
// claims.
class Band3 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_fft_specs(); }
    static void TearDownTestSuite() { release_fft_specs(); }

    void Build(int flags = 2) {
        rec.reset(new MultibandSection());
        rec->Init(flags == 1 ? 1 : 2, flags, false, false, false, false);
        rec->SetDefaults();
        block.reset(new Multiband3(false, rec.get(), 60, false, false, false));
        block->SetFftOrder(12);
        block->sampleRate = kRate;
        block->inputSignal = input.data();
        block->inputSpectrum = binRows.data();
        block->bandSpectrumScratch = scratch.data();
        for (int b = 0; b < Multiband3::kBands; ++b)
            if (Compressor2* c = block->compressor2Bands[b]) {
                c->bandOutput = bandRows.data() + b * 2 * kRow;
                c->detectRowsA = levelRows.data() + b * 2 * kRow;
            }
    }
    // n bands spread evenly in octaves from 60 Hz to 15 kHz.
    void Bands(int n, float slope = 12.0f) {
        rec->Bands = n;
        for (int b = 0; b < n; ++b)
            rec->Freq_band[b] = n == 1 ? 1000.0f : 60.0f * std::pow(250.0f, float(b) / float(n - 1));
        for (float& s : rec->perBand) s = slope;
        block->bandCount = n;
    }
    float* BandRow(int b, int c) {
        return block->compressorType.load() == 1 ? block->bandSignal[b][c] : block->compressor2Bands[b]->bandOutput + c * kRow;
    }

    std::unique_ptr<MultibandSection> rec;
    std::unique_ptr<Multiband3> block;
    Rows input{2 * kRow}, binRows{2 * kRow}, scratch{2 * kRow};
    Rows bandRows{9 * 2 * kRow}, levelRows{9 * 2 * kRow};
};

std::vector<float> test_signal(int kind, uint32_t seed) {
    std::vector<float> x(kN, 0.0f);
    std::mt19937 gen(seed);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    for (int i = 0; i < kN; ++i) {
        if (kind == 0) x[i] = noise(gen);
        else if (kind == 1) {
            // Sweep from 20 Hz to 20 kHz over the block.
            const double t = i / double(kRate), T = kN / double(kRate);
            const double k = std::log(1000.0) / T;
            x[i] = float(8000.0 * std::sin(2 * M_PI * 20.0 * (std::exp(k * t) - 1.0) / k));
        } else x[i] = i == 1000 ? 20000.0f : 0.0f;
    }
    return x;
}

// The band signals that BandJobB makes, after the flat-response correction (and with flat band
// tops after the normaliser pass), add up to drive x input: for noise, a sweep and an impulse,
// 1 to 9 bands, flat response 0, 0.5 and 1, flat band tops off and on.
TEST_F(Band3, BandsAddUpToTheDrivenInput) {
    Build();
    const float drive = 1.5f;
    for (int tops = 0; tops < 2; ++tops)
        for (float flat : {0.0f, 0.5f, 1.0f})
            for (int n = 1; n <= 9; ++n) {
                Bands(n, n == 4 ? 30.0f : 12.0f);
                rec->Drive = drive;
                rec->flat_frequency_response = flat;
                rec->wavessquared = static_cast<uint8_t>(tops);
                rec->wavessquaredvalue[0] = 0.7f;
                block->UpdateBandTables(nullptr);
                for (int kind = 0; kind < 3; ++kind) {
                    SCOPED_TRACE(testing::Message() << "tops " << tops << " flat " << flat << " bands " << n
                                                    << " signal " << kind);
                    float peak = 0.0f;
                    for (int c = 0; c < 2; ++c) {
                        const std::vector<float> x = test_signal(kind, 7 + c);
                        std::copy(x.begin(), x.end(), input.data() + c * kRow);
                        for (float v : x) peak = std::max(peak, std::fabs(v) * drive);
                        block->BandJobB(c, 0);
                        for (int b = 0; b < n; ++b) block->ApplyFlatResponse(c, b);
                    }
                    Rows sum(2 * kRow);
                    for (int c = 0; c < 2; ++c)
                        for (int b = 0; b < n; ++b)
                            for (int k = 0; k < kN; ++k) sum.data()[c * kRow + k] += BandRow(b, c)[k];
                    block->FlatTopsOutput(sum.data(), 2);
                    float err = 0.0f;
                    for (int c = 0; c < 2; ++c)
                        for (int k = 0; k < kN; ++k)
                            err = std::max(err, std::fabs(sum.data()[c * kRow + k] - drive * input.data()[c * kRow + k]));
                    EXPECT_LE(err, 1e-5f * peak);
                }
            }
}

struct ShapeCase {
    const char* name;
    int bands;
    float drive, flat;
    uint8_t distance, tops, protect;
    float slopeLeft, slopeRight, topValue;
};

class Band3Shapes : public Band3, public ::testing::WithParamInterface<ShapeCase> {};

// Each band's weights, flat gains and the normaliser equal a numpy evaluation of the formulas.
// The block works in float: the shapes through powf of a few ulps, and the flat-top protection
// carries its rounding down a chain of up to 8192 grid points (rms about sqrt(8192) eps = 5e-6,
// with its log tables as the oracle rounds them); 1e-4 of the drive.
TEST_P(Band3Shapes, WeightsMatchTheNumpyEvaluation) {
    const ShapeCase& p = GetParam();
    Build();
    Bands(p.bands);
    rec->Drive = p.drive;
    rec->flat_frequency_response = p.flat;
    rec->compensate_for_band_distance = p.distance;
    rec->wavessquared = p.tops;
    rec->protect_weird_shapes = p.protect;
    const float freqs[9] = {45, 150, 420, 1300, 2900, 6100, 9000, 15500, 30000};
    std::string bands = "[";
    for (int b = 0; b < p.bands; ++b) {
        rec->Freq_band[b] = freqs[b];
        rec->perBand[b] = p.slopeLeft + 3.0f * b;
        rec->perBand[9 + b] = p.slopeRight;
        rec->wavessquaredvalue[b] = p.topValue;
        char row[160];
        std::snprintf(row, sizeof row, "(%.9g, %.9g, %.9g, %.9g),", double(freqs[b]), double(p.slopeLeft + 3.0f * b),
                      double(p.slopeRight), double(p.topValue));
        bands += row;
    }
    bands += "]";
    block->UpdateBandTables(nullptr);
    char head[200];
    std::snprintf(head, sizeof head, "(%.9g, %d, %d, %.9g, %.9g, %d, %d, %d)", double(kRate), kN, p.bands,
                  double(p.drive), double(p.flat), p.distance, p.tops, p.protect);
    std::string program = kMultiband3TablesOracle;
    program.replace(program.find("CASE_HEAD"), 9, head);
    program.replace(program.find("CASE_BANDS"), 10, bands);
    const std::vector<double> want = testsupport::python_numbers(program);
    const int H = kN / 2;
    ASSERT_EQ(want.size(), size_t((2 * p.bands + 1) * (H + 1)));
    for (int b = 0; b < p.bands; ++b)
        for (int i = 0; i <= H; ++i) {
            ASSERT_NEAR(block->bandWeights[b][i], want[b * (H + 1) + i], 1e-4 * std::max(1.0f, p.drive))
                << "weight band " << b << " bin " << i;
            ASSERT_NEAR(block->bandFlatGains[b][i], want[(p.bands + b) * (H + 1) + i], 1e-4)
                << "flat gain band " << b << " bin " << i;
        }
    if (p.tops) {
        for (int i = 0; i <= H; ++i)
            ASSERT_NEAR(block->weightNormalizer[i], want[2 * p.bands * (H + 1) + i], 1e-4 * want[2 * p.bands * (H + 1) + i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Band3Shapes,
    ::testing::Values(ShapeCase{"monotone", 5, 1.0f, 0.0f, 0, 0, 0, 12.0f, 18.0f, 1.0f},
                      ShapeCase{"monotoneFlat", 9, 2.0f, 0.54f, 0, 0, 0, 6.0f, 24.0f, 1.0f},
                      ShapeCase{"distance", 6, 1.0f, 0.0f, 1, 0, 0, 24.0f, 12.0f, 1.0f},
                      ShapeCase{"distanceFlat", 4, 1.0f, 1.0f, 1, 0, 0, 12.0f, 48.0f, 1.0f},
                      ShapeCase{"topsProtect", 5, 1.0f, 0.0f, 0, 1, 1, 12.0f, 12.0f, 0.6f},
                      ShapeCase{"topsPlain", 3, 16384.0f, 0.0f, 0, 1, 0, 24.0f, 9.0f, 0.0f},
                      ShapeCase{"topsDistanceProtect", 7, 1.0f, 0.5f, 1, 1, 1, 9.0f, 30.0f, 0.8f},
                      ShapeCase{"singleBand", 1, 3.0f, 0.0f, 0, 0, 0, 12.0f, 12.0f, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// With 24 dB per octave, flat response 0 and drive 1 a band is at -6 dB (0.5) half way in octaves
// to each neighbour's centre; a single band is the drive everywhere; a centre above 24 kHz at
// 48 kHz sits on the last index of the fine grid.
TEST_F(Band3, ShapeLandmarks) {
    Build();
    rec->Bands = 3;
    block->bandCount = 3;
    // Centres on bins 16, 64 and 256 (fine-grid indices 64, 256 and 1024).
    const float bin = kRate / kN;
    rec->Freq_band[0] = 16 * bin;
    rec->Freq_band[1] = 64 * bin;
    rec->Freq_band[2] = 256 * bin;
    for (float& s : rec->perBand) s = 24.0f;
    rec->Drive = 1.0f;
    rec->flat_frequency_response = 0.0f;
    block->UpdateBandTables(nullptr);
    // Bin i averages fine-grid indices 4i .. 4i + 3: its centre lies log2((4i + 1.5) / 4i) octaves
    // above the crossing, where the two normalised weights are 1 / (1 + 10^(+-2 x 24 d / 20)).
    for (int i : {32, 128}) {
        const double d = std::log2((4.0 * i + 1.5) / (4.0 * i));
        const double lower = 1.0 / (1.0 + std::pow(10.0, 2.0 * 24.0 * d / 20.0));
        const int b = i == 32 ? 0 : 1;
        // The third band's skirt (-54 dB, 0.2 % of the sum) and the averaging over the bin:
        // 0.005.
        EXPECT_NEAR(block->bandWeights[b][i], lower, 0.005) << b << " at " << i;
        EXPECT_NEAR(block->bandWeights[b + 1][i], 1.0 - lower, 0.005) << b + 1 << " at " << i;
    }

    rec->Bands = 1;
    rec->Drive = 2.5f;
    rec->Freq_band[0] = 30000.0f;
    block->bandCount = 1;
    block->UpdateBandTables(nullptr);
    EXPECT_EQ(block->bandCenterBin[0], 8192);
    for (int i = 0; i <= kN / 2; ++i) ASSERT_EQ(block->bandWeights[0][i], 2.5f) << i;
}

// One rebuild per changed input, none per block; a NaN setting rebuilds once; bandEnabled alone
// rebuilds identical shapes; FFT sizes the table rows cannot hold are refused with the tables kept.
TEST_F(Band3, RebuildsOncePerChange) {
    Build();
    Bands(5);
    block->UpdateBandTables(nullptr);
    const int first = block->tableRebuilds;
    EXPECT_EQ(first, 1);
    for (int i = 0; i < 10; ++i) block->UpdateBandTables(nullptr);
    // Without a context the tables stay marked for the next call with one.
    EXPECT_EQ(block->tableRebuilds, first);
    ChainContext context;
    block->UpdateBandTables(&context);
    const int settled = block->tableRebuilds;
    for (int i = 0; i < 10; ++i) block->UpdateBandTables(&context);
    EXPECT_EQ(block->tableRebuilds, settled);

    struct Change {
        const char* name;
        void (*apply)(MultibandSection&, Multiband3&);
    };
    const Change changes[] = {
        {"drive", [](MultibandSection& s, Multiband3&) { s.Drive = 2.0f; }},
        {"flat", [](MultibandSection& s, Multiband3&) { s.flat_frequency_response = 0.3f; }},
        {"compat", [](MultibandSection& s, Multiband3&) { s.skip_flat_frequency = 1; }},
        {"tops", [](MultibandSection& s, Multiband3&) { s.wavessquared = 1; }},
        {"topValue", [](MultibandSection& s, Multiband3&) { s.wavessquaredvalue[8] = 0.5f; }},
        {"protect", [](MultibandSection& s, Multiband3&) { s.protect_weird_shapes ^= 1; }},
        {"distance", [](MultibandSection& s, Multiband3&) { s.compensate_for_band_distance ^= 1; }},
        {"slopeLeft", [](MultibandSection& s, Multiband3&) { s.perBand[3] = 20.0f; }},
        {"slopeRight", [](MultibandSection& s, Multiband3&) { s.perBand[12] = 20.0f; }},
        {"freq", [](MultibandSection& s, Multiband3&) { s.Freq_band[2] = 700.0f; }},
        {"bands", [](MultibandSection& s, Multiband3&) { s.Bands = 4; }},
        {"forceAll", [](MultibandSection& s, Multiband3&) { s.forceAllBands = 1; }},
        {"rate", [](MultibandSection&, Multiband3& m) { m.sampleRate = 44100.0f; }},
        {"fftSize", [](MultibandSection&, Multiband3& m) { m.SetFftOrder(11); }},
        {"driveNaN", [](MultibandSection& s, Multiband3&) { s.Drive = std::nanf(""); }},
    };
    for (const Change& ch : changes) {
        SCOPED_TRACE(ch.name);
        const int before = block->tableRebuilds;
        ch.apply(*rec, *block);
        for (int i = 0; i < 5; ++i) block->UpdateBandTables(&context);
        EXPECT_EQ(block->tableRebuilds, before + 1);
    }
    rec->Drive = 1.0f;
    block->UpdateBandTables(&context);

    // bandEnabled alone: a rebuild with the same shapes.
    std::vector<float> weights(&block->bandWeights[0][0], &block->bandWeights[0][0] + 9 * Multiband3::kFftRow);
    const int before = block->tableRebuilds;
    block->bandEnabled[1] = 1;
    block->UpdateBandTables(&context);
    EXPECT_EQ(block->tableRebuilds, before + 1);
    EXPECT_EQ(block->bandsChanged.exchange(0), 1);
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i <= block->half_size; ++i) ASSERT_EQ(block->bandWeights[b][i], weights[b * Multiband3::kFftRow + i]);

    // FFT sizes above 4096 (or not dividing 16384) are refused; the tables stay.
    block->SetFftOrder(13);
    EXPECT_FALSE(block->BandTablesFit());
    rec->Drive = 3.0f;
    block->UpdateBandTables(&context);
    EXPECT_EQ(block->tableRebuilds, before + 1);
    for (int i = 0; i <= 1024; ++i) ASSERT_EQ(block->bandWeights[0][i], weights[i]);
    block->SetFftOrder(12);
    EXPECT_TRUE(block->BandTablesFit());
}

// The band clipper's curve: hard and soft forms, 0 for 0, the soft form towards 1.885 L e, and
// no NaN where the envelope is 0.
TEST(Band3Clip, ClipCurve) {
    EXPECT_EQ(Multiband3::ClipSample(5.0f, 2.0f, 1.5f, 0), 3.0f);
    EXPECT_EQ(Multiband3::ClipSample(-5.0f, 2.0f, 1.5f, 0), -3.0f);
    EXPECT_EQ(Multiband3::ClipSample(1.0f, 2.0f, 1.5f, 0), 1.0f);
    EXPECT_EQ(Multiband3::ClipSample(0.0f, 2.0f, 1.0f, 1), 0.0f);
    EXPECT_EQ(Multiband3::ClipSample(0.0f, 2.0f, 0.0f, 1), 0.0f);
    EXPECT_EQ(Multiband3::ClipSample(3.0f, 2.0f, 0.0f, 1), 0.0f);
    EXPECT_NEAR(Multiband3::ClipSample(1e9f, 2.0f, 0.5f, 1), 1.8849558f * 2.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(Multiband3::ClipSample(-1e9f, 2.0f, 0.5f, 1), -1.8849558f * 2.0f * 0.5f, 1e-5f);
    // Small samples pass with the gain 1 / 0.88495576: s / b of the way into the curve (6e-9 for
    // b = 0.885 x 1.885 x 10^5), seven float roundings; 1e-6 of the value.
    EXPECT_NEAR(Multiband3::ClipSample(1e-3f, 1e5f, 1.0f, 1), 1e-3f / 0.88495576f, 1e-6f * (1e-3f / 0.88495576f));
}

// What the clipper changes in a band signal has no energy where the band's weight is 0 and is
// the plain clip residue where the weight is 0.5 or more; the held ratio follows the largest
// change; clip level 2.05e6 leaves the band alone with ratio 1.
TEST_F(Band3, ClipperKeepsItsProductsInsideTheBand) {
    Build();
    Bands(3);
    block->UpdateBandTables(nullptr);
    const int H = kN / 2;
    // Band 1: weight 0 below bin 100 and above bin 600, 1 from 200 to 500, ramps between.
    float* w = block->bandWeights[1];
    for (int i = 0; i <= H; ++i)
        w[i] = i < 100 || i > 600 ? 0.0f : i < 200 ? (i - 100) / 100.0f : i <= 500 ? 1.0f : (600 - i) / 100.0f;
    block->flatResponse = 0.0f;
    for (uint8_t soft : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(soft));
        // A loud band signal: noise through the band's weights.
        std::vector<float> x = test_signal(0, 3);
        Rows s(kRow);
        std::copy(x.begin(), x.end(), s.data());
        fft_forward_inplace(fft_specs[11], s.data(), nullptr);
        for (int i = 0; i <= H; ++i) s.data()[2 * i] *= w[i], s.data()[2 * i + 1] *= w[i];
        fft_inverse_inplace(fft_specs[11], s.data(), nullptr);
        std::vector<float> before(s.data(), s.data() + kN);
        const float L = 2000.0f;
        Rows residue(kRow);
        float D = 0.0f;
        for (int k = 0; k < kN; ++k) {
            residue.data()[k] = Multiband3::ClipSample(before[k], L, 1.0f, soft) - before[k];
            D = std::max(D, std::fabs(residue.data()[k]));
        }
        ASSERT_GT(D, 100.0f);
        block->bandClipRatio[0][1] = 1.0f;
        block->ClipBand(s.data(), 0, 1, L, soft, nullptr);
        EXPECT_NEAR(block->bandClipRatio[0][1].load(), (L + 1e-9f) / (D + L + 1e-9f), 1e-6f);
        Rows change(kRow);
        for (int k = 0; k < kN; ++k) change.data()[k] = s.data()[k] - before[k];
        fft_forward_inplace(fft_specs[11], change.data(), nullptr);
        fft_forward_inplace(fft_specs[11], residue.data(), nullptr);
        float peak = 0.0f;
        for (int i = 0; i <= H; ++i) peak = std::max(peak, std::hypot(change.data()[2 * i], change.data()[2 * i + 1]));
        for (int i = 0; i <= H; ++i) {
            const float m = std::hypot(change.data()[2 * i], change.data()[2 * i + 1]);
            if (w[i] == 0.0f) {
                ASSERT_LE(m, 1e-5f * peak) << i;
            }
            if (w[i] >= 0.5f) {
                ASSERT_NEAR(change.data()[2 * i], residue.data()[2 * i], 1e-3f * peak) << i;
                ASSERT_NEAR(change.data()[2 * i + 1], residue.data()[2 * i + 1], 1e-3f * peak) << i;
            }
        }
    }
    // A restart request starts the hold again from the block's own ratio.
    block->bandClipRatio[0][1] = 0.01f;
    block->bandClipRestart[0][1] = 1;
    Rows quiet(kRow);
    block->ClipBand(quiet.data(), 0, 1, 100.0f, 0, nullptr);
    EXPECT_EQ(block->bandClipRatio[0][1].load(), 1.0f);
    EXPECT_EQ(block->bandClipRestart[0][1].load(), 0);

    // Clip level 2.05e6 in the synthesis: ratio 1.0, and the band keeps what its compressor's
    // output step made of it (here a gain row of 0.5 at unit output gain), unclipped.
    block->bandEnabled[1] = 1;
    rec->bands[1]->clip = 2.05e6f;
    block->bandClipRatio[0][1] = 0.25f;
    Compressor2* compressor = block->compressor2Bands[1];
    for (float* gains : compressor->bandGainRow) std::fill(gains, gains + Compressor2::kRow, 0.5f);
    float* row = BandRow(1, 0);
    for (int k = 0; k < kN; ++k) row[k] = 1e6f * std::sin(0.01f * k);
    std::vector<float> kept(row, row + kN);
    Rows out(2 * kRow);
    block->SynthesizeBands(out.data(), 1, nullptr, nullptr);
    EXPECT_EQ(block->bandClipRatio[0][1].load(), 1.0f);
    ASSERT_EQ(compressor->outputGainTotal, 1.0f);
    for (int k = 0; k < kN; ++k) ASSERT_EQ(row[k], kept[k] * 0.5f) << k;
}

// Monitoring band 2 alone: the output is band 2 times the output level and the other rows of the
// band output are 0; without monitoring every band counts. With the difference mode a silenced
// band is added unscaled.
TEST_F(Band3, MonitoringAndOutputLevel) {
    Build();
    Bands(4);
    rec->Amplification = 0.5f;
    rec->monitor[2] = 1;
    for (int b = 0; b < 4; ++b)
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < kN; ++k) BandRow(b, c)[k] = float((b + 1) * 1000 + k % 97 + c);
    Rows bandOut(9 * 2 * kRow, 7.0f);
    Rows out(2 * kRow);
    block->monitorActive = 1;
    block->monitorEnabled = 1;
    block->SynthesizeBands(out.data(), 2, bandOut.data(), nullptr);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < kN; ++k) {
            ASSERT_EQ(out.data()[c * kRow + k], BandRow(2, c)[k] * 0.5f);
            for (int b = 0; b < 4; ++b)
                ASSERT_EQ(bandOut.data()[(b * 2 + c) * kRow + k], b == 2 ? BandRow(2, c)[k] * 0.5f : 0.0f);
        }
    block->differenceMode = 1;
    block->SynthesizeBands(out.data(), 2, bandOut.data(), nullptr);
    for (int k = 0; k < kN; ++k) {
        const float want = BandRow(0, 1)[k] + BandRow(1, 1)[k] + BandRow(2, 1)[k] * 0.5f + BandRow(3, 1)[k];
        ASSERT_FLOAT_EQ(out.data()[kRow + k], want);
        ASSERT_EQ(bandOut.data()[(3 * 2 + 1) * kRow + k], BandRow(3, 1)[k]);
    }
    block->monitorActive = 0;
    block->differenceMode = 0;
    block->SynthesizeBands(out.data(), 2, nullptr, nullptr);
    for (int k = 0; k < kN; ++k) {
        const float want = (BandRow(0, 0)[k] + BandRow(1, 0)[k] + BandRow(2, 0)[k] + BandRow(3, 0)[k]) * 0.5f;
        ASSERT_FLOAT_EQ(out.data()[k], want);
    }
}

// The extra whole-range band reports its statistics through band K's Compressor2 only when the
// Compressor2 bands do the work; a block whose Compressor bands work never touches it.
TEST_F(Band3, ExtraBandStatisticsOnlyForCompressor2Bands) {
    Build(3);
    Bands(3);
    block->bandCount = 4;
    Rows out(2 * kRow);
    for (int type : {1, 2}) {
        block->compressorType = type;
        Compressor2* extra = block->compressor2Bands[3];
        extra->stepLogCount = 0;
        block->SynthesizeBands(out.data(), 2, nullptr, nullptr);
        EXPECT_EQ(extra->stepLogCount, type == 1 ? 0 : 2) << type;
    }
    // A block with Compressor bands only has no Compressor2 objects at all.
    Build(1);
    Bands(3);
    block->bandCount = 4;
    block->compressorType = 1;
    block->SynthesizeBands(out.data(), 2, nullptr, nullptr);
}

// CoupleGains in its forms: amount 1.0 in the default form is the plain minimum of both rows.
TEST_F(Band3, CoupleGainsForms) {
    Build();
    const int n = 13;
    std::vector<float> other(n), own(n), in(n);
    for (int i = 0; i < n; ++i) {
        other[i] = 0.3f + 0.05f * i;
        own[i] = 0.9f - 0.04f * i;
        in[i] = 0.6f;
    }
    struct Form {
        const char* name;
        uint8_t form;
        int method;
        float amount;
        float (*want)(float out, float other, float in, float amount);
    };
    const Form forms[] = {
        {"minimum", 0, 0, 1.0f, [](float o, float x, float, float) { return std::min(o, x); }},
        {"linear", 0, 0, 0.5f, [](float o, float x, float, float a) { return std::min(x, o) * a + o * (1 - a); }},
        {"nonlinear", 0, 1, 0.5f, [](float o, float x, float, float a) { return std::min((x - 1) * a + 1, o); }},
        {"threshold", 1, 0, 1.2f, [](float o, float x, float in, float a) { return std::min(std::min(x * a, in), o); }},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        rec->link_method = f.method;
        std::vector<float> out = own, work(n, 9.0f);
        uint8_t valid = 0;
        block->CoupleGains(f.form, out.data(), in.data(), other.data(), f.form ? work.data() : nullptr, f.amount, &valid, n);
        for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(out[i], f.want(own[i], other[i], in[i], f.amount)) << i;
        if (f.form) {
            EXPECT_EQ(valid, 1);
        }
    }
}

// The job codes of the block's job base: J+1 splits without the final stage, J+3 also runs it,
// J+2 alone (no spectral balance) does nothing for Compressor2 bands; other codes do nothing.
TEST_F(Band3, JobCodesRunTheirStages) {
    Build();
    Bands(2);
    block->bandEnabled[0] = 1;
    Compressor2* band = block->compressor2Bands[0];
    struct Code {
        int offset;
        int synthesize, runBands;
    };
    for (const Code& code : {Code{1, 1, 0}, Code{2, 0, 0}, Code{3, 1, 1}, Code{4, 0, 0}, Code{0, 0, 0}}) {
        SCOPED_TRACE(code.offset);
        band->stepLogCount = 0;
        Multiband3::RunJob(block.get(), 60 + code.offset, 1);
        int synth = 0, run = 0;
        for (int i = 0; i < band->stepLogCount; ++i) {
            EXPECT_EQ(band->stepLog[i].channel, 1);
            synth += band->stepLog[i].step == Compressor2::Step::kSynthesize;
            run += band->stepLog[i].step == Compressor2::Step::kRunBands;
        }
        EXPECT_EQ(synth, code.synthesize);
        EXPECT_EQ(run, code.runBands);
        EXPECT_EQ(block->compressor2Bands[1]->stepLogCount, 0);  // a disabled band: split only
    }
}

// Whole-range links in the two-pass form: a band ratio of 1 (no compression) links nothing and
// leaves the detection row finite; a ratio of 2 raises the band's row to the whole-range row
// times ratio x low^(1 / (1/r - 1)).
TEST_F(Band3, WholeRangeLinks) {
    Build();
    Bands(3);
    block->singlebandLink = 1;
    block->twoPassBands = 1;
    rec->link_1_0 = 32.0f;  // band 0 to band 1: factor 32^(-1) for ratio 2
    for (int b = 0; b < 3; ++b) {
        block->bandEnabled[b] = 1;
        block->compressor2Bands[b]->bandLevelScale = 8192.0f;
    }
    const int n = std::min(block->compressor2Bands[0]->fft_size, kRow);
    for (float ratio : {1.0f, 2.0f}) {
        SCOPED_TRACE(ratio);
        for (int b = 0; b < 3; ++b) {
            rec->bands[b]->ratio = ratio;
            float* row = block->compressor2Bands[b]->detectRowsA + kRow;
            for (int i = 0; i < kRow; ++i) row[i] = b == 2 ? 1000.0f : 1.0f;
        }
        rec->activityA[0] = 0.0f;
        rec->activityC[0] = 2.0f;  // band 0: lower link with exponent 2
        rec->activityA[1] = 0.0f;
        rec->activityC[1] = 5.0f;  // band 1: not linked
        block->BandJobB(1, 0);
        const float* r0 = block->compressor2Bands[0]->detectRowsA + kRow;
        const float* r1 = block->compressor2Bands[1]->detectRowsA + kRow;
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(std::isfinite(r0[i]) && std::isfinite(r1[i])) << i;
            ASSERT_EQ(r1[i], 1.0f) << i;
            ASSERT_NEAR(r0[i], ratio == 1.0f ? 1.0f : 1000.0f * 0.25f, 1e-3f) << i;
        }
    }
}

// The two routines that multiply spectra by per-bin gains: exactly bins 0 .. n with either
// form of the vector switch, nothing for n < 0, any alignment.
TEST(Band3SpectrumGains, ExactBinsWithEitherSwitch) {
    const bool saved = sse2_enabled.load();
    for (bool vec : {false, true}) {
        sse2_enabled = vec;
        for (int offset : {0, 1}) {
            for (int n : {-4, -1, 0, 1, 3, 4, 5, 9, 2048}) {
                SCOPED_TRACE(testing::Message() << vec << " " << offset << " " << n);
                std::vector<float> g(2200 + 1), s1(2 * 2200 + 4), s2;
                for (size_t i = 0; i < g.size(); ++i) g[i] = 0.5f + 0.001f * i;
                for (size_t i = 0; i < s1.size(); ++i) s1[i] = 1.0f + i;
                s2 = s1;
                spectrum_apply_gains(n, g.data() + offset, s1.data() + offset);
                spectrum_apply_gains_exact(n, g.data() + offset, s2.data() + offset);
                for (int k = 0; k < 2200 - 1; ++k) {
                    const float gain = k <= n ? g[offset + k] : 1.0f;
                    for (int part = 0; part < 2; ++part) {
                        const size_t at = offset + 2 * k + part;
                        ASSERT_EQ(s1[at], (1.0f + at) * gain) << k;
                        ASSERT_EQ(s2[at], (1.0f + at) * gain) << k;
                    }
                }
            }
        }
    }
    sse2_enabled = saved;
}

}  // namespace
