// The history writes of the chain run (overlapping blocks, indicators) and the collect loop
// (sample streams), read back at the ring positions they must land on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/fft_table.h"
#include "engine/analysis/old_samples.h"

namespace {

constexpr float kFill = kOldSamplesFill;

// A base ring (6,000 samples asked for, plus the margin every ring keeps).
std::unique_ptr<OldSamples> base_ring() { return std::unique_ptr<OldSamples>(new OldSamples(nullptr, nullptr)); }

// Sums of products may be formed with fused multiply-adds: a few float steps of the terms apart.
#define EXPECT_CLOSE(a, b) ASSERT_NEAR((a), (b), 2e-6 * (std::fabs(b) + 1.0f))
#define EXPECT_FADED(a, x, y, t) \
    ASSERT_NEAR((a), (1.0f - (t)) * (x) + (t) * (y), 4e-7 * (std::fabs(x) + std::fabs(y) + 1.0f))

float at(OldSamples& r, int i) {
    OldSamples::ReadGuard g(r, 0);
    return g.At(i);
}

std::vector<float> ramp(int n, float start, float step) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = start + step * float(i);
    return v;
}

// A curve that is not flat, so that a sample taken with the wrong weight shows.
std::vector<float> curve(int n) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[i] = 1.5f + 0.5f * float(std::sin(0.01 * i));
    return v;
}

float fade(int i, int f) { return (float(i) + 0.5f) / float(f); }

}  // namespace

// Half overlap: the whole hop is cross-faded, nothing is committed plainly, and the second half of
// the frame waits ahead of the index, weighted by the curve, until the next block fades over it.
TEST(OldSamplesBlockWrite, HalfOverlapFadesTheHopAndLeavesTheWeightedTail) {
    auto r = base_ring();
    const int N = 4096, O = 2048, h = N - O;
    const std::vector<float> w = curve(N);
    const std::vector<float> b1 = ramp(N, 1.0f, 1.0f), b2 = ramp(N, -3.0f, 0.25f);
    r->WriteBlock(b1.data(), N, O, w.data(), 3);
    EXPECT_EQ(r->WriteIndex(), h);
    EXPECT_EQ(r->BlockPosition(3), h) << "the slot records the index after the hop";
    EXPECT_EQ(r->BlockPosition(4), 0) << "other slots keep theirs";
    for (int i = 0; i < h; ++i) EXPECT_FADED(at(*r, i), kFill, w[i] * b1[i], fade(i, h)) << i;
    for (int i = h; i < N; ++i) EXPECT_CLOSE(at(*r, i), w[i] * b1[i]) << "tail " << i;
    EXPECT_FLOAT_EQ(at(*r, N), kFill) << "nothing beyond the frame";

    r->WriteBlock(b2.data(), N, O, w.data(), 4);
    EXPECT_EQ(r->WriteIndex(), 2 * h);
    EXPECT_EQ(r->BlockPosition(4), 2 * h);
    EXPECT_EQ(r->BlockPosition(3), h);
    for (int i = 0; i < h; ++i)
        EXPECT_FADED(at(*r, h + i), w[h + i] * b1[h + i], w[i] * b2[i], fade(i, h)) << i;
    for (int i = h; i < N; ++i) EXPECT_CLOSE(at(*r, h + i), w[i] * b2[i]) << "tail " << i;
}

// Small overlaps: only the overlap is faded, the rest of the hop is stored as it is (the curve
// does not touch it); large overlaps: the fade covers the hop only.
TEST(OldSamplesBlockWrite, FadeCoversTheSmallerOfHopAndOverlap) {
    struct Case {
        int n, overlap;
    } cases[] = {{1024, 256}, {1024, 768}, {512, 0}, {2048, 1024}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "N " << k.n << " O " << k.overlap);
        auto r = base_ring();
        const int h = k.n - k.overlap, f = std::min(h, k.overlap);
        const std::vector<float> w = curve(k.n);
        const std::vector<float> b1 = ramp(k.n, 5.0f, -0.5f), b2 = ramp(k.n, 0.0f, 2.0f);
        r->WriteBlock(b1.data(), k.n, k.overlap, w.data(), 0);
        r->WriteBlock(b2.data(), k.n, k.overlap, w.data(), 1);
        EXPECT_EQ(r->WriteIndex(), 2 * h);
        for (int i = 0; i < f; ++i)
            EXPECT_FADED(at(*r, h + i), w[h + i] * b1[h + i], w[i] * b2[i], fade(i, f)) << i;
        for (int i = f; i < h; ++i) ASSERT_EQ(at(*r, h + i), b2[i]) << "committed " << i;
        for (int i = h; i < k.n; ++i) EXPECT_CLOSE(at(*r, h + i), w[i] * b2[i]) << "tail " << i;
    }
}

