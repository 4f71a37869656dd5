#include "params/param_ids.h"

#include <array>
#include <cstddef>

namespace {

constexpr ParamIdRow kRows[] = {
#define PARAM_ID(name, number) {number, #name},
#include "params/param_ids.def"
#undef PARAM_ID
};

static_assert(param_id_numbers_unique(kRows, static_cast<int>(sizeof(kRows) / sizeof(kRows[0]))),
              "parameter identifier numbers must be unique and lie in -1..14649");

// Name by identifier + 1, built once at first use.
const std::array<const char*, 14651>& name_table() {
    static const std::array<const char*, 14651> table = [] {
        std::array<const char*, 14651> t{};
        t.fill("Unknown ID");
        for (const ParamIdRow& row : kRows) t[static_cast<std::size_t>(row.number + 1)] = row.name;
        return t;
    }();
    return table;
}

}  // namespace

const ParamIdRow kParamIdRows[] = {
#define PARAM_ID(name, number) {number, #name},
#include "params/param_ids.def"
#undef PARAM_ID
};
const int kParamIdRowCount = static_cast<int>(sizeof(kParamIdRows) / sizeof(kParamIdRows[0]));

const char* param_id_name(int32_t id) {
    if (id < -1 || id > 14649) return "Unknown ID";
    return name_table()[static_cast<std::size_t>(id + 1)];
}
