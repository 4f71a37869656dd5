// The modern web interface of the JACK edition in one headless Chromium, while noise plays
// through the program: "/" lists the window's top pages; the multiband compressor's drive moved
// on its page changes the setting and the output level; a change made over JSON shows within
// half a second; the meters move; every page of the layout opens without a script error or an
// unknown widget kind; a program restart under the open page is followed by a reconnect that
// shows current values, and with password protection on by the log-in offered again. Screenshots
// of three pages are kept beside the test's run folder.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "gui/pages/layout_reader.h"
#include "jack_edition_run.h"
#include "params/param_ids.h"
#include "support/browser_session.h"
#include "support/protection_switch.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack browser long");

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

constexpr int kRate = 48000;
constexpr int kSeconds = 240;  // the noise the probe plays; the run ends before it does
constexpr int kDrive = PARAM_Multiband3_Drive;
constexpr char kMultibandUrl[] = "/processing/dynamics/multiband_compressor_1";

double rms_db(const std::vector<float>& x, int from, int to) {
    double sum = 0.0;
    for (int i = from; i < to; ++i) sum += double(x[size_t(i)]) * double(x[size_t(i)]);
    return 10.0 * std::log10(std::max(sum / std::max(to - from, 1), 1e-20));
}

std::string json_value(uint16_t port, int id) {
    const std::string reply = testsupport::command_output(
        "curl -s --max-time 5 'http://127.0.0.1:" + std::to_string(port) + "/json-1/%7B%22" + std::to_string(id) +
        "%22:%7B%7D%7D'");
    const nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
    return j.is_object() && j.contains(std::to_string(id)) ? j[std::to_string(id)].value("value", "") : "";
}

// The whole answer of the program to a path (head and body).
std::string web_answer(uint16_t port, const std::string& path) {
    return testsupport::command_output("curl -s -i -g --max-time 10 'http://127.0.0.1:" + std::to_string(port) + path +
                                       "'");
}

