// Password protection through the web server, against the whole parameter tree: switched on and
// the password set over JSON, then logging in; with protection on, what a session that never
// logged in may do, and what each right allows after a log-in.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "params/param_ids.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"
#include "web/server/tree_host.h"

namespace {

using namespace webtest;
using testsupport::url_encoded;

// A JSON request of a session; the reply's object (null when it is not JSON). The whole answer
// is kept in *raw when asked, for the failure message.
nlohmann::json json_request(uint16_t port, SessionId session, const std::string& text, std::string* raw = nullptr) {
    const std::string answer = get(port, "/json" + std::to_string(session) + "/" + url_encoded(text));
    if (raw) *raw = answer.substr(0, 2000);
    return nlohmann::json::parse(body_of(answer), nullptr, false);
}

std::string set_value(int32_t id, const std::string& value) {
    return "\"" + std::to_string(id) + "\": {\"new_value\": " + nlohmann::json(value).dump() + "}";
}

class Protection : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        detect_cpu();
        init_fft_specs();
    }
    static void TearDownTestSuite() { release_fft_specs(); }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
};

ORLAVEX_LABELS("threads");
TEST_F(Protection, SwitchedOnAndThePasswordSetOverJsonThenALogIn) {
    TreeHost host;
    const SessionId session = host.server->NewSession();
    const int view = host.server->SessionView(session);
    // The pending switches, the new password twice, and the session's own log-in fields (the
    // change is made by someone who knows the new password).
    const nlohmann::json set = json_request(
        host.port, session,
        "{" + set_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_ANY, "1") + ", " +
            set_value(NOSAVEPARAM_PASSWORD_PROTECTIONON_0, "1") + ", " + set_value(NOSAVEPARAM_PASSWORD_STRING_0, "on air") +
            ", " + set_value(NOSAVEPARAM_PASSWORD2_STRING_0, "on air") + ", " +
            set_value(kUserNameParam0 + view, "Admin") + ", " + set_value(kUserPasswordParam0 + view, "on air") + "}");
    ASSERT_TRUE(set.is_object()) << set;
    std::string raw;
    const nlohmann::json applied =
        json_request(host.port, session, "{\"" + std::to_string(NOSAVEPARAM_PASSWORD_ACTIVATE) + "\": {}}", &raw);
    ASSERT_TRUE(applied.is_object()) << "the answer: " << raw;
    EXPECT_TRUE(host.engine->passwordProtectionOn.Old());
    EXPECT_TRUE(host.Switch(PARAM_PASSWORD_PROTECTIONON_ANY));
    EXPECT_TRUE(password_matches(host.engine->adminPassword.Old(), host.Digest("on air").c_str()));
}

// ---- what a session may do while protection is on ----

const char kPassword[] = "on air";

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string hex_id(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(id));
    return text;
}

std::string multipart_preset() {
    const std::string b = "----protectionboundary";
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.kzs\"\r\nContent-Type: "
           "application/octet-stream\r\n\r\n[Preset info]\nName=Upload\nAuthor=Tester\n[Settings]\n" +
           std::string(80, ';') + "\n\r\n--" + b + "--\r\n";
}

std::string post(uint16_t port, const std::string& path, const std::string& body) {
    return http_exchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nContent-Type: multipart/form-data\r\n\r\n" + body);
}

bool answered_ok(const std::string& answer) { return answer.rfind("HTTP/1.0 200 OK\r\n", 0) == 0; }

// One row of the table: what the route does for a session, whether it took effect (the
// setting changed, the button ran, the file came), and the right it needs: a rights category
// and whether it is the view word's or the edit word's.
struct RouteRow {
    const char* name;
    int32_t category;
    bool edit;
    std::function<bool(TreeHost&, SessionId session)> run;
};

// A switch toggled through a route; true when it moved (it is put back here).
bool toggled(TreeHost& h, int32_t id, const std::function<void(bool to)>& send) {
    PBool& item = h.Item<PBool>(id);
    const bool before = item.GetValue(kValueCurrent);
    send(!before);
    const bool moved = item.GetValue(kValueCurrent) != before;
    std::lock_guard<std::recursive_mutex> lock(h.server->RequestMutex());
    item.SetValue(before);
    return moved;
}

