// The meters as a station engineer reads them over the web interface's "/json": the real JACK
// edition in its factory state on a private dummy-driver server, a probe playing a 1 kHz tone at
// -26 dBFS, the same 20 dB hotter, silence, the tone again while a costly block is switched on,
// and the tone in anti-phase. The input meter reads the tone's level, the AGC's gain falls with
// the hot step, the output meter drops in silence, the CPU meter lies in 0..100 % and rises with
// the costly block, and the phase repair's status names the anti-phase input. In a headless
// Chromium, the classic multiband compressor page draws its band meters while the tone plays.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "params/param_ids.h"
#include "support/browser_session.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr char kProgram[] = "orlavex_jack_meters";
constexpr char kProbe[] = "meters_probe";

// The playing order, in seconds from the start of the signal.
constexpr double kQuietEnd = 6.0;    // tone at -26 dBFS
constexpr double kHotEnd = 12.0;     // the same tone 20 dB hotter
constexpr double kSilenceEnd = 16.0;
constexpr double kSteadyEnd = 25.0;  // the quiet tone again; the costly block goes on in its middle
constexpr double kCostlyOn = 19.0;
constexpr double kAntiEnd = 37.0;    // the tone with the right channel inverted
constexpr float kQuiet = 0.05f, kHot = 0.5f;

std::vector<std::vector<float>> programme() {
    const int frames = static_cast<int>(kAntiEnd * kRate);
    std::vector<std::vector<float>> s(2, std::vector<float>(frames, 0.0f));
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        float a = 0.0f, right = 1.0f;
        if (t < kQuietEnd) a = kQuiet;
        else if (t < kHotEnd) a = kHot;
        else if (t < kSilenceEnd) a = 0.0f;
        else if (t < kSteadyEnd) a = kQuiet;
        else a = kQuiet, right = -1.0f;
        const float v = a * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * t));
        s[0][i] = v;
        s[1][i] = right * v;
    }
    return s;
}

// One meter's figures as "/json" answers them.
struct Meter {
    double main = -1.0, second = -1.0, gate = -1.0, range = -1.0;
};

double db(double x) { return 20.0 * std::log10(std::max(x, 1e-12)); }

class MetersRun : public testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        port = testsupport::unused_tcp_port();
        ASSERT_NE(port, 0);
        server = std::make_unique<JackServer>(1024, kRate);
        ASSERT_TRUE(server->Running()) << "jackd did not start";
        // No settings file: the first start, with the factory chain (the AGC on).
        const std::string exe = e2e::install_executable(dir.path(), kProgram);
        ASSERT_FALSE(exe.empty());
        ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui", "-p", std::to_string(port)}));
        probe = std::make_unique<JackProbe>(kProbe, 2, static_cast<int>(kAntiEnd * kRate));
        ASSERT_TRUE(probe->Ok());
        const std::string in1 = std::string(kProgram) + ":in_1", in2 = std::string(kProgram) + ":in_2";
        ASSERT_TRUE(probe->WaitForPort(in2, 30000)) << program.Err();
        // The program links its inputs to the graph's capture ports first; the probe's come beside them.
        ASSERT_TRUE(testsupport::wait_until(
            [&] { return !port_connections(probe->Client(), in2).empty() || !program.Alive(); }, 20000));
        ASSERT_TRUE(probe->Connect(std::string(kProbe) + ":src_1", in1)) << program.Err();
        ASSERT_TRUE(probe->Connect(std::string(kProbe) + ":src_2", in2)) << program.Err();
        ASSERT_TRUE(testsupport::wait_until(
            [&] { return !e2e::http_get(port, "/json-1/%7B%7D").empty() || !program.Alive(); }, 30000));
        ASSERT_TRUE(program.Alive()) << program.Err();
    }
    void TearDown() override {
        if (program.Alive()) {
            program.Signal(SIGTERM);
            program.WaitExit(e2e::kQuitMs);
        }
    }

    Meter Read(int id) {
        const std::string request = "{\"" + std::to_string(id) + "\":{}}";
        // The first answer ends the interval the meter held its peak over; the second reads the
        // quarter second after it.
        e2e::ask_json(port, request);
        std::this_thread::sleep_for(250ms);
        const std::string reply = e2e::ask_json(port, request);
        auto number = [&](const char* field) {
            const std::string text = e2e::json_field(reply, id, field);
            return text.empty() ? -2.0 : std::atof(text.c_str());
        };
        return {number("main"), number("2nd"), number("gate"), number("db_range")};
    }
    std::string Text(int id) { return e2e::json_field(e2e::ask_json(port, "{\"" + std::to_string(id) + "\":{}}"), id, "value"); }
    void Set(int id, const char* value) {
        const std::string reply =
            e2e::ask_json(port, "{\"" + std::to_string(id) + "\":{\"new_value\":\"" + value + "\"}}");
        ASSERT_EQ(e2e::json_field(reply, id, "value"), value) << reply;
    }
    // Waits until the probe has played up to second t of the signal (false when the program
    // ended or the server stalled).
    bool At(double t) {
        return testsupport::wait_until(
                   [&] { return probe->Recorded() >= static_cast<int>(t * kRate) || !program.Alive(); },
                   std::chrono::milliseconds(static_cast<int>(t * 1000) + 20000)) &&
               program.Alive();
    }

    testsupport::TempDir dir;
    std::unique_ptr<JackServer> server;
    e2e::OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;
    int port = 0;
};

