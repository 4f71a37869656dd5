// The JACK edition with Vidodevez Eded switched on in its settings file: a 50 Hz tone at -12 dBFS,
// which carries no 100 Hz harmonic, comes out with its second harmonic within 40 dB of the
// fundamental; the same program without the switch adds far less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 48000;
constexpr double kAmplitude = 0.25118864315095801;  // -12 dBFS peak

// Level of the frequency f over x[from, to) (whole periods of both tones: a multiple of 960
// samples), as the magnitude of its Goertzel sum.
double tone_level(const std::vector<float>& x, double f, int from, int to) {
    const double w = 2.0 * M_PI * f / kRate;
    double re = 0.0, im = 0.0;
    for (int t = from; t < to; ++t) {
        re += double(x[size_t(t)]) * std::cos(w * (t - from));
        im -= double(x[size_t(t)]) * std::sin(w * (t - from));
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

// The second harmonic over the fundamental in dB, measured over the last two seconds of the
// program's Normal output; nothing (a level of 0) when the output stayed silent.
struct Ratio {
    double db = 0.0, fundamental = 0.0;
};
Ratio run_once(const std::string& settings, const std::vector<std::vector<float>>& programme, int frames) {
    Ratio r;
    const std::vector<float> out = e2e::play_through_normal_output(kRate, settings, programme, frames);
    if (out.size() < size_t(frames)) return r;
    const int to = (frames / 960) * 960, from = to - 2 * kRate;
    r.fundamental = tone_level(out, 50.0, from, to);
    const double h = tone_level(out, 100.0, from, to);
    if (r.fundamental > 0.0) r.db = 20.0 * std::log10(std::max(h, 1e-12) / r.fundamental);
    return r;
}

ORLAVEX_LABELS("long");
TEST(BassEffectsRun, VidodevezEdedFromTheSettingsFileAddsTheSecondHarmonic) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    const int frames = 5 * kRate;
    std::vector<std::vector<float>> programme(2, std::vector<float>(size_t(frames)));
    for (int i = 0; i < frames; ++i)
        programme[0][size_t(i)] = programme[1][size_t(i)] =
            static_cast<float>(kAmplitude * std::sin(2.0 * M_PI * 50.0 * i / kRate));
    const double inputDb = 20.0 * std::log10(std::max(tone_level(programme[0], 100.0, kRate, 3 * kRate), 1e-12) /
                                             tone_level(programme[0], 50.0, kRate, 3 * kRate));
    ASSERT_LT(inputDb, -90.0) << "the input carries no second harmonic";
    const Ratio off = run_once("", programme, frames);
    const Ratio on = run_once("[Orlavex]\n[Bassharlundzer]\nEnabled=1\n", programme, frames);
    if ((off.fundamental <= 0.0 || on.fundamental <= 0.0) && !e2e::audio_required())
        GTEST_SKIP() << "the Normal output stayed silent";
    ASSERT_GT(on.fundamental, 0.0);
    std::printf("Vidodevez Eded: second harmonic %.1f dB (off %.1f dB, input %.1f dB)\n", on.db, off.db, inputDb);
    EXPECT_GT(on.db, -40.0) << "the harmonic within 40 dB of the fundamental";
    EXPECT_LT(off.db, on.db - 10.0) << "the switch in the file makes the difference";
}

}  // namespace
