#include "settings/files/settings_file.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>

#include "params/param.h"
#include "settings/declarations/param_ids.h"
#include "settings/par_set.h"

namespace {

bool in_scope(Param* p, int32_t scope) {
    if (!p || !p->IsSaved()) return false;
    return scope == ID_SAVE_TOTALINI || p->IsInPresets(true);
}

void strip_line_end(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

int LoadKzs(ParSet* set, int, const char* path, int32_t scope, const TwoByteFlags&, int) {
    if (!set || !path) return kLoadFailed;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kLoadFailed;
    // Setting name -> parameter and value index.
    std::unordered_map<std::string, std::pair<Param*, int>> byName;
    for (Param* p : set->Params()) {
        if (!in_scope(p, scope)) continue;
        const int n = p->SettingValueCount();
        for (int i = 0; i < n; ++i) {
            const char* name = p->GetSettingName(i);
            if (name && name[0]) byName.emplace(name, std::make_pair(p, i));
        }
    }
    std::string line;
    while (std::getline(in, line)) {
        strip_line_end(line);
        if (line.empty() || line[0] == '[') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const auto it = byName.find(line.substr(0, eq));
        if (it == byName.end()) continue;
        it->second.first->SetFromSettingText(it->second.second, line.c_str() + eq + 1);
    }
    return kLoadDone;
}

int save_settings_file(ParSet* set, const char* path, int32_t scope, int, int, int) {
    if (!set || !path) return kSaveFailed;
    const std::string target(path);
    const std::string fresh = target + ".NEW";
    const std::string backup = target + ".bak";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (!out) return kSaveFailed;
        out << "[Preset info]\n[Settings]\n";
        for (Param* p : set->Params()) {
            if (!in_scope(p, scope)) continue;
            const int n = p->SettingValueCount();
            for (int i = 0; i < n; ++i) {
                const char* name = p->GetSettingName(i);
                if (!name || !name[0]) continue;
                out << name << '=' << p->GetSettingValueText(i) << '\n';
            }
        }
        out.flush();
        if (!out) {
            std::remove(fresh.c_str());
            return kSaveFailed;
        }
    }
    std::remove(backup.c_str());
    std::rename(target.c_str(), backup.c_str());  // absent on the first save
    if (std::rename(fresh.c_str(), target.c_str()) != 0) return kSaveFailed;
    return kSaveDone;
}

void reset_scope(ParSet* set, int32_t scope, int mode, int, int) {
    if (!set) return;
    for (Param* p : set->Params())
        if (in_scope(p, scope)) p->ResetValue(mode, true);
}
