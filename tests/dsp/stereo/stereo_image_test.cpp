// The stereo image block on whole frames, measured against reference transforms in double
// precision: its stages, the meters, the polarity fix, the azimuth correction, the L-R rotation
// and the frames and states it must refuse or survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_blocks.h"
#include "platform/assert_log.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

// The two channels share one buffer, the right starting kRow floats after the left whatever the
// frame size, so a frame may hold fewer samples than its row.
constexpr int kRow = Stereo::kChannelStride;
constexpr double kPi = 3.14159265358979323846;
using Complex = std::complex<double>;

// Bins 0 .. N/2 of x by direct summation.
std::vector<Complex> reference_spectrum(const float* x, int N) {
    // The tables hold one turn of cosine and sine, so the double loop below does no trigonometry.
    // The cost still grows with the square of N: about 8.4 million steps per spectrum at N =
    // 4,096.
    std::vector<double> c(N), s(N);
    for (int j = 0; j < N; ++j) {
        c[j] = std::cos(2.0 * kPi * j / N);
        s[j] = std::sin(2.0 * kPi * j / N);
    }
    std::vector<Complex> X(N / 2 + 1);
    for (int k = 0; k <= N / 2; ++k) {
        double re = 0.0, im = 0.0;
        // The index j walks k t mod N by repeated addition, which keeps it inside the tables. For
        // N = 8 and k = 3 it reads 0, 3, 6, 1, 4, 7, 2, 5.
        for (int t = 0, j = 0; t < N; ++t, j = (j + k) % N) {
            re += x[t] * c[j];
            // The minus sign makes this the forward transform with exp(-i 2 pi k t / N). Nothing
            // is divided by N, so bin values grow with the frame size and the tolerances further
            // down are scaled by the largest bin.
            im -= x[t] * s[j];
        }
        X[k] = Complex(re, im);
    }
    return X;
}

// Uniform noise without a Nyquist component (so that a change of every bin below Nyquist shows
// in the samples as it does in the bins).
std::vector<float> noise(int N, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(N);
    for (float& v : x) v = d(gen);
    // The Nyquist component is the mean of the samples with alternating sign, and taking it off
    // with the same signs leaves that mean at 0. For N = 4 and x = 1, 0, 1, 0 it is 0.5, and x
    // becomes 0.5 throughout.
    double nyquist = 0.0;
    for (int t = 0; t < N; ++t) nyquist += (t % 2 ? -x[t] : x[t]);
    nyquist /= N;
    for (int t = 0; t < N; ++t) x[t] -= float(t % 2 ? -nyquist : nyquist);
    return x;
}

// Five cosines centred on bins below Nyquist, random amplitudes and phases.
std::vector<float> sines(int N, uint32_t seed) {
    std::mt19937 gen(seed);
    // The range leaves out bin 0 and the Nyquist bin. Two draws may land on the same bin, in which
    // case their cosines add up and the spectrum shows fewer than five peaks.
    std::uniform_int_distribution<int> bin(1, N / 2 - 1);
    std::uniform_real_distribution<double> amp(0.1, 0.4), ph(-kPi, kPi);
    std::vector<double> x(N, 0.0);
    for (int j = 0; j < 5; ++j) {
        const int k = bin(gen);
        const double a = amp(gen), p = ph(gen);
        for (int t = 0; t < N; ++t) x[t] += a * std::cos(2.0 * kPi * k * t / N + p);
    }
    return std::vector<float>(x.begin(), x.end());
}

// Owns all that one block needs to run: pool, context, scratch, settings and sample rows. The
// block is given the address of the settings member and follows later edits to it, so the settings
// must stay in place as long as the block lives; they are declared before it for that reason.
struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainContext context;
    ScratchRecord scratch;
    StereoSettings settings;
    std::unique_ptr<Stereo> block;
    std::vector<float> rows = std::vector<float>(2 * kRow + 64, 0.0f);
    std::vector<float> side = std::vector<float>(65536, 0.0f);
    std::vector<float> io = std::vector<float>(8448, 0.0f);
    uint8_t toggle = 0;

    // Preset 0 is the starting point of the tests, and the Neutral case shows that it passes a
    // frame unchanged. A test then edits single fields of the settings, so a difference in the
    // output comes from those fields.
    Rig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        settings.ApplyPreset(0);
        block.reset(new Stereo(&settings));
    }
    // The body of a destructor runs before the members are destroyed. Without the explicit reset
    // the block would go after the FFT buffers and specs had been released; here the teardown is
    // the setup in reverse.
    ~Rig() {
        block.reset();
        free_fft_work_buffer(scratch.fft_work);
        release_fft_specs();
    }
    // Changes the context alone: rows and block state stay as they are, so a test can change the
    // frame size between two runs and see how the block carries its state over. The order and the
    // frame size must agree, since N() is worked out from the order.
    void Geometry(int order, float rate) {
        context.fftOrder = order;
        context.frameSize = 1 << order;
        context.overlap = 0;
        context.tail = 0;
        context.sampleRate = rate;
    }
    int N() const { return 1 << context.fftOrder; }
    float* Row(int c) { return rows.data() + c * kRow; }
    // Copies N() samples per channel, so Geometry has to come first. Process writes its result
    // over the same rows, which is why the tests load again before a run instead of feeding the
    // previous output back in.
    void Load(const float* l, const float* r) {
        std::copy(l, l + N(), Row(0));
        std::copy(r, r + N(), Row(1));
    }
    void Run(int band = 0, int boost = 0) {
        block->Process(&scratch, side.data(), &context, io.data(), rows.data(), band, toggle, boost);
    }
    void Rotate(float phase, float boost) {
        block->RotateSpectrum(&scratch, side.data(), &context, rows.data(), phase, boost);
    }
    bool Finite() {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N(); ++i)
                if (!std::isfinite(Row(c)[i])) return false;
        return true;
    }
};

// ---- The stages, one frame each -------------------------------------------------------------

struct Frames {
    int N;
    std::vector<float> inL, inR, outL, outR;
    std::vector<Complex> XL, XR, YL, YR;  // reference spectra of input and output
    double peak;                          // largest input bin magnitude
    // Bins with real content (the gaps between the sines hold only rounding).
    bool Content(int k) const { return std::abs(XL[k]) + std::abs(XR[k]) > 1e-3 * peak; }
};

// One row of the stage table. The set function edits the settings or the block's state after the
// rig is built and before its single run; the check function then gets the samples and reference
// spectra of both sides of that run.
struct ImageCase {
    const char* name;
    std::function<void(StereoSettings&, Stereo&)> set;
    // Input: L = gainL x and R = gainR x from one signal x when correlated, else two signals.
    bool correlated;
    float gainL, gainR;
    std::function<void(const Frames&)> check;
};

// Reduces a whole frame to its largest absolute difference, so a broken stage gives one failure
// per channel instead of thousands. The loop follows the length of got, so want must be at least
// as long.
void expect_samples(const std::vector<float>& got, const std::vector<float>& want, float scale, const char* what) {
    double worst = 0.0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, double(std::fabs(got[i] - want[i])));
    EXPECT_LE(worst, 1e-5 * scale) << what;
}

