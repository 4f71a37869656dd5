// The input cleaning of the real main chain (the chain's own blocks, built by ProcessingChain::
// Create) through the whole framework: the input emphasis tilts the programme, and with Hear on
// the noise-print reduction's Difference mode plays what it removed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kRate = 48000.0f;

// numpy's mean power ratio out / in (dB) over the bands [lo, hi) of Welch spectra.
std::vector<double> band_ratios_db(const std::vector<float>& in, const std::vector<float>& out, size_t skip,
                                   const std::vector<std::pair<double, double>>& bands) {
    testsupport::TempDir dir;
    for (const auto& [name, v] : {std::pair<const char*, const std::vector<float>*>{"in", &in}, {"out", &out}}) {
        FILE* f = std::fopen(dir.file(std::string(name) + ".f32").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (!f) return {};
        std::fwrite(v->data() + skip, sizeof(float), v->size() - skip, f);
        std::fclose(f);
    }
    std::ostringstream py;
    py << "import numpy as np\n"
       << "d='" << dir.path() << "'\n"
       << "a=np.fromfile(d+'/in.f32',dtype=np.float32).astype(np.float64)\n"
       << "b=np.fromfile(d+'/out.f32',dtype=np.float32).astype(np.float64)\n"
       << "n=1024\nw=np.hanning(n)\n"
       << "def psd(x):\n"
       << "  s=[np.abs(np.fft.rfft(w*x[i:i+n]))**2 for i in range(0,len(x)-n,n//2)]\n"
       << "  return np.mean(s,axis=0)\n"
       << "f=np.fft.rfftfreq(n,1.0/" << kRate << ")\n"
       << "pa=psd(a)\npb=psd(b)\n";
    for (const auto& [lo, hi] : bands)
        py << "m=(f>=" << lo << ")&(f<" << hi << ")\nprint(10*np.log10(np.sum(pb[m])/np.sum(pa[m])))\n";
    testsupport::write_file(dir.file("run.py"), py.str());
    FILE* p = popen(("/usr/bin/python3 " + dir.file("run.py")).c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::vector<double> out_db;
    double v = 0.0;
    while (p && std::fscanf(p, "%lf", &v) == 1) out_db.push_back(v);
    if (p) {
        EXPECT_EQ(pclose(p), 0);
    }
    return out_db;
}

// The input emphasis in mode 0, a 50 us de-emphasis, designed by the block itself when the stage
// applies it: each band of the played noise is the input's, times the mean of the curve's power
// gain 1 / (1 + (2 pi f 50 us)^2) over the band's bins (the PSD's 1024-point grid).
TEST(RealChain, InputEmphasisTiltsTheNoise) {
    FftUser fft;
    RealChain rc;
    const int order = 12, N = 1 << order;
    ASSERT_NE(rc.chain->blocks.inputEmphasis, nullptr);
    const int n = int(6 * kRate);
    std::vector<float> l, r, outL, outR;
    l = gaussian_noise(n, 1);
    r = gaussian_noise(n, 2);
    const int errorsBefore = error_count();
    {
        auto fw = chain_framework(rc.chain.get(), params_48k(order), 2);
        fw->input_emphasis = 1;
        fw->input_emphasis_mode = 0;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
    }
    EXPECT_EQ(error_count(), errorsBefore);
    const std::vector<std::pair<double, double>> bands = {{200.0, 4500.0}, {5600.0, 20000.0}};
    std::vector<double> expected;
    for (const auto& [lo, hi] : bands) {
        double sum = 0.0;
        int count = 0;
        for (int k = 0; k <= 512; ++k) {
            const double f = k * double(kRate) / 1024.0;
            if (f < lo || f >= hi) continue;
            const double w = 2.0 * M_PI * f * 50e-6;
            sum += 1.0 / (1.0 + w * w);
            ++count;
        }
        expected.push_back(10.0 * std::log10(sum / count));
    }
    for (int ch = 0; ch < 2; ++ch) {
        const auto db = band_ratios_db(ch ? r : l, ch ? outR : outL, size_t(3 * N), bands);
        ASSERT_EQ(db.size(), 2u);
        // The Hann window's leakage over a smooth curve and the noise's own spread in some 500
        // averaged spectra stay well within 0.2 dB.
        EXPECT_NEAR(db[0], expected[0], 0.2) << "channel " << ch << " below 4.5 kHz";
        EXPECT_NEAR(db[1], expected[1], 0.2) << "channel " << ch << " above 5.6 kHz";
    }
}

// With Hear on and the noise-print reduction in Difference mode, the listener hears what the
// reduction and its limit removed: from the chain's blocks as they stand (the reduction removes
// nothing), silence.
TEST(RealChain, DifferenceOfTheNoisePrintReductionPlaysSilence) {
    FftUser fft;
    for (bool late : {false, true}) {
        RealChain rc;
        rc.chain->blockSwitches.hearAndDifference = 1;
        const int n = int(3 * kRate);
        std::vector<float> l, r, outL, outR;
        l = gaussian_noise(n, 3);
        r = gaussian_noise(n, 4);
        {
            auto fw = chain_framework(rc.chain.get(), params_48k(11), 2);
            fw->noise_print = 1;
            fw->noise_print_late = late;
            fw->pnr_difference = 1;
            feed_stereo(*fw, l, r, outL, outR);
            fw->Stop();
        }
        double in = 0.0, out = 0.0;
        for (int t = 8192; t < n; ++t) {
            in += double(l[t]) * l[t] + double(r[t]) * r[t];
            out += double(outL[t]) * outL[t] + double(outR[t]) * outR[t];
        }
        // The limit against the reduction's own input leaves at most the rounding of its
        // estimates behind (1e-4 of the programme, as the limit's own identity allows).
        EXPECT_LT(10.0 * std::log10((out + 1e-30) / in), -80.0) << (late ? "late" : "early");
    }
}

// The input noise gate on the real chain: a -20 dBFS tone burst and then a -70 dBFS noise
// floor, with the gate's limits about 30 dB above the floor: the floor is played at least 20 dB
// lower, the burst within 1 dB. With the gate's switch off the same chain plays the floor within
// 1 dB, so the lowering is the gate's.
TEST(RealChain, NoiseGateLowersTheFloorAndPassesTheBurst) {
    const int burst = int(1.0f * kRate), n = int(4.5f * kRate);
    std::vector<float> l(static_cast<size_t>(n)), r;
    std::mt19937 gen(11);
    std::normal_distribution<float> floorNoise(0.0f, 32768.0f * 3.1623e-4f);
    for (int t = 0; t < n; ++t)
        l[t] = t < burst ? float(3276.8 * std::sqrt(2.0) * std::sin(2.0 * 3.14159265358979 * 1000.0 * t / kRate))
                         : floorNoise(gen);
    r = l;
    const auto rms = [](const std::vector<float>& v, int from, int to) {
        double e = 0.0;
        for (int t = from; t < to; ++t) e += double(v[t]) * v[t];
        return std::sqrt(e / (to - from));
    };
    const int b0 = int(0.4f * kRate), b1 = int(0.9f * kRate), f0 = int(3.0f * kRate), f1 = n - 8192;
    for (int on = 1; on >= 0; --on) {
        FftUser fft;
        RealChain rc;
        Multiband2Settings& g = rc.settings->noiseGate;
        g.enabled = uint8_t(on);
        g.noise_level = 8.0f;  // limits of 327.68: 30 dB above the floor's RMS
        for (int b = 1; b < 8; ++b) g.noise_band[b] = 1.0f;
        g.DeriveLimits();
        rc.chain->blockSwitches.noiseGate = uint8_t(on);
        std::vector<float> outL, outR;
        feed_chain_stereo(rc.chain.get(), l, r, outL, outR);
        for (const auto* out : {&outL, &outR}) {
            EXPECT_NEAR(20.0 * std::log10(rms(*out, b0, b1) / rms(l, b0, b1)), 0.0, 1.0) << "the burst passes, gate " << on;
            const double floorDb = 20.0 * std::log10(rms(*out, f0, f1) / rms(l, f0, f1));
            if (on)
                EXPECT_LT(floorDb, -20.0) << "the floor is lowered";
            else
                EXPECT_NEAR(floorDb, 0.0, 1.0) << "without the gate the floor passes";
        }
        // The stream ends on the floor: the gate figures the displays and the noise-gate
        // detector read say every band removes it.
        if (on) {
            for (int b = 0; b < 7; ++b)
                for (int ch = 0; ch < 2; ++ch)
                    EXPECT_GT(rc.chain->blocks.noiseGate->gateFigures[b][ch].load(), 0.9f) << b << " " << ch;
        }
    }
}

}  // namespace