// Blocks that cross the ring's end continue at 0, count one wrap, and leave their tail wrapped too.
TEST(OldSamplesBlockWrite, WrapsAtTheRingEnd) {
    auto r = base_ring();
    const int len = r->Length();
    ASSERT_GT(len, 6000);
    const int N = 1024, O = 512, h = N - O;
    const std::vector<float> w(static_cast<size_t>(N), 1.0f);
    std::vector<float> b(static_cast<size_t>(N));
    // A continuous ramp cut into overlapping frames: with a unit curve every written sample is
    // the ramp's value at its time.
    int blocks = 0;
    while (blocks * h < len + 2 * N) {
        for (int i = 0; i < N; ++i) b[i] = float(blocks * h + i);
        r->WriteBlock(b.data(), N, O, w.data(), blocks % 8);
        ++blocks;
        const int written = blocks * h;
        EXPECT_EQ(r->WriteIndex(), written % len);
        EXPECT_EQ(r->WrapCount(), written / len);
        EXPECT_EQ(r->BlockPosition((blocks - 1) % 8), written % len);
    }
    const int written = blocks * h;
    // The last len - O committed samples (the ring is longer than a frame, so nothing of them was
    // overwritten by a tail) hold the ramp's times modulo the ring.
    for (int t = written - (len - O); t < written; ++t) EXPECT_CLOSE(at(*r, t % len), float(t)) << t;
    // The tail ahead of the index, across the end when it gets there.
    for (int t = written; t < written + O; ++t) ASSERT_EQ(at(*r, t % len), float(t)) << "tail " << t;
}

// While the owner replaces the array the writer writes nothing and keeps its index, and the
// slot still gets the index.
TEST(OldSamplesBlockWrite, HeldRingRecordsThePositionOnly) {
    auto r = base_ring();
    const std::vector<float> w(512, 1.0f), b = ramp(512, 1.0f, 1.0f);
    r->WriteBlock(b.data(), 512, 256, w.data(), 0);
    ASSERT_EQ(r->WriteIndex(), 256);
    r->SetHold(true);
    r->WriteBlock(b.data(), 512, 256, w.data(), 5);
    EXPECT_EQ(r->WriteIndex(), 256);
    EXPECT_EQ(r->BlockPosition(5), 256);
    r->SetHold(false);
    for (int i = 0; i < 512; ++i) {
        const float expect = i < 256 ? (1.0f - fade(i, 256)) * kFill + fade(i, 256) * b[i] : b[i];
        ASSERT_FLOAT_EQ(at(*r, i), expect) << i;
    }
    // Bad geometry writes nothing either.
    r->WriteBlock(b.data(), 512, 512, w.data(), 6);
    r->WriteBlock(nullptr, 512, 256, w.data(), 6);
    EXPECT_EQ(r->WriteIndex(), 256);
    EXPECT_EQ(r->BlockPosition(6), 256);
}

