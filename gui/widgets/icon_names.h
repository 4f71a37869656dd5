#pragma once
// Icon names as the layout documents use them (the names of the common web icon sets)
// without their "fa-" prefix: style "fas" (solid), "far" (regular), "fab" (brands). The built-in
// icon faces hold a glyph at every code point of this table (gui/fonts/make_icon_faces.py).
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class IconNameTable {
public:
    using Names = std::map<std::string, int32_t, std::less<>>;

    // The program's table, built on first use (the layout reader reads it after start).
    static const IconNameTable& Instance();

    // Code point of the icon, -1 when the style or the name is not in the table.
    int32_t Lookup(std::string_view style, std::string_view name) const;
    // The names of a style; null for an unknown style.
    const Names* Style(std::string_view style) const;

private:
    IconNameTable();
    std::map<std::string, Names, std::less<>> styles_;
};

// IconNameTable::Instance().Lookup(style, name).
int32_t lookup_icon(std::string_view style, std::string_view name);
