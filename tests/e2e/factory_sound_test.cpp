// The factory sound judged by the ear's measures: the real executable with no settings file, as a
// station first starts it, against a private jackd with the dummy driver; signals made here go in
// and the Normal output is measured from outside (libebur128 for loudness, numpy through
// tests/e2e/factory_sound_meter.py for tone levels, octave bands and products):
// - a pause of -55 dBFS noise after speech gets at most 3 dB more gain than the speech got: the
//   gates of the AGC and of the multiband compressor hold their gains instead of pumping the
//   floor up;
// - 55 Hz bursts under a steady 1 kHz tone leave the tone's level within 1.5 dB: the bass neither
//   ducks the mids through the multiband compressor nor through the clippers and limiters;
// - music (chords, drums, hats) keeps the long-term level of each octave band from 125 Hz to
//   12 kHz within 3 dB of the input's once both are loudness-matched;
// - steady tones at 5, 9 and 13 kHz leave every product that is no harmonic of the tone at least
//   70 dB under it, at the level the factory chain gives them and driven 6 dB into the final
//   clipper (the blocks before it switched off, so that the input level sets the drive).
// Every run also keeps the output ceiling and reports no lost audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "platform/fft.h"
#include "programme_meters.h"
#include "support/float_rows.h"
#include "support/programme_material.h"
#include "support/test_support.h"

// Each case plays its programme through the program on its own JACK server for many seconds.
ORLAVEX_FILE_LABELS("e2e jack long");

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
// The factory output ceiling (0.75 of full scale), with the float rounding of the hard limiter's
// gain and of the overlap-add of its frames (a few parts in 10^7) well inside the 10^-5 given.
constexpr float kOutputCeiling = 0.75f * 1.00001f;

double db_of(double x) { return 20.0 * std::log10(std::max(x, 1e-30)); }

void scale_to_peak(std::vector<float>& x, float peak) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    if (p > 0.0f)
        for (float& v : x) v *= peak / p;
}

// Noise with the long-term spectrum of x (frames of 16384 points with random phases, added with
// a sine window at half-frame steps, so that their powers add to a constant), frames long, at
// rmsDb dBFS RMS.
std::vector<float> shaped_noise(const std::vector<float>& x, size_t frames, double rmsDb, unsigned seed) {
    constexpr int kOrder = 14, kN = 1 << kOrder;
    FftSpec* transform = fft_spec_create(kOrder);
    std::vector<float> out(frames, 0.0f);
    if (!transform) return out;
    std::vector<float> buf(kN + 2), power(kN / 2 + 1, 0.0f), win(kN);
    for (int i = 0; i < kN; ++i) win[i] = float(std::sin(kPi * (i + 0.5) / kN));
    int count = 0;
    for (size_t at = 0; at + kN <= x.size(); at += kN / 2, ++count) {
        for (int i = 0; i < kN; ++i) buf[i] = x[at + i] * win[i];
        fft_forward(transform, buf.data(), buf.data(), nullptr);
        for (int k = 0; k <= kN / 2; ++k) power[k] += buf[2 * k] * buf[2 * k] + buf[2 * k + 1] * buf[2 * k + 1];
    }
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> phase(0.0f, float(2.0 * kPi));
    for (size_t at = 0; at < frames; at += kN / 2) {
        for (int k = 0; k <= kN / 2; ++k) {
            const float a = std::sqrt(power[k] / float(std::max(count, 1))), p = phase(rng);
            buf[2 * k] = a * std::cos(p);
            buf[2 * k + 1] = k == 0 || k == kN / 2 ? 0.0f : a * std::sin(p);
        }
        fft_inverse(transform, buf.data(), buf.data(), nullptr);
        for (int i = 0; i < kN && at + i < frames; ++i) out[at + i] += buf[i] * win[i];
    }
    fft_spec_free(transform);
    double e = 0.0;
    for (float v : out) e += double(v) * v;
    const double g = std::pow(10.0, rmsDb / 20.0) / std::sqrt(e / double(std::max<size_t>(frames, 1)) + 1e-300);
    for (float& v : out) v = float(v * g);
    return out;
}

