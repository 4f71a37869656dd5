// Buffer and spectrum helpers: both forms against plain reference loops, on heap buffers of
// exactly the nominal size (so that AddressSanitizer sees any access past the last element).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "dsp/common/audio.h"
#include "dsp/common/block_helpers.h"
#include "dsp/common/scratch_record.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using spectral_reference::random_floats;

// A heap buffer of exactly n floats.
struct Buf {
    // Buffers start with random values, not zeros, so an element that a helper wrongly leaves
    // unwritten or overwrites shows up in the comparison.
    explicit Buf(size_t n, uint32_t seed = 0) : n(n), p(new float[n]) {
        const auto v = random_floats(n, 100.0f, seed + 1);
        for (size_t i = 0; i < n; ++i) p[i] = v[i];
    }
    // The deep copy lets a test keep the initial contents as its reference while the helper
    // modifies another buffer.
    Buf(const Buf& o) : n(o.n), p(new float[o.n]) { std::copy(o.p.get(), o.p.get() + n, p.get()); }
    float* data() const { return p.get(); }
    float& operator[](size_t i) { return p[i]; }
    size_t n;
    std::unique_ptr<float[]> p;
};

// A tolerance of 0 demands exact equality. Otherwise the limit is tol x (1 + |want|), so tol 1e-5
// at a value of 99 allows 1e-3, and values near zero still get an absolute margin. A failed
// assertion leaves only this function; the calling test carries on.
void expect_equal(const Buf& got, const Buf& want, const char* what, int n, double tol = 0.0) {
    ASSERT_EQ(got.n, want.n);
    for (size_t i = 0; i < got.n; ++i) {
        if (tol == 0.0) ASSERT_EQ(got.p[i], want.p[i]) << what << " n " << n << " i " << i;
        else ASSERT_NEAR(got.p[i], want.p[i], tol * (1.0 + std::fabs(want.p[i]))) << what << " n " << n << " i " << i;
    }
}

// The name becomes the suffix of the test name, so it may hold only letters, digits and
// underscores.
struct Form {
    const char* name;
    bool vector;
};

// Each test runs under a process-wide switch that selects the scalar or vector form. The earlier
// value is put back afterwards, also when a test fails, so that later suites see the setting they
// started with.
class BlockHelpers : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        saved = sse2_enabled.load();
        sse2_enabled.store(GetParam().vector);
    }
    void TearDown() override { sse2_enabled.store(saved); }
    bool saved = false;
};

// Sizes 5, 6 and 7 leave one to three elements after a group of four, which exercises the
// remainder handling; no size is below 4.
const int kSizes[] = {4, 5, 6, 7, 8, 12, 16, 64, 100, 1024, 4096};

TEST_P(BlockHelpers, InterleaveAndSplitMatchReferenceLoops) {
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        // interleave2 / deinterleave2
        Buf l(n, 1), r(n, 2), out(2 * n, 3), want(2 * n, 3);
        for (int i = 0; i < n; ++i) want[2 * i] = l[i], want[2 * i + 1] = r[i];
        interleave2(l.data(), r.data(), out.data(), n);
        expect_equal(out, want, "interleave2", n);
        // The outputs are filled from other seeds than l and r, so the round trip passes only if
        // both are really written.
        Buf l2(n, 4), r2(n, 5);
        deinterleave2(l2.data(), r2.data(), out.data(), n);
        expect_equal(l2, l, "deinterleave2 left", n);
        expect_equal(r2, r, "deinterleave2 right", n);
        // split / merge: bins 0 .. n/2
        const int bins = n / 2 + 1;
        Buf stereo(4 * bins, 6), left(2 * bins, 7), right(2 * bins, 8);
        Buf wantL(left), wantR(right);
        for (int k = 0; k < bins; ++k) {
            wantL[2 * k] = stereo[4 * k], wantL[2 * k + 1] = stereo[4 * k + 1];
            wantR[2 * k] = stereo[4 * k + 2], wantR[2 * k + 1] = stereo[4 * k + 3];
        }
        split_stereo_spectrum(left.data(), right.data(), stereo.data(), n);
        expect_equal(left, wantL, "split left", n);
        expect_equal(right, wantR, "split right", n);
        Buf merged(4 * bins, 9);
        merge_stereo_spectrum(left.data(), right.data(), merged.data(), n);
        expect_equal(merged, stereo, "merge", n);
    }
}

