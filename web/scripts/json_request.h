#pragma once
// The bracket parser of the "/json" remote-control requests: objects at depth 2 named by the
// quoted identifier before them, each with up to eight "key": "value" pairs. The parser writes
// the reply's error entries and separators; the handler answers each closed object.
#include <string>

struct JsonPair {
    std::string key;
    std::string value;
};

class JsonRequestHandler {
public:
    virtual ~JsonRequestHandler() = default;
    virtual void Append(const char* text) = 0;
    // Answers one closed object (identifier text, given new value or null); the separator is
    // to be written in front of its entry.
    virtual void AnswerObject(const char* separator, const std::string& idText, const std::string* newValue) = 0;
};

// Decodes "%XX" (a non-hex digit counts as 0) and "+" in place; a "%" at the very end stays.
void url_decode_in_place(char* text);
// Parses a decoded request and writes the whole reply body through the handler, from "{ " to
// " }\n" (and the unmatched-brackets entry).
void parse_json_request(const char* text, JsonRequestHandler& handler);
