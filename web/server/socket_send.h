#pragma once
// Sends of the web server: SIGPIPE suppressed, failures ignored (a vanished client is noticed by
// the listen thread's loop). A client that does not take its answer is given up: the sends on
// the socket of the worker's current budget may wait for the client, all told, 5 s plus one
// second for every 16 KiB the answer has sent so far (only the time they wait counts, not the
// server's own time working out the answer between them); a send on any other socket waits 5 s
// at most. The socket is then shut down and later sends on it return at once.
#include <cstddef>
#include <cstdint>

void send_bytes(int sock, const void* data, size_t length);
void send_text(int sock, const char* text);

constexpr int kWebSendGraceMs = 5000;
constexpr long long kWebSendMinRate = 16384;  // bytes a second

// The budget of one answer on one socket, for the calling thread.
void begin_send_budget(int sock);
// Ends it: false when the client was given up during the answer.
bool end_send_budget();

// The clock the budget measures the waits with, in nanoseconds: the steady clock unless a test
// sets its own (null sets the steady clock back).
using SendClock = int64_t (*)();
void set_send_clock(SendClock clock);
