#pragma once
// Sends of the web server: SIGPIPE suppressed, short writes and failures ignored (a vanished
// client is noticed at the next receive).
#include <cstddef>

void send_bytes(int sock, const void* data, size_t length);
void send_text(int sock, const char* text);
