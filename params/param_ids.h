#pragma once
// Parameter identifiers: generated from the one table in param_ids.def.
#include <cstdint>

enum ParamIdentifier : int32_t {
#define PARAM_ID(name, number) name = number,
#include "params/param_ids.def"
#undef PARAM_ID
};

// One row of the identifier table.
struct ParamIdRow {
    int32_t number;
    const char* name;
};

// The rows of the table, in the order of the list.
extern const ParamIdRow kParamIdRows[];
extern const int kParamIdRowCount;

// True when every number lies in -1..14649 and appears once.
constexpr bool param_id_numbers_unique(const ParamIdRow* rows, int count) {
    bool seen[14651] = {};
    for (int i = 0; i < count; ++i) {
        const int32_t n = rows[i].number;
        if (n < -1 || n > 14649) return false;
        if (seen[n + 1]) return false;
        seen[n + 1] = true;
    }
    return true;
}

// The name of an identifier for messages; "Unknown ID" for numbers without a row and for
// anything outside -1..14649.
const char* param_id_name(int32_t id);
