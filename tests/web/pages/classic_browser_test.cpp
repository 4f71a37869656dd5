// The classic interface in a real browser (headless Chromium, one for the suite), against a
// web server over a small page tree: the frameset's navigation, a settings page whose boxes
// have the page's width, a slider drag and a switch click reaching their parameters, a value
// set from outside showing on the page, a label holding markup shown as text, and a page of
// another port refused. A screenshot of the frameset is kept beside the test's run folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "frame_scenario.h"
#include "params/p_bool.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/browser_session.h"
#include "support/test_engine.h"
#include "support/test_support.h"
#include "web/pages/classic_pages.h"
#include "web/server/web_host.h"

ORLAVEX_FILE_LABELS("browser");

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

constexpr int32_t kSwitch = 14010, kSlider = 14011, kMarkup = 14012, kUser = 14013, kPassword = 14014;

struct ClassicHost {
    Model model;
    testsupport::TestEngine engine = testsupport::make_test_engine(&model);
    WebServerShared shared;
    std::unique_ptr<WebServer> server{new WebServer()};
    std::unique_ptr<WebServer> other{new WebServer()};  // another port: a page of another origin
    uint16_t port = 0, otherPort = 0;
    PString* password = nullptr;
    ParamKey key;
    ParamNames names;
    ParamLabels labels;

    template <class T>
    T* Add(T* p) {
        ParSet& set = *model.GetParSet();
        set.Own(p);
        set.AddParam(p, static_cast<int>(set.Params().size()));
        return p;
    }
    const ParamLabels& Labels(const char* text) { return make_param_labels_cleared(labels, text); }
    void Page(int32_t id, const char* caption) {
        Add(new PSubLevel(&model, model.GetParSet()->TextPool(), id, 0, caption, names, Labels(caption)));
    }
    ClassicHost() {
        ParSet& set = *model.GetParSet();
        set.AttachEngine(engine.get());
        make_param_names(names, "Classic", nullptr);
        char* pool = set.TextPool();
        Page(ID_SUBLEVEL_GLOBAL, "Global");
        Add(new PHr(&model, pool, 14009, "Main", false, 2, 0, 54));
        Add(new PBool(&model, pool, kSwitch, false, 1, make_param_key(key, "ClSw", nullptr), names, names,
                      Labels("On air|%s"), false));
        Add(new PInt(&model, pool, kSlider, TYPE_INT, 0, 100, 100, 10, make_param_key(key, "ClGain", nullptr), names,
                     names, Labels("Gain|%d dB")));
        Add(new PBool(&model, pool, kMarkup, false, 1, make_param_key(key, "ClMark", nullptr), names, names,
                      Labels("</script><b>bold</b>|%s"), false));
        auto* user = Add(new PString(&model, pool, kUser, 32, "admin", make_param_key(key, "ClUser", nullptr), names,
                                     names, Labels("User name|%s")));
        password = Add(new PString(&model, pool, kPassword, 64, "", make_param_key(key, "ClPass", nullptr), names,
                                   names, Labels("Password|%s")));
        password->password.store(true);
        password->SetSource(user);
        Page(ID_SUBLEVEL_IO, "In and out");
        Page(ID_SUBLEVEL_ZIVO, "Microphone");
        Page(ID_SUBLEVEL_TOP1, "Top one");
        Page(ID_SUBLEVEL_TOP2, "Top two");
        Page(ID_SUBLEVEL_BUTTONS_WEBINTERFACE, "Buttons");
        // Every view may see and change everything (no protection).
        for (int s = 0; s < kScopeCount; ++s) set.rights[s] = set.inclusion[s] = -1;
        set.ApplyUserRights(0);
        port = webtest::free_port();
        server->Start(&model, port, [] { return std::string(); }, &shared);
        otherPort = webtest::free_port();
        other->Start(&model, otherPort, [] { return std::string(); }, &shared);
    }
    ~ClassicHost() {
        other->Stop();
        server->Stop();
    }
    int32_t Value(int32_t id) {
        auto* b = dynamic_cast<PBool*>(model.GetParSet()->GetParam(id));
        if (b) return b->GetValue(kValueCurrent) ? 1 : 0;
        auto* i = dynamic_cast<PInt*>(model.GetParSet()->GetParam(id));
        return i ? static_cast<int32_t>(i->GetValue(kValueCurrent)) : -1;
    }
};

class ClassicBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::kBrowserTestsRun) return;
        runFolder = new std::string(std::filesystem::current_path().string());
        dir = new testsupport::TempDir();
        ::mkdir(dir->file("Varnok").c_str(), 0755);
        testsupport::write_file(dir->file("Varnok/white.html"), "<html><body bgcolor=#FFFFFF></body></html>");
        chdir = new testsupport::ScopedChdir(dir->path());
        host = new ClassicHost();
        browser = new BrowserSession();
    }
    static void TearDownTestSuite() {
        delete browser;
        delete host;
        delete chdir;
        delete dir;
        delete runFolder;
        browser = nullptr;
        host = nullptr;
    }
    void SetUp() override {
        if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
        ASSERT_TRUE(browser->Running()) << browser->StartReport();
    }
    // Runs a scenario in a page; every error the page reports fails the test, except those that
    // hold `expected` (a refusal the scenario provokes); `seen` tells whether one of those came.
    static nlohmann::json Drive(const std::string& page, const std::string& scenario, const std::string& shot = "",
                                const std::string& expected = "", bool* seen = nullptr) {
        const PageRun run = browser->Run(page, {}, "await (async () => {" + scenario + "})()", shot);
        EXPECT_TRUE(run.ran) << run.report;
        std::string errors;
        if (seen) *seen = false;
        for (const std::string& e : run.errors) {
            if (expected.empty() || e.find(expected) == std::string::npos)
                errors += e + "\n";
            else if (seen)
                *seen = true;
        }
        EXPECT_TRUE(errors.empty()) << errors;
        return nlohmann::json::parse(run.value.empty() ? "null" : run.value, nullptr, false);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(host->port); }
    static inline ClassicHost* host = nullptr;
    static inline BrowserSession* browser = nullptr;
    static inline testsupport::TempDir* dir = nullptr;
    static inline testsupport::ScopedChdir* chdir = nullptr;
    static inline std::string* runFolder = nullptr;
};

// Helpers of the scenarios: waiting for a condition (polled every 20 ms up to a deadline) and
// the frames of the frameset.
const std::string kHelpers = kFrameScenarioHelpers + R"JS(
  const json = async request => (await (await fetch('/json-1/' + encodeURIComponent(request))).json());
)JS";

