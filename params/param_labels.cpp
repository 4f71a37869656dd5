// Label texts of a parameter: caption and value part, UTF-8 texts in a scope's slot, and the
// translation of labels through a language map.
#include <algorithm>
#include <cstring>
#include <string>

#include "params/param.h"

namespace {

// Base key (caption of a label with every brace part emptied to "{}") and the brace content
// (the characters that stood inside the braces, at most 127).
void split_caption(const char* label, std::string& baseKey, std::string& braceContent) {
    baseKey.clear();
    braceContent.clear();
    bool inBrace = false;
    for (const char* c = label; *c && *c != '|'; ++c) {
        if (*c == '{' || *c == '}') {
            baseKey.push_back(*c);
            inBrace = (*c == '{');
        } else if (inBrace) {
            if (braceContent.size() < 127) braceContent.push_back(*c);
        } else {
            baseKey.push_back(*c);
        }
    }
}

// The brace content label j is shown with: its own when its caption has braces (a number
// padded differently in a shorter label), else that of label 0.
std::string label_brace_content(const ParamLabels& declared, int j, const std::string& first) {
    if (j <= 0 || j >= declared.count) return first;
    const char* label = declared.labels[j];
    const char* bar = std::strchr(label, '|');
    const char* open = std::strchr(label, '{');
    if (!open || (bar && open > bar)) return first;
    std::string key, content;
    split_caption(label, key, content);
    return content;
}

std::string without_braces(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c)
        if (*c != '{' && *c != '}') out.push_back(*c);
    return out;
}

