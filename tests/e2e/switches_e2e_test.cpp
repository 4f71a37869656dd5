// Every switch does what it says: the real JACK edition on a private dummy server, a settings file
// that switches a block on over the factory state (a file is read over the factory state), a
// tone or noise made here, and the output measured from outside against a run on the same file
// without the block. Each row of the table names what its block must do; no output of the table
// falls below -30 LUFS or has a sample at full scale. Rows that measure a block's own law switch
// the level riders ahead of it off (the AGC levels a 20 dB step before the post-AGC compressor
// or the wideband compressors could see it, lifts a quiet passage before the low level boost
// could, and with the multiband compressor reshapes the harmonics and tones the phase blocks
// are measured on).
//
// Two tests of the settings file beside the table: a two-line file gives the factory sound (as
// close to a run without a file as two runs without a file are to each other), and a file of bad
// values (NaN, infinite, empty, no number, a word for a switch) keeps the factory sound within
// 1 LU and says each bad line once with its number.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "support/test_support.h"

// Every run of the table and of the two files starts the program twice, 6 to 12 s each.
ORLAVEX_FILE_LABELS("e2e jack long");

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
using Stereo = std::vector<std::vector<float>>;

// ---- signals ---------------------------------------------------------------------------------

Stereo both(const std::vector<float>& x) { return Stereo{x, x}; }

double db_of(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }
double level_of(double db) { return std::pow(10.0, db / 20.0); }

// Noise with a pink-like fall (white noise through one-pole low-passes at 300, 1,500 and 7,000 Hz,
// plus a little of itself), scaled to an RMS of 1. Fixed seed.
std::vector<float> programme_noise(int frames, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    const double a[3] = {std::exp(-2.0 * kPi * 300.0 / kRate), std::exp(-2.0 * kPi * 1500.0 / kRate),
                         std::exp(-2.0 * kPi * 7000.0 / kRate)};
    double s[3] = {0, 0, 0};
    std::vector<double> x(static_cast<size_t>(frames), 0.0);
    double e = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double w = g(rng);
        for (int k = 0; k < 3; ++k) s[k] = a[k] * s[k] + (1.0 - a[k]) * w;
        x[size_t(i)] = 4.0 * s[0] + 1.5 * s[1] + 0.7 * s[2] + 0.05 * w;
        e += x[size_t(i)] * x[size_t(i)];
    }
    const double k = 1.0 / std::sqrt(e / frames);
    std::vector<float> out(static_cast<size_t>(frames), 0.0f);
    for (int i = 0; i < frames; ++i) out[size_t(i)] = static_cast<float>(k * x[size_t(i)]);
    return out;
}

// Noise at levels (dBFS RMS) for the seconds given, one part after the other.
std::vector<float> noise_parts(const std::vector<std::pair<double, double>>& parts, unsigned seed) {
    int frames = 0;
    for (const auto& p : parts) frames += int(p.second * kRate);
    std::vector<float> x = programme_noise(frames, seed);
    int at = 0;
    for (const auto& p : parts) {
        const int n = int(p.second * kRate);
        for (int i = at; i < at + n; ++i) x[size_t(i)] *= float(level_of(p.first));
        at += n;
    }
    return x;
}

// Tones (frequency, peak) added, for the seconds given.
std::vector<float> tones(const std::vector<std::pair<double, double>>& hzAndPeak, double seconds) {
    const int frames = int(seconds * kRate);
    std::vector<float> x(static_cast<size_t>(frames), 0.0f);
    for (int i = 0; i < frames; ++i) {
        double v = 0.0;
        for (const auto& [hz, peak] : hzAndPeak) v += peak * std::sin(2.0 * kPi * hz * i / kRate);
        x[size_t(i)] = static_cast<float>(v);
    }
    return x;
}

// ---- measures --------------------------------------------------------------------------------

size_t at_s(double s) { return static_cast<size_t>(s * kRate); }

