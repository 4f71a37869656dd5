#include "settings/model_services.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/cpu.h"
#include "platform/program_paths.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "settings/declarations/parameter_tree.h"
#include "params/param_ids.h"
#include "settings/autosave.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "engine/instance_descriptor.h"
#include "fmrds/rds_settings.h"
#include "settings/model.h"
#include "settings/par_set.h"

// ---- schedule ----

int32_t seconds_into_week(time_t now) {
    tm local{};
    localtime_r(&now, &local);
    const int monday_based = (local.tm_wday + 6) % 7;
    return monday_based * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void PresetSchedule::SetEntries(std::vector<Entry> e) {
    std::lock_guard<std::mutex> lock(mutex);
    entries = std::move(e);
}

bool PresetSchedule::CurrentPreset(time_t now, std::string& preset, int& index) const {
    const int32_t t = seconds_into_week(now);
    std::lock_guard<std::mutex> lock(mutex);
    int best = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[i].start_seconds > t) continue;
        if (best < 0 || entries[i].start_seconds > entries[best].start_seconds) best = i;
    }
    if (best < 0) return false;
    preset = entries[best].preset;
    index = best;
    return true;
}

// ---- engine values ----

InstanceEngine::InstanceEngine(int instance) {
    ProgramPaths paths{};
    resolve_program_paths(paths, instance);
    std::snprintf(settings_path, sizeof settings_path, "%s", paths.settings_path);
}

InstanceEngine::~InstanceEngine() = default;

std::string InstanceEngine::InstanceName() const {
    std::lock_guard<std::mutex> lock(text_mutex);
    return instance_name;
}

void InstanceEngine::SetInstanceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(text_mutex);
    instance_name = name.substr(0, 31);
}

std::string InstanceEngine::Whitelist() const {
    std::lock_guard<std::mutex> lock(text_mutex);
    return whitelist;
}

void InstanceEngine::SetWhitelist(const std::string& text) {
    std::lock_guard<std::mutex> lock(text_mutex);
    whitelist = text;
}

std::string InstanceEngine::MessageHost() const {
    std::lock_guard<std::mutex> lock(text_mutex);
    return message_host;
}

void InstanceEngine::SetMessageHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(text_mutex);
    message_host = host;
}

std::string InstanceEngine::PollFileName() const {
    std::lock_guard<std::mutex> lock(text_mutex);
    return poll_file_name;
}

void InstanceEngine::SetPollFileName(const std::string& name) {
    std::lock_guard<std::mutex> lock(text_mutex);
    poll_file_name = name;
}

void InstanceEngine::ReapplyStoredRds() {
    if (rds_settings) rds_settings->ReapplyStored();
    rds_restores.fetch_add(1);
}

void InstanceEngine::FeedBlock(float*, bool, int frames, const float*, float) {
    if (frames > 0) frames_fed.fetch_add(frames, std::memory_order_relaxed);
}

void InstanceEngine::ProcessLowLatency(bool, float, float, float) {
    low_latency_samples.fetch_add(1, std::memory_order_relaxed);
}

