// The model's settings sections, preset library operations and password salt.
#include <cstdio>
#include <ctime>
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
#include "settings/files/settings_file.h"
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

// ---- the window's requests ----

void Model::ToggleFullscreen() {
    if (auto* p = dynamic_cast<ValueParam<bool>*>(GetParam(PARAM_fullscreen))) p->SetAndNotify(!p->GetValue(kValueCurrent));
}

void Model::SetWindowShownHandler(std::function<void(bool)> handler) {
    std::lock_guard<std::mutex> lock(windowRequestMutex);
    windowShownHandler = std::move(handler);
}

void Model::MarkEngineSettingsDirty() {
    guiVisible.store(true, std::memory_order_release);
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        handler = windowShownHandler;
    }
    if (handler) handler(true);
}

void Model::ApplyPendingSettings() {
    guiVisible.store(false, std::memory_order_release);
    std::function<void(bool)> handler;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        handler = windowShownHandler;
    }
    if (handler) handler(false);
    UpdateParSet();
}

void Model::SetSelectedSublevels(int slot, std::vector<int32_t> pages) {
    if (slot < 0 || slot >= 4) return;
    std::lock_guard<std::mutex> lock(windowRequestMutex);
    selectedSublevels[slot] = std::move(pages);
}

bool Model::SaveSelectedSublevels(const std::string& path, int slot) {
    if (slot < 0 || slot >= 4) return false;
    std::vector<int32_t> pages;
    {
        std::lock_guard<std::mutex> lock(windowRequestMutex);
        pages.swap(selectedSublevels[slot]);
    }
    const auto walk = parSet->LockWalks();
    return parSet->ExportPreset(path, ID_SAVE_SELECTED_SUBLEVELS, pages);
}

bool Model::ExportPreset(const std::string& path, int slot) {
    if (slot < 0 || slot >= 4) return false;
    const auto walk = parSet->LockWalks();
    return parSet->ExportPreset(path, ID_SAVE_ALLSETTINGS, {});
}

bool Model::ImportPresetFile(const std::string& path) {
    SettingsMap read;
    if (!SettingsMap::ReadFile(path, read)) {
        std::fputs("Could not parse preset file\n", stderr);
        return false;
    }
    PresetInfo info;
    const std::string* name = read.Find("Preset info", "Name");
    if (name && !name->empty()) {
        info.name = *name;
    } else {
        // The file's own name without its folder and extension.
        const size_t slash = path.find_last_of('/');
        info.name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = info.name.find_last_of('.');
        if (dot != std::string::npos && dot > 0) info.name.resize(dot);
    }
    if (const std::string* author = read.Find("Preset info", "Author")) info.author = *author;
    if (const std::string* description = read.Find("Preset info", "Description")) info.description = *description;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    SettingsMap written;
    written.Add("Preset info", "Name", info.name);
    written.Add("Preset info", "Author", info.author);
    written.Add("Preset info", "Date", date);
    if (!info.description.empty()) written.Add("Preset info", "Description", info.description);
    for (const SettingsSection& section : read.Sections()) {
        if (section.name == "Preset info") continue;
        for (const SettingsLine& line : section.lines) written.Add(section.name, line.key, line.value);
    }
    const std::string folder = PresetFolder();
    if (!folder.empty()) ::mkdir(folder.c_str(), 0770);
    info.path = info.name + ".kzs";
    // A file that carries I/O settings (web access, network, devices, the stream key) gives its
    // copy to its owner alone, as every other writer of such settings does.
    bool ioSettings = false;
    {
        const auto walk = parSet->LockWalks();
        ioSettings = parSet->SettingsHoldIoSettings(read);
    }
    if (!plain_file_name(info.name) || !SaveSettingsFile(preset_file(folder, info.path), written, ioSettings)) {
        std::fputs("Could not export new preset\n", stderr);
        return false;
    }
    info.builtin = false;
    info.datetime = static_cast<int64_t>(now);
    info.BuildDisplayText();
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        auto& list = presetLibrary.presets;
        bool replaced = false;
        for (PresetInfo& p : list)
            if (!p.builtin && p.name == info.name) {
                p = info;
                replaced = true;
            }
        if (!replaced) list.push_back(info);
    }
    SetSelectedPreset(0, info.path);
    return true;
}

