// The model's settings sections, preset library operations and password salt.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "params/p_enum.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "params/value_param.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/par_set.h"

void Model::BuildSectionCatalogueForPresets(PEnum*) { sectionCatalogueBuilds.fetch_add(1); }

void Model::ResetSection(int32_t section, int scope) {
    const std::vector<Param*>& list = parSet->Params();
    int level = -1;
    for (Param* p : list) {
        if (p->typeCode == TYPE_SUBLEVEL) {
            const auto* page = static_cast<const PSubLevel*>(p);
            if (level >= 0 && page->GetLevel() <= level) break;
            if (level < 0 && p->id == section) level = page->GetLevel();
            continue;
        }
        if (level < 0 || !p->IsSectionResettable() || !p->IsIncluded(scope)) continue;
        p->ResetValue(0, false);
    }
}

namespace {

bool same_preset(const PresetInfo& a, const PresetInfo& b) { return a.path == b.path && a.builtin == b.builtin; }

}  // namespace

void Model::SetPresetFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    presetFolder = folder;
}

std::string Model::PresetFolder() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return presetFolder;
}

namespace {

// A relative preset path is taken from the preset folder.
std::string preset_file(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.empty() || path[0] == '/') return path;
    return folder.back() == '/' ? folder + path : folder + "/" + path;
}

// A name that can be a file name of the preset folder: not empty, no separator, not "." or "..".
bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

bool Model::LoadPresetSection(const PresetInfo& preset, int32_t section, int scope) {
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        for (const PresetInfo& p : presetLibrary.presets) found = found || same_preset(p, preset);
    }
    {
        std::lock_guard<std::mutex> lock(presetLogMutex);
        presetLog.push_back("load " + preset.path + " " + std::to_string(section) + " " + std::to_string(scope));
    }
    const int32_t target = preset_section_to_id(section);
    if (!found || target == -1) return false;
    SettingsMap map;
    if (!SettingsMap::ReadFile(preset_file(PresetFolder(), preset.path), map)) return false;
    const auto lock = parSet->LockWalks();
    parSet->ResetScope(target, kValueFactory, false);
    parSet->ReadSettings(map, target);
    return true;
}

bool Model::SavePreset(int scope) {
    PresetInfo info;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        info = presetLibrary.newPreset;
    }
    if (!plain_file_name(info.name)) return false;
    const std::string folder = PresetFolder();
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    info.builtin = false;
    info.path = info.name + ".kzs";
    const std::vector<std::pair<std::string, std::string>> header = {
        {"Name", info.name}, {"Author", info.author}, {"Description", info.description}};
    if (!parSet->ExportPreset(preset_file(folder, info.path), ID_SAVE_ALLSETTINGS, {}, header)) return false;
    info.BuildDisplayText();
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        presetLibrary.presets.push_back(info);
    }
    std::lock_guard<std::mutex> lock(presetLogMutex);
    presetLog.push_back("save " + std::to_string(scope));
    return true;
}

bool Model::ImportPresetFile(const std::string& path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "Could not parse preset file\n");
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const SettingsMap map = SettingsMap::Parse(bytes);
    bool hasSetting = false;
    for (const SettingsSection& s : map.Sections())
        if (s.name != "Preset info" && !s.lines.empty()) hasSetting = true;
    if (!hasSetting) {
        std::fprintf(stderr, "Could not parse preset file\n");
        return false;
    }
    PresetInfo info;
    if (const std::string* v = map.Find("Preset info", "Name")) info.name = *v;
    if (const std::string* v = map.Find("Preset info", "Author")) info.author = *v;
    if (const std::string* v = map.Find("Preset info", "Date")) info.datetime = std::strtoll(v->c_str(), nullptr, 10);
    if (!plain_file_name(info.name)) {
        std::string stem = path.substr(path.find_last_of('/') + 1);
        stem = stem.substr(0, stem.find('.'));
        info.name = plain_file_name(stem) ? stem : "Imported";
    }
    info.name = info.name.substr(0, 64);
    info.author = info.author.substr(0, 64);
    const std::string folder = PresetFolder();
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    std::string file;
    for (int n = 1;; ++n) {
        file = n == 1 ? info.name + ".kzs" : info.name + " (" + std::to_string(n) + ").kzs";
        struct stat st {};
        if (::stat(preset_file(folder, file).c_str(), &st) != 0) break;
    }
    {
        std::ofstream out(preset_file(folder, file), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "Could not export new preset\n");
            return false;
        }
    }
    info.builtin = false;
    info.path = file;
    info.BuildDisplayText();
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        presetLibrary.presets.push_back(info);
    }
    SetSelectedPreset(0, file);
    return true;
}

bool Model::LoadPresetHeader(int scope) {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    if (scope < 0 || scope >= kScopeCount) return false;
    presetLog.push_back("header " + selectedPresets[scope] + " " + std::to_string(scope));
    return !selectedPresets[scope].empty();
}

bool Model::DeletePreset(const PresetInfo& preset) {
    bool removed = false;
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        auto& list = presetLibrary.presets;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!it->builtin && same_preset(*it, preset)) {
                list.erase(it);
                removed = true;
                break;
            }
        }
    }
    std::lock_guard<std::mutex> lock(presetLogMutex);
    presetLog.push_back("delete " + preset.path);
    return removed;
}

void Model::SetSelectedPreset(int scope, const std::string& identifier) {
    if (scope < 0 || scope >= kScopeCount) return;
    std::lock_guard<std::mutex> lock(presetLogMutex);
    selectedPresets[scope] = identifier;
}

std::string Model::SelectedPreset(int scope) {
    if (scope < 0 || scope >= kScopeCount) return std::string();
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return selectedPresets[scope];
}

std::vector<std::string> Model::PresetLog() {
    std::lock_guard<std::mutex> lock(presetLogMutex);
    return presetLog;
}

PasswordSalt Model::GetPasswordSalt() {
    std::lock_guard<std::mutex> lock(saltMutex);
    return passwordSalt;
}

void Model::SetPasswordSalt(const PasswordSalt& salt) {
    std::lock_guard<std::mutex> lock(saltMutex);
    passwordSalt = salt;
}
