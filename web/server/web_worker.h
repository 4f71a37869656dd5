#pragma once
// One web worker's state and the routines of the request handling that the server's files
// share (internal to the web server).
#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "params/web_client.h"
#include "platform/kz_thread.h"
#include "web/server/http_request.h"
#include "web/server/socket_send.h"
#include "web/server/web_server.h"

class Model;

struct WebWorker {
    WebServer* server = nullptr;
    int index = 0;
    std::unique_ptr<KZ_Thread> thread;
    sem_t sem;
    // Given by the listen thread before it posts sem; shut down (never closed) by StopThreads.
    std::atomic<int> socket{-1};
    std::mutex socketMutex;  // held while the socket is closed or shut down from outside
    std::atomic<bool> busy{false};
    // Between the first byte of a request or stream message and the end of its answer.
    std::atomic<bool> inMessage{false};
    int refusalKind = 0;  // 0 admitted, 1 address not whitelisted
    char clientAddress[16] = {};
    std::vector<char> request;
    // Bytes that came behind a stream's opening request, read before the socket's next ones.
    std::vector<uint8_t> leftover;
    std::vector<uint16_t> reply;
    bool fragmentInProgress = false;
    int32_t values[kUpdateValues] = {};
};

// One client connection as the worker handles it.
struct Connection {
    WebServer& server;
    WebWorker& w;
    int sock;
    bool frameMode = false;
    bool upgraded = false;
    bool fake = false;
    // An upload's body, received before routing: the announced length (-1 none), the bytes
    // (empty for a body that is dropped or refused unread) and whether all of them came.
    long long bodyLength = -1;
    std::string body;
    bool bodyComplete = false;
};

// "HTTP/1.0 <code> <status>" and the message on a plain connection; a final binary frame with
// the code as its 2-byte prefix on an upgraded one.
void send_http_error(Connection& c, int code, const char* status, const char* message);
// Sends reply data that lies in the worker's reply buffer at byte 36 or later (the frame header
// and the 2-byte prefix are put in front of it on an upgraded connection).
void send_websocket_frame(Connection& c, uint8_t* data, size_t length, bool final, uint16_t prefix);

// Reads and answers one client (the worker's socket); the caller closes the socket.
void handle_client(Connection& c);
// The "/update" route; `rest` is the path behind "/update". Takes the request mutex itself
// (after the wait for the next block).
void route_update(Connection& c, const char* rest);
// A request of a session route ("/update", "/json"): the session id is read from rest, the
// session's scope found and waited for, the header sent on a plain connection; then answer runs
// inside the request mutex with the text behind the first "/" of rest.
using SessionAnswer = std::function<void(Model& model, int scope, WebSession* session, const char* items)>;
void route_session_request(Connection& c, const char* rest, const char* header, const SessionAnswer& answer);
// The update items of one request, answered into the reply buffer and sent; runs inside the
// request mutex. Exposed for the benchmark.
void answer_update_items(Connection& c, Model& model, int scope, WebSession* session, const char* items);
