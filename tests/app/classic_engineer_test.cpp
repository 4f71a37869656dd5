// The classic interface of the real executable as an engineer uses it, in one headless Chromium
// against one program started on a fresh HOME: the button row's SAVE AUDIO downloads a preset
// that the README's upload command stores under its own name and that holds the same values;
// LOAD AUDIO offers the stored and the built-in presets and loads the one chosen; one open page
// asks little of the program over its WebSocket (and by plain requests without one), costs it
// little CPU and shows a change made over JSON within half a second. Screenshots of the
// multiband compressor's pages and the password page are kept beside the test's run folder.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "process_support.h"
#include "settings/files/settings_map.h"
#include "support/browser_session.h"
#include "support/test_support.h"
#include "web/pages/frame_scenario.h"
#include "web/server/web_host.h"

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

// The Post amplifier (PARAM_PostAmp) and the multiband compressor's page (ID_SUBLEVEL_MULTIBAND3),
// its levels page (ID_SUBLEVEL_MULTIBAND4_LEVELS) and the user accounts' page
// (ID_SUBLEVEL_PASSWORD_ACCOUNTS).
constexpr int kPostAmp = 7;
constexpr int kMultibandPage = 10461;
constexpr int kMultibandLevelsPage = 12502;
constexpr int kAccountsPage = 13181;

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The program's CPU time (user and system) in clock ticks.
long long cpu_ticks(pid_t pid) {
    const std::string stat = testsupport::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // Fields after the command: state is field 3; utime and stime are fields 14 and 15.
    std::vector<std::string> fields;
    size_t at = close + 2;
    while (at < stat.size() && fields.size() < 13) {
        const size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        at = end == std::string::npos ? stat.size() : end + 1;
    }
    if (fields.size() < 13) return -1;
    return std::stoll(fields[11]) + std::stoll(fields[12]);
}

long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The values of a settings file, section by section, without its preset header.
std::vector<std::string> value_lines(const SettingsMap& map) {
    std::vector<std::string> lines;
    for (const SettingsSection& s : map.Sections()) {
        if (s.name == "Preset info") continue;
        for (const SettingsLine& l : s.lines) lines.push_back("[" + s.name + "] " + l.key + "=" + l.value);
    }
    return lines;
}

const std::string* find_key(const SettingsMap& map, const std::string& key) {
    for (const SettingsSection& s : map.Sections())
        for (const SettingsLine& l : s.lines)
            if (l.key == key) return &l.value;
    return nullptr;
}

