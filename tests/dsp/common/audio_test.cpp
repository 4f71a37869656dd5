// The block base: defaults, sizes, scratch attachment, the default streaming step, the stereo
// transforms and the crossfade window.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/common/audio.h"
#include "dsp/common/scratch_record.h"
#include "platform/fft_rounding.h"
#include "platform/fft_table.h"
#include "support/spectral_reference.h"

namespace {

using spectral_reference::random_floats;

// Pins down the behaviour of a plain Audio block, from its constructed geometry through streaming
// to the stereo transforms. Streaming cases configure a block through one helper, then push
// interleaved samples one at a time through StreamSample, which replaces each sample with a
// delayed one. Transform cases share a fixture that sets up the transform tables and attaches
// caller-owned scratch before any transform runs. Calls that lack buffers, or that would overrun
// or alias them, are checked for their fallback result as well.
TEST(Audio, ConstructedDefaults) {
    Audio a;
    EXPECT_EQ(a.latency, 14272);
    EXPECT_EQ(a.pass_offset, 12288);
    EXPECT_EQ(a.frame_length, 14336);
    EXPECT_EQ(a.frame_fill, 0);
    EXPECT_EQ(a.buffers_cleared, 0);
    EXPECT_EQ(a.chain_flag, 0);
    EXPECT_EQ(a.fft_order, 13);
    EXPECT_EQ(a.fft_size, 8192);
    EXPECT_EQ(a.overlap, 1024);
    EXPECT_EQ(a.fft_mask, 8191);
    EXPECT_EQ(a.half_size, 4096);
    EXPECT_EQ(a.half_mask, 4095);
    EXPECT_EQ(a.ring_length, 14338);
    EXPECT_EQ(a.frame_ready, 0);
    EXPECT_EQ(a.frame_in, nullptr);
    EXPECT_EQ(a.out_ring, nullptr);
    EXPECT_EQ(a.crossfade_window, nullptr);
    EXPECT_EQ(a.ring_write, 0);
    EXPECT_EQ(a.ring_read, 14337);
    EXPECT_EQ(a.ring_step, 0);
    a.frame_ready = 1;
    a.Reset();
    EXPECT_EQ(a.frame_ready, 0);
}

// The second order differs from the default 13, so the last four checks show that overlap and the
// ring geometry keep their order 13 values. A caller that changes the order this way has to set
// those fields itself, as streaming_block does.
TEST(Audio, SetFftOrderChangesOnlyTheSizeSet) {
    Audio a;
    a.SetFftOrder(13);
    EXPECT_EQ(a.fft_size, 8192);
    EXPECT_EQ(a.fft_mask, 8191);
    EXPECT_EQ(a.half_size, 4096);
    EXPECT_EQ(a.half_mask, 4095);
    a.SetFftOrder(7);
    EXPECT_EQ(a.fft_order, 7);
    EXPECT_EQ(a.fft_size, 128);
    EXPECT_EQ(a.fft_mask, 127);
    EXPECT_EQ(a.half_size, 64);
    EXPECT_EQ(a.half_mask, 63);
    EXPECT_EQ(a.overlap, 1024);
    EXPECT_EQ(a.frame_length, 14336);
    EXPECT_EQ(a.ring_length, 14338);
    EXPECT_EQ(a.ring_read, 14337);
}

TEST(Audio, AttachScratchAndContext) {
    std::vector<float> arena(kScratchArenaFloats);
    float work1[4], work3[4];
    ScratchRecord r;
    r.arena = arena.data();
    r.fft_work = work1;
    r.fft_work_b = work3;
    Audio a;
    a.AttachScratch(&r);
    EXPECT_EQ(a.scratch_pairs, arena.data());
    // The arena is cut into three areas: the pairs take the first 132,096 floats, then left and
    // right take 65,552 each (197,648 - 132,096), and right ends exactly at kScratchArenaFloats.
    // Changing one offset moves the others or breaks the end check.
    EXPECT_EQ(a.scratch_left, arena.data() + 132096);
    EXPECT_EQ(a.scratch_right, arena.data() + 197648);
    EXPECT_EQ(a.scratch_right + 65552, arena.data() + kScratchArenaFloats);
    EXPECT_EQ(a.fft_work, work1);
    // Attaching scratch sets only fft_work; fft_work_a stays null until AttachContext reads the
    // same record.
    EXPECT_EQ(a.fft_work_a, nullptr);
    a.AttachContext(&r);
    EXPECT_EQ(a.fft_work_a, work1);
    EXPECT_EQ(a.fft_work_b, work3);
    // A record without an arena clears the arena pointers and still sets the work buffer.
    r.arena = nullptr;
    r.fft_work = work3;
    a.AttachScratch(&r);
    EXPECT_EQ(a.scratch_pairs, nullptr);
    EXPECT_EQ(a.scratch_left, nullptr);
    EXPECT_EQ(a.scratch_right, nullptr);
    EXPECT_EQ(a.fft_work, work3);
}

// A block with the base's frame step and a frame of 2 x (N - N/2) samples, as the spectral
// streaming blocks configure it.
std::unique_ptr<Audio> streaming_block(int order) {
    auto a = std::make_unique<Audio>();
    EXPECT_TRUE(a->AllocateStreamBuffers(order));
    a->SetFftOrder(order);
    // SetFftOrder leaves the overlap and frame geometry at their defaults, so they are derived
    // here, after half_size and fft_size are known. Order 7 gives overlap 64, frame 128, ring 130
    // and ring_read 129, the last ring index.
    a->overlap = a->half_size;
    a->frame_length = 2 * (a->fft_size - a->overlap);
    a->ring_length = a->frame_length + 2;
    a->ring_read = a->ring_length - 1;
    return a;
}

// The delay is F samples, but the first frame comes out as silence, so output is zero up to 2F and
// real input shows from there. At order 7, F = 128: sample 256 returns input 128, the left value
// of pair 64, which is 65. The ramp values are small integers that a float holds exactly, so
// equality needs no tolerance.
TEST(Audio, DefaultBlockStreamsSilenceThenItsInputOneFrameLate) {
    for (int order = 7; order <= 13; ++order) {
        auto a = streaming_block(order);
        const int F = a->frame_length;
        // A stereo ramp: left 1, 2, 3, ..., right -1, -2, -3, ...
        const int T = 6 * F + 7;
        for (int t = 0; t < T; ++t) {
            const int pair = t / 2;
            float x = t % 2 == 0 ? float(pair + 1) : -float(pair + 1);
            const float ret = a->StreamSample(&x);
            ASSERT_EQ(ret, x) << "the output is returned and written back";
            if (t < 2 * F) {
                ASSERT_EQ(x, 0.0f) << "order " << order << " t " << t;
                continue;
            }
            const int src = t - F;
            const float want = src % 2 == 0 ? float(src / 2 + 1) : -float(src / 2 + 1);
            ASSERT_EQ(x, want) << "order " << order << " t " << t;
        }
    }
}

// Two conditions make StreamSample hand the sample back unchanged: no stream buffers, and a
// frame_length above stream_capacity. One float too many is enough for the second.
TEST(Audio, StreamingWithoutBuffersOrWithGeometryBeyondThemPassesTheSample) {
    Audio bare;
    float x = 3.5f;
    EXPECT_EQ(bare.StreamSample(&x), 3.5f);
    EXPECT_EQ(x, 3.5f);
    auto a = streaming_block(7);
    a->frame_length = a->stream_capacity + 1;
    x = -2.0f;
    EXPECT_EQ(a->StreamSample(&x), -2.0f);
}

TEST(Audio, CrossfadeWindow) {
    auto a = streaming_block(11);
    a->overlap = 1024;
    a->BuildCrossfadeWindow();
    const float* w = a->crossfade_window;
    // With overlap 1024 the window is flat at both ends for 102 values, trunc(1024 x 0.1). It
    // rises between 102 and 922 = 1024 - 102, whose midpoint 512 is where it reaches one half.
    for (int i = 0; i <= 102; ++i) ASSERT_EQ(w[i], 0.0f) << i;
    for (int i = 922; i < 1024; ++i) ASSERT_NEAR(w[i], 1.0f, 1e-6) << i;
    EXPECT_NEAR(w[512], 0.5f, 1e-6);
    for (int i = 1; i < 1024; ++i) ASSERT_GE(w[i], w[i - 1]) << i;
    a->overlap = 0;
    a->crossfade_window[0] = 7.0f;
    a->BuildCrossfadeWindow();
    EXPECT_EQ(a->crossfade_window[0], 7.0f) << "an overlap below 1 writes nothing";
}

// The block holds pointers into arena and work, so neither vector may be resized after SetUp. The
// work buffer has 2^17 floats, two per point at order 16, the largest order tested here.
class StereoFft : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        arena.assign(kScratchArenaFloats, 0.0f);
        work.assign(1 << 17, 0.0f);
        a.AttachScratch(arena.data(), work.data());
    }
    void TearDown() override { release_fft_specs(); }
    std::vector<float> arena, work;
    Audio a;
};

