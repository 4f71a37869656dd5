// Settings as the processing takes them, seen from outside: the JACK edition started on a
// settings file on a private dummy JACK server, noise played through it, and the output's
// spectrum and the file written at the quit checked. One row a case; later rows add the settings
// of further sections.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "params/param_ids.h"
#include "support/programme_material.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using testsupport::read_file;

struct PassCase {
    const char* name;
    std::string text;  // the settings file the program starts on
    // The output above this frequency, over the input above it, is at most maxDb (both channels).
    double aboveHz;
    double maxDb;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

const PassCase kCases[] = {
    // A file of an earlier version that still holds a Hear line: it is not read, so the output is
    // not the rotator's solo but the whole chain's, band-limited at 4 kHz.
    {"BandpassWithAnOldHearLine",
     "[Phase Rotator]\nEnabled=1\nHear=1\n[Output Filter]\nEnabled=1\nLowpass filter=4000\n", 6000.0, -30.0},
};

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(std::max<size_t>(to - from, 1)));
}

// What a signal holds above hz: the signal less its linear-phase low-passed copy.
std::vector<float> above(const std::vector<float>& x, int rate, double hz) {
    const std::vector<float> low = e2e::low_passed({x}, rate, hz)[0];
    std::vector<float> high(x.size());
    for (size_t i = 0; i < x.size(); ++i) high[i] = x[i] - low[i];
    return high;
}

// The keys of a settings file's text, one per setting line.
std::vector<std::string> keys_of(const std::string& text) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '[' || eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        keys.push_back(key);
    }
    return keys;
}

