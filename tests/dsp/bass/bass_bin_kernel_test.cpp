// The spectral bass kernels at 48 kHz on test tones made with numpy, with buffers of exactly the
// sizes the kernels are given (the sanitizer run checks every access): signal and reference n + 2
// floats, second signal and sum n, weights and gains n / 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/bass/bass_bin_kernel.h"
#include "dsp/bass/shared_filters.h"
#include "dsp/common/chain_context.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;

using Kernel = void (*)(Audio*, void*, void*, const ChainContext*, const float*, float*, float, float, float, float*,
                        float*, int, const float*, const float*, float*);

// numpy's tones: the sum of (amplitude, Hz) pairs over n samples, printed one value a line.
std::vector<float> tones(int n, const std::vector<std::pair<double, double>>& parts) {
    std::string terms = "0";
    for (const auto& p : parts)
        terms += " + " + std::to_string(p.first) + " * np.sin(2 * np.pi * " + std::to_string(p.second) + " * t / " +
                 std::to_string(kRate) + " + 0.3)";
    const std::vector<double> v = testsupport::python_numbers(
        "import numpy as np\nt = np.arange(" + std::to_string(n) + ")\nx = " + terms +
        "\nprint('\\n'.join('%.9g' % a for a in x.astype(np.float32)))\n");
    return std::vector<float>(v.begin(), v.end());
}

// Amplitude of a frequency over the frame, by correlation with a Hann window.
double amplitude(const std::vector<float>& x, int n, double hz) {
    double s = 0.0, c = 0.0, w = 0.0;
    for (int i = 0; i < n; ++i) {
        const double h = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / n);
        s += h * x[i] * std::sin(kTwoPi * hz * i / kRate);
        c += h * x[i] * std::cos(kTwoPi * hz * i / kRate);
        w += h;
    }
    return 2.0 * std::sqrt(s * s + c * c) / w;
}

double db(double r) { return 20.0 * std::log10(r); }

struct KernelRig {
    int order, n, nb;
    ChainContext context;
    std::unique_ptr<SharedFilters> block{new SharedFilters()};
    std::vector<float> signal, reference, second, sum, weights, gains;
    float levels[24];  // the settings record: nine levels every second float
    explicit KernelRig(int ord) : order(ord), n(1 << ord), nb(n / 2) {
        init_fft_specs();
        context.frameSize = n;
        // A quarter-frame hop, as the main path runs order 12 (a 1,024-sample hop).
        context.overlap = n - n / 4;
        context.hop = n / 4;
        context.fftOrder = order;
        context.sampleRate = float(kRate);
        signal.assign(size_t(n) + 2, 0.0f);
        reference.assign(size_t(n) + 2, 0.0f);
        second.assign(size_t(n), 0.0f);
        sum.assign(size_t(n), 0.0f);
        weights.assign(size_t(nb), 1.0f);
        gains.assign(size_t(nb), -1.0f);
        for (float& l : levels) l = -200.0f;
    }
    ~KernelRig() { release_fft_specs(); }
    void SetSignal(const std::vector<float>& x) { std::copy(x.begin(), x.end(), signal.begin()); }
    // The reference spectrum of a time signal.
    void SetReference(const std::vector<float>& x) {
        std::vector<float> t(x.begin(), x.end());
        t.resize(size_t(n) + 2, 0.0f);
        ASSERT_EQ(fft_forward(fft_specs[order - 1], t.data(), reference.data(), nullptr), kFftOk);
    }
    void Run(Kernel k, float p, int mode, float bypass = 0.0f, bool withWeights = true) {
        k(block.get(), nullptr, nullptr, &context, second.data(), reference.data(), p, 0.0f, bypass, signal.data(),
          sum.data(), mode, levels, withWeights ? weights.data() : nullptr, gains.data());
    }
    std::vector<float> Spectrum(const std::vector<float>& x) const {
        std::vector<float> t(x.begin(), x.begin() + n), X(size_t(n) + 2);
        fft_forward(fft_specs[order - 1], t.data(), X.data(), nullptr);
        return X;
    }
    int K1() const { return std::min(nb, int(2600.0f * float(n) / float(kRate))); }
    int K2() const { return std::min(nb, int(3200.0f * float(n) / float(kRate)) + 1); }
};

const int kOrders[] = {11, 12};

double peak_bin(const std::vector<float>& X);