class ClassicEngineer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::kBrowserTestsRun) return;
        runFolder = new std::string(std::filesystem::current_path().string());
        folder = new testsupport::TempDir();
        // The frameset's one-pixel separator is a file of the folder the program runs in.
        ::mkdir(folder->file("Varnok").c_str(), 0755);
        testsupport::write_file(folder->file("Varnok/white.html"), "<html><body bgcolor=#FFFFFF></body></html>");
        port = apptest::free_tcp_port();
        run = new apptest::ProcessRun(apptest::start_orlavex(folder->path(), {"--no-gui", "-p", std::to_string(port)}));
        up = testsupport::wait_until([] { return apptest::port_accepts(port); }, 30000);
        browser = new BrowserSession();
        browser->SetViewport(1280, 800);
    }
    static void TearDownTestSuite() {
        delete browser;
        browser = nullptr;
        if (run) {
            ::kill(run->pid, SIGTERM);
            apptest::wait_orlavex(*run, 10000);
        }
        delete run;
        delete folder;
        delete runFolder;
        run = nullptr;
    }
    void SetUp() override {
        if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
        ASSERT_TRUE(up) << testsupport::read_file(run->err_file);
        ASSERT_TRUE(browser->Running()) << browser->StartReport();
    }
    // Runs a scenario in the frameset; every error the page reports fails the test.
    static nlohmann::json Drive(const std::string& path, const std::string& scenario, const std::string& shot = "") {
        const PageRun r = browser->Run(Base() + path, {}, "await (async () => {" + kHelpers + scenario + "})()", shot);
        EXPECT_TRUE(r.ran) << r.report;
        std::string errors;
        for (const std::string& e : r.errors) errors += e + "\n";
        EXPECT_TRUE(r.errors.empty()) << errors;
        return nlohmann::json::parse(r.value.empty() ? "null" : r.value, nullptr, false);
    }
    static std::string Base() { return "http://127.0.0.1:" + std::to_string(port); }
    static std::string Json(const std::string& request) {
        return webtest::body_of(webtest::get(static_cast<uint16_t>(port), "/json-1/" + request));
    }
    static double PostAmp() {
        const nlohmann::json j = nlohmann::json::parse(Json("%7B%22" + std::to_string(kPostAmp) + "%22:%7B%7D%7D"),
                                                       nullptr, false);
        return j.is_object() ? std::stod(j[std::to_string(kPostAmp)]["value"].get<std::string>()) : -1;
    }
    static void SetPostAmp(double linear) {
        Json("%7B%22" + std::to_string(kPostAmp) + "%22:%7B%22new_value%22:%22" + std::to_string(linear) + "%22%7D%7D");
    }
    static SettingsMap Download(const std::string& section) {
        return SettingsMap::Parse(webtest::body_of(webtest::get(static_cast<uint16_t>(port), "/download/preset-1/" + section + "/x")));
    }
    static std::string Shot(const std::string& name) {
        const std::string path = *runFolder + "/" + name;
        std::remove(path.c_str());
        return path;
    }

    // The frames of the frameset by name (frames['top'] would be the window's own top).
    static inline const std::string kHelpers = kFrameScenarioHelpers + R"JS(
  const frame = name => document.getElementsByName(name)[0].contentWindow;
  const json = async request => (await (await fetch('/json-1/' + encodeURIComponent(request))).json());
  const ready = async () => {
    await until(() => doc('left').querySelectorAll('a').length >= 4 && frame('top').document.readyState == 'complete', 15000);
    return frame('top').orlavex_session_of_page();
  };
  const openPage = async (id, session) => {
    frames['right'].location = '/right/' + id + ',' + frames['right'].innerWidth + '?' + session;
    return !!(await until(() => frames['right'].location.pathname.startsWith('/right/' + id + ',') &&
                                frames['right'].orlavex_client && frames['right'].orlavex_client.replies > 1, 15000));
  };
)JS";

    static inline std::string* runFolder = nullptr;
    static inline testsupport::TempDir* folder = nullptr;
    static inline apptest::ProcessRun* run = nullptr;
    static inline BrowserSession* browser = nullptr;
    static inline int port = 0;
    static inline bool up = false;
};