TEST_F(ClassicBrowser, FramesetNavigationBoxesAndValuesBothWays) {
    const std::string shot = *runFolder + "/classic_interface.png";
    std::remove(shot.c_str());
    const std::string scenario = kHelpers + R"JS(
  const out = {};
  out.leftReady = !!(await until(() => doc('left').querySelectorAll('a').length >= 5, 10000));
  out.roots = [...doc('left').querySelectorAll('a')].map(a => a.getAttribute('href').split('?')[0]);
  doc('left').querySelector('a[href^="../left/10178?"]').click();
  out.pageReady = !!(await until(() => doc('right').getElementById('sliderbar_14011')
                                      && frames['right'].orlavex_client.replies > 0, 10000));
  const right = frames['right'];
  out.rightPath = right.location.pathname;
  out.rightQuery = right.location.search;
  out.innerWidth = right.innerWidth;
  out.C = right.width_procent;
  out.P = right.width_pixels;
  out.boxes = [...doc('right').querySelectorAll('div.box')].map(d => d.offsetWidth);
  out.selected = !!(await until(() => doc('left').querySelector('a[href^="../left/10178?"] font[color="#000000"]'), 5000));
  out.markupText = doc('right').getElementById('external_14012').textContent;
  out.boldElements = doc('right').querySelectorAll('b').length;

  // A click on the switch and a drag on the slider reach the parameters.
  doc('right').getElementById('button_14010_M').click();
  const capture = doc('right').getElementById('slider_14011');
  const box = capture.getBoundingClientRect();
  const at = x => ({ bubbles: true, button: 0, clientX: box.left + x * box.width, clientY: box.top + box.height / 2 });
  capture.dispatchEvent(new right.MouseEvent('mousedown', at(0.5)));
  capture.dispatchEvent(new right.MouseEvent('mousemove', at(0.75)));
  doc('right').body.dispatchEvent(new right.MouseEvent('mouseup', at(0.75)));
  out.switchOn = !!(await until(async () => (await json('{"14010":{}}'))['14010'].value == '1', 5000));
  out.sliderValue = await until(async () => {
    const v = parseInt((await json('{"14011":{}}'))['14011'].value, 10);
    return v > 10 ? v : 0;
  }, 5000);

  // A value set from outside shows on the page.
  await json('{"14011":{"new_value":"20"}}');
  const t0 = performance.now();
  out.shown = !!(await until(() => /^20 dB$/.test(doc('right').getElementById('text_value_14011').textContent), 3000));
  out.shownAfterMs = performance.now() - t0;
  out.barWidth = doc('right').getElementById('sliderbar_14011').style.width;
  return out;
)JS";
    const nlohmann::json r = Drive(Base() + "/kz", scenario, shot);
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_TRUE(r["leftReady"].get<bool>());
    EXPECT_EQ(r["roots"], nlohmann::json::parse(R"(["../left/10178", "../left/11294", "../left/11295",
                                                   "../left/10177", "../left/10707"])"));
    ASSERT_TRUE(r["pageReady"].get<bool>()) << r.dump();
    EXPECT_EQ(r["rightPath"], "/right/10178," + std::to_string(r["innerWidth"].get<int>()));
    EXPECT_TRUE(r["selected"].get<bool>());
    // The boxes are as wide as the page's box width says (one heading of 2 columns, extra 54).
    const int W = classic_box_width(r["innerWidth"].get<int>(), r["C"].get<int>(), r["P"].get<int>());
    EXPECT_EQ(r["C"], 2);
    EXPECT_EQ(r["P"], 54);
    ASSERT_FALSE(r["boxes"].empty());
    for (const auto& width : r["boxes"]) EXPECT_EQ(width.get<int>(), W - 2) << r["boxes"].dump();
    EXPECT_NE(r["markupText"].get<std::string>().find("</script><b>bold</b>"), std::string::npos) << r["markupText"];
    EXPECT_EQ(r["boldElements"], 0);
    EXPECT_TRUE(r["switchOn"].get<bool>());
    EXPECT_EQ(host->Value(kSwitch), 1);
    // The drag ends at 3/4 of the capture area, which the page maps to (0.25 / 0.9 + 0.5) of the
    // travel: 77.8 of 0..100, on the slider's grid of 100 positions.
    EXPECT_NEAR(r["sliderValue"].get<int>(), 78, 1) << r.dump();
    EXPECT_TRUE(r["shown"].get<bool>());
    EXPECT_LE(r["shownAfterMs"].get<double>(), 1000.0);  // the issue's bound for a value to show
    EXPECT_NEAR(std::stod(r["barWidth"].get<std::string>()), 20.0, 0.5) << r["barWidth"];
    EXPECT_EQ(host->Value(kSlider), 20);

    std::string picture = testsupport::read_file(shot);
    EXPECT_GT(picture.size(), 1000u);
    EXPECT_EQ(picture.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(ClassicBrowser, ATypedPasswordArrivesAsTheDigestTheProgramStores) {
    const std::string typed = "s3cret <\xC3\xBC> \\'\"";  // markup, quotes and a non-ASCII letter
    const std::string longText(150, 'x');
    const std::string scenario = kHelpers + R"JS(
  // The page's client is live (its first request answered) before the field is typed into, and
  // the digest went out with a request that was answered after it.
  const ready = !!(await until(() => window.orlavex_client && orlavex_client.replies > 0, 30000));
  const field = document.getElementById('string_14014');
  field.value = )JS" + nlohmann::json(typed).dump() + R"JS(;
  field.dispatchEvent(new Event('change'));
  const replies = orlavex_client.replies;
  const sent = !!(await until(() => !orlavex_client.commands[14014] && orlavex_client.replies > replies + 1, 30000));
  return { ready, long: orlavex_sha256_hex()JS" + nlohmann::json(longText + "\xC3\xA9").dump() + R"JS(),
           empty: orlavex_sha256_hex(''), sent };
)JS";
    const nlohmann::json r = Drive(Base() + "/right/10178,800?-1", scenario);
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_TRUE(r["ready"].get<bool>()) << r.dump();
    EXPECT_EQ(r["long"], sha256_hex(longText + "\xC3\xA9"));  // two blocks of the digest
    EXPECT_EQ(r["empty"], sha256_hex(""));
    EXPECT_TRUE(r["sent"].get<bool>());
    const std::string expected = host->password->HashPassword(typed.c_str());
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_TRUE(testsupport::wait_until([&] { return host->password->Current() == expected; }, 30000))
        << host->password->Current() << " != " << expected;
}

