/*
 * Writes numbers and checked text into buffers supplied by the caller, cutting what does not fit
 * and ending the result with a terminator. compose builds on fixed, and both put their characters
 * through append, which carries the write position from piece to piece. sanitize_utf8 works apart
 * from them, decoding one character at a time. A size of 0 leaves the buffer untouched and returns
 * 0.
 */
#include "gui/displays/boxes/readout_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace readout_text {

namespace {

// at must not exceed size - 1, because the terminator goes to at + k even when no room is left.
// With size 8, at 5 and n 6 there is room for 2: they land at 5 and 6, the terminator at 7, and 7
// comes back as the next at.
size_t append(char* out, size_t size, size_t at, const char* text, size_t n) {
    if (size == 0) return 0;
    const size_t room = at < size - 1 ? size - 1 - at : 0;
    const size_t k = n < room ? n : room;
    if (k) std::memcpy(out + at, text, k);
    out[at + k] = '\0';
    return at + k;
}

}  // namespace

size_t fixed(char* out, size_t size, double value, int decimals, bool plusSign) {
    if (size == 0) return 0;
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // The largest double has 309 digits before the point; with a sign, the point and 9 decimals
    // that makes 320 characters, so 400 holds any value.
    char buffer[400];
    size_t at = 0;
    if (std::isnan(value)) {
        std::memcpy(buffer, "nan", 3);
        at = 3;
    } else if (std::isinf(value)) {
        const char* t = value < 0 ? "-inf" : (plusSign ? "+inf" : "inf");
        at = std::strlen(t);
        std::memcpy(buffer, t, at);
    } else {
        // signbit is also true for -0.0, which to_chars writes with its own '-', so a value never
        // gets two signs.
        if (plusSign && !std::signbit(value)) buffer[at++] = '+';
        const auto r = std::to_chars(buffer + at, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
        at = r.ec == std::errc() ? size_t(r.ptr - buffer) : at;
    }
    return append(out, size, 0, buffer, at);
}

size_t compose(char* out, size_t size, const char* prefix, double value, int decimals, bool plusSign,
               const char* suffix) {
    if (size == 0) return 0;
    out[0] = '\0';
    size_t at = append(out, size, 0, prefix, std::strlen(prefix));
    char number[400];
    const size_t n = fixed(number, sizeof number, value, decimals, plusSign);
    at = append(out, size, at, number, n);
    return append(out, size, at, suffix, std::strlen(suffix));
}

size_t sanitize_utf8(char* out, size_t size, const char* text) {
    if (size == 0) return 0;
    static const char kReplacement[] = "\xEF\xBF\xBD";
    size_t at = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*in) {
        const unsigned b = in[0];
        int length = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            length = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        }
        bool good = length > 0;
        for (int i = 1; good && i < length; ++i) {
            if ((in[i] & 0xC0) != 0x80) good = false;  // also stops at the terminator
            else cp = (cp << 6) | (in[i] & 0x3F);
        }
        if (good && length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) good = false;
        if (good && length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) good = false;
        // A bad sequence uses up one input byte, whatever length its first byte announced. E2 82
        // 41 therefore gives U+FFFD for E2, another for the now stray 82, and then 'A'.
        const char* piece = good ? reinterpret_cast<const char*>(in) : kReplacement;
        const size_t n = good ? size_t(length) : 3;
        if (at + n > size - 1) break;  // whole characters only
        std::memcpy(out + at, piece, n);
        at += n;
        in += good ? length : 1;
    }
    out[at] = '\0';
    return at;
}

}  // namespace readout_text