TEST(OldSamplesIndicatorWrite, OneValuePerSampleFromTheIndex) {
    auto r = base_ring();
    const int len = r->Length();
    const std::vector<float> b = ramp(len - 10, 0.0f, 1.0f);
    r->WriteIndicators(b.data(), len - 10);
    const float v[4] = {4.0f, 0.0f, 4.0f, 4.0f};
    r->WriteIndicators(v, 4);
    r->WriteIndicatorRun(0.0f, 200);
    EXPECT_EQ(r->WriteIndex(), 194);
    EXPECT_EQ(r->WrapCount(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(at(*r, len - 10 + i), v[i]);
    for (int i = len - 6; i < len; ++i) EXPECT_EQ(at(*r, i), 0.0f);
    for (int i = 0; i < 194; ++i) ASSERT_EQ(at(*r, i), 0.0f) << i;
    EXPECT_EQ(at(*r, 194), 194.0f) << "the run stops after 200 values";
}

// The plain append wraps once across the end; the slot gets the index after it.
TEST(OldSamplesAppend, PlainAppendWrapsOnceAndMarksTheSlot) {
    auto r = base_ring();
    const int len = r->Length();
    const std::vector<float> a = ramp(len - 1000, 0.0f, 1.0f), b = ramp(2000, 1e6f, 1.0f);
    r->Append(a.data(), len - 1000, 2);
    EXPECT_EQ(r->BlockPosition(2), len - 1000);
    r->Append(b.data(), 2000, 3);
    EXPECT_EQ(r->WrapCount(), 1);
    EXPECT_EQ(r->WriteIndex(), 1000);
    EXPECT_EQ(r->BlockPosition(3), 1000);
    EXPECT_EQ(r->BlockPosition(2), len - 1000);
    EXPECT_EQ(at(*r, len - 1001), float(len - 1001));
    EXPECT_EQ(at(*r, len - 1), 1e6f + 999.0f);
    EXPECT_EQ(at(*r, 0), 1e6f + 1000.0f);
    EXPECT_EQ(at(*r, 999), 1e6f + 1999.0f);
    EXPECT_EQ(at(*r, 1000), 1000.0f) << "the first append's sample beyond the end of the second";
    r->Append(b.data(), 0, -1);
    for (int s = 0; s < kOldSamplesWorkers; ++s) EXPECT_EQ(r->BlockPosition(s), 1000) << "a negative slot marks all";
}

// Rings of factor 4 take the stream through the interpolating push: 896 ring samples per 224
// new input samples once the first 256 are in; the slot gets the index after them.
TEST(OldSamplesAppend, OversamplingRingAppendsFourTimesTheSamples) {
    init_fft_specs();
    {
        std::unique_ptr<OldSamples> r(new OldSamples(nullptr, nullptr, true));
        r->factor = 4;
        std::vector<float> x(480);
        for (int i = 0; i < 480; ++i) x[i] = float(1000.0 * std::sin(0.05 * i));
        r->Append(x.data(), 200, 1);
        EXPECT_EQ(r->WriteIndex(), 0);
        EXPECT_EQ(r->frameFill.load(), 200);
        r->Append(x.data() + 200, 280, 2);
        EXPECT_EQ(r->WriteIndex(), 2 * 896);
        EXPECT_EQ(r->BlockPosition(2), 2 * 896);
        EXPECT_EQ(r->frameFill.load(), 32);
        // The interpolated samples carry the signal (a quarter of it: the transforms' scaling).
        float peak = 0.0f;
        for (int i = 128; i < 2 * 896; ++i) peak = std::max(peak, std::fabs(at(*r, i)));
        EXPECT_NEAR(peak, 250.0f, 25.0f);
        // The same samples through a plain ring land one for one.
        auto plain = base_ring();
        plain->Append(x.data(), 480, 0);
        EXPECT_EQ(plain->WriteIndex(), 480);
    }
    release_fft_specs();
}

// The oversampling stream counts the samples since the last one at or beyond full scale.
TEST(OldSamplesAppend, FullScaleSampleRestartsTheCount) {
    init_fft_specs();
    {
        std::unique_ptr<OldSamples> r(new OldSamples(nullptr, nullptr, true));
        r->factor = 4;
        const float a[3] = {0.0f, 100.0f, -200.0f};
        r->Append(a, 3, 0);
        EXPECT_EQ(r->inRangeRun, 3);
        const struct {
            float x;
            int run;
        } steps[] = {{32768.0f, 1}, {0.0f, 2}, {32767.5f, 3}, {-32768.5f, 4}, {-32769.0f, 1}, {-40000.0f, 1},
                     {1.0f, 2}, {50000.0f, 1}};
        for (const auto& k : steps) {
            r->Append(&k.x, 1, 0);
            EXPECT_EQ(r->inRangeRun, k.run) << k.x;
        }
    }
    release_fft_specs();
}

// Readers waiting for new samples wake once per append, each on its own semaphore, and only while
// the ring is asked to wake them.
TEST(OldSamplesAppend, AppendWakesEveryWaitingReader) {
    auto r = base_ring();
    const float x[3] = {1.0f, 2.0f, 3.0f};
    r->Append(x, 3, 0);
    EXPECT_FALSE(r->WaitForData(0, 0));
    r->wake.store(1);
    r->Append(x, 3, 0);
    for (int s = 0; s < kOldSamplesScopes; ++s) {
        EXPECT_TRUE(r->WaitForData(s, 1000000000L)) << s;
        EXPECT_FALSE(r->WaitForData(s, 0)) << "one post per append " << s;
    }
    EXPECT_FALSE(r->WaitForData(kOldSamplesScopes, 0));
    EXPECT_FALSE(r->WaitForData(-1, 0));
}
