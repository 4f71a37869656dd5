// The channel engine's bass step and analysis on real frames through the shared FFT table and a
// real chain window set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip_channel_rig.h"

namespace {

// Feeds synthetic frames to a channel engine and compares the fields and buffers it leaves behind
// with bounds, worked values or a numpy model. The bass step tests window a frame, transform it
// and hand the spectrum to Process; the analysis tests pass time samples straight to Analyze. The
// channel keeps state between calls, so the number and order of frames matter, and settings are
// written to it before the call they should affect. The mask comparison needs /usr/bin/python3
// with numpy and fails without them.
constexpr float kFs = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

struct Rig : cliptest::ChannelRig {
    std::vector<float> spectrum;

    explicit Rig(int order, int overlap = -1) : ChannelRig(order, overlap, false) {
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed setup
        // is reported here and the test body still runs.
        EXPECT_TRUE(ok);
        LendBassBuffers();
        // The transform of a real frame fills N + 2 floats, a real and imaginary pair for each of
        // the bins 0 .. N/2; N + 8 leaves room beyond that.
        spectrum.assign(N + 8, 0.0f);
    }
    const float* w() const { return windows->window; }
    // The windowed frame's spectrum, as the clipper hands it to the bass step.
    void SpectrumOf(const std::vector<float>& x) {
        std::vector<float> f(N);
        for (int i = 0; i < N; ++i) f[i] = x[i] * w()[i];
        // The table is indexed by order - 1, so order 10, N = 1024, uses entry 9.
        fft_forward(fft_specs[ch->fft_order - 1], f.data(), spectrum.data(), nullptr);
    }
    void Frame(const std::vector<float>& x) {
        SpectrumOf(x);
        ch->Process(spectrum.data(), 0.0f);
    }
    // Samples outside start .. end stay zero, and a negative end means the whole frame. The phase
    // counts from sample 0 even for a late start, and every call restarts it, so repeated frames
    // hold identical samples rather than a continuing sine.
    std::vector<float> Tone(float hz, float amp, int start = 0, int end = -1) const {
        std::vector<float> x(N, 0.0f);
        for (int i = start; i < (end < 0 ? N : end); ++i) x[i] = amp * float(std::sin(2 * kPi * hz * i / kFs));
        return x;
    }
};

std::vector<float> add(std::vector<float> a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); ++i) a[i] += b[i];
    return a;
}

// The threshold never exceeds the window times the clip level, nor falls below the window
// times the bass gain.
void expect_threshold_bounds(const Rig& r) {
    const Clip1Ch& c = *r.ch;
    // A ceiling of 0.94 gives max(0.97, 0.94) = 0.97. Above 1 the ceiling itself wins: 1.2 gives
    // max(1.1, 1.2) = 1.2. A larger punch_max_level raises the limit further.
    const float ceiling = std::fmax((1.0f + c.bass_gain_ceiling) / 2.0f, c.bass_gain_ceiling);
    const float top = std::fmax(ceiling, c.punch_max_level);
    for (int i = 0; i < r.N; ++i) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next
        // statement.
        ASSERT_FALSE(std::isnan(r.threshold[i])) << i;
        ASSERT_LE(r.threshold[i], r.w()[i] * top * (1 + 1e-5f)) << i;
        ASSERT_GE(r.threshold[i], 0.0f) << i;
    }
}

TEST(ClipChannelProcess, SilenceKeepsTheBassGainAtItsCeiling) {
    Rig r(12);
    r.Frame(std::vector<float>(r.N, 0.0f));
    EXPECT_FLOAT_EQ(r.ch->last_bass_gain, 0.94f);
    EXPECT_FLOAT_EQ(r.ch->last_bass_overshoot, 0.94f);
    EXPECT_EQ(r.ch->frames_processed, 1);
    expect_threshold_bounds(r);
    // With no mids the whole threshold rests on the window times the 0.94 gain, less a small
    // allowance for float rounding.
    for (int i = 0; i < r.N; ++i) EXPECT_GE(r.threshold[i], r.w()[i] * 0.94f * (1 - 1e-5f));
}

