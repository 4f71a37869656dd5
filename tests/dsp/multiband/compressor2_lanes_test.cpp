// The level step's and the gain smoothing's row passes in their lane forms against the loops they
// replace, written out here as they were: the moving average of one or two channels, the quiet
// level's weighted sums and the overlap-add with rectification, bit for bit, over row lengths
// 1 to 4,096 and every kind of window end, with zeros, denormals, infinities and a NaN in the
// rows; and the two-channel steps of a band against its channels one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/compressor2_lanes.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "support/same_bits.h"

namespace {

constexpr int kRow = Compressor2::kRow;

// ---- the loops as they were

void old_moving_average(const float* src, float* dst, int n, int u) {
    if (n <= 0) return;
    if (u < 1) {
        std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < std::min(u, n); ++i) sum += src[i];
    for (int i = 0; i < n; ++i) {
        if (i + u < n) sum += src[i + u];
        const int lo = std::max(0, i - u), hi = std::min(n - 1, i + u);
        dst[i] = static_cast<float>(sum / (hi - lo + 1));
        if (i - u >= 0) sum -= src[i - u];
    }
}

void old_power_sums(const float* D, const float* w, int points, double& num, double& den) {
    num = 0.0;
    den = 0.0;
    for (int i = 0; i < points; ++i) {
        num += static_cast<double>(D[i]) * D[i] * w[i];
        den += w[i];
    }
}

void old_overlap_rectify(const float* s, const float* W1, const float* W5, const float* W6, float* tail, float* D,
                         int frame, int ov) {
    const int hop = frame - ov;
    const bool half = ov > frame / 2;
    if (!half) {
        for (int i = 0; i < ov; ++i) D[i] = std::fabs(s[i] * W6[i] + tail[hop + i]);
        for (int i = ov; i < frame; ++i) {
            const float v = s[i];
            tail[i] = v * W6[i];
            D[i] = std::fabs(v * W1[i]);
        }
    } else {
        const int nh = std::max(hop, ov);
        for (int i = 0; i < frame; ++i) {
            float t = s[i] * W6[i];
            if (i < nh && hop + i < kRow) t += tail[hop + i];
            tail[i] = t;
            D[i] = std::fabs(t * W5[i]);
        }
    }
}

// ---- rows

// As testbits::Same for doubles: the same bits, or both NaN.
bool same(double a, double b) {
    uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y || (std::isnan(a) && std::isnan(b));
}

// Values of both signs over about 2^-40 .. 2^40 (so that the double sums round and an order
// other than the loop's gives other bits), with zeros of both signs, denormals, infinities and,
// where asked, one NaN at `nanAt`.
std::vector<float> random_row(uint32_t seed, int n, int nanAt = -1) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-40, 40), kind(0, 31);
    std::vector<float> r(static_cast<size_t>(n) + 8);
    for (float& v : r) {
        switch (kind(g)) {
        case 0: v = 0.0f; break;
        case 1: v = -0.0f; break;
        case 2: v = std::numeric_limits<float>::denorm_min() * float(1 + kind(g)); break;
        case 3: v = -std::numeric_limits<float>::min() * 0.25f; break;
        default: v = std::ldexp(mantissa(g), exponent(g)); break;
        }
    }
    if (nanAt >= 0 && nanAt < n) r[size_t(nanAt)] = std::numeric_limits<float>::quiet_NaN();
    return r;
}

void expect_same_bits(const float* want, const float* got, int n, const char* what) {
    const int i = testbits::FirstDifference(want, got, n);
    if (i >= 0) ADD_FAILURE() << what << ": element " << i << " of " << n << " is " << got[i] << ", alone " << want[i];
}

// Lengths 1 .. 64 one by one, then odd and even lengths about the powers of two up to 4,096.
std::vector<int> lengths() {
    std::vector<int> n;
    for (int i = 1; i <= 64; ++i) n.push_back(i);
    for (int p = 128; p <= 4096; p *= 2)
        for (int d : {-1, 0, 1}) n.push_back(std::min(p + d, 4096));
    n.push_back(1000);
    n.push_back(3333);
    return n;
}

