#pragma once
// The help-text table, read by identifier.
#include <cstdint>

// The help text of a parameter identifier; "" when it has none, and for identifiers outside
// 1..14648.
const char* help_text(int32_t id);
// Whether the web scripts carry the identifier's help text: 0 or 1, 0 outside 1..14648.
uint8_t help_flag(uint32_t id);
