// The generated widget scripts against a real server on loopback: the kind table of
// objects.js, the sessions the scripts bind to, and old_objects.js run in a JavaScript engine
// (node) so that the records the constructors build are read back, labels holding quotes,
// backslashes and a closing script tag included.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "script_host.h"
#include "params/param.h"
#include "support/test_support.h"

namespace {

using namespace webtest;
using testsupport::TempDir;

std::string gui_index(const std::string& body) {
    std::smatch m;
    if (!std::regex_search(body, m, std::regex("GUI_INDEX = \"(-?[0-9]+)\";"))) return "<none>";
    return m[1];
}

// Runs the script in node and prints one JSON object: the WIDGET records (by id), the kind
// numbering and T. Returns node's output ("" when node failed).
std::string run_in_node(const std::string& script, const std::string& tail, const TempDir& dir) {
    const std::string path = dir.file("script.js");
    {
        std::ofstream f(path, std::ios::binary);
        f << script << "\n" << tail;
    }
    std::string out;
    return run_command("node " + path, out) ? out : "<node failed> " + out;
}

using WidgetScripts = ScriptServerTest;

TEST_F(WidgetScripts, ObjectsScriptSessionsAndKindTable) {
    const std::string a = get(host->port, "/objects.js");
    ASSERT_EQ(a.rfind("HTTP/1.0 200 OK\r\nContent-Type: application/javascript; charset=ISO-8859-1\r\nCache-Control: "
                      "hmax-age=3600\r\n\r\nlet WEBSOCKETS_SUPPORTED = true ;\n\n",
                      0),
              0u)
        << a.substr(0, 300);
    const std::string first = gui_index(a);
    const std::string second = gui_index(get(host->port, "/objects.js"));
    EXPECT_NE(first, "<none>");
    EXPECT_NE(first, second);  // each plain request makes a session
    EXPECT_EQ(host->server->SessionView(std::stoll(first)) >= 0, true);

    // A known session is bound, -1 is the session-less view, anything else is refused.
    EXPECT_EQ(gui_index(get(host->port, "/objects.js?" + first)), first);
    EXPECT_EQ(gui_index(get(host->port, "/objects.js?-1")), "-1");
    const std::string gone = get(host->port, "/old_objects.js?77");
    EXPECT_EQ(gone,
              "HTTP/1.0 409 SERVER ERROR\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: "
              "*\r\n\r\nSession is no longer active");
    EXPECT_EQ(gone.size(), 128u);

    // T by every listed parameter's own kind, in a script that runs.
    TempDir dir;
    const std::string out = run_in_node(body_of(get(host->port, "/objects.js?-1")),
                                        "process.stdout.write(JSON.stringify({T: T, K: WIDGETTYPE, "
                                        "S: SCALETYPE, M: MAX_SIZE_X_SPECTRUM}));",
                                        dir);
    std::map<int, int> expected;
    for (Param* p : host->model.GetParSet()->Params())
        if (p->id >= 0 && p->typeCode != TYPE_COPY) expected[p->id] = p->WebWidgetType();
    ASSERT_GT(expected.size(), 10u);
    std::string want = "{\"T\":{";
    bool firstEntry = true;
    for (const auto& [id, kind] : expected) {
        want += (firstEntry ? "\"" : ",\"") + std::to_string(id) + "\":" + std::to_string(kind);
        firstEntry = false;
    }
    want += "},\"K\":{";
    const char* kinds[] = {"OMITTED", "WAVE", "MPX", "RF", "PEQ", "DISPLAYONE", "DISPLAYTWO", "SLIDER", "BOOL_CHECK",
                           "HEX", "DEC", "STRING", "ENUM", "BOOL_SWITCH", "ENUMACTION2", "MBBANDS", "BUTTON",
                           "SPECTRUM", "ENUMACTION2A", "VARNOKKOEKERROR", "QUILLEXRECEIVER", "HEADER", "DISPLAYDBS",
                           "LINK", "BOOL_STATUS", "LISTMANAGER", "DCWAVE"};
    for (int k = 0; k < 27; ++k) want += (k ? ",\"" : "\"") + std::string(kinds[k]) + "\":" + std::to_string(k);
    want += "},\"S\":{\"None\":0,\"Decibel\":1,\"Percent\":2,\"Hertz\":3,\"Integer\":4},\"M\":1024}";
    EXPECT_EQ(out, want);
}

TEST_F(WidgetScripts, OldObjectsScriptBuildsEveryRecord) {
    const std::string answer = get(host->port, "/old_objects.js?-1");
    std::string script = body_of(answer);
    EXPECT_EQ(gui_index(script), "-1");
    // The band-link lines close the script; the full feature set (no marker file, no PLM mode)
    // adds the microphone processor's.
    const size_t links = script.rfind("}\n\n");
    ASSERT_NE(links, std::string::npos);
    const std::string tail = script.substr(links + 3);
    EXPECT_EQ(tail.rfind("if (WIDGET[2178]) { WIDGET[2178].link_nof_bands_to = 10865; WIDGET[2178].nof_bands = 9; }\n", 0),
              0u);
    EXPECT_NE(tail.find("if (WIDGET[5425]) { WIDGET[5425].link_nof_bands_to = 11333; WIDGET[5425].nof_bands = 9; }\n"),
              std::string::npos);
    // The test host has none of the linked widgets: the records are read before those lines.
    script.resize(links + 3);

    TempDir dir;
    const std::string out = run_in_node(
        script,
        "var r = {};\n"
        "for (var id in WIDGET) { var w = WIDGET[id]; r[id] = [w.type, w.enabled, w.active,"
        " w.text ? w.text.label[0] : null, w.text ? w.text.value[0] : null]; }\n"
        "process.stdout.write(JSON.stringify(r));\n",
        dir);
    ASSERT_EQ(out.rfind("{", 0), 0u) << out.substr(0, 2000);

    // Every listed parameter has its record, of the kind T gives it.
    for (Param* p : host->model.GetParSet()->Params()) {
        if (p->id < 0 || p->typeCode == TYPE_COPY) continue;
        const std::string key = "\"" + std::to_string(p->id) + "\":[";
        EXPECT_NE(out.find(key), std::string::npos) << "no record for " << p->id << " (" << type_code_name(p->typeCode) << ")";
    }
    // Labels and value texts come back unchanged, whatever they hold.
    PBool* sw = dynamic_cast<PBool*>(host->model.GetParSet()->GetParam(kNastyId));
    ASSERT_NE(sw, nullptr);
    const std::string label = sw->GetLabelText(29, 0);
    const std::string value = label.substr(label.find('|') + 1);
    auto json_string = [](const std::string& s) {
        std::string j = "\"";
        for (char ch : s) {
            if (ch == '"' || ch == '\\') j += '\\';
            j += ch;
        }
        return j + "\"";
    };
    EXPECT_NE(out.find("\"" + std::to_string(kNastyId) + "\":[" + std::to_string(sw->WebWidgetType()) + ",true,"),
              std::string::npos);
    EXPECT_NE(out.find(json_string(kNastyCaption) + "," + json_string(value) + "]"), std::string::npos) << out;
    EXPECT_NE(out.find("\"" + std::to_string(kTrailingId) + "\":"), std::string::npos);
    EXPECT_NE(out.find(json_string("ends in \\") + ",\"\"]"), std::string::npos);
}

ORLAVEX_LABELS("threads");
TEST(WebActive, DeprecatedAtDefaultUnlessKeptVisible) {
    ScriptHost host;
    PBool* sw = host.Switch();
    ASSERT_NE(sw, nullptr);
    sw->member[5].store(true);
    EXPECT_TRUE(sw->IsWebActiveIn(5));
    sw->member[6].store(false);
    EXPECT_FALSE(sw->IsWebActiveIn(6));
    sw->SetDeprecated(true, false);
    EXPECT_EQ(sw->IsWebActiveIn(5), !sw->IsAtDefault());
    sw->SetDeprecated(true, true);
    EXPECT_TRUE(sw->IsWebActiveIn(5));
    sw->SetEditable(true, false);
    EXPECT_FALSE(sw->IsWebActiveIn(5));
}

}  // namespace