ORLAVEX_LABELS("long");
TEST_F(MetersRun, FollowTheToneStepSilenceACostlyBlockAndAnAntiPhaseInput) {
    // The stereo phase repair, whose status the page shows, reads the azimuth stage's turn.
    Set(PARAM_StereoAzimuth_Enabled, "1");
    Set(PARAM_StereoImage_PhaseFix_Enabled, "1");
    probe->Play(programme());

    ASSERT_TRUE(At(kQuietEnd - 1.0));
    const Meter inQuiet = Read(OUTPUT_LEVEL_INPUT), agcQuiet = Read(ID_Agc_OutBarX_Pre), outQuiet = Read(OUTPUT_LEVEL_HARDLIMIT);
    EXPECT_EQ(Text(NOSAVEPARAM_stereo_phase_inversion), "Input phase ok.");
    ASSERT_TRUE(At(kHotEnd - 1.0));
    const Meter inHot = Read(OUTPUT_LEVEL_INPUT), agcHot = Read(ID_Agc_OutBarX_Pre), outHot = Read(OUTPUT_LEVEL_HARDLIMIT);
    // The input meter is read in the middle of the input's silence: 2 s after the hot tone, for
    // its hold to fall (30 dB a second from -6 dBFS reaches -66 dBFS), and 2 s before the tone
    // comes back, for the read's two answers a quarter second apart to come on a loaded machine
    // (read half a second before the tone, the second answer came once after it).
    ASSERT_TRUE(At((kHotEnd + kSilenceEnd) / 2.0));
    const Meter inSilent = Read(OUTPUT_LEVEL_INPUT);
    // The output meter follows the output, and its peak hold falls 30 dB a second: read at one
    // instant of the input's time it showed a silence of varying age. The output itself lags the
    // input by the same 10,240 frames (0.21 s) in every start of the factory state on this server
    // (its samples the same bit for bit from start to start); the meter was seen to show the
    // silence 2 s after the input's silence in one run and 3.7 s in another: the delay that
    // varies lies between the output and the meter's reading, not in the audio. It is read until
    // it shows the silence, up to the moment the costly block goes on, 6.5 s after the silence
    // began at the input: a delay up to 6 s still leaves the third of a second of silent output
    // that the hold needs to fall 10 dB.
    Meter outSilent;
    testsupport::wait_until(
        [&] {
            outSilent = Read(OUTPUT_LEVEL_HARDLIMIT);
            return db(outSilent.main) <= db(outHot.main) - 10.0 || probe->Recorded() >= static_cast<int>((kCostlyOn - 0.5) * kRate) ||
                   !program.Alive();
        },
        std::chrono::milliseconds(static_cast<int>((kCostlyOn - kSilenceEnd) * 1000) + 20000));

    // The input meter shows the sample peak of the tone on both channels: a 1 kHz tone at
    // 48 kHz has a sample on each crest, so the bound is the issue's 1 dB.
    EXPECT_NEAR(db(inQuiet.main), db(kQuiet), 1.0);
    EXPECT_NEAR(db(inQuiet.second), db(kQuiet), 1.0);
    EXPECT_NEAR(db(inHot.main), db(kHot), 1.0);
    EXPECT_NEAR(db(inHot.second), db(kHot), 1.0);
    EXPECT_LT(inSilent.main, 1e-3);
    // The AGC takes back at least half of the step (its gain bar), and its reduction line rises.
    EXPECT_GT(agcQuiet.main, 0.0);
    EXPECT_GE(db(agcQuiet.main) - db(agcHot.main), 10.0) << agcQuiet.main << " then " << agcHot.main;
    EXPECT_GT(agcHot.gate, agcQuiet.gate);
    // The processed output stays up through the step and falls in silence.
    for (const Meter& m : {outQuiet, outHot}) {
        EXPECT_GT(m.main, 0.1);
        EXPECT_LE(m.main, 1.0);
    }
    EXPECT_LE(db(outSilent.main), db(outHot.main) - 10.0) << outHot.main << " then " << outSilent.main;

    // The CPU meter: a share of 0 to 100 %, higher once the two blocks the factory leaves off for
    // their cost, the declipper and the natural dynamics, run. The load figure wanders with what
    // else the machine runs.
    ASSERT_TRUE(At(kCostlyOn - 0.5));
    double before = 0.0;
    for (int i = 0; i < 3; ++i) {
        const Meter cpu = Read(ID_CPU_ACTUAL);
        EXPECT_DOUBLE_EQ(cpu.range, 100.0);
        EXPECT_GT(cpu.main * cpu.range, 0.0);
        EXPECT_LE(cpu.main * cpu.range, 100.0);
        before = std::max(before, cpu.main);
    }
    Set(PARAM_zivirazid_on, "1");
    Set(PARAM_NATURALDYNAMICS_On, "1");
    double after = 0.0;
    EXPECT_TRUE(testsupport::wait_until(
        [&] {
            after = Read(ID_CPU_ACTUAL).main;
            return after > 1.2 * before || probe->Recorded() >= static_cast<int>(kSteadyEnd * kRate);
        },
        30000ms) && after > 1.2 * before)
        << "CPU " << 100 * before << " % then " << 100 * after << " %";
    EXPECT_LE(after, 1.0);
    std::printf("meters: input %.2f then %.2f dBFS, AGC gain %.1f then %.1f dB, output %.1f, %.1f, silent %.1f dBFS, "
                "CPU %.1f then %.1f %%\n",
                db(inQuiet.main), db(inHot.main), db(agcQuiet.main), db(agcHot.main), db(outQuiet.main),
                db(outHot.main), db(outSilent.main), 100 * before, 100 * after);

    // Anti-phase: the repair turns the right channel round and says so.
    std::string status;
    EXPECT_TRUE(testsupport::wait_until(
        [&] {
            status = Text(NOSAVEPARAM_stereo_phase_inversion);
            return status == "INPUT IS IN ANTI-PHASE, INVERTING." || probe->Recorded() >= static_cast<int>(kAntiEnd * kRate);
        },
        30000ms) && status == "INPUT IS IN ANTI-PHASE, INVERTING.")
        << status;
    ASSERT_TRUE(program.Alive()) << program.Err();
    EXPECT_EQ(e2e::overrun_lines(program.Out() + program.Err()), "");
}

