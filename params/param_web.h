#pragma once
// Helpers of the parameters' web records.
#include <cstdint>
#include <string>

struct WebClient;
struct WebUpdateState;

// A full update is due: the request forced one, the record carries its setup, or the
// session is new or re-synchronising.
bool wants_full_update(const WebClient& client, const WebUpdateState& state);

// A text of a web request at values[pos]: a length word and one character per word. At most
// limit characters are kept. Every read is checked against inputCount (the values after
// values[0]); on success pos moves behind the text. False when the words are not all there.
bool read_web_text_at(const int32_t* values, int inputCount, int& pos, int limit, std::string& text);
// One word at values[pos], checked against inputCount; pos moves on.
bool read_web_word_at(const int32_t* values, int inputCount, int& pos, int32_t& word);
