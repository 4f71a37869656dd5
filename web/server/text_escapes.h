#pragma once
// Small text routines of the page and script writers: bounded appends and the escapes of texts
// put into HTML attributes and JavaScript strings.
#include <cstddef>

// Appends text to the terminated buffer without passing capacity; always terminates.
void bounded_append(char* buffer, const char* text, size_t capacity);
// Copies source into destination (capacity N: N characters and the terminator): a double quote
// becomes "&#34;", a single quote "&#39;", a line feed backslash n, a carriage return
// backslash r; an escape that does not fit is cut at N.
void escape_html_attribute(const char* source, char* destination, size_t capacity);
// Copies source with line feed, carriage return, double quote, single quote and backslash as
// backslash escapes; stops two bytes before the end of the destination; always terminates.
void escape_js_string(const char* source, char* destination, size_t capacity);
