// The factory state's sound with the transform plans that the program measures for this machine,
// against its sound with the estimated plans of a first start, as a listener judges it: the same
// programme (speech over a music bed, 20 s behind 2 s of silence) through the real executable on
// a private JACK server, once on an empty cache folder (the first start: estimated plans; it
// measures the machine's plans meanwhile) and once the cache folder holds them all; and, with the
// composite clipper on (kCompositeClipping), once by its longer transforms and once by its phases,
// each a first start. Between the two of each pair:
// - at 48 kHz, the Normal output's integrated loudness within 0.05 LU, the same sample-peak
//   ceiling (both at the hard limiter's 0.75 of full scale, within its rounding; with the
//   composite clipper, the same peak under it) and the difference of the outputs at least 60 dB
//   under the output;
// - at a 192 kHz server rate with the FM output, the two starts' modulation peaks within 0.1 % of
//   each other, each held at the factory state's ceilings where it runs the factory state, with
//   the RDS encoder off in all (its data follow the wall clock, expect_fm_peaks_alike).
// The changed rounding is the transforms' (a few units in the last place per pass, fft_rounding.h);
// the composite clipper's iterations and the chain's feedback amplify it, which is why the bounds
// are a listener's and not the transforms' own. The server's period is the main path's hop at the
// rate the chain runs (2,048 frames at 48 kHz, 8,192 at 192 kHz, decimated by 4): the programme
// then starts at the same place of the chain's block grid in every run, and behind the lead-in
// (kLeadIn) it meets a chain that has settled after its start, so the two runs process the same
// blocks from the same state. The time the program runs before the probe plays may still differ
// by a period: the Normal outputs are compared from the programme's onset in each, and at 192 kHz
// the pilot, which follows the program's own clock, may meet the programme at another phase.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/programme_material.h"
#include "support/test_support.h"

// Three starts or more of the program on a JACK server of its own, 20 s each.
ORLAVEX_FILE_LABELS("e2e jack long");