// Starts the program on a settings file (its lines over the plain I/O path's, e2e::plain_settings:
// a file is read over the factory state), plays the signal through it and records as long, then
// quits it (the quit writes over the file the program started on).
void play_through(e2e::JackEditionRun& run, int rate, const std::string& settings,
                  const std::vector<std::vector<float>>& played) {
    const int frames = static_cast<int>(played[0].size());
    ASSERT_TRUE(run.Start(rate, 256, frames, e2e::plain_settings(settings)));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    run.probe->Play(played);
    run.WatchRecording(frames, frames, std::chrono::seconds(30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_TRUE(run.program.Signal(SIGTERM));
    EXPECT_EQ(run.program.WaitExit(e2e::kQuitMs), 0) << run.program.Err();
}

class SettingsPasses : public ::testing::TestWithParam<PassCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

TEST_P(SettingsPasses, TheOutputFollowsTheFileAndTheSavedFileHoldsNoHearKey) {
    const PassCase& c = GetParam();
    constexpr int kRate = 48000;
    const int frames = 2 * kRate;
    e2e::JackEditionRun run;
    // Noise at about -14 dBFS.
    auto played = seeded_noise(2, frames, 10400);
    for (auto& ch : played)
        for (float& v : ch) v *= 0.7f;
    play_through(run, kRate, c.text, played);
    if (HasFatalFailure()) return;

    // The last second of each channel, past the chain's latency.
    const size_t from = size_t(frames - kRate), to = size_t(frames);
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& out = run.probe->Record(ch);
        ASSERT_GT(rms(out, from, to), 1e-3) << "output " << ch << " is silent\n" << run.program.Err();
        const double ratio = rms(above(out, kRate, c.aboveHz), from, to) / rms(above(played[ch], kRate, c.aboveHz), from, to);
        EXPECT_LE(20.0 * std::log10(std::max(ratio, 1e-12)), c.maxDb) << "output " << ch << " above " << c.aboveHz << " Hz";
    }
    const std::string saved = read_file(run.dir.file(std::string(".") + e2e::kJackName + ".rc"));
    ASSERT_NE(saved.find("[Orlavex]"), std::string::npos) << saved;
    for (const std::string& key : keys_of(saved)) EXPECT_NE(key, "Hear") << saved;
}

// The level of a tone in a signal: the amplitude of its DFT bin over [from, to), a whole number
// of the tone's periods long.
double tone_level(const std::vector<float>& x, size_t from, size_t to, double hz, int rate) {
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2.0 * M_PI * hz * double(i) / double(rate);
        re += double(x[i]) * std::cos(phase);
        im += double(x[i]) * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

// The parametric equalizer from a settings file: band 1 at +12 dB and 1 kHz lifts a 1 kHz tone
// 12 dB above a 100 Hz tone of the same input level; without the file the two leave equal.
TEST_F(SettingsPasses, ParametricEqualizerBandLiftsItsFrequency) {
    constexpr int kRate = 48000;
    const int frames = 2 * kRate;
    struct Run {
        std::string text;
        double difference, tolerance;
    };
    const Run runs[] = {
        {"[Equalizer]\nEnabled=1\nUse parametric equalizer=1\nParametric equalizer gain 1=12\n"
         "Parametric equalizer frequency 1=1000\nParametric equalizer Q 1=1\n",
         12.0, 1.0},
        {"", 0.0, 0.5},
    };
    // One server for both runs of the program (a second server in the same test process does
    // not come up for its clients); the second run starts on the plain settings.
    e2e::JackEditionRun run;
    for (const Run& r : runs) {
        run.probe.reset();  // the next start opens its probe under the same client name
        // Two tones of 0.05 each (about -26 dBFS), on both channels.
        std::vector<std::vector<float>> played(2, std::vector<float>(size_t(frames)));
        for (auto& ch : played)
            for (int i = 0; i < frames; ++i)
                ch[size_t(i)] = float(0.05 * std::sin(2.0 * M_PI * 100.0 * i / kRate) +
                                      0.05 * std::sin(2.0 * M_PI * 1000.0 * i / kRate));
        play_through(run, kRate, r.text, played);
        if (HasFatalFailure()) return;
        const size_t from = size_t(frames - kRate), to = size_t(frames);
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float>& out = run.probe->Record(ch);
            const double low = tone_level(out, from, to, 100.0, kRate);
            const double high = tone_level(out, from, to, 1000.0, kRate);
            ASSERT_GT(low, 1e-4) << "output " << ch << " lost the 100 Hz tone\n" << run.program.Err();
            EXPECT_NEAR(20.0 * std::log10(high / low), r.difference, r.tolerance)
                << "output " << ch << (r.text.empty() ? " without a file" : " with the equalizer");
        }
    }
}

// The legacy bass boost from a settings file, judged against its own design. The input low-pass
// passes 60 Hz whole (its ramp starts at 150 Hz) and 2 kHz not at all (it ends at 250 Hz), and
// the harmonics low-pass starts above 60 Hz too. So the 2 kHz tone only goes through the gain 2d
// before the block and 0.5/d after it: 1. The 60 Hz tone s = 2d x is taken out P times and comes
// back P times as l sin(s pi / 2l), whose fundamental is l 2 J1(theta) for a tone of peak
// S (theta = S pi / 2l): the tone leaves with the gain 1 - P + P (pi / 2) 2 J1(theta) / theta,
// l being full scale times the clip level (not relative to a detected level). With P = 2 that is
// about pi - 1, +6.6 dB.
double legacy_bass_boost_db(double strength, double drive, double clip_level, double peak) {
    const double theta = 2.0 * drive * peak * M_PI / (2.0 * clip_level);
    const double saturated = (M_PI / 2.0) * 2.0 * std::cyl_bessel_j(1.0, theta) / theta;
    return 20.0 * std::log10(1.0 - strength + strength * saturated);
}

// Two tones of 0.05 each (about -26 dBFS: the chain stays linear there, as the equalizer's
// +12 dB above shows) through the program with the bass boost's file, then without a file. With
// the file 60 Hz comes out by the boost louder (within 2 dB: the frame windows' leakage near the
// ramps, and the blocks after it, which a boost of this size leaves linear) and 2 kHz within
// 1 dB of its input level; without it both keep their input levels within 1 dB.
TEST_F(SettingsPasses, LegacyBassBoostLiftsTheBassByItsDesignedBoost) {
    constexpr int kRate = 48000;
    constexpr double kTone = 0.05, kStrength = 2.0, kDrive = 1.0, kClipLevel = 1.5;
    const int frames = 2 * kRate;
    const double boost = legacy_bass_boost_db(kStrength, kDrive, kClipLevel, kTone);
    ASSERT_NEAR(boost, 20.0 * std::log10(M_PI - 1.0), 0.05) << "a small tone barely bends the sine";
    struct Run {
        std::string text;
        double bassDb;
    };
    const Run runs[] = {
        {"[Bass Boost]\nEnabled=1\nLegacy Bass Boost mode=1\nStrength=2\nDrive=1\n"
         "Start lowpass frequency of input filter=150\nEnd lowpass frequency of input filter=250\n"
         "Start lowpass frequency of output filter=250\nEnd lowpass frequency of output filter=400\n"
         "Clip level is relative to estimated maximum level=0\nClip level=1.5\nPreserve louder peaks=0\n",
         boost},
        {"", 0.0},
    };
    std::vector<std::vector<float>> played(2, std::vector<float>(size_t(frames)));
    for (auto& ch : played)
        for (int i = 0; i < frames; ++i)
            ch[size_t(i)] = float(kTone * std::sin(2.0 * M_PI * 60.0 * i / kRate) +
                                  kTone * std::sin(2.0 * M_PI * 2000.0 * i / kRate));
    e2e::JackEditionRun run;
    for (const Run& r : runs) {
        run.probe.reset();
        play_through(run, kRate, r.text, played);
        if (HasFatalFailure()) return;
        const char* what = r.text.empty() ? " without a file" : " with the bass boost";
        if (!r.text.empty()) {
            const std::string saved = read_file(run.dir.file(std::string(".") + e2e::kJackName + ".rc"));
            ASSERT_NE(saved.find("Legacy Bass Boost mode=1"), std::string::npos) << saved;
        }
        const size_t from = size_t(frames - kRate), to = size_t(frames);
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float>& out = run.probe->Record(ch);
            const double low = tone_level(out, from, to, 60.0, kRate), high = tone_level(out, from, to, 2000.0, kRate);
            ASSERT_GT(high, 1e-4) << "output " << ch << " lost the 2 kHz tone" << what << "\n" << run.program.Err();
            const double lowDb = 20.0 * std::log10(std::max(low, 1e-12) / kTone), highDb = 20.0 * std::log10(high / kTone);
            std::printf("output %d%s: 60 Hz %+.2f dB (designed %+.2f dB), 2 kHz %+.2f dB\n", ch, what, lowDb,
                        r.bassDb, highDb);
            std::fflush(stdout);  // before the next run forks the program
            EXPECT_NEAR(lowDb, r.bassDb, r.text.empty() ? 1.0 : 2.0) << "output " << ch << what;
            EXPECT_NEAR(highDb, 0.0, 1.0) << "output " << ch << what;
        }
    }
}