std::vector<RouteRow> route_rows() {
    const auto update_switch = [](int32_t id) {
        return [id](TreeHost& h, SessionId session) {
            return toggled(h, id, [&](bool to) {
                get(h.port, "/update" + std::to_string(session) + "/" + hex_id(id) + "," + (to ? "1" : "0") + "/");
            });
        };
    };
    return {
        {"update a processing switch", 8, true, update_switch(PARAM_LoudnessOn)},
        {"update an FM switch", 16, true, update_switch(PARAM_FM_StereoEncoder)},
        {"update an I/O switch", 32, true, update_switch(PARAM_inputtilt_on)},
        {"update a general switch (bypass)", 1024, true, update_switch(PARAM_Bypass)},
        {"JSON: set a processing switch", 8, true,
         [](TreeHost& h, SessionId session) {
             return toggled(h, PARAM_LoudnessOn, [&](bool to) {
                 json_request(h.port, session, "{" + set_value(PARAM_LoudnessOn, to ? "1" : "0") + "}");
             });
         }},
        {"JSON: set the whitelist", 256, true,
         [](TreeHost& h, SessionId session) {
             PString& list = h.Item<PString>(PARAM_WebServer_Whitelist);
             const std::string before = list.Current();
             json_request(h.port, session, "{" + set_value(PARAM_WebServer_Whitelist, "*.*.*.*") + "}");
             const bool moved = list.Current() != before;
             std::lock_guard<std::recursive_mutex> lock(h.server->RequestMutex());
             list.SetText(before.c_str());
             return moved;
         }},
        {"press a button", 1024, true,
         [](TreeHost& h, SessionId session) {
             ::unlink("Export.kzl");
             get(h.port, "/update" + std::to_string(session) + "/" + hex_id(NOSAVEPARAM_EXPORT_LANGUAGE) + ",1/");
             return file_exists("Export.kzl");
         }},
        {"JSON: read a button (presses it)", 1024, true,
         [](TreeHost& h, SessionId session) {
             ::unlink("Export.kzl");
             json_request(h.port, session, "{\"" + std::to_string(NOSAVEPARAM_EXPORT_LANGUAGE) + "\": {}}");
             return file_exists("Export.kzl");
         }},
        {"JSON: read a setting", 1024, false,
         [](TreeHost& h, SessionId session) {
             const nlohmann::json r = json_request(h.port, session, "{\"" + std::to_string(PARAM_Bypass) + "\": {}}");
             return r.is_object() && r[std::to_string(PARAM_Bypass)].is_object();
         }},
        {"settings download", 64, false,
         [](TreeHost& h, SessionId session) {
             return answered_ok(get(h.port, "/download/preset" + std::to_string(session) + "/0/all.kzs"));
         }},
        {"stored preset download", 64, false,
         [](TreeHost& h, SessionId session) {
             return answered_ok(get(h.port, "/preset.zqv/stored.kzs?" + std::to_string(session)));
         }},
        {"preset upload", 64, true,
         [](TreeHost& h, SessionId session) {
             const std::string a = post(h.port, "/upload/preset.kzs/" + std::to_string(session), multipart_preset());
             return a.rfind("HTTP/1.0 403", 0) != 0;
         }},
        {"upload into the upload folder", 64, true,
         [](TreeHost& h, SessionId session) {
             const std::string a =
                 post(h.port, "/upload/preset/" + std::to_string(session) + "/0/up.kzs", multipart_preset());
             return answered_ok(a);
         }},
        {"the preset chooser", 64, false,
         [](TreeHost& h, SessionId session) {
             return answered_ok(get(h.port, "/presets/10384?" + std::to_string(session)));
         }},
        {"load a preset", 64, true,
         [](TreeHost& h, SessionId session) {
             const std::string a = get(h.port, "/load/preset" + std::to_string(session) + "/10384/b/x.kzs");
             return a.rfind("HTTP/1.0 403", 0) != 0;
         }},
        {"open a WebSocket", 1024, false,
         [](TreeHost& h, SessionId session) {
             WsClient ws;
             return ws.Open(h.port, "", nullptr, "/websocket?" + std::to_string(session));
         }},
        {"widget records with values", 8, false,
         [](TreeHost& h, SessionId session) {
             const std::string a = get(h.port, "/old_objects.js?" + std::to_string(session));
             return a.find("(" + std::to_string(PARAM_LoudnessOn) + ",") != std::string::npos;
         }},
    };
}

// A session logged in with the administrator's password, over JSON, the masks set first.
SessionId logged_in_session(TreeHost& h, const int (&masks)[kAdminMaskCount]) {
    {
        std::lock_guard<std::recursive_mutex> lock(h.server->RequestMutex());
        for (int m = 0; m < kAdminMaskCount; ++m) h.engine->adminRights[m].Init(masks[m]);
        ApplyUserRightsIfAccountChanged(*h.engine);
    }
    const SessionId session = h.server->NewSession();
    const int view = h.server->SessionView(session);
    json_request(h.port, session,
                 "{" + set_value(kUserNameParam0 + view, "Admin") + ", " + set_value(kUserPasswordParam0 + view, kPassword) +
                     "}");
    json_request(h.port, session, "{\"" + std::to_string(NOSAVEPARAM_PASSWORD_LOGIN2_0 + view) + "\": {}}");
    EXPECT_TRUE(h.set.LoggedIn(view)) << view;
    return session;
}

