// The FM output of the factory state, judged from outside: the real executable with no settings
// file (as a station first starts it) against a private jackd with the dummy driver at a 192 kHz
// server rate, with six playback ports so that the FM output is routed (fm_l carries the
// composite). Its factory processing, stereo encoder, pilot and RDS encoder must be on air without
// a line of settings:
// - a tone on the left channel alone, then on the right alone, is decoded from the composite with
//   the pilot's phase as the only reference (tests/engine/multiplex/mpx_stereo_decode.py: the subcarrier at
//   twice the pilot phase) with at least 40 dB of separation either way; the pilot stands within
//   0.2 dB of the factory injection; the tests' RDS decoder reads the factory PI and PS with no
//   block errors once synchronised;
// - the test programme (speech over a music bed, level steps, a silence and a stereo part), at its
//   level and 20 dB hot (peaks far over full scale), keeps the composite's peaks within full
//   modulation, the band above the RDS subcarrier (60-96 kHz) at least 60 dB and the guard band
//   between the stereo sum and the pilot (15.5-18.5 kHz) at least 50 dB under the composite's
//   total power, the composite holds no run of exact zeros longer than 16 samples (the pilot never
//   stops, the silence included), and the program's resident memory stays flat within 2 MB once
//   warmed up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "fmrds/rds_render.h"
#include "jack_edition_run.h"
#include "support/float_rows.h"
#include "support/programme_material.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using testsupport::command_output;
using testsupport::keyed_value;
using testsupport::source_file;

constexpr int kRate = 192000;
constexpr double kTone = 1000.0;
constexpr double kToneLevel = 0.25;  // -12 dBFS
// The factory pilot injection, % of full modulation.
constexpr double kFactoryPilot = 9.0;
// Full modulation at the FM output's factory level is full scale of the port; the output's sample
// limit cuts whatever goes beyond, so a composite that reached it would be clipped there.
constexpr double kModulationLimit = 1.0;
// The factory RDS data: the PI the encoder sends when none is set, and the two texts of its PS
// sequence (the engine's factory settings).
constexpr unsigned kFactoryPi = 0xFFFF;
constexpr char kFactoryName[] = "Orlavex";
constexpr char kFactoryAddress[] = "www.orlavex.example";

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The composite's peak and the samples at the output's limit over [from, to).
// (and, for the record, the samples within 1 % and 5 % of it).
struct Peaks {
    double peak = 0.0;
    size_t atLimit = 0, within1 = 0, within5 = 0;
};
Peaks peaks(const std::vector<float>& mpx, size_t from, size_t to) {
    Peaks p;
    for (size_t i = from; i < to; ++i) {
        const double v = std::fabs(double(mpx[i]));
        p.peak = std::max(p.peak, v);
        if (v >= kModulationLimit) ++p.atLimit;
        if (v >= 0.99 * kModulationLimit) ++p.within1;
        if (v >= 0.95 * kModulationLimit) ++p.within5;
    }
    return p;
}

// The composite's power in two bands against its total (dB, negative: under the total), over
// [from, to): 60-96 kHz (above the RDS subcarrier's band) and 15.5-18.5 kHz (the guard band
// between the stereo sum and the pilot). Welch's average of periodograms of 16384 samples (11.7 Hz
// bins) under a four-term Blackman-Harris window: its side lobes lie 92 dB under the main lobe, so
// no line anywhere in the composite leaks into a band more than 92 dB under its own power (30 dB
// clear of the tightest bound), and its main lobe (4 bins either side, 47 Hz) keeps the pilot's
// power, 500 Hz from the guard band's edge, out of the guard band.
struct Bands {
    double high = 0.0, guard = 0.0;
    bool ok = false;
};
Bands bands(const std::vector<float>& mpx, size_t from, size_t to) {
    testsupport::TempDir dir;
    const std::string file = dir.file("mpx.f32");
    Bands b;
    if (!testsupport::write_float_rows(file, {&mpx}, from, to)) return b;
    const std::vector<double> v = testsupport::python_numbers(
        "import numpy as np\n"
        "from scipy import signal\n"
        "m = np.fromfile('" + file + "', dtype=np.float32).astype(np.float64)\n"
        "f, p = signal.welch(m, fs=" + std::to_string(kRate) + ", window='blackmanharris', nperseg=16384,\n"
        "                    noverlap=8192, detrend=False, scaling='spectrum')\n"
        "total = np.sum(p)\n"
        "def part(a, z):\n"
        "    return 10 * np.log10(max(np.sum(p[(f >= a) & (f <= z)]), 1e-300) / total)\n"
        "print(part(60000, 96000))\n"
        "print(part(15500, 18500))\n");
    if (v.size() != 2) return b;
    b.high = v[0];
    b.guard = v[1];
    b.ok = true;
    return b;
}