const ImageCase kImageCases[] = {
    {"Neutral", [](StereoSettings&, Stereo&) {}, false, 1.0f, 1.0f,
     [](const Frames& f) {
         expect_samples(f.outL, f.inL, 1.0f, "left");
         expect_samples(f.outR, f.inR, 1.0f, "right");
     }},
    {"MonoPreset", [](StereoSettings& s, Stereo&) { s.ApplyPreset(1); }, false, 1.0f, 1.0f,
     [](const Frames& f) {
         // Mono here keeps the average of the two levels, not the level of the plain sum. For bins
         // 1 and i the expected magnitude is 1, while |1 + i| / 2 would be 0.707, so a simple
         // downmix fails this check.
         expect_samples(f.outL, f.outR, 1.0f, "L = R");
         for (int k = 0; k < f.N / 2; ++k)
             EXPECT_NEAR(std::abs(f.YL[k]), 0.5 * (std::abs(f.XL[k]) + std::abs(f.XR[k])), 1e-4 * f.peak) << k;
     }},
    {"ShiftInvertsTheRight", [](StereoSettings& s, Stereo&) { s.shift = 1.0f; }, false, 1.0f, 1.0f,
     [](const Frames& f) {
         // A shift of 1 turns the right channel by half a turn (see rotation() below: the cosine
         // of -pi is -1), which is a change of sign. The left channel is never turned.
         expect_samples(f.outL, f.inL, 1.0f, "left");
         std::vector<float> minus(f.inR);
         for (float& v : minus) v = -v;
         expect_samples(f.outR, minus, 1.0f, "right inverted");
     }},
    {"FullPhaseFixInvertsItBack",
     [](StereoSettings& s, Stereo& b) {
         // The fix state is set by hand to its full value, which the block would otherwise reach
         // after five seconds of anti-phase input. Its inversion and the half turn from the shift
         // cancel, so the right channel has to come back as it went in.
         s.shift = 1.0f;
         b.phaseFixState = 1.0f;
     },
     false, 1.0f, 1.0f,
     [](const Frames& f) {
         expect_samples(f.outL, f.inL, 1.0f, "left");
         expect_samples(f.outR, f.inR, 1.0f, "right");
     }},
    {"WidthZeroEqualisesMagnitudes", [](StereoSettings& s, Stereo&) { s.width = 0.0f; }, false, 1.0f, 1.0f,
     [](const Frames& f) {
         for (int k = 0; k < f.N / 2; ++k) {
             // At width 0 the difference between the levels goes and their sum stays: magnitudes 3
             // and 1 become 2 and 2. The two checks together exclude a result that is equal but
             // has lost or gained level.
             EXPECT_NEAR(std::abs(f.YL[k]), std::abs(f.YR[k]), 1e-4 * f.peak) << k;
             EXPECT_NEAR(std::abs(f.YL[k]) + std::abs(f.YR[k]), std::abs(f.XL[k]) + std::abs(f.XR[k]), 1e-4 * f.peak)
                 << k;
         }
     }},
    {"WidthTwoAtRhoQuarter", [](StereoSettings& s, Stereo&) { s.width = 2.0f; }, true, 1.25f, 0.75f,
     [](const Frames& f) {
         for (int k = 0; k < f.N / 2; ++k) {
             // A ratio of magnitudes means nothing in the gaps between sines, where both are
             // rounding residue, so those bins are left out.
             if (!f.Content(k)) continue;
             const double l = std::abs(f.YL[k]), r = std::abs(f.YR[k]);
             // The gains give rho = (1.25 - 0.75) / 2 = 0.25. Doubling makes t = 0.5, and the
             // curve for widths above 1, with 1 / 2 as second table value, gives 0.5 (0.5 (0.25 -
             // 1) + 2 - 0.5) = 0.5625.
             EXPECT_NEAR((l - r) / (l + r), 0.5625, 1e-4) << k;
             EXPECT_NEAR(l + r, std::abs(f.XL[k]) + std::abs(f.XR[k]), 1e-4 * f.peak) << k;
         }
     }},
    {"StereoOnlyRemovesTheCommonLevel", [](StereoSettings& s, Stereo&) { s.stereoOnly = 1.0f; }, true, 1.25f, 0.75f,
     [](const Frames& f) {
         for (int k = 0; k < f.N / 2; ++k) {
             // At full strength the smaller of the two magnitudes is taken from both channels.
             // With gains 1.25 and 0.75 the right falls to 0 and the left keeps 0.5 of the signal.
             EXPECT_NEAR(std::abs(f.YR[k]), 0.0, 1e-4 * f.peak) << k;
             EXPECT_NEAR(std::abs(f.YL[k]), std::abs(f.XL[k]) - std::abs(f.XR[k]), 1e-4 * f.peak) << k;
         }
     }},
    {"EqualLevelsTakeTheLouder", [](StereoSettings& s, Stereo&) { s.equalLevels = 1; }, false, 1.0f, 1.0f,
     [](const Frames& f) {
         for (int k = 0; k < f.N / 2; ++k) {
             const double top = std::max(std::abs(f.XL[k]), std::abs(f.XR[k]));
             EXPECT_NEAR(std::abs(f.YL[k]), top, 1e-4 * f.peak) << k;
             EXPECT_NEAR(std::abs(f.YR[k]), top, 1e-4 * f.peak) << k;
         }
     }},
    // A phase limit of 0 gives both channels one phase per bin and keeps their magnitudes.
    {"PhaseLimitZeroAlignsThePhases",
     [](StereoSettings& s, Stereo&) {
         s.enabled = 1;
         s.maxAngle = 0.0f;
     },
     false, 1.0f, 1.0f,
     [](const Frames& f) {
         for (int k = 0; k < f.N / 2; ++k) {
             EXPECT_NEAR(std::abs(f.YL[k]), std::abs(f.XL[k]), 1e-4 * f.peak) << k;
             EXPECT_NEAR(std::abs(f.YR[k]), std::abs(f.XR[k]), 1e-4 * f.peak) << k;
             // The phase of a bin close to silence is set by rounding, so bins where either
             // channel is below a thousandth of the peak are not compared.
             if (std::min(std::abs(f.XL[k]), std::abs(f.XR[k])) < 1e-3 * f.peak) continue;
             // The angle of this product is the phase difference of the two channels. An imaginary
             // part of 0 alone would also accept opposite phases, so the real part must not be
             // negative either.
             const Complex cross = f.YL[k] * std::conj(f.YR[k]);
             EXPECT_NEAR(std::imag(cross), 0.0, 1e-4 * std::abs(cross) + 1e-6 * f.peak * f.peak) << k;
             EXPECT_GE(std::real(cross), 0.0) << k;
         }
     }},
    {"CentreBassFoldsTheLowestBins",
     [](StereoSettings& s, Stereo&) {
         s.centerBassAtFrequency = 1;
         s.centerBassFrequency = 100.0f;
     },
     false, 1.0f, 1.0f,
     [](const Frames& f) {
         const double b = 48000.0 / f.N;
         // Bins up to lo are folded, bins above hi are untouched, and those between lie on a ramp
         // that is not checked. At N = 4,096 a bin is 11.72 Hz wide, which gives lo = 8 and hi =
         // 12; at N = 128 and 256 both are 0 and just bin 0 is folded.
         const int lo = int(100.0 / b), hi = int(150.0 / b);
         for (int k = 0; k <= lo; ++k) EXPECT_LT(std::abs(f.YL[k] - f.YR[k]), 1e-4 * f.peak) << k;
         for (int k = hi + 1; k < f.N / 2; ++k) {
             EXPECT_LT(std::abs(f.YL[k] - f.XL[k]), 1e-4 * f.peak) << k;
             EXPECT_LT(std::abs(f.YR[k] - f.XR[k]), 1e-4 * f.peak) << k;
         }
     }},
};