namespace {

constexpr int kSeconds = 20;
// The factory output ceiling (the hard limiter's last stage) and the rounding of the limiter's
// gain and of its frames' overlap-add: a few parts in 10^7 of the sample, under the 10^-5 given.
constexpr double kCeiling = 0.75;
constexpr double kCeilingRounding = 1e-5;

// The silence before the programme. The chain is not settled when the program's ports are
// connected: its first second runs the compressors' start-up, and where the programme meets it
// differs from start to start by a period (the time from the connection to the first block).
// The chain's levels (the AGC's slow gain above all) carry such a difference for ten seconds and
// more: two starts on the same plans were 40 dB apart, as far as estimated plans against
// measured ones (measured while the route's start still lost the programme's first blocks;
// programme_at_start_test.cpp). Behind 2 s of silence the programme reaches a chain that has
// settled, in the same state in every run (play checks that none of it was lost).
constexpr int kLeadIn = 2;

// Speech over the music bed at a moderate level, 5 s of it 10 dB higher (peaks past full scale),
// at the server rate, behind the lead-in.
std::vector<std::vector<float>> programme_at(const std::string& folder, int rate) {
    const std::vector<float> voice = programme::speech(folder, kSeconds, 50, rate);
    if (voice.empty()) return {};
    const std::vector<float> bedA = programme::music_bed(kSeconds, 0, rate), bedB = programme::music_bed(kSeconds, 1, rate);
    const size_t frames = size_t(kSeconds) * size_t(rate), lead = size_t(kLeadIn) * size_t(rate);
    std::vector<std::vector<float>> p(2, std::vector<float>(lead + frames, 0.0f));
    for (size_t i = 0; i < frames; ++i) {
        const bool loud = i >= size_t(8 * rate) && i < size_t(13 * rate);
        const float g = 0.36f * (loud ? 3.1623f : 1.0f);
        p[0][lead + i] = g * (1.6f * voice[i] + bedA[i]);
        p[1][lead + i] = g * (1.6f * voice[i] + 0.7f * bedB[i]);
    }
    return p;
}

struct Take {
    std::vector<float> left, right;
    size_t onset = 0;        // the programme's first frame on the Normal output (from the lead-in on)
    bool measuring = false;  // the program said it measured plans in this run
    std::string overruns;    // the program's lines about lost or late audio in this run
};

// The first frame where either channel leaves silence by more than 10^-4 (the chain's output of
// silence is zero but for residues near 10^-12): the programme's first output on the Normal
// output. The record's length when there is none.
size_t onset_of(const Take& t) {
    for (size_t i = 0; i < t.left.size(); ++i)
        if (std::fabs(t.left[i]) > 1e-4f || std::fabs(t.right[i]) > 1e-4f) return i;
    return t.left.size();
}

// The programme's output has no gap: from its onset on, no stretch of a period's frames where both
// channels are silent (the music bed never pauses). A gap is programme the chain lost.
bool programme_whole(const Take& t, int period) {
    size_t quiet = 0;
    for (size_t i = t.onset; i < t.left.size(); ++i) {
        quiet = std::fabs(t.left[i]) < 1e-6f && std::fabs(t.right[i]) < 1e-6f ? quiet + 1 : 0;
        if (quiet >= size_t(period)) return false;
    }
    return t.onset < t.left.size();
}

// One run of the factory state on the programme with the given cache folder, on the test's
// server (a test process reaches only the first server it talks to): what the probe recorded from
// the program's ports left and right.
Take play_once(e2e::JackEditionRun& run, int rate, int period, const std::string& cache, int playbackPorts,
               const char* left, const char* right, const std::vector<std::vector<float>>& programme,
               const std::string& settings) {
    Take t;
    run.probe.reset();
    run.program.cacheFolder = cache;
    const int frames = int(programme[0].size());
    EXPECT_TRUE(run.Start(rate, period, frames, settings, playbackPorts));
    if (::testing::Test::HasFailure()) return t;
    EXPECT_TRUE(run.WaitConnected());
    EXPECT_TRUE(run.ConnectProbe(left, right));
    if (::testing::Test::HasFailure()) return t;
    run.probe->Play(programme);
    run.WatchRecording(frames, frames, std::chrono::seconds(kSeconds + 40));
    EXPECT_EQ(run.probe->Recorded(), frames) << run.program.Err();
    run.QuitAndCheck();
    t.left = run.probe->Record(0);
    t.right = run.probe->Record(1);
    t.measuring = run.program.Out().find("Transforms: measuring") != std::string::npos;
    t.overruns = e2e::overrun_lines(run.program.Out() + run.program.Err());
    t.onset = onset_of(t);
    // The next start begins on the settings it is given alone (none: the factory state).
    std::remove(run.dir.file("." + run.name + ".rc").c_str());
    return t;
}

// A run that lost or delayed audio (a loaded machine, or a start that took longer than the
// lead-in to settle) processed other blocks than the one it is compared with: it is run again, up
// to three times in all; a Normal output that lost programme in all three fails the test. A first
// start run again starts on an empty cache folder of its own, as a first start does.
Take play(e2e::JackEditionRun& run, int rate, int period, const std::string& cache, int playbackPorts,
          const char* left, const char* right, const std::vector<std::vector<float>>& programme,
          const std::string& settings) {
    Take t;
    std::string folder = cache;
    const bool normal = std::string(left) == "out_l";  // the programme's gaps show on the Normal output
    for (int attempt = 0; attempt < 3 && !::testing::Test::HasFailure(); ++attempt) {
        if (attempt > 0 && t.measuring) folder = cache + "-" + std::to_string(attempt);
        t = play_once(run, rate, period, folder, playbackPorts, left, right, programme, settings);
        if (::testing::Test::HasFailure()) break;
        const bool whole = !normal || programme_whole(t, period);
        if (t.overruns.empty() && whole) break;
        if (!whole) std::printf("run again: the Normal output lost part of the programme\n");
        if (!t.overruns.empty()) std::printf("run again: the program reported\n%s", t.overruns.c_str());
    }
    if (!::testing::Test::HasFailure() && normal) {
        EXPECT_TRUE(programme_whole(t, period)) << "the Normal output lost part of the programme in three runs";
    }
    return t;
}

// Starts the program on the cache folder until a start finds every plan there (at most six
// starts; each measures in the background while it runs and keeps what it measured). That last
// start runs on the measured plans alone: its take is the measured plans' take unless it lost or
// delayed audio, when the programme is played once more (as play does).
bool fill_cache(e2e::JackEditionRun& run, int rate, int period, const std::string& cache, int playbackPorts,
                const char* left, const char* right, const std::vector<std::vector<float>>& programme,
                const std::string& settings, Take& measured) {
    for (int i = 0; i < 6 && !::testing::Test::HasFailure(); ++i) {
        measured = play_once(run, rate, period, cache, playbackPorts, left, right, programme, settings);
        if (::testing::Test::HasFailure()) return false;
        if (measured.measuring) continue;
        const bool normal = std::string(left) == "out_l";
        if (!measured.overruns.empty() || (normal && !programme_whole(measured, period)))
            measured = play(run, rate, period, cache, playbackPorts, left, right, programme, settings);
        return true;
    }
    return false;
}

double integrated(const Take& t, int rate, size_t from) {
    ebur128_state* st = ebur128_init(2, unsigned(rate), EBUR128_MODE_I);
    std::vector<float> frames;
    for (size_t i = from; i < t.left.size(); ++i) frames.insert(frames.end(), {t.left[i], t.right[i]});
    ebur128_add_frames_float(st, frames.data(), frames.size() / 2);
    double l = -HUGE_VAL;
    ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

double peak(const Take& t, size_t from) {
    double p = 0.0;
    for (size_t i = from; i < t.left.size(); ++i) p = std::max({p, double(std::fabs(t.left[i])), double(std::fabs(t.right[i]))});
    return p;
}

// The level of b - a under the level of a (dB), both channels, a from frame fromA on against b from
// fromB on, over the frames both hold.
double difference_under(const Take& a, size_t fromA, const Take& b, size_t fromB) {
    double s = 0.0, d = 0.0;
    for (size_t i = fromA, j = fromB; i < a.left.size() && j < b.left.size(); ++i, ++j)
        for (auto [x, y] : {std::pair{a.left[i], b.left[j]}, std::pair{a.right[i], b.right[j]}}) {
            s += double(x) * x;
            d += double(y - x) * (y - x);
        }
    return d > 0.0 ? 10.0 * std::log10(s / d) : HUGE_VAL;
}

class MeasuredPlans : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) GTEST_SKIP() << "espeak-ng is not installed";
        run.name = "orlavex_jack_plans";
        run.probeName = "plans_probe";
    }
    // The programme at the rate through a first start (estimated plans) and through the start
    // that finds every plan in the cache folder (measured plans), on the given settings; then,
    // with the composite clipper on (clipping), through two first starts on empty cache folders
    // of their own, the clipper by its longer transforms and by its phases (both on estimated
    // plans, which repeat their bits from start to start). The ports left and right of each. A
    // fatal failure when a start measured what it should not.
    void Takes(int rate, int period, int playbackPorts, const char* left, const char* right,
               const std::string& settings, int clippingPorts, const std::string& clipping) {
        const auto programme = programme_at(dir.path(), rate);
        ASSERT_FALSE(programme.empty()) << "espeak-ng made no speech";
        const std::string cache = dir.path() + "/cache";
        estimated = play(run, rate, period, cache, playbackPorts, left, right, programme, settings);
        ASSERT_TRUE(estimated.measuring) << "a start on an empty cache folder measured nothing";
        ASSERT_TRUE(fill_cache(run, rate, period, cache, playbackPorts, left, right, programme, settings, measured))
            << "plans still missing after six starts";
        ASSERT_FALSE(measured.measuring);
        ASSERT_EQ(setenv("ORLAVEX_CLIP_LONG_TRANSFORMS", "1", 1), 0);
        longer = play(run, rate, period, cache + "-long", clippingPorts, left, right, programme, clipping);
        unsetenv("ORLAVEX_CLIP_LONG_TRANSFORMS");
        ASSERT_FALSE(::testing::Test::HasFailure());
        phases = play(run, rate, period, cache + "-phases", clippingPorts, left, right, programme, clipping);
        ASSERT_TRUE(longer.measuring && phases.measuring) << "a start on an empty cache folder measured nothing";
    }
    testsupport::TempDir dir;
    e2e::JackEditionRun run;
    // The first start and the start on the measured plans; the composite clipper's two routes.
    Take estimated, measured, longer, phases;
};