// p = 0 leaves the signal as it is and still writes the n values of the sum.
TEST(BassSpectralKernels, NoStrengthKeepsTheSignalAndWritesTheSum) {
    for (Kernel k : {&bass_spectral_kernel, &vudadororeza_spectral_kernel}) {
        for (int order : kOrders) {
            KernelRig r(order);
            const std::vector<float> x = tones(r.n, {{9000, 100}, {3000, 5000}});
            const std::vector<float> y = tones(r.n, {{2000, 440}});
            ASSERT_EQ(int(x.size()), r.n);
            r.SetSignal(x);
            std::copy(y.begin(), y.end(), r.second.begin());
            r.SetReference(y);
            for (int mode : {0, 1}) {
                r.Run(k, 0.0f, mode);
                for (int i = 0; i < r.n; ++i) {
                    ASSERT_EQ(r.signal[i], x[i]) << i;
                    ASSERT_EQ(r.sum[i], x[i] + y[i]) << i;
                }
            }
            EXPECT_EQ(r.block->fft_order, order);
            EXPECT_EQ(r.block->sample_rate, float(kRate));
        }
    }
}

// Ducking with weights 1 and the signal's own spectrum as reference changes no bin, those above
// 3,200 Hz included; absent weights count as 1.
TEST(BassSpectralKernels, DuckingTowardTheSignalItselfIsTheIdentity) {
    for (Kernel k : {&bass_spectral_kernel, &vudadororeza_spectral_kernel}) {
        for (int order : kOrders) {
            for (bool withWeights : {true, false}) {
                KernelRig r(order);
                const std::vector<float> x = tones(r.n, {{9000, 80}, {4000, 1200}, {3000, 6000}, {1000, 15000}});
                r.SetSignal(x);
                r.SetReference(x);
                r.Run(k, 1.0f, 0, 0.0f, withWeights);
                for (int i = 0; i < r.n; ++i) ASSERT_NEAR(r.signal[i], x[i], 0.05f) << i;
                EXPECT_NEAR(amplitude(r.signal, r.n, 6000), 3000, 1.0);
            }
        }
    }
}

// Ducking pulls a bin toward its weighted reference: against a silent reference a tone falls to
// the square root of its ratio at full strength, and half of that step at p = 0.5.
TEST(BassSpectralKernels, DuckingScalesByTheRootOfTheRatio) {
    KernelRig r(12);
    const std::vector<float> x = tones(r.n, {{8000, 187.5}});  // bin 16 exactly
    for (float p : {1.0f, 0.5f}) {
        r.SetSignal(x);
        std::fill(r.reference.begin(), r.reference.end(), 0.0f);
        r.Run(&bass_spectral_kernel, p, 0);
        const double X = 8000.0 * r.n / 2;
        const double g = (std::sqrt(0.01 / (X + 0.01)) - 1.0) * p + 1.0;
        EXPECT_NEAR(amplitude(r.signal, r.n, 187.5) / 8000.0, g, 1e-3) << p;
    }
}

struct HarmonicCase {
    const char* name;
    Kernel kernel;
    double harmonic;  // Hz
    int levelIndex;   // the record float of its level
};

// Harmonic mode with a 100 Hz reference: the harmonic whose level is -60 dB falls by more than
// 20 dB, 100 Hz stays within 0.5 dB and nothing is left above K2 (odd kernel: x3 at float 3;
// even kernel: x2 at float 2). Both hops the main path runs: with a half-frame hop the smoothing
// ramps are steeper and lower the fundamental's outer bins, which the energy correction must
// give back without lifting the fundamental above its input.
TEST(BassSpectralKernels, HarmonicModeRemovesTheHarmonicAndKeepsTheFundamental) {
    const HarmonicCase cases[] = {{"odd x3", &bass_spectral_kernel, 300.0, 3},
                                  {"even x2", &vudadororeza_spectral_kernel, 200.0, 2}};
    for (const HarmonicCase& c : cases) {
        for (int order : kOrders) {
            for (const int hopDivisor : {4, 2})
            for (float bypass : {0.0f, 1.0f}) {
                SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order) + " hop n/" +
                             std::to_string(hopDivisor) + " bypass " + std::to_string(bypass));
                KernelRig r(order);
                r.context.hop = r.n / hopDivisor;
                r.context.overlap = r.n - r.context.hop;
                const std::vector<float> fundamental = tones(r.n, {{10000, 100}});
                const std::vector<float> x = tones(r.n, {{10000, 100}, {8000, c.harmonic}, {3000, 7000}});
                r.SetSignal(x);
                r.SetReference(fundamental);
                r.levels[c.levelIndex] = -60.0f;
                r.Run(c.kernel, 1.0f, 1, bypass);
                if (order == 12) {  // at N = 2,048 the bins are too coarse to keep 100 Hz apart from 200 Hz
                    EXPECT_NEAR(db(amplitude(r.signal, r.n, 100) / 10000.0), 0.0, 0.5);
                    EXPECT_LT(db(amplitude(r.signal, r.n, c.harmonic) / 8000.0), -20.0);
                }
                const std::vector<float> Y = r.Spectrum(r.signal);
                const double floor = 1e-6 * peak_bin(r.Spectrum(x));
                for (int b = r.K2(); b <= r.nb; ++b) ASSERT_LE(std::hypot(Y[2 * b], Y[2 * b + 1]), floor) << b;
                for (int b = 0; b < r.K2(); ++b) {
                    ASSERT_GE(r.gains[b], 0.0f);
                    ASSERT_LE(r.gains[b], 1.0f);
                }
            }
        }
    }
}

