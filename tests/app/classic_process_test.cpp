// The real executable's classic interface: its pages of the whole declared tree load in a
// browser without an error, and a switch of a settings page changed the way the page's client
// script changes it is in the instance's settings file once the program quits on SIGTERM.
#include <signal.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "params/param.h"
#include "process_support.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/browser_session.h"
#include "support/test_support.h"
#include "web/server/web_host.h"

ORLAVEX_FILE_LABELS("e2e browser");

namespace {

class ClassicProcess : public EngineWiring {};

TEST_F(ClassicProcess, ASwitchChangedOnAPageIsInTheSettingsFileAfterSigterm) {
    // The program's declarations, built here, say where each item's line is written.
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ParSet& declared = *app->GetModel()->GetRegistryModel()->GetParSet();

    testsupport::TempDir folder;
    // The frameset's one-pixel separator is a file of the folder the program runs in.
    ::mkdir(folder.file("Varnok").c_str(), 0755);
    testsupport::write_file(folder.file("Varnok/white.html"), "<html><body bgcolor=#FFFFFF></body></html>");
    const int port = apptest::free_tcp_port();
    auto run = apptest::start_orlavex(folder.path(), {"--no-gui", "-p", std::to_string(port)});
    ASSERT_TRUE(testsupport::wait_until([&] { return apptest::port_accepts(port); }, 30000));
    const auto p = static_cast<uint16_t>(port);

    std::smatch m;
    const std::string frameset = webtest::get(p, "/kz");
    ASSERT_TRUE(std::regex_search(frameset, m, std::regex("<FRAME src=\"left/\\?(-?[0-9]+)\""))) << frameset;
    const std::string session = m[1];
    // The first enabled, saved switch of the start page.
    const std::string page = webtest::get(p, "/right/10707,900?" + session);
    const std::regex box("BoxIn\\(([0-9]+), '(on|off)', \"[^\"]*\", 2, 'enabled'[^)]*\\) \\+ WidgetBool\\(\\1, ([01]),");
    Param* item = nullptr;
    int value = -1;
    for (std::sregex_iterator it(page.begin(), page.end(), box), end; it != end && !item; ++it) {
        Param* candidate = declared.GetParam(std::stoi((*it)[1]));
        if (candidate && candidate->IsSaved()) {
            item = candidate;
            value = 1 - std::stoi((*it)[3]);  // the page's switch call carries the negated value
        }
    }
    ASSERT_NE(item, nullptr) << page.substr(0, 4000);
    // Where the item's line goes, from the same declarations.
    SettingsMap one;
    declared.WriteSettings(one, false, ID_SAVE_TOTALINI, [&](Param* q) { return q == item; });
    std::string section, key;
    for (const SettingsSection& s : one.Sections())
        if (!s.lines.empty()) section = s.name, key = s.lines.front().key;
    ASSERT_FALSE(key.empty());
    app->Teardown();

    char word[16];
    std::snprintf(word, sizeof word, "%X", static_cast<unsigned>(item->id));
    const std::string update = "/update" + session + "/" + word + "," + std::to_string(1 - value) + "/";
    EXPECT_EQ(webtest::get(p, update).rfind("HTTP/1.0 200 OK\r\n", 0), 0u);

    if (testsupport::kBrowserTestsRun) {
        // Every root page of the program in the frameset, one after the other.
        testsupport::BrowserSession browser;
        ASSERT_TRUE(browser.Running()) << browser.StartReport();
        const std::string scenario = R"JS(await (async () => {
          const sleep = ms => new Promise(r => setTimeout(r, ms));
          const until = async (f, ms) => { const end = Date.now() + ms;
            for (;;) { try { const v = f(); if (v) return v; } catch (e) {} if (Date.now() > end) return null; await sleep(20); } };
          const doc = name => frames[name].document;
          await until(() => doc('left').querySelectorAll('a').length >= 4, 10000);
          const roots = [...doc('left').querySelectorAll('a')].map(a => a.getAttribute('href'));
          const boxes = {};
          for (const href of roots) {
            const id = href.split('?')[0].split('/').pop();
            doc('left').querySelector('a[href="' + href + '"]').click();
            await until(() => frames['right'].location.pathname.startsWith('/right/' + id + ',') &&
                              doc('right').readyState == 'complete' && frames['right'].orlavex_client &&
                              frames['right'].orlavex_client.replies > 0, 10000);
            boxes[id] = doc('right').querySelectorAll('div.box').length;
            await until(() => doc('left').readyState == 'complete' && doc('left').querySelectorAll('a').length >= 4, 10000);
          }
          return boxes;
        })())JS";
        const testsupport::PageRun run = browser.Run("http://127.0.0.1:" + std::to_string(port) + "/kz", {}, scenario);
        ASSERT_TRUE(run.ran) << run.report;
        std::string errors;
        for (const std::string& e : run.errors) errors += e + "\n";
        EXPECT_TRUE(run.errors.empty()) << errors;
        const nlohmann::json boxes = nlohmann::json::parse(run.value.empty() ? "{}" : run.value, nullptr, false);
        ASSERT_TRUE(boxes.is_object()) << run.value;
        EXPECT_GE(boxes.size(), 4u) << run.value;
        EXPECT_GT(boxes.value("10707", 0), 0) << run.value;
    }
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(apptest::wait_orlavex(run, 10000), 0) << testsupport::read_file(run.err_file);

    const SettingsMap saved = SettingsMap::Parse(testsupport::read_file(folder.file(".orlavex.rc")));
    const std::string* line = saved.Find(section, key);
    ASSERT_NE(line, nullptr) << "[" << section << "] " << key;
    EXPECT_EQ(*line, std::to_string(1 - value)) << "[" << section << "] " << key;
}

}  // namespace
