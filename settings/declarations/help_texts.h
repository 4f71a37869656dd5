#pragma once
// The help-text table, read by identifier.
#include <cstdint>

// The help text of a parameter identifier; "" when it has none, and for identifiers outside
// 1..14648.
const char* help_text(int32_t id);
