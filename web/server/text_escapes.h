#pragma once
// Small text routines of the page and script writers: bounded appends and the escapes of texts
// put into HTML attributes and JavaScript strings.
#include <cstddef>
#include <string>
#include <string_view>

// Appends text to the terminated buffer without passing capacity; always terminates.
void bounded_append(char* buffer, const char* text, size_t capacity);
// Copies source into destination (capacity N: N characters and the terminator): a double quote
// becomes "&#34;", a single quote "&#39;", a line feed backslash n, a carriage return
// backslash r; an escape that does not fit is cut at N.
void escape_html_attribute(const char* source, char* destination, size_t capacity);
// Copies source with line feed, carriage return, double quote, single quote and backslash as
// backslash escapes; stops two bytes before the end of the destination; always terminates.
void escape_js_string(const char* source, char* destination, size_t capacity);
// Appends text for HTML that a script writes: the markup characters as character references
// ("&amp;", "&lt;", "&gt;", "&#34;", "&#39;", "&#92;" for a backslash), a line feed as backslash
// n and a carriage return as backslash r. The result holds no quote, backslash or '<', so it
// is safe inside a quoted script string within a <script> element, and shows as text once the
// script writes it into the page. At most `limit` source characters are taken.
void append_script_html(std::string& out, std::string_view text, size_t limit = std::string_view::npos);
// Appends text as HTML text or a quoted attribute value (the same references, line ends kept).
void append_html_text(std::string& out, std::string_view text, size_t limit = std::string_view::npos);