TEST(ClipChannelProcess, LoudBassAloneIsClippedWithoutLoweringTheGain) {
    Rig r(12);
    const auto sine = r.Tone(60.0f, 65536.0f);  // +6 dBFS
    r.Frame(sine);
    r.Frame(sine);
    EXPECT_NEAR(r.ch->last_bass_gain, 0.94f, 1e-3f);
    expect_threshold_bounds(r);
    // The bass part left for the limiter is held near the clip level in the middle of the frame.
    float peak = 0.0f;
    // Dividing by the window undoes the frame's shaping. Only the middle half is read, because
    // near the frame's ends the window gets small and the quotient would magnify rounding.
    for (int i = r.N / 4; i < 3 * r.N / 4; ++i) peak = std::fmax(peak, std::fabs(r.bass_part[i]) / r.w()[i]);
    // The two limits are about 52,429 and 16,384: an unclipped sine would peak near 65,536 and
    // fail the first, a bass part that was removed would fail the second.
    EXPECT_LT(peak, 0.8f * 65536.0f);
    EXPECT_GT(peak, 0.5f * 32768.0f);
}

// Mids lower the bass gain by their level against the frame window.
TEST(ClipChannelProcess, MidsLowerTheBassGainByTheirLevel) {
    Rig r(12);
    for (float amp : {3000.0f, 6000.0f, 9000.0f, 30000.0f}) {
        SCOPED_TRACE(amp);
        // Without the reset, the gain and envelopes left by the previous amplitude could leak into
        // this one.
        r.ch->Reset();
        const auto mix = add(r.Tone(60.0f, 65536.0f), r.Tone(2000.0f, amp));
        r.Frame(mix);
        double P = 0.0, W = 0.0;
        for (int i = 0; i < r.N; ++i) {
            const double v = r.w()[i] * amp * std::sin(2 * kPi * 2000.0 * i / kFs);
            // P holds the window squared, since the frame is already windowed, while W holds it
            // once; P / W is thus the mids' power weighted by the window.
            P += v * v;
            W += r.w()[i];
        }
        // A relative level of 0.1 gives a gain of 0.9. A level of 0.02 would give 0.98 and is held
        // at 0.94; a level of 0.5 would give 0.5 and is held at 0.71.
        const double expected = std::clamp(1.0 - std::sqrt(P / W) / 32768.0, 0.71, 0.94);
        EXPECT_NEAR(r.ch->last_bass_gain, expected, 0.01);
        expect_threshold_bounds(r);
    }
}

// Mids in the second half only: the segments of the first half keep their bass (weight 1),
// those of the second are fully reduced (weight 0).
TEST(ClipChannelProcess, SegmentWeightsFollowWhereTheMidsAre) {
    Rig r(12);
    const auto mix = add(r.Tone(60.0f, 30000.0f), r.Tone(2000.0f, 20000.0f, r.N / 2, r.N));
    r.Frame(mix);
    // There must be a reduction at all before its distribution over the segments can be judged.
    ASSERT_LT(r.ch->last_bass_gain, 0.94f);
    // Segments 1 and 2 lie clear of the frame's middle on the quiet side, 5 and 6 on the side with
    // mids. Those next to the switch at N / 2 are left out.
    EXPECT_GT(r.ch->segment_weight[1], 0.9f);
    EXPECT_GT(r.ch->segment_weight[2], 0.9f);
    EXPECT_LT(r.ch->segment_weight[5], 0.5f);
    EXPECT_LT(r.ch->segment_weight[6], 0.5f);
    expect_threshold_bounds(r);
}

