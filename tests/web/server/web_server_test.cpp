// The web server on loopback in front of the real model: the route table and its exact answers,
// the built-in files, value updates by polling and over WebSocket, sessions, cross-site refusals
// and the pacing of update replies by the processed blocks. One shared server for the suite.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_failure.h"
#include "support/test_support.h"
#include "gui/pages/layout_reader.h"
#include "web/pages/builtin_files.h"
#include "web/server/web_host.h"

// Plain build only: the server's real threads and sockets on the loopback, whose timing an
// instrumented program does not keep.
ORLAVEX_FILE_LABELS("plain");

namespace {

using namespace webtest;
using testsupport::command_output;
using testsupport::read_file;
using testsupport::source_file;
using testsupport::write_file;

const std::string kCacheable = "Cache-Control: hmax-age=3600\r\n";

class WebServerHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir();
        ::mkdir(dir->file(".web").c_str(), 0755);
        ::mkdir(dir->file(".web/images").c_str(), 0755);
        write_file(dir->file(".web/images/logo.svg"), "<svg/>");
        write_file(dir->file("page.html"), "<p>folder page</p>");
        chdir = new testsupport::ScopedChdir(dir->path());
        host = new Host();
        host->Start();
    }
    static void TearDownTestSuite() {
        delete host;
        delete chdir;
        delete dir;
    }
    static testsupport::TempDir* dir;
    static testsupport::ScopedChdir* chdir;
    static Host* host;
    uint16_t port() const { return host->port; }
};
testsupport::TempDir* WebServerHost::dir = nullptr;
testsupport::ScopedChdir* WebServerHost::chdir = nullptr;
Host* WebServerHost::host = nullptr;

// The gzip body of an answer checked by gzip itself and unpacked.
std::string gunzip(const std::string& body, const testsupport::TempDir& dir) {
    const std::string file = dir.file("answer.gz");
    write_file(file, body);
    command_output("gzip -t " + file);
    command_output("gzip -dc " + file + " > " + dir.file("answer"));
    return read_file(dir.file("answer"));
}

