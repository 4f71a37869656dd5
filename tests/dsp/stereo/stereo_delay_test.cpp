// The stereo delay's frame step: identical channels pass unchanged, the difference it adds is the
// filtered, gained difference delayed by d (checked against numpy), the look-ahead's rounding and
// the delay's cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/phase/frame_rig.h"
#include "dsp/stereo/stereo_delay.h"
#include "platform/fft_table.h"

namespace {

using phasetest::FrameRig;
using phasetest::kRow;

// Runs one block over whole signals. The settings are declared before the block because members
// are built in that order and the block is given their pointer.
struct DelayRig {
    FrameRig rig;
    std::unique_ptr<StereoDelaySettings> settings{new StereoDelaySettings()};
    std::unique_ptr<StereoDelay> block{new StereoDelay(settings.get())};
    std::vector<double> added[2];  // overlap-added output minus input, per channel
    std::vector<double> out[2];

    // Streams left/right through the block as the chain's frames.
    void Stream(const std::vector<float>& left, const std::vector<float>& right) {
        // The signals must hold at least one frame, or the unsigned subtraction below wraps, and
        // right must be as long as left. With 20,480 samples and a frame of 1024, a hop of 512
        // gives 39 frames and a hop of 256 gives 77.
        const int N = rig.F(), H = rig.Hop();
        for (int c = 0; c < 2; ++c) {
            added[c].assign(left.size(), 0.0);
            out[c].assign(left.size(), 0.0);
        }
        const std::vector<float>* in[2] = {&left, &right};
        const int frames = int((left.size() - size_t(N)) / size_t(H)) + 1;
        std::vector<float> before(2 * kRow);
        for (int k = 0; k < frames; ++k) {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < N; ++i)
                    rig.Row(c)[i] = rig.windows->window[i] * (*in[c])[size_t(k) * H + i];
            // Process overwrites its rows, so the input is kept to tell what the block added from
            // what was already there.
            before = rig.rows;
            rig.pool->Reset();
            block->Process(&rig.scratch, &rig.context, rig.rows.data());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < N; ++i) {
                    // The input was windowed on the way in and the output is weighted here before
                    // it is summed. The first and last samples are covered by fewer frames and do
                    // not reach full level.
                    const double a = rig.windows->analysis[i];
                    added[c][size_t(k) * H + i] += a * (double(rig.Row(c)[i]) - before[size_t(c) * kRow + i]);
                    out[c][size_t(k) * H + i] += a * rig.Row(c)[i];
                }
        }
    }
};

// The seed is fixed, so each run sees the same signal.
std::vector<float> Noise(size_t n, unsigned seed, float a = 8000.0f) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-a, a);
    std::vector<float> x(n);
    for (float& v : x) v = u(gen);
    return x;
}

// Equal channels make the difference exactly 0, so whatever gain the followers reach, nothing is
// added. Replacing the side gives (x + x) * 0.5, which is x again without rounding, so the
// comparison can be exact.
TEST(StereoDelay, IdenticalChannelsPassUnchangedWithAndWithoutReplacingTheSide) {
    for (uint8_t replace : {uint8_t(0), uint8_t(1)})
        for (int O : {512, 768}) {
            DelayRig r;
            r.rig.Geometry(1024, O);
            r.settings->replaceSide = replace;
            const std::vector<float> x = Noise(1024 * 24, 11);
            const int N = r.rig.F(), H = r.rig.Hop();
            for (int k = 0; k < 30; ++k) {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < N; ++i) r.rig.Row(c)[i] = r.rig.windows->window[i] * x[size_t(k) * H + i];
                const std::vector<float> before = r.rig.rows;
                r.rig.pool->Reset();
                r.block->Process(&r.rig.scratch, &r.rig.context, r.rig.rows.data());
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < N; ++i)
                        ASSERT_EQ(r.rig.Row(c)[i], before[size_t(c) * kRow + i])
                            << int(replace) << " O " << O << " frame " << k << " ch " << c << " at " << i;
            }
            // The default 10 ms at 48,000: the delay was in force while the channels passed
            // unchanged.
            EXPECT_EQ(r.block->lastDelay, 480);
        }
}