class StereoImageStages : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(StereoImageStages, EachStageOnNoiseAndSines) {
    const auto [caseIndex, order, useSines] = GetParam();
    const ImageCase& c = kImageCases[caseIndex];
    Rig rig;
    rig.Geometry(order, 48000.0f);
    const int N = rig.N();
    c.set(rig.settings, *rig.block);
    Frames f;
    f.N = N;
    // The seeds differ, so x and y are unrelated signals. A correlated case uses x for both
    // channels and tells them apart by the gains alone.
    const std::vector<float> x = useSines ? sines(N, 11) : noise(N, 11);
    const std::vector<float> y = useSines ? sines(N, 29) : noise(N, 29);
    f.inL.resize(N);
    f.inR.resize(N);
    for (int i = 0; i < N; ++i) {
        f.inL[i] = c.gainL * x[i];
        f.inR[i] = c.gainR * (c.correlated ? x[i] : y[i]);
    }
    rig.Load(f.inL.data(), f.inR.data());
    rig.Run();
    f.outL.assign(rig.Row(0), rig.Row(0) + N);
    f.outR.assign(rig.Row(1), rig.Row(1) + N);
    f.XL = reference_spectrum(f.inL.data(), N);
    f.XR = reference_spectrum(f.inR.data(), N);
    f.YL = reference_spectrum(f.outL.data(), N);
    f.YR = reference_spectrum(f.outR.data(), N);
    f.peak = 0.0;
    // The largest input bin over both channels is the yardstick for the spectral tolerances, which
    // therefore mean the same at each frame size and for noise and sines alike.
    for (int k = 0; k <= N / 2; ++k) f.peak = std::max({f.peak, std::abs(f.XL[k]), std::abs(f.XR[k])});
    c.check(f);
}

// Ten cases, three frame sizes (128, 256 and 4,096) and two signals make 60 tests. The range
// follows the size of the table, so a new row is picked up by itself; its name becomes part of a
// test name and must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StereoImageStages,
    ::testing::Combine(::testing::Range(0, int(std::size(kImageCases))), ::testing::Values(7, 8, 12),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, int, bool>>& i) {
        return std::string(kImageCases[std::get<0>(i.param)].name) + "_N" +
               std::to_string(1 << std::get<1>(i.param)) + (std::get<2>(i.param) ? "_Sines" : "_Noise");
    });

TEST(StereoImage, TablesRebuildOnlyWhenAnInputChanges) {
    Rig rig;
    rig.Geometry(10, 48000.0f);
    rig.settings.filterStart = 1000.0f;
    rig.settings.filterEnd = 2000.0f;
    rig.settings.width = 0.5f;
    const std::vector<float> x = noise(rig.N(), 3);
    auto run = [&] {
        rig.Load(x.data(), x.data());
        rig.Run();
        return rig.block->tableBuilds;
    };
    // The count after the first run is the baseline, so the test does not depend on how many
    // builds the start takes. Each change is then run twice: the first run must build once, and
    // the second shows that the new inputs were remembered.
    const int first = run();
    EXPECT_EQ(run(), first) << "nothing changed";
    rig.settings.filterStart = 1100.0f;
    EXPECT_EQ(run(), first + 1) << "filter start alone";
    EXPECT_EQ(run(), first + 1);
    rig.context.sampleRate = 44100.0f;  // the bins of the filter frequencies move
    EXPECT_EQ(run(), first + 2) << "sample rate";
    EXPECT_EQ(run(), first + 2);
}

// ---- Meters and the polarity fix --------------------------------------------------------------

TEST(StereoImage, PhaseMeterReadsAntiPhaseAsOneAndIdenticalAsZero) {
    Rig rig;
    rig.Geometry(12, 48000.0f);
    const std::vector<float> x = noise(rig.N(), 5);
    std::vector<float> minus(x);
    for (float& v : minus) v = -v;
    rig.Load(x.data(), minus.data());
    rig.Run();
    // The meter is the level-weighted mean of 1 - |M| / average level, as in bins_alone below.
    // Anti-phase channels cancel in the mid and read 1, identical ones read 0. The second run must
    // reach 0 at once, so nothing of the previous frame may linger in the reading.
    EXPECT_NEAR(rig.block->phaseBefore.load(), 1.0f, 1e-4f);
    EXPECT_NEAR(rig.block->phaseAfter.load(), 1.0f, 1e-4f);
    rig.Load(x.data(), x.data());
    rig.Run();
    EXPECT_NEAR(rig.block->phaseBefore.load(), 0.0f, 1e-4f);
    EXPECT_NEAR(rig.block->widthBefore.load(), 0.0f, 1e-4f);
}

TEST(StereoImage, PolarityFixEngagesCompletesAndReleases) {
    Rig rig;
    rig.Geometry(12, 48000.0f);
    rig.settings.phaseFixEnabled = 1;
    const int N = rig.N();
    // A call stands for half a frame of time, because frames advance by N/2. At N = 4,096 and 48
    // kHz that is 42.7 ms.
    const double dt = N / (2.0 * 48000.0);
    const std::vector<float> x = noise(N, 7);
    std::vector<float> minus(x);
    for (float& v : minus) v = -v;
    Stereo& b = *rig.block;
    // Anti-phase: nothing until the bad time has passed 5 s.
    const int engage = int(std::floor(5.0 / dt)) + 1;
    for (int call = 1; call < engage; ++call) {
        rig.Load(x.data(), minus.data());
        rig.Run();
        ASSERT_EQ(b.phaseFixState, 0.0f) << call;
    }
    rig.Load(x.data(), minus.data());
    rig.Run();
    EXPECT_NEAR(b.phaseFixState, 0.05f, 1e-6f);
    // Nineteen more steps of 0.05 make twenty. The state is compared with 1 exactly, so it has to
    // end on the limit itself and not on a rounded sum close to it.
    for (int call = 1; call < 20; ++call) {
        rig.Load(x.data(), minus.data());
        rig.Run();
    }
    EXPECT_EQ(b.phaseFixState, 1.0f) << "full fix 20 calls after engaging";
    // The fix turns the right channel over: the programme leaves in phase.
    rig.Load(x.data(), minus.data());
    rig.Run();
    // The meter before the fix still sees the anti-phase input, while the one after it sees the
    // corrected programme. The fix can therefore stay engaged although its own output is in phase.
    EXPECT_GT(b.phaseBefore.load(), 0.99f);
    EXPECT_LT(b.phaseAfter.load(), 1e-3f);
    for (int i = 0; i < N; ++i) ASSERT_NEAR(rig.Row(1)[i], x[i], 1e-5f) << i;
    // In-phase programme: the fix holds for 1 s, then falls back step by step.
    const int hold = int(std::floor(1.0 / dt));
    for (int call = 1; call <= hold; ++call) {
        rig.Load(x.data(), x.data());
        rig.Run();
        ASSERT_EQ(b.phaseFixState, 1.0f) << call;
    }
    rig.Load(x.data(), x.data());
    rig.Run();
    EXPECT_NEAR(b.phaseFixState, 0.95f, 1e-6f);
    for (int call = 0; call < 19; ++call) {
        rig.Load(x.data(), x.data());
        rig.Run();
    }
    EXPECT_NEAR(b.phaseFixState, 0.0f, 1e-6f);
}

// ---- Azimuth --------------------------------------------------------------------------------

