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
    // strtoll writes its end straight into the caller's pointer (a local end pointer copied out
    // afterwards looks to GCC's dangling-pointer check as if it could escape).
    const char* own = nullptr;
    const char** stop = end ? end : &own;
    const SessionId v = std::strtoll(text, const_cast<char**>(stop), 10);
    return *stop == text ? fallback : v;
}