class ModernWeb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::kBrowserTestsRun || !jackd_available()) return;
        runFolder = new std::string(std::filesystem::current_path().string());
        port = testsupport::unused_tcp_port();
        run = new e2e::JackEditionRun();
        // Names of its own beside the other JACK runs (the program's has "jack" in it: the JACK edition).
        run->name = "orlavex_jack_modern_web";
        run->probeName = "probe_modern_web";
        // The web interface on, and the processing of the built-in standard preset (its multiband
        // compressor on) as a first start would load it.
        const std::string preset =
            testsupport::read_file(testsupport::source_file("settings/presets/S01000_-_Standard_processing.kzs"));
        started = run->Start(kRate, 256, kRate * kSeconds,
                             "[Orlavex Configuration]\nEnable web interface=1\nPort=" + std::to_string(port) + "\n" +
                                 preset.substr(preset.find("\n[", 1) + 1)) &&
                  run->WaitConnected() && run->ConnectProbe();
        if (started) {
            // Noise at about -20 dBFS on both inputs, for longer than the run lasts.
            auto noise = seeded_noise(2, kRate * kSeconds, 18800);
            for (auto& ch : noise)
                for (float& v : ch) v *= 0.35f;
            run->probe->Play(noise);
            started = testsupport::wait_until([] { return !json_value(port, kDrive).empty(); }, 30000);
        }
        browser = new BrowserSession();
        browser->SetViewport(1280, 800);
        signalFd = testsupport::listen_on_free_port(signalPort);
    }
    static void TearDownTestSuite() {
        if (signalFd >= 0) ::close(signalFd);
        signalFd = -1;
        delete browser;
        browser = nullptr;
        if (run && run->program.Alive()) {
            run->program.Signal(SIGTERM);
            run->program.WaitExit(e2e::kQuitMs);
        }
        delete run;
        run = nullptr;
        delete runFolder;
    }
    void SetUp() override {
        if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        ASSERT_TRUE(started) << (run ? run->program.Err() : std::string());
        ASSERT_TRUE(browser->Running()) << browser->StartReport();
    }
    // Runs a scenario on "/"; every error the page reports fails the test but those that hold
    // one of `expected` (the browser's own reports of connections it could not make while the
    // program was away, or that the program refused).
    static nlohmann::json Drive(const std::string& scenario, const std::string& shot = "",
                                const std::vector<std::string>& expected = {}) {
        const PageRun r = browser->Run("http://127.0.0.1:" + std::to_string(port) + "/", {},
                                       "await (async () => {" + kHelpers + scenario + "})()", shot);
        EXPECT_TRUE(r.ran) << r.report;
        std::string errors;
        for (const std::string& e : r.errors) {
            bool known = false;
            for (const std::string& x : expected) known = known || e.find(x) != std::string::npos;
            if (!known) errors += e + "\n";
        }
        EXPECT_TRUE(errors.empty()) << errors;
        return nlohmann::json::parse(r.value.empty() ? "null" : r.value, nullptr, false);
    }
    static std::string Shot(const std::string& name) {
        const std::string path = *runFolder + "/" + name;
        std::remove(path.c_str());
        return path;
    }
    // The application's helpers: waiting for a condition (polled every 20 ms up to a deadline),
    // a page opened by its address and answered, a JSON request of the page's origin.
    static inline const std::string kHelpers = R"JS(
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  const until = async (f, ms) => {
    const end = Date.now() + ms;
    for (;;) { try { const v = await f(); if (v) return v; } catch (e) {} if (Date.now() > end) return null; await sleep(20); }
  };
  const app = await until(() => window.orlavexApp && orlavexApp.replies > 1 && orlavexApp, 20000);
  const open = async url => {
    location.hash = '#' + url;
    const r0 = app.replies;
    return !!(await until(() => app.current && app.current.url === url && app.replies > r0 + 2, 10000));
  };
  const json = async request => (await (await fetch('/json-1/' + encodeURIComponent(request))).json());
  const widget = id => document.querySelector('#page [data-param="' + id + '"]');
  // Tells the test that the page is where it wants the program restarted (PageSignalled).
  const signal = () => fetch('http://127.0.0.1:' + SIGNAL_PORT + '/', { mode: 'no-cors' }).catch(() => {});
)JS";
    // The scenario's constants.
    static std::string Constants() { return "  const SIGNAL_PORT = " + std::to_string(signalPort) + ";\n"; }
    // Waits up to ms for the page's signal; true when it came.
    static bool PageSignalled(int ms) {
        pollfd p{signalFd, POLLIN, 0};
        if (signalFd < 0 || ::poll(&p, 1, ms) <= 0) return false;
        const int c = ::accept(signalFd, nullptr, nullptr);
        if (c < 0) return false;
        const char reply[] = "HTTP/1.0 204 No Content\r\n\r\n";
        (void)!::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
        ::close(c);
        return true;
    }
    // The program quits in order and starts again on its saved settings (edited by `edit`).
    static bool Restart(const std::function<std::string(std::string)>& edit = {}) {
        run->program.Signal(SIGTERM);
        run->program.WaitExit(e2e::kQuitMs);
        if (edit) {
            const std::string rc = run->dir.file("." + run->name + ".rc");
            testsupport::write_file(rc, edit(testsupport::read_file(rc)));
        }
        return run->Start(kRate, 256, kRate * 30) && run->WaitConnected();
    }

    static inline std::string* runFolder = nullptr;
    static inline e2e::JackEditionRun* run = nullptr;
    static inline BrowserSession* browser = nullptr;
    static inline uint16_t port = 0;
    static inline bool started = false;
    static inline int signalFd = -1;
    static inline uint16_t signalPort = 0;
};

