#pragma once
// The settings model and the engine values as the application shell uses them: the instance's
// settings file, the values that steer the network services, the scheduler and the window,
// the frameworks' hooks of the input queue, and the instance parameters that the main loop
// keeps in step. One object per instance, built by the application when it loads settings.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_registry.h"
#include "engine/multiplex/codec_feed.h"
#include "fmrds/uecp_config.h"
#include "settings/settings_read.h"

class Common;
class Model;
class ModelAutoSave;
class Param;
class ParSet;
class QuillexBridge;
class RdsSettings;
class SettingsMap;
enum class SettingsFileState;
struct InstanceDescriptor;

// Scopes into which a settings file is loaded.
enum class SettingsScope { Audio, Repair, AudioFm, TotalIni };

// The weekly preset schedule: entries start at a time of the week (seconds from Monday 00:00,
// local time) and name a preset.
class PresetSchedule {
public:
    struct Entry {
        int32_t start_seconds;
        std::string preset;
    };
    std::atomic<bool> enabled{false};
    std::atomic<bool> total_scope{false};  // load into the whole settings, else audio and FM

    void SetEntries(std::vector<Entry> entries);
    // The preset of the entry with the latest start not after now; false when there is none.
    bool CurrentPreset(time_t now, std::string& preset, int& index) const;

    std::atomic<int> last_load_result{0};
    std::atomic<int> current_entry{-1};

private:
    mutable std::mutex mutex;
    std::vector<Entry> entries;
};

// Seconds since Monday 00:00 local time.
int32_t seconds_into_week(time_t now);

// The engine values that the application shell reads and the hooks it calls.
class InstanceEngine {
public:
    explicit InstanceEngine(int instance);
    virtual ~InstanceEngine();
    InstanceEngine(const InstanceEngine&) = delete;
    InstanceEngine& operator=(const InstanceEngine&) = delete;

    const char* SettingsPath() const { return settings_path; }
    std::atomic<bool> save_on_close{false};
    std::atomic<bool> first_start{false};
    // Frames per second of the window (the "Framerate" item's value, 1 to 60).
    std::atomic<float> gui_frame_rate{60.0f};
    std::atomic<bool> window_visible{false};

    std::string InstanceName() const;
    void SetInstanceName(const std::string& name);  // at most 31 characters are kept

    CpuAffinitySetting affinity_server, affinity_gui, affinity_input, affinity_recombine;

    // Web server.
    std::atomic<bool> webserver_enable{false};
    std::atomic<int> webserver_port{8080};
    std::string Whitelist() const;
    void SetWhitelist(const std::string& text);

    // Host of the notice fetched at start with a window; empty: nothing is fetched.
    std::string MessageHost() const;
    void SetMessageHost(const std::string& host);

    // FM and RDS.
    std::atomic<bool> fm_enabled{false};
    std::atomic<bool> fm_rds_encoder{false};
    UecpConfig rds_remote;
    // Remote-control slots 1 to 3 may run. No setting restricts the extra slots, so they stand
    // allowed; the gate stays for callers that close them.
    std::atomic<bool> rds_extra_slots_allowed{true};
    RdsSettings* rds_settings = nullptr;                // the live RDS encoder's settings, when any
    // Puts the stored RDS values back into the live encoder.
    virtual void ReapplyStoredRds();
    std::atomic<int> rds_restores{0};

    // Scheduler and watched settings file.
    PresetSchedule schedule;
    std::atomic<bool> poll_file_enabled{false};
    std::atomic<bool> poll_file_total_scope{false};
    std::string PollFileName() const;
    void SetPollFileName(const std::string& name);

    // The codec's settings bridge (the codec link); null when the engine has none.
    QuillexBridge* codec_bridge = nullptr;

    // The low-latency output (setting "ScLqEnab"): the engine's low-latency path plays to the
    // low-latency output route while it is on.
    std::atomic<bool> lqll_enabled{false};
    // Its frame as the FFT order (setting "LQLLLate": 7 = 128 frames, 8 = 256) and its worker
    // threads (the "CPU threads LQLL" item's value: 1 to 3).
    std::atomic<int> lqll_block_size{7};
    std::atomic<int> lqll_threads{1};

    // Frameworks: the per-block feed and the low-latency feed.
    virtual void FeedBlock(float* samples, bool block_start, int frames, const float* side, float rate);
    virtual void ProcessLowLatency(bool block_start, float sample, float second, float rate);
    std::atomic<int> output_alignment{0};
    std::atomic<int64_t> frames_fed{0};
    std::atomic<int64_t> low_latency_samples{0};

