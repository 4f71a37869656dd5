#pragma once
// Records of a web client and its session as the parameters see them while they serve an
// update request: the scope the client works in and the session's update and preset flags.
#include <atomic>

// One session of a logged-in browser (or the session-less requests, scope 29).
struct WebSession {
    int scope = 29;  // 0 to 30
    // A newly connected or re-synchronising client: either makes a parameter send its whole state.
    std::atomic<bool> newClient{false};
    std::atomic<bool> resync{false};
    // Results of the preset commands, reported in the preset list's next update.
    std::atomic<bool> loaded{false};
    std::atomic<bool> load_error{false};
    std::atomic<bool> saved{false};
    std::atomic<bool> save_error{false};
    std::atomic<bool> deleted{false};
    std::atomic<bool> delete_error{false};
};

// The record a web worker passes to the parameters for one request of one connection.
struct WebClient {
    int scope = 29;                  // the session's scope; -1 and anything outside 0..30 is no scope
    WebSession* session = nullptr;   // null for requests without a session
};
