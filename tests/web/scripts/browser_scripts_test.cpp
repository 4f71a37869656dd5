// The generated widget scripts in a real browser (headless Chromium, one for the suite): each
// script loads into its own page without an exception or console error, gives the kind table,
// T by every listed parameter's kind and GUI_INDEX, and builds a WIDGET record for every listed
// parameter with its state, its label and value texts unchanged and the band links.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "script_host.h"
#include "params/param.h"
#include "support/browser_session.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("browser");

namespace {

using namespace webtest;
using testsupport::BrowserSession;
using testsupport::PageRun;

// The widgets the band-link lines name, and the highest identifier: switches of the test host
// where the generated rows have none.
constexpr int32_t kLinkedIds[] = {2178, 829, 3193, 254, 4757, 5089, 5425, 14648};

struct BrowserHost : ScriptHost {
    BrowserHost() {
        static std::vector<std::string> keys;
        static std::vector<SectionRow> rows;
        if (rows.empty()) {
            keys.reserve(std::size(kLinkedIds));
            for (int32_t id : kLinkedIds) {
                if (model.GetParSet()->GetParam(id)) continue;
                keys.push_back("WebL" + std::to_string(id));
                SectionRow r = script_rows()[host_rows().size() - 1];  // the host's switch
                r.id = id;
                r.key = keys.back().c_str();
                r.labels[0] = "Linked|%s";
                rows.push_back(r);
            }
        }
        static const SectionTable table{"browser", rows.data(), static_cast<int>(rows.size())};
        ParamNames group;
        uint32_t index = 0;
        model.GetParSet()->DeclareSection(table, index, group);
    }
};

class BrowserScripts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testsupport::kBrowserTestsRun) return;
        host = new BrowserHost();
        host->Start();
        browser = new BrowserSession();
    }
    static void TearDownTestSuite() {
        delete browser;
        browser = nullptr;
        delete host;
        host = nullptr;
    }
    void SetUp() override {
        if (!testsupport::kBrowserTestsRun) GTEST_SKIP() << "browser tests run in the plain build";
        ASSERT_TRUE(browser->Running()) << browser->StartReport();
    }
    // Loads one script into a page of its own and returns the expression's value.
    static nlohmann::json Load(const std::string& script, const std::string& expression) {
        const std::string base = "http://127.0.0.1:" + std::to_string(host->port);
        const PageRun run = browser->Run(base + "/objects.js?-1", {base + script}, expression);
        EXPECT_TRUE(run.ran) << run.report;
        std::string errors;
        for (const std::string& e : run.errors) errors += e + "\n";
        EXPECT_TRUE(run.errors.empty()) << script << ":\n" << errors;
        return nlohmann::json::parse(run.value.empty() ? "null" : run.value, nullptr, false);
    }
    static inline BrowserHost* host = nullptr;
    static inline BrowserSession* browser = nullptr;
};

std::vector<Param*> listed(Model& m) {
    std::vector<Param*> out;
    for (Param* p : m.GetParSet()->Params())
        if (p->id >= 0 && p->typeCode != TYPE_COPY) out.push_back(p);
    return out;
}

TEST_F(BrowserScripts, ObjectsScriptGivesKindsAndEveryParametersKind) {
    const nlohmann::json v = Load("/objects.js?-1", "({K: WIDGETTYPE, T: T, G: GUI_INDEX})");
    ASSERT_TRUE(v.is_object()) << v.dump();
    EXPECT_EQ(v["G"], "-1");
    // The kinds are numbered 0..26, each once.
    ASSERT_EQ(v["K"].size(), 27u) << v["K"].dump();
    std::vector<bool> seen(27, false);
    for (const auto& [name, number] : v["K"].items()) {
        ASSERT_TRUE(number.is_number_integer()) << name;
        const int k = number.get<int>();
        ASSERT_TRUE(k >= 0 && k < 27) << name;
        EXPECT_FALSE(seen[static_cast<size_t>(k)]) << name;
        seen[static_cast<size_t>(k)] = true;
    }
    EXPECT_EQ(v["K"]["OMITTED"], 0);
    EXPECT_EQ(v["K"]["DCWAVE"], 26);
    const std::vector<Param*> params = listed(host->model);
    EXPECT_EQ(v["T"].size(), params.size());
    for (Param* p : params) {
        const std::string id = std::to_string(p->id);
        ASSERT_TRUE(v["T"].contains(id)) << id;
        EXPECT_EQ(v["T"][id], p->WebWidgetType()) << id;
    }
    EXPECT_TRUE(v["T"].contains("14648"));
}

TEST_F(BrowserScripts, OldObjectsScriptBuildsEveryRecordWithItsTexts) {
    const nlohmann::json v = Load("/old_objects.js?-1",
                                  "(() => { var r = {}; for (var id in WIDGET) { var w = WIDGET[id];"
                                  " r[id] = [w.type, w.enabled, w.active, w.text.label[0], w.text.value[0],"
                                  " w.link_nof_bands_to === undefined ? null : w.link_nof_bands_to,"
                                  " w.nof_bands === undefined ? null : w.nof_bands]; }"
                                  " return {W: r, G: GUI_INDEX}; })()");
    ASSERT_TRUE(v.is_object()) << v.dump();
    EXPECT_EQ(v["G"], "-1");
    const nlohmann::json& w = v["W"];
    const int scope = host->server->SessionView(-1);
    for (Param* p : listed(host->model)) {
        const std::string id = std::to_string(p->id);
        ASSERT_TRUE(w.contains(id)) << "no record for " << id << " (" << type_code_name(p->typeCode) << ")";
        EXPECT_EQ(w[id][0], p->WebWidgetType()) << id;
        if (p->typeCode == TYPE_LINK || p->typeCode == TYPE_BUTTON) continue;
        // The state: access (enabled) and shown as active in the view (in scope, not hidden).
        EXPECT_EQ(w[id][1], p->active.load()) << id;
        EXPECT_EQ(w[id][2], p->IsWebActiveIn(scope)) << id;
    }
    // Labels are split at the first "|" and come back as they are, whatever they hold.
    const std::string nasty = host->model.GetParSet()->GetParam(kNastyId)->GetLabelText(scope, 0);
    EXPECT_EQ(w[std::to_string(kNastyId)][3], kNastyCaption);
    EXPECT_EQ(w[std::to_string(kNastyId)][4], nasty.substr(nasty.find('|') + 1));
    EXPECT_EQ(w[std::to_string(kTrailingId)][3], "ends in \\");
    // The band links, the full feature set's included.
    const std::map<int, std::pair<int, int>> links = {{2178, {10865, 9}}, {829, {10464, 9}}, {254, {10035, 3}},
                                                      {5425, {11333, 9}}};
    for (const auto& [id, link] : links) {
        EXPECT_EQ(w[std::to_string(id)][5], link.first) << id;
        EXPECT_EQ(w[std::to_string(id)][6], link.second) << id;
    }
    EXPECT_EQ(w[std::to_string(kSwitchId)][5], nullptr);  // no link on others
}

}  // namespace
