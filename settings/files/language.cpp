// Language files: one line per interface text, the English text (the translation key), an
// equals sign and the translation. An equals sign inside the English text is written "\=";
// a line splits at its first equals sign without a backslash before it.
#include <fstream>
#include <string>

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

bool ParSet::LoadLanguageNamed(const std::string& folder, const std::string& name) {
    // A name from a settings file or an upload is never a path: no separators, no "." or "..".
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    return LoadLanguage(folder + "/" + name + ".kzl");
}

void ParSet::ApplyLanguage() {
    for (Param* p : ordered) p->ApplyTranslation(translations);
}

bool ParSet::ExportLanguage(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    std::string key, text;
    for (Param* p : ordered) {
        for (int j = 0; j < kMaxLabels; ++j)
            if (p->GetSearchTexts(j, key, text)) out << escape_key(key) << '=' << text << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}
