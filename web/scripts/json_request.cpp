#include "web/scripts/json_request.h"

#include <cstring>

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

constexpr int kMaxDepth = 7;
constexpr int kPairs = 8;

class Parser {
public:
    explicit Parser(JsonRequestHandler& h_) : h(h_) {}

    void Run(const char* p) {
        h.Append("{ ");
        while (*p && !stopped) {
            const char ch = *p++;
            switch (ch) {
                case '{': Open(); break;
                case '}': Close(); break;
                case ',':
                    if (!keySeen[depth]) {
                        Error("ERROR_COMMA_FOUND_BEFORE_VALUE_FOR_KEY");
                    } else {
                        if (pairIndex[depth] < kPairs - 1) ++pairIndex[depth];
                        keySeen[depth] = false;
                    }
                    break;
                case ':':
                    if (keySeen[depth])
                        Error("ERROR_SEMICOLON_FOUND_WITHOUT_KEY");
                    else
                        keySeen[depth] = true;
                    break;
                case '"': {
                    const char* end = std::strchr(p, '"');
                    if (!end) {
                        Error("ERROR_REACHED_END_WITHOUT_CLOSING_QUITE");
                        break;
                    }
                    std::string s(p, static_cast<size_t>(end - p));
                    p = end + 1;
                    if (depth == 1) {
                        idText = s;
                    } else if (depth == 2) {
                        JsonPair& pair = pairs[pairIndex[2]];
                        (keySeen[2] ? pair.value : pair.key) = s;
                    }
                    break;
                }
                default: break;
            }
        }
        h.Append(" }\n");
        if (depth != 0) Error("ERROR_NOT_ALL_BRACKETS_MATCHED");
    }

private:
    const char* Separator() {
        const char* s = first ? "" : ", ";
        first = false;
        return s;
    }
    void Error(const char* name) {
        h.Append(Separator());
        h.Append("\"");
        h.Append(name);
        h.Append("\"");
        stopped = true;
    }
    void Open() {
        if (depth + 1 > kMaxDepth) {
            Error("ERROR_TOO_MANY_OPENING_BRACKETS");
            return;
        }
        ++depth;
        if (depth == 2)
            for (JsonPair& pair : pairs) pair = JsonPair{};
        keySeen[depth] = false;
        pairIndex[depth] = 0;
    }
    void Close() {
        if (depth == 0) {
            Error("ERROR_TOO_MANY_CLOSING_BRACKETS");
            return;
        }
        --depth;
        if (depth == 1) Answer();
    }
    void Answer() {
        if (idText.empty()) {
            Error("ERROR_NO_ID_SENT");
            return;
        }
        const std::string* newValue = nullptr;
        bool unknown = false;
        for (const JsonPair& pair : pairs) {
            if (pair.key.empty()) break;
            if (pair.key == "forced") continue;
            if (pair.key == "new_value") {
                newValue = &pair.value;
                continue;
            }
            h.Append(Separator());
            h.Append("\"UNKNOWN_KEY_RECEIVED\": \"");
            h.Append(pair.key.c_str());
            h.Append("\"");
            unknown = true;
        }
        h.AnswerObject(Separator(), idText, newValue);
        idText.clear();
        if (unknown) stopped = true;
    }

    JsonRequestHandler& h;
    int depth = 0;
    bool keySeen[kMaxDepth + 1] = {};
    int pairIndex[kMaxDepth + 1] = {};
    JsonPair pairs[kPairs];
    std::string idText;
    bool first = true;
    bool stopped = false;
};

}  // namespace

void url_decode_in_place(char* text) {
    char* out = text;
    for (char* p = text; *p;) {
        if (*p == '%') {
            if (!p[1] || !p[2]) {
                // A "%" too close to the end stays and ends the text.
                *out++ = '%';
                break;
            }
            *out++ = static_cast<char>(hex_value(p[1]) * 16 + hex_value(p[2]));
            p += 3;
        } else {
            *out++ = *p == '+' ? ' ' : *p;
            ++p;
        }
    }
    *out = '\0';
}

void parse_json_request(const char* text, JsonRequestHandler& handler) { Parser(handler).Run(text); }