// The RDS decoder's reading of the composite [from, to): its output.
std::string decode_rds(const std::vector<float>& mpx, size_t from, size_t to) {
    testsupport::TempDir dir;
    const std::string wav = dir.file("mpx.wav");
    if (!rds_write_wav(wav.c_str(), mpx.data() + from, int(to - from), kRate)) return "";
    return command_output("/usr/bin/python3 " + source_file("tests/fmrds/rds_decode.py") + " mpx " + wav);
}

// The factory PS is a sequence: the product's name, the web address scrolled through the eight
// characters and the clock time. True when ps (as read whole) is one of its frames.
bool factory_ps_frame(const std::string& ps) {
    if (trimmed(ps) == kFactoryName) return true;
    const std::string padded = "        " + std::string(kFactoryAddress) + "        ";
    if (ps.size() == 8 && padded.find(ps) != std::string::npos) return true;
    // "hh:mm:ss" or "hh.mm:ss" (the blank-padded hour of the clock's frames).
    const auto digit = [&](size_t k) { return ps[k] >= '0' && ps[k] <= '9'; };
    return ps.size() == 8 && (digit(0) || ps[0] == ' ') && digit(1) && (ps[2] == ':' || ps[2] == '.') && digit(3) &&
           digit(4) && ps[5] == ':' && digit(6) && digit(7);
}

// Every group carries the factory PI; every PS read whole (its four segments in a row) is a frame
// of the factory PS, and its name or a scrolled part of its address is read at least three times. A read
// across a change of frame may mix two frames segment by segment, so at most one read in a row
// may be no frame. Answers the number of whole reads.
int expect_factory_rds(const std::string& rds) {
    EXPECT_EQ(keyed_value(rds, "ERRORS"), 0.0) << rds;
    EXPECT_GE(keyed_value(rds, "BLOCKS"), 100.0) << rds;
    testsupport::PsReader reader;
    const std::string& ps = reader.ps;
    std::string seen;
    int whole = 0, names = 0, scrolled = 0, strangeInARow = 0;
    const std::vector<testsupport::RdsGroupWords> groups = testsupport::rds_groups(rds);
    for (const testsupport::RdsGroupWords& g : groups) {
        EXPECT_EQ(g.a, kFactoryPi) << std::hex << g.b;
        if (!reader.Add(g)) continue;
        ++whole;
        seen += "\"" + ps + "\" ";
        if (trimmed(ps) == kFactoryName) ++names;
        else if (std::string(kFactoryAddress).find(ps) != std::string::npos) ++scrolled;
        strangeInARow = factory_ps_frame(ps) ? 0 : strangeInARow + 1;
        EXPECT_LE(strangeInARow, 1) << "PS \"" << ps << "\" is no frame of the factory PS";
    }
    std::printf("RDS: %zu groups, PS read whole: %s\n", groups.size(), seen.c_str());
    EXPECT_GE(groups.size(), 30u);
    // The name stands for its 2 s at the start of the sequence only, which a run may miss.
    EXPECT_GE(names + scrolled, 3) << "the factory PS's name and address never read whole";
    return whole;
}

class FactoryFm : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    // Starts the program with no settings file, plays signal and records the composite (fm_l)
    // and the Normal output's left channel for frames frames, then quits the program in order.
    // The program's resident memory is taken once warmupFrames were recorded and at most
    // afterwards (watch).
    void PlayAndQuit(const std::vector<std::vector<float>>& signal, int frames, int warmupFrames = 0) {
        ASSERT_TRUE(run.Start(kRate, 1024, frames, "", 6));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe("fm_l", "out_l"));
        run.probe->Play(signal);
        watch = run.WatchRecording(frames, warmupFrames > 0 ? warmupFrames : frames,
                                   std::chrono::seconds(frames / kRate + 40));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
        watch.rssMax = std::max(watch.rssMax, run.program.RssKb());
        out = run.program.Out();
        run.QuitAndCheck();
        const std::string both = run.program.Out() + run.program.Err();
        EXPECT_EQ(e2e::overrun_lines(both), "") << both;
        // The route reports the FM output open on JACK, as it reports Input and Normal output.
        ASSERT_NE(out.find("\nFM output: Jack\n"), std::string::npos) << out;
    }
    e2e::JackEditionRun run;
    e2e::RunWatch watch;
    std::string out;
};