// The classic page of the first multiband compressor in a headless Chromium while the tone
// plays: each band's meter canvas gets painted from the meter records the page's client asks for.
ORLAVEX_LABELS("browser");
TEST_F(MetersRun, TheClassicMultibandPageDrawsItsBandMeters) {
    if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
    probe->Play(programme());
    ASSERT_TRUE(At(2.0));
    testsupport::BrowserSession browser;
    ASSERT_TRUE(browser.Running()) << browser.StartReport();
    // Each band meter's canvas: its painted pixels (alpha above zero) and a hash of its colours,
    // once every canvas is painted and they are not all alike (the bands' gains differ while the
    // tone sits in one band), or after 8 s of updates.
    std::string ids = "[";
    for (int b = 0; b < 5; ++b) ids += (b ? "," : "") + std::to_string(ID_Multiband3_OutBar_band0 + b);
    ids += "]";
    const std::string scenario = R"JS(await (async () => {
      const sleep = ms => new Promise(r => setTimeout(r, ms));
      const look = id => { const c = document.getElementById(String(id)); if (!c || !c.width || !c.height) return [-1, 0];
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let n = 0, h = 0;
        for (let i = 0; i < d.length; i += 4) { if (d[i + 3] > 0) n++; h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) | 0; }
        return [n, h]; };
      const ids = )JS" + ids + R"JS(;
      const end = Date.now() + 8000;
      const done = v => v.every(x => x[0] > 0) && new Set(v.map(x => x[1])).size > 1;
      let v = ids.map(look);
      while (Date.now() < end && !done(v)) { await sleep(100); v = ids.map(look); }
      return v.map(x => x[0]);
    })())JS";
    const testsupport::PageRun run = browser.Run("http://127.0.0.1:" + std::to_string(port) + "/right/" +
                                                     std::to_string(ID_SUBLEVEL_MULTIBAND3) + ",900?-1",
                                                 {}, scenario);
    ASSERT_TRUE(run.ran) << run.report;
    std::string errors;
    for (const std::string& e : run.errors) errors += e + "\n";
    EXPECT_TRUE(run.errors.empty()) << errors;
    const nlohmann::json counts = nlohmann::json::parse(run.value.empty() ? "[]" : run.value, nullptr, false);
    ASSERT_TRUE(counts.is_array() && counts.size() == 5) << run.value;
    // A bar as long as the band's gain: the band with the least gain paints the fewest pixels.
    std::vector<double> gain(5);
    for (int b = 0; b < 5; ++b) {
        EXPECT_GT(counts[b].get<int>(), 0) << "band " << b + 1 << ": " << run.value;
        gain[b] = Read(ID_Multiband3_OutBar_band0 + b).main;
    }
    const int least = static_cast<int>(std::min_element(gain.begin(), gain.end()) - gain.begin());
    const int most = static_cast<int>(std::max_element(gain.begin(), gain.end()) - gain.begin());
    ASSERT_LT(gain[least], gain[most] - 0.1) << "the tone's band takes no more gain than the others";
    EXPECT_LT(counts[least].get<int>(), counts[most].get<int>()) << run.value;
}

}  // namespace