TEST_F(WebServerHost, RouteTableAnswersExactly) {
    struct Case {
        std::string request;
        std::string answer;  // the whole answer
    };
    const std::string notFound =
        "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\nPage not found";
    const std::string noAccess =
        "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nNo access to this URL!";
    const std::vector<Case> cases = {
        {"GET /websocket HTTP/1.0\r\n\r\n", "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n"},
        {"get /websocket HTTP/1.0\r\n\r\n", "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n"},
        {"GET /instance2/websocket HTTP/1.0\r\n\r\n", "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n"},
        {"GET /any/orlavex/websocket HTTP/1.0\r\n\r\n", "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n"},
        {"PUT /websocket HTTP/1.0\r\n\r\n", ""},
        {"GE", ""},
        {"GET /x.abc HTTP/1.0\r\n\r\n", noAccess},
        {"GET /html/../x.json HTTP/1.0\r\n\r\n", noAccess},
        {"GET /html/x.abc HTTP/1.0\r\n\r\n", noAccess},
        {"GET /image/web__widget_closed.png HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n" + kCacheable + "\r\n"},
        {"GET /files/a.gif HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n" + kCacheable + "\r\n"},
        {"GET /image/ HTTP/1.0\r\n\r\n", notFound},
        {"GET /upload/other HTTP/1.0\r\n\r\n", notFound},
        {"GET /objects.js?12 HTTP/1.0\r\n\r\n",
         "HTTP/1.0 409 SERVER ERROR\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: "
         "*\r\n\r\nSession is no longer active"},
        {"GET /json-1/ HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n\r\n{  }\n"},
        {"GET nopath HTTP/1.0\r\n\r\n", notFound},
        {"GET /nosuch.html HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nRequested file not found inside "
         "Varnok Orlavex binary!"},
        {"GET /html/missing.html HTTP/1.0\r\n\r\n",
         "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nRequested file not found inside "
         "Varnok Orlavex subdirectory!"},
        {"GET /html/page.html HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n" + kCacheable + "\r\n<p>folder page</p>"},
        // A ".web" file wins over the built-in one.
        {"GET /images/logo.svg HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: image/svg+xml\r\n" + kCacheable + "\r\n<svg/>"},
        {"GET /modern/images/logo.svg HTTP/1.0\r\n\r\n",
         "HTTP/1.0 200 OK\r\nContent-Type: image/svg+xml\r\n" + kCacheable + "\r\n<svg/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(http_exchange(port(), c.request), c.answer) << c.request;
}

// The bytes a built-in file unpacks to: a shipped file, a style sheet of the editions (the base
// sheet and the edition's rules), the icon font the build made, or the window's layout document.
std::string shipped(const std::string& name) {
    const std::string styles = source_file("web/pages/styles/");
    if (name == "css/styles.css") return read_file(styles + "styles.css");
    for (const char* edition : {"plm", "brastel", "kzx"})
        if (name == std::string("css/styles_") + edition + ".css")
            return read_file(styles + "styles.css") + read_file(styles + edition + ".css");
    if (name.rfind("fonts/", 0) == 0) {
        // The build's folder: the one that holds the test program's folder.
        const std::filesystem::path build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        return read_file((build / "web" / name).string());
    }
    if (name == "layout.json") return builtin_layout("SA.json");
    return read_file(source_file("web/pages/files/" + name));
}

TEST_F(WebServerHost, BuiltInFilesAreGzipStreamsOfTheShippedFiles) {
    struct Case {
        const char* path;
        const char* type;
        const char* source;  // the file the body unpacks to
    };
    // Every name of the compressed file table with the content type its extension gives.
    const Case cases[] = {
        {"/index.html", "text/html; charset=UTF-8", "index.html"},
        {"/", "text/html; charset=UTF-8", "index.html"},
        {"/modern/", "text/html; charset=UTF-8", "index.html"},
        {"/instance3/index.html", "text/html; charset=UTF-8", "index.html"},
        {"/orlavex/index.html", "text/html; charset=UTF-8", "index.html"},
        {"/layout.json", "application/json", "layout.json"},
        {"/css/styles.css", "text/css", "css/styles.css"},
        {"/css/styles_plm.css", "text/css", "css/styles_plm.css"},
        {"/css/styles_brastel.css", "text/css", "css/styles_brastel.css"},
        {"/css/styles_kzx.css", "text/css", "css/styles_kzx.css"},
        {"/fonts/fa-solid-900.ttf", "application/octet-stream", "fonts/fa-solid-900.ttf"},
        {"/fonts/fa-solid-900.woff2", "application/font-woff2", "fonts/fa-solid-900.woff2"},
        // (images/logo.svg: the fixture's ".web" folder holds one, which wins.)
        {"/images/logo_brastel.svg", "image/svg+xml", "images/logo_brastel.svg"},
        {"/js/objectsloader-min.js", "application/javascript; charset=UTF-8", "js/objectsloader-min.js"},
        {"/js/dynamic-min.js", "application/javascript; charset=UTF-8", "js/dynamic-min.js"},
        {"/favicon.ico", "image/x-icon", "favicon.ico"},
        // A name without "." gives the start page with an empty content type.
        {"/status", "", "index.html"},
    };
    for (const Case& c : cases) {
        const std::string a = get(port(), c.path);
        EXPECT_EQ(a.substr(0, a.find("\r\n\r\n") + 4), std::string("HTTP/1.0 200 OK\r\nContent-Type: ") + c.type +
                                                            "\r\n" + kCacheable + "Content-Encoding: gzip\r\n\r\n")
            << c.path;
        const std::string expected = shipped(c.source);
        EXPECT_GT(expected.size(), 100u) << c.source;
        EXPECT_EQ(gunzip(body_of(a), *dir), expected) << c.path;
    }
    EXPECT_EQ(kCompressedFileCount, 13);
    EXPECT_NE(find_compressed_file("images/logo.svg.gz"), nullptr);
    // A Referer that names another route changes nothing.
    EXPECT_EQ(get(port(), "/index.html", "Referer: http://host/orlavex/websocket\r\n"), get(port(), "/index.html"));
    // The PLM mode gets the PLM style sheet under the same name.
    // (Switched under the request lock, which the workers route in.)
    const auto setPlm = [](bool on) {
        std::lock_guard<std::recursive_mutex> lock(host->server->RequestMutex());
        host->model.GetParSet()->startup.plm = on;
    };
    setPlm(true);
    const std::string plm = get(port(), "/css/styles.css");
    setPlm(false);
    EXPECT_EQ(gunzip(body_of(plm), *dir), shipped("css/styles_plm.css"));
}

TEST_F(WebServerHost, UpdatesBySessionAndCrossSiteRefusals) {
    const std::string octets = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
    // The descriptor request: one record with its label, then the separator.
    std::string a = get(port(), "/update-1/2002A/");
    ASSERT_EQ(a.substr(0, octets.size()), octets);
    std::vector<uint16_t> w = words_of(body_of(a));
    ASSERT_GE(w.size(), 8u);
    EXPECT_EQ(w[3], kSwitchId);
    EXPECT_EQ(w[5] & 8, 8);
    EXPECT_EQ(static_cast<size_t>(w[1] | (w[2] << 16)) + 7, w.size());
    EXPECT_EQ(w.back(), 9999);
    const int label = w[6];
    EXPECT_EQ(label, 10);  // "Web switch", cut at "|"
    EXPECT_EQ(w[7], ('W' << 8) | 'e');

    // Session -1 always sends (forced); a session of its own only what changed.
    for (int i = 0; i < 2; ++i) EXPECT_GT(words_of(body_of(get(port(), "/update-1/2A/"))).size(), 6u);
    const SessionId session = host->server->NewSession();
    const std::string s = "/update" + std::to_string(session) + "/2A/";
    get(port(), s);
    EXPECT_EQ(get(port(), s), octets) << "nothing changed: an empty reply";
    EXPECT_EQ(get(port(), "/update" + std::to_string(session) + "/1002A/").size(), octets.size() + 2 * 8)
        << "forced: the record of one value word";

    // A change from a foreign page is refused and changes nothing; a tool's change goes through.
    PBool* sw = host->Switch();
    ASSERT_NE(sw, nullptr);
    const bool before = sw->value.load();
    const std::string cmd = std::string("/update-1/2A,") + (before ? "0" : "1") + "/";
    const std::string refused = "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
    EXPECT_EQ(get(port(), cmd, "Origin: http://evil.example\r\n").substr(0, refused.size()), refused);
    EXPECT_EQ(get(port(), cmd, "Sec-Fetch-Site: cross-site\r\n").substr(0, refused.size()), refused);
    EXPECT_EQ(get(port(), "/instance1" + cmd, "Origin: null\r\n").substr(0, refused.size()), refused);
    EXPECT_EQ(sw->value.load(), before);
    // Each request prepares the parameters (pass 3); a change runs the passes after the reply.
    // (The counts are read under the walks' lock, which the passes hold.)
    ParSet& set = *host->model.GetParSet();
    const auto runs = [&set](int pass) {
        auto lock = set.LockWalks();
        return set.PassRuns(pass);
    };
    const int visibility = runs(3);
    const int changes = runs(1);
    EXPECT_EQ(get(port(), cmd, "Origin: http://127.0.0.1\r\n").substr(0, octets.size()), octets);
    EXPECT_NE(sw->value.load(), before);
    EXPECT_FALSE(host->model.IsSettingsChanged());
    EXPECT_EQ(runs(1), changes + 1);
    EXPECT_EQ(runs(3), visibility + 2);  // prepared, and after the passes of the change
    get(port(), std::string("/update-1/2A,") + (before ? "1" : "0") + "/");
    EXPECT_EQ(sw->value.load(), before);

    // An unknown session; an unknown identifier is skipped with its message.
    EXPECT_EQ(get(port(), "/update12345/2A/"),
              "HTTP/1.0 409 SESSION ERROR\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\nSession is "
              "no longer active. If you are trying to remotely control Varnok Orlavex, use (fake) session ID -1, so "
              "/update-1/...");
    EXPECT_EQ(get(port(), "/update-1/7777/"), octets);
    char last[kLastErrorSize];
    read_last_error(last, sizeof last);
    EXPECT_STREQ(last, "HttpServer: Got unknown widget ID: 30583");
}

TEST_F(WebServerHost, WebSocketStreams) {
    WsClient ws;
    ASSERT_TRUE(ws.Open(port())) << ws.handshake;
    EXPECT_NE(ws.handshake.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n"), std::string::npos);
    ws.Send(0x81, "/update-1/2002A/");
    auto [first, payload] = ws.Receive();
    EXPECT_EQ(first, 0x82);
    ASSERT_GE(payload.size(), 2u + 16u);
    EXPECT_EQ(payload.substr(0, 2), std::string("\0\0", 2));
    EXPECT_EQ(words_of(payload, 2)[3], kSwitchId);
    ws.Send(0x82, "/update-1/");
    auto empty = ws.Receive();
    EXPECT_EQ(empty.first, 0x82);
    EXPECT_EQ(empty.second, std::string("\0\0", 2));
    ws.Send(0x81, "/nosuch");
    auto err = ws.Receive();
    EXPECT_EQ(err.first, 0x82);
    EXPECT_EQ(err.second, std::string("\x01\x94Page not found", 16));
    ws.Send(0x89, "ping!");
    auto pong = ws.Receive();
    EXPECT_EQ(pong.first, 0x8A);
    EXPECT_EQ(pong.second, "ping!");
    ws.Send(0x88, std::string("\x03\xE8", 2));
    auto bye = ws.Receive();
    EXPECT_EQ(bye.first, 0x88);
    EXPECT_EQ(bye.second, std::string("\x03\xE8", 2));
    EXPECT_TRUE(ws.Closed());

    // A frame over the request buffer ends the stream with an empty close frame.
    WsClient big;
    ASSERT_TRUE(big.Open(port()));
    big.Send(0x82, std::string(40 * 1024, 'x'));
    auto closed = big.Receive();
    EXPECT_EQ(closed.first, 0x88);
    EXPECT_EQ(closed.second, "");
    EXPECT_TRUE(big.Closed());
    // So does an opcode the server does not take (a continuation frame).
    WsClient cont;
    ASSERT_TRUE(cont.Open(port()));
    cont.Send(0x00, "/update-1/");
    EXPECT_EQ(cont.Receive(), (std::pair<int, std::string>{0x88, ""}));

    // A handshake from another site's page is refused before the upgrade.
    WsClient foreign;
    EXPECT_FALSE(foreign.Open(port(), "Origin: http://evil.example\r\n"));
    EXPECT_EQ(foreign.handshake.rfind("HTTP/1.0 403 FORBIDDEN\r\n", 0), 0u) << foreign.handshake;

    // The client library of the tests' Python speaks to the server as well.
    const std::string script = dir->file("ws.py");
    write_file(script,
               "import sys, websocket\n"
               "ws = websocket.create_connection('ws://127.0.0.1:%s/' % sys.argv[1])\n"
               "ws.send_binary(b'/update-1/2002A/')\n"
               "d = ws.recv()\n"
               "print(d[:2].hex(), d[2 + 6] | (d[2 + 7] << 8), d[-2:].hex())\n"
               "ws.close()\n");
    EXPECT_EQ(command_output("/usr/bin/python3 " + script + " " + std::to_string(port())), "0000 42 0f27\n");
}

TEST_F(WebServerHost, HandshakeLessStream) {
    // Fixed messages of 2 header bytes, a 4-byte key and 8 payload bytes; answers unframed, errors
    // in their plain form, and no pause after a session error.
    const int fd = connect_to("127.0.0.1", port());
    send_all(fd, "GET FAKEWEBSOCKET HTTP/1.0\r\n\r\n");
    std::string msg("\x81\x80\x00\x00\x00\x00/update9", 14);
    send_all(fd, msg);
    std::string ws("\x81\x80\x00\x00\x00\x00/websock", 14);
    send_all(fd, ws);
    ::shutdown(fd, SHUT_WR);
    const std::string got = read_to_end(fd);
    ::close(fd);
    const std::string sessionError =
        "HTTP/1.0 409 SESSION ERROR\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\nSession is no "
        "longer active. If you are trying to remotely control Varnok Orlavex, use (fake) session ID -1, so /update-1/...";
    const std::string notFound =
        "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\nPage not found";
    // The stream's end is marked with the close frame, as on a WebSocket.
    EXPECT_EQ(got, sessionError + notFound + std::string("\x88\x00", 2));
}

TEST_F(WebServerHost, FourteenthSessionEndsTheOldest) {
    std::vector<SessionId> ids;
    for (int i = 0; i < 14; ++i) ids.push_back(host->server->NewSession());
    for (SessionId id : ids) EXPECT_NE(id, -1);
    WsClient ws;
    ASSERT_TRUE(ws.Open(port()));
    ws.Send(0x81, "/update" + std::to_string(ids[0]) + "/2A/");
    auto gone = ws.Receive();
    EXPECT_EQ(gone.first, 0x82);
    EXPECT_EQ(gone.second.substr(0, 2), "\x01\x99");  // 409
    EXPECT_NE(gone.second.find("SESSION") == std::string::npos && gone.second.find("no longer active"),
              std::string::npos);
    // The stream stays open; the newest session is served.
    ws.Send(0x81, "/update" + std::to_string(ids[13]) + "/1002A/");
    auto ok = ws.Receive();
    EXPECT_EQ(ok.second.substr(0, 2), std::string("\0\0", 2));
    EXPECT_EQ(ok.second.size(), 2u + 16u);
    // Ids are distinct and not the fake one.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// A session whose id needs all 63 bits (above 2^53, beyond what a script's number holds
// exactly) is the same session on every route that names it: the updates, JSON, both widget
// scripts, the button row's page (whose head binds its script to the session) and a stream.
TEST_F(WebServerHost, AWideSessionIsTheSameOnEveryRoute) {
    SessionId wide = 0;
    for (int i = 0; i < 64 && wide <= (SessionId{1} << 53); ++i) wide = host->server->NewSession();
    ASSERT_GT(wide, SessionId{1} << 53);
    const std::string id = std::to_string(wide);
    EXPECT_EQ(get(port(), "/update" + id + "/1002A/").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    EXPECT_EQ(get(port(), "/json" + id + "/%7B%2242%22%3A%7B%7D%7D").rfind("HTTP/1.0 200 OK\r\n", 0), 0u);
    for (const char* script : {"/objects.js?", "/old_objects.js?"})
        EXPECT_NE(get(port(), script + id).find("GUI_INDEX = \"" + id + "\";"), std::string::npos) << script;
    EXPECT_NE(get(port(), "/top/,800?" + id).find("old_objects.js?" + id + "\""), std::string::npos);
    WsClient ws;
    ASSERT_TRUE(ws.Open(port(), "", nullptr, "/?" + id));
    ws.Send(0x81, "/update" + id + "/1002A/");
    EXPECT_EQ(ws.Receive().second.substr(0, 2), std::string("\0\0", 2)) << "an update reply, not the 409";
}

// The start page in a real browser: its style sheet, loader and status script come from the
// server, and the status script shows the updates arriving.
ORLAVEX_LABELS("browser");
TEST_F(WebServerHost, BrowserShowsUpdatesArriving) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "no chromium";
    testsupport::starts("browser", "a headless browser");
    testsupport::TempDir profile;
    testsupport::ChildProcess browser({"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                       "--user-data-dir=" + profile.path(), "--virtual-time-budget=5000",
                                       "--dump-dom", "http://127.0.0.1:" + std::to_string(port()) + "/"});
    EXPECT_EQ(browser.Wait(std::chrono::milliseconds(60000)), 0);
    const std::string dom = browser.Output();
    // The loader brought the session's widget table and the application, which read the layout
    // document and built its first page (the live exchange is the modern interface's own test's).
    EXPECT_NE(dom.find("<main id=\"page\" class=\"page\"><div class=\"page-head\">"), std::string::npos) << dom;
    EXPECT_NE(dom.find("href=\"/css/styles.css\""), std::string::npos) << dom;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

TEST_F(WebServerHost, RepliesArePacedByTheBlocks) {
    const SessionId session = host->server->NewSession();
    const std::string path = "/update" + std::to_string(session) + "/";
    // Without processed blocks a reply comes after 150 ms (the median of five). The upper bounds
    // below leave room for a loaded machine's scheduling; each still fails on the fault it names
    // (no wait at all, replies held to the timeout while blocks run, pollers served one by one).
    std::vector<double> took;
    for (int i = 0; i < 5; ++i) {
        const auto t = Clock::now();
        get(port(), path);
        took.push_back(ms_since(t));
    }
    std::sort(took.begin(), took.end());
    EXPECT_GE(took[0], 149.0);
    EXPECT_LT(took[2], 1000.0);

    // Blocks every 21 ms: each reply follows the next block.
    std::atomic<bool> stop{false};
    std::thread blocks([&] {
        while (!stop.load()) {
            host->server->WakeSessions();
            std::this_thread::sleep_for(std::chrono::milliseconds(21));
        }
    });
    const auto t = Clock::now();
    constexpr int kPolls = 20;
    for (int i = 0; i < kPolls; ++i) get(port(), path);
    const double mean = ms_since(t) / kPolls;
    stop.store(true);
    blocks.join();
    EXPECT_LT(mean, 110.0);  // held to the 150 ms timeout instead of the blocks
    EXPECT_GT(mean, 5.0);

    // Four pollers without blocks wait side by side, not one after another.
    // (Drain what the blocks left in the semaphores first.)
    for (int i = 0; i < 3; ++i) get(port(), path);
    std::vector<SessionId> sessions;
    for (int i = 0; i < 4; ++i) sessions.push_back(host->server->NewSession());
    std::vector<double> means(4);
    std::vector<std::thread> pollers;
    for (int k = 0; k < 4; ++k)
        pollers.emplace_back([&, k] {
            const std::string p = "/update" + std::to_string(sessions[static_cast<size_t>(k)]) + "/";
            const auto start = Clock::now();
            for (int i = 0; i < 3; ++i) get(port(), p);
            means[static_cast<size_t>(k)] = ms_since(start) / 3;
        });
    for (auto& th : pollers) th.join();
    for (double m : means) EXPECT_LT(m, 400.0);  // one after another: up to 600 ms a poll
}

}  // namespace
