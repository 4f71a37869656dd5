#pragma once
// A web session's identifier: 63 random bits from libsodium, so that no client guesses another's
// session; -1 is the fixed session (scope 29) of remote-control scripts and 0 asks for a new
// session. Paths carry it in decimal ("?<session>", "/update<session>/"), and the pages' scripts
// keep it as that text.
#include <cstdint>
#include <cstdlib>

using SessionId = long long;

// The decimal number at text (a '-' in front allowed); fallback when no digit is there. With
// end, the first character after it (text when there is none).
inline SessionId read_session_id(const char* text, const char** end, SessionId fallback) {
    char* e = nullptr;
    const SessionId v = std::strtoll(text, &e, 10);
    if (end) *end = e;
    return e == text ? fallback : v;
}
