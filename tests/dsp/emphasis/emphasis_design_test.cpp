// The emphasis design: the first-order magnitudes at every rate, the NRSC curve, the complex
// response against scipy's freqz of the bilinear design, the design key, the limits and the
// configuration bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct FftUser {
    FftUser() { init_fft_specs(); }
    ~FftUser() { release_fft_specs(); }
};

template <bool A, bool B>
std::unique_ptr<Emphasis<A, B>> make(bool pre, float rate, int order, void* work) {
    std::unique_ptr<Emphasis<A, B>> e(new Emphasis<A, B>(pre, nullptr));
    e->AttachScratch(nullptr, work);
    e->sample_rate = rate;
    e->SetFftOrder(order);
    return e;
}

double db(double v) { return 20.0 * std::log10(v); }

TEST(EmphasisDesign, FirstOrderCurvesFollowTheirFormulaAtEveryRate) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (const int mode : {0, 1}) {
            const double tau = mode == 0 ? 50e-6 : 75e-6;
            auto pre = make<false, false>(true, rate, 12, work);
            auto de = make<false, false>(false, rate, 12, work);
            pre->mode = de->mode = mode;
            pre->Process(nullptr);
            de->Process(nullptr);
            ASSERT_EQ(pre->bin_count, 2049);
            EXPECT_EQ(pre->complex_response, 0);
            for (int k = 0; k <= 2048; ++k) {
                const double f = double(k) * rate / 4096.0;
                const double want = 10.0 * std::log10(1.0 + std::pow(2.0 * kPi * f * tau, 2.0));
                ASSERT_NEAR(db(pre->gains[k]), want, 0.01) << rate << " Hz, mode " << mode << ", bin " << k;
                ASSERT_NEAR(db(de->gains[k]), -want, 0.01) << rate << " Hz, mode " << mode << ", bin " << k;
            }
        }
    }
    // +3.01 dB at the 50 us corner (3,183.1 Hz sits on bin 8,692 of a 65,536-point frame at 24 kHz
    // nearly exactly; here the 16,384-point frame at 3,183.1 x 16,384 / 48,000 ~ bin 1,086.5).
    auto pre = make<false, false>(true, 48000.0f, 14, work);
    pre->Process(nullptr);
    const double at = 3183.0986 * 16384.0 / 48000.0;
    const int k = int(at);
    const double g = pre->gains[k] + (pre->gains[k + 1] - pre->gains[k]) * (at - k);
    EXPECT_NEAR(db(g), 3.0103, 0.01);
    free_fft_work_buffer(work);
}

TEST(EmphasisDesign, NrscReadsTenDecibelsAtTenKilohertz) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    auto e = make<false, false>(true, 32000.0f, 12, work);  // 10 kHz is bin 1,280
    e->nrsc_am = 1;
    e->Process(nullptr);
    EXPECT_NEAR(db(e->gains[1280]), 10.0, 0.01);
    free_fft_work_buffer(work);
}

// scipy.signal.freqz of the bilinear first-order design with the same K and corner, at the given
// frequencies: (re, im) pairs.
std::vector<double> freqz(bool pre, double K, double corner, double rate, const std::vector<double>& hz) {
    testsupport::TempDir dir;
    std::string list;
    for (double f : hz) list += std::to_string(f) + ",";
    const std::string py =
        "import numpy as np, scipy.signal as ss\n"
        "K=" + std::to_string(K) + "; d=" + std::to_string(corner) + "; R=" + std::to_string(rate) + "\n"
        "G=np.tan(K*d/R); F=G/(G+1); E=(G-1)/(G+1)\n"
        "b,a=([F,F],[1,E]) if " + (pre ? "False" : "True") + " else ([1/F,E/F],[1,1])\n"
        "w,h=ss.freqz(b,a,worN=np.array([" + list + "]),fs=R)\n"
        "np.column_stack([h.real,h.imag]).astype(np.float64).tofile('" + dir.file("h.f64") + "')\n";
    testsupport::write_file(dir.file("run.py"), py);
    if (std::system(("/usr/bin/python3 " + dir.file("run.py")).c_str()) != 0) return {};
    std::vector<double> h(2 * hz.size());
    FILE* f = std::fopen(dir.file("h.f64").c_str(), "rb");
    if (!f) return {};
    const size_t got = std::fread(h.data(), sizeof(double), h.size(), f);
    std::fclose(f);
    return got == h.size() ? h : std::vector<double>();
}