double rms_db(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i) e += double(x[i]) * x[i];
    return 10.0 * std::log10(e / double(std::max<size_t>(to - from, 1)) + 1e-30);
}

// Peak over RMS (dB) over [from, to).
double crest_db(const std::vector<float>& x, size_t from, size_t to) {
    double peak = 0.0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, double(std::fabs(x[i])));
    return db_of(peak) - rms_db(x, from, to);
}

// Integrated loudness (LUFS) of both channels over [from, to).
double lufs(const Stereo& x, size_t from, size_t to) {
    ebur128_state* st = ebur128_init(2, kRate, EBUR128_MODE_I);
    if (!st) return -HUGE_VAL;
    to = std::min({to, x[0].size(), x[1].size()});
    std::vector<float> inter;
    inter.reserve(2 * (to - from));
    for (size_t i = from; i < to; ++i) inter.push_back(x[0][i]), inter.push_back(x[1][i]);
    ebur128_add_frames_float(st, inter.data(), to - from);
    double l = -HUGE_VAL;
    ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

// Samples of both channels at full scale: within one 16-bit step of it, or over it.
int full_scale_samples(const Stereo& x) {
    int n = 0;
    for (const auto& ch : x)
        for (float v : ch) n += std::fabs(v) >= 1.0f - 1.0f / 32768.0f;
    return n;
}

double peak_of(const Stereo& x) {
    double p = 0.0;
    for (const auto& ch : x)
        for (float v : ch) p = std::max(p, double(std::fabs(v)));
    return p;
}

// The phase (radians) of a tone in x over [from, to): its DFT bin under a Hann window.
double tone_phase(const std::vector<float>& x, size_t from, size_t to, double hz) {
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i - from) / double(to - from));
        const double p = 2.0 * kPi * hz * double(i) / kRate;
        re += w * x[i] * std::cos(p);
        im -= w * x[i] * std::sin(p);
    }
    return std::atan2(im, re);
}

// The group delay (ms) of the output against the input between two close tones f and f + 400 Hz:
// the pair's phase difference over 2 pi times 400 Hz, folded into one period (2.5 ms).
double pair_delay_ms(const std::vector<float>& in, const std::vector<float>& out, double f, size_t from, size_t to) {
    const double dIn = tone_phase(in, from, to, f + 400.0) - tone_phase(in, from, to, f);
    const double dOut = tone_phase(out, from, to, f + 400.0) - tone_phase(out, from, to, f);
    return std::remainder(-(dOut - dIn), 2.0 * kPi) / (2.0 * kPi * 400.0) * 1000.0;
}

// ---- the program -----------------------------------------------------------------------------

// What a run gave: the Normal output (or the low-latency output), what the program said and the
// settings file its quit wrote.
struct Heard {
    Stereo out;
    std::string err;
    std::string saved;
};

class SwitchesRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // Plays signal through the program started on settings (the factory state when empty) and
    // records the Normal output, or the low-latency output with lowLatency. One server serves
    // every run of a test (a test process's JACK library reaches only its first server).
    Heard Play(const std::string& settings, const Stereo& signal, bool lowLatency = false) {
        Heard h;
        const int frames = static_cast<int>(signal[0].size());
        run.probe.reset();
        const std::string file = run.dir.file(std::string(".") + e2e::kJackName + ".rc");
        std::remove(file.c_str());
        const ::testing::AssertionResult started = run.Start(kRate, 256, frames, settings, lowLatency ? 4 : 0);
        EXPECT_TRUE(started);
        if (!started) return h;
        EXPECT_TRUE(run.WaitConnected());
        EXPECT_TRUE(lowLatency ? run.ConnectProbe("low_l", "low_r") : run.ConnectProbe());
        run.probe->Play(signal);
        run.WatchRecording(frames, frames, std::chrono::seconds(frames / kRate + 30));
        EXPECT_TRUE(run.program.Alive()) << run.program.Err();
        EXPECT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        run.QuitAndCheck();
        h.err = run.program.Err();
        h.saved = testsupport::read_file(file);
        EXPECT_EQ(e2e::overrun_lines(run.program.Out() + h.err), "") << h.err;
        h.out = Stereo{run.probe->Record(0), run.probe->Record(1)};
        return h;
    }
    e2e::JackEditionRun run;
};