TEST_F(ModernWeb, TheWindowsPagesAreLiveInTheBrowser) {
    // The window's top pages: the top-level pages of its built-in layout document.
    const nlohmann::json layout = nlohmann::json::parse(builtin_layout("SA.json"));
    std::vector<std::string> topUrls;
    if (layout.contains("meterPage")) topUrls.push_back(layout["meterPage"]["url"]);
    for (const auto& p : layout["pages"]) topUrls.push_back(p["url"]);

    const std::string before = json_value(port, kDrive);
    ASSERT_FALSE(before.empty());
    const nlohmann::json r = Drive(R"JS(
  const out = { started: !!app, transport: app.transport };
  out.top = [...document.querySelectorAll('#nav > ul > li > a')].map(a => a.dataset.url);
  // The meters move: the levels their records carried over two seconds, on the meter page.
  out.metersOpened = await open('/meters');
  const meters = [...document.querySelectorAll('#page .meter:not([hidden])')];
  out.meters = meters.length;
  const seen = new Set();
  const t0 = Date.now();
  while (Date.now() - t0 < 2000) {
    for (const m of meters) seen.add(m.dataset.param + ':' + JSON.stringify(app.params.get(parseInt(m.dataset.param, 10)).data));
    await sleep(50);
  }
  out.meterStates = seen.size;
  out.opened = await open(')JS" + std::string(kMultibandUrl) + R"JS(');
  const DRIVE = )JS" + std::to_string(kDrive) + R"JS(;
  const slider = await until(() => { const w = widget(DRIVE); return w && !w.hidden && w.querySelector('input[type=range]'); }, 10000);
  out.slider = !!slider;
  out.driveText = widget(DRIVE).querySelector('.value').textContent;
  // The drive moved down to a tenth of its travel, as a drag would.
  out.movedAt = Date.now();
  slider.value = Math.round(slider.max * 0.1);
  slider.dispatchEvent(new Event('input'));
  slider.dispatchEvent(new Event('change'));
  out.sent = !!(await until(() => !app.commands.size, 5000));
  await sleep(1500);
  out.driveAfterSlider = (await json('{"' + DRIVE + '":{}}'))[DRIVE].value;
  out.driveTextAfter = widget(DRIVE).querySelector('.value').textContent;
  // A change over JSON shows on the page.
  const value = widget(DRIVE).querySelector('.value');
  const shown = value.textContent;
  const start = performance.now();
  await json('{"' + DRIVE + '":{"new_value":"1.5"}}');
  out.jsonShown = !!(await until(() => value.textContent != shown, 3000));
  out.jsonShownMs = performance.now() - start;
  out.jsonText = value.textContent;
  return out;
)JS",
                                   Shot("modern_multiband_compressor.png"));
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_EQ(r["transport"], "websocket");
    EXPECT_EQ(r["top"], nlohmann::json(topUrls)) << "the navigation's top pages are the window's";
    EXPECT_TRUE(r["opened"].get<bool>());
    ASSERT_TRUE(r["slider"].get<bool>()) << r.dump();
    // The program took the slider's move: the drive reads back lower over JSON.
    const std::string after = r["driveAfterSlider"].get<std::string>();
    EXPECT_LT(std::stod(after), std::stod(before)) << before << " -> " << after << "\n" << r.dump();
    EXPECT_NE(r["driveTextAfter"], r["driveText"]) << r.dump();
    EXPECT_GE(r["meters"].get<int>(), 1) << r.dump();
    EXPECT_GE(r["meterStates"].get<int>(), r["meters"].get<int>() + 2) << "the meters did not move\n" << r.dump();
    EXPECT_TRUE(r["jsonShown"].get<bool>()) << r.dump();
    EXPECT_LE(r["jsonShownMs"].get<double>(), 500.0) << "the issue's bound for a change to show";

    // The output level: the second before the move and the last second after it settled.
    const int recorded = run->probe->Recorded();
    const double movedAgoS = (std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch()).count() -
                              r["movedAt"].get<double>()) / 1000.0;
    const int moved = recorded - int(movedAgoS * kRate);
    ASSERT_GT(moved, 2 * kRate) << "too little was recorded before the move";
    const std::vector<float>& out = run->probe->Record(0);
    const double levelBefore = rms_db(out, moved - kRate - kRate / 4, moved - kRate / 4);
    const double levelAfter = rms_db(out, moved + kRate, std::min(recorded, moved + 2 * kRate));
    std::printf("drive %s -> %s; output %.2f dBFS before the move, %.2f dBFS after; JSON change shown after %.0f ms\n",
                before.c_str(), after.c_str(), levelBefore, levelAfter, r["jsonShownMs"].get<double>());
    EXPECT_LT(levelAfter, levelBefore - 0.5) << "the drive moved down, the output should fall";
}

