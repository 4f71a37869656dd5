// The real executable with no settings file, as a station first starts it, against a private
// jackd with the dummy driver: a broadcast-like test programme (speech from espeak-ng over a
// synthetic music bed, level steps, a silence and a stereo part) goes in, and the Normal output
// is measured from outside with libebur128. The checks here hold for any processing the factory
// chain may do; the loudness figures (range, integrated loudness, gain) are printed for the
// record, since they depend on which blocks the factory settings run.
//
// ORLAVEX_E2E_PROGRAMME_SECONDS sets the programme's length (20 to 240, 20 when unset;
// ORLAVEX_E2E_PROGRAMME_LEVEL_DB below plays it at another level); when
// ORLAVEX_E2E_PLOT_CSV names a file, the short-term loudness of input and output is written
// there (time, input, output, gain) for bench/plot_loudness.py.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "programme_meters.h"
#include "support/programme_material.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;
// The factory output ceiling: the hard limiter's last stage holds the outputs at 0.75 of full
// scale (-2.5 dBFS). The bound allows for the float rounding of the limiter's gain and of the
// overlap-add of its frames (a few parts in 10^7 of the sample), well under the 10^-5 given.
constexpr float kOutputCeiling = 0.75f * 1.00001f;

// ORLAVEX_E2E_PROGRAMME_LEVEL_DB plays the whole programme that many dB higher (-30 to +20; 0
// when unset), for the loudness figures at other input levels.
double programme_level_db() {
    const char* v = std::getenv("ORLAVEX_E2E_PROGRAMME_LEVEL_DB");
    const double db = v ? std::atof(v) : 0.0;
    return db >= -30.0 && db <= 20.0 ? db : 0.0;
}

int programme_seconds() {
    const char* v = std::getenv("ORLAVEX_E2E_PROGRAMME_SECONDS");
    const int s = v ? std::atoi(v) : 0;
    return s >= 20 && s <= 240 ? s : 20;
}

// ---- the programme ----

struct Programme {
    std::vector<std::vector<float>> audio;  // two channels
    // Frame ranges of the parts.
    size_t quietFrom = 0, quietTo = 0;  // -15 dB
    size_t loudFrom = 0, loudTo = 0;    // +10 dB
    size_t silentFrom = 0, silentTo = 0;
    size_t stereoFrom = 0, stereoTo = 0;
};

// Speech over the bed at a moderate level, then 5 s 15 dB lower, 5 s 10 dB higher, 3 s of
// silence and a stereo part (speech and chords left, the other bed right) to the end. The loud
// step's peaks reach about 2 dB above full scale, so the output must hold them at its ceiling.
Programme make_programme(const std::string& folder, int seconds, double levelDb = programme_level_db()) {
    Programme p;
    const double len = seconds;
    const std::vector<float> voice = programme::speech(folder, len, 50, kRate);
    if (voice.empty()) return p;
    const std::vector<float> bedA = programme::music_bed(len, 0, kRate);
    const std::vector<float> bedB = programme::music_bed(len, 1, kRate);
    const size_t frames = static_cast<size_t>(len * kRate);
    const size_t s = kRate;
    const size_t lead = static_cast<size_t>(std::max(4.0, len - 19.0) * 0.5) * s;
    p.quietFrom = lead;
    p.quietTo = p.quietFrom + 5 * s;
    p.loudFrom = p.quietTo;
    p.loudTo = p.loudFrom + 5 * s;
    p.silentFrom = p.loudTo;
    p.silentTo = p.silentFrom + 3 * s;
    p.stereoFrom = p.silentTo;
    p.stereoTo = std::min(frames, p.stereoFrom + std::max<size_t>(6 * s, (frames - p.stereoFrom) / 2));
    p.audio.assign(2, std::vector<float>(frames, 0.0f));
    const float base = 0.36f * static_cast<float>(std::pow(10.0, levelDb / 20.0));
    for (size_t i = 0; i < frames; ++i) {
        float gain = base;
        if (i >= p.quietFrom && i < p.quietTo) gain = base * std::pow(10.0f, -15.0f / 20.0f);
        if (i >= p.loudFrom && i < p.loudTo) gain = base * std::pow(10.0f, 10.0f / 20.0f);
        if (i >= p.silentFrom && i < p.silentTo) gain = 0.0f;
        const float v = 1.6f * voice[i];
        if (i >= p.stereoFrom && i < p.stereoTo) {
            p.audio[0][i] = gain * (v + 0.6f * bedA[i]);
            p.audio[1][i] = gain * bedB[i];
        } else {
            p.audio[0][i] = p.audio[1][i] = gain * (v + bedA[i]);
        }
    }
    return p;
}