// ---- the table -------------------------------------------------------------------------------

// The two outputs of a row (with its block and without it) and its input.
struct Runs {
    const Stereo& in;
    const Heard& with;
    const Heard& without;
};

struct SwitchRow {
    const char* name;
    std::string settings;   // over the factory state
    std::string reference;  // the same without the block
    std::function<Stereo()> signal;
    bool lowLatency;
    // The row's own check of what its block does; prints its figures.
    std::function<void(const Runs&)> check;
};
void PrintTo(const SwitchRow& r, std::ostream* os) { *os << r.name; }

// The level riders ahead of the blocks that act on levels, off: the AGC and the first multiband
// compressor (both on in the factory state).
const std::string kNoRiders = "[Pre Compressor]\nEnabled=0\n[Multiband Compressor 3]\nEnabled=0\n";

// The main path's latency at period 256 in the factory state, and with the dadiruzadud on
// (frames; the figures README.md and the dadiruzadud's page give).
constexpr int kMainLatency = 9216;
constexpr int kDadiruzadudLatency = 12096;

// The phase equalizer's curve: 0 ms below 4.3 kHz, ms from there on (its 256 points, named by
// frequency as a saved file names them).
std::string delay_curve(double ms) {
    std::string lines;
    for (int k = 0; k < 256; ++k) {
        const double f = 10.0 * std::pow(2400.0, k / 256.0);
        char line[80];
        if (f < 20.0)
            std::snprintf(line, sizeof line, "PEQ %.1f Hz=%g\n", f, f >= 4300.0 ? ms : 0.0);
        else
            std::snprintf(line, sizeof line, "PEQ %.0f Hz=%g\n", f, f >= 4300.0 ? ms : 0.0);
        lines += line;
    }
    return lines;
}

// A 200 Hz sawtooth at 0.1 of full scale.
Stereo sawtooth() {
    std::vector<float> x(at_s(6.0));
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(0.1 * (2.0 * std::fmod(200.0 * double(i) / kRate, 1.0) - 1.0));
    return both(x);
}

// A 1 kHz tone at peak a dBFS up to `at` seconds and b dBFS after, for `seconds`.
Stereo tone_step(double a, double b, double at, double seconds) {
    std::vector<float> x = tones({{1000, 1.0}}, seconds);
    for (size_t i = 0; i < x.size(); ++i) x[i] *= float(i < at_s(at) ? level_of(a) : level_of(b));
    return both(x);
}

// -60 dBFS noise with a -7 dBFS peak 1 kHz tone burst of 1 s every 4 s, for 12 s.
Stereo gated_bursts() {
    const int frames = 12 * kRate;
    const std::vector<float> noise = programme_noise(frames, 13);
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const bool burst = i % (4 * kRate) < kRate;
        x[size_t(i)] = float(level_of(-60.0) * noise[size_t(i)] +
                             (burst ? level_of(-7.0) * std::sin(2.0 * kPi * 1000.0 * i / kRate) : 0.0));
    }
    return both(x);
}

// Noise bursts of uneven lengths (-14 dBFS, with -40 dBFS between them): an envelope with one
// best match.
Stereo uneven_bursts() {
    std::vector<float> x = programme_noise(6 * kRate, 16);
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> len(kRate / 20, kRate / 3);
    bool on = true;
    for (size_t i = 0, next = 0; i < x.size(); ++i) {
        if (i == next) on = !on, next += size_t(len(rng));
        x[i] *= float(on ? level_of(-14.0) : level_of(-40.0));
    }
    return both(x);
}

// The level difference (dB) of the two outputs' left channels over [a, b) seconds.
double gain_db(const Runs& x, double a, double b) {
    return rms_db(x.with.out[0], at_s(a), at_s(b)) - rms_db(x.without.out[0], at_s(a), at_s(b));
}

