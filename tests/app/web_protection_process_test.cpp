// Password protection of the real executable's web server, on the loopback: switched on and the
// password set over JSON, then a program started with that settings file refuses every changing
// route, download, upload and stream of a client that never logged in, and saves its settings
// byte for byte as it read them; no answer of any route, and no line of its output, holds the
// password, its digest or its stored form.
#include <signal.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "process_support.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/users.h"
#include "support/protection_switch.h"
#include "support/test_support.h"
#include "web/server/web_host.h"

// Runs the real program as a child process on a loopback port and judges its password protection
// by what a client can read and by the files left after the quit. Program wraps one run:
// constructing it launches the process, Up waits for the port, the request methods keep each
// answer, and Quit has to come before the settings file is read. The first test runs the program
// twice on one folder, so that the second run starts from the settings the first one saved. The
// second test walks pages and identifiers as a logged-in session, then searches what it collected
// for secrets.
ORLAVEX_FILE_LABELS("e2e long");

namespace {

using testsupport::read_file;
using testsupport::wait_until;
using testsupport::json_new_value;

// SwitchOn sets it, the log-in of the first test sends it and the second test searches for it, so
// all three have to use this one string.
const char kPassword[] = "studio 2 on air";

// Gives upper-case hexadecimal without prefix or leading zeros, the form identifiers take in the
// update paths: 10376 becomes 2888, and with 0x30000 set it becomes 32888.
std::string hex_id(int32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(id));
    return text;
}

// The program on its port, seen as a client sees it.
struct Program {
    apptest::ProcessRun run;
    uint16_t port = 0;
    std::vector<std::string> answers;  // every answer read, for the search for secrets