TEST(ClipChannelProcess, EdgeCases) {
    // set runs on a fresh channel before two frames of the common mix; check then sees the state
    // after them, or resets the channel and feeds its own frames.
    struct Case {
        const char* name;
        int order;
        std::function<void(Clip1Ch&)> set;
        std::function<void(Rig&)> check;
    };
    const Case cases[] = {
        {"equal sensitivities", 12, [](Clip1Ch& c) { c.highs_sensitivity = c.mids_sensitivity = 1.0f; },
         [](Rig& r) {
             // The highs count fully: a 10 kHz tone lowers the gain like a 2 kHz one.
             r.ch->Reset();
             // Set again after the reset, so that both tones are measured at 1.0 whatever Reset
             // does to the settings.
             r.ch->highs_sensitivity = r.ch->mids_sensitivity = 1.0f;
             r.Frame(r.Tone(10000.0f, 9000.0f));
             const float g_high = r.ch->last_bass_gain;
             r.ch->Reset();
             r.ch->highs_sensitivity = r.ch->mids_sensitivity = 1.0f;
             r.Frame(r.Tone(2000.0f, 9000.0f));
             EXPECT_NEAR(g_high, r.ch->last_bass_gain, 0.01f);
             // Two gains resting at the 0.94 ceiling would also agree, so this shows that the tone
             // really lowered it.
             EXPECT_LT(g_high, 0.9f);
         }},
        {"punch duration 0", 12, [](Clip1Ch& c) { c.punch_duration = 0.0f; },
         [](Rig& r) {
             EXPECT_EQ(r.ch->last_bass_overshoot, r.ch->last_bass_gain);
             // With no punch duration neither ring is written: the positions stay at their start
             // and the sampled entries, every 97th, stay zero.
             EXPECT_EQ(r.ch->imd_carry->clip_env_ring.write_pos, 0);
             EXPECT_EQ(r.ch->imd_carry->overshoot_env_ring.write_pos, 0);
             for (int j = 0; j < DelayedEnvelopeRing::kLength; j += 97) ASSERT_EQ(r.ch->imd_carry->clip_env_ring.entries[j], 0.0f);
         }},
        {"two segments at N = 1024", 10, [](Clip1Ch& c) { c.punch_duration = 0.0f; },
         [](Rig& r) {
             // u = 0: the threshold comes from the low envelope alone.
             const float c = std::fmax((1.0f + r.ch->bass_gain_ceiling) / 2.0f, r.ch->bass_gain_ceiling);
             for (int i = 0; i < r.N; ++i) {
                 // The envelope is floored at the window times the gain, then capped at the window
                 // times c. With window 1, gain 0.8 and c = 0.97, an envelope of 16,384 (0.5)
                 // gives 0.8, 29,491 gives 0.9 and 40,000 gives 0.97.
                 const float t = std::fmin(std::fmax(r.env_low[i] / 32768.0f, r.w()[i] * r.ch->last_bass_gain),
                                           r.w()[i] * c);
                 // The absolute part of the tolerance matters where the threshold approaches zero
                 // at the window's ends.
                 ASSERT_NEAR(r.threshold[i], t, 1e-6f + 1e-5f * t) << i;
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r(c.order);
        c.set(*r.ch);
        const auto mix = add(r.Tone(60.0f, 65536.0f), r.Tone(2000.0f, 6000.0f));
        r.Frame(mix);
        r.Frame(mix);
        expect_threshold_bounds(r);
        c.check(r);
    }
}

// A bass that starts after silence raises the threshold (the overshoot output exceeds the gain);
// at N = 4,096 single frames are compared, at N = 256 up to 15 frames.
TEST(ClipChannelProcess, RisingBassRaisesTheThreshold) {
    for (int order : {12, 8}) {
        SCOPED_TRACE(order);
        Rig r(order);
        // Short frames cover less time, so more are needed for a comparable silence: 3 x 4,096 =
        // 12,288 samples against 40 x 256 = 10,240.
        const int quiet_frames = order == 12 ? 3 : 40;
        for (int f = 0; f < quiet_frames; ++f) r.Frame(std::vector<float>(r.N, 0.0f));
        EXPECT_EQ(r.ch->last_bass_overshoot, r.ch->last_bass_gain);
        const auto sine = r.Tone(60.0f, 65536.0f);
        r.Frame(sine);
        EXPECT_GT(r.ch->last_bass_overshoot, r.ch->last_bass_gain);
        expect_threshold_bounds(r);
        // A steady bass stops rising: after enough frames the overshoot falls back to the gain.
        for (int f = 0; f < 40; ++f) r.Frame(sine);
        EXPECT_EQ(r.ch->last_bass_overshoot, r.ch->last_bass_gain);
    }
}

TEST(ClipChannelProcess, RingWritesWrapAtTheEnd) {
    Rig r(12);
    // Both rings start close to their end, so that this single frame has to write across it.
    r.ch->imd_carry->clip_env_ring.write_pos = 19190;
    r.ch->imd_carry->overshoot_env_ring.write_pos = 19190;
    const auto sine = r.Tone(60.0f, 65536.0f);
    r.Frame(sine);
    // The position steps back N / 2 and then advances by N, a net N / 2 per frame: 19,190 - 2,048
    // + 4,096 = 21,238, taken modulo the ring length.
    const int expected = (19190 - r.N / 2 + r.N) % DelayedEnvelopeRing::kLength;
    EXPECT_EQ(r.ch->imd_carry->clip_env_ring.write_pos, expected);
    float wrapped = 0.0f;
    // Looks only at the entries past the wrap, which must have received some of the bass envelope.
    for (int j = 0; j < expected; ++j) wrapped = std::fmax(wrapped, r.ch->imd_carry->clip_env_ring.entries[j]);
    EXPECT_GT(wrapped, 0.0f);
    expect_threshold_bounds(r);
}

// The band masks against numpy, bin for bin: one interpreter run for all masks, one line each.
struct MaskSpec {
    // Edges in Hz: the mask rises from a to b, passes up to c and falls to zero at d. A negative
    // edge stands for the last bin.
    float a, b, c, d;
    bool curve;
};

// Writes the specs into a Python script and reads back one line of N / 2 + 1 values per mask. At N
// = 1024, 400 and 600 Hz truncate to bins 8 and 12, so bin 8 gets 0, bin 9 gets 1/5, bin 11 gets
// 3/5 and bin 12 gets 1. The fall mirrors this: bin c still has 1 and bin d has 0.
std::vector<std::vector<double>> numpy_masks(int N, double fs, const std::vector<MaskSpec>& specs) {
    std::ostringstream py;
    py << "import numpy as np\n"
          "N,fs="
       << N << "," << fs << "\nspecs=[";
    for (const MaskSpec& m : specs)
        py << "(" << m.a << "," << m.b << "," << m.c << "," << m.d << "," << (m.curve ? "True" : "False") << "),";
    py << "]\nH=N//2\n"
          "b=lambda f: H if f<0 else int(np.clip(np.trunc(N*f/fs),0,H))\n"
          "for fa,fb,fc,fd,curve in specs:\n"
          "  a,b2,c,d=b(fa),b(fb),b(fc),b(fd)\n"
          "  k=np.arange(H+1); g=np.zeros(H+1)\n"
          "  m=(k>=a)&(k<b2); g[m]=(k[m]-a)/(b2-a+1)\n"
          "  g[(k>=b2)&(k<c)]=1\n"
          "  m=(k>=c)&(k<d); g[m]=1-(k[m]-c)/(d-c+1)\n"
          "  g[k>=d]=0\n"
          "  if curve and a==0 and b2==1 and 1<c: g[1]=1/3\n"
          "  print(' '.join('%.9g'%v for v in g))\n";
    // The script sits inside shell double quotes, so it must not contain double quotes, dollar
    // signs or backquotes; its own strings use single quotes.
    const std::string cmd = "/usr/bin/python3 -c \"" + py.str() + "\"";
    std::vector<std::vector<double>> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string text;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof(buf), p)) text.append(buf, got);
    pclose(p);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream values(line);
        std::vector<double> row;
        double v;
        while (values >> v) row.push_back(v);
        out.push_back(row);
    }
    return out;
}