// Half-widths for a row of n: none, one, two, the middle, just below, at and past the row's
// length, twice it, and the smoothing's usual 32.
std::vector<int> half_widths(int n) {
    std::vector<int> u = {0, 1, 2, n / 2 - 1, n / 2, n / 2 + 1, n - 1, n, n + 1, 2 * n, 32};
    if (n <= 20)
        for (int k = 0; k <= n + 1; ++k) u.push_back(k);
    std::sort(u.begin(), u.end());
    u.erase(std::unique(u.begin(), u.end()), u.end());
    u.erase(std::remove_if(u.begin(), u.end(), [](int k) { return k < 0; }), u.end());
    return u;
}

// Each row of the moving average alone and side by side with others (one to four rows, each row
// in every lane in turn) is the old loop's row bit for bit; a NaN makes the rest of its row's sums
// NaN and must stay in its lane.
TEST(Compressor2Lanes, MovingAverageOfEachRowIsTheRowAloneBitForBit) {
    for (int n : lengths()) {
        for (int u : half_widths(n)) {
            SCOPED_TRACE(testing::Message() << "n " << n << " u " << u);
            const uint32_t seed = uint32_t(n * 7919 + u);
            std::vector<float> in[4], want[4];
            for (int r = 0; r < 4; ++r) {
                in[r] = random_row(seed + uint32_t(r), n, r == 1 ? n / 3 : -1);
                want[r].assign(size_t(n), 0.0f);
                old_moving_average(in[r].data(), want[r].data(), n, u);
            }
            for (int rows = 1; rows <= 4; ++rows)
                for (int turn = 0; turn < rows; ++turn) {
                    SCOPED_TRACE(testing::Message() << rows << " rows, turn " << turn);
                    std::vector<float> out[4];
                    const float* src[4];
                    float* dst[4];
                    for (int l = 0; l < rows; ++l) {
                        out[l].assign(size_t(n) + 1, 7.0f);
                        src[l] = in[(l + turn) % rows].data();
                        dst[l] = out[l].data();
                    }
                    compressor2_lanes::centred_means(src, dst, rows, n, u);
                    for (int l = 0; l < rows; ++l) {
                        expect_same_bits(want[(l + turn) % rows].data(), out[l].data(), n, "lane");
                        EXPECT_EQ(out[l][size_t(n)], 7.0f) << "written past the row in lane " << l;
                    }
                }
        }
    }
}

// The quiet level's sums of one or two rows are the old loop's: each row's own sum in element
// order, the weights' sum the same for both.
TEST(Compressor2Lanes, QuietLevelSumsAreEachRowAloneBitForBit) {
    for (int n : {0, 1, 2, 3, 7, 32, 127, 128, 129, 256, 4095, 4096}) {
        SCOPED_TRACE(testing::Message() << "n " << n);
        const std::vector<float> a = random_row(uint32_t(n + 11), n), b = random_row(uint32_t(n + 12), n, n / 2);
        std::vector<float> w = random_row(uint32_t(n + 13), n);
        for (float& v : w) v = std::fabs(v);
        double numA, numB, den;
        old_power_sums(a.data(), w.data(), n, numA, den);
        old_power_sums(b.data(), w.data(), n, numB, den);
        const float* one[1] = {a.data()};
        double num1[1], den1;
        compressor2_lanes::weighted_power_sums(one, w.data(), 1, n, num1, den1);
        EXPECT_TRUE(same(num1[0], numA));
        EXPECT_TRUE(same(den1, den));
        const float* two[2] = {a.data(), b.data()};
        double num2[2], den2;
        compressor2_lanes::weighted_power_sums(two, w.data(), 2, n, num2, den2);
        EXPECT_TRUE(same(num2[0], numA));
        EXPECT_TRUE(same(num2[1], numB));
        EXPECT_TRUE(same(den2, den));
    }
}

