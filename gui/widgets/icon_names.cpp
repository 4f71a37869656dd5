/*
 * Maps an icon style and name to the glyph's code point. One constant array per style is loaded
 * into a name map when the single IconNameTable is constructed, and callers get only const access
 * to it afterwards. lookup_icon goes through Instance to Lookup, which finds the style's map first
 * and the name second, and answers -1 when either is missing.
 */
#include "gui/widgets/icon_names.h"

namespace {

struct IconRow {
    // Points at a string literal, so it stays valid for the whole run.
    const char* name;
    int32_t code_point;
};

// Solid font. The digits and three punctuation names are the font's plain ASCII glyphs.
constexpr IconRow kSolid[] = {
    {"0", 0x30}, {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34},
    {"5", 0x35}, {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39},
    {"angle-left", 0xF104},
    {"angle-right", 0xF105},
    {"arrow-down-short-wide", 0xF884},
    {"arrow-left", 0xF060},
    {"arrow-pointer", 0xF245},
    {"arrow-right", 0xF061},
    {"arrow-rotate-left", 0xF0E2},
    {"arrow-up-right-from-square", 0xF08E},
    {"bandage", 0xF462},
    {"bars", 0xF0C9},
    {"bullhorn", 0xF0A1},
    {"caret-down", 0xF0D7},
    {"caret-up", 0xF0D8},
    {"cart-shopping", 0xF07A},
    {"cash-register", 0xF788},
    {"check", 0xF00C},
    {"chevron-down", 0xF078},
    {"chevron-left", 0xF053},
    {"chevron-right", 0xF054},
    {"chevron-up", 0xF077},
    {"circle-check", 0xF058},
    {"circle-info", 0xF05A},
    {"circle-question", 0xF059},
    {"circle-stop", 0xF28D},
    {"circle-xmark", 0xF057},
    {"clock", 0xF017},
    {"copy", 0xF0C5},
    {"delete-left", 0xF55A},
    {"down-left-and-up-right-to-center", 0xF422},
    {"download", 0xF019},
    {"ellipsis", 0xF141},
    {"exclamation", 0x21},
    {"eye", 0xF06E},
    {"face-frown", 0xF119},
    {"file-export", 0xF56E},
    {"file-import", 0xF56F},
    {"filter-list", 0xE17C},
    {"floppy-disk", 0xF0C7},
    {"folder-open", 0xF07C},
    {"gauge-high", 0xF625},
    {"gear", 0xF013},
    {"globe", 0xF0AC},
    {"grip-lines", 0xF7A4},
    {"headphones", 0xF025},
    {"house", 0xF015},
    {"i-cursor", 0xF246},
    {"info", 0xF129},
    {"left-from-line", 0xF348},
    {"left-right", 0xF337},
    {"left-to-line", 0xF34B},
    {"list-check", 0xF0AE},
    {"location-dot", 0xF3C5},
    {"magnifying-glass", 0xF002},
    {"magnifying-glass-minus", 0xF010},
    {"magnifying-glass-plus", 0xF00E},
    {"maximize", 0xF31E},
    {"microphone", 0xF130},
    {"minimize", 0xF78C},
    {"minus", 0xF068},
    {"music", 0xF001},
    {"network-wired", 0xF6FF},
    {"not-equal", 0xF53E},
    {"notdef", 0xE1FE},
    {"paste", 0xF0EA},
    {"pen", 0xF304},
    {"pen-slash", 0xE213},
    {"period", 0x2E},
    {"phone-flip", 0xF879},
    {"play", 0xF04B},
    {"play-pause", 0xE22F},
    {"plus", 0x2B},
    {"power-off", 0xF011},
    {"rectangle-xmark", 0xF410},
    {"right-from-line", 0xF347},
    {"right-to-line", 0xF34C},
    {"rss", 0xF09E},
    {"satellite-dish", 0xF7C0},
    {"screwdriver-wrench", 0xF7D9},
    {"sliders", 0xF1DE},
    {"spinner", 0xF110},
    {"square", 0xF0C8},
    {"square-check", 0xF14A},
    {"square-plus", 0xF0FE},
    {"tower-broadcast", 0xF519},
    {"trash", 0xF1F8},
    {"trash-can", 0xF2ED},
    {"trash-can-clock", 0xE2AA},
    {"triangle-exclamation", 0xF071},
    {"up-down", 0xF338},
    {"up-right-and-down-left-from-center", 0xF424},
    {"user", 0xF007},
    {"user-gear", 0xF4FE},
    {"volume-high", 0xF028},
    {"volume-xmark", 0xF6A9},
    {"wave-square", 0xF83E},
    {"xmark", 0xF00D},
};

// A name can stand under several styles: square has the same code point here as in kSolid. Names
// are not searched across styles, so eraser, listed only here, gives -1 under "fas".
constexpr IconRow kRegular[] = {
    {"eraser", 0xF12D},
    {"notdef", 0xE1FE},
    {"square", 0xF0C8},
    {"square-minus", 0xF146},
};

constexpr IconRow kBrands[] = {
    {"square-facebook", 0xF082},
    {"square-twitter", 0xF081},
};

// N is deduced from the array, so rows can be added without keeping a count.
template <size_t N>
IconNameTable::Names make_names(const IconRow (&rows)[N]) {
    IconNameTable::Names names;
    for (const IconRow& row : rows) names.emplace(row.name, row.code_point);
    return names;
}

// Built while the program starts, like the other static tables.
[[maybe_unused]] const IconNameTable& kBuiltAtStart = IconNameTable::Instance();

}  // namespace

// These keys are matched exactly, including case. A further style needs its own array and a line
// here.
IconNameTable::IconNameTable() {
    styles_.emplace("fas", make_names(kSolid));
    styles_.emplace("far", make_names(kRegular));
    styles_.emplace("fab", make_names(kBrands));
}

// The local static is constructed once, on the first call, even if several threads arrive
// together. Another static initializer may therefore use it before kBuiltAtStart has run.
const IconNameTable& IconNameTable::Instance() {
    static const IconNameTable table;
    return table;
}

// Null means an unknown style. Otherwise the pointer leads into the table itself, so the caller
// must not free it.
const IconNameTable::Names* IconNameTable::Style(std::string_view style) const {
    auto it = styles_.find(style);
    return it == styles_.end() ? nullptr : &it->second;
}

// ("fas", "gear") gives 0xF013 and ("fab", "gear") gives -1. The listed code points are all
// positive, so -1 cannot be mistaken for one; call Style to tell an unknown style from an unknown
// name.
int32_t IconNameTable::Lookup(std::string_view style, std::string_view name) const {
    const Names* names = Style(style);
    if (!names) return -1;
    auto it = names->find(name);
    return it == names->end() ? -1 : it->second;
}

int32_t lookup_icon(std::string_view style, std::string_view name) {
    return IconNameTable::Instance().Lookup(style, name);
}