TEST_F(ModernWeb, EveryPageOfTheLayoutOpensWithoutAnError) {
    const nlohmann::json r = Drive(R"JS(
  const out = { pages: 0, failed: [] };
  for (const p of app.pages) {
    if (!(await open(p.url))) out.failed.push(p.url);
    out.pages++;
  }
  out.unknown = app.unknownKinds;
  return out;
)JS");
    ASSERT_TRUE(r.is_object()) << r.dump();
    const nlohmann::json layout = nlohmann::json::parse(builtin_layout("SA.json"));
    int pages = layout.contains("meterPage") ? 1 : 0;
    std::vector<const nlohmann::json*> stack;
    for (const auto& p : layout["pages"]) stack.push_back(&p);
    while (!stack.empty()) {
        const nlohmann::json* p = stack.back();
        stack.pop_back();
        ++pages;
        for (const auto& c : (*p)["pageContents"])
            if (c.contains("page")) stack.push_back(&c);
    }
    EXPECT_EQ(r["pages"], pages);
    EXPECT_EQ(r["failed"].size(), 0u) << r.dump();
    EXPECT_EQ(r["unknown"].size(), 0u) << r.dump();
}

// The program restarts under an open page: the WebSocket drops, the page says so, reconnects
// with a new session and shows a value changed after the restart.
TEST_F(ModernWeb, APageFollowsTheProgramAcrossARestart) {
    std::thread restart([] {
        // Once the page is open and live (its scenario then waits for the drop).
        if (PageSignalled(60000)) Restart();
    });
    const nlohmann::json r = Drive(Constants() + R"JS(
  const out = {};
  out.opened = await open(')JS" + std::string(kMultibandUrl) + R"JS(');
  out.session = app.session;
  out.live = app.transport;
  await signal();
  out.dropped = !!(await until(() => app.transport !== 'websocket', 20000));
  out.lostShown = document.getElementById('connection').textContent;
  out.back = !!(await until(() => app.transport === 'websocket' && app.session !== out.session && app.replies > 0, 40000));
  out.newSession = app.session !== out.session;
  const DRIVE = )JS" + std::to_string(kDrive) + R"JS(;
  const value = () => widget(DRIVE).querySelector('.value').textContent;
  await until(async () => (await json('{"' + DRIVE + '":{}}'))[DRIVE], 20000);
  await sleep(500);
  const shown = value();
  await json('{"' + DRIVE + '":{"new_value":"2.0"}}');
  out.current = !!(await until(() => value() != shown, 3000));
  out.text = value();
  return out;
)JS",
                                   Shot("modern_after_restart.png"), {"net::ERR_CONNECTION_REFUSED", "status of 409"});
    restart.join();
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_TRUE(r["opened"].get<bool>());
    EXPECT_EQ(r["live"], "websocket");
    EXPECT_TRUE(r["dropped"].get<bool>()) << r.dump();
    EXPECT_EQ(r["lostShown"], "Reconnecting\u2026") << r.dump();
    EXPECT_TRUE(r["back"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["newSession"].get<bool>());
    EXPECT_TRUE(r["current"].get<bool>()) << r.dump();
    EXPECT_EQ(json_value(port, kDrive).substr(0, 4), "2.00");
}