// A stream of noise whose right channel lags the left by `lag` samples, cut into frames of N
// with a hop of N/2.
struct LaggedStream {
    std::vector<float> x;
    int lag;
    LaggedStream(size_t length, int lagSamples, uint32_t seed) : x(noise(int(length), seed)), lag(lagSamples) {}
    void Frame(Rig& rig, size_t start) {
        const int N = rig.N();
        for (int i = 0; i < N; ++i) {
            // The left channel reads ahead by the lag, so right[i + lag] equals left[i]. The index
            // wraps around the stream, which lets 400 hops of 2,048 samples run over 65,536 stored
            // ones about twelve and a half times.
            rig.Row(0)[i] = x[(start + i + lag) % x.size()];
            rig.Row(1)[i] = x[(start + i) % x.size()];
        }
    }
};

// Lag (in samples) at which the output channels correlate best, over -3 .. 3.
int best_lag(Rig& rig) {
    const int N = rig.N();
    int best = 0;
    double top = -1e300;
    for (int lag = -3; lag <= 3; ++lag) {
        double sum = 0.0;
        // Eight samples at each end are skipped, so i + lag stays inside the frame for lags up to
        // 3 and the edges of the corrected frame carry no weight. A positive result means that the
        // right channel is late: an uncorrected frame of a stream with lag 1 gives 1.
        for (int i = 8; i < N - 8; ++i) sum += double(rig.Row(0)[i]) * rig.Row(1)[i + lag];
        if (sum > top) {
            top = sum;
            best = lag;
        }
    }
    return best;
}

// How far the estimator may settle from a slope t: it searches a grid of candidate slopes and
// interpolates between the best one's neighbours, which for costs between |s - t| and (s - t)^2
// leaves at most the distance from t to the nearest candidate (12.7 % of one sample's slope at
// N = 4,096, 0.7 % at 256); 2 % of t more for the frames' estimates that the tracking averages.
double settling_tolerance(const Rig& rig, double t) {
    const int N = rig.N();
    const float rate = rig.context.sampleRate;
    // This limit and the grid below restate the estimator's search range in its own terms and have
    // to follow it when it changes. The step reads values held by the block, so the function is to
    // be called after a run at the current frame size.
    const double limit = std::min(rig.settings.limitAzimuth * rate / (47600.0f * float(N)), 50.0f);
    const double q = rig.block->overlap_shift == 0 ? 0.0005 : rig.block->overlap_shift == 2 ? 0.001 : 0.00075;
    const double lo = -limit - 0.003, step = 4096.0 / N * rig.block->searchScale * q;
    // Rounds the distance from the start of the grid to whole steps, which gives the candidate
    // closest to t. The step grows with 4096 / N just as the slope of one sample does, so the
    // tolerance stays in proportion to t as the frames get shorter.
    const double nearest = lo + std::round((t - lo) / step) * step;
    return std::fabs(nearest - t) + 0.02 * t;
}

class StereoAzimuth : public ::testing::TestWithParam<int> {};

TEST_P(StereoAzimuth, OneSampleLateRightConvergesAndAligns) {
    Rig rig;
    rig.Geometry(GetParam(), 48000.0f);
    rig.settings.azimuthEnabled = 1;
    const int N = rig.N();
    LaggedStream s(1 << 16, 1, 17);
    size_t start = 0;
    for (int call = 0; call < 400; ++call, start += N / 2) {
        s.Frame(rig, start);
        rig.Run();
    }
    // A delay of one sample turns bin k by 2 pi k / N, so the phase slope per bin is 2 pi / N:
    // 0.0015 at N = 4,096 and 0.0245 at 256.
    const double expected = 2.0 * kPi / N;
    EXPECT_NEAR(rig.block->correction, expected, settling_tolerance(rig, expected));
    EXPECT_EQ(rig.block->estimateFound, 1);
    EXPECT_EQ(rig.block->appliedCorrection, rig.block->correction);
    EXPECT_EQ(best_lag(rig), 0);
    EXPECT_EQ(rig.block->historyUpdated.load(), 1);
    // Entry 0 is the newest. After 400 calls the entries 0 to 399 are filled and entry 400 still
    // has the empty mark, so a call adds exactly one entry.
    EXPECT_EQ(rig.block->appliedHistory[0].load(), rig.block->correction);
    EXPECT_NE(rig.block->appliedHistory[399].load(), Stereo::kEmptyCorrection);
    EXPECT_EQ(rig.block->appliedHistory[400].load(), Stereo::kEmptyCorrection);
}

INSTANTIATE_TEST_SUITE_P(Orders, StereoAzimuth, ::testing::Values(8, 12));

TEST(StereoAzimuthState, HalvingNKeepsTheDelay) {
    Rig rig;
    rig.Geometry(12, 48000.0f);
    rig.settings.azimuthEnabled = 1;
    LaggedStream s(1 << 16, 1, 19);
    size_t start = 0;
    for (int call = 0; call < 100; ++call, start += 2048) {
        s.Frame(rig, start);
        rig.Run();
    }
    const float before = rig.block->correction;
    ASSERT_NEAR(before, 2.0 * kPi / 4096, settling_tolerance(rig, 2.0 * kPi / 4096));
    // The stream goes on at the same position, so the delay in samples is unchanged while the bins
    // become twice as wide. The same delay is then a slope of 2 pi / 2048 per bin, and the block
    // has to rescale its stored correction at once instead of finding it anew.
    rig.Geometry(11, 48000.0f);
    s.Frame(rig, start);
    rig.Run();
    // The rescale doubles the slope; one frame's tracking moves it by far less than 5 %.
    EXPECT_NEAR(rig.block->correction / before, 2.0f, 0.1f);
    EXPECT_NEAR(rig.block->correction, 2.0 * kPi / 2048, settling_tolerance(rig, 2.0 * kPi / 2048));
    EXPECT_EQ(best_lag(rig), 0);
}

TEST(StereoAzimuthState, LimitZeroLeavesTheHistoriesAlone) {
    Rig rig;
    rig.Geometry(10, 48000.0f);
    rig.settings.azimuthEnabled = 1;
    LaggedStream s(1 << 15, 1, 23);
    for (int call = 0; call < 5; ++call) {
        s.Frame(rig, size_t(call) * 512);
        rig.Run();
    }
    Stereo& b = *rig.block;
    std::vector<float> applied(Stereo::kHistory);
    for (int i = 0; i < Stereo::kHistory; ++i) applied[i] = b.appliedHistory[i].load();
    const float correction = b.correction;
    // The flag is cleared by hand so that a later update would show. With a limit of 0 the five
    // further calls must leave flag, history and correction exactly as they were, without even the
    // slow leak that silence causes.
    b.historyUpdated.store(0);
    rig.settings.limitAzimuth = 0.0f;
    for (int call = 5; call < 10; ++call) {
        s.Frame(rig, size_t(call) * 512);
        rig.Run();
    }
    EXPECT_EQ(b.historyUpdated.load(), 0);
    for (int i = 0; i < Stereo::kHistory; ++i) ASSERT_EQ(b.appliedHistory[i].load(), applied[i]) << i;
    EXPECT_EQ(b.correction, correction);
}