template <bool A, bool B>
void complex_case(bool pre, void* work) {
    const float rate = 192000.0f;
    auto e = make<A, B>(pre, rate, 12, work);
    e->analog_phase = 1;
    e->Process(nullptr);
    ASSERT_EQ(e->complex_response, 1);
    ASSERT_EQ((Emphasis<A, B>::ImpulseOrder()), 12);
    // The complex response carries the curve: the real gains are 1.
    for (int k = 0; k <= 2048; ++k) ASSERT_EQ(e->gains[k], 1.0f);
    std::vector<double> hz;
    std::vector<int> bins;
    for (int k = 1; k * rate / 4096.0f < 15000.0f; k += 3) {
        bins.push_back(k);
        hz.push_back(double(k) * rate / 4096.0);
    }
    const std::vector<double> h = freqz(pre, Emphasis<A, B>::kDesignK, 3183.0986, rate, hz);
    ASSERT_EQ(h.size(), 2 * hz.size()) << "python3 with numpy and scipy is needed";
    // De-emphasis: a decaying impulse and one float transform, 1e-6 dB of rounding. Pre-emphasis
    // carries the inverse filter's undamped alternating tail, of amplitude (1 - E) / F (38 at
    // K = pi, 307 at K = pi / 8), through a float round trip to remove its Nyquist bin: that leaves
    // some 5e-5 a sample (eps sqrt(12) of the tail's RMS), which the window and its sum gather
    // into the whole response: 0.07 dB (scalar codelets) to 0.09 dB (vector codelets) here,
    // against 5e-4 dB for the same design in double.
    const double tolerance = pre ? 0.3 : 0.002;
    for (size_t i = 0; i < bins.size(); ++i) {
        const std::complex<double> got(e->response[2 * bins[i]], e->response[2 * bins[i] + 1]);
        const std::complex<double> want(h[2 * i], h[2 * i + 1]);
        ASSERT_NEAR(db(std::abs(got)), db(std::abs(want)), tolerance) << hz[i] << " Hz";
        ASSERT_NEAR(std::arg(got / want) * 180.0 / kPi, 0.0, 3.0) << hz[i] << " Hz";
    }
    // The bins from a quarter of the impulse length up are cleared (right on oversampled signals).
    for (int k = 1024; k <= 2048; ++k) ASSERT_EQ(e->response[2 * k], 0.0f) << k;
}

TEST(EmphasisDesign, ComplexResponseFollowsTheBilinearDesign) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    complex_case<false, false>(false, work);
    complex_case<false, false>(true, work);
    complex_case<false, true>(false, work);
    complex_case<false, true>(true, work);
    free_fft_work_buffer(work);
}

TEST(EmphasisDesign, UnchangedCallsDesignNothingAndTheCurveCounterRedesigns) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    std::unique_ptr<peq_data> curve(new peq_data(PeqUse::kEmphasis));
    auto e = make<false, false>(true, 48000.0f, 11, work);
    e->record = curve.get();
    e->apply_curve = 1;
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 1);
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 1);
    float points[peq_data::kValues];
    for (float& p : points) p = -6.0f;
    peq_write_curve(curve.get(), points);
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 2);
    // The curve multiplies in: -6 dB on top of the pre-emphasis.
    EXPECT_NEAR(db(e->gains[0]), -6.0, 0.05);
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 2);
    // Setting tables_mode alone is no change of the key: the old response stays.
    const float before = e->gains[500];
    e->tables_mode = 1;
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 2);
    EXPECT_EQ(e->gains[500], before);
    // A change of the rate, the size or a key byte designs again.
    e->sample_rate = 44100.0f;
    e->Process(nullptr);
    EXPECT_EQ(e->designs, 3);
    free_fft_work_buffer(work);
}

TEST(EmphasisDesign, OrdersBeyondTheTablesGiveAFlatResponse) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    std::unique_ptr<peq_data> curve(new peq_data(PeqUse::kEmphasis));
    struct Case {
        const char* name;
        int order;
        bool curve, complex;
    };
    for (const Case c : {Case{"gains above 16,384", 15, false, false}, Case{"curve above 4,096", 13, true, false},
                         Case{"complex beyond the class", 13, false, true}}) {
        SCOPED_TRACE(c.name);
        auto e = make<false, false>(true, 48000.0f, c.order, work);
        e->record = curve.get();
        e->apply_curve = c.curve;
        e->analog_phase = c.complex;
        e->Process(nullptr);
        EXPECT_EQ(e->complex_response, 0);
        for (int k = 0; k < e->bin_count; ++k) ASSERT_EQ(e->gains[k], 1.0f) << k;
        e->Process(nullptr);
        EXPECT_EQ(e->designs, 1);
    }
    free_fft_work_buffer(work);
}