// The Normal outputs of two takes at 48 kHz by a listener's measures, each from the programme's
// onset on (two starts may differ by a period in the time from the connection to the first
// block, which moves the output and not its samples): the integrated loudness within 0.05 LU, the
// same sample peak (within 0.1 %) under the ceiling in both, reached (reach) in both, and the
// difference of the outputs, lined up at their onsets, at least min_under dB under the output.
void expect_normal_outputs_alike(const Take& a, const Take& b, int rate, const char* what, double min_under,
                                 bool reach) {
    ASSERT_LT(a.onset, a.left.size()) << "no programme on the Normal output";
    ASSERT_LT(b.onset, b.left.size()) << "no programme on the Normal output";
    const double la = integrated(a, rate, a.onset), lb = integrated(b, rate, b.onset);
    const double pa = peak(a, a.onset), pb = peak(b, b.onset);
    const double under = difference_under(a, a.onset, b, b.onset);
    std::printf("Normal output, %s: integrated loudness %.4f and %.4f LUFS, sample peak %.6f and %.6f, onsets at "
                "frames %zu and %zu, difference %.1f dB under the output\n",
                what, la, lb, pa, pb, a.onset, b.onset, under);
    EXPECT_NEAR(lb, la, 0.05);
    // The loud part drives both to the ceiling: the same ceiling, reached in both. (The limiter
    // holds its gain at the smallest within half a millisecond, so the highest crest of the loud
    // part may stay a little under the ceiling; 1 % is 0.09 dB.)
    for (double p : {pa, pb}) {
        EXPECT_LE(p, kCeiling * (1.0 + kCeilingRounding));
        if (reach) {
            EXPECT_GE(p, kCeiling * (1.0 - 1e-2)) << "the loud part did not reach the ceiling";
        }
    }
    EXPECT_NEAR(pb, pa, 1e-3 * pa) << "the sample peak moved by more than 0.1 %";
    EXPECT_GE(under, min_under);
}