// Pink noise over seeded white noise, each part scaled to its RMS level in dBFS: levels[p] for
// the p-th of the parts of partFrames each.
std::vector<float> pink_noise_parts(const std::vector<double>& levels, int partFrames, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    std::vector<float> x(levels.size() * size_t(partFrames));
    programme::pink_noise(rng, white, x.data(), x.size());
    for (size_t p = 0; p < levels.size(); ++p) {
        const size_t from = p * size_t(partFrames), to = from + size_t(partFrames);
        const double scale = std::pow(10.0, levels[p] / 20.0) / rms(x, from, to);
        for (size_t i = from; i < to; ++i) x[i] = float(x[i] * scale);
    }
    return x;
}

// The AGC from a settings file: pink noise at -30 dBFS for 10 s, then at -18 dBFS for 10 s. The
// AGC only pulls a level down to its target, and its factory target (about -8.8 dBFS RMS) lies
// above both parts; the file switches it on with its lowest target (holding about -24.5 dBFS
// RMS) and a drive of 6 dB, so that both parts reach the target. With the file the output's
// levels over seconds 8 to 10 and 18 to 20 lie at most 6 dB apart; without it the chain passes
// the step as the input has it (12 dB over the whole parts; the two-second windows of pink noise
// differ from it by a few tenths).
ORLAVEX_LABELS("long");
TEST_F(SettingsPasses, AgcEvensOutAStepInPinkNoise) {
    constexpr int kRate = 48000;
    const int part = 10 * kRate;
    const std::vector<float> noise = pink_noise_parts({-30.0, -18.0}, part, 121);
    const auto level = [&](const std::vector<float>& x, size_t from, size_t to) {
        return 20.0 * std::log10(std::max(rms(x, from, to), 1e-12));
    };
    const auto step = [&](const std::vector<float>& x) {
        return level(x, size_t(part + 8 * kRate), size_t(2 * part)) - level(x, size_t(8 * kRate), size_t(part));
    };
    const double input = step(noise);
    ASSERT_NEAR(input, 12.0, 0.5);
    struct Run {
        std::string text;
        double lowest, highest;
    };
    const Run runs[] = {{"[Pre Compressor]\nEnabled=1\nMaximum volume - Band 1=5336\nDrive=2\n", -6.0, 6.0},
                        {"", input - 0.5, input + 0.5}};
    e2e::JackEditionRun run;
    for (const Run& r : runs) {
        run.probe.reset();
        const int frames = int(noise.size());
        ASSERT_TRUE(run.Start(kRate, 256, frames, e2e::plain_settings(r.text)));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe());
        run.probe->Play({noise, noise});
        run.WatchRecording(frames, frames, std::chrono::seconds(frames / kRate + 30));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        ASSERT_TRUE(run.program.Signal(SIGTERM));
        EXPECT_EQ(run.program.WaitExit(e2e::kQuitMs), 0) << run.program.Err();
        for (int ch = 0; ch < 2; ++ch) {
            const std::vector<float>& out = run.probe->Record(ch);
            ASSERT_EQ(out.size(), noise.size());
            ASSERT_GT(rms(out, size_t(8 * kRate), size_t(part)), 1e-4) << "output " << ch << " is silent";
            const double got = step(out);
            std::printf("%s, output %d: step %.2f dB (%.2f and %.2f dBFS)\n", r.text.empty() ? "plain" : "AGC", ch,
                        got, level(out, size_t(8 * kRate), size_t(part)),
                        level(out, size_t(part + 8 * kRate), size_t(2 * part)));
            EXPECT_GE(got, r.lowest) << "output " << ch;
            EXPECT_LE(got, r.highest) << "output " << ch;
        }
    }
}