TEST_F(ClassicEngineer, PresetsSaveLoadAndUploadFromTheButtonRow) {
    // A fresh installation has no preset folder.
    ASSERT_FALSE(exists(folder->file(".presets")));

    // SAVE AUDIO as the top frame's link leads; LOAD AUDIO opens a page of the main frame.
    const nlohmann::json saved = Drive("/kz", R"JS(
  await ready();
  const links = [...frame('top').document.querySelectorAll('a')].map(a => ({ text: a.textContent, href: a.href, target: a.target }));
  const save = links.find(l => l.text == 'SAVE AUDIO'), load = links.find(l => l.text == 'LOAD AUDIO');
  const answer = await fetch(save.href);
  const chooser = await fetch(load.href);
  return { links, saveStatus: answer.status, disposition: answer.headers.get('Content-Disposition'),
           text: await answer.text(), loadTarget: load.target, chooserStatus: chooser.status };
)JS");
    ASSERT_TRUE(saved.is_object()) << saved.dump();
    EXPECT_EQ(saved["links"].size(), 6u) << saved["links"].dump();
    EXPECT_EQ(saved["saveStatus"], 200);
    EXPECT_NE(saved["disposition"].get<std::string>().find("attachment; filename=\""), std::string::npos);
    EXPECT_EQ(saved["loadTarget"], "right");
    EXPECT_EQ(saved["chooserStatus"], 200);
    const std::string text = saved["text"].get<std::string>();
    const SettingsMap downloaded = SettingsMap::Parse(text);
    ASSERT_NE(find_key(downloaded, "Post amplifier"), nullptr) << text.substr(0, 500);
    const std::string postAmp = *find_key(downloaded, "Post amplifier");

    // The README's upload command, on the fresh HOME: stored as "my.kzs" in a new preset folder.
    testsupport::write_file(folder->file("my.kzs"), text);
    const std::string code = testsupport::command_output(
        "cd " + folder->path() + " && curl -s -o /dev/null -w '%{http_code}' -F \"f=@my.kzs;type=application/octet-stream\" " +
        Base() + "/upload/preset.kzs");
    EXPECT_EQ(code, "200");
    ASSERT_TRUE(exists(folder->file(".presets/my.kzs")));
    EXPECT_FALSE(exists(folder->file(".presets/my.kzs.kzs")));
    SettingsMap stored;
    ASSERT_TRUE(SettingsMap::ReadFile(folder->file(".presets/my.kzs"), stored));
    EXPECT_EQ(value_lines(stored), value_lines(downloaded)) << "the stored preset holds the values downloaded";

    // The Post amplifier changed, then LOAD AUDIO with the stored preset: it comes back; then the
    // built-in processing preset, whose compressor drive it sets (and the amplifier to its default).
    SetPostAmp(0.5);
    ASSERT_NEAR(PostAmp(), 0.5, 1e-6);
    const nlohmann::json loaded = Drive("/kz", R"JS(
  await ready();
  const load = [...frame('top').document.querySelectorAll('a')].find(a => a.textContent == 'LOAD AUDIO');
  load.click();
  const rows = () => [...doc('right').querySelectorAll('tr.preset')];
  const row = name => rows().find(r => r.cells[0].textContent.trim().startsWith(name));
  const out = {};
  out.listed = !!(await until(() => row('my') && row('Standard processing'), 10000));
  out.names = rows().map(r => r.cells[0].textContent);
  out.headings = [...doc('right').querySelectorAll('h2')].map(h => h.textContent);
  row('my').querySelector('a.load').click();
  out.note = await until(() => doc('right').querySelector('.note') && doc('right').querySelector('.note').textContent, 10000);
  out.postAmp = (await json('{"7":{}}'))['7'].value;
  row('Standard processing').querySelector('a.load').click();
  out.builtinNote = await until(() => doc('right').querySelector('.note') &&
                                      doc('right').querySelector('.note').textContent.includes('Standard processing') &&
                                      doc('right').querySelector('.note').textContent, 10000);
  return out;
)JS",
                                        Shot("classic_preset_chooser.png"));
    ASSERT_TRUE(loaded.is_object()) << loaded.dump();
    EXPECT_TRUE(loaded["listed"].get<bool>()) << loaded.dump();
    EXPECT_EQ(loaded["headings"], nlohmann::json::parse(R"(["Stored presets", "Built-in presets", "Store a preset file"])"));
    EXPECT_EQ(loaded["note"], "Loaded the audio settings of \"my\".") << loaded.dump();
    EXPECT_NEAR(std::stod(loaded["postAmp"].get<std::string>()), std::stod(postAmp), 1e-6) << loaded.dump();
    EXPECT_EQ(loaded["builtinNote"], "Loaded the audio settings of \"Standard processing\".") << loaded.dump();
    const SettingsMap after = Download("10384");
    ASSERT_NE(after.Find("Multiband Compressor 3", "Drive"), nullptr);
    EXPECT_EQ(*after.Find("Multiband Compressor 3", "Drive"), "5.6");
    EXPECT_NEAR(PostAmp(), 1.0, 1e-6) << "the scope was reset to the factory values first";
}