// The FM composite's ceilings, from the output path's last stages (stage_output_path.cpp) and
// the multiplex (chain_composite.cpp). The last stage of the output path limits each channel to
// the output ceiling c, 0.75 of full scale (the smaller ceiling's weight), on the channels' copy
// oversampled four times (the composite's rate), with the path's filters (the post-clip low-pass,
// the limiter's own between its passes) before it. In the multiplex the programme takes only what
// the injections leave of full modulation, 1 - W with W the pilot's 9 % and the RDS signal's
// 4.5 % in the factory state; the stereo multiplex of two channels within +-c,
// (L + R) / 2 + (L - R) / 2 s with |s| <= 1, stays within +-c. So the composite's programme stays
// within c (1 - W), the composite without its pilot within that and the RDS signal's injection,
// and the whole within c (1 - W) + W. The loud part of the programme drives the limiter, so the
// programme reaches its ceiling (less the 1 % that the limiter's half-millisecond hold may leave
// on the highest crest, as on the Normal output), at some crest with the RDS signal, independent
// of it, adding to it rather than taking from it.
constexpr double kPilotInjection = 0.09, kRdsInjection = 0.045;
constexpr double kProgrammeCeiling = kCeiling * (1.0 - kPilotInjection - kRdsInjection);
// The pilot is taken off by fitting it (least squares) over windows of whole cycles: what else the
// composite holds near 19 kHz is the guard band, more than 60 dB under the composite (the FM
// tests' bound), so the fit is off by under 0.1 % of full modulation; twice that is allowed.
constexpr double kPilotFit = 0.002;
constexpr double kFmPeakHigh = kProgrammeCeiling + kPilotInjection + kRdsInjection;
constexpr double kNoPilotLow = kProgrammeCeiling * (1.0 - 1e-2);
constexpr double kNoPilotHigh = kProgrammeCeiling + kRdsInjection + kPilotFit;