// ---- outside measurements ----

using e2e::Loudness;

Loudness measure(const std::vector<float>& left, const std::vector<float>& right, size_t from, size_t to) {
    return e2e::measure_loudness(left, right, from, to, kRate);
}

double energy(const std::vector<float>& x, size_t from, size_t to) {
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

// Side over mid energy (dB) of a stereo part: how much the channels differ.
double side_to_mid_db(const std::vector<float>& l, const std::vector<float>& r, size_t from, size_t to) {
    double mid = 0.0, side = 0.0;
    for (size_t i = from; i < to && i < l.size(); ++i) {
        const double m = 0.5 * (l[i] + r[i]), s = 0.5 * (l[i] - r[i]);
        mid += m * m;
        side += s * s;
    }
    return 10.0 * std::log10((side + 1e-30) / (mid + 1e-30));
}

class FactoryProgramme : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
    }
    // The programme and what the probe plays: the programme and a second of silence after it (so
    // that its end comes back too) on the first two of `channels` channels, the others silent.
    void MakeProgramme(int channels = 2, double levelDb = programme_level_db()) {
        prog = make_programme(run.dir.path(), programme_seconds(), levelDb);
        ASSERT_FALSE(prog.audio.empty()) << "espeak-ng made no speech";
        frames = static_cast<int>(prog.audio[0].size());
        recordFrames = frames + kRate;
        played = prog.audio;
        for (auto& c : played) c.resize(recordFrames, 0.0f);
        played.resize(channels, std::vector<float>(recordFrames, 0.0f));
    }
    // One run of the programme (made at levelDb) through the program: with fresh, no settings
    // file (a first start, the factory state), else on the settings file the last run saved. The
    // Normal output is measured in the programme's time.
    struct Measured {
        Loudness in, out;
        float peak = 0.0f;               // the output's sample peak
        // The output's peak in the silence, a quarter second from either end (where the
        // processing's tails and the alignment's few milliseconds of error may reach).
        float silencePeak = 0.0f;
        std::vector<float> left, right;  // the output, latency taken out
    };
    void PlayAndMeasure(double levelDb, bool fresh, Measured& m) {
        ASSERT_NO_FATAL_FAILURE(MakeProgramme(2, levelDb));
        if (fresh) std::remove(run.dir.file(std::string(".") + e2e::kJackName + ".rc").c_str());
        // The probe of an earlier run leaves the graph first (the new one takes its name).
        run.probe.reset();
        ASSERT_TRUE(run.Start(kRate, 256, recordFrames));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe());
        JackProbe& probe = *run.probe;
        probe.Play(played);
        run.WatchRecording(recordFrames, recordFrames, std::chrono::seconds(programme_seconds() + 25));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        ASSERT_EQ(probe.Recorded(), recordFrames) << "the server stalled";
        run.QuitAndCheck();
        const std::vector<float>& outL = probe.Record(0);
        const std::vector<float>& outR = probe.Record(1);
        for (int i = 0; i < recordFrames; ++i) m.peak = std::max({m.peak, std::fabs(outL[i]), std::fabs(outR[i])});
        ASSERT_GT(m.peak, 0.0f) << "the Normal output stayed silent";
        const int lag = e2e::envelope_lag(prog.audio[0], outL, kRate);
        ASSERT_LT(lag, kRate);
        m.left.assign(outL.begin() + lag, outL.begin() + lag + frames);
        m.right.assign(outR.begin() + lag, outR.begin() + lag + frames);
        for (size_t i = prog.silentFrom + kRate / 4; i + kRate / 4 < prog.silentTo; ++i)
            m.silencePeak = std::max({m.silencePeak, std::fabs(m.left[i]), std::fabs(m.right[i])});
        m.in = measure(prog.audio[0], prog.audio[1], 0, frames);
        m.out = measure(m.left, m.right, 0, frames);
        std::printf("programme at %+.0f dB: input %.2f LUFS, LRA %.2f LU; output %.2f LUFS, LRA %.2f LU; peak %.2f dBFS, "
                    "in the silence %.1f dBFS\n",
                    levelDb, m.in.integrated, m.in.range, m.out.integrated, m.out.range, 20 * std::log10(m.peak),
                    20 * std::log10(m.silencePeak + 1e-30f));
        std::fflush(stdout);
    }

    e2e::JackEditionRun run;
    Programme prog;
    std::vector<std::vector<float>> played;
    int frames = 0, recordFrames = 0;
};