void replace_all(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

// One printf conversion reduced to what decides the arguments it takes.
struct Conversion {
    bool starWidth = false;
    bool starPrecision = false;
    std::string length;
    char conversion = 0;
    bool operator==(const Conversion&) const = default;
};

// Parses the conversions of a printf format; false when the format is malformed.
bool parse_conversions(const char* format, std::vector<Conversion>& out) {
    out.clear();
    for (const char* c = format; *c; ++c) {
        if (*c != '%') continue;
        ++c;
        if (*c == '%') continue;
        Conversion conv;
        while (*c && std::strchr("-+ #0'", *c)) ++c;
        if (*c == '*') {
            conv.starWidth = true;
            ++c;
        } else {
            while (*c >= '0' && *c <= '9') ++c;
        }
        if (*c == '.') {
            ++c;
            if (*c == '*') {
                conv.starPrecision = true;
                ++c;
            } else {
                while (*c >= '0' && *c <= '9') ++c;
            }
        }
        while (*c && std::strchr("hlLqjzt", *c)) conv.length.push_back(*c++);
        if (!*c || !std::strchr("diouxXeEfFgGaAcspn", *c)) return false;
        conv.conversion = *c;
        out.push_back(conv);
    }
    return true;
}

// Appends the UTF-8 form of one code point; invalid code points become U+FFFD.
int utf8_encode(char32_t cp, char* out) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

bool format_conversions_match(const char* format, const char* reference) {
    std::vector<Conversion> got, want;
    if (!parse_conversions(reference, want)) return false;
    if (!parse_conversions(format, got)) return false;
    return got == want;
}

const char* Param::GetCaption(int scope, int index, const char** valuePart) {
    char* text = const_cast<char*>(GetLabelText(scope, index));
    if (!text) return nullptr;
    char* bar = std::strchr(text, '|');
    const char* rest = "";
    if (bar) {
        *bar = '\0';
        rest = bar + 1;
    }
    if (valuePart) *valuePart = rest;
    return text;
}

const char* Param::GetLabelValuePart(int scope, int index) {
    const char* text = GetLabelText(scope, index);
    if (!text) return nullptr;
    const char* bar = std::strchr(text, '|');
    return bar ? bar + 1 : text + std::strlen(text);
}

const char* Param::StoreUtf8Text(int scope, const std::u32string& text) {
    char* slot = TextSlot(scope);
    if (!slot) return nullptr;
    int pos = 0;
    for (char32_t cp : text) {
        char bytes[4];
        int n = utf8_encode(cp, bytes);
        if (pos + n > kTextSlotSize - 1) break;  // room for the terminator
        std::memcpy(slot + pos, bytes, static_cast<size_t>(n));
        pos += n;
    }
    slot[pos] = '\0';
    return slot;
}

bool Param::GetSearchTexts(int j, std::string& key, std::string& text) {
    key.clear();
    text.clear();
    if (!translatable.load()) return false;
    const ParamLabels shownLabels = GetShownLabels();
    if (j < 0 || j >= std::max(declaredLabels.count, shownLabels.count)) return false;
    std::string braceContent;
    split_caption(declaredLabels.labels[0], key, braceContent);
    if (shownLabels.count > 1 || j > 0) {
        if (key.size() > 125) key.resize(125);
        key.push_back('.');
        key.push_back(static_cast<char>('0' + j));
    }
    if (j < shownLabels.count) {
        const char* label = shownLabels.labels[j];
        const char* bar = std::strchr(label, '|');
        text.assign(label, bar ? static_cast<size_t>(bar - label) : std::strlen(label));
        replace_all(text, label_brace_content(declaredLabels, j, braceContent), "{}");
    }
    return !key.empty() && key[0] != '%' && key[0] != '-';
}

void Param::ApplyTranslation(const TranslationMap& map) {
    if (!translatable.load()) return;
    {
        std::lock_guard<std::mutex> lock(labelsMutex);
        // Back to the declared labels, without braces.
        labels = ParamLabels{};
        labels.count = declaredLabels.count;
        for (int i = 0; i < declaredLabels.count; ++i)
            copy_bounded(labels.labels[i], without_braces(declaredLabels.labels[i]).c_str(), kLabelLength);

        const char* declared0 = declaredLabels.labels[0];
        // Without translations every label stays the declared one.
        if (declared0[0] && !map.empty()) {
            std::string baseKey, braceContent;
            split_caption(declared0, baseKey, braceContent);
            const bool hasBar = std::strchr(declared0, '|') != nullptr;

            auto counts = [&](const std::string& key, int j) {
                // The key, without a trailing "." and digit, must be the base key, and that
                // digit (0 when there is none) must be j.
                std::string stem = key;
                int digit = 0;
                if (stem.size() >= 2 && stem[stem.size() - 2] == '.' && stem.back() >= '0' && stem.back() <= '9') {
                    digit = stem.back() - '0';
                    stem.resize(stem.size() - 2);
                }
                return stem == baseKey && digit == j;
            };
            auto find = [&](const std::string& key, int j) -> const std::string* {
                auto it = map.find(key);
                if (it == map.end() || !counts(key, j)) return nullptr;
                return &it->second;
            };

            for (int j = 0; j < kMaxLabels; ++j) {
                const std::string* translation = nullptr;
                if (j == 0) {
                    translation = find(baseKey, 0);
                    if (!translation) translation = find(baseKey + ".0", 0);
                } else {
                    translation = find(baseKey + "." + std::to_string(j), j);
                }
                if (!translation) continue;

                std::string label = *translation;
                replace_all(label, "{}", label_brace_content(declaredLabels, j, braceContent));
                label = without_braces(label.c_str());
                if (label.size() > kLabelLength) label.resize(kLabelLength);
                const bool captionEmpty = label.empty();

                if (hasBar) {
                    const char* declaredJ = j < declaredLabels.count ? declaredLabels.labels[j] : "";
                    const char* bar = std::strchr(declaredJ, '|');
                    std::string format = without_braces(bar ? bar + 1 : declaredJ);
                    if (format.size() > 127) format.resize(127);
                    const long room = 99 - static_cast<long>(format.size());
                    if (static_cast<long>(label.size()) >= room) label.resize(static_cast<size_t>(std::max(0L, room)));
                    label.push_back('|');
                    const size_t keep = label.size() < 98 ? 98 - label.size() : 0;
                    label.append(format, 0, std::min(keep, format.size()));
                }

                // A translation must take exactly the arguments the declared label takes:
                // otherwise the declared label stays.
                const char* reference = j < declaredLabels.count ? labels.labels[j] : "";
                if (!format_conversions_match(label.c_str(), reference)) continue;

                copy_bounded(labels.labels[j], label.c_str(), kLabelLength);
                if (j > 0) {
                    // An empty translation drops an alternative, unless the declared one has an
                    // empty caption too (a label that shows only its value format).
                    const char* declaredJ = j < declaredLabels.count ? declaredLabels.labels[j] : "";
                    const bool declaredEmpty = j < declaredLabels.count && (declaredJ[0] == '|' || !declaredJ[0]);
                    if (captionEmpty && !declaredEmpty)
                        labels.count = std::min(labels.count, j);
                    else if (captionEmpty)
                        continue;
                    else
                        labels.count = std::max(labels.count, j);
                }
            }
        }
    }
    UpdateTextWidth();
}

void set_text_to_param_caption(std::u32string& target, Param* param) {
    target.clear();
    if (!param) return;
    const char* caption = param->GetCaption(0, 0);
    if (!caption) return;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(caption);
    while (*c) {
        char32_t cp;
        int extra;
        if (*c < 0x80) {
            cp = *c;
            extra = 0;
        } else if ((*c & 0xE0) == 0xC0) {
            cp = *c & 0x1F;
            extra = 1;
        } else if ((*c & 0xF0) == 0xE0) {
            cp = *c & 0x0F;
            extra = 2;
        } else if ((*c & 0xF8) == 0xF0) {
            cp = *c & 0x07;
            extra = 3;
        } else {
            target.push_back(0xFFFD);
            ++c;
            continue;
        }
        ++c;
        bool ok = true;
        for (int i = 0; i < extra; ++i) {
            if ((*c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (*c & 0x3F);
            ++c;
        }
        target.push_back(ok ? cp : 0xFFFD);
    }
}

std::vector<uint32_t> param_caption_code_points(Param* param) {
    std::u32string text;
    set_text_to_param_caption(text, param);
    return std::vector<uint32_t>(text.begin(), text.end());
}

bool label_has_empty_format(Param* param) {
    if (!param) return true;
    const ParamLabels shownLabels = param->GetShownLabels();
    if (shownLabels.count < 1) return true;
    const char* bar = std::strchr(shownLabels.labels[0], '|');
    return !bar || bar[1] == '\0';
}