// With the step tables flat (bases 0), the modulation depth 0 and the width follower held at 2,
// the gain is depth / 2 everywhere: what the block adds to the left channel (and takes from the
// right) is the high-passed, shelved difference times depth / 2, d samples late.
TEST(StereoDelay, AddedDifferenceIsTheProcessedDifferenceDelayedByD) {
    // Half and three-quarter overlap (the second path accumulates the difference in the ring and
    // reads partial sums scaled by their weight). Delays well short of the overlap read sums
    // that later frames, filtered on their own, still change: at 3/4 overlap 2 ms is -52 dB.
    const struct {
        int O;
        float delayMs;
    } cases[] = {{512, 10.0f}, {512, 60.0f}, {768, 10.0f}, {768, 60.0f}};
    for (const auto& c : cases) {
        const float delayMs = c.delayMs;
        DelayRig r;
        r.rig.Geometry(1024, c.O);
        StereoDelaySettings& s = *r.settings;
        s.delayMs = delayMs;
        // Without this the positive delay would turn the difference into right minus left and the
        // sign of the reference would be wrong.
        s.flipPhase = 0;
        s.level = 1.4f;
        // With flat tables the growth factor is 1 and both shares are 0, so o, b and t keep their
        // starting values for the whole run.
        s.attenuationAttack = s.attenuationRelease = s.switchOffSpeed = 0.0f;
        s.volumeEffect = 0.0f;
        s.highpassFrom = 300.0f;
        s.highpassTo = 900.0f;
        s.lowpassFrom = 8000.0f;
        s.lowpassTo = 14000.0f;
        s.lowpassEndLevel = 0.25f;
        // Slot 12 is b. At 2 the fade factor is b - 1 = 1, leaving a gain of 1.4 / 2 = 0.7, the
        // value handed to the reference below.
        r.block->followers[12] = 2.0f;
        const size_t len = 1024 * 20;
        const std::vector<float> left = Noise(len, 21), right = Noise(len, 22);
        r.Stream(left, right);
        const int d = int(delayMs * 48.0f);
        ASSERT_EQ(r.block->lastDelay, d);
        const size_t hop = size_t(1024 - c.O);
        // The script takes these eleven numbers by position, then the two windows of 1024, then
        // the difference signal; a change of order here has to be made there too.
        std::vector<double> x = {1024, double(c.O), double(d), 48000.0, s.highpassFrom, s.highpassTo, s.lowpassFrom,
                                 s.lowpassTo, s.lowpassEndLevel, 0.7, double((len - 1024) / hop + 1)};
        for (int i = 0; i < 1024; ++i) x.push_back(r.rig.windows->window[i]);
        for (int i = 0; i < 1024; ++i) x.push_back(r.rig.windows->analysis[i]);
        for (size_t i = 0; i < len; ++i) x.push_back(double(left[i]) - right[i]);
        const std::vector<double> want = phasetest::python_on(x, R"(
N=int(x[0]); O=int(x[1]); dd=int(x[2]); rate=x[3]; hpF,hpT,lpF,lpT,lv,g=x[4:10]; F=int(x[10])
w=x[11:11+N]; a=x[11+N:11+2*N]; s=x[11+2*N:]; H=N-O; half=N//2
b=lambda f: min(int(f/rate*N+0.5), half)
m=np.ones(half+1); t=b(hpF); u=b(hpT); m[:t]=0
for k in range(t,u): m[k]*=(k-t+1)/(u-t+1)
A=b(lpF); E=b(lpT); v=(1-lv)/(max(E-A,0)+1)
for k in range(A,E): m[k]*=1-(k-A+1)*v
m[E:]*=lv
out=np.zeros(len(s))
for k in range(F):
    out[k*H:k*H+N]+=a*np.fft.irfft(np.fft.rfft(w*s[k*H:k*H+N])*m, N)*g
y=np.concatenate([np.zeros(dd), out[:len(s)-dd]]))",
                                                               len);
        // A script that did not run shows up as a result of the wrong length.
        ASSERT_EQ(want.size(), len) << "python3 with numpy";
        double e = 0.0, p = 0.0, e2 = 0.0;
        // Skips the delay and two frames at the start, and the last frame, where the overlap is
        // not complete: for 10 ms the sum begins at 480 + 2048 = 2528.
        for (size_t i = size_t(d) + 2048; i < len - 1024; ++i) {
            e += (r.added[0][i] - want[i]) * (r.added[0][i] - want[i]);
            // The right channel receives the negative of the same signal, so its error is the sum
            // with the reference.
            e2 += (r.added[1][i] + want[i]) * (r.added[1][i] + want[i]);
            p += want[i] * want[i];
        }
        // -80 dB means the squared error stays below one part in 10^8 of the reference's energy.
        EXPECT_LT(10.0 * std::log10(e / p), -80.0) << c.O << " " << delayMs;
        EXPECT_LT(10.0 * std::log10(e2 / p), -80.0) << c.O << " " << delayMs;
        EXPECT_NEAR(r.block->figures[0].load(), 1.0f, 1e-6f);  // width: max(b - 1, 0) o t
    }
}