double peak_bin(const std::vector<float>& X) {
    double m = 0.0;
    for (size_t b = 0; b + 1 < X.size(); b += 2) m = std::max(m, std::hypot(double(X[b]), double(X[b + 1])));
    return m;
}

// With the bypass set the raw gains are applied as they are (no smoothing, no energy
// correction), then the fade; with smoothing the result differs.
TEST(BassSpectralKernels, BypassAppliesTheRawGainsAndTheFade) {
    for (Kernel k : {&bass_spectral_kernel, &vudadororeza_spectral_kernel}) {
        KernelRig r(12);
        const std::vector<float> x = tones(r.n, {{10000, 100}, {6000, 300}, {5000, 200}, {2000, 2800}});
        const std::vector<float> X = r.Spectrum(x);
        const double tolerance = 1e-5 * peak_bin(X);
        std::vector<float> results[2];
        for (int bypass : {1, 0}) {
            r.SetSignal(x);
            r.SetReference(tones(r.n, {{10000, 100}}));
            r.levels[2] = r.levels[3] = -60.0f;
            r.Run(k, 1.0f, 1, float(bypass));
            results[bypass] = r.Spectrum(r.signal);
            if (bypass == 0) continue;
            const std::vector<float>& Y = results[1];
            const int K1 = r.K1(), K2 = r.K2();
            for (int b = 0; b < K2; ++b) {
                const float fade = b < K1 ? 1.0f : 1.0f - float(b - K1 + 1) / float(K2 - K1 + 1);
                for (int j = 0; j < 2; ++j)
                    ASSERT_NEAR(Y[2 * b + j], X[2 * b + j] * r.gains[b] * fade, tolerance) << b;
            }
        }
        double difference = 0.0;
        for (size_t i = 0; i < X.size(); ++i)
            difference = std::max(difference, double(std::fabs(results[0][i] - results[1][i])));
        EXPECT_GT(difference, 100.0 * tolerance) << "smoothing and the energy correction change the result";
    }
}

// The reference's bins above K2 never reach the output (the interpolation reads no entry it has
// not computed in the call), and levels or weights that are absent leave the output finite.
TEST(BassSpectralKernels, OutputStaysFiniteWhateverLiesBeyondTheAnalysedRange) {
    for (Kernel k : {&bass_spectral_kernel, &vudadororeza_spectral_kernel}) {
        for (int order : kOrders) {
            KernelRig r(order);
            const std::vector<float> x = tones(r.n, {{10000, 100}, {8000, 300}});
            r.SetSignal(x);
            r.SetReference(tones(r.n, {{10000, 100}}));
            const float inf = std::numeric_limits<float>::infinity();
            for (int b = r.K2(); b <= r.nb; ++b) r.reference[2 * b] = r.reference[2 * b + 1] = inf;
            r.Run(k, 1.0f, 1, 0.0f, false);
            for (int i = 0; i < r.n; ++i) ASSERT_TRUE(std::isfinite(r.signal[i])) << i;
            if (order == 12) {
                EXPECT_NEAR(db(amplitude(r.signal, r.n, 100) / 10000.0), 0.0, 0.5);
            }
            // No levels record: only the divisor-1 term.
            r.SetSignal(x);
            r.SetReference(tones(r.n, {{10000, 100}}));
            k(r.block.get(), nullptr, nullptr, &r.context, nullptr, r.reference.data(), 1.0f, 0.0f, 1.0f,
              r.signal.data(), nullptr, 1, nullptr, nullptr, r.gains.data());
            for (int i = 0; i < r.n; ++i) ASSERT_TRUE(std::isfinite(r.signal[i])) << i;
            if (order == 12) {
                EXPECT_LT(db(amplitude(r.signal, r.n, 300) / 8000.0), -20.0);
            }
        }
    }
}

}  // namespace