ORLAVEX_LABELS("long");
TEST_F(FactoryFm, CompositeCarriesSeparatedStereoThePilotAndRds) {
    const int seconds = std::clamp(e2e::e2e_seconds(), 8, 12);
    const int frames = seconds * kRate;
    // The tone on the left alone for the first half, on the right alone after that.
    std::vector<std::vector<float>> tone(2, std::vector<float>(size_t(frames), 0.0f));
    for (int i = 0; i < frames; ++i)
        tone[i < frames / 2 ? 0 : 1][size_t(i)] = float(kToneLevel * std::sin(2.0 * M_PI * kTone * i / kRate));
    ASSERT_NO_FATAL_FAILURE(PlayAndQuit(tone, frames));

    // The composite from the first second on (past the start and the latency).
    const std::vector<float>& rec = run.probe->Record(0);
    const Peaks p = peaks(rec, kRate, size_t(frames));
    std::printf("composite peak %.4f of full modulation, %zu samples at the limit\n", p.peak, p.atLimit);
    ASSERT_GT(p.peak, 0.01) << "the FM output carries no composite\n" << run.program.Err();
    EXPECT_LT(p.peak, kModulationLimit) << "composite peaks at or beyond full modulation";
    const int zeros = e2e::longest_zero_run(rec, kRate / 4, size_t(frames));
    EXPECT_LE(zeros, 16) << "a zero run of " << zeros << " samples in the composite";

    const std::vector<float> mpx(rec.begin() + kRate, rec.begin() + frames);
    testsupport::TempDir dir;
    const std::string text = e2e::decode_mpx_stereo(mpx, kRate, int(kTone), dir.file("mpx.f32"));
    ASSERT_FALSE(text.empty()) << "the multiplex could not be written for the decoder";
    std::printf("%s", text.c_str());
    // The pilot's amplitude is the median of its analytic signal's envelope after a 400 Hz wide
    // band-pass, over seconds of a steady line: its error is far under 0.01 dB, so the 0.2 dB is
    // the injection's own tolerance.
    EXPECT_NEAR(20.0 * std::log10(keyed_value(text, "PILOT") / kFactoryPilot), 0.0, 0.2) << text;
    // Each separation is the tone's level on its own channel over its level on the other, read at
    // the tone's bin under a Hann window over seconds: the other channel's noise floor there lies
    // far under the 40 dB asked.
    EXPECT_GE(keyed_value(text, "SEP_L"), 40.0) << text;
    EXPECT_GE(keyed_value(text, "SEP_R"), 40.0) << text;

    const int whole = expect_factory_rds(decode_rds(rec, kRate, size_t(frames)));
    EXPECT_GE(whole, 3);
}

// The test programme at the server rate: speech over the music bed at a moderate level (peaks
// about 2 dB under full scale), 15 dB lower, 10 dB higher, a silence, and a stereo part (speech and
// chords left, the other bed right), each part a whole number of seconds; the whole played
// levelDb higher. Empty when espeak-ng made no speech.
std::vector<std::vector<float>> fm_programme(const std::string& folder, int seconds, double levelDb) {
    const std::vector<float> voice = programme::speech(folder, seconds, 50, kRate);
    if (voice.empty()) return {};
    const std::vector<float> bedA = programme::music_bed(seconds, 0, kRate);
    const std::vector<float> bedB = programme::music_bed(seconds, 1, kRate);
    const size_t frames = size_t(seconds) * kRate, s = kRate;
    const size_t quietFrom = 3 * s, loudFrom = 5 * s, silentFrom = 7 * s, stereoFrom = 8 * s;
    std::vector<std::vector<float>> p(2, std::vector<float>(frames, 0.0f));
    const float base = 0.36f * float(std::pow(10.0, levelDb / 20.0));
    for (size_t i = 0; i < frames; ++i) {
        float gain = base;
        if (i >= quietFrom && i < loudFrom) gain = base * std::pow(10.0f, -15.0f / 20.0f);
        if (i >= loudFrom && i < silentFrom) gain = base * std::pow(10.0f, 10.0f / 20.0f);
        if (i >= silentFrom && i < stereoFrom) gain = 0.0f;
        const float v = 1.6f * voice[i];
        if (i >= stereoFrom) {
            p[0][i] = gain * (v + 0.6f * bedA[i]);
            p[1][i] = gain * bedB[i];
        } else {
            p[0][i] = p[1][i] = gain * (v + bedA[i]);
        }
    }
    return p;
}