TEST(EmphasisDesign, ConfigurationBytes) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    // Time mode 2: flat; custom time 0: flat and never complex.
    auto flat = make<false, false>(true, 48000.0f, 11, work);
    flat->mode = 2;
    flat->Process(nullptr);
    for (int k = 0; k <= 1024; ++k) ASSERT_NEAR(flat->gains[k], 1.0f, 1e-6f);
    auto zero = make<false, false>(true, 48000.0f, 11, work);
    zero->custom_time = 1;
    zero->time_us = 0.0f;
    zero->analog_phase = 1;
    zero->Process(nullptr);
    EXPECT_EQ(zero->complex_response, 0);
    for (int k = 0; k <= 1024; ++k) ASSERT_NEAR(zero->gains[k], 1.0f, 1e-6f);
    // Tables mode with neither table: 1, times the de-emphasis magnitude when asked.
    auto tables = make<false, false>(true, 48000.0f, 11, work);
    tables->tables_mode = 1;
    tables->Process(nullptr);
    for (int k = 0; k <= 1024; ++k) ASSERT_EQ(tables->gains[k], 1.0f);
    tables->table_times_deemphasis = 1;
    tables->Process(nullptr);
    const double f = 200.0 * 48000.0 / 2048.0;
    EXPECT_NEAR(db(tables->gains[200]), -10.0 * std::log10(1.0 + std::pow(2.0 * kPi * f * 50e-6, 2.0)), 0.01);
    // High-frequency table: 1.57 from 4 kHz up, capped at 1 with limit_to_unity.
    tables->table_times_deemphasis = 0;
    tables->hf_table = 1;
    tables->Process(nullptr);
    EXPECT_NEAR(tables->gains[1000], 1.57f, 1e-6f);
    tables->limit_to_unity = 1;
    tables->Process(nullptr);
    EXPECT_EQ(tables->gains[1000], 1.0f);
    // flat_above_hz: held above the frequency; at Nyquist nothing changes.
    auto held = make<false, false>(true, 48000.0f, 11, work);
    held->flat_above_hz = 24000.0f;
    held->Process(nullptr);
    auto plain = make<false, false>(true, 48000.0f, 11, work);
    plain->Process(nullptr);
    for (int k = 0; k <= 1024; ++k) ASSERT_EQ(held->gains[k], plain->gains[k]);
    held->flat_above_hz = 10000.0f;
    held->Process(nullptr);
    const int j = int(10000.0f / 48000.0f * 2048.0f);
    for (int k = j + 1; k <= 1024; ++k) ASSERT_EQ(held->gains[k], held->gains[j + 1]);
    EXPECT_GT(held->gains[j + 1], plain->gains[j]);
    EXPECT_LT(held->gains[j + 1], plain->gains[j + 1] + 1e-6f);
    free_fft_work_buffer(work);
}

TEST(EmphasisDesign, RunMultipliesTheStereoBinsAndCompensatesOnlyWhenAsked) {
    FftUser fft;
    uint8_t* work = alloc_fft_work_buffer();
    auto e = make<false, false>(true, 48000.0f, 10, work);
    std::vector<float> spectrum(2 * 1024 + 4, 100.0f);
    e->Run(spectrum.data());
    for (int k = 0; k < 512; ++k)
        for (int i = 0; i < 4; ++i) ASSERT_EQ(spectrum[4 * k + i], 100.0f * e->gains[k]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(spectrum[4 * 512 + i], 100.0f);  // Nyquist untouched
    // A few strong peaks in 300 to 1,500 Hz lower the channel, never below 1 - a.
    e->mode = 2;
    e->level_compensation = 0.5f;
    std::vector<float> peaks(2 * 1024 + 4, 10.0f);
    for (const int k : {10, 20, 25}) peaks[4 * k] = peaks[4 * k + 2] = 100000.0f;
    e->Run(peaks.data());
    EXPECT_LT(peaks[4 * 100], 10.0f);
    EXPECT_GE(peaks[4 * 100], 5.0f - 1e-4f);
    free_fft_work_buffer(work);
}

}  // namespace