TEST(StereoAzimuthState, LargeLimitAtHighRateStaysWithinTheCandidateTable) {
    Rig rig;
    rig.Geometry(12, 192000.0f);
    rig.settings.azimuthEnabled = 1;
    // By the formula in settling_tolerance the limit comes to 4.92, about a thousand times the
    // slope of the stream's three samples (0.0046). The grid has to stay within its table all the
    // same, and it needs three candidates because the refinement looks at both neighbours of the
    // best one.
    rig.settings.limitAzimuth = 5000.0f;
    LaggedStream s(1 << 16, 3, 29);
    for (int call = 0; call < 20; ++call) {
        s.Frame(rig, size_t(call) * 2048);
        rig.Run();
        ASSERT_GE(rig.block->candidateCount, 3);
        ASSERT_LE(rig.block->candidateCount, Stereo::kCandidates);
        ASSERT_TRUE(std::isfinite(rig.block->lastEstimate));
        ASSERT_TRUE(std::isfinite(rig.block->correction));
        ASSERT_TRUE(rig.Finite());
    }
}

// Silence has no dip to find: the correction only leaks, and nothing turns into NaN (the
// refinement between neighbours of equal score divided 0 by 0).
TEST(StereoAzimuthState, SilenceKeepsTheCorrection) {
    Rig rig;
    rig.Geometry(12, 48000.0f);
    rig.settings.azimuthEnabled = 1;
    LaggedStream s(1 << 16, 1, 31);
    for (int call = 0; call < 60; ++call) {
        s.Frame(rig, size_t(call) * 2048);
        rig.Run();
    }
    Stereo& b = *rig.block;
    const float held = b.correction;
    // A correction of 0 would pass the leak check below without testing it, so the test stops here
    // unless the lagged stream has built one up.
    ASSERT_GT(held, 0.0f);
    for (int call = 0; call < 10; ++call) {
        std::fill(rig.rows.begin(), rig.rows.end(), 0.0f);
        rig.Run();
        EXPECT_EQ(b.estimateFound, 0);
        ASSERT_TRUE(rig.Finite());
    }
    // The leak per call is 1 - 0.2 * 4096 / 2097152 = 0.99961, so ten silent calls leave about
    // 99.6 % of the correction.
    const double leak = std::pow(1.0 - 0.2 * 4096 / 2097152.0, 10.0);
    EXPECT_NEAR(b.correction, held * leak, 1e-5 * held);
}

// A tracking speed beyond the leak's range (its base below 0) empties the correction instead of
// turning it into NaN at a fractional power.
TEST(StereoAzimuthState, HugeSpeedLeavesAFiniteCorrection) {
    Rig rig;
    rig.Geometry(11, 48000.0f);
    rig.settings.azimuthEnabled = 1;
    rig.settings.azimuthChangeSpeed = 10000.0f;
    LaggedStream s(1 << 16, 1, 37);
    for (int call = 0; call < 10; ++call) {
        s.Frame(rig, size_t(call) * 1024);
        rig.Run();
        ASSERT_TRUE(std::isfinite(rig.block->correction));
        ASSERT_TRUE(rig.Finite());
    }
}

// ---- L-R rotation -----------------------------------------------------------------------------

TEST(StereoRotateSpectrum, IdentityAndMid) {
    Rig rig;
    rig.Geometry(9, 48000.0f);
    const int N = rig.N();
    const std::vector<float> l = noise(N, 41), r = noise(N, 43);
    rig.Load(l.data(), r.data());
    // Phase 0 and boost 1 must give the input back. With boost 0 the side is gone and both
    // channels are the mid, whatever the phase; the right is then compared with the left exactly,
    // not within a tolerance.
    rig.Rotate(0.0f, 1.0f);
    for (int i = 0; i < N; ++i) {
        ASSERT_NEAR(rig.Row(0)[i], l[i], 1e-6f) << i;
        ASSERT_NEAR(rig.Row(1)[i], r[i], 1e-6f) << i;
    }
    rig.Load(l.data(), r.data());
    rig.Rotate(0.3f, 0.0f);
    for (int i = 0; i < N; ++i) {
        ASSERT_NEAR(rig.Row(0)[i], 0.5f * (l[i] + r[i]), 1e-6f) << i;
        ASSERT_EQ(rig.Row(1)[i], rig.Row(0)[i]) << i;
    }
}

TEST(StereoRotateSpectrum, QuarterTurnGivesTheHilbertTransformOfTheSide) {
    Rig rig;
    rig.Geometry(8, 48000.0f);
    const int N = rig.N();
    std::vector<float> side = noise(N, 47), mid = noise(N, 53);
    double mean = 0.0;
    for (float v : side) mean += v;
    mean /= N;
    // A constant has no Hilbert transform: scipy's result contains nothing of bin 0. Taking the
    // mean off the side keeps that bin out of the comparison, as noise() already does for the
    // Nyquist bin.
    for (float& v : side) v -= float(mean);
    std::vector<float> l(N), r(N);
    for (int i = 0; i < N; ++i) {
        l[i] = mid[i] + side[i];
        r[i] = mid[i] - side[i];
    }
    rig.Load(l.data(), r.data());
    // Phase is counted in half turns, so 0.5 is a quarter turn of the side. The mid must stay as
    // it is, which is why sum and difference of the output are checked apart.
    rig.Rotate(0.5f, 1.0f);
    std::ostringstream py;
    // Nine significant digits are enough to write a float and read the same value back, so scipy
    // works on exactly the samples the block was given.
    py.precision(9);
    py << "import numpy as np\nfrom scipy.signal import hilbert\ns = np.array([";
    for (int i = 0; i < N; ++i) py << (i ? "," : "") << double(side[i]);
    py << "])\nprint(' '.join(repr(float(v)) for v in np.imag(hilbert(s))))\n";
    const std::vector<double> expected = testsupport::python_numbers(py.str());
    // Stops the test when the script gave no numbers or too few, because the loop below reads N of
    // them.
    ASSERT_EQ(int(expected.size()), N) << "the scipy oracle did not run";
    for (int i = 0; i < N; ++i) {
        ASSERT_NEAR(0.5 * (rig.Row(0)[i] - rig.Row(1)[i]), expected[i], 1e-5) << i;
        ASSERT_NEAR(0.5 * (rig.Row(0)[i] + rig.Row(1)[i]), mid[i], 1e-5) << i;
    }
}

// ---- Frames and states the block refuses or survives ---------------------------------------------

class StereoImageLog : public ::testing::Test {
protected:
    // Each test runs in its own temporary directory, so the log it counts in holds nothing from
    // other tests. The order of the members matters: the directory must exist before the change
    // into it, and members are destroyed in reverse.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};
    int Lines(const std::string& text) const {
        return testsupport::count_occurrences(testsupport::read_file(dir.file(kAssertLogFileName)), text);
    }
};

TEST_F(StereoImageLog, FramesAboveOrderTwelvePassUnchangedWithOneLogEntry) {
    Rig rig;
    rig.Geometry(13, 48000.0f);
    const std::vector<float> x = noise(kRow, 59);
    std::copy(x.begin(), x.end(), rig.Row(0));
    std::copy(x.begin(), x.end(), rig.Row(1));
    // The copy covers the whole buffer, including the floats behind the second row, so a write
    // anywhere in it would show. Three refused calls, two runs and one rotation, may leave just
    // one entry in the log.
    const std::vector<float> before(rig.rows);
    rig.Run();
    rig.Run();
    rig.Rotate(0.5f, 1.0f);
    EXPECT_EQ(rig.rows, before);
    EXPECT_EQ(Lines("ASSERT failed"), 1);
    EXPECT_EQ(Lines("Stereo: FFT order above 12 refused"), 1);
}

