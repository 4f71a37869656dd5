#include "settings/declarations/help_texts.h"

#include <array>
#include <cstddef>

#include "params/param_ids.h"

namespace {

struct HelpTextRow {
    int32_t id;
    const char* text;
};

constexpr HelpTextRow kHelpRows[] = {
#define HELP_TEXT(name, text) {name, text},
#include "settings/declarations/help_texts.def"
#undef HELP_TEXT
};

constexpr int32_t kFirstHelpId = 1;
constexpr int32_t kLastHelpId = 14648;

const std::array<const char*, kLastHelpId + 1>& table() {
    static const std::array<const char*, kLastHelpId + 1> t = [] {
        std::array<const char*, kLastHelpId + 1> r{};
        r.fill("");
        for (const HelpTextRow& row : kHelpRows)
            if (row.id >= kFirstHelpId && row.id <= kLastHelpId) r[static_cast<std::size_t>(row.id)] = row.text;
        return r;
    }();
    return t;
}

}  // namespace

const char* help_text(int32_t id) {
    if (id < kFirstHelpId || id > kLastHelpId) return "";
    return table()[static_cast<std::size_t>(id)];
}

// The web help flags: none is set yet, so the scripts carry no help line.
uint8_t help_flag(uint32_t id) {
    if (id < static_cast<uint32_t>(kFirstHelpId) || id > static_cast<uint32_t>(kLastHelpId)) return 0;
    return 0;
}
