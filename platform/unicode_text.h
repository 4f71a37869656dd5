#pragma once
// Text helpers that do not depend on the process locale: the simple Unicode lower-case mapping
// (the program runs in the "C" locale, where towlower lowers ASCII only) and cutting UTF-8 text
// to a byte limit without splitting a character.
#include <cstddef>
#include <string>
#include <string_view>

// The simple lower-case mapping of a code point (Unicode's UnicodeData field 13): "É" gives
// "é", "Σ" "σ", "Д" "д"; code points without a lower case, and values outside Unicode, come
// back unchanged.
char32_t unicode_to_lower(char32_t cp);

// The length of the longest prefix of text that holds at most maxBytes bytes and ends at a
// character boundary (never inside a UTF-8 sequence; a stray continuation byte counts as one
// character of its own).
size_t utf8_prefix_length(std::string_view text, size_t maxBytes);
// Cuts text to utf8_prefix_length(text, maxBytes) bytes.
void utf8_cut(std::string& text, size_t maxBytes);