ORLAVEX_LABELS("threads");
TEST_F(Protection, EveryChangingRouteAnswersAsTheSessionsRightsSay) {
    TreeHost host(kPassword);
    // Blocks processed every few milliseconds: the session routes answer without their wait.
    std::atomic<bool> done{false};
    std::thread blocks([&] {
        while (!done) {
            host.server->WakeSessions();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    struct Join {
        std::atomic<bool>& done;
        std::thread& t;
        ~Join() {
            done = true;
            t.join();
        }
    } join{done, blocks};
    const std::string whitelist = host.Item<PString>(PARAM_WebServer_Whitelist).Current();
    const std::string presets = host.model.PresetFolder();
    if (!presets.empty()) ::mkdir(presets.c_str(), 0755);
    testsupport::write_file((presets.empty() ? std::string() : presets + "/") + "stored.kzs",
                            "[Preset info]\nName=Stored\n[Settings]\n");
    const std::vector<RouteRow> rows = route_rows();
    // Sessions that never logged in: a new one and the fixed session -1.
    for (const SessionId session : {host.server->NewSession(), SessionId{-1}})
        for (const RouteRow& row : rows) EXPECT_FALSE(row.run(host, session)) << row.name << ", session " << session;
    EXPECT_FALSE(host.Switch(PARAM_Bypass));
    EXPECT_EQ(host.Item<PString>(PARAM_WebServer_Whitelist).Current(), whitelist);

    // Logged in with one rights group each (view and edit): each route as that group says.
    for (int group = 0; group < kAdminMaskCount; ++group) {
        int masks[kAdminMaskCount] = {};
        masks[group] = 3;
        const SessionId session = logged_in_session(host, masks);
        const int32_t view = admin_rights_word(masks, 0), edit = admin_rights_word(masks, 1);
        for (const RouteRow& row : rows)
            EXPECT_EQ(row.run(host, session), ((row.edit ? edit : view) & row.category) != 0)
                << row.name << ", rights group " << group;
    }
}

}  // namespace

namespace {

// A preset in the hands of someone with the presets right alone: stored from the page and
// loaded in every preset scope and as the section of the log-in page (whose range holds the
// account items), it leaves password protection on and the stored password as it was, and the
// administrator's password still logs in. Presets the program writes hold no account line.
ORLAVEX_LABELS("threads");
TEST_F(Protection, APresetLoadedWithThePresetsRightLeavesTheAccountAsItIs) {
    TreeHost host(kPassword);
    int presetsOnly[kAdminMaskCount] = {};
    presetsOnly[kMaskPresets] = 3;
    const SessionId session = logged_in_session(host, presetsOnly);
    const std::string stored = host.Item<PString>(PARAM_PASSWORD_STRING_0).Current();
    ASSERT_FALSE(stored.empty());
    const std::string b = "----accountboundary";
    const std::string preset = "[Preset info]\nName=Open\nAuthor=Tester\n[User rights]\nPassword protection on=0\nPassword 0=" +
                               host.StoredForm("open to all") + "\n[Settings]\n" + std::string(80, ';') + "\n";
    ASSERT_TRUE(answered_ok(post(host.port, "/upload/preset.kzs/" + std::to_string(session),
                                 "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"open.kzs\"\r\n"
                                 "Content-Type: application/octet-stream\r\n\r\n" + preset + "\r\n--" + b + "--\r\n")));
    std::vector<int32_t> codes = {ID_OPEN_LOGIN};
    int32_t allSettings = -1;
    for (int32_t c = 1; c < 64; ++c) {
        if (preset_section_to_id(c) != -1) codes.push_back(c);
        if (preset_section_to_id(c) == ID_SAVE_ALLSETTINGS) allSettings = c;
    }
    for (const int32_t code : codes) {
        const std::string answer = get(host.port, "/load/preset" + std::to_string(session) + "/" +
                                                      std::to_string(code) + "/u/Open.kzs");
        EXPECT_NE(answer.find("Loaded the"), std::string::npos) << "code " << code << ": " << answer.substr(0, 200);
        EXPECT_TRUE(host.engine->passwordProtectionOn.Old()) << "code " << code;
        EXPECT_TRUE(host.Switch(PARAM_PASSWORD_PROTECTIONON_ANY)) << "code " << code;
        EXPECT_EQ(host.Item<PString>(PARAM_PASSWORD_STRING_0).Current(), stored) << "code " << code;
    }
    // The administrator logs in as before, and downloads of those sections hold no account line.
    int all[kAdminMaskCount];
    for (int& m : all) m = 3;
    const SessionId admin = logged_in_session(host, all);
    for (const int32_t code : {static_cast<int32_t>(ID_OPEN_LOGIN), allSettings}) {
        const std::string file = body_of(get(host.port, "/download/preset" + std::to_string(admin) + "/" +
                                                            std::to_string(code) + "/x.kzs"));
        EXPECT_NE(file.find("[Preset info]"), std::string::npos) << code;
        EXPECT_EQ(file.find("\nPassword protection on="), std::string::npos) << code << ":\n" << file;
        EXPECT_EQ(file.find("\nPassword 0="), std::string::npos) << code << ":\n" << file;
    }
}

}  // namespace