void check_post_agc(const Runs& x) {
    const auto step = [](const Stereo& s) { return rms_db(s[0], at_s(6.0), at_s(8.0)) - rms_db(s[0], at_s(2.0), at_s(4.0)); };
    const double with = step(x.with.out), without = step(x.without.out), quiet = gain_db(x, 2.0, 4.0);
    std::printf("20 dB step: %.2f dB with the compressor, %.2f dB without; quiet part %+.2f dB\n", with, without, quiet);
    EXPECT_LE(with, without - 3.0);
    EXPECT_NEAR(quiet, 0.0, 3.0);
}

void check_rotator(const Runs& x) {
    const double with = crest_db(x.with.out[0], at_s(3.0), at_s(6.0));
    const double without = crest_db(x.without.out[0], at_s(3.0), at_s(6.0));
    std::printf("sawtooth peak over RMS: %.2f dB with the rotator, %.2f dB without\n", with, without);
    EXPECT_GE(std::fabs(with - without), 1.5);
}

void check_phase_equalizer(const Runs& x) {
    const auto shift = [&](const Heard& h) {
        return pair_delay_ms(x.in[0], h.out[0], 11800.0, at_s(3.0), at_s(5.0)) -
               pair_delay_ms(x.in[0], h.out[0], 700.0, at_s(3.0), at_s(5.0));
    };
    // Folded into one period of the pairs' 400 Hz spacing, 0 to 2.5 ms.
    double moved = std::fmod(shift(x.with) - shift(x.without), 2.5);
    if (moved < 0.0) moved += 2.5;
    std::printf("12 kHz against 700 Hz: the equalizer moves the group delay by %.3f ms\n", moved);
    EXPECT_NEAR(moved, 2.0, 0.05);
}

void check_wideband(const Runs& x, const char* type) {
    const auto step = [](const Stereo& s) { return rms_db(s[0], at_s(5.0), at_s(6.0)) - rms_db(s[0], at_s(2.0), at_s(3.0)); };
    std::printf("10 dB step, type %s: %.2f dB with the compressor, %.2f dB without\n", type, step(x.with.out),
                step(x.without.out));
    EXPECT_LE(step(x.with.out), 5.0);
    EXPECT_NEAR(step(x.without.out), 10.0, 1.0);
    EXPECT_NE(x.with.saved.find(std::string("Compressor Type=") + type + "\n"), std::string::npos);
}

void check_old_wideband(const Runs& x) {
    const double quiet = gain_db(x, 2.5, 4.0), loud = gain_db(x, 6.5, 8.0);
    std::printf("old wideband compressor: quiet tone %+.2f dB, loud tone %+.2f dB\n", quiet, loud);
    EXPECT_NEAR(quiet, db_of(1.5), 0.5);
    EXPECT_LE(loud, 2.0);
}

// The loud passage's last 2 s, and the quiet one's last 2 s (the boost rises 10 dB in 2.6 s).
void check_low_level_boost(const Runs& x) {
    const double loud = gain_db(x, 2.0, 4.0), quiet = gain_db(x, 10.0, 12.0);
    std::printf("low level boost: -10 dBFS passage %+.2f dB, -40 dBFS passage %+.2f dB\n", loud, quiet);
    EXPECT_NEAR(loud, 0.0, 1.0);
    EXPECT_GE(quiet, 6.0);
}

// The pauses' last 1.3 s (the band gains come back after a burst at their release rates, the
// slowest of the bands the tone reaches within 0.3 s) and the bursts' middles, past the
// latency.
void check_noise_gate(const Runs& x) {
    double pause = 0.0, burst = 0.0;
    for (int c = 0; c < 3; ++c) {
        pause += gain_db(x, 4.0 * c + 2.6, 4.0 * c + 3.9) / 3.0;
        burst += gain_db(x, 4.0 * c + 0.4, 4.0 * c + 0.9) / 3.0;
    }
    std::printf("noise gate: pauses %+.2f dB, bursts %+.2f dB\n", pause, burst);
    EXPECT_LE(pause, -18.0);
    EXPECT_NEAR(burst, 0.0, 1.0);
    EXPECT_EQ(x.with.err.find("outside its range"), std::string::npos) << x.with.err;
}