    // Writes the settings file (the "C" number format); false when it cannot be written.
    bool SaveSettings(const char* path) const;
    // Puts this object's keys into the section "[Orlavex]" of map, ahead of the section's other
    // lines, replacing their old lines. The keys in itemKeys belong to items of the parameter
    // tree (web server, low-latency output, frame rate, low-latency threads), which write them
    // in their own sections: they are left out here and their old lines in "[Orlavex]" dropped.
    void WriteSettings(SettingsMap& map, const std::vector<std::string>& itemKeys = {}) const;
    // Reads a settings file; false when there is none or it cannot be read.
    bool LoadSettings(const char* path);
    // The keys of "[Orlavex]" that the parameter tree's items took over (web server,
    // low-latency output, frame rate and low-latency threads): files of the earlier form still
    // hold them there.
    static constexpr const char* kWebserverEnableKey = "WebserverEnable";
    static constexpr const char* kWebserverPortKey = "WebserverPort";
    static constexpr const char* kWebserverWhitelistKey = "WebserverWhitelist";
    static constexpr const char* kLowLatencyOutputKey = "ScLqEnab";
    static constexpr const char* kLowLatencyBlockKey = "LQLLLate";
    static constexpr const char* kFrameRateKey = "GuiFrameRate";
    static constexpr const char* kLowLatencyThreadsKey = "GloLTHRD";
    // Reads this object's keys from a settings file's map: the first line of each key in
    // "[Orlavex]" (or, in files of earlier versions, in "[Settings]" or before any section),
    // each value within its bounds (reported once per key otherwise).
    void LoadSettings(const SettingsMap& map);

private:
    // Says once per key that its value was outside its bounds and which value it keeps.
    void ReportBounds(const char* key, const std::string& text, const std::string& taken);
    char settings_path[512] = {};
    mutable std::mutex text_mutex;
    std::vector<std::string> bounds_reported;  // keys whose value was said to be out of bounds
    std::string instance_name;
    std::string whitelist;
    std::string message_host;
    std::string poll_file_name;
};

class ModelServices {
public:
    using QuitCallback = std::function<void()>;
    // Tells the application whether the instance's window is meant to be visible.
    using ShowCallback = std::function<void(bool)>;
    // With a descriptor the model creates the instance's engine (64-byte aligned) and owns it;
    // without one (or while engine creation is switched off) it runs on the engine values only.
    ModelServices(int instance, QuitCallback quit, const InstanceDescriptor* descriptor = nullptr,
                  ShowCallback show = {});
    ~ModelServices();
    ModelServices(const ModelServices&) = delete;
    ModelServices& operator=(const ModelServices&) = delete;

    InstanceEngine* GetEngine() { return engine; }
    // The instance's engine; null when the model was made without one or after StopThreads.
    Common* GetCommon() { return common; }
    // Whether models made with a descriptor create the engine (on by default; tests that do not
    // need the engine switch it off to stay fast). Read when a model is made.
    static void SetEngineCreation(bool enabled);
    static bool EngineCreation();
    // The settings model with the parameter registry.
    Model* GetRegistryModel() { return registry.get(); }
    ParSet* GetParSet();
    // The parameter of an identifier; null when none is declared under it.
    Param* FindParam(int id);

    // Stops the model's threads and shuts the engine down: its framework workers and collect
    // threads stop, then the engine is freed (GetCommon is null afterwards). Callers detach the
    // engine from the audio path first.
    void StopThreads();
    bool ThreadsStopped() const { return threads_stopped.load(); }