// A second-order low-pass (Butterworth, bilinear) over x in place.
void low_pass(std::vector<float>& x, double hz) {
    const double w = std::tan(kPi * hz / kRate), q = std::sqrt(2.0), n = 1.0 / (1.0 + q * w + w * w);
    const double b0 = w * w * n, b1 = 2.0 * b0, a1 = 2.0 * (w * w - 1.0) * n, a2 = (1.0 - q * w + w * w) * n;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& v : x) {
        const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = float(y);
    }
}

// Music-like material with a spectrum like a pop mix's (each octave from 125 Hz to 4 kHz a few dB
// under the one below, the highs 15 dB under the mids): bright saw-like chords (harmonics falling
// as 1/k, and faster above 3 kHz) changing every 2 s, a kick every 500 ms, a snare of low-passed
// pink noise between the kicks and a hi-hat of differentiated white noise every 125 ms. Peaks at
// half of full scale.
std::vector<float> music(double seconds) {
    const size_t n = size_t(seconds * kRate);
    std::vector<float> out(n, 0.0f);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * kPi);
    const double roots[4] = {110.0, 98.0, 87.31, 130.81};
    const double intervals[4] = {1.0, 1.26, 1.5, 2.0};
    for (size_t c = 0; c * 2 * kRate < n; ++c) {
        const size_t a = c * 2 * kRate, b = std::min(n, a + 2 * kRate);
        for (double iv : intervals) {
            const double f0 = roots[c % 4] * iv;
            for (int k = 1; k * f0 <= 12000.0; ++k) {
                const double f = k * f0, amp = 0.05 / k / std::sqrt(1.0 + (f / 3000.0) * (f / 3000.0)), ph = phase(rng);
                for (size_t i = a; i < b; ++i) {
                    const double t = double(i - a) / kRate;
                    const double env = std::min(1.0, t / 0.02) * (0.4 + 0.6 * std::exp(-t * 1.5));
                    out[i] += float(amp * env * std::sin(2.0 * kPi * f * t + ph));
                }
            }
        }
    }
    std::vector<float> snare(n);
    std::mt19937 pinkGen(6);
    std::normal_distribution<double> normal(0.0, 1.0);
    programme::pink_noise(pinkGen, normal, snare.data(), n);
    low_pass(snare, 4000.0);
    double e = 0.0;
    for (float v : snare) e += double(v) * v;
    const double snareScale = 1.0 / std::sqrt(e / double(n) + 1e-300);
    std::mt19937 hatGen(7);
    float previous = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const double tk = double(i % (kRate / 2)) / kRate;
        out[i] += float(0.16 * std::exp(-tk * 18.0) * std::sin(2.0 * kPi * (50.0 + 60.0 * std::exp(-tk * 30.0)) * tk));
        const double ts = double((i + kRate / 2) % kRate) / kRate;
        if (ts < 0.3) out[i] += float(0.25 * snareScale * snare[i] * std::exp(-ts * 25.0));
        const float white = float(normal(hatGen));
        const double th = double(i % (kRate / 8)) / kRate;
        out[i] += float(0.012 * (white - previous) * std::exp(-th * 60.0));
        previous = white;
    }
    scale_to_peak(out, 0.5f);
    return out;
}

class FactorySound : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        run.name = "orlavex_jack_sound";
        run.probeName = "sound_probe";
    }
    // Plays signal on both inputs of a program started with no settings file (or on settingsFile),
    // and a second of
    // silence after it, and records the Normal output (left in out[0], right in out[1]) once the
    // program quit in order. Every run keeps the ceiling and loses no audio.
    // A non-empty settingsFile is read over the factory state.
    void Play(const std::vector<float>& signal, const std::string& settingsFile = "") {
        const int frames = int(signal.size()) + kRate;
        std::vector<std::vector<float>> played(2, signal);
        for (auto& c : played) c.resize(size_t(frames), 0.0f);
        ASSERT_TRUE(run.Start(kRate, 256, frames, settingsFile));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe());
        run.probe->Play(played);
        run.WatchRecording(frames, frames, std::chrono::seconds(frames / kRate + 25));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        run.QuitAndCheck();
        const std::string both = run.program.Out() + run.program.Err();
        EXPECT_EQ(e2e::overrun_lines(both), "") << both;
        out[0] = run.probe->Record(0);
        out[1] = run.probe->Record(1);
        float peak = 0.0f;
        for (const auto& c : out)
            for (float v : c) peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.0f) << "the Normal output stayed silent";
        EXPECT_LE(peak, kOutputCeiling) << "the output passed its ceiling";
    }
    // The outside meter's lines for a command over the rows written to a file of the run's folder.
    std::string Meter(const std::string& command, std::initializer_list<const std::vector<float>*> rows, size_t from,
                      size_t to, const std::string& args = "") {
        const std::string path = run.dir.file(command + ".f32");
        if (!testsupport::write_float_rows(path, rows, from, to)) {
            ADD_FAILURE() << "the rows " << from << " to " << to << " could not be written";
            return "";
        }
        return testsupport::command_output("/usr/bin/python3 " + testsupport::source_file("tests/e2e/factory_sound_meter.py") +
                                           " " + command + " " + path + " " + std::to_string(kRate) + " " + args);
    }

    e2e::JackEditionRun run;
    std::vector<float> out[2];
};