// The window spans the whole block, so both edges index it by the sample position i. Bit 0 of
// flags selects the head treatment and bit 1 the tail; an edge whose flag is off is copied
// plainly. Only overlap_add_copy adds to the old destination, and only at the head.
TEST_P(BlockHelpers, WindowedCopiesMatchReferenceLoops) {
    for (int n : kSizes) {
        for (int a : {0, 1, 3, n / 4, n / 2, n}) {
            for (int flags = 0; flags < 4; ++flags) {
                SCOPED_TRACE(testing::Message() << "n " << n << " a " << a << " flags " << flags);
                const bool head = flags & 1, tail = flags & 2;
                Buf src(n, 11), win(n, 12), dst(n, 13);
                Buf wantAdd(dst), wantMul(dst);
                for (int i = 0; i < a; ++i) {
                    wantAdd[i] = head ? dst[i] + src[i] * win[i] : src[i];
                    wantMul[i] = head ? src[i] * win[i] : src[i];
                }
                for (int i = a; i < n - a; ++i) wantAdd[i] = wantMul[i] = src[i];
                // The tail loop runs last and wins where the edges overlap. With n = 4 and a = 3
                // the head covers 0 to 2 and the tail 1 to 3, so only element 0 keeps its head
                // value; with a = n the tail decides them all.
                for (int i = n - a; i < n; ++i) wantAdd[i] = wantMul[i] = tail ? src[i] * win[i] : src[i];
                Buf add(dst), mul(dst);
                // The two helpers take source and destination in opposite order: overlap_add_copy
                // has the source first, windowed_copy the destination.
                overlap_add_copy(src.data(), add.data(), n, a, head, tail, win.data());
                windowed_copy(mul.data(), src.data(), n, a, head, tail, win.data());
                // A product plus a sum may round once or twice depending on how it is evaluated,
                // hence the small tolerance; a single product must match exactly.
                expect_equal(add, wantAdd, "overlap_add_copy", n, 1e-6);
                expect_equal(mul, wantMul, "windowed_copy", n);
                if (a == 0 || !flags) expect_equal(add, src, "plain copy", n);
            }
        }
    }
}

TEST_P(BlockHelpers, TapersAndGainsMatchReferenceLoops) {
    for (int n : kSizes) {
        const int bins = n / 2 + 1;
        // The last value, bins, lies past end and must leave the spectrum untouched.
        for (int start : {0, 1, 2, bins / 2, bins - 1, bins}) {
            for (float c : {1.0f, 0.97f}) {
                SCOPED_TRACE(testing::Message() << "n " << n << " start " << start << " c " << c);
                const int end = bins - 1;
                Buf s(2 * bins, 21), t(2 * bins, 22);
                Buf want(s), wantT(t);
                float g = 0.8f;
                // The start bin gets the initial gain itself and each later bin one more factor c,
                // with end included. For start 1 and c = 0.97, bin 1 is scaled by 0.8 and bin 2 by
                // 0.776.
                for (int k = start; k <= end; ++k, g *= c)
                    for (int j = 0; j < 2; ++j) want[2 * k + j] *= g, wantT[2 * k + j] *= g;
                Buf got(s);
                spectrum_taper(end, got.data(), start, 0.8f, c);
                expect_equal(got, want, "spectrum_taper", n, 1e-5);
                Buf a(s), b(t);
                spectrum_pair_taper(end, a.data(), b.data(), start, 0.8f, c);
                expect_equal(a, want, "spectrum_pair_taper a", n, 1e-5);
                expect_equal(b, wantT, "spectrum_pair_taper b", n, 1e-5);
                // With c = 1 the gain never changes, so no rounding builds up and the result has
                // to be exact.
                if (c == 1.0f) {
                    for (int k = start; k <= end; ++k) ASSERT_EQ(got[2 * k], s[2 * k] * 0.8f) << k;
                }
            }
        }
        // start > end does nothing
        Buf s(2 * bins, 23), same(s);
        spectrum_taper(bins - 2, s.data(), bins - 1, 0.5f, 0.5f);
        expect_equal(s, same, "empty taper", n);
        // spectrum_apply_gains: bins 0 .. n - 1 of a spectrum of n bins
        Buf gains(n, 24), spectrum(2 * n, 25), wantG(spectrum);
        // One real gain scales both parts of a bin, which changes its magnitude but not its phase.
        for (int k = 0; k < n; ++k) wantG[2 * k] *= gains[k], wantG[2 * k + 1] *= gains[k];
        spectrum_apply_gains(n - 1, gains.data(), spectrum.data());
        expect_equal(spectrum, wantG, "spectrum_apply_gains", n);
    }
}