TEST(ClipChannelMasks, BandMasksEqualTheNumpyMask) {
    Rig r(10);
    const int N = r.N, H = N / 2;
    std::vector<MaskSpec> specs;
    for (bool curve : {false, true}) {
        // Besides plain bands, the set covers an open top, a start at bin 0, a rise of a single
        // bin (47 Hz is bin 1) and a band without a plateau, where b and c are both bin 19.
        for (MaskSpec m : {MaskSpec{400, 600, 5000, 6000, false}, MaskSpec{400, 600, -1, -1, false},
                           MaskSpec{0, 0, 500, 800, false}, MaskSpec{0, 0, 150, 200, false},
                           MaskSpec{0, 47, 250, 350, false}, MaskSpec{300, 900, 900, 1500, false}}) {
            m.curve = curve;
            specs.push_back(m);
        }
    }
    const auto expected = numpy_masks(N, kFs, specs);
    // An interpreter that fails to start or stops early shows up here as missing rows, before any
    // row is indexed.
    ASSERT_EQ(expected.size(), specs.size());
    for (size_t s = 0; s < specs.size(); ++s) {
        const MaskSpec& m = specs[s];
        SCOPED_TRACE(std::to_string(m.a) + " " + std::to_string(m.b) + (m.curve ? " CurveA" : " BandToTime"));
        ASSERT_EQ(static_cast<int>(expected[s].size()), H + 1);
        std::vector<float> X(N + 2, 0.0f), got(H + 1);
        // With every real part at 1 and every imaginary part at 0, the real parts after masking
        // are the mask itself.
        for (int k = 0; k <= H; ++k) X[2 * k] = 1.0f;
        if (m.curve) {
            r.ch->CurveA(X.data(), m.a, m.b, m.c, m.d);
        } else {
            std::vector<float> dst(N + 2);
            r.ch->BandToTime(X.data(), dst.data(), m.a, m.b, m.c, m.d);
            // BandToTime returns samples, so they are transformed back; comparing them unscaled
            // requires the round trip to have a gain of 1.
            fft_forward(fft_specs[9], dst.data(), X.data(), nullptr);
        }
        for (int k = 0; k <= H; ++k) ASSERT_NEAR(X[2 * k], expected[s][k], 1e-5) << k;
    }
    // A rise from bin 0 to bin 1 gives bin 1 a third in CurveA only.
    std::vector<float> X(N + 2, 0.0f);
    for (int k = 0; k <= H; ++k) X[2 * k] = 1.0f;
    // The edges fall on bins 0, 1, 5 and 7. The general ramp would give bin 1 full weight; false
    // means the mask did not collapse to bin 0.
    EXPECT_FALSE(r.ch->CurveA(X.data(), 0.0f, 47.0f, 250.0f, 350.0f));
    EXPECT_NEAR(X[2], 1.0f / 3.0f, 1e-7f);
    EXPECT_EQ(X[0], 0.0f);
    // The collapsed flag: the mask passes bin 0 alone.
    for (int k = 0; k <= H; ++k) X[2 * k] = 1.0f;
    // Here the edges are bins 0, 0, 0 and 1: bin 0 keeps 1 and everything from bin 1 up is zeroed.
    EXPECT_TRUE(r.ch->CurveA(X.data(), 0.0f, 0.0f, 10.0f, 47.0f));
}