// The composite's largest sample from frame from on.
double fm_peak(const std::vector<float>& x, size_t from) {
    double p = 0.0;
    for (size_t i = from; i < x.size(); ++i) p = std::max(p, double(std::fabs(x[i])));
    return p;
}

// The composite less its 19 kHz pilot, fitted over windows of a tenth of a second (1,900 cycles,
// over which the pilot's sine and cosine are orthogonal to each other and to the subcarriers).
std::vector<float> without_pilot(const std::vector<float>& x, int rate) {
    std::vector<float> y(x);
    const size_t w = size_t(rate / 10);
    auto phase = [rate](size_t i) { return 2.0 * M_PI * double((uint64_t(i) * 19000u) % uint64_t(rate)) / rate; };
    for (size_t a = 0; a + w <= x.size(); a += w) {
        double s = 0.0, c = 0.0;
        for (size_t i = a; i < a + w; ++i) {
            s += x[i] * std::sin(phase(i));
            c += x[i] * std::cos(phase(i));
        }
        s *= 2.0 / double(w);
        c *= 2.0 / double(w);
        for (size_t i = a; i < a + w; ++i) y[i] = float(x[i] - s * std::sin(phase(i)) - c * std::cos(phase(i)));
    }
    return y;
}

// The FM composites (the left port) of two takes at 192 kHz, from the programme's start on: each
// composite's modulation peaks within its ceiling, and without its pilot at the programme's
// ceiling and over it by no more than the RDS signal's share (a ceiling set too high, or a
// limiter off, shows there); and the two starts' peaks, with the pilot and without, within 0.1 %
// of each other. The starts run with the RDS encoder off (kNoRds): its data follow the wall clock
// (the clock-time group at each minute change, the texts its threads make when they are ready)
// and reach the composite's peaks through the hard limiter, whose gains follow the multiplex with
// the RDS signal in it; with it on, two starts' peaks were measured up to 0.15 % apart. With it
// off the programme takes the RDS signal's share too, c (1 - P), which stays under the bounds
// above (c (1 - P) + P <= c (1 - W) + W for c < 1). Two starts may still meet the pilot at
// another phase (the time from the connection to the first block may differ by a period, and the
// pilot follows the program's own clock): the composites then differ by the pilot's difference
// (printed), their peaks by the crest the pilot adds at another phase, measured 0.03 %.
// The ceilings are those of the factory state's output path; with the composite clipper on
// (ceilings false) the multiplex is clipped against its own limits (the composite clipper's
// tests), and only the two takes' peaks are held to each other.
void expect_fm_peaks_alike(const Take& a, const Take& b, int rate, const char* what, bool ceilings) {
    const size_t from = size_t(kLeadIn) * size_t(rate);
    const double pa = fm_peak(a.left, from), pb = fm_peak(b.left, from);
    const double qa = fm_peak(without_pilot(a.left, rate), from), qb = fm_peak(without_pilot(b.left, rate), from);
    std::printf("FM composite, %s: modulation peaks %.6f and %.6f of full modulation, without the pilot %.6f and "
                "%.6f, difference %.1f dB under the composite\n",
                what, pa, pb, qa, qb, difference_under(a, from, b, from));
    if (ceilings)
        std::printf("  held at most %.5f, without the pilot within %.5f to %.5f\n", kFmPeakHigh, kNoPilotLow,
                    kNoPilotHigh);
    for (auto [p, q] : {std::pair{pa, qa}, std::pair{pb, qb}}) {
        ASSERT_GT(p, 0.1) << "the FM output carries no composite";
        if (!ceilings) continue;
        EXPECT_LE(p, kFmPeakHigh) << "the composite went past its ceiling";
        EXPECT_GE(q, kNoPilotLow) << "the loud part did not reach the programme's ceiling in the composite";
        EXPECT_LE(q, kNoPilotHigh) << "without its pilot the composite went past the programme's ceiling and the RDS";
    }
    EXPECT_NEAR(pb, pa, 1e-3 * pa) << "the modulation peaks moved by more than 0.1 %";
    EXPECT_NEAR(qb, qa, 1e-3 * qa) << "without the pilot the modulation peaks moved by more than 0.1 %";
}