TEST_F(StereoImageLog, BandCopyIsClaimedAndReleasedOrSkippedWhenThePoolIsEmpty) {
    Rig rig;
    rig.Geometry(10, 48000.0f);
    const std::vector<float> x = noise(rig.N(), 61);
    rig.Load(x.data(), x.data());
    // Counts the pool's buffers that are marked as taken. After a run with band and boost set to 1
    // it must be 0 again, which shows that the copy's buffer was handed back within the call.
    auto claimed = [&] { return std::count(rig.pool->in_use, rig.pool->in_use + kScratchBufferCount, 1); };
    rig.Run(1, 1);
    EXPECT_EQ(claimed(), 0) << "the copy went back";
    EXPECT_EQ(rig.block->bandProcessor->boost, 0);
    EXPECT_EQ(rig.block->bandProcessor->sample_rate, 48000.0f);
    // Every buffer taken: the claim fails once, nothing is released and the frame is processed.
    std::vector<float*> held;
    while (float* b = claim_ss(rig.pool.get())) held.push_back(b);
    const int claimFailures = Lines("claim_ss: result != NULL");
    // A half turn makes the processing visible. With the neutral preset a frame that was skipped
    // would look the same as one that was processed.
    rig.settings.shift = 1.0f;
    rig.Load(x.data(), x.data());
    rig.Run(1, 1);
    EXPECT_EQ(Lines("claim_ss: result != NULL"), claimFailures + 1);
    EXPECT_EQ(Lines("release_ss"), 0);
    EXPECT_EQ(rig.block->bandProcessor->boost, 0);
    for (int i = 0; i < rig.N(); ++i) ASSERT_NEAR(rig.Row(1)[i], -x[i], 1e-5f) << i;
    for (float* b : held) release_ss(rig.pool.get(), b);
}

// ---- The bins side by side against the bin-alone loop ---------------------------------------

constexpr float kTiny = 1e-23f;

// The constant under the root gives a silent bin a magnitude of about 3.2e-12 instead of 0, so the
// divisions by magnitudes stay defined. The expression is part of the bit-for-bit comparison;
// std::hypot, for one, may round differently.
float magnitude(float re, float im) { return std::sqrt(re * re + im * im + kTiny); }

// The bin step one bin at a time, as the block ran it before its bins went side by side; beside
// the sums it keeps the sums of the terms' magnitudes, which bound the re-association.
struct AloneSums {
    Stereo::BinSums sums;
    double phaseOutAbs = 0.0, phaseOutWeightAbs = 0.0, widthInAbs = 0.0, widthOutAbs = 0.0, widthWeightAbs = 0.0;
};