TEST_F(StereoFft, ForwardThenInverseReturnsTheInput) {
    for (int order = 1; order <= 16; ++order) {
        const int N = 1 << order;
        const auto x = random_floats(size_t(2 * N), 1000.0f, uint32_t(order));
        // A stereo spectrum has N/2 + 1 bins of four floats, left then right as real and imaginary
        // parts, which makes 2N + 4; the other 8 are spare room.
        std::vector<float> spectrum(2 * N + 4 + 8, 0.0f), y(2 * N, 0.0f);
        ASSERT_TRUE(a.ForwardFftStereo(spectrum.data(), order, x.data()));
        ASSERT_TRUE(a.InverseFftStereo(spectrum.data(), order, y.data()));
        double err = 0.0, power = 0.0;
        for (int i = 0; i < 2 * N; ++i) {
            err = std::max(err, double(std::fabs(y[i] - x[i])));
            // The squares of all 2N samples are summed so that sqrt(power / 2N) is the rms the
            // bound is scaled by.
            power += double(x[i]) * double(x[i]);
        }
        // Each channel goes through one real transform of N points and back (log2 N passes each
        // way, the half-length form's split and join pass among them); the 1/N scaling is exact
        // for a power of two and the channels' copies into and out of the stereo layout are exact.
        // So a sample's error stays below 2 log2(N) passes' bound at the input's rms (at 2^16
        // points 7.7e-6 of the peak: the transform's rounding, whichever codelets the planner picks).
        const double tol = fft_rounding::bound(2.0 * fft_rounding::passes(size_t(N)), std::sqrt(power / (2.0 * N)));
        EXPECT_LE(err, tol) << "order " << order;
        // In place through the same buffer.
        std::vector<float> io(2 * N + 4 + 8, 0.0f);
        std::copy(x.begin(), x.end(), io.begin());
        ASSERT_TRUE(a.ForwardFftStereo(io.data(), order, io.data()));
        ASSERT_TRUE(a.InverseFftStereo(io.data(), order, io.data()));
        for (int i = 0; i < 2 * N; ++i) ASSERT_NEAR(io[i], x[i], tol) << "order " << order << " i " << i;
    }
}