TEST_F(FactoryProgramme, NormalOutputIsProcessedWholeAndHeldBelowTheCeiling) {
    const int seconds = programme_seconds();
    ASSERT_NO_FATAL_FAILURE(MakeProgramme());
    ASSERT_TRUE(run.Start(kRate, 256, recordFrames));
    ASSERT_TRUE(run.WaitConnected());
    JackProbe& probe = *run.probe;
    ASSERT_TRUE(run.ConnectProbe());
    probe.Play(played);
    // Resident memory after the first 10 s (or a quarter of a shorter run), then every 250 ms.
    const e2e::RunWatch watch = run.WatchRecording(recordFrames, std::min(10 * kRate, recordFrames / 4),
                                                   std::chrono::seconds(seconds + 25));
    const long rssWarm = watch.rssWarm;
    long rssMax = watch.rssMax;
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(probe.Recorded(), recordFrames) << "the server stalled";
    if (watch.cpuWarm >= 0.0 && recordFrames > watch.warmRecorded)
        std::printf("CPU of the whole program (factory chain): %.4f s per second of audio at 48 kHz after warm-up\n",
                    (run.program.CpuSeconds() - watch.cpuWarm) /
                        (static_cast<double>(recordFrames - watch.warmRecorded) / kRate));
    rssMax = std::max(rssMax, run.program.RssKb());
    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;
    ASSERT_GT(rssWarm, 0);
    std::printf("resident memory: %ld kB after warm-up, %ld kB at most afterwards\n", rssWarm, rssMax);
    EXPECT_LE(rssMax - rssWarm, 2048) << "resident memory grew from " << rssWarm << " kB to " << rssMax << " kB";

    const std::vector<float>& outL = probe.Record(0);
    const std::vector<float>& outR = probe.Record(1);
    float peak = 0.0f;
    for (int i = 0; i < recordFrames; ++i) peak = std::max({peak, std::fabs(outL[i]), std::fabs(outR[i])});
    ASSERT_GT(peak, 0.0f) << "the Normal output stayed silent";
    const int lag = e2e::envelope_lag(prog.audio[0], outL, kRate);
    std::printf("main path latency on the programme: %d frames, %.2f ms\n", lag, lag * 1000.0 / kRate);
    ASSERT_LT(lag, kRate);

    // Output in the programme's time (the latency taken out).
    auto aligned = [&](const std::vector<float>& rec) {
        return std::vector<float>(rec.begin() + lag, rec.begin() + lag + frames);
    };
    const std::vector<float> l = aligned(outL), r = aligned(outR);
    const size_t all = static_cast<size_t>(frames);

    // Peaks: never above the output ceiling (whatever the input's level).
    std::printf("output sample peak %.2f dBFS (ceiling %.2f dBFS)\n", 20 * std::log10(peak),
                20 * std::log10(kOutputCeiling));
    EXPECT_LE(peak, kOutputCeiling);

    // Not silent in any part that has sound: each second outside the silence carries signal.
    for (size_t at = 0; at + kRate <= all; at += kRate) {
        if (at + kRate > prog.silentFrom && at < prog.silentTo) continue;
        const double rms = std::sqrt((energy(l, at, at + kRate) + energy(r, at, at + kRate)) / (2.0 * kRate));
        EXPECT_GT(rms, 1e-4) << "second " << at / kRate << " of the output is (nearly) silent";
    }
    // No zero run over 16 samples where the programme has sound (the silence and the half
    // second after it, where a gate or the processing's tails may settle, are left out).
    for (const std::vector<float>* c : {&l, &r}) {
        const int run = e2e::longest_zero_run(*c, 0, all, prog.silentFrom, prog.silentTo + kRate / 2);
        EXPECT_LE(run, 16) << "a zero run of " << run << " samples in the output";
    }

    // The stereo part keeps its channel difference: the side signal stays within 3 dB of the
    // input's (relative to the mid), and each output channel follows its own input channel.
    const size_t sFrom = prog.stereoFrom + kRate / 2, sTo = prog.stereoTo;
    const double inSide = side_to_mid_db(prog.audio[0], prog.audio[1], sFrom, sTo);
    const double outSide = side_to_mid_db(l, r, sFrom, sTo);
    std::printf("stereo part: side to mid %.2f dB in, %.2f dB out\n", inSide, outSide);
    EXPECT_GE(outSide, inSide - 3.0);
    // In the mono parts the channels stay equal.
    const double monoSide = side_to_mid_db(l, r, kRate, prog.quietFrom);
    std::printf("mono part: side to mid %.2f dB out\n", monoSide);
    EXPECT_LT(monoSide, -40.0);

    // Loudness figures of input and output (for the record: they depend on the factory chain).
    const Loudness in = measure(prog.audio[0], prog.audio[1], 0, all);
    const Loudness out = measure(l, r, 0, all);
    std::printf("programme level %+.1f dB; loudness: input %.2f LUFS, LRA %.2f LU; "
                "output %.2f LUFS, LRA %.2f LU (ratio %.2f)\n",
                programme_level_db(), in.integrated, in.range, out.integrated, out.range,
                in.range > 0 ? out.range / in.range : 0.0);
    auto part = [&](size_t from, size_t to) {
        return measure(l, r, from, to).integrated - measure(prog.audio[0], prog.audio[1], from, to).integrated;
    };
    std::printf("gain over the parts: normal %.2f dB, -15 dB step %.2f dB, +10 dB step %.2f dB, stereo %.2f dB\n",
                part(0, prog.quietFrom), part(prog.quietFrom, prog.quietTo), part(prog.loudFrom, prog.loudTo),
                part(prog.stereoFrom, prog.stereoTo));
    EXPECT_TRUE(std::isfinite(out.integrated)) << "the output holds no gated loudness";

    if (const char* csv = std::getenv("ORLAVEX_E2E_PLOT_CSV"); csv && *csv) {
        std::ofstream f(csv);
        f << "seconds,input_lufs,output_lufs,gain_db\n";
        for (size_t i = 0; i < std::min(in.shortTerm.size(), out.shortTerm.size()); ++i) {
            const double a = in.shortTerm[i], b = out.shortTerm[i];
            f << (i + 1) * 0.1 << ',' << a << ',' << b << ',' << (std::isfinite(a) && std::isfinite(b) ? b - a : NAN)
              << '\n';
        }
        std::printf("short-term loudness written to %s\n", csv);
    }
}

