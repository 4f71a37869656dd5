// Language files: one line per interface text, the English text (the translation key), an
// equals sign and the translation. An equals sign inside the English text is written "\=";
// a line splits at its first equals sign without a backslash before it.
#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "settings/files/settings_map.h"
#include "settings/par_set.h"

namespace {

std::string escape_key(const std::string& key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '=') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

bool ParSet::LoadLanguage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    translations.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string key;
        size_t eq = std::string::npos;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '=') {
                key += '=';
                ++i;
            } else if (line[i] == '=') {
                eq = i;
                break;
            } else {
                key += line[i];
            }
        }
        if (eq == std::string::npos || key.empty()) continue;
        translations[key] = line.substr(eq + 1);
    }
    return true;
}

namespace {

// A name from a settings file or an upload is never a path: no separators, no "." or "..".
bool plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

constexpr char kLanguageExtension[] = ".kzl";

}  // namespace

bool ParSet::LoadLanguageNamed(const std::string& folder, const std::string& name) {
    if (!plain_name(name)) return false;
    if (languageList.size() > 1 &&
        std::none_of(languageList.begin() + 1, languageList.end(), [&](const EnumOption& o) { return o.name == name; }))
        return false;
    return LoadLanguage(folder + "/" + name + kLanguageExtension);
}

void ParSet::BuildLanguageList(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        const size_t ext = sizeof kLanguageExtension - 1;
        while (const dirent* e = ::readdir(d)) {
            if (e->d_type == DT_DIR) continue;
            const std::string file = e->d_name;
            if (file.size() <= ext || file.compare(file.size() - ext, ext, kLanguageExtension) != 0) continue;
            const std::string name = file.substr(0, file.size() - ext);
            if (plain_name(name)) names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    languageList.clear();
    languageList.emplace_back(0, "Standard (English)", "Standard (English)");
    int32_t value = 1;
    for (const std::string& n : names) languageList.emplace_back(value++, n, n);
}

void ParSet::ApplyLanguage() {
    for (Param* p : ordered) p->ApplyTranslation(translations);
}

bool ParSet::ExportLanguage(const std::string& path) {
    std::string out, key, text;
    for (Param* p : ordered) {
        for (int j = 0; j < kMaxLabels; ++j)
            if (p->GetSearchTexts(j, key, text)) out += escape_key(key) + '=' + text + '\n';
    }
    // A failed write leaves the old file in place.
    return write_file_safely(path, out, false);
}