// ---- Analysis ----

struct AnalysisOut {
    // The expected results are not negative, so an output that was not written stands out as -1.
    int32_t o1 = -1, o2 = -1, o3 = -1, o4 = -1;
    float o5 = -1.0f;
};

AnalysisOut analyze(Rig& r, const std::vector<float>& a, const std::vector<float>& b) {
    AnalysisOut o;
    r.ch->Analyze(r.spectrum.data(), a.data(), b.data(), &o.o1, &o.o2, &o.o3, &o.o4, &o.o5);
    return o;
}

TEST(ClipChannelAnalysis, SilenceGivesTheFloorBoundsAndTheEnergyFloor) {
    for (float spread : {0.0f, 2.0f}) {
        Rig r(12);
        r.ch->harmonic_spread = spread;
        const std::vector<float> z(r.N, 0.0f);
        const AnalysisOut o = analyze(r, z, z);
        EXPECT_FLOAT_EQ(o.o5, 0.1f);
        EXPECT_EQ(o.o1, 512);
        for (int k = 0; k <= r.N / 2; ++k) {
            // Each bin's bound is stored twice, beside the bin's real and imaginary parts, and
            // both copies must agree.
            ASSERT_EQ(r.ch->bin_limit[2 * k], 1e-8f) << k;
            ASSERT_EQ(r.ch->bin_limit[2 * k + 1], 1e-8f) << k;
        }
    }
}

