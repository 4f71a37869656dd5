// The "/update" route: a session's value updates, answered as a stream of records of 16-bit
// words, paced by the processed blocks.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/thread_failure.h"
#include "web/server/client_log.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_worker.h"
#include "web/update_request.h"

namespace {

bool model_ready(Model* m) { return m && m->GetParSet() && m->GetParSet()->GetEngine(); }

uint8_t* reply_bytes(WebWorker& w, int word) { return reinterpret_cast<uint8_t*>(w.reply.data() + word); }

void send_words(Connection& c, int end, bool final) {
    send_websocket_frame(c, reply_bytes(c.w, kReplyStartWord), static_cast<size_t>(end - kReplyStartWord) * 2, final,
                         0);
}

void answer_session_error(Connection& c);

}  // namespace

void answer_update_items(Connection& c, Model& model, int scope, WebSession* session, const char* items) {
    WebWorker& w = c.w;
    ParSet& set = *model.GetParSet();
    WebClient client{scope, session};
    uint16_t* out = w.reply.data();
    int pos = kReplyStartWord;
    int count = 0;  // numbers of the current item
    bool negative = false;
    int32_t value = 0;
    bool badCharacterSaid = false;
    std::memset(w.values, 0, sizeof w.values);
    for (const char* p = items; *p; ++p) {
        const char ch = *p;
        const bool hex = count == 0 && ch >= 'A' && ch <= 'F';
        if ((ch >= '0' && ch <= '9') || hex) {
            const int d = hex ? ch - 'A' + 10 : ch - '0';
            const uint32_t base = count == 0 ? 16u : 10u;
            const int32_t step = negative ? -d : d;
            value = static_cast<int32_t>(static_cast<uint32_t>(value) * base + static_cast<uint32_t>(step));
        } else if (ch == '-') {
            negative = true;
        } else if (ch == ',' && count < kUpdateValues - 1) {
            w.values[count++] = value;
            value = 0;
            negative = false;
        } else if (ch == '/') {
            w.values[count] = value;
            const int start = pos;
            const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(w.values[0]) & 0xFFFFu);
            if (!set.GetParam(id)) {
                char text[64];
                std::snprintf(text, sizeof text, "HttpServer: Got unknown widget ID: %d", id);
                store_error_message(text);
            } else {
                // A client's command reaches only an item its session may see (each item's own
                // handling then asks for the right to change it).
                Param* p = set.GetParam(id);
                const bool member = scope >= 0 && scope < kScopeCount && p->member[scope].load();
                handle_update_segment(set, client, w.values, member ? count : 0, out, pos);
                if (pos - start - 1 > kMaxRecordWords) {
                    // A record this long is refused; the reply goes on with the next item.
                    pos = start;
                    char text[80];
                    std::snprintf(text, sizeof text, "HttpServer: record of widget ID %d too long", id);
                    store_error_message(text);
                }
                if (pos > kReplyFragmentWords) {
                    send_words(c, pos, false);
                    pos = kReplyStartWord;
                }
            }
            std::memset(w.values, 0, sizeof(int32_t) * static_cast<size_t>(count + 1));
            count = 0;
            value = 0;
            negative = false;
        } else if (!badCharacterSaid) {
            // Said once per request, and at most once a minute for a client.
            client_log().Say("bad character", c.client, "Bad character in string - " + client_excerpt(items));
            badCharacterSaid = true;
        }
    }
    send_words(c, pos, true);
    if (model.IsSettingsChanged()) model.UpdateParSet();
}

namespace {

void answer_session_error(Connection& c) {
    {
        std::lock_guard<std::recursive_mutex> lock(c.server.RequestMutex());
        send_http_error(c, 409, "SESSION ERROR",
                        "Session is no longer active. If you are trying to remotely control Varnok Orlavex, use "
                        "(fake) session ID -1, so /update-1/...");
    }
    if (!c.fake) ::usleep(50000);
}

}  // namespace

void route_session_request(Connection& c, const char* rest, const char* header, const SessionAnswer& answer) {
    Model* m = c.server.CurrentModel();
    if (!model_ready(m)) return;
    const SessionId session = read_session_id(rest, nullptr, 0);
    const int scope = c.server.SessionView(session);
    if (scope < 0) {
        answer_session_error(c);
        return;
    }
    // The wait for the next block happens before the request mutex is taken, so that one
    // client's wait never holds up the others.
    if (!c.fake) c.server.WaitForWake(scope);
    std::lock_guard<std::recursive_mutex> lock(c.server.RequestMutex());
    m = c.server.CurrentModel();
    if (!model_ready(m) || c.server.StopFlag()) return;
    // A session whose slot a new one took while this request waited has ended.
    WebSession* state = c.server.SessionState(session);
    if (!state) {
        answer_session_error(c);
        return;
    }
    c.server.AddUser(1);
    struct Users {
        WebServer& s;
        ~Users() { s.AddUser(-1); }
    } users{c.server};
    m->prepareParSet(scope);
    if (!c.frameMode) send_text(c.sock, header);
    const char* items = std::strchr(rest, '/');
    answer(*m, scope, state, items ? items + 1 : "");
}

void route_update(Connection& c, const char* rest) {
    route_session_request(c, rest,
                          "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nAccess-Control-Allow-Origin: "
                          "*\r\n\r\n",
                          [&c](Model& m, int scope, WebSession* state, const char* items) {
                              answer_update_items(c, m, scope, state, items);
                          });
}