// Each case runs one frame. The third asks for 340 ms, 16,320 samples, and is held to 16,384 -
// 1024 = 15,360.
TEST(StereoDelay, LookAheadRoundsUpToEightAndTheDelayStopsShortOfTheFramesTail) {
    const struct {
        float rate, lookMs, delayMs;
        int N, P, d;
    } cases[] = {
        {44100.0f, 1.0f, 10.0f, 1024, 48, 441},       // 44.1 samples: 44, up to 48
        {48000.0f, 2.0f, 1000.0f, 4096, 96, 12288},   // 16,383 asked: 16,384 - N
        {48000.0f, 0.0f, 340.0f, 1024, 0, 15360},
        {48000.0f, 50.0f, 0.0f, 1024, 1024, 0},       // a look-ahead past the frame: the frame
    };
    for (const auto& c : cases) {
        DelayRig r;
        r.rig.Geometry(c.N, c.N / 2, c.rate);
        r.settings->lookAheadMs = c.lookMs;
        r.settings->delayMs = c.delayMs;
        // Two different patterns, so that the difference is not zero and the delay path has
        // something to carry.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.N; ++i) r.rig.Row(ch)[i] = float((i * (ch + 3)) % 17) * 100.0f;
        r.block->Process(&r.rig.scratch, &r.rig.context, r.rig.rows.data());
        EXPECT_EQ(r.block->lastLookAhead, c.P) << c.rate << " " << c.lookMs;
        EXPECT_EQ(r.block->lastDelay, c.d) << c.delayMs;
        // Counts the buffers not marked as used: all of them must be back in the pool once Process
        // returns.
        int free = 0;
        for (uint8_t used : r.rig.pool->in_use) free += used ? 0 : 1;
        EXPECT_EQ(free, kScratchBufferCount);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.N; ++i) ASSERT_TRUE(std::isfinite(r.rig.Row(ch)[i]));
    }
}

// A reset forgets the delayed difference: silence after it stays silence, at both overlaps.
TEST(StereoDelay, ResetClearsTheRingAndTheTails) {
    for (int O : {512, 768}) {
        DelayRig r;
        r.rig.Geometry(1024, O);
        r.settings->delayMs = 60.0f;
        r.Stream(Noise(1024 * 8, 31), Noise(1024 * 8, 32));
        // Shows that the stream moved the write position, so the 0 after the reset means
        // something. The 15 or 29 frames advance it by 7680 or 7424 samples, short of a full turn
        // of the ring.
        ASSERT_NE(r.block->positions[0], 0);
        r.block->Reset();
        EXPECT_EQ(r.block->positions[0], 0);
        // With a delay of 2880 samples the first of these frames reads from before the reset, so
        // anything left in the ring would be heard at once.
        for (int k = 0; k < 8; ++k) {
            std::fill(r.rig.rows.begin(), r.rig.rows.end(), 0.0f);
            r.rig.pool->Reset();
            r.block->Process(&r.rig.scratch, &r.rig.context, r.rig.rows.data());
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 1024; ++i) ASSERT_EQ(r.rig.Row(c)[i], 0.0f) << "O " << O << " frame " << k;
        }
    }
}

TEST(StereoDelay, FramesWithoutSettingsOrWindowsPass) {
    FrameRig rig;
    rig.Geometry(1024, 512);
    // The rows hold values other than zero, so a frame that was cleared or altered would not
    // compare equal.
    for (int i = 0; i < 2 * kRow; ++i) rig.rows[size_t(i)] = float(i % 101);
    const std::vector<float> before = rig.rows;
    StereoDelay none(nullptr);
    none.Process(&rig.scratch, &rig.context, rig.rows.data());
    EXPECT_EQ(rig.rows, before);
    StereoDelaySettings s;
    StereoDelay block(&s);
    // Only the copy loses its windows; the rig's own context stays whole.
    ChainContext bare = rig.context;
    bare.chainWindows = nullptr;
    block.Process(&rig.scratch, &bare, rig.rows.data());
    EXPECT_EQ(rig.rows, before);
}

}  // namespace