TEST(ClipChannelAnalysis, StrictnessSetsPassesAndSoftMode) {
    struct Row {
        // The passes follow max(strictness, 0) + 2: -3 gives 2, 3 gives 5 and 6 gives 8. Only the
        // row with strictness 6 expects soft clipping.
        int strictness, passes, doubled;
        bool soft;
    } rows[] = {{-3, 2, 1, false}, {0, 2, 1, false}, {2, 4, 3, false}, {3, 5, 3, false},
                {4, 6, 4, false},  {5, 7, 4, false}, {6, 8, 0, true}};
    Rig r(10);
    const std::vector<float> z(r.N, 0.0f);
    for (const Row& row : rows) {
        r.ch->strictness = row.strictness;
        const AnalysisOut o = analyze(r, z, z);
        EXPECT_EQ(o.o3, row.passes) << row.strictness;
        EXPECT_EQ(o.o4, row.doubled) << row.strictness;
        EXPECT_EQ(r.ch->soft_clip_mode, row.soft) << row.strictness;
    }
}

// A pure tone at bin k raises the bounds only around 3k, 5k, 7k and 9k, to at most 1.5 times a
// third, a sixth, a ninth and a twelfth of its magnitude.
TEST(ClipChannelAnalysis, HarmonicSpreadRaisesOnlyTheOddHarmonics) {
    Rig r(12);
    const int N = r.N, H = N / 2, k = 10;
    std::vector<float> tone(N);
    // Exactly ten cycles fit into the frame, so the tone lies on the centre of bin 10.
    for (int i = 0; i < N; ++i) tone[i] = 10000.0f * float(std::sin(2 * kPi * k * i / N));
    r.ch->smear_fade_freq = 4000.0f;
    analyze(r, tone, tone);
    // Copied because the next Analyze rewrites bin_limit; the difference between the two runs
    // isolates the effect of the spread.
    std::vector<float> plain(r.ch->bin_limit, r.ch->bin_limit + 2 * H + 2);
    // 10,000 x 4,096 / 2 = 20,480,000, which puts the cap at the third harmonic at 1.5 x U / 3 =
    // 10,240,000.
    const float U = 10000.0f * N / 2;  // the tone's bin magnitude
    r.ch->harmonic_spread = 50.0f;
    analyze(r, tone, tone);
    const float share[] = {1.0f / 3, 1.0f / 6, 1.0f / 9, 1.0f / 12};
    bool raised[4] = {};
    for (int j = 0; j <= H; ++j) {
        const float raise = r.ch->bin_limit[2 * j] - plain[2 * j];
        int harmonic = -1;
        // The harmonics 3, 5, 7 and 9 lie at bins 30, 50, 70 and 90, each with a reach equal to
        // its number: 27 .. 33, 45 .. 55, 63 .. 77 and 81 .. 99. The ranges do not overlap, so at
        // most one matches.
        for (int h = 0; h < 4; ++h)
            if (std::abs(j - (2 * h + 3) * k) <= 2 * h + 3) harmonic = h;
        if (harmonic < 0) {
            ASSERT_LE(raise, 1e-4f * U) << j;
            continue;
        }
        ASSERT_LE(r.ch->bin_limit[2 * j], 1.5f * share[harmonic] * U * 1.001f + plain[2 * j]) << j;
        if (raise > 0.01f * U) raised[harmonic] = true;
    }
    // Only the third and fifth harmonics must rise by over 1 % of U; the seventh and ninth are
    // merely held under their caps.
    EXPECT_TRUE(raised[0]);
    EXPECT_TRUE(raised[1]);
    // At the third harmonic the strong smear reaches the cap.
    EXPECT_NEAR(r.ch->bin_limit[2 * 3 * k], 1.5f * U / 3, 0.02f * U);
}