namespace {

std::string float_text(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The setting name of the low-latency output's enable.
constexpr char kLowLatencyOutputKey[] = "ScLqEnab";
// The setting names of the low-latency path's frame (FFT order) and worker threads.
constexpr char kLowLatencyBlockKey[] = "LQLLLate";
constexpr char kLowLatencyThreadsKey[] = "GloLTHRD";

std::string int_text(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void InstanceEngine::WriteSettings(SettingsMap& map) const {
    // This writer owns its keys of "[Orlavex]"; the section's other lines stay after them.
    SettingsSection& own = map.Section("Orlavex");
    const std::pair<std::string, std::string> values[] = {
        {"WebserverEnable", int_text(webserver_enable.load() ? 1 : 0)},
        {"WebserverPort", int_text(webserver_port.load())},
        {"WebserverWhitelist", Whitelist()},
        {"MessageHost", MessageHost()},
        {"GuiFrameRate", float_text(gui_frame_rate.load())},
        {"InstanceName", InstanceName()},
        {kLowLatencyOutputKey, int_text(lqll_enabled.load() ? 1 : 0)},
        {kLowLatencyBlockKey, int_text(lqll_block_size.load())},
        {kLowLatencyThreadsKey, int_text(lqll_threads.load())},
    };
    std::vector<SettingsLine> lines;
    for (const auto& [key, value] : values) lines.push_back({key, value});
    for (const SettingsLine& l : own.lines) {
        bool owned = false;
        for (const auto& v : values) owned = owned || v.first == l.key;
        if (!owned) lines.push_back(l);
    }
    own.lines = std::move(lines);
}

bool InstanceEngine::SaveSettings(const char* path) const {
    if (path == nullptr || *path == '\0') return false;
    // The file's other sections and keys (parameters, devices, other writers) stay as they are.
    SettingsMap map;
    SettingsMap::ReadFile(path, map);
    WriteSettings(map);
    // Written next to the file and renamed over it, so that a crash never leaves half a file.
    return write_file_safely(path, map.Format(), false);
}

bool InstanceEngine::LoadSettings(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    SettingsMap map;
    if (!SettingsMap::ReadFile(path, map)) return false;
    for (const SettingsSection& section : map.Sections())
        for (const SettingsLine& line : section.lines) {
            const std::string& key = line.key;
            const std::string& value = line.value;
            const char* b = value.data();
            const char* e = b + value.size();
            if (key == "WebserverEnable") {
                int v = 0;
                if (std::from_chars(b, e, v).ec == std::errc()) webserver_enable.store(v != 0);
            } else if (key == "WebserverPort") {
                int v = 0;
                if (std::from_chars(b, e, v).ec == std::errc() && v > 0 && v < 65536) webserver_port.store(v);
            } else if (key == "WebserverWhitelist") {
                SetWhitelist(value);
            } else if (key == "MessageHost") {
                SetMessageHost(value);
            } else if (key == "GuiFrameRate") {
                float v = 0;
                if (std::from_chars(b, e, v).ec == std::errc()) gui_frame_rate.store(v);
            } else if (key == "InstanceName") {
                SetInstanceName(value);
            } else if (key == kLowLatencyOutputKey) {
                int v = 0;
                if (std::from_chars(b, e, v).ec == std::errc()) lqll_enabled.store(v != 0);
            } else if (key == kLowLatencyBlockKey) {
                // The option list holds 7 (128 frames) and 8 (256 frames).
                int v = 0;
                if (std::from_chars(b, e, v).ec == std::errc() && (v == 7 || v == 8)) lqll_block_size.store(v);
            } else if (key == kLowLatencyThreadsKey) {
                int v = 0;
                if (std::from_chars(b, e, v).ec == std::errc() && v >= 1 && v <= 3) lqll_threads.store(v);
            }
        }
    return true;
}

// ---- model ----

namespace {
std::atomic<bool> engine_creation{true};
}  // namespace

void ModelServices::SetEngineCreation(bool enabled) { engine_creation.store(enabled); }

bool ModelServices::EngineCreation() { return engine_creation.load(); }

ModelServices::ModelServices(int instance_, QuitCallback quit_, const InstanceDescriptor* descriptor,
                             ShowCallback show_)
    : instance(instance_),
      quit(std::move(quit_)),
      show_window(std::move(show_)),
      engine(new InstanceEngine(instance_)),
      registry(std::make_unique<Model>()) {
    registry->SetQuitHandler([this] { RequestQuit(); });
    // The user presets live in ".presets/" next to the instance's settings file.
    const std::string settings = engine->SettingsPath();
    const size_t slash = settings.find_last_of('/');
    registry->SetPresetFolder((slash == std::string::npos ? std::string(".") : settings.substr(0, slash)) + "/.presets");
    // The engine's class brings its own 64-byte aligned allocation.
    if (descriptor && engine_creation.load()) common = new ModelCommon(registry.get(), descriptor);
    // The tree is declared once the engine exists: engine initial values come from it.
    if (common) {
        ParSet* set = registry->GetParSet();
        set->AttachEngine(common);
        set->startup = startup_flags();
        build_parameter_tree(*set);
        // The output items are in place (outside VLK mode): the routing update may store.
        set->outputRoutingRequested = set->startup.vlk ? 0 : 1;
        set->ApplyUserRights();
        autosave = std::make_unique<ModelAutoSave>(*registry, [this] { return SaveSettings(engine->SettingsPath()); });
        autosave->Start(0);
    }
}

ParSet* ModelServices::GetParSet() { return registry ? registry->GetParSet() : nullptr; }

Param* ModelServices::FindParam(int id) {
    ParSet* set = GetParSet();
    return set ? set->GetParam(id) : nullptr;
}

ModelServices::~ModelServices() {
    StopThreads();
    // The engine goes before the parts of the model it points at.
    delete common;
    common = nullptr;
    delete engine;
}

void ModelServices::StopThreads() {
    threads_stopped.store(true);
    // The autosave first: a change still waiting is written while the engine stands; then the
    // last update cycle.
    if (autosave) {
        autosave->Stop();
        autosave.reset();
        if (common) registry->UpdateParSet();
    }
    if (!common) return;
    // Feed side first: the main framework's workers and collect thread, then the low-latency
    // framework's (the engine's destructor stops them again, which does nothing more).
    if (common->frameworkB) common->frameworkB->Stop();
    if (common->frameworkA) {
        common->frameworkA->Stop();
        common->frameworkA->StopLowLatency();
    }
    // Then the engine goes, at the quit: its remaining threads (the RDS synchronisation) end
    // while the thread registry and the shared transform tables still exist, which is no longer
    // so when the process's static objects are destroyed.
    delete common;
    common = nullptr;
}

bool ModelServices::LoadSettingsWithOverride(const char* path) { return engine->LoadSettings(path); }

bool ModelServices::SaveSettings(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    SettingsMap map;
    ParSet* set = GetParSet();
    if (set) {
        set->WriteSettings(map, false, ID_SAVE_TOTALINI);
        write_io_device_settings(set, map);
    }
    engine->WriteSettings(map);
    SettingsMap old;
    if (SettingsMap::ReadFile(path, old)) keep_foreign_lines(map, old);
    return SaveSettingsFile(path, map);
}

void ModelServices::RefreshFromEngine() {
    ParSet* set = GetParSet();
    if (!common || !set) return;
    set->LoadFromEngine();
    set->UpdateVisibility();
}

namespace {

int32_t scope_id(SettingsScope scope) {
    switch (scope) {
        case SettingsScope::Audio: return ID_SAVE_AUDIO;
        case SettingsScope::Repair: return ID_SAVE_REPAIR;
        case SettingsScope::AudioFm: return ID_SAVE_AUDIOFM;
        case SettingsScope::TotalIni: break;
    }
    return ID_SAVE_TOTALINI;
}

}  // namespace

int ModelServices::LoadKzs(const std::string& path_or_preset, SettingsScope scope) {
    bool loaded = engine->LoadSettings(path_or_preset.c_str());
    if (ParSet* set = GetParSet(); set && common)
        loaded = ::LoadKzs(set, 0, path_or_preset.c_str(), scope_id(scope), TwoByteFlags{}, -1) == kLoadDone || loaded;
    {
        std::lock_guard<std::mutex> lock(mutex);
        last_loaded = path_or_preset;
        last_scope = scope;
    }
    load_count.fetch_add(1);
    return loaded ? 1 : 0;
}

std::string ModelServices::LastLoaded() const {
    std::lock_guard<std::mutex> lock(mutex);
    return last_loaded;
}

SettingsScope ModelServices::LastScope() const {
    std::lock_guard<std::mutex> lock(mutex);
    return last_scope;
}

void ModelServices::RequestQuit() {
    if (quit) quit();
}

void ModelServices::Show(bool show) {
    if (show_window) show_window(show);
    engine->window_visible.store(show);
}

void ModelServices::SetInstanceNameParam(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    instance_name_param = name;
}

std::string ModelServices::InstanceNameParam() const {
    std::lock_guard<std::mutex> lock(mutex);
    return instance_name_param;
}

void ModelServices::SetNoticeMessage(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    notice_message = text;
}

std::string ModelServices::NoticeMessage() const {
    std::lock_guard<std::mutex> lock(mutex);
    return notice_message;
}

void ModelServices::UpdateLoadFigures(Common*) { load_figure_updates.fetch_add(1); }

void ModelServices::UpdateOutputRouting(Common* c) {
    output_routing_updates.fetch_add(1);
    ParSet* set = GetParSet();
    if (!set || !c || set->GetEngine() != c) return;
    auto lock = set->LockWalks();
    set->UpdateOutputRouting(-1);
}