// Speech with a noise floor at -55 dBFS under it, then 8 s of that floor alone. The floor has the
// speech's long-term spectrum (a room's or a microphone's floor under that voice), so that the
// multiband compressor's bands weigh it as they weigh the speech and the gains compare like with
// like. The speech's gain is its integrated loudness out over in; the pause's is the momentary
// loudness out over in, every 100 ms from its first full 400 ms on.
TEST_F(FactorySound, APauseAfterSpeechGetsAtMost3dBMoreGainThanTheSpeech) {
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    constexpr size_t kSpeech = 8 * kRate, kPause = 8 * kRate;
    std::vector<float> in = programme::speech(run.dir.path(), 8.0, 50, kRate);
    ASSERT_EQ(in.size(), kSpeech) << "espeak-ng made no speech";
    scale_to_peak(in, 0.5f);
    const std::vector<float> floor = shaped_noise(in, kSpeech + kPause, -55.0, 11);
    in.resize(kSpeech + kPause, 0.0f);
    for (size_t i = 0; i < in.size(); ++i) in[i] += floor[i];
    ASSERT_NO_FATAL_FAILURE(Play(in));
    const int lag = e2e::envelope_lag(in, out[0], kRate, kRate);
    ASSERT_LT(lag, kRate);
    const std::vector<float> o(out[0].begin() + lag, out[0].begin() + lag + long(in.size()));
    // The speech from its first second (the AGC's start) to half a second before its end.
    const double speechGain = e2e::measure_loudness(o, o, kRate, kSpeech - kRate / 2, kRate).integrated -
                              e2e::measure_loudness(in, in, kRate, kSpeech - kRate / 2, kRate).integrated;
    const e2e::Loudness mIn = e2e::measure_loudness(in, in, 0, in.size(), kRate);
    const e2e::Loudness mOut = e2e::measure_loudness(o, o, 0, o.size(), kRate);
    double worst = -HUGE_VAL;
    std::string gains;
    for (size_t k = (kSpeech + 4 * kRate / 10) / (kRate / 10); k < mIn.momentary.size() && k < mOut.momentary.size(); ++k) {
        const double g = mOut.momentary[k] - mIn.momentary[k];
        worst = std::max(worst, g);
        if (k % 10 == 0) gains += " " + std::to_string(int(std::lround(g * 10))) + "/10";
    }
    std::printf("speech gain %.2f dB; pause gains (dB, every second):%s; most %.2f dB, %.2f dB over the speech's\n",
                speechGain, gains.c_str(), worst, worst - speechGain);
    ASSERT_TRUE(std::isfinite(speechGain) && std::isfinite(worst));
    EXPECT_LE(worst - speechGain, 3.0) << "the pause got " << worst - speechGain << " dB more gain than the speech";
}