// The overlap-add and rectification four elements at a time: the detector and tail rows of the
// old loops for every overlap of short frames (hops of 0 to 3 reading tail values the same pass
// writes), the usual overlaps of long ones, in place (s = D, the filtered form) and apart, with a
// tail reaching the row's end.
TEST(Compressor2Lanes, OverlapAddAndRectificationIsTheElementLoopBitForBit) {
    struct Geometry {
        int frame, ov;
    };
    std::vector<Geometry> cases;
    for (int frame = 1; frame <= 24; ++frame)
        for (int ov = 0; ov <= frame; ++ov) cases.push_back({frame, ov});
    for (int frame : {128, 129, 255, 256, 1024, 4096, kRow})
        for (int ov : {0, frame / 4, frame / 2, frame / 2 + 1, frame * 3 / 4, frame - 3, frame - 1, frame})
            cases.push_back({frame, std::clamp(ov, 0, frame)});
    for (const Geometry& k : cases) {
        for (int inPlace = 0; inPlace < 2; ++inPlace) {
            SCOPED_TRACE(testing::Message() << "frame " << k.frame << " overlap " << k.ov << " in place " << inPlace);
            const uint32_t seed = uint32_t(k.frame * 131 + k.ov * 7 + inPlace);
            const std::vector<float> s = random_row(seed, kRow, k.frame / 2);
            const std::vector<float> W1 = random_row(seed + 1, kRow), W5 = random_row(seed + 2, kRow),
                                     W6 = random_row(seed + 3, kRow), tail0 = random_row(seed + 4, kRow);
            std::vector<float> tailA = tail0, tailB = tail0;
            std::vector<float> DA(kRow, 5.0f), DB(kRow, 5.0f);
            if (inPlace) {
                std::copy_n(s.begin(), kRow, DA.begin());
                std::copy_n(s.begin(), kRow, DB.begin());
            }
            old_overlap_rectify(inPlace ? DA.data() : s.data(), W1.data(), W5.data(), W6.data(), tailA.data(),
                                DA.data(), k.frame, k.ov);
            compressor2_lanes::overlap_rectify(inPlace ? DB.data() : s.data(), W1.data(), W5.data(), W6.data(),
                                               tailB.data(), DB.data(), k.frame, k.ov, kRow);
            expect_same_bits(DA.data(), DB.data(), kRow, "detector row");
            expect_same_bits(tailA.data(), tailB.data(), kRow, "tail");
        }
    }
}

// ---- the two-channel steps of a band against its channels in turn

struct Band {
    std::unique_ptr<ScratchPool> pool = std::make_unique<ScratchPool>();
    std::unique_ptr<BandRecord> record = std::make_unique<BandRecord>();
    std::unique_ptr<Compressor2Settings> settings = std::make_unique<Compressor2Settings>();
    std::unique_ptr<Compressor2> comp;
    ScratchRecord work;
    ChainContext context;
};

struct StepCase {
    const char* name;
    int frame, overlap, order;
    bool speedup, fold;
    float smoothing;  // the smoothing frequency in Hz (0: a quarter of the frame)
};

std::unique_ptr<Band> make_band(const StepCase& k) {
    auto b = std::make_unique<Band>();
    b->settings->band = b->record.get();
    b->record->DetectionType = 5;
    b->record->ratio = 4.0f;
    b->record->threshold = 2000.0f;
    b->record->amplification_out = 1.0f;
    b->record->clip = 2050000.0f;
    b->settings->ApplyPreset();
    b->settings->allow_SPEEDUP = k.speedup ? 1 : 0;
    // The quiet ratios of these rows (about 0.6 to 0.9) fall between the two quiet levels: each
    // channel's speed-up and meter follow its own sums.
    b->settings->sdp_threshold = 2.0f;
    b->settings->sdp_threshold_end = 0.25f;
    b->settings->foldPreference = k.fold ? 1 : 0;
    b->settings->lowpass_filter_start = k.smoothing;
    b->comp.reset(new Compressor2(b->settings.get(), 0, 128));
    b->context.frameSize = k.frame;
    b->context.overlap = k.overlap;
    b->context.fftOrder = k.order;
    b->context.sampleRate = 48000.0f;
    b->context.scratchPool = b->pool.get();
    return b;
}