TEST(ClipChannelAnalysis, RowsExistForTheListedOrders) {
    struct Row {
        int order;
        bool small_filter, split;
        bool short_rows, long_rows;
    } rows[] = {{9, true, false, false, false},  {10, false, false, false, false}, {10, true, false, true, false},
                {11, false, false, true, false}, {12, false, false, true, true},   {12, false, true, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.order);
        Rig r(row.order);
        r.ch->small_filter = row.small_filter;
        r.ch->split_clip_mode = row.split;
        std::mt19937 gen(1);
        std::uniform_real_distribution<float> d(-3000.0f, 3000.0f);
        std::vector<float> x(r.N);
        for (auto& v : x) v = d(gen);
        analyze(r, x, x);
        EXPECT_EQ(r.ch->block_rows > 0, row.short_rows);
        EXPECT_EQ(r.ch->long_rows > 0, row.long_rows);
        if (row.long_rows) {
            // Rows of 1,024 samples every 512: (4,096 - 1,024) / 512 + 1 = 7.
            EXPECT_EQ(r.ch->long_rows, (r.N - 1024) / 512 + 1);
        }
        for (int i = 0; i < r.ch->block_rows * Clip1Ch::kBlockRowFloats; i += 7) ASSERT_FALSE(std::isnan(r.ch->block_envelopes[i]));
    }
}

// Gap filling never lowers a bin, raises a bin by at most the factor 1 + u, and does raise
// the quiet gaps of a loud row.
TEST(ClipChannelAnalysis, FillGapsNeverLowersABin) {
    Rig r(12);
    r.ch->gap_fill_short = 2.0f;
    r.ch->gap_fill_long = 2.0f;
    for (int bins : {128, 512, 2048}) {
        SCOPED_TRACE(bins);
        std::mt19937 gen(bins);
        std::uniform_real_distribution<float> loud(20000.0f, 60000.0f), quiet(10.0f, 200.0f);
        std::vector<float> row(2 * bins + 2);
        // Every fifth bin, starting with bin 0, is a gap far below its neighbours. The chained
        // assignment draws one value per bin, so both copies start out equal.
        for (int k = 0; k <= bins; ++k) row[2 * k] = row[2 * k + 1] = (k % 5 == 0) ? quiet(gen) : loud(gen);
        const auto before = row;
        r.ch->FillGaps(bins / 32, bins, row.data(), 0.1f, 1.0f);
        // With both strengths at 2 the allowed factor is 2 for 512 and 2,048 bins and about 2.41
        // for 128: a gap at 100 may rise to 200 or 241.
        const float u = bins >= 2048 ? 1.0f : (bins == 512 ? 1.0f : std::sqrt(2.0f));
        int raised = 0;
        for (int k = 0; k <= bins; ++k) {
            ASSERT_GE(row[2 * k], before[2 * k]) << k;
            ASSERT_EQ(row[2 * k], row[2 * k + 1]) << k;
            ASSERT_LE(row[2 * k], (1.0f + u) * before[2 * k] * 1.0001f) << k;
            if (row[2 * k] > before[2 * k]) ++raised;
        }
        EXPECT_GT(raised, 0);
    }
    // A row whose highs are quiet is left alone.
    std::vector<float> quiet_row(2 * 128 + 2, 100.0f);
    const auto q0 = quiet_row;
    r.ch->FillGaps(4, 128, quiet_row.data(), 0.1f, 1.0f);
    EXPECT_EQ(quiet_row, q0);
}

}  // namespace