// The forward transform is unscaled, so a constant c sums to N c in bin 0: order 4 gives 48 on the
// left and -32 on the right. Order 1 is the smallest case, with bins 0 and 1 only.
TEST_F(StereoFft, DcGivesOnlyBinZero) {
    for (int order : {1, 4, 12}) {
        const int N = 1 << order;
        std::vector<float> x(2 * N), spectrum(2 * N + 4);
        for (int i = 0; i < N; ++i) x[2 * i] = 3.0f, x[2 * i + 1] = -2.0f;
        ASSERT_TRUE(a.ForwardFftStereo(spectrum.data(), order, x.data()));
        EXPECT_NEAR(spectrum[0], N * 3.0f, 1e-3);
        EXPECT_NEAR(spectrum[1], 0.0f, 1e-3);
        EXPECT_NEAR(spectrum[2], N * -2.0f, 1e-3);
        EXPECT_NEAR(spectrum[3], 0.0f, 1e-3);
        for (int i = 4; i < 2 * N + 4; ++i) ASSERT_NEAR(spectrum[i], 0.0f, 1e-3) << "order " << order << " " << i;
    }
}

// The channel scratch holds the transforms' intermediate data, so it cannot also be the caller's
// buffer, and an address inside it (scratch_right + 100) is refused like its start. Builds with
// NDEBUG return false; other builds stop with a message, which EXPECT_DEATH observes in a child
// process.
TEST_F(StereoFft, RefusesTheBlocksOwnChannelScratchAndWorksWithoutAnArenaOnlyAsSilence) {
    std::vector<float> x(64, 1.0f);
#ifdef NDEBUG
    a.scratch_left[0] = 42.0f;
    EXPECT_FALSE(a.ForwardFftStereo(a.scratch_left, 5, x.data()));
    EXPECT_EQ(a.scratch_left[0], 42.0f) << "nothing written";
    EXPECT_FALSE(a.InverseFftStereo(x.data(), 5, a.scratch_right + 100));
#else
    EXPECT_DEATH(a.ForwardFftStereo(a.scratch_left, 5, x.data()), "own channel scratch");
#endif
    Audio bare;
    // Order 5 needs 2 x 32 + 4 = 68 floats. They start at 5 so that the zero fill on failure is
    // visible.
    std::vector<float> spectrum(68, 5.0f);
    EXPECT_FALSE(bare.ForwardFftStereo(spectrum.data(), 5, x.data()));
    for (float v : spectrum) ASSERT_EQ(v, 0.0f);
    // These buffers are sized for order 5, so order 17 has to be refused before any data is
    // touched.
    EXPECT_FALSE(a.ForwardFftStereo(spectrum.data(), 17, x.data())) << "order beyond the table";
}

}  // namespace