TEST_F(ClassicBrowser, APageOfAnotherPortCannotChangeAValue) {
    const int32_t before = host->Value(kSwitch);
    const std::string target = Base() + "/update-1/" + [] {
        char word[16];
        std::snprintf(word, sizeof word, "%X", kSwitch);
        return std::string(word);
    }() + "," + std::to_string(before ? 0 : 1) + "/";
    const std::string scenario = kHelpers + "  const r = await fetch('" + target +
                                 "', { mode: 'no-cors' }).then(() => 'sent', () => 'failed');\n"
                                 "  return r;\n";
    // The answer is the refusal, which the server sends instead of handling the request: nothing
    // of it can reach the switch later.
    bool refused = false;
    Drive("http://127.0.0.1:" + std::to_string(host->otherPort) + "/empty/", scenario, "", "status of 403", &refused);
    EXPECT_TRUE(refused) << "the cross-site request was not answered with 403";
    EXPECT_EQ(host->Value(kSwitch), before);
    // The same request from the server's own origin changes it: its reply, read to its end, comes
    // once the request was handled.
    const std::string own = kHelpers + "  const a = await fetch('" + target + "');\n"
                            "  return a.ok && (await a.arrayBuffer()) !== null;\n";
    EXPECT_EQ(Drive(Base() + "/empty/", own), true);
    EXPECT_TRUE(testsupport::wait_until([&] { return host->Value(kSwitch) == (before ? 0 : 1); }, 30000));
}

// A page written for a session whose id needs all 63 bits (above 2^53, more than a script's
// number holds exactly) asks for its updates under exactly that session, and is answered.
TEST_F(ClassicBrowser, APageOfAWideSessionIsAnsweredUnderIt) {
    SessionId wide = 0;
    for (int i = 0; i < 64 && wide <= (SessionId{1} << 53); ++i) wide = host->server->NewSession();
    ASSERT_GT(wide, SessionId{1} << 53);
    const std::string scenario = kHelpers + R"JS(
  const live = !!(await until(() => window.orlavex_client && orlavex_client.replies > 2, 30000));
  return { live, session: String(orlavex_client.session), stopped: orlavex_client.stopped };
)JS";
    const nlohmann::json r = Drive(Base() + "/right/10178,800?" + std::to_string(wide), scenario);
    ASSERT_TRUE(r.is_object()) << r.dump();
    EXPECT_EQ(r["session"], std::to_string(wide));
    EXPECT_TRUE(r["live"].get<bool>()) << r.dump();
    EXPECT_FALSE(r["stopped"].get<bool>()) << r.dump();
}

}  // namespace