TEST_F(ClassicEngineer, AnOpenPageAsksLittleAndShowsAChangeWithinHalfASecond) {
    // The program's CPU time, sampled with the wall clock while the page is open.
    struct Sample {
        long long ms, ticks;
    };
    std::vector<Sample> samples;
    std::mutex mutex;
    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling.load()) {
            const Sample s{now_ms(), cpu_ticks(run->pid)};
            {
                std::lock_guard<std::mutex> lock(mutex);
                samples.push_back(s);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // The program alone first, for 5 s.
    const long long idleStart = now_ms();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long long idleEnd = now_ms();
    const nlohmann::json r = Drive("/kz", R"JS(
  const session = await ready();
  const out = {};
  out.opened = await openPage()JS" + std::to_string(kMultibandPage) + R"JS(, session);
  const c = () => frames['right'].orlavex_client, t = () => frame('top').orlavex_client;
  const count = () => c().requests + t().requests;
  out.t0 = Date.now(); const r0 = count();
  await sleep(30000);
  out.t1 = Date.now(); out.requests = count() - r0;
  out.transport = c().transport; out.topTransport = t().transport;

  // A change over JSON: the slider titled "Drive" shows its new value.
  const shows = async () => {
    const title = [...doc('right').querySelectorAll('[id^="text_title_"]')].find(e => e.textContent == 'Drive');
    const id = title.id.substring(11), value = doc('right').getElementById('text_value_' + id);
    const before = value.textContent, slider = (await json('{"' + id + '":{}}'))[id];
    const position = parseFloat(slider.value);
    const start = performance.now();
    await json('{"' + id + '":{"new_value":"' + (position > 10 ? position - 3 : position + 3) + '"}}');
    const changed = await until(() => value.textContent != before, 3000);
    return changed ? performance.now() - start : 99999;
  };
  out.shownMs = await shows();

  // Without a WebSocket (the browser lost it): plain requests at the same bounded rate.
  frames['right'].WebSocket = undefined;
  c().socket.close();
  out.polling = !!(await until(() => c().transport == 'poll' && c().replies > 0, 5000));
  const p0 = c().requests, pt = Date.now();
  await sleep(5000);
  out.pollRate = (c().requests - p0) * 1000 / (Date.now() - pt);
  out.pollShownMs = await shows();
  return out;
)JS");
    sampling.store(false);
    sampler.join();
    ASSERT_TRUE(r.is_object()) << r.dump();
    ASSERT_TRUE(r["opened"].get<bool>());
    const auto ticks_at = [&](long long ms) {
        for (const Sample& s : samples)
            if (s.ms >= ms) return s;
        return samples.back();
    };
    const auto rate = [&](long long from, long long to) {
        const Sample a = ticks_at(from), b = ticks_at(to);
        return static_cast<double>(b.ticks - a.ticks) / 100.0 / (static_cast<double>(b.ms - a.ms) / 1000.0);
    };
    const double idle = rate(idleStart, idleEnd);
    const double open = rate(r["t0"].get<long long>(), r["t1"].get<long long>());
    const double seconds = (r["t1"].get<double>() - r["t0"].get<double>()) / 1000.0;
    const double perSecond = r["requests"].get<double>() / seconds;
    std::printf("idle %.4f s/s, page open %.4f s/s, %.1f requests/s over %s, JSON change shown after %.0f ms "
                "(%.0f ms polling, %.1f requests/s)\n",
                idle, open, perSecond, r["transport"].get<std::string>().c_str(), r["shownMs"].get<double>(),
                r["pollShownMs"].get<double>(), r["pollRate"].get<double>());
    EXPECT_EQ(r["transport"], "websocket");
    EXPECT_EQ(r["topTransport"], "websocket");
    // The settings page asks five times a second and the button row once (a few a second).
    EXPECT_LE(perSecond, 6.5) << r.dump();
    EXPECT_LE(open - idle, 0.02) << "the issue's bound: 2 % of one core";
    EXPECT_LE(r["shownMs"].get<double>(), 500.0);
    EXPECT_TRUE(r["polling"].get<bool>());
    EXPECT_LE(r["pollRate"].get<double>(), 5.5);
    EXPECT_LE(r["pollShownMs"].get<double>(), 500.0);
}

// The pages the closing note compares with the window's: the multiband compressor and its
// levels, and the user accounts' page, at a laptop's 1280 pixels.
TEST_F(ClassicEngineer, PagesKeepTheirDeclaredColumnsWithoutEmptyHeadings) {
    for (const int page : {kMultibandPage, kMultibandLevelsPage, kAccountsPage}) {
        const nlohmann::json r = Drive("/kz", R"JS(
  const session = await ready();
  const out = { opened: await openPage()JS" + std::to_string(page) + R"JS(, session) };
  const d = doc('right');
  const boxes = [...d.querySelectorAll('div[id^="hr-open-"]')];
  out.blocks = boxes.length;
  out.empty = boxes.filter(b => b.querySelectorAll('div.box').length == 0).length;
  out.tops = [...new Set(boxes.map(b => Math.round(b.getBoundingClientRect().top)))].length;
  out.lefts = [...new Set(boxes.map(b => Math.round(b.getBoundingClientRect().left)))].length;
  out.widest = Math.max(...[...d.querySelectorAll('div.box')].map(b => b.getBoundingClientRect().right));
  out.frame = frames['right'].innerWidth;
  out.columns = frames['right'].width_procent;
  return out;
)JS",
                                     Shot("classic_page_" + std::to_string(page) + ".png"));
        ASSERT_TRUE(r.is_object()) << r.dump();
        EXPECT_TRUE(r["opened"].get<bool>()) << page;
        EXPECT_GT(r["blocks"].get<int>(), 0) << page;
        EXPECT_EQ(r["empty"], 0) << page << ": no heading bar without boxes";
        EXPECT_LE(r["widest"].get<double>(), r["frame"].get<double>()) << page << ": the boxes fit the frame";
        EXPECT_GE(r["columns"].get<int>(), 1) << r.dump();
        EXPECT_LE(r["columns"].get<int>(), 8) << r.dump();
        // The multiband compressor's headings stand side by side, not in one column.
        if (page == kMultibandPage) {
            EXPECT_GE(r["lefts"].get<int>(), 4) << r.dump();
        }
    }
}

}  // namespace
