#pragma once
// One web worker's state and the routines of the request handling that the server's files
// share (internal to the web server).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kz_thread.h"
#include "platform/semaphore.h"
#include "params/web_client.h"
#include "web/server/http_request.h"
#include "web/server/socket_send.h"
#include "web/server/web_server.h"

class Model;

// One client connection as the listen thread's loop keeps it. The loop alone touches it, except
// while it is lent to a worker (phase AtWorker), which then alone touches it until it gives it
// back (WebServer::ReturnConnection).
struct ClientConnection {
    using Clock = std::chrono::steady_clock;
    enum class Phase { Head, Body, Stream, Ready, AtWorker };

    int fd = -1;
    uint32_t address = 0;  // host byte order
    char client[16] = {};  // the dotted address
    bool whitelisted = true;
    Phase phase = Phase::Head;
    size_t index = 0;  // its place in the server's table
    bool inEpoll = false;
    Clock::time_point phaseStart{};    // the connection's start, a body's start, a stream's last message
    Clock::time_point partialSince{};  // the first byte of a stream message not yet whole
    // Received and not yet used: the request head (and what came behind it), or a stream's
    // messages; one byte more than `capacity` holds the terminating zero of a head.
    std::unique_ptr<uint8_t[]> buf;
    size_t fill = 0;
    size_t capacity = 0;
    int headEnd = -1;   // where the head ended in buf; -1 when it was cut or the peer closed
    int headBytes = 0;  // the bytes of buf that are the head
    RequestHead head;   // parsed by the loop; points into buf until the head is used
    bool headParsed = false;
    // An upload's body: the announced length (-1 none), whether its bytes are kept, what came.
    long long bodyLength = -1;
    bool keepBody = false;
    long long bodyReceived = 0;
    std::string body;
    bool bodyComplete = false;
    // A stream after its opening request: a WebSocket, or the handshake-less stream.
    bool stream = false;
    bool upgraded = false;
    bool fake = false;
    bool peerClosed = false;
    // Set by the worker: the connection stays open as a stream.
    bool keep = false;
};

struct WebWorker {
    WebServer* server = nullptr;
    int index = 0;
    std::unique_ptr<KZ_Thread> thread;
    Semaphore sem;
    // Given by the listen thread before it posts sem; shut down (never closed) by StopThreads.
    std::atomic<int> socket{-1};
    ClientConnection* conn = nullptr;
    std::mutex socketMutex;  // held while the socket is given back or shut down from outside
    std::atomic<bool> busy{false};
    std::vector<char> request;
    std::vector<uint16_t> reply;
    bool fragmentInProgress = false;
    int32_t values[kUpdateValues] = {};
};

// One client connection as the worker handles it.
struct Connection {
    WebServer& server;
    WebWorker& w;
    int sock;
    const char* client = "";  // the dotted address, for the messages about the client
    bool frameMode = false;
    bool upgraded = false;
    bool fake = false;
    // An upload's body, received before routing: the announced length (-1 none), the bytes
    // (empty for a body that is dropped or refused unread) and whether all of them came.
    long long bodyLength = -1;
    std::string body{};
    bool bodyComplete = false;
};

// "HTTP/1.0 <code> <status>" and the message on a plain connection; a final binary frame with
// the code as its 2-byte prefix on an upgraded one.
void send_http_error(Connection& c, int code, const char* status, const char* message);
// Sends reply data that lies in the worker's reply buffer at byte 36 or later (the frame header
// and the 2-byte prefix are put in front of it on an upgraded connection).
void send_websocket_frame(Connection& c, uint8_t* data, size_t length, bool final, uint16_t prefix);

// Answers what the loop received whole on a connection: its opening request, or the next
// message of its stream. True when the connection stays open as a stream.
bool handle_connection(Connection& c, ClientConnection& conn);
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
