#pragma once
// The clipboard's pieces that need no server: the UTF-8 forms of a text and the insertion rule
// of pasted text; and the event loop's entry for the selection events.
#include <cstdint>
#include <string>

#include "gui/widgets/geometry.h"

union _XEvent;

// Every code point as UTF-8 (a surrogate or a value past U+10FFFF becomes U+FFFD).
std::string utf8_of_code_points(const CodePoints& text);
// The code points of s up to its first NUL; a byte that starts no valid sequence is taken as
// the Latin-1 character it names.
CodePoints code_points_of_utf8(const unsigned char* s, size_t n);
// Inserts pasted at position while the position is below limit: CR is not inserted but leaves a
// line break pending, LF goes in and clears it, any other character first puts a pending break
// in as one LF. So CR LF and a lone CR become one LF, and a CR at the end gives nothing. The
// position never passes limit. The number of code points inserted.
int insert_pasted_text(CodePoints& text, const CodePoints& pasted, int64_t limit, int64_t position);
// Takes "CLIPBOARD" with the text.
void copy_to_x_clipboard(const CodePoints& text);
// Answers SelectionRequest for the process's clipboard window, empties the copy on
// SelectionClear; true when the event was a clipboard event (no window lookup follows).
bool clipboard_handles_event(_XEvent& e);