// The processing bypass from a settings file: with the band-pass's 4 kHz low-pass on as in the
// first case above (where the chain leaves the highs 30 dB down), "Bypass Orlavex" plays the
// input through unfiltered: the output above 6 kHz keeps the input's level (within 1 dB; the
// two are the same noise, the output delayed by the path's latency, over one second).
TEST_F(SettingsPasses, BypassPlaysTheInputThroughUnfiltered) {
    constexpr int kRate = 48000;
    const int frames = 2 * kRate;
    e2e::JackEditionRun run;
    auto played = seeded_noise(2, frames, 10401);
    for (auto& ch : played)
        for (float& v : ch) v *= 0.5f;
    play_through(run, kRate,
                 "[Orlavex Configuration]\nBypass Orlavex=1\n[Output Filter]\nEnabled=1\nLowpass filter=4000\n",
                 played);
    if (HasFatalFailure()) return;
    const size_t from = size_t(frames - kRate), to = size_t(frames);
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<float>& out = run.probe->Record(ch);
        ASSERT_GT(rms(out, from, to), 1e-3) << "output " << ch << " is silent\n" << run.program.Err();
        const double highs =
            rms(above(out, kRate, 6000.0), from, to) / rms(above(played[ch], kRate, 6000.0), from, to);
        const double whole = rms(out, from, to) / rms(played[ch], from, to);
        // 1 dB: the 4 kHz low-pass, were it not bypassed, takes the band above 6 kHz down by far more,
        // and the RMS of seconds of noise varies by far less; so the bound tells bypass from filtering.
        EXPECT_NEAR(20.0 * std::log10(std::max(highs, 1e-12)), 0.0, 1.0) << "output " << ch << " above 6 kHz";
        EXPECT_NEAR(20.0 * std::log10(std::max(whole, 1e-12)), 0.0, 1.0) << "output " << ch;
    }
    const std::string saved = read_file(run.dir.file(std::string(".") + e2e::kJackName + ".rc"));
    EXPECT_NE(saved.find("Bypass Orlavex=1"), std::string::npos) << saved;
}