void check_advanced_clipper(const Runs& x) {
    double diff = 0.0, ref = 0.0;
    for (size_t i = at_s(2.0); i < at_s(6.0); ++i) {
        const double d = double(x.with.out[0][i]) - x.without.out[0][i];
        diff += d * d, ref += double(x.without.out[0][i]) * x.without.out[0][i];
    }
    std::printf("advanced clipper: peak %.3f, its change %.1f dB under the output\n", peak_of(x.with.out),
                10.0 * std::log10(ref / std::max(diff, 1e-30)));
    EXPECT_GT(diff, 1e-4 * ref) << "the clipper changes the output";
}

void check_low_latency(const Runs& x) {
    std::printf("low-latency output: peak %.4f of full scale\n", peak_of(x.with.out));
    // Its ceiling, -1 dBFS, and the output's 16-bit step.
    EXPECT_LE(peak_of(x.with.out), level_of(-1.0) + 1.0 / 32768.0);
    EXPECT_GT(rms_db(x.with.out[0], at_s(2.0), at_s(6.0)), -40.0) << "the output plays";
}

void check_dadiruzadud(const Runs& x) {
    const int with = e2e::envelope_lag(x.in[0], x.with.out[0], 16384);
    const int without = e2e::envelope_lag(x.in[0], x.without.out[0], 16384);
    std::printf("main latency: %d frames with the dadiruzadud, %d without\n", with, without);
    EXPECT_EQ(without, kMainLatency);
    EXPECT_EQ(with, kDadiruzadudLatency);
}