// A steady 1 kHz tone at -20 dBFS under 55 Hz bursts at -6 dBFS (250 ms on, 250 ms off, 10 ms
// raised-cosine edges): from 6 s on (the AGC settled) the tone's level in 100 ms windows varies by
// at most 1.5 dB. The meter's 100 ms Hann window leaves the bursts' own spectrum 60 dB and more
// under the tone at 1 kHz: on the input it reads a range under 0.1 dB.
TEST_F(FactorySound, BassBurstsLeaveASteadyToneWithin1Point5dB) {
    const size_t n = 12 * kRate;
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, p = std::fmod(t, 0.5);
        const double edge = p < 0.25 ? std::min({1.0, p / 0.01, (0.25 - p) / 0.01}) : 0.0;
        const double gate = 0.5 - 0.5 * std::cos(kPi * edge);
        in[i] = float(0.1 * std::sin(2.0 * kPi * 1000.0 * t) + 0.5 * gate * std::sin(2.0 * kPi * 55.0 * t));
    }
    ASSERT_NO_FATAL_FAILURE(Play(in));
    const size_t from = 6 * kRate, to = n - kRate / 2;
    const std::string inText = Meter("tone", {&in}, from, to, "1000");
    const std::string outText = Meter("tone", {&out[0]}, from, to, "1000");
    std::printf("tone level in: %s\ntone level out: %s", inText.c_str(), outText.c_str());
    EXPECT_LT(testsupport::keyed_value(inText, "RANGE"), 0.1) << inText;
    EXPECT_LE(testsupport::keyed_value(outText, "RANGE"), 1.5) << outText;
}

// Music: from 4 s on (the AGC settled) the output's long-term level in each octave band, less the
// difference of the integrated loudness out and in, stays within 3 dB of the input's from 125 Hz
// to 8 kHz, and in the 12 kHz octave too: the FM output's 15 kHz low-pass, which the Normal output
// shares (it is the de-emphasised FM signal), takes about 1.5 dB of that octave.
TEST_F(FactorySound, MusicKeepsEachOctaveWithin3dBOfTheInput) {
    const std::vector<float> in = music(12.0);
    ASSERT_NO_FATAL_FAILURE(Play(in));
    const int lag = e2e::envelope_lag(in, out[0], kRate, kRate);
    ASSERT_LT(lag, kRate);
    const std::vector<float> o(out[0].begin() + lag, out[0].begin() + lag + long(in.size()));
    const size_t from = 4 * kRate;
    const double loudness = e2e::measure_loudness(o, o, from, o.size(), kRate).integrated -
                            e2e::measure_loudness(in, in, from, in.size(), kRate).integrated;
    const std::string text = Meter("bands", {&in, &o}, from, in.size());
    std::printf("loudness out - in %.2f dB; octave levels out - in:\n%s", loudness, text.c_str());
    for (int fc : {125, 250, 500, 1000, 2000, 4000, 8000, 12000}) {
        const double d = testsupport::keyed_value(text, "BAND_" + std::to_string(fc)) - loudness;
        EXPECT_NEAR(d, 0.0, 3.0) << "the " << fc << " Hz octave";
    }
}

// Steady tones at 5, 9 and 13 kHz, 3 s each at -12 dBFS: the AGC and the multiband compressor
// bring each to one level whatever its input level, and the 50 us pre-emphasis lifts it before the
// final clipper and the hard limiter (13 kHz by 12.5 dB, to the output ceiling). Over 1.9 s from
// the second second of each, every component of the Normal output that is neither the tone nor a harmonic of it
// lies at least 70 dB under the tone. The window (Blackman-Harris over 91,200 samples) puts its
// side lobes 92 dB down.
TEST_F(FactorySound, HighTonesLeaveEveryOtherProductAtLeast70dBUnder) {
    const double tones[3] = {5000.0, 9000.0, 13000.0};
    const size_t each = 3 * kRate;
    std::vector<float> in(3 * each);
    for (size_t i = 0; i < in.size(); ++i) {
        const size_t k = i / each, j = i % each;
        const double edge = std::min({1.0, double(j) / (0.02 * kRate), double(each - j) / (0.02 * kRate)});
        in[i] = float(std::pow(10.0, -12.0 / 20.0) * edge * std::sin(2.0 * kPi * tones[k] * double(j) / kRate));
    }
    ASSERT_NO_FATAL_FAILURE(Play(in));
    const int lag = e2e::envelope_lag(in, out[0], kRate, kRate);
    ASSERT_LT(lag, kRate);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(tones[k]);
        const size_t from = size_t(lag) + k * each + kRate, to = from + 2 * kRate - kRate / 10;
        float peak = 0.0f;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(out[0][i]));
        const std::string text = Meter("products", {&out[0]}, from, to, std::to_string(int(tones[k])));
        std::printf("%.0f Hz: output peak %.2f dBFS; %s", tones[k], db_of(peak), text.c_str());
        EXPECT_LE(testsupport::keyed_value(text, "WORST"), -70.0) << text;
    }
}

