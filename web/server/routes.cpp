// Request handling of a web worker: reading the request head, the refusal page, the stream
// modes (WebSocket, handshake-less), and the route table with its static-file rules.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "settings/model.h"
#include "params/param_ids.h"
#include "settings/par_set.h"
#include "web/pages/classic_pages.h"
#include "web/pages/builtin_files.h"
#include "web/scripts/widget_scripts.h"
#include "web/server/route_guards.h"
#include "web/server/transfers.h"
#include "web/server/web_worker.h"
#include "web/server/whitelist.h"

namespace {

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

constexpr const char* kNoAccess =
    "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nNo access to this URL!";

// Routes that change settings or move files: refused for requests from another site's page.
bool is_guarded_route(const char* path) {
    const Route* route = find_route(path);
    return route && route->crossSiteRefused;
}

constexpr const char* kLogInFirst =
    "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache\r\n\r\n"
    "Password protection is on: log in first, and name your session (\"?\" and its number).";

// A stream may be opened, while protection is on, only by a session that logged in; it names
// its session by the number after a "?" in the path of its opening request.
bool stream_allowed(Connection& c, const RequestHead& head) {
    std::lock_guard<std::recursive_mutex> lock(c.server.RequestMutex());
    Model* m = c.server.CurrentModel();
    if (!m || !m->GetParSet() || !m->GetParSet()->GetEngine()) return false;
    if (session_allows(c.server, *m, query_session(head.path), RouteRight::Stream)) return true;
    send_text(c.sock, kLogInFirst);
    return false;
}

void refuse_cross_site(Connection& c) {
    send_http_error(c, 403, "FORBIDDEN", "Requests from other sites' pages are refused.");
}

// Reads a stream message that the listen thread's loop received whole from the front of the
// connection's buffer.
class BufferSource : public ByteSource {
public:
    explicit BufferSource(ClientConnection& conn_) : conn(conn_) {}
    bool Read(uint8_t* out, size_t n) override {
        if (n > conn.fill - taken) return false;
        std::memcpy(out, conn.buf.get() + taken, n);
        taken += n;
        return true;
    }
    // Drops what was read from the buffer.
    void Consume() {
        const size_t rest = conn.fill - taken;
        if (rest > 0) std::memmove(conn.buf.get(), conn.buf.get() + taken, rest);
        conn.fill = rest;
        taken = 0;
    }

private:
    ClientConnection& conn;
    size_t taken = 0;
};

void send_control_frame(Connection& c, uint8_t opcode, const uint8_t* payload, int length) {
    uint8_t frame[10 + 128];
    const int n = length > 125 ? 125 : length;
    const int h = write_frame_header(opcode, static_cast<uint64_t>(n), frame);
    if (n > 0) std::memcpy(frame + h, payload, static_cast<size_t>(n));
    send_bytes(c.sock, frame, static_cast<size_t>(h + n));
}

void send_close(Connection& c) {
    static const uint8_t close[2] = {0x88, 0x00};
    send_bytes(c.sock, close, 2);
}

void serve_static(Connection& c, const char* path) {
    const bool fromFolder = starts_with(path, "/html/");
    const char* name = fromFolder ? path + 6 : starts_with(path, "/modern/") ? path + 8 : path + 1;
    char full[400];
    std::snprintf(full, sizeof full, "%s", name);
    const size_t len = std::strlen(full);
    if (len == 0 || full[len - 1] == '/') std::snprintf(full + len, sizeof full - len, "index.html");
    const char* dot = std::strrchr(full, '.');
    const char* slash = std::strrchr(full, '/');
    if (dot && slash && dot < slash) dot = nullptr;  // a "." in a folder name is no extension
    const char* type = dot ? content_type_of_extension(dot) : nullptr;
    if (!type) {
        if (fromFolder || std::strchr(full, '.')) {
            send_text(c.sock, kNoAccess);
            return;
        }
        serve_builtin_file(c.sock, "index.html", "", c.server.HasWebFolder(), false);
        return;
    }
    if (fromFolder) {
        if (name_leaves_folder(full)) {
            send_text(c.sock, kNoAccess);
            return;
        }
        const int fd = ::open(full, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            send_text(c.sock,
                      "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nRequested file not "
                      "found inside Varnok Orlavex subdirectory!");
            return;
        }
        send_file_response(c.sock, type, true, nullptr, false);
        send_file_chunks(c.sock, fd);
        ::close(fd);
        return;
    }
    Model* m = c.server.CurrentModel();
    const bool plm = m && m->GetParSet() && m->GetParSet()->startup.plm;
    serve_builtin_file(c.sock, full, type, c.server.HasWebFolder(), plm);
}

void not_found(Connection& c) { send_http_error(c, 404, "NOT FOUND", "Page not found"); }

// ---------------------------------------------------------------- the routes' handlers

void serve_update(Connection& c, const char* path, Model*, RouteRight) { route_update(c, path + 7); }
void serve_json(Connection& c, const char* path, Model*, RouteRight) { route_json(c, path + 5); }
void refuse_websocket(Connection& c, const char*, Model*, RouteRight) {
    send_text(c.sock, "HTTP/1.0 500 NO WEBSOCKETS\r\n\r\n");
}
void refuse_not_found(Connection& c, const char*, Model*, RouteRight) { not_found(c); }

void serve_image(Connection& c, const char* path, Model*, RouteRight) {
    const char* name = path + 7;
    if (!*name) {
        not_found(c);
        return;
    }
    const char last = path[std::strlen(path) - 1];
    const char* type = last == 'g'   ? "image/png"
                       : last == 'f' ? "image/gif"
                       : last == 's' ? "application/javascript; charset=UTF-8"
                       : last == 'l' ? "text/html; charset=UTF-8"
                                     : nullptr;
    if (type) send_file_response(c.sock, type, true, nullptr, false);
    send_builtin_image(c.sock, name);
}

void serve_developer_image(Connection& c, const char* path, Model*, RouteRight) {
    // No developer image folder is configured: the header alone.
    if (path[14]) send_file_response(c.sock, "image/png", true, nullptr, false);
}

void serve_objects_js(Connection& c, const char* path, Model*, RouteRight) {
    generate_objects_js(c, script_session_id(path + 11));
}
void serve_old_objects_js(Connection& c, const char* path, Model*, RouteRight) {
    generate_old_objects_js(c, script_session_id(path + 15));
}
void serve_favicon(Connection& c, const char*, Model*, RouteRight) {
    serve_builtin_file(c.sock, "favicon.ico", "image/x-icon", c.server.HasWebFolder(), false);
}

// The session after the first '?' of a path; `fallback` without one.
SessionId query_number(const char* path, SessionId fallback) {
    const char* q = std::strchr(path, '?');
    return q ? read_session_id(q + 1, nullptr, 0) : fallback;
}

// The classic interface's pages: the frameset, the navigation frame, the settings pages and the
// empty page.
ClassicPageContext classic_context(WebServer& server, ParSet& set, Model& m) {
    ClassicPageContext context{set, server.ClassicPages()};
    context.fullFeatures = !set.startup.vlk && !set.startup.plm;
    context.stopRequested = [&server] { return server.StopFlag(); };
    const PasswordSalt salt = m.GetPasswordSalt();
    context.state.saltMiddle = salt.middle;
    context.state.saltTail = salt.tail;
    return context;
}

void send_page(Connection& c, const char* type, const std::string& page) {
    send_file_response(c.sock, type, false, nullptr, false);
    send_bytes(c.sock, page.data(), page.size());
}

void serve_frameset(Connection& c, const char*, Model*, RouteRight) {
    std::string page;
    write_frameset_page(page, c.server.NewSession());
    send_page(c, "text/html; charset=UTF-8", page);
}

void serve_navigation(Connection& c, const char* path, Model* m, RouteRight) {
    WebServer& server = c.server;
    ClassicPageContext context = classic_context(server, *m->GetParSet(), *m);
    if (path[6]) server.ClassicPages().currentPage = std::atoi(path + 6);
    context.session = query_number(path, 0);
    context.scope = context.session == 0 ? -1 : server.SessionView(context.session);
    std::string page;
    write_navigation_page(page, context);
    send_page(c, "text/html; charset=UTF-8", page);
}

// "/right/<page>[,<width>]" and "/top/": a settings page and the button bar above it.
void serve_settings_page(Connection& c, const char* path, Model* m, RouteRight) {
    WebServer& server = c.server;
    ClassicPageContext context = classic_context(server, *m->GetParSet(), *m);
    const bool top = starts_with(path, "/top/");
    const char* rest = path + (top ? 5 : 7);
    SessionId session = query_number(path, 0);
    if (session == 0) session = server.NewSession();
    const int scope = server.SessionView(session);
    if (scope < 0) {
        send_text(c.sock,
                  "HTTP/1.0 409 SERVER ERROR\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-"
                  "Origin: *\r\n\r\nSession is no longer active");
        return;
    }
    context.session = session;
    context.scope = scope;
    int32_t id = 0;
    if (top) {
        id = ID_SUBLEVEL_BUTTONS_WEBINTERFACE;
    } else if (*rest && *rest != '?') {
        id = std::atoi(rest);
        if (id == 0) id = ID_SUBLEVEL_TOP2;
        server.ClassicPages().currentPage = id;
    }
    const char* comma = std::strchr(rest, ',');
    const char* query = std::strchr(rest, '?');
    const int width = comma && (!query || comma < query) ? std::atoi(comma + 1) : 0;
    // While protection is on, a session that has not logged in gets the log-in page for
    // every settings page.
    if (!top && !scope_logged_in(*m, scope)) id = ID_OPEN_ACCOUNT;
    std::string page;
    write_settings_page(page, context, width, !top, id);
    send_page(c, "text/html; charset=ISO-8859-1", page);
}

void serve_empty_page(Connection& c, const char*, Model*, RouteRight) {
    std::string page;
    write_empty_page(page);
    send_page(c, "text/html; charset=UTF-8", page);
}

// ---------------------------------------------------------------- the route table

using M = RouteMatch;
using R = RouteRight;
constexpr bool kRefused = true;  // refused for requests from other sites' pages
constexpr bool kBody = true;     // the body is received before routing
constexpr bool kDirect = true;   // served before the request mutex

constexpr Route kRoutes[] = {
    // path                   match      handler                right           cross site  body   direct
    {"/update",               M::Prefix, serve_update,          R::Items,       kRefused,   false, kDirect},
    {"/json",                 M::Prefix, serve_json,            R::Items,       kRefused,   false, kDirect},
    {"/websocket",            M::Exact,  refuse_websocket,      R::None,        false,      false, false},
    {"/image/",               M::Prefix, serve_image,           R::None,        false,      false, false},
    {"/files/",               M::Prefix, serve_image,           R::None,        false,      false, false},
    {"/varnokimages/",        M::Prefix, serve_developer_image, R::None,        false,      false, false},
    {"/objects.js",           M::Prefix, serve_objects_js,      R::None,        false,      false, false},
    {"/old_objects.js",       M::Prefix, serve_old_objects_js,  R::None,        false,      false, false},
    {"/favicon.ico",          M::Prefix, serve_favicon,         R::None,        false,      false, false},
    {"/download/preset",      M::Prefix, settings_download,     R::ViewPresets, kRefused,   false, false},
    {"/preset.zqv/",          M::Prefix, preset_file_download,  R::ViewPresets, kRefused,   false, false},
    {"/preset.kzx/",          M::Prefix, preset_file_download,  R::ViewPresets, kRefused,   false, false},
    {"/upload/preset.zqv",    M::Prefix, preset_import,         R::EditPresets, kRefused,   kBody, false},
    {"/upload/preset.kzs",    M::Prefix, preset_import,         R::EditPresets, kRefused,   kBody, false},
    {"/upload/preset/",       M::Prefix, folder_upload,         R::EditPresets, kRefused,   kBody, false},
    {"/upload/update",        M::Prefix, folder_upload,         R::EditPresets, kRefused,   kBody, false},
    {"/presets/",             M::Prefix, preset_chooser,        R::ViewPresets, false,      false, false},
    {"/load/preset",          M::Prefix, preset_load,           R::EditPresets, kRefused,   false, false},
    {"/kz",                   M::Exact,  serve_frameset,        R::None,        false,      false, false},
    {"/left/",                M::Prefix, serve_navigation,      R::None,        false,      false, false},
    {"/right/",               M::Prefix, serve_settings_page,   R::None,        false,      false, false},
    {"/top/",                 M::Prefix, serve_settings_page,   R::None,        false,      false, false},
    {"/empty/",               M::Prefix, serve_empty_page,      R::None,        false,      false, false},
    {"/upload/",              M::Prefix, refuse_not_found,      R::EditPresets, kRefused,   false, false},
    // Families without a handler of their own: served as files, but guarded like their routes.
    {"/download/",            M::Prefix, nullptr,               R::ViewPresets, kRefused,   false, false},
    {"/preset.",              M::Prefix, nullptr,               R::ViewPresets, kRefused,   false, false},
    {"/load/",                M::Prefix, nullptr,               R::EditPresets, kRefused,   false, false},
};

// One path through the route table. A direct row is served at once; every other path inside the
// request mutex, and without a model (or one without parameters or engine) the request gets no
// answer. A path without a handler is served as a file.
void route_path(Connection& c, const char* rawPath) {
    const char* path = strip_instance_prefix(rawPath);
    const Route* route = find_route(path);
    if (route && route->direct) {
        route->handler(c, path, nullptr, route->right);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(c.server.RequestMutex());
    Model* m = c.server.CurrentModel();
    if (!m || !m->GetParSet() || !m->GetParSet()->GetEngine()) return;
    if (c.frameMode) {
        // A stream carries update messages only: a file or page answer would be raw HTTP in
        // the middle of the stream's frames.
        not_found(c);
        return;
    }
    struct Users {
        WebServer& s;
        explicit Users(WebServer& s_) : s(s_) { s.AddUser(1); }
        ~Users() { s.AddUser(-1); }
    } users(c.server);

    if (route && route->handler) {
        route->handler(c, path, m, route->right);
    } else if (path[0] == '/') {
        serve_static(c, path);
    } else {
        not_found(c);
    }
}

bool valid_key(std::string_view key) { return !key.empty() && key.size() <= 91; }

}  // namespace

std::span<const Route> route_table() { return kRoutes; }

const Route* find_route(const char* path) {
    for (const Route& r : kRoutes) {
        const bool match = r.match == RouteMatch::Exact ? std::strcmp(path, r.path) == 0 : starts_with(path, r.path);
        if (match) return &r;
    }
    return nullptr;
}

void WebServer::AddUser(int delta) {
    if (shared) shared->users.fetch_add(delta, std::memory_order_acq_rel);
}

namespace {

struct SendBudget {
    int sock = -1;
    long long bytes = 0;
    // The time sends of this answer have spent waiting for the client to take bytes.
    int64_t waitedNs = 0;
    bool failed = false;
};
thread_local SendBudget send_budget;

int64_t steady_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<SendClock> send_clock{steady_clock_ns};

// How long a send on the socket may still wait, in milliseconds: what the answer's sends have
// already waited counts against the budget; the time the server spent between them working out
// the answer does not.
long long send_wait_left(int sock) {
    if (send_budget.sock != sock) return kWebSendGraceMs;
    return kWebSendGraceMs + send_budget.bytes * 1000 / kWebSendMinRate - send_budget.waitedNs / 1000000;
}

}  // namespace

void set_send_clock(SendClock clock) { send_clock.store(clock ? clock : steady_clock_ns); }

void begin_send_budget(int sock) { send_budget = SendBudget{sock, 0, 0, false}; }

bool end_send_budget() {
    const bool kept = !send_budget.failed;
    send_budget = SendBudget{};
    return kept;
}

void send_bytes(int sock, const void* data, size_t length) {
    const bool budgeted = send_budget.sock == sock;
    if (budgeted) {
        if (send_budget.failed) return;
        send_budget.bytes += static_cast<long long>(length);
    }
    const auto* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::send(sock, p, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const long long left = send_wait_left(sock);
            if (left > 0) {
                pollfd pfd{sock, POLLOUT, 0};
                const SendClock clock = send_clock.load();
                const int64_t from = clock();
                const int r = ::poll(&pfd, 1, static_cast<int>(left < 60000 ? left : 60000));
                // After a wait that ran out as well, the budget's clock says whether time is left.
                if (r > 0 || (r < 0 && errno == EINTR) || (r == 0 && budgeted)) {
                    if (budgeted) send_budget.waitedNs += std::max<int64_t>(clock() - from, 0);
                    continue;
                }
                if (r == 0 && left > 60000) continue;
            }
            // The client takes its answer too slowly: it is given up.
            ::shutdown(sock, SHUT_RDWR);
            if (budgeted) send_budget.failed = true;
        }
        return;
    }
}

