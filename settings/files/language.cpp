// Language files: one line per interface text, the English text (the translation key), an
// equals sign and the translation.
#include <fstream>
#include <string>

#include "settings/par_set.h"

bool ParSet::LoadLanguage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    translations.clear();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        translations[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return true;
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
            if (p->GetSearchTexts(j, key, text)) out << key << '=' << text << '\n';
    }
    return static_cast<bool>(out);
}
