// The stereo delay's frame step against the per-sample form it had before its followers went into
// SSE lanes (written out below as it was): every output sample, the saved tails, the ring and the
// follower states bit for bit, frame after frame, at the chain's frame sizes, both overlap kinds
// and settings that take each branch of the gain curve, on inputs with silence, denormal samples
// and a sample that is not a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/phase/frame_rig.h"
#include "dsp/stereo/stereo_delay.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/same_bits.h"

namespace {

// Each channel row starts kRow floats after the one before it, so the right channel sits at
// channels + kRow whatever the frame size.
constexpr int kRow = StereoDelay::kFrameFloats;
// Masking stands in for a modulo on ring positions, also when subtracting the delay makes them
// negative. This holds only while kDelayFloats is a power of two.
constexpr int kMask = StereoDelay::kDelayFloats - 1;
constexpr float kRunaway = 1.0e7f;

// The high-pass ramp and the high shelf on one channel row, in the frequency domain.
void filter_row(float* x, const FftSpec* plan, void* work, int size, float rate, const StereoDelaySettings& s) {
    const int H = size / 2;
    // Rounds a frequency to the nearest bin and holds it within 0..H: 300 Hz at a rate of 48,000
    // and size 1024 comes to 6.4, so bin 6.
    const auto bin = [&](float f) {
        const double b = double(f) / double(rate) * double(size) + 0.5;
        return b <= 0.0 ? 0 : b >= double(H) ? H : int(b);
    };
    fft_forward_inplace(plan, x, work);
    // Frames shorter than 512 samples skip the high-pass, so of the cases below only the 4096 ones
    // run it.
    if (size > 511) {
        const int t = bin(s.highpassFrom), u = bin(s.highpassTo);
        for (int k = 0; k < t; ++k) x[2 * k] = x[2 * k + 1] = 0.0f;
        // The + 1 above and below keeps the ramp strictly between 0 and 1: from bin 6 to bin 19
        // the factors run from 1/14 to 13/14, and bin 19 is the first left whole.
        for (int k = t; k < u; ++k) {
            const float g = float(k - t + 1) / float(u - t + 1);
            x[2 * k] *= g;
            x[2 * k + 1] *= g;
        }
    }
    const int a = bin(s.lowpassFrom), e = bin(s.lowpassTo);
    // Spreading the drop over e - a + 1 steps makes the ramp meet lowpassEndLevel exactly at bin
    // e. The max keeps the divisor at 1 or more when the two bounds are equal or reversed.
    const float v = (1.0f - s.lowpassEndLevel) / float(std::max(e - a, 0) + 1);
    for (int k = a; k < e; ++k) {
        const float g = 1.0f - float(k - a + 1) * v;
        x[2 * k] *= g;
        x[2 * k + 1] *= g;
    }
    // Bin H is scaled too, so the row needs room for size + 2 floats.
    for (int k = e; k <= H; ++k) {
        x[2 * k] *= s.lowpassEndLevel;
        x[2 * k + 1] *= s.lowpassEndLevel;
    }
    fft_inverse_inplace(plan, x, work);
}

// The frame step as it was, one sample at a time.
void per_sample_process(StereoDelay& self, const ScratchRecord* work, const ChainContext* context, float* channels) {

    self.AttachScratch(work);
    if (!self.settings || !context || !channels || !self.fft_work) return;
    const StereoDelaySettings& s = *static_cast<const StereoDelaySettings*>(self.settings);
    const int order = context->fftOrder;
    const int n = context->frameSize, O = context->overlap, h = context->hop;
    const ChainWindows* w = context->chainWindows;
    // Past this check n is a power of two up to 4096 and the hop lies in 1..n, which the table
    // index, the ring cap and the save at k == h below rely on.
    if (order < 1 || order > 12 || n != (1 << order) || O < 0 || h <= 0 || h > n || !w || n > w->capacity ||
        !w->analysis || !w->window || !w->inverse || !w->tail_h || !w->reciprocal || !w->tail_exact)
        return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    if (self.fft_order != order) self.SetFftOrder(order);
    self.sample_rate = context->sampleRate;
    const float rate = self.sample_rate > 0.0f ? self.sample_rate : 48000.0f;
    // The provisional tail of a frame is written up to N samples past the write position: a
    // longer delay would read it back (or samples not written yet) instead of the signal.
    const double want = std::fabs(double(s.delayMs)) * double(rate) * 0.001;
    // Whole samples, rounded down: 10 ms at 48,000 is 480. The sign of delayMs plays no part here;
    // it only decides the inversion below.
    const int d = want >= 1.0 ? int(std::min(want, double(StereoDelay::kDelayFloats - n))) : 0;  // not a number: 0
    self.lastDelay = d;
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *A = nullptr, *B = nullptr;
    // When no buffers are to be had, the frame leaves here with its channels untouched.
    if (!claim.Take(A, B)) return;
    float* L = channels;
    float* R = channels + kRow;
    float* sum = A;
    float* dif = A + kRow;
    const bool invert = s.flipPhase && s.delayMs > 0.0f;
    for (int i = 0; i < n; ++i) {
        sum[i] = L[i] + R[i];
        dif[i] = invert ? R[i] - L[i] : L[i] - R[i];
    }
    filter_row(sum, plan, self.fft_work, n, rate, s);
    filter_row(dif, plan, self.fft_work, n, rate, s);

    // Step tables.
    if (self.cached[0] != s.attenuationAttack || self.cached[1] != s.attenuationRelease || self.cached[2] != s.switchOffSpeed) {
        self.cached[0] = s.attenuationAttack;
        self.cached[1] = s.attenuationRelease;
        self.cached[2] = s.switchOffSpeed;
        for (int i = 0; i < StereoDelay::kSteps; ++i) {
            // Entry i stands for i / 10 follower steps taken at once, so entry 10 is one plain
            // step and entry 200 is twenty. A base of 0 gives a flat table: 1 for the first, 0 for
            // the other two.
            const double p = i < 200 ? 0.1 * i : 20.0;
            self.steps[0][i] = float(std::pow(double(s.attenuationAttack) + 1.0, p));
            self.steps[1][i] = float(1.0 - std::pow(1.0 - double(s.attenuationRelease), p));
            self.steps[2][i] = float(1.0 - std::pow(1.0 - double(s.switchOffSpeed), p));
        }
    }

    // Gain curve.
    const float a = s.peakAttack, r = s.peakRelease;
    // Em and Es follow the same squares as em and es but take p steps per sample. With
    // secondarySpeedUp at 1 both pairs use the same rates, apart from rounding.
    const float p = std::clamp(s.secondarySpeedUp, 1.0f, 1024.0f);
    const float as = float(1.0 - std::pow(1.0 - double(a), double(p)));
    const float rs = float(std::pow(1.0 - double(r), double(p)));
    const float depth = s.level, thr = s.limitBelow, top = s.stopIfWider, floor = s.nothingBelow;
    const float f1 = 1.0f / std::max(floor, 0.01f);
    const float floorRatio = 1.0f / std::max(floor, 0.001f);
    // The width range is never taken as narrower than 0.1: limits of 2.0 and 2.01 give a factor of
    // 10, not 100.
    const float range = 1.0f / std::max(top - thr, 0.1f);
    // With the side replaced this lower bound is 1, which pins t at 1 and stops the b factor from
    // fading the gain.
    const float kLow = s.replaceSide ? 1.0f : 0.0f;
    const float hd = s.release, hf = s.relativeRelease, lr = s.attack, ad = s.peakDrop;
    float em = self.followers[0], es = self.followers[1], Em = self.followers[2], Es = self.followers[3], Lm = self.followers[4],
          Ls = self.followers[5], q = self.followers[6], u = self.followers[7], Pm = self.followers[8], Ps = self.followers[9],
          v = self.followers[10], o = self.followers[11], b = self.followers[12], t = self.followers[13], mod = self.followers[14];
    // The order of the values here must match the order in which they were loaded, since the test
    // compares the followers slot by slot.
    const auto save = [&] {
        const float st[15] = {em, es, Em, Es, Lm, Ls, q, u, Pm, Ps, v, o, b, t, mod};
        std::copy(st, st + 15, self.followers);
    };
    const bool half = context->halfOverlap != 0;
    const int lo = std::min(h, O), hi = std::max(h, O);
    float* gain = B;
    for (int k = 0; k < n; ++k) {
        // The next frame starts h samples later, so the state it resumes from is the one before
        // sample h. The samples after that are run only for this frame's own gains. A hop of a
        // whole frame never gets here and is saved after the loop.
        if (k == h) save();
        float m, x2;
        if (!half) {
            // The start of the frame is completed with the windowed tail saved by the previous
            // frame, the middle stands alone, and the end has no partner yet: its windowed form is
            // saved for the next frame and its level is estimated with the inverse window.
            if (k < lo) {
                m = sum[k] * w->analysis[k] + self.sideA[k];
                x2 = dif[k] * w->analysis[k] + self.sideB[k];
            } else if (k < hi) {
                m = sum[k];
                x2 = dif[k];
            } else {
                self.sideA[k - hi] = sum[k] * w->analysis[k];
                self.sideB[k - hi] = dif[k] * w->analysis[k];
                m = sum[k] * w->inverse[k];
                x2 = dif[k] * w->inverse[k];
            }
        } else {
            float am = sum[k] * w->analysis[k], ax = dif[k] * w->analysis[k];
            // Shifts the running sum by one hop in place. Sample h + k is read before the loop
            // reaches and overwrites it, so k has to go upwards.
            if (k < hi && h + k < n) {
                am += self.sideA[h + k];
                ax += self.sideB[h + k];
            }
            self.sideA[k] = am;
            self.sideB[k] = ax;
            m = am * w->tail_h[k];
            x2 = ax * w->tail_h[k];
        }
        // Where the frame window is near zero the undone window can blow a filtered sample up:
        // runaway values are held at a level far above full scale.
        m = std::clamp(m, -kRunaway, kRunaway);
        x2 = std::clamp(x2, -kRunaway, kRunaway);
        const float X = m * m, Y = x2 * x2;
        // Decay first, then move the share a of the way up to a louder square: from 0, a square of
        // 100 with a = 0.9 gives 90. std::max returns its first argument when the comparison
        // fails, so a value that is not a number stays in em; swapped arguments would turn it into
        // 0.
        em = em * (1.0f - r) + std::max(X - em * (1.0f - r), 0.0f) * a;
        es = es * (1.0f - r) + std::max(Y - es * (1.0f - r), 0.0f) * a;
        Em = Em * rs + std::max(X - Em * rs, 0.0f) * as;
        Es = Es * rs + std::max(Y - Es * rs, 0.0f) * as;
        // The levels before the update are kept because the peaks below add the rise from one
        // sample to the next.
        const float prevLm = Lm, prevLs = Ls;
        const float keepL = 1.0f - hd * hf;
        Lm = Lm * keepL + std::max(X - Lm * keepL, 0.0f) * lr;
        Ls = Ls * keepL + std::max(Y - Ls * keepL, 0.0f) * lr;
        const float qn = std::max(X - (1.0f - hd) * q, 0.0f) * lr + (1.0f - hd) * q;
        // Must run before q is replaced: u gathers the relative rise of q, so going from 1 to 3
        // adds (3 + 1) / (1 + 1) - 1 = 1, and a fall adds nothing.
        u = u * (1.0f - ad) + std::max((qn + 1.0f) / (q + 1.0f) - 1.0f, 0.0f);
        q = qn;
        Pm = std::max(std::max(Pm * (1.0f - hd), Lm * 0.5f) + std::max(Lm - prevLm, 0.0f), 1e-9f);
        Ps = std::max(std::max(Ps * (1.0f - hd), Ls * 0.5f) + std::max(Ls - prevLs, 0.0f), 1e-9f);
        // A peak at half the level, where a steady signal settles, gives 0, and a peak at or above
        // the level gives the full contrastSum. The 0.1 keeps near silence from dividing by almost
        // nothing.
        const float cm = (2.0f * std::min(Pm / std::max(Lm, 0.1f), 1.0f) - 1.0f) * s.contrastSum;
        const float cs = (2.0f * std::min(Ps / std::max(Ls, 0.1f), 1.0f) - 1.0f) * s.contrastDiff;
        // The smaller of the two contrasts counts, so v rises only when sum and difference both
        // show a peak; otherwise it falls at its release rate.
        v = std::max(std::min({cm, cs, 1.0f}), v * (1.0f - s.method1Release));
        const float ses = std::sqrt(es), sEs = std::sqrt(Es), sem = std::sqrt(em), sEm = std::sqrt(Em);
        const float V = std::min((ses + 1.0f) / (sem + f1), (sEs + 1.0f) / (sEm + f1));
        const float U = std::min((depth * ses + 1.0f) / (sem + f1), (depth * sEs + 1.0f) / (sEm + f1));
        // Brings a difference that is too wide back to the limit: with thr = 2 and U = 4 the
        // target is 0.5. The test for U > 0 avoids a division by zero when thr is 0 or less.
        const float c = U >= thr && U > 0.0f ? thr / U : 1.0f;
        const float act = s.speedUp * u;
        // No activity picks entry 10, one plain step, and 19 picks entry 200. An activity that is
        // not a number fails the comparison and also takes 200, so it is never converted to int.
        const int i = act <= 19.0f ? std::clamp(int((act + 1.0f) * 10.0f + 0.5f), 0, 200) : 200;
        const float T1 = self.steps[0][i], T2 = self.steps[1][i], T3 = self.steps[2][i];
        const float oc = std::min(o * T1, 1.0f);
        // o first grows by T1 up to 1, then gives back the share T2 of what lies above c: 0.5 with
        // T1 = 1.1, c = 0.3 and T2 = 0.5 becomes 0.55, then 0.425.
        o = oc - std::max(oc - c, 0.0f) * T2;
        b = std::min(b * (1.0f - T3) + std::min(V * floorRatio, 24.0f) * T3, 3.0f);
        // The target is 1 where V equals thr and, for limits at least 0.1 apart, 0 where V reaches
        // stopIfWider.
        t = std::clamp(t * (1.0f - T3) + ((thr - V) * range + 1.0f) * T3, kLow, 1.0f);
        mod = (std::min(v, 1.0f) - 1.0f) * s.volumeEffect + 1.0f;
        const float g = o * t * depth * 0.5f * mod;
        // b fades the gain in between 1 and 2. At 2 the factor is exactly 1, so the two branches
        // meet without a jump.
        gain[k] = b <= 2.0f ? g * std::max(b - 1.0f, kLow) : g;
    }
    if (h >= n) save();
    // These figures use the followers at the end of the frame, past the state that was saved at
    // the hop.
    const float width = std::max(b > 2.0f ? 1.0f : b - 1.0f, kLow) * o * t;
    const float side = (std::sqrt(es) + 1.0f) / (1.0f + std::sqrt(em));

    // Smoothing and look-ahead.
    float y = gain[0], z = 0.0f;
    for (int i = 0; i < n; ++i) {
        z = (gain[i] * 0.025f - y * 0.024999976f) * 0.05f + 0.95f * z;
        y += z;
        gain[i] = y;
    }
    int P = int(0.001 * double(rate) * double(s.lookAheadMs) + 0.5);
    P = std::clamp((P + 7) & ~7, 0, n);
    self.lastLookAhead = P;
    // Taking the smaller of the gain now and the gain P samples on makes a coming drop act early.
    // The last P samples have no such partner and are held against the final gain.
    for (int i = 0; i < n - P; ++i) dif[i] *= std::min(gain[i + P], gain[i]);
    for (int i = std::max(n - P, 0); i < n; ++i) dif[i] *= std::min(gain[i], gain[n - 1]);

    if (s.replaceSide)
        for (int i = 0; i < n; ++i) {
            const float half_sum = (L[i] + R[i]) * 0.5f;
            L[i] = half_sum + dif[i];
            R[i] = half_sum - dif[i];
        }

    self.gains[0] = width;
    self.gains[1] = side;
    self.gains[2] = depth * mod * width * side;
    for (int k = 0; k < 3; ++k) self.figures[k].store(self.gains[k], std::memory_order_relaxed);

    // Delay path: the processed difference rebuilt into the ring and read d samples back.
    {
        // The write comes before the read in each step, so a delay of 0 reads the sample just
        // written. S moves on by one hop in all; the frame's tail is written past it provisionally
        // and the next frame overwrites it.
        float* ring = self.delayLine;
        int S = self.positions[0] & kMask;
        if (!half) {
            for (int k = 0; k < O; ++k) {
                ring[S] = self.frame[h + k] * w->analysis[h + k] + dif[k] * w->analysis[k];
                self.frame[h + k] = dif[h + k];
                const float zk = ring[(S - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
                S = (S + 1) & kMask;
            }
            for (int k = O; k < h; ++k) {
                ring[S] = dif[k];
                const float zk = ring[(S - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
                S = (S + 1) & kMask;
            }
            for (int k = h; k < n; ++k) {
                const int at = S + (k - h);
                ring[at & kMask] = dif[k] * w->reciprocal[k];
                const float zk = ring[(at - d) & kMask] * w->window[k];
                L[k] += zk;
                R[k] -= zk;
            }
            self.positions[0] = S;
        } else {
            const int S0 = S;
            // The first O samples add to what earlier frames left, while the last h are assigned,
            // which wipes what the ring held there from its previous round.
            for (int k = 0; k < hi; ++k) ring[(S0 + k) & kMask] += dif[k] * w->analysis[k];
            for (int k = hi; k < n; ++k) ring[(S0 + k) & kMask] = dif[k] * w->analysis[k];
            self.positions[0] = (S0 + h) & kMask;
            for (int k = 0; k < n; ++k) {
                // Sums that later frames will still add to are scaled by a weight for their place
                // in the frame; reads from before the frame's start all use entry 0.
                const float zk = ring[(S0 + k - d) & kMask] * w->window[k] * w->tail_exact[std::max(k - d, 0)];
                L[k] += zk;
                R[k] -= zk;
            }
        }
    }
}

using testbits::FirstDifference;

struct Case {
    const char* name;
    int frame, overlap;
    void (*set)(StereoDelaySettings&);
};

// The settings of each row take a branch of the gain curve the defaults do not.
const Case kCases[] = {
    {"128 of 64, defaults", 128, 64, [](StereoDelaySettings&) {}},
    {"128 of 96 (half overlap), defaults", 128, 96, [](StereoDelaySettings&) {}},
    {"128 of 37, side replaced", 128, 37, [](StereoDelaySettings& s) { s.replaceSide = 1; }},
    {"128 of 101 (half), no inversion, no delay", 128, 101,
     [](StereoDelaySettings& s) {
         // Either line alone turns the inversion off; the second also makes d 0.
         s.flipPhase = 0;
         s.delayMs = 0.0f;
     }},
    {"256 of 128, fast steps and a deep width", 256, 128,
     [](StereoDelaySettings& s) {
         s.speedUp = 400.0f;  // the activity past 19: the last step
         s.level = 3.0f;
         s.limitBelow = 0.05f;
         s.nothingBelow = 0.5f;
     }},
    {"4096 of 2048, defaults", 4096, 2048, [](StereoDelaySettings&) {}},
    {"4096 of 3072 (half), slow followers, side replaced", 4096, 3072,
     [](StereoDelaySettings& s) {
         s.replaceSide = 1;
         s.secondarySpeedUp = 1.0f;
         // With a release of 0.2 and a relativeRelease of 2, keepL becomes 0.6.
         s.peakAttack = 0.9f;
         s.release = 0.2f;
         s.relativeRelease = 2.0f;
         s.lookAheadMs = 0.0f;
     }},
    {"4096 of 1000, a long look-ahead and narrow limits", 4096, 1000,
     [](StereoDelaySettings& s) {
         // 90 ms is 4320 samples at 48,000, so the look-ahead is held to the whole frame and only
         // the second look-ahead loop runs.
         s.lookAheadMs = 90.0f;
         s.limitBelow = 2.0f;
         s.stopIfWider = 2.01f;
         s.contrastSum = -1.0f;
         s.method1Release = 0.5f;
     }},
};

// Frame k of one channel: noise at a level that changes from frame to frame, with silent frames,
// a frame of denormal samples and one sample that is not a number in the last frame.
void fill_frame(std::vector<float>& rows, int c, int k, int frames, int n, std::mt19937& gen) {
    // Silent frames still draw from the generator, and 0 times a negative draw is -0.0, so the
    // sign of zero is compared as well.
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    float* row = rows.data() + size_t(c) * kRow;
    const float level = k % 5 == 2 ? 0.0f : (c == 0 ? 9000.0f : 4000.0f) / float(1 + k % 3);
    for (int i = 0; i < n; ++i) row[i] = level * u(gen);
    if (k % 7 == 4)
        for (int i = 0; i < n; ++i) row[i] = 1e-41f * u(gen);
    // The transform spreads this sample over the whole row and the followers never recover from
    // it, so in an earlier frame it would leave little to compare afterwards.
    if (k == frames - 1) row[n / 3] = std::nanf("");
}

TEST(StereoDelayLanes, EveryFrameIsThePerSampleFormBitForBit) {
    for (const Case& cs : kCases) {
        SCOPED_TRACE(cs.name);
        phasetest::FrameRig rig;
        rig.Geometry(cs.frame, cs.overlap);
        StereoDelaySettings settings;
        cs.set(settings);
        // Both blocks read the same settings but keep their own state, so a mismatch in one frame
        // would carry into the next; the assertions stop at the first.
        std::unique_ptr<StereoDelay> lanes(new StereoDelay(&settings));
        std::unique_ptr<StereoDelay> plain(new StereoDelay(&settings));
        const int n = cs.frame;
        const int frames = 24;
        std::mt19937 gen(uint32_t(n + cs.overlap));
        std::vector<float> rows(2 * kRow, 0.0f), expected;
        for (int k = 0; k < frames; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            fill_frame(rows, 0, k, frames, n, gen);
            fill_frame(rows, 1, k, frames, n, gen);
            // Both forms work in place, so the input is copied before either runs.
            expected = rows;
            rig.pool->Reset();
            per_sample_process(*plain, &rig.scratch, &rig.context, expected.data());
            rig.pool->Reset();
            lanes->Process(&rig.scratch, &rig.context, rows.data());
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(FirstDifference(rows.data() + c * kRow, expected.data() + c * kRow, n), -1) << "channel " << c;
            ASSERT_EQ(FirstDifference(lanes->followers, plain->followers, 15), -1);
            ASSERT_EQ(FirstDifference(lanes->gains, plain->gains, 3), -1);
            ASSERT_EQ(FirstDifference(lanes->sideA, plain->sideA, StereoDelay::kSideFloats), -1);
            ASSERT_EQ(FirstDifference(lanes->sideB, plain->sideB, StereoDelay::kSideFloats), -1);
            ASSERT_EQ(FirstDifference(lanes->frame, plain->frame, StereoDelay::kFrameFloats), -1);
            // The whole ring is compared, including the provisional tail that the next frame
            // overwrites.
            ASSERT_EQ(FirstDifference(lanes->delayLine, plain->delayLine, StereoDelay::kDelayFloats), -1);
            ASSERT_EQ(lanes->positions[0], plain->positions[0]);
            ASSERT_EQ(lanes->lastLookAhead, plain->lastLookAhead);
        }
        // The last frame's sample that is not a number reached the output and the followers.
        EXPECT_TRUE(std::isnan(rows[size_t(n) / 3]) || std::isnan(lanes->followers[0]));
    }
}

}  // namespace
