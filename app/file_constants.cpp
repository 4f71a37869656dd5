#include "app/file_constants.h"

const UnsetPoint option_list_unset_point = kUnsetPoint;
const UnsetPoint option_list_scroll_unset_point = kUnsetPoint;
const UnsetPoint tree_unset_point = kUnsetPoint;
const UnsetPoint caret_unset_point = kUnsetPoint;
const UnsetPoint drawing_unset_point = kUnsetPoint;

PointerTrackingState pointer_tracking;

std::u32string utf8_to_code_points(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t cp;
        char32_t min;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

const std::u32string& previous_page_tip() {
    static const std::u32string text = utf8_to_code_points("Previous page (Alt + Left)");
    return text;
}

const std::u32string& next_page_tip() {
    static const std::u32string text = utf8_to_code_points("Next page (Alt + Right)");
    return text;
}

const std::u32string& ellipsis_text() {
    static const std::u32string text(3, U'.');
    return text;
}

const std::u32string& dropdown_empty_entry_text() {
    static const std::u32string text = utf8_to_code_points("-- nothing entered --");
    return text;
}

const std::u32string& option_list_empty_entry_text() {
    static const std::u32string text = utf8_to_code_points("-- nothing entered --");
    return text;
}

namespace {
// The texts are made while the program starts, like the other static tables.
[[maybe_unused]] const bool kTextsBuiltAtStart = !previous_page_tip().empty() && !next_page_tip().empty() &&
                                                 !dropdown_empty_entry_text().empty() &&
                                                 !option_list_empty_entry_text().empty();
}  // namespace
