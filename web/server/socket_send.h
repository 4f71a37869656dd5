#pragma once
// Sends of the web server: SIGPIPE suppressed, failures ignored (a vanished client is noticed by
// the listen thread's loop). A client that does not take its answer is given up: a send on the
// socket of the worker's current budget waits at most until 5 s plus one second for every
// 16 KiB the answer has sent so far have passed since the answer began, 5 s for any other
// socket; the socket is then shut down and later sends on it return at once.
#include <cstddef>

void send_bytes(int sock, const void* data, size_t length);
void send_text(int sock, const char* text);

constexpr int kWebSendGraceMs = 5000;
constexpr long long kWebSendMinRate = 16384;  // bytes a second

// The budget of one answer on one socket, for the calling thread.
void begin_send_budget(int sock);
// Ends it: false when the client was given up during the answer.
bool end_send_budget();
