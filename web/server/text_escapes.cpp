/*
 * Appends or escapes text for HTML and script strings. The buffer functions stop when the
 * destination's capacity is used up, while the std::string ones share one helper that limits the
 * source and lets the output grow. No state is kept between calls.
 */
#include "web/server/text_escapes.h"

#include <cstring>

void bounded_append(char* buffer, const char* text, size_t capacity) {
    if (!buffer || capacity == 0) return;
    size_t used = strnlen(buffer, capacity);
    // No terminator within capacity means the buffer is full: it is cut to end at its last byte
    // and nothing is appended.
    if (used >= capacity) {
        buffer[capacity - 1] = '\0';
        return;
    }
    for (; text && *text && used + 1 < capacity; ++text) buffer[used++] = *text;
    buffer[used] = '\0';
}

void escape_html_attribute(const char* source, char* destination, size_t capacity) {
    size_t n = 0;
    const auto put = [&](const char* s) {
        for (; *s && n < capacity; ++s) destination[n++] = *s;
    };
    for (; source && *source && n < capacity; ++source) {
        switch (*source) {
            case '"': put("&#34;"); break;
            case '\'': put("&#39;"); break;
            case '\n': put("\\n"); break;
            case '\r': put("\\r"); break;
            default: destination[n++] = *source; break;
        }
    }
    destination[n] = '\0';
}

void escape_js_string(const char* source, char* destination, size_t capacity) {
    if (capacity == 0) return;
    size_t n = 0;
    // Keeps room for a two-character escape plus the terminator, so an escape is never split: with
    // capacity 8, the last pass starts at n = 5 and the terminator lands at index 7 at most.
    for (; source && *source && n + 2 < capacity; ++source) {
        const char c = *source;
        if (c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\\') {
            destination[n++] = '\\';
            destination[n++] = c == '\n' ? 'n' : c == '\r' ? 'r' : c;
        } else {
            destination[n++] = c;
        }
    }
    destination[n] = '\0';
}

namespace {

// The limit counts source characters before escaping: "<<<" with limit 2 gives "&lt;&lt;", eight
// characters. One pass means an entity's own "&" is not escaped again.
void append_escaped(std::string& out, std::string_view text, size_t limit, bool scriptLineEnds) {
    if (text.size() > limit) text = text.substr(0, limit);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&#34;"; break;
            case '\'': out += "&#39;"; break;
            case '\\': out += "&#92;"; break;
            case '\n':
                // A raw line end would break a quoted script string, so it becomes a backslash and
                // a letter.
                if (scriptLineEnds) out += "\\n";
                else out += c;
                break;
            case '\r':
                if (scriptLineEnds) out += "\\r";
                else out += c;
                break;
            default: out += c; break;
        }
    }
}

}  // namespace

void append_script_html(std::string& out, std::string_view text, size_t limit) { append_escaped(out, text, limit, true); }

void append_html_text(std::string& out, std::string_view text, size_t limit) { append_escaped(out, text, limit, false); }