// The settings of the FM comparisons' starts: the factory state with the RDS encoder off.
constexpr char kNoRds[] = "[FM Transmitter]\nRDS encoder enabled=0\n";

// The composite clipper runs with the extra loudness section on and the FM output routed (the
// first start routes it on a graph with six playback ports): at a 48 kHz server rate it clips the
// composite at its upsampled rate, and what it takes reaches the Normal output too. In the
// factory state it does not run, and its two routes give the same bits.
constexpr char kCompositeClipping[] = "[Common]\nExtra loudness - Enabled=1\n";

// The Normal output at 48 kHz with measured plans against estimated ones (the factory state), and
// with the composite clipper's longer transforms against its phases.
TEST_F(MeasuredPlans, NormalOutputSoundsAsWithEstimatedPlansAndTheClippersLongerTransforms) {
    constexpr int kRate = 48000;
    ASSERT_NO_FATAL_FAILURE(Takes(kRate, 2048, 0, "out_l", "out_r", "", 6, kCompositeClipping));
    // Measured plans change only the transforms' rounding: each transform's outputs move by at most
    // 7 u log2(n) of their level (fft_rounding.h), under -100 dB for the chain's longest (65,536
    // points). The programme passes some tens of transforms in series, and the composite
    // clipper's iterations and the chain's level feedback amplify what they change, but nowhere
    // near the 40 dB between that and 60 dB (the two starts were measured 112 dB apart): a
    // difference within 60 dB of the output is a change of the arithmetic or of the blocks the
    // chain processed, not of the rounding. The RDS signal does not reach the Normal output at
    // 48 kHz (no output carries a multiplex: starts with the RDS encoder on and off gave the same
    // output bit for bit), so this comparison runs on the factory state.
    expect_normal_outputs_alike(estimated, measured, kRate, "estimated plans against measured ones", 60.0, true);
    // The clipper's routes differ in rounding alone (phase_resample.h: the phases are the longer
    // transform split at its first passes, within its rounding bound, fft_rounding.h): the same
    // bound. The clippers ahead of the hard limiter hold the crests a little under its ceiling
    // here, so the two takes are held to the same peak instead of to the ceiling's reach.
    expect_normal_outputs_alike(longer, phases, kRate, "the clipper's longer transforms against its phases", 60.0,
                                false);
}

// The FM composite of the first start (estimated plans) and of a start on measured plans (the
// factory state with the RDS encoder off), each held at its ceilings, their modulation peaks
// within 0.1 % of each other; and the composite clipper's longer transforms against its phases,
// their modulation peaks within 0.1 % of each other.
TEST_F(MeasuredPlans, FmCompositeModulationPeaksAsWithEstimatedPlansAndTheClippersLongerTransforms) {
    constexpr int kRate = 192000;
    // Six playback ports: the first start routes the FM output there (fm_l carries the composite).
    ASSERT_NO_FATAL_FAILURE(Takes(kRate, 8192, 6, "fm_l", "fm_r", kNoRds, 6, std::string(kCompositeClipping) + kNoRds));
    expect_fm_peaks_alike(estimated, measured, kRate, "estimated plans against measured ones", true);
    expect_fm_peaks_alike(longer, phases, kRate, "the clipper's longer transforms against its phases", false);
}

}  // namespace
