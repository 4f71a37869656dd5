// The built-in layout documents by name. "SA.json" is made at build time from the declared
// parameter tree (scripts/make_builtin_layout.cpp).
#include <cstring>

#include "gui/pages/layout_reader.h"

extern const char kBuiltinLayoutSA[];

namespace {
struct BuiltinLayout {
    const char* name;
    const char* text;
};
const BuiltinLayout kLayouts[] = {
    {"SA.json", kBuiltinLayoutSA},
};
}  // namespace

const char* builtin_layout(const char* name) {
    if (!name) return nullptr;
    for (const auto& l : kLayouts)
        if (std::strcmp(l.name, name) == 0) return l.text;
    return nullptr;
}