// Works in place on interleaved real and imaginary parts and is the expected result for Bins.
// Rewriting an expression here into an equal one, or moving a stage, can change the last bit and
// break the comparison.
AloneSums bins_alone(const Stereo& b, float* L, float* R, int nb, const Stereo::BinFrame& fr) {
    AloneSums out;
    Stereo::BinSums& z = out.sums;
    const float A = fr.A, r = fr.r, a = fr.a, slope = fr.slope, rotSin = fr.rotSin, rotCos = fr.rotCos;
    const int lo = fr.lo, hi = fr.hi;
    for (int k = 0; k < nb; ++k) {
        float lr = L[2 * k], li = L[2 * k + 1], rr = R[2 * k], ri = R[2 * k + 1];
        const float mr = 0.5f * (lr + rr), mi = 0.5f * (li + ri);
        // Q is half of L - R turned back by a quarter turn: for L = 1 and R = -1 the mid is 0 and
        // Q is -i.
        const float qr = 0.5f * (li - ri), qi = -0.5f * (lr - rr);
        const float magM = magnitude(mr, mi), magQ = magnitude(qr, qi);
        float pr = mr, pi = mi;
        // The reference direction p is the mid as long as the mid is the larger part, then moves
        // towards Q. At a share of 0.75, u is 0.5 and p lies halfway between them. For anti-phase
        // channels, whose mid vanishes, Q still supplies a direction.
        const float share = magQ / (magM + magQ);
        if (share >= 0.5f) {
            const float u = 2.0f * (share - 0.5f);
            pr = (1.0f - u) * mr + u * qr;
            pi = (1.0f - u) * mi + u * qi;
        }
        float mL = magnitude(lr, li), mR = magnitude(rr, ri);
        const float avg = 0.5f * (mL + mR);
        z.phaseInWeight += avg;
        // Written as a ratio times the weight and not as avg - magM, because the two round
        // differently and this sum is compared as the same double.
        z.phaseInSum += (1.0f - magM / avg) * avg;
        if (fr.phaseStage) {
            float amp = b.amplifierTable[k];
            if (fr.centreBass) {
                // An amplifier of 0 makes f = 0, which puts both channels on the common phase.
                // Above lo the table value fades in: with lo = 6 and hi = 17 the slope is 1 /
                // 11.5, and bin 12 gets 6 / 11.5 = 0.52 of it.
                if (k <= lo) amp = 0.0f;
                else if (k <= hi) amp = b.amplifierTable[k] * slope * float(k - lo);
            } else if (amp > 1.0f && k <= hi) {
                // Without centre bass, just the part above 1 is held back in the low bins. With lo
                // = 2, hi = 9 and a table value of 2, bin 5 gets 1 + 3 / 7.5 = 1.4.
                amp = k <= lo ? 1.0f : 1.0f + (amp - 1.0f) * slope * float(k - lo);
            }
            float f = 0.0f;
            if (A > 0.001f) {
                // For equal levels c is the cosine of half the phase difference, so q is the
                // square of its sine. The division by q runs when q exceeds the table value, and
                // since the test's tables hold no negative angles, q is above 0 there.
                const float c = magM / avg;
                const float q = 1.0f - c * c;
                const float g = b.angleTable[k] < q ? b.angleTable[k] / q : 1.0f;
                // Nothing is taken off while c is at least r; below that e rises to 1 at c = 0.
                // For a strength of 0.8, r is 0.36, so c = 0.18 gives e = 0.5 and a factor of
                // 0.75.
                const float e = std::max(0.0f, (r - c) * a);
                f = amp * (1.0f - e * e) * g;
            }
            const float magP = magnitude(pr, pi);
            // The fraction f of the channel is mixed with 1 - f of a vector along p that has the
            // channel's own magnitude. An amplifier above 1 can take f past 1, which pushes the
            // channel away from the common phase.
            const float toL = (1.0f - f) * mL / magP, toR = (1.0f - f) * mR / magP;
            const float nlr = f * lr + toL * pr, nli = f * li + toL * pi;
            const float nrr = f * rr + toR * pr, nri = f * ri + toR * pi;
            // Mixing vectors of different phase shortens the result, so each channel is brought
            // back to its magnitude from before the stage. The stage changes phases alone.
            const float gl = mL / magnitude(nlr, nli), gr = mR / magnitude(nrr, nri);
            lr = nlr * gl;
            li = nli * gl;
            rr = nrr * gr;
            ri = nri * gr;
            mL = magnitude(lr, li);
            mR = magnitude(rr, ri);
        }
        z.widthInSum += std::fabs(mL - mR);
        z.widthWeight += mL + mR;
        out.widthInAbs += std::fabs(mL - mR);
        out.widthWeightAbs += std::fabs(mL + mR);
        if (fr.centreBassAtFrequency && k <= hi) {
            const float sr = 0.5f * (lr + rr), si = 0.5f * (li + ri);
            if (k <= lo) {
                lr = rr = sr;
                li = ri = si;
            } else {
                // The bin keeps the share v of itself and takes the rest from the mean of both
                // channels. With lo = 3 and hi = 10, bin 6 keeps 3 / 7.5 = 0.4. The values mL and
                // mR are not measured again here, so the next two stages scale by the magnitudes
                // from before the fold.
                const float v = slope * float(k - lo);
                lr = v * lr + (1.0f - v) * sr;
                li = v * li + (1.0f - v) * si;
                rr = v * rr + (1.0f - v) * sr;
                ri = v * ri + (1.0f - v) * si;
            }
        }
        if (fr.widthStage) {
            const float sum = mL + mR;
            const float rho = sum > 0.0f ? std::fabs(mL - mR) / sum : 0.0f;
            float t = std::min(1.0f, rho * b.widthTable[k][0]);
            // For widths above 1 the curve softens the approach to a one-sided bin. At width 2 and
            // rho = 0.5 the product has already reached 1, and the curve returns 0.75; at rho = 1
            // it returns 1, so a bin on one side stays there.
            if (b.widthTable[k][0] > 1.0f) t = t * (b.widthTable[k][1] * (rho - 1.0f) + 2.0f - t);
            const float loud = (1.0f + t) * 0.5f * sum, quiet = (1.0f - t) * 0.5f * sum;
            const bool leftLouder = mL >= mR;
            const float gl = (leftLouder ? loud : quiet) / (mL + kTiny);
            const float gr = (leftLouder ? quiet : loud) / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        if (fr.equalLevels) {
            const float top = std::max(mL, mR);
            const float gl = top / (mL + kTiny), gr = top / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        mL = magnitude(lr, li);
        mR = magnitude(rr, ri);
        z.widthOutSum += std::fabs(mL - mR);
        out.widthOutAbs += std::fabs(mL - mR);
        if (fr.rotate) {
            // The old real part is still needed for the imaginary part, hence the temporary. A
            // rotation keeps the magnitude, so mL and mR stay valid for the phase measure and the
            // last stage.
            const float nr = rr * rotCos - ri * rotSin;
            ri = rr * rotSin + ri * rotCos;
            rr = nr;
        }
        const float avgOut = 0.5f * (mL + mR);
        z.phaseOutWeight += avgOut;
        out.phaseOutWeightAbs += std::fabs(avgOut);
        const float outTerm = (1.0f - magnitude(0.5f * (lr + rr), 0.5f * (li + ri)) / avgOut) * avgOut;
        z.phaseOutSum += outTerm;
        // Rounding can make a term slightly negative, so the sum itself could understate how much
        // was added up. The sum of magnitudes is what bounds the error of adding in another order.
        out.phaseOutAbs += std::fabs(outTerm);
        if (fr.stereoOnlyOn) {
            const float x = fr.stereoOnly;
            float tL, tR;
            if (x <= 0.0f) {
                const float loud = std::max(mL, mR), quiet = std::min(mL, mR);
                // Down to -1 the louder channel is lowered towards the quieter one: for levels 1
                // and 0.5, x = -0.4 gives 0.8 and x = -1 gives 0.5. Above 0 the common part goes
                // instead: x = 0.6 takes 0.3 from both and leaves 0.7 and 0.2.
                const float target = quiet + (loud - quiet) * (x + 1.0f);
                tL = mL >= mR ? target : mL;
                tR = mL >= mR ? mR : target;
            } else {
                const float common = x * std::min(mL, mR);
                tL = std::max(0.0f, mL - common);
                tR = std::max(0.0f, mR - common);
            }
            const float gl = tL / (mL + kTiny), gr = tR / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        L[2 * k] = lr;
        L[2 * k + 1] = li;
        R[2 * k] = rr;
        R[2 * k + 1] = ri;
    }
    return out;
}

struct LanesCase {
    const char* name;
    std::function<void(Stereo::BinFrame&)> set;
};

// The frame values as the block derives them from a maximum angle and a strength.
void phase_settings(Stereo::BinFrame& f, float A, float w) {
    f.phaseStage = true;
    f.A = A;
    f.r = 1.0f - w * w;
    // At a strength of 1 or more r is 0 or negative, and its inverse would divide by zero or flip
    // the sign. With a = 1 the term (r - c) a cannot be positive, so e stays 0.
    f.a = w * w < 1.0f ? 1.0f / f.r : 1.0f;
}

void centre_range(Stereo::BinFrame& f, int lo, int hi) {
    f.lo = lo;
    f.hi = hi;
    // The added half keeps the slope finite when lo equals hi. It also leaves the ramp just short
    // of 1 at hi, so the step to the first bin above it is small.
    f.slope = 1.0f / (float(hi - lo) + 0.5f);
}

void rotation(Stereo::BinFrame& f, float shift) {
    f.rotate = true;
    // A positive shift turns the right channel backwards: at 0.5 the bin (1, 0) goes to (0, -1).
    f.rotSin = std::sin(-3.14159265f * shift);
    f.rotCos = std::cos(-3.14159265f * shift);
}

// The cases start from a default frame, so most of them switch on one stage by itself and a
// failure names the stage at fault. The last one runs the stages together and covers what they
// hand on to each other.
const LanesCase kLanesCases[] = {
    {"MeasuresOnly", [](Stereo::BinFrame&) {}},
    {"PhaseStage", [](Stereo::BinFrame& f) { phase_settings(f, 0.7f, 0.8f); }},
    {"PhaseStrengthAboveOne", [](Stereo::BinFrame& f) { phase_settings(f, 0.9f, 1.3f); }},
    {"PhaseAngleOff", [](Stereo::BinFrame& f) { phase_settings(f, 0.0005f, 0.6f); }},
    {"PhaseAmplifierRamp", [](Stereo::BinFrame& f) { phase_settings(f, 0.8f, 0.9f), centre_range(f, 2, 9); }},
    {"CentreBass",
     [](Stereo::BinFrame& f) { phase_settings(f, 0.7f, 0.8f), f.centreBass = true, centre_range(f, 6, 17); }},
    {"CentreBassAtFrequency",
     [](Stereo::BinFrame& f) {
         phase_settings(f, 0.7f, 0.8f);
         f.centreBass = f.centreBassAtFrequency = true;
         centre_range(f, 3, 10);
     }},
    {"Width", [](Stereo::BinFrame& f) { f.widthStage = true; }},
    {"EqualLevels", [](Stereo::BinFrame& f) { f.equalLevels = true; }},
    {"Rotation", [](Stereo::BinFrame& f) { rotation(f, 0.37f); }},
    {"StereoOnlyNegative", [](Stereo::BinFrame& f) { f.stereoOnlyOn = true, f.stereoOnly = -0.4f; }},
    {"StereoOnlyMinusOne", [](Stereo::BinFrame& f) { f.stereoOnlyOn = true, f.stereoOnly = -1.0f; }},
    {"StereoOnlyPositive", [](Stereo::BinFrame& f) { f.stereoOnlyOn = true, f.stereoOnly = 0.6f; }},
    {"Everything",
     [](Stereo::BinFrame& f) {
         phase_settings(f, 0.6f, 0.7f);
         f.centreBass = f.centreBassAtFrequency = true;
         centre_range(f, 1, 5);
         f.widthStage = f.equalLevels = true;
         rotation(f, -0.8f);
         f.stereoOnlyOn = true;
         f.stereoOnly = 0.3f;
     }},
};

class StereoImageLanes : public ::testing::TestWithParam<LanesCase> {};

// Random spectra over levels from -60 to +80 dB, with the bins that take the other side of a
// branch: silent bins, one silent channel, mono, anti-phase, a side-led bin, mid and side of
// equal size, NaN and infinite components; random tables with widths below and above 1 and
// amplifiers below and above 1.
void random_bins(Stereo& b, std::vector<float>& L, std::vector<float>& R, int nb, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), decades(-3.0f, 4.0f), width(0.005f, 2.5f);
    std::uniform_real_distribution<float> amp(0.0f, 2.5f), angle(0.0f, 1.4f);
    for (int i = 0; i < 2 * nb; ++i) {
        const float scale = std::pow(10.0f, decades(gen));
        L[i] = unit(gen) * scale;
        R[i] = unit(gen) * scale;
    }
    const auto special = [&](int k, float lr, float li, float rr, float ri) {
        // Small bin counts have no room for the later special bins; those are dropped instead of
        // being written past the spectrum.
        if (k >= nb) return;
        L[2 * k] = lr, L[2 * k + 1] = li, R[2 * k] = rr, R[2 * k + 1] = ri;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    special(0, 0.0f, 0.0f, 0.0f, 0.0f);
    // The last bin gets a NaN, which at 37 and 1,023 bins falls into the one to three bins left
    // after the groups of four. With 2 to 5 or 7 bins one of the calls below sets that bin again.
    special(nb - 1, L[2 * (nb - 1)], nan, R[2 * (nb - 1)], R[2 * nb - 1]);
    special(1, 0.0f, 0.0f, 3.0f, -2.0f);
    special(2, 0.5f, 0.25f, 0.5f, 0.25f);
    special(3, 0.5f, -0.25f, -0.5f, 0.25f);
    special(4, 1.0f, 0.0f, 0.9f, 0.3f);
    special(5, -nan, 1.0f, 2.0f, nan);
    special(6, inf, 0.0f, 1.0f, 1.0f);
    special(7, 0.0f, -0.0f, -0.0f, 0.0f);
    special(9, 4.0f, 0.0f, 0.0f, 0.0f);
    special(10, -0.0f, 1.0f, -0.0f, 0.0f);  // |M| = |Q| exactly: the reference's sign of zero tells the side
    for (int k = 0; k < nb; ++k) {
        const float w = width(gen);
        b.widthTable[k][0] = w;
        // Keeps the inverse width at 100 or below: a width of 0.005, the lower end of the draw,
        // would give 200.
        b.widthTable[k][1] = w - 1.0f < -0.99f ? 100.0f : 1.0f / w;
        b.amplifierTable[k] = amp(gen);
        b.angleTable[k] = angle(gen);
    }
}

// A NaN's sign and payload depend on which operand of a two-NaN operation the compiler puts
// first, which it may swap in commutative operations: NaN is compared as NaN.
template <typename T>
bool same(T a, T b) {
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    // Comparing the bits also tells 0 from -0, which the operator == would take as equal.
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

// Every output float of the bins side by side is the bin-alone loop's bit for bit, over bin
// counts that are a multiple of four and counts that leave one to three bins over. The phase-in
// sums (read by the polarity fix) must be the same doubles; the meters' sums add the same float
// terms in another order: each order is within (nb - 1) 2^-53 of the sum of the terms'
// magnitudes from the exact sum, so the two are within 2 nb 2^-53 of it of each other.
TEST_P(StereoImageLanes, EveryBinIsTheBinAloneBitForBit) {
    const LanesCase& c = GetParam();
    Stereo::BinFrame frame;
    c.set(frame);
    // No settings are needed, since Bins takes its stages from the frame and its curves from the
    // tables that random_bins fills.
    std::unique_ptr<Stereo> block{new Stereo(nullptr)};
    const int counts[] = {1, 2, 3, 4, 5, 7, 12, 37, 64, 1023, Stereo::kMaxBins};
    for (const int nb : counts) {
        for (const bool withSpecials : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "bins " << nb << (withSpecials ? " with" : " without")
                                              << " zero, NaN and infinite bins");
            std::vector<float> L(2 * nb + 2), R(2 * nb + 2);
            // The seed depends on the bin count alone, so both passes over the special bins start
            // from the same spectra.
            random_bins(*block, L, R, nb, uint32_t(nb * 7 + 1));
            if (!withSpecials) {
                // The same spectra with the special bins replaced by finite ones: the sums compare.
                for (int i = 0; i < 2 * nb; ++i) {
                    if (!std::isfinite(L[i])) L[i] = 0.125f;
                    if (!std::isfinite(R[i])) R[i] = -0.375f;
                }
            }
            // Neither loop may touch these two floats per channel. The comparison runs over 2 nb +
            // 2 values, so a group of four written past the last bin shows up here.
            L[2 * nb] = L[2 * nb + 1] = R[2 * nb] = R[2 * nb + 1] = 77.0f;  // past the last bin
            std::vector<float> lanesL = L, lanesR = R;
            const AloneSums alone = bins_alone(*block, L.data(), R.data(), nb, frame);
            Stereo::BinSums sums;
            block->Bins(lanesL.data(), lanesR.data(), nb, frame, sums);
            for (int i = 0; i < 2 * nb + 2; ++i) {
                ASSERT_TRUE(same(lanesL[i], L[i])) << "left " << i << ": " << lanesL[i] << " against " << L[i];
                ASSERT_TRUE(same(lanesR[i], R[i])) << "right " << i << ": " << lanesR[i] << " against " << R[i];
            }
            const Stereo::BinSums& e = alone.sums;
            EXPECT_TRUE(same(sums.phaseInSum, e.phaseInSum)) << sums.phaseInSum << " against " << e.phaseInSum;
            EXPECT_TRUE(same(sums.phaseInWeight, e.phaseInWeight)) << sums.phaseInWeight << " against " << e.phaseInWeight;
            // For 1,023 bins this is 2.3e-13 of the summed magnitudes, far tighter than float
            // precision. A term that was computed differently fails, while a different order of
            // adding passes.
            const double u = 2.0 * double(nb) * std::ldexp(1.0, -53);
            const std::pair<double, double> measures[][2] = {
                {{sums.phaseOutSum, e.phaseOutSum}, {alone.phaseOutAbs, 0.0}},
                {{sums.phaseOutWeight, e.phaseOutWeight}, {alone.phaseOutWeightAbs, 0.0}},
                {{sums.widthInSum, e.widthInSum}, {alone.widthInAbs, 0.0}},
                {{sums.widthOutSum, e.widthOutSum}, {alone.widthOutAbs, 0.0}},
                {{sums.widthWeight, e.widthWeight}, {alone.widthWeightAbs, 0.0}},
            };
            for (const auto& m : measures) {
                const double got = m[0].first, want = m[0].second;
                // A NaN or infinite bin spreads into the sum, where a tolerance has no meaning.
                // The two results must then agree as same() defines it.
                if (!std::isfinite(want)) {
                    EXPECT_TRUE(same(got, want)) << got << " against " << want;
                    continue;
                }
                EXPECT_NEAR(got, want, u * m[1].first);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stages, StereoImageLanes, ::testing::ValuesIn(kLanesCases),
                         [](const ::testing::TestParamInfo<LanesCase>& info) { return std::string(info.param.name); });

}  // namespace
