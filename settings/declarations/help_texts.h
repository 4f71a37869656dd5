#pragma once
// The help-text table: one constant text per parameter identifier, shown in the help box that
// "What is this?" in a widget's context menu opens. The texts are compiled in and shared by
// reference; the table owns none of them.
#include <cstdint>

#include "params/param_ids.h"

struct HelpTextTable {
    // Indexed by identifier 0..14648; never null: an identifier without help points at the
    // one shared empty text.
    const char* texts[ID_IDCOUNT];
    // Non-zero: the text may go to web clients. The build clears every flag and nothing sets one.
    uint8_t webFlags[ID_IDCOUNT];
};

// The process-wide table, complete before main runs (constant-initialised by the same build) and
// read-only afterwards.
extern HelpTextTable g_help_texts;

// Fills the table: every text at the empty one, every flag clear, then one store per identifier
// with a text. Allocates nothing and copies no text; building again gives the same table.
void build_help_texts(HelpTextTable& table);
// The text of an identifier; the empty text when the identifier, taken as unsigned, lies past
// 14648 (so -1 and every number from 14649 up). Never null.
const char* help_text(const HelpTextTable& table, int32_t id);
// The web flag of an identifier; 0 past 14648 in the same sense.
uint8_t help_flag(const HelpTextTable& table, int32_t id);

// The same two reads of g_help_texts.
const char* help_text(int32_t id);
uint8_t help_flag(int32_t id);