    // This only launches the process; a request sent before Up has returned true may find nobody
    // listening.
    Program(const std::string& folder) {
        port = static_cast<uint16_t>(apptest::free_tcp_port());
        run = apptest::start_orlavex(folder, {"--no-gui", "-p", std::to_string(port)});
    }
    bool Up() { return wait_until([&] { return apptest::port_accepts(port); }, 30000); }
    std::string Get(const std::string& path, const std::string& headers = "") {
        answers.push_back(webtest::get(port, path, headers));
        return answers.back();
    }
    // The length is the body's size in bytes, so the line breaks inside a multipart body do not
    // end the request early.
    std::string Post(const std::string& path, const std::string& body) {
        answers.push_back(webtest::http_exchange(
            port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nContent-Type: multipart/form-data\r\n\r\n" + body));
        return answers.back();
    }
    // Lets the shared helpers send through Get, so that the answers behind Json, Session, View and
    // SwitchOn are kept for the search too. The function holds this object's address and must not
    // outlive it.
    testsupport::WebGet Getter() {
        return [this](const std::string& path) { return Get(path); };
    }
    nlohmann::json Json(const std::string& session, const std::string& text) {
        return testsupport::json_of(Getter(), session, text);
    }
    // A new session of the classic interface, from its frameset.
    std::string Session() { return testsupport::classic_session(Getter()); }
    int View(const std::string& session) { return testsupport::session_view(Getter(), session); }
    // Protection switched on and the password set over JSON by a session, which proves the new
    // password in its own log-in fields.
    bool SwitchOn(const std::string& session) { return testsupport::switch_protection_on(Getter(), session, kPassword); }
    // Both tests expect 0 here and read the settings file only afterwards, when the process has
    // finished writing it.
    int Quit() {
        kill(run.pid, SIGTERM);
        return apptest::wait_orlavex(run, 15000);
    }
};

// One form part holding a preset with name, author and settings section. Each delimiter is two
// dashes and the boundary, the last one with two more dashes behind it; the line break just before
// it belongs to the delimiter and not to the preset.
std::string multipart_preset() {
    const std::string b = "----protectedboundary";
    return "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"up.kzs\"\r\nContent-Type: "
           "application/octet-stream\r\n\r\n[Preset info]\nName=Upload\nAuthor=Tester\n[Settings]\n" +
           std::string(80, ';') + "\n\r\n--" + b + "--\r\n";
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. An
// empty answer, or the same words further down in a page, does not count as a refusal.
bool refused(const std::string& answer) { return answer.rfind("HTTP/1.0 403 FORBIDDEN\r\n", 0) == 0; }

// A JSON reply whose entries for the identifiers are all refusals.
bool json_refused(const nlohmann::json& reply, std::initializer_list<int32_t> ids) {
    // Looking up a key with a default throws on anything but an object, so that is ruled out
    // first. A missing entry then becomes null and fails the comparison: each identifier needs a
    // refusal of its own.
    if (!reply.is_object()) return false;
    for (int32_t id : ids)
        if (reply.value(std::to_string(id), nlohmann::json()) != "ERROR_NO_RIGHTS") return false;
    return true;
}

class ProtectedProgram : public EngineWiring {};

// Each row tries one way in and reports whether it was refused. What an answer cannot show, such
// as a silent change through the update route, is left to the comparison of the settings files at
// the end.
TEST_F(ProtectedProgram, AClientThatNeverLoggedInChangesNothingAndTheSettingsAreSavedAsRead) {
    testsupport::TempDir folder;
    std::string saved;
    {
        // The inner scope ends the first run before the second starts, since both use the same
        // folder. Only the saved text is carried over.
        Program p(folder.path());
        ASSERT_TRUE(p.Up()) << "not answering on its port; its standard error:\n" << read_file(p.run.err_file);
        ASSERT_TRUE(p.SwitchOn(p.Session()));
        ASSERT_EQ(p.Quit(), 0) << read_file(p.run.err_file);
        saved = read_file(folder.file(".orlavex.rc"));
    }
    // If the password had not been stored, the second program would start unprotected and the rows
    // below would fail for a misleading reason.
    ASSERT_NE(saved.find("$argon2id$"), std::string::npos) << "the stored form of the password";

    Program p(folder.path());
    ASSERT_TRUE(p.Up()) << "not answering on its port; its standard error:\n" << read_file(p.run.err_file);
    struct Row {
        const char* name;
        // True means the attempt was turned down; the session is put into the request by the row
        // itself.
        std::function<bool(const std::string& session)> refusedFor;
    };
    // The rows that press the export button take this file as the sign that the press worked. It
    // is never removed here, so once written it would fail each later row that looks for it.
    const std::string stamp = folder.file("Export.kzl");
    const Row rows[] = {
        {"update: bypass, a processing switch, an FM switch",
         [&](const std::string& s) {
             p.Get("/update" + s + "/" + hex_id(PARAM_Bypass) + ",1/" + hex_id(PARAM_LoudnessOn) +
                   ",1/" + hex_id(PARAM_FM_StereoEncoder) + ",0/");
             return true;  // the saved file shows whether anything changed
         }},
        {"update: press a button",
         [&](const std::string& s) {
             p.Get("/update" + s + "/" + hex_id(NOSAVEPARAM_EXPORT_LANGUAGE) + ",1/");
             return ::access(stamp.c_str(), F_OK) != 0;
         }},
        {"JSON: bypass, the whitelist, protection off",
         [&](const std::string& s) {
             // Three new values go out in one request and each must get its own refusal, so a
             // reply that refuses only the first one fails.
             return json_refused(p.Json(s, "{" + json_new_value(PARAM_Bypass, "1") + ", " +
                                                json_new_value(PARAM_WebServer_Whitelist, "*.*.*.*") + ", " +
                                                json_new_value(PARAM_PASSWORD_PROTECTIONON_ANY, "0") + "}"),
                                 {PARAM_Bypass, PARAM_WebServer_Whitelist, PARAM_PASSWORD_PROTECTIONON_ANY});
         }},
        {"JSON: read a setting, read (press) a button",
         [&](const std::string& s) {
             // An empty object asks for a value, and for a button that counts as a press. The
             // reply must therefore refuse both entries and the export file must still be absent.
             return json_refused(p.Json(s, "{\"" + std::to_string(PARAM_LoudnessOn) + "\": {}, \"" +
                                                std::to_string(NOSAVEPARAM_EXPORT_LANGUAGE) + "\": {}}"),
                                 {PARAM_LoudnessOn, NOSAVEPARAM_EXPORT_LANGUAGE}) &&
                    ::access(stamp.c_str(), F_OK) != 0;
         }},
        {"settings download", [&](const std::string& s) { return refused(p.Get("/download/preset" + s + "/0/x.kzs")); }},
        {"stored preset download",
         [&](const std::string& s) { return refused(p.Get("/preset.zqv/S01000_-_Standard_processing.kzs?" + s)); }},
        {"preset chooser", [&](const std::string& s) { return refused(p.Get("/presets/10384?" + s)); }},
        {"load a preset",
         [&](const std::string& s) {
             return refused(p.Get("/load/preset" + s + "/10384/b/S01000_-_Standard_processing.kzs"));
         }},
        {"preset upload",
         [&](const std::string& s) { return refused(p.Post("/upload/preset.kzs/" + s, multipart_preset())); }},
        {"upload into the upload folder",
         [&](const std::string& s) { return refused(p.Post("/upload/preset/" + s + "/0/up.kzs", multipart_preset())); }},
        {"WebSocket",
         [&](const std::string& s) {
             return refused(p.Get("/websocket?" + s, "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"));
         }},
        {"handshake-less stream", [&](const std::string& s) { return refused(p.Get("FAKEWEBSOCKET?" + s)); }},
        {"widget records",
         [&](const std::string& s) {
             // This route answers 200 even to a stranger, so the content decides. The bracket and
             // the comma around the number keep a longer identifier with the same digits in it
             // from matching.
             const std::string a = p.Get("/old_objects.js?" + s);
             return a.rfind("HTTP/1.0 200 OK", 0) == 0 && a.find("(" + std::to_string(PARAM_Bypass) + ",") == std::string::npos;
         }},
        {"a settings page gives the log-in page",
         [&](const std::string& s) {
             // Both halves are needed: the log-in form must be there, and the box of a real
             // setting must not be sent along with it.
             const std::string a = p.Get("/right/10707,900?" + s);
             return a.find("Log in") != std::string::npos && a.find("BoxIn(" + std::to_string(PARAM_LoudnessOn)) ==
                                                                  std::string::npos;
         }},
    };
    // The 14 rows run for a fresh session that never logged in and again for -1, the fixed session
    // that needs no frameset.
    for (const std::string& session : {p.Session(), std::string("-1")})
        for (const Row& row : rows) EXPECT_TRUE(row.refusedFor(session)) << row.name << ", session " << session;

    // Not a table that refuses everyone: a session that logs in downloads and streams.
    const std::string admin = p.Session();
    // The log-in fields exist once per view, so the view number is added to the first field's
    // identifier: view 2 uses kUserNameParam0 + 2.
    const int view = p.View(admin);
    p.Json(admin, "{" + json_new_value(kUserNameParam0 + view, "Admin") + ", " + json_new_value(kUserPasswordParam0 + view, kPassword) + "}");
    // Reading the button presses it. It goes in a request of its own, after the name and password
    // have been answered, so that the press finds both filled in.
    p.Json(admin, "{\"" + std::to_string(NOSAVEPARAM_PASSWORD_LOGIN2_0 + view) + "\": {}}");
    EXPECT_EQ(p.Get("/download/preset" + admin + "/0/x.kzs").rfind("HTTP/1.0 200 OK", 0), 0u);
    webtest::WsClient ws;
    // The client stays open until the end of the test, so the quit below also has to cope with a
    // connected stream.
    EXPECT_TRUE(ws.Open(p.port, "", nullptr, "/websocket?" + admin));

    ASSERT_EQ(p.Quit(), 0) << read_file(p.run.err_file);
    // Comparing inside EXPECT_TRUE prints just the message on a mismatch, not two whole files with
    // the stored password in them. Equality also shows that the update row changed nothing.
    EXPECT_TRUE(read_file(folder.file(".orlavex.rc")) == saved) << "the saved settings changed";
}

// The session used here has every right, so a secret missing from its answers is not merely the
// effect of a refusal.
TEST_F(ProtectedProgram, NoAnswerOrOutputLineHoldsThePasswordOrItsDigest) {
    // Every page of the classic interface and every identifier the program declares, from the
    // same declarations built here.
    ASSERT_EQ(app->Start(false, descriptor), 0);
    std::vector<int32_t> pages, ids, buttons;
    for (Param* q : app->GetModel()->GetRegistryModel()->GetParSet()->Params()) {
        // Identifiers must fit into 16 bits, because 0x30000 is set above them further down; a
        // larger one would run into those bits.
        if (q->id < 0 || q->id > 0xFFFF) continue;
        ids.push_back(q->id);
        if (q->typeCode == TYPE_SUBLEVEL) pages.push_back(q->id);
        if (q->typeCode == TYPE_BUTTON) buttons.push_back(q->id);
    }
    // The lists hold plain numbers, so nothing points into the model once it is torn down.
    app->Teardown();
    // With an empty list the loops below would request nothing and the search would pass without
    // having looked at a page.
    ASSERT_GT(pages.size(), 50u);

    testsupport::TempDir folder;
    Program p(folder.path());
    ASSERT_TRUE(p.Up()) << "not answering on its port; its standard error:\n" << read_file(p.run.err_file);
    const std::string s = p.Session();
    ASSERT_TRUE(p.SwitchOn(s));  // this session is now logged in with every right
    const std::vector<std::string> paths = {"/",
                                            "/index.html",
                                            "/kz",
                                            "/left/?" + s,
                                            "/top/,900?" + s,
                                            "/empty/?" + s,
                                            "/objects.js?" + s,
                                            "/old_objects.js?" + s,
                                            "/old_objects.js?-1",
                                            "/download/preset" + s + "/0/all.kzs",
                                            "/download/preset-1/0/all.kzs",
                                            "/preset.zqv/S01000_-_Standard_processing.kzs?" + s};
    for (const std::string& path : paths) p.Get(path);
    for (int32_t page : pages) {
        p.Get("/right/" + std::to_string(page) + ",900?" + s);
        p.Get("/left/" + std::to_string(page) + "?" + s);
    }
    // Every identifier over JSON (but the buttons, which reading presses) and with its
    // descriptor over the update route, in parts.
    for (size_t at = 0; at < ids.size(); at += 200) {
        // Parts of 200 keep the request lines bounded: 450 identifiers go out as 200, 200 and 50.
        std::string json = "{", update;
        for (size_t i = at; i < ids.size() && i < at + 200; ++i) {
            // A length of 1 means that only the opening brace is there, so the first entry gets no
            // comma. This holds even when the part begins with buttons that are skipped.
            if (std::find(buttons.begin(), buttons.end(), ids[i]) == buttons.end())
                json += (json.size() == 1 ? "\"" : ", \"") + std::to_string(ids[i]) + "\": {}";
            update += hex_id(0x30000 | ids[i]) + "/";  // forced, with the descriptor
        }
        p.Json(s, json + "}");
        p.Get("/update" + s + "/" + update);
        p.Get("/update-1/" + update);
    }
    ASSERT_EQ(p.Quit(), 0) << read_file(p.run.err_file);
    const std::string settings = read_file(folder.file(".orlavex.rc"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(settings, m, std::regex("\\$argon2id\\$[^\\n]*")));
    // The match refers into the settings text; the copy stands on its own. It runs from the marker
    // to the end of the line.
    const std::string stored = m[0];
    // This has to be put together just as the program does it. With any other text the search
    // would look for a digest that cannot occur, and would pass while proving nothing.
    const std::string digest = sha256_hex(std::string("Admin") + "%^~" + kPassword + "+7$$");
    const std::string output = read_file(p.run.out_file) + read_file(p.run.err_file);
    for (const std::string& secret : {std::string(kPassword), digest, stored}) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret;
        // A hit shows the first 400 characters of the answer, enough to recognise the route.
        for (const std::string& a : p.answers) EXPECT_EQ(a.find(secret), std::string::npos) << secret << "\n" << a.substr(0, 400);
    }
    // Each page alone adds two answers, so 60 pages give 120 before the fixed paths are counted. A
    // smaller number would mean that answers were not kept and the search was hollow.
    EXPECT_GT(p.answers.size(), 2 * pages.size());
}

}  // namespace