// ---- the configuration page through the web interface ----

using e2e::ask_json;
using e2e::http_get;
using e2e::json_field;

// The state a classic page writes into an item's box ("enabled" shown, "disabled" hidden; ""
// when the page has no box for it).
std::string box_state(const std::string& page, int id) {
    const size_t at = page.find("BoxIn(" + std::to_string(id) + ", ");
    if (at == std::string::npos) return "";
    const size_t end = page.find(" + BoxOut()", at);
    const std::string call = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (call.find(", 'enabled', ") != std::string::npos) return "enabled";
    if (call.find(", 'disabled', ") != std::string::npos) return "disabled";
    return "?";
}

// The JACK edition with its web interface on: choosing a translation through "/json" hides
// "Show tooltips" (on the configuration page the classic interface serves, too), and a second
// schedule entry's test switch leaves only that one on.
TEST_F(SettingsPasses, TheWebInterfaceChoosesALanguageAndOneScheduleTest) {
    constexpr int kRate = 48000;
    const uint16_t port = testsupport::unused_tcp_port();
    ASSERT_NE(port, 0);
    e2e::JackEditionRun run;
    // A translation in the folder the program starts in.
    testsupport::write_file(run.dir.file("Testish.kzl"), "Show tooltips|%s=Tooltips|%s\n");
    ASSERT_TRUE(run.Start(kRate, 256, kRate,
                          "[Orlavex Configuration]\nEnable web interface=1\nPort=" + std::to_string(port) + "\n"));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(testsupport::wait_until(
        [&] { return !http_get(port, "/json-1/%7B%7D").empty() || !run.program.Alive(); }, 30000));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();

    constexpr int kTooltips = PARAM_GUI_show_tooltips, kLanguage = PARAM_Language;
    const std::string tooltips = "{\"" + std::to_string(kTooltips) + "\":{}}";
    EXPECT_EQ(json_field(ask_json(port, tooltips), kTooltips, "active"), "1");
    const std::string page = "/right/" + std::to_string(ID_SUBLEVEL_GLOBAL) + ",900?-1";
    EXPECT_EQ(box_state(http_get(port, page), kTooltips), "enabled");

    const std::string chosen =
        ask_json(port, "{\"" + std::to_string(kLanguage) + "\":{\"new_value\":\"Testish\"}}");
    EXPECT_EQ(json_field(chosen, kLanguage, "value"), "Testish") << chosen;
    EXPECT_EQ(json_field(ask_json(port, tooltips), kTooltips, "active"), "0");
    EXPECT_EQ(box_state(http_get(port, page), kTooltips), "disabled");
    // The page's own refresh from the engine keeps the choice: the update cycle stored it.
    EXPECT_EQ(json_field(ask_json(port, "{\"" + std::to_string(kLanguage) + "\":{}}"), kLanguage, "value"), "Testish");

    // The schedule on, entry 1 under test, then entry 3: only entry 3 stays on.
    auto set = [&](int id, const char* v) {
        return ask_json(port, "{\"" + std::to_string(id) + "\":{\"new_value\":\"" + v + "\"}}");
    };
    set(PARAM_PollKzsTimeSchedule, "1");
    set(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 1, "1");
    set(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + 3, "1");
    std::string all = "{";
    for (int j = 0; j < 6; ++j)
        all += std::string(j ? "," : "") + "\"" + std::to_string(NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + j) + "\":{}";
    const std::string tests = ask_json(port, all + "}");
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(json_field(tests, NOSAVEPARAM_PollKzsTimeSchedule_Test_0 + j, "value"), j == 3 ? "1" : "0")
            << "entry " << j << "\n" << tests;

    ASSERT_TRUE(run.program.Signal(SIGTERM));
    EXPECT_EQ(run.program.WaitExit(e2e::kQuitMs), 0) << run.program.Err();
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsPasses, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

}  // namespace
