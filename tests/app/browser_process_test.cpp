// The real executable's widget scripts in a headless Chromium: both load into their pages
// without an exception or console error, and together they list every parameter the program
// declares (the same declarations built in this process), in T and in WIDGET.
#include <signal.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "params/param.h"
#include "process_support.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/browser_session.h"
#include "support/test_labels.h"

// Takes the expected parameter ids from an engine started inside the test, then starts the program
// as a separate process on a free port and has a browser evaluate the keys of two script objects
// served over HTTP. Both key lists become string sets and are compared with the ids gathered
// first. The in-process engine is torn down before the program starts, and the program is stopped
// before the page results are judged.
ORLAVEX_FILE_LABELS("e2e browser");

namespace {

using testsupport::BrowserSession;
using testsupport::PageRun;

class BrowserProcess : public EngineWiring {};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST_F(BrowserProcess, ServedScriptsLoadAndListEveryDeclaredParameter) {
    if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
    // The declarations of the program, built here.
    ASSERT_EQ(app->Start(false, descriptor), 0);
    std::set<std::string> declared;
    // Negative ids and TYPE_COPY entries are left out, so the served scripts must not list them
    // either.
    for (Param* p : app->GetModel()->GetRegistryModel()->GetParSet()->Params())
        if (p->id >= 0 && p->typeCode != TYPE_COPY) declared.insert(std::to_string(p->id));
    app->Teardown();
    // Guards the comparisons below: two empty sets would be equal and prove nothing.
    ASSERT_GT(declared.size(), 1000u);

    testsupport::TempDir folder;
    const int port = apptest::free_tcp_port();
    auto run = apptest::start_orlavex(folder.path(), {"--no-gui", "-p", std::to_string(port)});
    ASSERT_TRUE(testsupport::wait_until([&] { return apptest::port_accepts(port); }, 30000));
    BrowserSession browser;
    ASSERT_TRUE(browser.Running()) << browser.StartReport();
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    const PageRun kinds = browser.Run(base + "/objects.js?-1", {base + "/objects.js?-1"}, "Object.keys(T)");
    const PageRun records = browser.Run(base + "/objects.js?-1", {base + "/old_objects.js?-1"}, "Object.keys(WIDGET)");
    kill(run.pid, SIGTERM);
    EXPECT_EQ(apptest::wait_orlavex(run, 10000), 0);

    ASSERT_TRUE(kinds.ran) << kinds.report;
    EXPECT_TRUE(kinds.errors.empty()) << joined(kinds.errors);
    ASSERT_TRUE(records.ran) << records.report;
    EXPECT_TRUE(records.errors.empty()) << joined(records.errors);
    // Parsing without exceptions turns malformed text into a non-array, which yields an empty set
    // and so fails against the filled declared set.
    const auto ids = [](const PageRun& r) {
        std::set<std::string> s;
        const nlohmann::json v = nlohmann::json::parse(r.value.empty() ? "[]" : r.value, nullptr, false);
        if (v.is_array())
            for (const auto& id : v) s.insert(id.get<std::string>());
        return s;
    };
    EXPECT_EQ(ids(kinds), declared);
    EXPECT_EQ(ids(records), declared);
}

}  // namespace
