#include "settings/files/settings_file.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "params/param.h"
#include "params/param_ids.h"
#include "settings/files/settings_map.h"
#include "settings/par_set.h"

namespace {

bool in_scope(Param* p, int32_t scope) {
    if (!p || !p->IsSaved()) return false;
    return scope == ID_SAVE_TOTALINI || p->IsInPresets(true);
}

constexpr const char* kUntitledSection = "Settings";
constexpr const char* kPresetInfoSection = "Preset info";

void strip_line_end(std::string& line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
}

}  // namespace

// The section a value item is written under: its section title, or "Settings" for the items
// declared without one.
static const char* written_title(Param* p) {
    const char* title = p->GetAltName();
    return title && title[0] ? title : kUntitledSection;
}

int LoadKzs(ParSet* set, int, const char* path, int32_t scope, const TwoByteFlags&, int) {
    if (!set || !path) return kLoadFailed;
    SettingsMap map;
    if (!SettingsMap::ReadFile(path, map)) return kLoadFailed;
    const auto lock = set->LockWalks();
    // Items that share a (title, key) take its lines in list order: the n-th item the n-th line.
    std::map<std::pair<std::string, std::string>, size_t> taken;
    auto next_value = [&](const std::string& title, const char* key) -> const std::string* {
        size_t& n = taken[{title, key}];
        const std::string* v = map.Find(title, key, n);
        if (v) ++n;
        return v;
    };
    for (Param* p : set->Params()) {
        if (!in_scope(p, scope)) continue;
        const std::string title = written_title(p);
        const int n = p->SettingValueCount();
        for (int i = 0; i < n; ++i) {
            const char* key = p->GetSettingName(i);
            if (!key || !key[0]) continue;
            const std::string* v = next_value(title, key);
            // The other long name of a single-valued item, read when the primary one is absent.
            if (!v && n == 1) {
                const ParamNames* names = p->GetLongNames();
                if (names && names->names[1][0] && std::strcmp(names->names[0], key) != 0)
                    v = next_value(title, names->names[0]);
            }
            // Files of earlier versions hold every value under one section, or none.
            if (!v && title != kUntitledSection) v = next_value(kUntitledSection, key);
            if (!v) v = next_value("", key);
            if (v) p->SetFromSettingText(i, v->c_str());
        }
    }
    return kLoadDone;
}

static std::string format_settings(ParSet* set, int32_t scope, const SettingsMap* kept) {
    SettingsMap map;
    map.Section(kPresetInfoSection);
    {
        const auto lock = set->LockWalks();
        SettingsSection* section = nullptr;
        for (Param* p : set->Params()) {
            if (!in_scope(p, scope)) continue;
            const char* title = written_title(p);
            if (!section || section->name != title) section = &map.Section(title);
            const int n = p->SettingValueCount();
            for (int i = 0; i < n; ++i) {
                const char* key = p->GetSettingName(i);
                if (!key || !key[0]) continue;
                section->lines.push_back({key, p->GetSettingValueText(i)});
            }
        }
    }
    if (kept) {
        // The old file's lines whose (section, key) no written item owns.
        std::vector<SettingsLine> foreign;
        for (const SettingsSection& s : kept->Sections()) {
            if (s.name == kPresetInfoSection) continue;
            const SettingsSection* written = map.FindSection(s.name);
            std::unordered_set<std::string_view> owned;
            if (written)
                for (const SettingsLine& l : written->lines) owned.insert(l.key);
            foreign.clear();
            for (const SettingsLine& l : s.lines)
                if (!owned.count(l.key)) foreign.push_back(l);
            if (foreign.empty()) continue;
            SettingsSection& target = map.Section(s.name);
            target.lines.insert(target.lines.end(), foreign.begin(), foreign.end());
        }
    }
    return map.Format();
}

int save_settings_file(ParSet* set, const char* path, int32_t scope, int, int, int) {
    if (!set || !path) return kSaveFailed;
    // Rewriting the settings file keeps what other writers put there.
    SettingsMap old;
    const bool keep = scope == ID_SAVE_TOTALINI && SettingsMap::ReadFile(path, old);
    const std::string text = format_settings(set, scope, keep ? &old : nullptr);
    static std::mutex fileMutex;
    const std::lock_guard<std::mutex> guard(fileMutex);
    return write_file_safely(path, text, true) ? kSaveDone : kSaveFailed;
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
