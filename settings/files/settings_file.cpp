#include "settings/files/settings_file.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "params/param.h"
#include "params/param_ids.h"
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
    const auto lock = set->LockWalks();
    std::ifstream in(path, std::ios::binary);
    if (!in) return kLoadFailed;
    // Setting name -> parameters and value indexes. Items of different sections may share a
    // name ("Device ID" of the input and of the output): the file's section line tells them
    // apart; a name whose section does not match any of them goes to the first.
    std::unordered_map<std::string, std::vector<std::pair<Param*, int>>> byName;
    for (Param* p : set->Params()) {
        if (!in_scope(p, scope)) continue;
        const int n = p->SettingValueCount();
        for (int i = 0; i < n; ++i) {
            const char* name = p->GetSettingName(i);
            if (name && name[0]) byName[name].emplace_back(p, i);
        }
    }
    std::string line, section;
    while (std::getline(in, line)) {
        strip_line_end(line);
        if (line.empty()) continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const auto it = byName.find(line.substr(0, eq));
        if (it == byName.end()) continue;
        std::pair<Param*, int> target = it->second.front();
        for (const auto& candidate : it->second) {
            const char* own = candidate.first->GetAltName();
            if (own && section == own) {
                target = candidate;
                break;
            }
        }
        target.first->SetFromSettingText(target.second, line.c_str() + eq + 1);
    }
    return kLoadDone;
}

int save_settings_file(ParSet* set, const char* path, int32_t scope, int, int, int) {
    if (!set || !path) return kSaveFailed;
    const auto lock = set->LockWalks();
    const std::string target(path);
    const std::string fresh = target + ".NEW";
    const std::string backup = target + ".bak";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (!out) return kSaveFailed;
        out << "[Preset info]\n[Settings]\n";
        // A section line at each change of section, so that like-named items of two sections
        // ("Enabled", "Hear") come back to their own items.
        std::string current = "Settings";
        for (Param* p : set->Params()) {
            if (!in_scope(p, scope)) continue;
            const int n = p->SettingValueCount();
            const char* own = p->GetAltName();
            if (n > 0 && own && own[0] && current != own) {
                current = own;
                out << '[' << current << "]\n";
            }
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

int save_io_device_settings(ParSet* set, const char* path) {
    if (!set || !path || !path[0]) return kSaveFailed;
    // The file as sections of lines; lines before the first section line form a section
    // without a name.
    struct Section {
        std::string header;  // the name between the brackets
        bool headed = false;
        std::vector<std::string> lines;
    };
    std::vector<Section> sections(1);
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (in && std::getline(in, line)) {
            strip_line_end(line);
            if (!line.empty() && line[0] == '[') {
                const size_t close = line.find(']');
                Section s;
                s.header = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
                s.headed = true;
                sections.push_back(std::move(s));
            } else {
                sections.back().lines.push_back(line);
            }
        }
    }
    for (int32_t id : {NOSAVEPARAM_INPUT1_Device, NOSAVEPARAM_NORMALOUTPUT_Device}) {
        Param* p = set->GetParam(id);
        if (!p || !p->IsSaved() || p->SettingValueCount() < 1) continue;
        const char* name = p->GetSettingName(0);
        const char* own = p->GetAltName();
        if (!name || !name[0] || !own) continue;
        const std::string value = p->GetSettingValueText(0);
        const std::string prefix = std::string(name) + "=";
        Section* target = nullptr;
        for (Section& s : sections)
            if (s.headed && s.header == own) target = &s;
        if (!target) {
            if (value.empty()) continue;
            Section s;
            s.header = own;
            s.headed = true;
            sections.push_back(std::move(s));
            target = &sections.back();
        }
        std::vector<std::string> kept;
        for (const std::string& l : target->lines)
            if (l.compare(0, prefix.size(), prefix) != 0) kept.push_back(l);
        if (!value.empty()) kept.push_back(prefix + value);
        target->lines = std::move(kept);
    }
    std::string text;
    for (const Section& s : sections) {
        if (s.headed) text += "[" + s.header + "]\n";
        for (const std::string& l : s.lines) text += l + "\n";
    }
    const std::string fresh = std::string(path) + ".NEW";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        if (!out) return kSaveFailed;
        out << text;
        out.flush();
        if (!out) {
            std::remove(fresh.c_str());
            return kSaveFailed;
        }
    }
    if (std::rename(fresh.c_str(), path) != 0) {
        std::remove(fresh.c_str());
        return kSaveFailed;
    }
    return kSaveDone;
}