std::vector<SwitchRow> rows() {
    std::string gate = "[Noise Gate]\nEnabled=1\nNoise level=10\n";
    for (int b = 1; b <= 7; ++b) gate += "Relative noise gate level - Band " + std::to_string(b) + "=10\n";
    const auto wideband = [](const char* type) {
        return kNoRiders + "[Singleband Compressor 2]\nEnabled=1\nCompressor Type=" + type +
               "\nRatio=4\nThreshold level=6538\nSingleband Drive=4\nOutput Level=0.25\nFeedback=0\nKnee=0\n";
    };
    const auto hot = [](unsigned seed) { return [seed] { return both(noise_parts({{-3.0, 6.0}}, seed)); }; };
    return {
        // The post-AGC compressor (its threshold relative to the AGC's target, ratio 10) takes a
        // 20 dB step down by at least 3 dB and leaves the quiet part, under its threshold, within
        // 3 dB.
        {"PostAgcCompressor", kNoRiders + "[Post Agc Compressor]\nEnabled=1\nRelative threshold level=0.09\nRatio=10\n",
         kNoRiders, [] { return both(noise_parts({{-32.0, 4.0}, {-12.0, 4.0}}, 11)); }, false, check_post_agc},
        // The phase rotator turns a sawtooth's harmonics against each other: its peak over its
        // RMS moves by at least 1.5 dB (the AGC and the multiband compressor, off here, would
        // ride its level and reshape its harmonics first).
        {"PhaseRotator", kNoRiders + "[Phase Rotator]\nEnabled=1\n", kNoRiders, sawtooth, false, check_rotator},
        // The phase equalizer delays what lies above 4.3 kHz by the curve's 2 ms against what lies
        // below: the group delay of a tone pair at 12 kHz against a pair at 700 Hz moves by 2 ms
        // (0.05 ms: the taper of the impulse's window and the taps' one-sample grid).
        {"PhaseEqualizer", kNoRiders + "[Phase Equalizer]\nEnabled=1\n" + delay_curve(2.0), kNoRiders,
         [] { return both(tones({{700, 0.03}, {1100, 0.03}, {11800, 0.03}, {12200, 0.03}}, 6.0)); }, false,
         check_phase_equalizer},
        // The wideband compressor in both its types: a 10 dB step of a tone, driven 12 dB into a
        // threshold 20 dB under its upper level at 4 : 1 (and its output level 12 dB down again),
        // comes out at most 5 dB high; the saved file names the type, one of its options.
        {"WidebandCompressorNew", wideband("New"), kNoRiders, [] { return tone_step(-16.0, -6.0, 3.0, 6.0); }, false,
         [](const Runs& x) { check_wideband(x, "New"); }},
        {"WidebandCompressorOld", wideband("Old"), kNoRiders, [] { return tone_step(-16.0, -6.0, 3.0, 6.0); }, false,
         [](const Runs& x) { check_wideband(x, "Old"); }},
        // The old wideband compressor rides a quiet tone up to its maximum volume (1.5, +3.5 dB)
        // and takes a tone near full scale back towards full scale: that one gains at most 2 dB.
        {"OldWidebandCompressor", kNoRiders + "[Singleband Compressor]\nEnabled=1\n", kNoRiders,
         [] { return tone_step(-24.0, -1.0, 4.0, 8.0); }, false, check_old_wideband},
        // The low level boost raises a -40 dBFS passage by at least 6 dB and leaves a -10 dBFS one
        // within 1 dB.
        {"LowLevelBoost", kNoRiders + "[Low Level Boost]\nEnabled=1\n", kNoRiders,
         [] { return both(noise_parts({{-10.0, 4.0}, {-40.0, 8.0}}, 12)); }, false, check_low_level_boost},
        // The noise gate at its range's ends (taken as they are) takes -60 dBFS noise pauses
        // between tone bursts down by at least 18 dB, the depth of its band meters' range, and
        // leaves the bursts within 1 dB.
        {"NoiseGate", gate, "", gated_bursts, false, check_noise_gate},
        // The advanced clipper on a hot input (noise 6 dB over full scale at its peaks) changes
        // the output and leaves no sample at full scale (the table's own check).
        {"AdvancedClipper", "[Common]\nExtra loudness - Enabled=1\n", "", hot(14), false, check_advanced_clipper},
        // The low-latency output, which has neither clippers nor the hard limiter, on a hot input
        // at its factory volume and at full volume: its safety limiter holds it at -1 dBFS.
        {"LowLatencyOutput", "[Low latency output]\nEnabled=1\n", "[Low latency output]\nEnabled=1\n", hot(15), true,
         check_low_latency},
        {"LowLatencyOutputAtFullVolume", "[Low latency output]\nEnabled=1\nVolume=1\n",
         "[Low latency output]\nEnabled=1\n", hot(15), true, check_low_latency},
        // The dadiruzadud moves the main path's latency from 9,216 to 12,096 frames, as its page
        // and README.md say.
        {"Dadiruzadud", "[Dadiruzadud]\nEnabled=1\n", "", uneven_bursts, false, check_dadiruzadud},
    };
}

class SwitchTable : public SwitchesRun, public ::testing::WithParamInterface<SwitchRow> {};

TEST_P(SwitchTable, TheBlockDoesWhatItsSwitchSays) {
    const SwitchRow& row = GetParam();
    const Stereo in = row.signal();
    const Heard with = Play(row.settings, in, row.lowLatency);
    if (HasFailure()) return;
    const Heard without = Play(row.reference, in, row.lowLatency);
    if (HasFailure()) return;
    ASSERT_EQ(with.out[0].size(), in[0].size());
    ASSERT_EQ(without.out[0].size(), in[0].size());
    row.check(Runs{in, with, without});
    // Every output of the table: heard, and under full scale.
    const double l = lufs(with.out, at_s(1.0), in[0].size());
    std::printf("%s: %.1f LUFS, peak %.4f, %d samples at full scale\n", row.name, l, peak_of(with.out),
                full_scale_samples(with.out));
    EXPECT_GE(l, -30.0);
    EXPECT_EQ(full_scale_samples(with.out), 0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, SwitchTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<SwitchRow>& info) { return std::string(info.param.name); });

