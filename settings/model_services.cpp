#include "settings/model_services.h"

#include "audio_io/aoip/stream_announcement_listener.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "codec/control/quillex_bridge.h"
#include "platform/cpu.h"
#include "platform/program_paths.h"
#include "engine/instance/common.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "settings/declarations/parameter_tree.h"
#include "params/param_ids.h"
#include "settings/autosave.h"
#include "settings/files/builtin_presets.h"
#include "settings/files/settings_file.h"
#include "settings/files/settings_map.h"
#include "engine/instance/instance_descriptor.h"
#include "fmrds/rds_settings.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "params/number_text.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_string.h"
#include "params/param.h"
#include "params/value_param.h"
#include "settings/sync/section_walk.h"
#include "platform/thread_failure.h"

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

constexpr const char* kLowLatencyThreadsKey = InstanceEngine::kLowLatencyThreadsKey;
constexpr const char* kFrameRateKey = InstanceEngine::kFrameRateKey;
constexpr const char* kLowLatencyOutputKey = InstanceEngine::kLowLatencyOutputKey;
constexpr const char* kLowLatencyBlockKey = InstanceEngine::kLowLatencyBlockKey;

std::string int_text(long long v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

void InstanceEngine::WriteSettings(SettingsMap& map, const std::vector<std::string>& itemKeys) const {
    // This writer owns its keys of "[Orlavex]"; the section's other lines stay after them.
    SettingsSection& own = map.Section("Orlavex");
    const std::pair<std::string, std::string> values[] = {
        {kWebserverEnableKey, int_text(webserver_enable.load() ? 1 : 0)},
        {kWebserverPortKey, int_text(webserver_port.load())},
        {kWebserverWhitelistKey, Whitelist()},
        {kLowLatencyOutputKey, int_text(lqll_enabled.load() ? 1 : 0)},
        {kLowLatencyBlockKey, int_text(lqll_block_size.load())},
        {"MessageHost", MessageHost()},
        {kFrameRateKey, float_text(gui_frame_rate.load())},
        {"InstanceName", InstanceName()},
        {kLowLatencyThreadsKey, int_text(lqll_threads.load())},
    };
    const auto item_key = [&](const std::string& key) {
        return std::find(itemKeys.begin(), itemKeys.end(), key) != itemKeys.end();
    };
    std::vector<SettingsLine> lines;
    for (const auto& [key, value] : values)
        if (!item_key(key)) lines.push_back({key, value});
    for (const SettingsLine& l : own.lines) {
        bool owned = item_key(l.key);
        for (const auto& v : values) owned = owned || v.first == l.key;
        if (!owned) lines.push_back(l);
    }
    own.lines = std::move(lines);
}

bool InstanceEngine::SaveSettings(const char* path) const {
    if (path == nullptr || *path == '\0') return false;
    // The file's other sections and keys (parameters, devices, other writers) stay as they are.
    SettingsMap map;
    const SettingsFileState state = SettingsMap::ReadFile(path, map, nullptr);
    // A file that is there but no readable settings file is not this writer's to replace.
    if (state != SettingsFileState::Read && state != SettingsFileState::Absent) return false;
    WriteSettings(map);
    // Written next to the file and renamed over it, so that a crash never leaves half a file.
    return write_file_safely(path, map.Format(), false, true);
}

bool InstanceEngine::LoadSettings(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    SettingsMap map;
    if (!SettingsMap::ReadFile(path, map)) return false;
    LoadSettings(map);
    return true;
}

namespace {

// Reads one key of the instance's own: the first line of the key in its section (or where
// files of earlier versions kept it); null when there is none.
const std::string* instance_value(const SettingsMap& map, const char* key) {
    for (const char* section : {"Orlavex", "Settings", ""})
        if (const std::string* v = map.Find(section, key)) return v;
    return nullptr;
}

// Reads one integer of a key's value (blanks before it allowed); false when it holds none.
bool leading_int(const std::string& v, int& x) {
    const char* b = v.data();
    const char* e = b + v.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    return std::from_chars(b, e, x).ec == std::errc();
}

// The window's frame rate: the range and start value of its item ("Framerate"), which the key
// of the earlier form stands for (the window itself could run from 0.5 to 250 frames a second).
constexpr float kFrameRateLow = 1.0f, kFrameRateHigh = 60.0f, kFrameRateDefault = 60.0f;

// A frame rate within that range; a value that is not finite gives `otherwise`.
float bounded_frame_rate(float x, float otherwise) {
    return std::isfinite(x) ? std::clamp(x, kFrameRateLow, kFrameRateHigh) : otherwise;
}

}  // namespace

void InstanceEngine::ReportBounds(const char* key, const std::string& text, const std::string& taken) {
    {
        std::lock_guard<std::mutex> lock(text_mutex);
        if (std::find(bounds_reported.begin(), bounds_reported.end(), key) != bounds_reported.end()) return;
        bounds_reported.emplace_back(key);
    }
    report_setting_bounds("Orlavex", key, text.c_str(), taken.c_str());
}

void InstanceEngine::LoadSettings(const SettingsMap& map) {
    // An integer key within [lo, hi]; anything else keeps the current value and is said.
    auto read_int_key = [&](const char* key, int lo, int hi, std::atomic<int>& target) {
        const std::string* v = instance_value(map, key);
        if (!v) return;
        int x = 0;
        if (leading_int(*v, x) && x >= lo && x <= hi)
            target.store(x);
        else
            ReportBounds(key, *v, int_text(target.load()));
    };
    auto read_switch_key = [&](const char* key, std::atomic<bool>& target) {
        const std::string* v = instance_value(map, key);
        if (!v) return;
        int x = 0;
        if (leading_int(*v, x))
            target.store(x != 0);
        else
            ReportBounds(key, *v, int_text(target.load() ? 1 : 0));
    };
    read_switch_key(kWebserverEnableKey, webserver_enable);
    read_int_key(kWebserverPortKey, 1, 65535, webserver_port);
    if (const std::string* v = instance_value(map, kWebserverWhitelistKey)) SetWhitelist(*v);
    if (const std::string* v = instance_value(map, "MessageHost")) SetMessageHost(*v);
    if (const std::string* v = instance_value(map, kFrameRateKey)) {
        const float x = parse_leading_float(v->c_str());
        const float bounded = bounded_frame_rate(x, kFrameRateDefault);
        gui_frame_rate.store(bounded);
        if (!(bounded == x)) ReportBounds(kFrameRateKey, *v, float_text(bounded));
    }
    if (const std::string* v = instance_value(map, "InstanceName")) SetInstanceName(*v);
    read_switch_key(kLowLatencyOutputKey, lqll_enabled);
    // The option list holds 7 (128 frames) and 8 (256 frames).
    read_int_key(kLowLatencyBlockKey, 7, 8, lqll_block_size);
    read_int_key(kLowLatencyThreadsKey, 1, 3, lqll_threads);
}

namespace {

// The items that stand for engine values of the instance.
struct InstanceItem {
    int32_t id;
    // The key in "[Orlavex]" that held the value before the item did.
    const char* earlierKey;
    // The engine value into the item, and the item's value into the engine.
    void (*toItem)(InstanceEngine& e, Param& item);
    void (*toEngine)(InstanceEngine& e, Param& item);
};
const InstanceItem kInstanceItems[] = {
    {PARAM_WebserverEnable, InstanceEngine::kWebserverEnableKey,
     [](InstanceEngine& e, Param& p) { static_cast<PBool&>(p).SetValue(e.webserver_enable.load()); },
     [](InstanceEngine& e, Param& p) { e.webserver_enable.store(get_current_bool_value(&p)); }},
    {PARAM_WebserverPort, InstanceEngine::kWebserverPortKey, [](InstanceEngine& e, Param& p) { static_cast<PInt&>(p).SetValue(e.webserver_port.load()); },
     [](InstanceEngine& e, Param& p) {
         // A port out of reach keeps the one in use.
         const int64_t port = static_cast<PInt&>(p).GetValue(kValueCurrent);
         if (port >= 1 && port <= 65535) e.webserver_port.store(static_cast<int>(port));
     }},
    {PARAM_WebServer_Whitelist, InstanceEngine::kWebserverWhitelistKey,
     [](InstanceEngine& e, Param& p) { static_cast<PString&>(p).SetValue(e.Whitelist().c_str()); },
     [](InstanceEngine& e, Param& p) {
         const char* text = static_cast<PString&>(p).GetText(0);
         e.SetWhitelist(text ? text : "");
     }},
    {PARAM_LQLL_Enabled, kLowLatencyOutputKey, [](InstanceEngine& e, Param& p) { static_cast<PBool&>(p).SetValue(e.lqll_enabled.load()); },
     [](InstanceEngine& e, Param& p) { e.lqll_enabled.store(get_current_bool_value(&p)); }},
    {PARAM_QualityLatency_BlockSize_LQLL, kLowLatencyBlockKey,
     [](InstanceEngine& e, Param& p) { static_cast<PEnum&>(p).SetValue(e.lqll_block_size.load()); },
     [](InstanceEngine& e, Param& p) {
         const int32_t order = static_cast<PEnum&>(p).GetValue(kValueCurrent);
         if (order == 7 || order == 8) e.lqll_block_size.store(order);
     }},
    // The window's frame rate and the low-latency path's threads; what the item took (within
    // its range) is what the engine value holds.
    {PARAM_Framerate, kFrameRateKey,
     [](InstanceEngine& e, Param& p) {
         auto& rate = static_cast<PFloat&>(p);
         rate.SetValue(e.gui_frame_rate.load());
         e.gui_frame_rate.store(bounded_frame_rate(rate.GetValue(kValueCurrent), kFrameRateDefault));
     },
     [](InstanceEngine& e, Param& p) {
         const float rate = static_cast<PFloat&>(p).GetValue(kValueCurrent);
         e.gui_frame_rate.store(bounded_frame_rate(rate, e.gui_frame_rate.load()));
     }},
    {PARAM_cpu_nof_threads_LQLL, kLowLatencyThreadsKey,
     [](InstanceEngine& e, Param& p) {
         auto& threads = static_cast<PEnum&>(p);
         threads.SetValue(e.lqll_threads.load());
         const int32_t taken = threads.GetValue(kValueCurrent);
         if (taken >= 1 && taken <= 3) e.lqll_threads.store(taken);
     },
     [](InstanceEngine& e, Param& p) {
         const int32_t threads = static_cast<PEnum&>(p).GetValue(kValueCurrent);
         if (threads >= 1 && threads <= 3) e.lqll_threads.store(threads);
     }},
};

}  // namespace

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
    registry->AttachFrameRate(&engine->gui_frame_rate);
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
        // The first instance drives the process's audio-over-IP discovery.
        if (instance == 0) set->announcementListener = &stream_announcement_listener();
        build_parameter_tree(*set);
        // The output items are in place (outside VLK mode): the routing update may store.
        set->outputRoutingRequested = set->startup.vlk ? 0 : 1;
        set->ApplyUserRights();
        // The built-in presets and the user presets stored earlier make the preset library.
        registry->AddBuiltinPresets();
        registry->RescanPresets();
        // The items that stand for engine values carry an operator's change to them (what their
        // declaration marked is no change).
        for (const InstanceItem& i : kInstanceItems)
            if (Param* p = FindParam(i.id)) p->TakeChanged(kInstanceItemScope);
        registry->AddPeriodicHook([this] { CarryInstanceItems(); });
        autosave = std::make_unique<ModelAutoSave>(*registry, [this] { return SaveSettings(); });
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

namespace {

std::string state_words(SettingsFileState state, const std::string& why) {
    switch (state) {
        case SettingsFileState::Unreadable: return "cannot be read (" + why + ")";
        case SettingsFileState::NotAFile: return "is not a regular file (a folder or a device)";
        case SettingsFileState::NotText: return "is not a settings file (it holds control characters or no setting line)";
        default: return "cannot be read";
    }
}

}  // namespace

SettingsFileState ModelServices::ReadInstanceSettings(SettingsMap& map, std::string& readPath) {
    const std::string path = engine->SettingsPath();
    readPath = path;
    std::string why;
    const SettingsFileState state = SettingsMap::ReadFile(path, map, &why);
    if (state == SettingsFileState::Read || state == SettingsFileState::Absent) return state;
    const std::string fallback = path + ".fallback";
    {
        std::lock_guard<std::mutex> lock(mutex);
        save_path = fallback;
    }
    std::string message = "The settings file \"" + path + "\" " + state_words(state, why) + "; it is left as it is";
    SettingsMap saved;
    const bool fallbackRead = SettingsMap::ReadFile(fallback, saved);
    if (fallbackRead) {
        map = std::move(saved);
        readPath = fallback;
        message += ". The settings saved in \"" + fallback + "\" are loaded instead and are saved there";
    } else {
        message += ". The instance starts with factory settings and saves them to \"" + fallback + "\"";
    }
    message += " until it can be read.";
    std::fprintf(stderr, "%s\n", message.c_str());
    record_last_error(message.c_str());
    return fallbackRead ? SettingsFileState::Read : state;
}

std::string ModelServices::SettingsSavePath() const {
    std::lock_guard<std::mutex> lock(mutex);
    return save_path.empty() ? std::string(engine->SettingsPath()) : save_path;
}

bool ModelServices::SaveSettings() { return SaveSettings(SettingsSavePath().c_str()); }

bool ModelServices::SaveSettings(const char* path) {
    if (path == nullptr || *path == '\0') return false;
    SettingsMap old;
    const SettingsFileState state = SettingsMap::ReadFile(path, old, nullptr);
    // What is there and is no readable settings file is the operator's: it is never replaced.
    if (state != SettingsFileState::Read && state != SettingsFileState::Absent) return false;
    SettingsMap map;
    ParSet* set = GetParSet();
    if (set) set->WriteSettings(map, false, ID_SAVE_TOTALINI);
    // The keys whose items the tree holds are written by the items, in their own sections.
    std::vector<std::string> itemKeys;
    for (const InstanceItem& i : kInstanceItems)
        if (FindParam(i.id)) itemKeys.emplace_back(i.earlierKey);
    engine->WriteSettings(map, itemKeys);
    // The earlier form's lines of the items are not carried over: the rewrite holds the new form.
    if (!itemKeys.empty()) engine->WriteSettings(old, itemKeys);
    if (state == SettingsFileState::Read) keep_foreign_lines(map, old);
    // The instance's settings hold its stream key and network settings: its owner's alone.
    return SaveSettingsFile(path, map, true);
}

void ModelServices::RefreshFromEngine() {
    ParSet* set = GetParSet();
    if (!common || !set) return;
    set->RefreshFromEngine();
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

int ModelServices::LoadKzs(const std::string& path_or_preset, SettingsScope scope, SettingsRead read) {
    SettingsMap map;
    const bool loaded = read_settings_source(path_or_preset, map);
    if (loaded) {
        engine->LoadSettings(map);
        // The lines that neither reader takes are told once the tree has read its own.
        if (ParSet* set = GetParSet(); set && common) {
            set->ReadSettings(map, scope_id(scope), read);
            JoinInstanceItems(map);
            // A preset's header describes it; no setting reads it.
            if (const SettingsSection* header = map.FindSection("Preset info"))
                for (const SettingsLine& line : header->lines) map.MarkKnown("Preset info", line.key, SIZE_MAX);
            report_unplaced_lines(path_or_preset, map);
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        last_loaded = path_or_preset;
        last_scope = scope;
    }
    load_count.fetch_add(1);
    return loaded ? 1 : 0;
}

bool ModelServices::LoadBuiltinPreset(const std::string& name, SettingsScope scope) {
    return LoadPresetText(name, builtin_preset_text(name), scope);
}

bool ModelServices::LoadPresetText(const std::string& name, const char* text, SettingsScope scope) {
    ParSet* set = GetParSet();
    // Without a parameter tree there is nothing to load into (and nothing half-loaded).
    if (!set || !common) return false;
    const int32_t id = scope_id(scope);
    std::string why;
    if (!text) {
        why = "it is not built into this program";
    } else {
        SettingsMap map = SettingsMap::Parse(text);
        if (const SettingsSection* header = map.FindSection("Preset info"); !header) {
            why = "it has no [Preset info] header";
        } else {
            // The header describes the preset; no setting reads it.
            for (const SettingsLine& line : header->lines) map.MarkKnown("Preset info", line.key, SIZE_MAX);
            try {
                engine->LoadSettings(map);
                set->ReadSettings(map, id, SettingsRead::Preset);
                JoinInstanceItems(map);
                const std::vector<std::string> unplaced = map.UnplacedLines();
                if (!unplaced.empty()) why = unplaced.front();
            } catch (...) {
                why = "its settings could not be applied";
            }
        }
    }
    if (why.empty()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            last_loaded = name;
            last_scope = scope;
        }
        load_count.fetch_add(1);
        return true;
    }
    // Never a half-loaded scope: what the preset set so far goes back to the plain defaults.
    try {
        set->ResetScope(id, kValueFactory, true);
        set->RunUpdateCycle();
    } catch (...) {
    }
    const std::string message =
        "The built-in preset \"" + name + "\" could not be loaded (" + why + "); its settings keep their plain defaults";
    std::fprintf(stderr, "%s\n", message.c_str());
    record_last_error(message.c_str());
    return false;
}

void ModelServices::JoinInstanceItems(const SettingsMap& map) {
    for (const InstanceItem& i : kInstanceItems) {
        Param* p = FindParam(i.id);
        if (!p || p->SettingValueCount() < 1) continue;
        const char* section = p->GetAltName();
        const char* name = p->GetSettingName(0);
        if (section && name && map.Find(section, name))
            i.toEngine(*engine, *p);
        else
            i.toItem(*engine, *p);
        // What the item holds now is what the engine holds: no change to carry over.
        p->TakeChanged(kInstanceItemScope);
    }
}

void ModelServices::CarryInstanceItems() {
    for (const InstanceItem& i : kInstanceItems)
        if (Param* p = FindParam(i.id); p && p->TakeChanged(kInstanceItemScope)) i.toEngine(*engine, *p);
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

void ModelServices::UpdateCodecFeed(Common* c) {
    if (!c || !c->chainB || !c->settings) return;
    const bool on = c->codecLink && c->codecLink->handle &&
                    std::atomic_ref<uint8_t>(c->settings->codec.encoderEnabled).load(std::memory_order_relaxed) != 0;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::string line = codec_feed.Update(on, c->chainB->codecFeed, int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec);
    if (!line.empty()) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    if (auto* page = dynamic_cast<PString*>(FindParam(NOSAVEPARAM_QLX_FEED_INFO)))
        page->SetValue(codec_feed.PageText().c_str());
}

void ModelServices::UpdateOutputRouting(Common* c) {
    output_routing_updates.fetch_add(1);
    ParSet* set = GetParSet();
    if (!set || !c || set->GetEngine() != c) return;
    auto lock = set->LockWalks();
    set->UpdateOutputRouting(-1);
}