// Password protection is switched on under an open page, which offers the log-in and, logged in,
// keeps its stream; the program restarts: the page renews its session, which has not logged in,
// offers the log-in form again and polls meanwhile; logged in again it has its stream back and
// shows a value changed after the restart. The program is unprotected again afterwards.
TEST_F(ModernWeb, AProtectedPageOffersTheLogInAgainAfterARestart) {
    static const char kPassword[] = "night shift";
    bool switchedOn = false;
    std::thread program([&] {
        const testsupport::WebGet get = [](const std::string& path) { return web_answer(port, path); };
        if (PageSignalled(60000))
            switchedOn = testsupport::switch_protection_on(get, testsupport::classic_session(get), kPassword);
        if (PageSignalled(90000)) Restart();
    });
    const nlohmann::json r = Drive(Constants() + "  const KZPASS = " + nlohmann::json(kPassword).dump() + ";\n" +
                                       R"JS(
  const out = {};
  // The form of the page's view: the user name and the password typed, "Log in" pressed; logged
  // in once the page's stream is open.
  const logIn = async () => {
    const form = await until(() => document.querySelector('#login .login-box'), 20000);
    if (!form) return 'no form';
    const inputs = [...form.querySelectorAll('input')];
    if (inputs.length != 2) return 'fields: ' + inputs.length;
    inputs[0].value = 'Admin'; inputs[0].dispatchEvent(new Event('change'));
    inputs[1].value = KZPASS; inputs[1].dispatchEvent(new Event('change'));
    const press = await until(() => { const b = form.querySelector('.push button'); return b && !b.disabled && b; }, 20000);
    if (!press) return 'no button';
    press.click();
    return !!(await until(() => app.signedIn && app.transport === 'websocket', 20000));
  };
  out.before = app.transport;
  await signal();
  out.protection = !!(await until(() => app.protection, 20000));
  out.first = await logIn();
  out.session = app.session;
  await signal();
  out.dropped = !!(await until(() => app.transport !== 'websocket', 30000));
  out.offeredAgain = !!(await until(() => app.session !== out.session && !app.signedIn
                                          && document.querySelector('#login .login-box'), 60000));
  out.meanwhile = app.transport;
  const r0 = app.replies;
  out.liveMeanwhile = !!(await until(() => app.replies > r0 + 2, 10000));
  out.again = await logIn();
  if (out.again !== true) return out;
  out.opened = await open(')JS" + std::string(kMultibandUrl) + R"JS(');
  const DRIVE = )JS" + std::to_string(kDrive) + R"JS(;
  const value = () => widget(DRIVE).querySelector('.value').textContent;
  out.shownBefore = !!(await until(() => widget(DRIVE) && !widget(DRIVE).hidden && value(), 10000));
  const shown = value();
  // The page's own session (logged in) changes the drive over JSON.
  const own = async request => (await (await fetch('/json' + app.session + '/' + encodeURIComponent(request))).json());
  out.set = (await own('{"' + DRIVE + '":{"new_value":"2.5"}}'))[DRIVE];
  out.current = !!(await until(() => value() != shown, 3000));
  return out;
)JS",
                                   "", {"net::ERR_CONNECTION_REFUSED", "status of 409", "WebSocket connection to"});
    program.join();
    // Unprotected again for what follows: the account's lines out of the saved settings.
    const bool back = Restart([](std::string rc) {
        for (const char* key : {"\nPassword protection on=", "\nPassword 0="}) {
            const size_t at = rc.find(key);
            if (at != std::string::npos) rc.erase(at, rc.find('\n', at + 1) - at);
        }
        return rc;
    });
    ASSERT_TRUE(switchedOn);
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_EQ(r["before"], "websocket");
    EXPECT_TRUE(r["protection"].get<bool>()) << r.dump();
    EXPECT_EQ(r["first"], true) << r.dump();
    EXPECT_TRUE(r["dropped"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["offeredAgain"].get<bool>()) << r.dump();
    EXPECT_EQ(r["meanwhile"], "poll") << r.dump();
    EXPECT_TRUE(r["liveMeanwhile"].get<bool>()) << r.dump();
    EXPECT_EQ(r["again"], true) << r.dump();
    EXPECT_TRUE(r["opened"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["shownBefore"].get<bool>()) << r.dump();
    EXPECT_TRUE(r["current"].get<bool>()) << r.dump();
    ASSERT_TRUE(back) << "the program did not start again unprotected";
    EXPECT_EQ(json_value(port, kDrive).substr(0, 4), "2.50");
}

// The pages the closing note compares with the window's: the meters, the multiband
// compressor's levels and the FM transmitter's pilot and RDS page, at a laptop's 1280 pixels and a tablet's 800.
TEST_F(ModernWeb, ThreePagesForTheComparisonWithTheWindow) {
    for (const auto& [url, name] : std::vector<std::pair<std::string, std::string>>{
             {"/meters", "modern_meters.png"},
             {std::string(kMultibandUrl) + "/levels", "modern_multiband_levels.png"},
             {"/ioconfig/fm_transmitter/fm_signal/pilot_and_rds", "modern_pilot_and_rds.png"}}) {
        const nlohmann::json r = Drive("  return await open('" + url + "');\n", Shot(name));
        EXPECT_EQ(r, true) << url;
    }
    browser->SetViewport(800, 1100);
    const nlohmann::json r = Drive("  return await open('" + std::string(kMultibandUrl) + "');\n",
                                   Shot("modern_multiband_compressor_tablet.png"));
    browser->SetViewport(1280, 800);
    EXPECT_EQ(r, true);
}

}  // namespace