// The same tones driven 6 dB into the final clipper. In the factory state the AGC and the
// multiband compressor bring a steady tone to one level whatever its input level (the run above:
// 5 and 9 kHz stay under the ceiling), so no input level drives the last stages that far; here a
// file over the factory state switches off every block before them and keeps the factory's final
// stages as they are: the simple clipper (its drive of 0.7; it clips at full scale) and the hard
// limiter with its ceiling of 0.75 of full scale. A first run at -20 dBFS finds each tone's gain
// through them where they do not act (the drive); the second plays each tone where that gain
// takes it to twice full scale, 6 dB into the clipper (8.5 dB over the ceiling). Every product
// that is no harmonic of the tone lies at least 70 dB under it, and the output keeps its ceiling.
TEST_F(FactorySound, HighTonesDriven6dBIntoTheFinalClipperLeaveEveryOtherProductAtLeast70dBUnder) {
    const double tones[3] = {5000.0, 9000.0, 13000.0};
    const std::string file = e2e::plain_settings("[Final Limiter]\nEnabled=1\nPre-amp=0.7\n[Common]\nHard limit output=1\n");
    const size_t each = 2 * kRate;
    auto signal = [&](const double* amplitude) {
        std::vector<float> x(3 * each);
        for (size_t i = 0; i < x.size(); ++i) {
            const size_t k = i / each, j = i % each;
            const double edge = std::min({1.0, double(j) / (0.02 * kRate), double(each - j) / (0.02 * kRate)});
            x[i] = float(amplitude[k] * edge * std::sin(2.0 * kPi * tones[k] * double(j) / kRate));
        }
        return x;
    };
    // The steady part of tone k in the record x, lag frames late: from 0.5 s to 1.9 s.
    auto steady = [&](int lag, size_t k) { return std::pair<size_t, size_t>(size_t(lag) + k * each + kRate / 2, size_t(lag) + k * each + 19 * kRate / 10); };
    const double quiet[3] = {0.1, 0.1, 0.1};
    const std::vector<float> low = signal(quiet);
    ASSERT_NO_FATAL_FAILURE(Play(low, file));
    const int lowLag = e2e::envelope_lag(low, out[0], kRate, kRate);
    ASSERT_LT(lowLag, kRate);
    double hot[3];
    for (size_t k = 0; k < 3; ++k) {
        const auto [from, to] = steady(lowLag, k);
        const std::string text = Meter("tone", {&out[0]}, from, to, std::to_string(int(tones[k])));
        const double gainDb = testsupport::keyed_value(text, "MAX") - db_of(quiet[k]);
        ASSERT_TRUE(std::isfinite(gainDb)) << text;
        // The tone at -20 dBFS passes unclipped: its level steady within 0.1 dB.
        EXPECT_LT(testsupport::keyed_value(text, "RANGE"), 0.1) << tones[k] << " Hz: " << text;
        hot[k] = 2.0 / std::pow(10.0, gainDb / 20.0);
        std::printf("%.0f Hz: gain %.2f dB where nothing clips; driven at %.2f dBFS\n", tones[k], gainDb, db_of(hot[k]));
    }
    // The probe of the first run leaves the graph first (the new one takes its name).
    run.probe.reset();
    const std::vector<float> in = signal(hot);
    ASSERT_NO_FATAL_FAILURE(Play(in, file));
    const int lag = e2e::envelope_lag(in, out[0], kRate, kRate);
    ASSERT_LT(lag, kRate);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(tones[k]);
        const auto [from, to] = steady(lag, k);
        float peak = 0.0f;
        for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(out[0][i]));
        const std::string text = Meter("products", {&out[0]}, from, to, std::to_string(int(tones[k])));
        std::printf("%.0f Hz 6 dB into the final clipper: output peak %.2f dBFS; %s", tones[k], db_of(peak), text.c_str());
        // Held at the ceiling, not under it: the tone was driven into the last stages.
        EXPECT_GT(peak, 0.75f * 0.89f) << "the tone did not reach the ceiling";
        EXPECT_LE(testsupport::keyed_value(text, "WORST"), -70.0) << text;
    }
}

}  // namespace