TEST_P(BlockHelpers, CopyRoutinesMatchReferenceLoops) {
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        // One block of four floats more than n bins need, so the tests can tell whether the block
        // after the last bin is kept, cleared or copied.
        Buf src(4 * (n + 1), 31), dst(4 * (n + 1), 32);
        Buf want(dst);
        for (int i = 0; i < 4 * n; ++i) want[i] = src[i];
        Buf a(dst);
        copy_stereo_bins(n, a.data(), src.data());
        expect_equal(a, want, "copy_stereo_bins", n);
        for (int i = 4 * n; i < 4 * n + 4; ++i) want[i] = 0.0f;
        Buf b(dst);
        copy_stereo_bins_clear_next(n, b.data(), src.data());
        expect_equal(b, want, "copy_stereo_bins_clear_next", n);
        // The count here is the last block index, so n copies n + 1 blocks: n = 4 moves all 20
        // floats, where copy_stereo_bins moves 16. That is why the reference is the whole source,
        // and why -1 copies nothing.
        Buf c(dst), wantC(src);
        copy_vec4_blocks(n, c.data(), src.data());
        expect_equal(c, wantC, "copy_vec4_blocks", n);
        Buf d(dst), wantD(dst);
        copy_vec4_blocks(-1, d.data(), src.data());
        expect_equal(d, wantD, "copy_vec4_blocks a < 0", n);
    }
}

TEST_P(BlockHelpers, SpectralPairFilterTapersBothChannels) {
    init_fft_specs();
    std::vector<float> arena(kScratchArenaFloats, 0.0f), work(1 << 17, 0.0f);
    Audio block;
    block.AttachScratch(arena.data(), work.data());
    for (int order : {2, 6, 10}) {
        SCOPED_TRACE(order);
        block.SetFftOrder(order);
        const int N = 1 << order;
        // Two cosines of bins 1 and N/4: a cut from bin 2 on leaves bin 1 and scales bin N/4 by
        // g c^(N/4 - 2).
        Buf a(N + 2), b(N + 2);
        // At order 2, N/4 is 1, so both cosines fall on bin 1, below the cut, and the expected
        // gain is 1. At order 6 the upper cosine is in bin 16 and keeps 0.5 x 0.9^14, about 0.114.
        const int hi = N / 4 > 1 ? N / 4 : 1;
        for (int i = 0; i < N; ++i) {
            const double t = 2.0 * M_PI * i / N;
            a[i] = float(std::cos(t) + std::cos(hi * t));
            // The second channel has different amplitudes and a sign change, so swapped or mixed
            // channels would fail.
            b[i] = float(2.0 * std::cos(t) - std::cos(hi * t));
        }
        spectral_pair_filter(&block, a.data(), b.data(), 2, 0.5f, 0.9f);
        const double gh = hi >= 2 ? 0.5 * std::pow(0.9, hi - 2) : 1.0;
        for (int i = 0; i < N; ++i) {
            const double t = 2.0 * M_PI * i / N;
            ASSERT_NEAR(a[i], std::cos(t) + gh * std::cos(hi * t), 1e-4) << i;
            ASSERT_NEAR(b[i], 2.0 * std::cos(t) - gh * std::cos(hi * t), 1e-4) << i;
        }
    }
    release_fft_specs();
}

INSTANTIATE_TEST_SUITE_P(Forms, BlockHelpers, ::testing::Values(Form{"scalar", false}, Form{"vector", true}),
                         [](const testing::TestParamInfo<Form>& i) { return std::string(i.param.name); });

}  // namespace