    // Reads the instance's settings file into map (its path: readPath) and tells how it was
    // found. A file that is there but is no readable settings file (no permission, a folder, not
    // text) is never written over: the instance says so on standard error and in the last-error
    // text, and from then on saves to "<settings file>.fallback" beside it, reading that file
    // instead when it holds settings. Read means map holds what was read.
    SettingsFileState ReadInstanceSettings(SettingsMap& map, std::string& readPath);
    // Where the instance's settings are saved: the settings file, or its fallback.
    std::string SettingsSavePath() const;
    // Writes the whole settings file in one safe save: every saved item of the parameter tree,
    // the sound-device items, the engine's own keys, and the old file's lines that none of them
    // owns. False when the file cannot be written (the old file stays); a file at the path that
    // is no readable settings file is never replaced.
    bool SaveSettings(const char* path);
    // The same to SettingsSavePath().
    bool SaveSettings();
    // Loads a settings file or preset into a scope (the parameter tree's items of the scope and
    // the engine's own keys); 1 when it was loaded, 0 otherwise. Read as a preset (the watched
    // file, a scheduled preset), it leaves the items kept out of presets as they are: the
    // account (password protection, the stored password) changes only with the instance's own
    // settings file.
    int LoadKzs(const std::string& path_or_preset, SettingsScope scope,
                SettingsRead read = SettingsRead::Preset);
    // Loads a built-in preset (by its file name) into a scope whole or not at all: when it is not
    // built in, has no "[Preset info]" header, fails to apply or holds a line that no reader of
    // the scope takes, the scope's items get their plain defaults back and the failure is said
    // once, on standard error and in the last-error text. True when it was loaded.
    bool LoadBuiltinPreset(const std::string& name, SettingsScope scope);
    // The same with the preset's text given (null: no such preset).
    bool LoadPresetText(const std::string& name, const char* text, SettingsScope scope);
    // After a settings file was read into the engine values and the tree: the items that stand
    // for engine values (web server, low-latency output, frame rate, low-latency threads) and
    // the values agree. An item whose own line is in map gives its value to the engine value;
    // otherwise the engine value (read from the file's "[Orlavex]" key of the earlier form, or
    // the start value) becomes the item's, and the engine value then holds what the item took
    // within its own bounds.
    void JoinInstanceItems(const SettingsMap& map);
    // The model's periodic update: an item of those changed since is carried into the engine value.
    void CarryInstanceItems();
    // The changed flag scope the carrying takes (no view and no section statement reads it).
    static constexpr int kInstanceItemScope = 30;
    // The "Model AutoSave" thread: started with the parameter tree, it writes the instance's
    // settings file a minute after the last change and at the stop; null without a tree.
    ModelAutoSave* AutoSave() { return autosave.get(); }
    int LoadCount() const { return load_count.load(); }
    std::string LastLoaded() const;
    SettingsScope LastScope() const;

    // Passes 5 and 3: the items take the engine's values.
    void RefreshFromEngine();
    // The quit callback (closing the window, a quit signal).
    void RequestQuit();
    // Shows or hides the instance's window: the engine's flag and the show callback.
    void Show(bool show);

    // PARAM_INSTANCE_VISIBLE_0 and PARAM_INSTANCE_NAME_0.
    void SetInstanceVisibleParam(bool visible) { instance_visible.store(visible); }
    bool InstanceVisibleParam() const { return instance_visible.load(); }
    void SetInstanceNameParam(const std::string& name);
    std::string InstanceNameParam() const;

    // ---- requests of the engine's audio path, carried out on the main loop (engineentry) ----
    // Load and latency figures from the engine's counters (least form: counts the updates).
    void UpdateLoadFigures(Common* engine);
    // Recombines the engine's separate FM processing switch from the settings (the parameter
    // set's output-routing update, under the model's action mutex) and counts the updates.
    void UpdateOutputRouting(Common* engine);
    // What the main chain hands the codec (every main-loop pass): a status line on standard
    // output when that changes, and the codec page's text of why it sends nothing.
    void UpdateCodecFeed(Common* engine);
    int LoadFigureUpdates() const { return load_figure_updates.load(); }
    int OutputRoutingUpdates() const { return output_routing_updates.load(); }

    // The message of the new-version popup.
    void SetNoticeMessage(const std::string& text);
    std::string NoticeMessage() const;

private:
    int instance;
    QuitCallback quit;
    ShowCallback show_window;
    InstanceEngine* engine = nullptr;
    std::unique_ptr<Model> registry;
    // Made after the registry and deleted before it: the engine keeps a pointer to the model.
    Common* common = nullptr;
    std::unique_ptr<ModelAutoSave> autosave;
    std::atomic<bool> threads_stopped{false};
    std::atomic<int> load_count{0};
    std::atomic<bool> instance_visible{false};
    std::atomic<int> load_figure_updates{0};
    std::atomic<int> output_routing_updates{0};
    CodecFeedWatch codec_feed;  // main loop
    mutable std::mutex mutex;
    std::string last_loaded;
    SettingsScope last_scope = SettingsScope::Audio;
    std::string instance_name_param;
    std::string notice_message;
    std::string save_path;  // empty: the settings file
};