// The factory state is a processor at work: the programme's loudness range (its -15 dB and +10 dB
// steps) at most halved, and one output loudness whether the programme is played at its level,
// 10 dB lower or 6 dB higher (the AGC and the multiband compressor take the level, the clippers
// the peaks: within the 1 LU a listener hardly hears). At every level no sample passes the output
// ceiling and the silence stays silent (nothing raised above -60 dBFS in a pause, where the
// input holds exact zeros: the gain in force there is at most the AGC's and the compressor's
// drives, about 42 dB, so anything heard would be the processing's own noise pumped up).
TEST_F(FactoryProgramme, FactoryStateLevelsTheProgrammeWhateverItsInputLevel) {
    Measured at[3];
    const double levels[3] = {0.0, -10.0, 6.0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(levels[i]);
        ASSERT_NO_FATAL_FAILURE(PlayAndMeasure(levels[i], true, at[i]));
        const std::string both = run.program.Out() + run.program.Err();
        EXPECT_EQ(e2e::overrun_lines(both), "") << both;
        EXPECT_EQ(both.find("built-in preset"), std::string::npos) << both;
        EXPECT_LE(at[i].peak, kOutputCeiling);
        EXPECT_LT(at[i].silencePeak, 1e-3f) << "the silence was raised to " << 20 * std::log10(at[i].silencePeak) << " dBFS";
        ASSERT_TRUE(std::isfinite(at[i].out.integrated));
    }
    EXPECT_LE(at[0].out.range, 0.5 * at[0].in.range)
        << "loudness range " << at[0].out.range << " LU out of " << at[0].in.range << " LU in";
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(at[i].out.integrated, at[0].out.integrated, 1.0) << "played at " << levels[i] << " dB";
    // The stereo part keeps its channel difference (within 3 dB of the input's side to mid).
    const size_t sFrom = prog.stereoFrom + kRate / 2, sTo = prog.stereoTo;
    const double inSide = side_to_mid_db(prog.audio[0], prog.audio[1], sFrom, sTo);
    const double outSide = side_to_mid_db(at[2].left, at[2].right, sFrom, sTo);
    EXPECT_GE(outSide, inSide - 3.0) << "side to mid " << inSide << " dB in, " << outSide << " dB out";
}