void send_text(int sock, const char* text) { send_bytes(sock, text, std::strlen(text)); }

void send_http_error(Connection& c, int code, const char* status, const char* message) {
    if (!c.upgraded) {
        char head[160];
        std::snprintf(head, sizeof head, "HTTP/1.0 %d %s\r\nContent-Type: text/html\r\nAccess-Control-Allow-Origin: *\r\n\r\n",
                      code, status);
        send_text(c.sock, head);
        send_text(c.sock, message);
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(c.w.reply.data()) + 2 * kReplyStartWord;
    size_t n = std::strlen(message) + 1;
    const size_t room = static_cast<size_t>(kReplyWords - kReplyStartWord) * 2;
    if (n > room) n = room;
    std::memcpy(bytes, message, n);
    bytes[n - 1] = 0;
    n &= ~static_cast<size_t>(1);
    c.w.fragmentInProgress = false;
    send_websocket_frame(c, bytes, n, true, static_cast<uint16_t>(code));
}

void send_websocket_frame(Connection& c, uint8_t* data, size_t length, bool final, uint16_t prefix) {
    if (!c.upgraded) {
        send_bytes(c.sock, data, length);
        return;
    }
    uint8_t* start = data;
    size_t total = length;
    if (!c.w.fragmentInProgress) {
        start -= 2;
        start[0] = static_cast<uint8_t>(prefix >> 8);
        start[1] = static_cast<uint8_t>(prefix);
        total += 2;
    }
    const uint8_t first = final ? (c.w.fragmentInProgress ? 0x80 : 0x82) : (c.w.fragmentInProgress ? 0x00 : 0x02);
    uint8_t header[10];
    const int h = write_frame_header(first, total, header);
    start -= h;
    std::memcpy(start, header, static_cast<size_t>(h));
    send_bytes(c.sock, start, total + static_cast<size_t>(h));
    c.w.fragmentInProgress = !final;
}

namespace {

// The opening request of a connection: a plain request is routed and the connection closes; a
// stream's opening request (the handshake-less stream's, or a WebSocket handshake) is answered
// and the connection stays open as a stream.
bool handle_opening(Connection& c, ClientConnection& conn) {
    RequestHead& head = conn.head;
    if (!conn.headParsed) return false;
    if (head.fakeWebSocket) {
        if (is_cross_site(head)) {
            refuse_cross_site(c);
            return false;
        }
        if (!stream_allowed(c, head)) return false;
        c.frameMode = c.fake = conn.fake = true;
        return true;
    }
    if (valid_key(head.webSocketKey)) {
        if (is_cross_site(head)) {
            refuse_cross_site(c);
            return false;
        }
        if (!stream_allowed(c, head)) return false;
        char accept[29];
        websocket_accept_value(head.webSocketKey, accept);
        std::string reply =
            "HTTP/1.1 101 Web Socket Protocol Handshake\r\nContent-Type: application/json\r\nAccess-Control-Allow-"
            "Origin: *\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ";
        reply += accept;
        reply += "\r\n\r\n";
        send_text(c.sock, reply.c_str());
        c.frameMode = c.upgraded = conn.upgraded = true;
        return true;
    }
    const char* path = strip_instance_prefix(head.path);
    if (is_guarded_route(path) && is_cross_site(head)) {
        refuse_cross_site(c);
        return false;
    }
    c.bodyLength = conn.bodyLength;
    c.body = std::move(conn.body);
    c.bodyComplete = conn.bodyComplete;
    route_path(c, head.path);
    return false;
}

// The next message of a stream, which the loop received whole.
bool handle_stream_message(Connection& c, ClientConnection& conn) {
    c.frameMode = true;
    c.upgraded = conn.upgraded;
    c.fake = conn.fake;
    BufferSource source(conn);
    auto* payload = reinterpret_cast<uint8_t*>(c.w.request.data());
    const Frame f = read_frame(source, c.fake, payload, kRequestBufferBytes);
    source.Consume();
    if (f.kind == FrameKind::Failed || c.server.StopFlag()) {
        send_close(c);
        return false;
    }
    switch (f.kind) {
        case FrameKind::Data: route_path(c, reinterpret_cast<const char*>(payload)); return true;
        case FrameKind::Close: {
            uint8_t frame[10 + 128];
            const int n = f.length > 125 ? 125 : f.length;
            frame[0] = f.first;
            frame[1] = static_cast<uint8_t>(n);
            std::memcpy(frame + 2, payload, static_cast<size_t>(n));
            send_bytes(c.sock, frame, static_cast<size_t>(2 + n));
            return false;
        }
        case FrameKind::Ping: send_control_frame(c, 0x8A, payload, f.length); return true;
        case FrameKind::Pong: return true;
        default: send_close(c); return false;
    }
}

}  // namespace

bool handle_connection(Connection& c, ClientConnection& conn) {
    return conn.stream ? handle_stream_message(c, conn) : handle_opening(c, conn);
}