// ---- the settings file -----------------------------------------------------------------------

// The programme of the settings-file runs: noise at -20 dBFS RMS with a step to -30 and back.
Stereo factory_programme() { return both(noise_parts({{-20.0, 3.0}, {-30.0, 2.0}, {-20.0, 3.0}}, 21)); }

// A two-line file (the RDS PS alone) is read over the factory state: its output is the factory
// output, as close to a run without a file as a second run without a file is (the bound is twice
// that run-to-run difference, the sum of two runs' deviations, or 0.05 LU if more: the spread of
// the integrated loudness of 7 s of noise over its 400 ms gating blocks).
TEST_F(SwitchesRun, ATwoLineFileSoundsLikeNoFile) {
    const Stereo in = factory_programme();
    const Heard a = Play("", in);
    const Heard b = Play("", in);
    const Heard two = Play("[FM Transmitter]\nRDS PS text=ORLAVEX\n", in);
    if (HasFailure()) return;
    const size_t from = at_s(1.0), to = in[0].size();
    const double la = lufs(a.out, from, to), lb = lufs(b.out, from, to), l2 = lufs(two.out, from, to);
    const double bound = 2.0 * std::max(std::fabs(lb - la), 0.05);
    std::printf("no file %.2f LUFS, again %.2f LUFS, two-line file %.2f LUFS (bound %.2f LU)\n", la, lb, l2, bound);
    EXPECT_NEAR(l2, la, bound);
    EXPECT_NE(two.saved.find("RDS PS text=ORLAVEX\n"), std::string::npos);
    EXPECT_NE(two.saved.find("[Pre Compressor]\nAGC Type=AGC 1\nEnabled=1\n"), std::string::npos)
        << "the saved file holds the factory state it ran on";
}

// Each bad value keeps the factory value: the sound stays the factory sound within 1 LU, and the
// program says the line once with its number.
TEST_F(SwitchesRun, BadValuesKeepTheFactorySound) {
    const Stereo in = factory_programme();
    const Heard factory = Play("", in);
    if (HasFailure()) return;
    const size_t from = at_s(1.0), to = in[0].size();
    const double reference = lufs(factory.out, from, to);
    struct Bad {
        const char* file;
        const char* said;  // the start of the program's line about it
    };
    const Bad bad[] = {
        {"[Pre Compressor]\nDrive=inf\n", "line 2: \"Drive\" in [Pre Compressor]: \"inf\" is no value"},
        {"[Pre Compressor]\nDrive=nan\n", "line 2: \"Drive\" in [Pre Compressor]: \"nan\" is no value"},
        {"[Pre Compressor]\nEnabled=\n", "line 2: \"Enabled\" in [Pre Compressor]: \"\" is no value"},
        {"[Final Limiter]\nPre-amp=\n", "line 2: \"Pre-amp\" in [Final Limiter]: \"\" is no value"},
        {"[Multiband Compressor 3]\nDrive=loud\n", "line 2: \"Drive\" in [Multiband Compressor 3]: \"loud\" is no value"},
        {"[Common]\nHard limit output=yes\n", "line 2: \"Hard limit output\" in [Common]: \"yes\" is no value"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.file);
        const Heard h = Play(b.file, in);
        if (HasFailure()) return;
        const double l = lufs(h.out, from, to);
        std::printf("%s-> %.2f LUFS (factory %.2f LUFS)\n", b.file, l, reference);
        EXPECT_NEAR(l, reference, 1.0);
        EXPECT_NE(h.err.find(b.said), std::string::npos) << h.err;
        EXPECT_EQ(h.err.find(b.said), h.err.rfind(b.said)) << "said twice: " << h.err;
        EXPECT_EQ(full_scale_samples(h.out), 0);
    }
}

}  // namespace