class FactoryFmProgramme : public FactoryFm, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        FactoryFm::SetUp();
        if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    }
};

// Alone (`serial`): beside another test's program on a loaded two-core machine, the factory chain
// at 192 kHz with the programme 20 dB hot lost the processor to the other's real-time threads
// long enough to drop 144 ms of the composite and most of the RDS blocks.
ORLAVEX_LABELS("long serial");
TEST_P(FactoryFmProgramme, CompositeStaysWithinFullModulationAndItsBands) {
    const double levelDb = GetParam();
    // Long enough that the memory is watched for three quarters of the run after its warm-up (a
    // quarter of the run, as in the 48 kHz programme run).
    constexpr int kSeconds = 20;
    const std::vector<std::vector<float>> made = fm_programme(run.dir.path(), kSeconds, levelDb);
    ASSERT_FALSE(made.empty()) << "espeak-ng made no speech";
    // Played as a station at this rate plays its 48 kHz material: nothing above 23 kHz.
    const std::vector<std::vector<float>> programme = e2e::low_passed(made, kRate, 20000.0);
    double inPeak = 0.0;
    for (const auto& c : programme)
        for (float v : c) inPeak = std::max(inPeak, double(std::fabs(v)));
    const int frames = kSeconds * kRate;
    ASSERT_NO_FATAL_FAILURE(PlayAndQuit(programme, frames, std::min(10 * kRate, frames / 4)));
    std::printf("programme played %+.0f dB: input peak %+.1f dBFS\n", levelDb, 20.0 * std::log10(inPeak));
    std::printf("resident memory: %ld kB after warm-up (%.2f s), %ld kB at most afterwards\n", watch.rssWarm,
                double(watch.warmRecorded) / kRate, watch.rssMax);
    ASSERT_GT(watch.rssWarm, 0);
    EXPECT_LE(watch.rssMax - watch.rssWarm, 2048)
        << "resident memory grew from " << watch.rssWarm << " kB to " << watch.rssMax << " kB";

    // From the first second on (past the start and the chain's latency).
    const std::vector<float>& mpx = run.probe->Record(0);
    const Peaks p = peaks(mpx, kRate, size_t(frames));
    std::printf("composite peak %.4f of full modulation, %zu samples at the limit, %zu within 1 %%, %zu within 5 %%\n",
                p.peak, p.atLimit, p.within1, p.within5);
    ASSERT_GT(p.peak, 0.1) << "the FM output carries no composite";
    // Full modulation is the port's full scale, where the output's sample limit cuts: a sample
    // there is one the processing let through unheld.
    EXPECT_LT(p.peak, kModulationLimit) << p.atLimit << " samples at or beyond full modulation";
    // Nothing lost: the pilot and the RDS carrier run through the whole composite (the silence
    // too), so any run of exact zeros past the start is a dropped buffer.
    const int zeros = e2e::longest_zero_run(mpx, kRate / 4, size_t(frames));
    std::printf("composite: longest zero run %d samples after the first quarter second\n", zeros);
    EXPECT_LE(zeros, 16) << "a zero run of " << zeros << " samples in the composite";
    const Bands b = bands(mpx, kRate, size_t(frames));
    ASSERT_TRUE(b.ok) << "python3 did not run";
    std::printf("composite power under its total: 60-96 kHz %.1f dB, guard band 15.5-18.5 kHz %.1f dB\n", b.high,
                b.guard);
    EXPECT_LE(b.high, -60.0) << "energy above the RDS band";
    EXPECT_LE(b.guard, -50.0) << "energy in the guard band below the pilot";
    // The programme does not disturb the RDS data.
    expect_factory_rds(decode_rds(mpx, kRate, size_t(frames)));
}

INSTANTIATE_TEST_SUITE_P(Levels, FactoryFmProgramme, ::testing::Values(0.0, 20.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return i.param > 0.0 ? std::string("TwentyDbHot") : std::string("AtItsLevel");
                         });

}  // namespace