void expect_same_floats(const float* a, const float* b, size_t n, const char* what) {
    const int i = testbits::FirstDifference(a, b, static_cast<int>(n));
    if (i >= 0) ADD_FAILURE() << what << ": float " << i << " is " << b[i] << " together, " << a[i] << " in turn";
}
// The first n values of both channel rows (what a row holds past them is a scratch buffer's
// leftover from its last user).
void expect_same_rows(const float* a, const float* b, int n, const char* what) {
    for (int c = 0; c < 2; ++c) expect_same_floats(a + c * kRow, b + c * kRow, size_t(n), what);
}

// Three copies of four bands (the third with another smoothing width). The first makes each
// band's steps of channel 0, then of channel 1, and the second level rows of channel 1, then 0.
// The second makes each band's two level steps in one SynthesizeBoth call and the smoothing of all
// four bands' channels in one ChannelStepsBoth call: the first two bands' four rows side by side,
// then the third's two and the fourth's two, whose half-widths differ. The third smooths each
// band's rows of channel 1, then 0, both levels, in one ChannelSteps call, as the block step does.
// Block after block, every row they write and every per-channel value they keep are the same bits,
// with the quiet speed-up on and off, folded and not, short and long frames and a narrow smoothing
// window.
TEST(Compressor2Lanes, BothChannelsInOneCallAreTheChannelsInTurn) {
    const StepCase cases[] = {
        {"short frames, quiet speed-up", 128, 96, 7, true, false, 0.0f},
        {"short frames, no speed-up", 128, 96, 7, false, false, 0.0f},
        {"long frames, half overlap", 4096, 2048, 12, true, false, 0.0f},
        {"long frames, folded", 4096, 2048, 12, true, true, 0.0f},
        {"a narrow smoothing window", 256, 192, 8, true, false, 2000.0f},
    };
    constexpr int kBands = 4;
    for (const StepCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<Band> turn[kBands], both[kBands], steps[kBands];
        for (int b = 0; b < kBands; ++b) {
            StepCase own = k;
            if (b == 2) own.smoothing = 4000.0f;
            turn[b] = make_band(own);
            both[b] = make_band(own);
            steps[b] = make_band(own);
        }
        for (int block = 0; block < 3; ++block) {
            SCOPED_TRACE(testing::Message() << "block " << block);
            std::vector<float> x[kBands], y[kBands], z[kBands];
            Compressor2* A[kBands];
            Compressor2* B[kBands];
            Compressor2* C[kBands];
            for (int b = 0; b < kBands; ++b) {
                x[b] = random_row(uint32_t(900 + 10 * block + b), 2 * kRow);
                for (float& v : x[b]) v = std::isfinite(v) ? std::clamp(v, -30000.0f, 30000.0f) : 0.0f;
                y[b] = z[b] = x[b];
                A[b] = turn[b]->comp.get();
                B[b] = both[b]->comp.get();
                C[b] = steps[b]->comp.get();
                A[b]->Analyze(&turn[b]->work, &turn[b]->context);
                B[b]->Analyze(&both[b]->work, &both[b]->context);
                C[b]->Analyze(&steps[b]->work, &steps[b]->context);
                ASSERT_TRUE(A[b]->scratchReady && B[b]->scratchReady && C[b]->scratchReady);
                ASSERT_EQ(A[b]->decimated != 0, k.fold);
            }
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < kBands; ++b) A[b]->Synthesize(x[b].data(), A[b]->detectRowsA, c);
            for (int b = 0; b < kBands; ++b) B[b]->SynthesizeBoth(y[b].data(), B[b]->detectRowsA);
            for (int b = 0; b < kBands; ++b) C[b]->SynthesizeBoth(z[b].data(), C[b]->detectRowsA);
            for (int b = 0; b < kBands; ++b) {
                SCOPED_TRACE(testing::Message() << "band " << b);
                expect_same_floats(x[b].data(), y[b].data(), x[b].size(), "channel rows");
                expect_same_rows(A[b]->detectRowsA, B[b]->detectRowsA, k.frame, "level rows");
                expect_same_rows(&A[b]->overlapTail[0][0], &B[b]->overlapTail[0][0], k.frame, "overlap tails");
                expect_same_floats(&A[b]->channelReleaseSpeed[0][0], &B[b]->channelReleaseSpeed[0][0],
                                   sizeof(A[b]->channelReleaseSpeed) / sizeof(float), "release speed-ups");
                expect_same_floats(&A[b]->committedEnvelope[0][0], &B[b]->committedEnvelope[0][0],
                                   sizeof(A[b]->committedEnvelope) / sizeof(float), "committed envelopes");
                for (int c = 0; c < 2; ++c)
                    EXPECT_TRUE(testbits::Same(A[b]->maxQuietSinceRead[c].load(), B[b]->maxQuietSinceRead[c].load()));
                // The band walk of each, then the smoothing.
                for (int c = 0; c < 2; ++c) {
                    A[b]->RunBands(A[b]->detectRowsA, A[b]->detectRowsB, c, nullptr, 0, 1.0f, k.frame);
                    B[b]->RunBands(B[b]->detectRowsA, B[b]->detectRowsB, c, nullptr, 0, 1.0f, k.frame);
                    C[b]->RunBands(C[b]->detectRowsA, C[b]->detectRowsB, c, nullptr, 0, 1.0f, k.frame);
                }
                expect_same_rows(A[b]->gainRows[0], B[b]->gainRows[0], k.frame >> A[b]->decimationShift, "gain rows");
            }
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < kBands; ++b) A[b]->ChannelStep(c);
            Compressor2::ChannelStepsBoth(B, kBands);
            const int reversed[2] = {1, 0};
            for (int b = 0; b < kBands; ++b) {
                for (int c : reversed) {
                    A[b]->ApplyChannel(c, 1);
                    B[b]->ApplyChannel(c, 1);
                }
                C[b]->ChannelSteps(reversed, 2, true);
            }
            for (int b = 0; b < kBands; ++b) {
                SCOPED_TRACE(testing::Message() << "band " << b);
                const int points = k.frame >> A[b]->decimationShift;
                expect_same_rows(&A[b]->bandGainRow[0][0], &B[b]->bandGainRow[0][0], points, "smoothed gain rows");
                expect_same_rows(&A[b]->bandGainRow[0][0], &C[b]->bandGainRow[0][0], points, "smoothed gain rows");
                expect_same_rows(A[b]->abruptRows, B[b]->abruptRows, points, "second level rows");
                expect_same_rows(A[b]->abruptRows, C[b]->abruptRows, points, "second level rows");
                ASSERT_EQ(A[b]->stepLogCount, B[b]->stepLogCount);
                for (int i = 0; i < std::min<int>(A[b]->stepLogCount, Compressor2::kStepLog); ++i) {
                    EXPECT_EQ(A[b]->stepLog[i].step, B[b]->stepLog[i].step) << i;
                    EXPECT_EQ(A[b]->stepLog[i].channel, B[b]->stepLog[i].channel) << i;
                    EXPECT_EQ(A[b]->stepLog[i].a, B[b]->stepLog[i].a) << i;
                    EXPECT_EQ(A[b]->stepLog[i].b, B[b]->stepLog[i].b) << i;
                }
                A[b]->ReleaseScratch();
                B[b]->ReleaseScratch();
                C[b]->ReleaseScratch();
            }
            // The third band's half-width differs from the others'.
            EXPECT_NE(A[2]->stepLog[A[2]->stepLogCount - 4].b, A[3]->stepLog[A[3]->stepLogCount - 4].b);
        }
    }
}

}  // namespace