// The built-in presets load only at a first start: the second start reads the settings file the
// first one saved at its quit and sounds the same (the same settings on the same programme: the
// loudness and its range agree within what the AGC's start and the block phase may move them).
TEST_F(FactoryProgramme, SecondStartReadsTheSavedSettingsAndSoundsTheSame) {
    Measured first, second;
    ASSERT_NO_FATAL_FAILURE(PlayAndMeasure(0.0, true, first));
    const std::string saved = testsupport::read_file(run.dir.file(std::string(".") + e2e::kJackName + ".rc"));
    ASSERT_NE(saved.find("[Pre Compressor]"), std::string::npos) << saved;
    ASSERT_NO_FATAL_FAILURE(PlayAndMeasure(0.0, false, second));
    EXPECT_NEAR(second.out.integrated, first.out.integrated, 0.5);
    EXPECT_NEAR(second.out.range, first.out.range, 1.0);
    EXPECT_LE(second.peak, kOutputCeiling);
    EXPECT_LE(second.out.range, 0.5 * second.in.range);
}

// The low-latency output, switched on in the settings file (off in the factory settings), carries
// the programme through the same processing as the Normal output: both are recorded in one run,
// their integrated loudness agrees within 1 LU, and the low-latency output keeps its latency
// bound. The settings are the factory state's: a first start saves them at its quit, and the run
// starts on that file with the low-latency output switched on.
TEST_F(FactoryProgramme, LowLatencyOutputIsAsLoudAsTheNormalOutputWithinItsLatencyBound) {
    constexpr int kPeriod = 256;
    const int seconds = programme_seconds();
    // Four probe channels: the programme into in_1/in_2, the Normal output on the first two
    // recorders and the low-latency output (on the graph's third and fourth playback ports) on
    // the other two.
    ASSERT_NO_FATAL_FAILURE(MakeProgramme(4));
    ASSERT_TRUE(run.Start(kRate, kPeriod, recordFrames, "", 4, 4));
    ASSERT_TRUE(run.WaitConnected());
    run.QuitAndCheck();
    const std::string path = run.dir.file(std::string(".") + e2e::kJackName + ".rc");
    std::string saved = testsupport::read_file(path);
    const std::string off = "[Low latency output]\nEnabled=0\n";
    const size_t at = saved.find(off);
    ASSERT_NE(at, std::string::npos) << saved;
    ASSERT_NE(saved.find("[Pre Compressor]"), std::string::npos) << "the first start saved no factory state";
    saved.replace(at, off.size(), "[Low latency output]\nEnabled=1\n");
    testsupport::write_file(path, saved);
    run.probe.reset();
    ASSERT_TRUE(run.Start(kRate, kPeriod, recordFrames, "", 4, 4));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    JackProbe& probe = *run.probe;
    ASSERT_TRUE(probe.Connect(run.Port("low_l"), "probe:rec_3"));
    ASSERT_TRUE(probe.Connect(run.Port("low_r"), "probe:rec_4"));
    probe.Play(played);
    run.WatchRecording(recordFrames, recordFrames, std::chrono::seconds(seconds + 25));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(probe.Recorded(), recordFrames) << "the server stalled";
    run.QuitAndCheck();
    const std::string both = run.program.Out() + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;

    // The low-latency output from its first heard sample on: its latency and how closely it
    // follows the input.
    const e2e::FirstSampleCheck low = e2e::check_from_first_sample(played[0], probe.Record(2), recordFrames, 9600);
    const int bound = e2e::low_latency_bound(128, kPeriod, 1);
    std::printf("low-latency output on the programme: %s\nlatency %d frames (%.2f ms), bound %d frames\n",
                low.Describe().c_str(), low.lag, low.lag * 1000.0 / kRate, bound);
    ASSERT_GE(low.firstHeard, 0) << "the low-latency output stayed silent";
    ASSERT_GE(low.lag, 0) << low.Describe();
    EXPECT_LE(low.lag, bound) << low.Describe();
    const int lag = e2e::envelope_lag(prog.audio[0], probe.Record(0), kRate);
    std::printf("main path latency on the programme: %d frames, %.2f ms\n", lag, lag * 1000.0 / kRate);
    ASSERT_LT(lag, kRate);

    // Both outputs in the programme's time, from the second after the low-latency output was
    // first heard to the programme's end.
    auto aligned = [&](int channel, int delay) {
        const std::vector<float>& rec = probe.Record(channel);
        return std::vector<float>(rec.begin() + delay, rec.begin() + delay + frames);
    };
    const size_t from = static_cast<size_t>(std::max(0, low.firstHeard - low.lag) + kRate);
    ASSERT_LT(from + 10 * kRate, static_cast<size_t>(frames)) << "the low-latency output was heard too late";
    // Nothing lost on either output: no zero run over 16 samples after the first quarter second,
    // outside the silence and the half second after it (as on the Normal output's own run).
    for (int c = 0; c < 4; ++c) {
        const int zeros = e2e::longest_zero_run(aligned(c, c < 2 ? lag : low.lag), kRate / 4, frames, prog.silentFrom,
                                                prog.silentTo + kRate / 2);
        std::printf("%s output, channel %d: longest zero run %d samples\n", c < 2 ? "Normal" : "low-latency",
                    c % 2 + 1, zeros);
        EXPECT_LE(zeros, 16) << "a zero run of " << zeros << " samples on recorder " << c + 1;
    }
    const Loudness normal = measure(aligned(0, lag), aligned(1, lag), from, frames);
    const Loudness fast = measure(aligned(2, low.lag), aligned(3, low.lag), from, frames);
    const Loudness in = measure(prog.audio[0], prog.audio[1], from, frames);
    std::printf("integrated loudness from %.1f s: input %.2f LUFS, Normal output %.2f LUFS, low-latency output "
                "%.2f LUFS (difference %.2f LU)\n",
                double(from) / kRate, in.integrated, normal.integrated, fast.integrated,
                fast.integrated - normal.integrated);
    ASSERT_TRUE(std::isfinite(normal.integrated) && std::isfinite(fast.integrated));
    EXPECT_NEAR(fast.integrated, normal.integrated, 1.0);
}

}  // namespace
