#pragma once
// Model: the single entry of the interfaces (window, web server, presets) into the settings.
// It owns the parameter registry, collects the parameters changed since the last periodic
// update, refreshes live displays, runs the synchronisation passes after user changes and
// wakes the autosave after every signalled change.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "params/param_owner.h"
#include "params/preset_library.h"
#include "params/scope_flags.h"

class GuiStyleMarks;
class WindowRequests;
class HeadlessWindowRequests;
class Param;
class ParSet;
class PDec;
class PEnum;
struct EnumOption;
class PFloat;
class PHex;
class PPopup;
class PresetDetailsView;
class SublevelSelection;

// The help box popup's texts and the room reserved for them.
struct HelpBoxRecord {
    std::string title;
    std::string message;
    int titleCapacity = 0;
    int messageCapacity = 0;
};

// The window's skin as the skin items set it: five 24-bit colours (title bar, light accent, main
// accent, background, block), the block intensity, and per colour a companion record of 80 bytes
// that the theme fills with the shades it derives from that colour.
struct SkinRecord {
    int64_t colors[5] = {0x1B2F4B, 0xD9E4F2, 0x2F7FD8, 0x10161F, 0xE8A33C};
    float blockIntensity = 0.5f;
    uint8_t companions[5][80] = {};
};
// The window's sizes: seven font sizes in points (tiny, medium, normal, header, page header,
// huge, top bar), spacing, blocks per row (6 = unlimited), zoom and compactness.
struct MetricsRecord {
    float fontSizes[7] = {7.5f, 8.5f, 9.5f, 11.0f, 14.0f, 22.0f, 9.5f};
    float spacing = 4.0f;
    int64_t blocksPerRow = 6;
    float zoom = 1.0f;
    float compactness = 1.0f;
};

class Model : public ParamOwner, public PresetScanner {
public:
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() override;

    ParSet* GetParSet() { return parSet.get(); }
    // The registry's parameter of an identifier and its layout request, for the parameters.
    Param* GetParam(int32_t id) override;
    void NotifyChannelRights(int scope) override;

    // Appends a parameter to the pending-refresh list (the parameter has set its queued flag).
    void AddPendingParam(Param* param) override;
    // Appends a live display to the listener list.
    void AddListenerParam(Param* param) override;
    // A snapshot of the pending list, in queue order.
    std::vector<Param*> PendingParams();
    size_t ListenerCount();

    // Once per GUI frame: runs UpdateParSet when a user changed a setting, refreshes the
    // watched live displays and pushes every pending parameter into its widgets, in the order
    // they were queued.
    void PeriodicUpdate();
    // Work handed over by audio threads through single-writer slots, carried out at the start of
    // every periodic update. Returns an id for RemovePeriodicHook.
    int AddPeriodicHook(std::function<void()> hook) override;
    void RemovePeriodicHook(int id) override;
    // Before a view of a scope (a web request, a redraw) reads the parameters: the scope's
    // display delay (none), the engine's history marks for the scope, and pass 3.
    void prepareParSet(int scope);
    // Clears the settings-changed flag and runs passes 1, 4 and 3.
    void UpdateParSet();
    // Run after every completed update cycle (the application's title update).
    std::function<void()> titleUpdateHook;
    // A button's action: model_run_action on this model.
    void RunAction(int argument, ModelAction action) override;

    // Settings-changed flag: set by every user change, read and cleared by the periodic update.
    void SetSettingsChanged() override { settingsChanged.store(true, std::memory_order_release); }
    bool IsSettingsChanged() const { return settingsChanged.load(std::memory_order_acquire); }

    // Records the pending-change value and wakes the autosave.
    void SignalChange(int value) override;
    void SetPendingChange(int value) override;
    // The autosave's side: waits until a change was signalled (or the timeout passed); true
    // and the value when one was, consuming the signals made so far.
    bool WaitForChangeSignal(std::chrono::milliseconds timeout, int* value = nullptr);
    uint64_t ChangeSignalCount();

    // Shows or hides the popup parameter with that identifier; -1 does nothing; an identifier
    // that no parameter has prints "Popup <name> does not exist".
    void ShowPopup(int id, bool show) override;
    // Requests handed to the popups so far (identifier, show), oldest first.
    std::vector<std::pair<int, bool>> PopupRequests();
    // Popups register themselves at construction: titled ones in the popup list, untitled
    // ones in the warning-entry list.
    void RegisterPopup(PPopup* popup) override;
    void RegisterWarningEntry(PPopup* popup) override;
    std::vector<PPopup*> Popups();
    std::vector<PPopup*> WarningEntries();
    // Copies every popup's remembered choice to or from its linked setting, without copying the
    // lists (the store pass runs it and allocates nothing).
    void MirrorPopupChoices();

    // ---- settings sections ----
    // Resets the parameters of one settings page (the sub-level with that identifier and the
    // pages below it) to their factory values in a scope: every parameter that is section-
    // resettable and included in the scope.
    void ResetSection(int32_t section, int scope) override;
    // Gives the reset, load or save action its option list: the named preset sections, one
    // option per settings page that holds items of presets written under a section name (value
    // the page's identifier, caption the page's caption, name the section's written title), in
    // declaration order. The list is made once the tree is declared and shared by the three
    // actions; every call is counted.
    void BuildSectionCatalogueForPresets(PEnum* action) override;
    int SectionCatalogueBuilds() const { return sectionCatalogueBuilds.load(); }

    // ---- presets ----
    PresetLibrary& Presets() override { return presetLibrary; }
    // The folder of the instance's user presets (".presets/" next to its settings file); a
    // relative preset path is taken from it. Empty: the working folder.
    void SetPresetFolder(const std::string& folder);
    std::string PresetFolder();
    // Loads one section of a preset (a preset-section code or page identifier; with
    // ID_SAVE_SELECTED_SUBLEVELS the selected sections, page by page): the section's scope is
    // reset to its factory values, then the preset's values of that scope are read and the update
    // cycle runs; the entry's load number is raised. False when the preset is not in the library,
    // the code names no scope (or no section is selected) or the file cannot be read (nothing is
    // reset then).
    bool LoadPresetSection(const PresetInfo& preset, int32_t section, int scope) override;
    // Saves the current settings as a new preset from the current-settings record: the file
    // "<name>.kzs" in the preset folder with the header Name, Author, Date (now) and Description,
    // holding the selected sections (none selected: every item of the all-settings scope that is
    // in presets); the library is rescanned, and the new preset becomes the active preset of the
    // categories it holds. False for an empty name, a name that is not a plain file name, or a
    // failed write.
    bool SavePreset(int scope) override;
    // For the scope's selected preset (scope 0: the current entry, when it is the selected
    // one): reads the header of its file and, when name, author or description differ from the
    // entry, rewrites the file with the entry's header (safe save), then marks the presets
    // display changed. A failed read or write rescans the library. The current-settings record
    // has no file: true, nothing written. False for a built-in or unknown preset.
    bool LoadPresetHeader(int scope) override;
    // Deletes a user preset's file and rescans: its entry stays in the library, not present.
    // False for a built-in preset, an entry the library does not hold, or a file that cannot be
    // removed.
    bool DeletePreset(const PresetInfo& preset) override;
    // Rebuilds the library from the preset folder (PresetLibrary::Rescan).
    void RescanPresets() { presetLibrary.Rescan(); }
    // Lists the presets compiled into the program (once) as the library's built-in presets.
    void AddBuiltinPresets();
    // The scanner of the library: every ".kzs" file of the preset folder becomes an entry (an
    // entry of that file already held is updated in place), every user entry is present exactly
    // when its file exists, the list order is worked out again and the presets display is
    // marked changed.
    void ScanPresets(PresetLibrary& library) override;
    // The entry that the details page shows (an entry of the library, or its current-settings
    // record); it becomes scope 0's selected preset. Null clears the slot.
    void SetCurrentPresetEntry(PresetInfo* entry);
    PresetInfo* CurrentPresetEntry();
    // The sections that the next save (SavePreset) or load of ID_SAVE_SELECTED_SUBLEVELS covers,
    // as page identifiers; empty: a save takes all settings. The selection form takes every
    // page that the tree does not leave out.
    void SetSelectedSections(std::vector<int32_t> pages);
    void SetSelectedSections(SublevelSelection& selection);
    std::vector<int32_t> SelectedSections();
    // The window's preset details page (null: none).
    void SetPresetDetailsView(PresetDetailsView* view) { detailsView.store(view, std::memory_order_release); }
    PresetDetailsView* GetPresetDetailsView() const { return detailsView.load(std::memory_order_acquire); }
    void SetSelectedPreset(int scope, const std::string& identifier) override;
    std::string SelectedPreset(int scope);
    // What the preset operations were asked to do, oldest first ("load <id> <section> <scope>").
    std::vector<std::string> PresetLog();

    // ---- actions of the root's buttons and answers ----
    // Clears the recently-used mark of every preset and marks the preset display changed.
    void ClearRecentPresets(int argument);
    // Sets the interface mode back to Expert (3).
    void SetExpertMode(int argument);
    // Switches the two legacy clipper behaviours off, in the items and in the engine at once.
    void UpdateLegacyClipper(int argument);
    // Asks the application to quit, through the handler it set (none: nothing happens).
    void RequestClose(int argument);
    // The band questions' answers: the block group's bands again, with the default band
    // frequencies or keeping the current ones (ParSet::ResetBlockGroup).
    template <int Group, bool LoadDefaults>
    void ResetBandsOf(int) {
        ResetBandsOfGroup(Group, LoadDefaults);
    }
    void ResetBandsOfGroup(int group, bool loadDefaults);
    // The preset buttons that open a window's dialog: the preset selector's list refreshed, then
    // the import queued on the modal thread; the two exports queued.
    void ImportPresetFromFile(int argument);
    void ExportCurrentSettingsToFile(int argument);
    void ExportPresetToFile(int argument);
    // About shows the page registered for it; Help and Download open the makers' pages in the
    // desktop's browser.
    void ShowAbout(int argument);
    void OpenHelpPage(int argument);
    void OpenDownloadPage(int argument);
    // What the settings ask of the window; null goes back to the requests of a program without
    // one. The object must outlive its registration.
    void SetWindowRequests(WindowRequests* requests);
    WindowRequests& GetWindowRequests();
    // The update notification's byte (PARAM_SHOW_NEWVERSION mirrors it): the warning bar's
    // new-version entry shows only while it is set. Never saved.
    bool ShowNewVersion() const { return SHOW_NEWVERSION.load(std::memory_order_relaxed) != 0; }
    void SetShowNewVersion(bool on) { SHOW_NEWVERSION.store(on ? 1 : 0, std::memory_order_relaxed); }
    // The access level that displays tracking it depend on: the interface mode (PARAM_OperatingMode).
    int32_t GetAccessLevel() override;
    void SetQuitHandler(std::function<void()> handler);
    // ---- actions of the configuration section's buttons (the argument is the pressing view) ----
    // Opens the program's home page with the desktop's URL opener.
    void OpenHomePage(int argument);
    // The about page's two link actions: the maker's pages on two social networks.
    void OpenSocialPage1(int argument);
    void OpenSocialPage2(int argument);
    // The addresses those actions open (network 0 or 1); empty by default, and an empty address
    // opens nothing.
    void SetSocialPageAddress(int network, const std::string& address);
    std::string SocialPageAddress(int network) const;
    // Writes the current texts to "Export.kzl" in the language folder.
    void ExportLanguageFile(int argument);
    // Resets the band state of the five multiband blocks.
    void ResetMedians(int argument);
    // The view's login: its entered user name and password become the engine's, the view's
    // rights follow, and the entered password is cleared.
    void AcceptUserAccount(int view);
    // Logs the view out.
    void ResetUserAccount(int view);
    // Puts the pending account settings into force when the view proves the admin password.
    void CheckAdminLoginAction(int view);
    // The skin and size records the skin items set (the window reads them when its theme or
    // metrics are marked dirty).
    SkinRecord skin;
    MetricsRecord metrics;
    // Switches continuous learning and the noise reduction off.
    void TurnOffContinuousLearning(int argument);
    // "Clear training data" of the microphone dehummer: both frameworks start learning again and
    // the learned print no longer counts.
    void ClearMicDevovodiTraining(int argument);
    // Clears the group counters of the engine's RDS encoder.
    void ResetRdsGroupCounters(int argument);
    // "Clear training data" of the input dehummer: its learned print is dropped and both
    // frameworks learn again; the dehummer is no longer ready.
    void ClearDevovodiTraining(int argument);
    // Resets the engine's loudness (ITU-R BS.1770) meter.
    void ResetLoudnessMeter(int argument);
    // ---- actions of the I/O section's buttons ----
    // Asks the sound I/O to close and reopen every device.
    void RestartSoundCards(int argument);
    // Derives a stream key from the entered password; a key made becomes the stream key and the
    // password entry is emptied.
    void CodecPasswordToKey(int argument);
    // Offers the entered key to the codec; a key it takes becomes the stream key and the entry is
    // emptied.
    void CodecActivateKey(int argument);
    // Starts the codec's sent bit-rate measurement again.
    void ResetCodecMeasurements(int argument);

    // ---- the window's requests ----
    // Flips the fullscreen setting (the window switches at its next event).
    void ToggleFullscreen();
    // The window was shown or hidden by its user: the window-shown handler hears of it and the
    // GUI-visible flag follows (ApplyPendingSettings clears both and runs the update cycle).
    void MarkEngineSettingsDirty();
    void ApplyPendingSettings();
    bool IsGuiVisible() const { return guiVisible.load(std::memory_order_acquire); }
    void SetWindowShownHandler(std::function<void(bool)> handler);
    // The pages a user slot selected for "export current settings"; SaveSelectedSublevels writes
    // their items to path and forgets the selection.
    void SetSelectedSublevels(int slot, std::vector<int32_t> pages);
    bool SaveSelectedSublevels(const std::string& path, int slot);
    // Writes every setting that presets hold to path (a preset file) for a user slot.
    bool ExportPreset(const std::string& path, int slot);
    // Reads a settings file as a new user preset: its header (Name, Author, Date) filled, the
    // file written into the preset folder, the preset entered in the library and selected.
    // A file without a name in its header is named after `fileName` (the name its sender knew
    // it by; empty: the path's own file name), without its extension.
    // False after "Could not parse preset file" or "Could not export new preset".
    bool ImportPresetFile(const std::string& path, const std::string& fileName = {});

    // ---- password digest ----
    PasswordSalt GetPasswordSalt() override;
    void SetPasswordSalt(const PasswordSalt& salt);

    // True while the window side runs; layout requests are made only then.
    bool IsGuiActive() const override { return guiActive.load(std::memory_order_acquire); }
    void SetGuiActive(bool active) { guiActive.store(active, std::memory_order_release); }
    // The window's client size in 96-dpi units, told at every change of the window's size.
    void SetClientSize(int64_t width96, int64_t height96) {
        clientWidth96.store(width96, std::memory_order_relaxed);
        clientHeight96.store(height96, std::memory_order_relaxed);
    }
    int64_t ClientWidth96() const { return clientWidth96.load(std::memory_order_relaxed); }
    int64_t ClientHeight96() const { return clientHeight96.load(std::memory_order_relaxed); }
    // The window's close button: the user is asked through the close-warning popup (the window
    // stays open).
    void ShowCloseWarning();
    int CloseWarnings() const { return closeWarnings.load(); }
    // The main window was opened as a child of a host's window rather than as a window of
    // its own (the window sets it when it opens).
    bool IsWindowEmbedded() const { return windowEmbedded.load(std::memory_order_acquire); }
    void SetWindowEmbedded(bool embedded) { windowEmbedded.store(embedded, std::memory_order_release); }
    // The engine's processing bypass (its copy of PARAM_Bypass).
    bool IsBypassed() const override { return bypassed.load(std::memory_order_acquire); }
    void SetBypassed(bool flag) { bypassed.store(flag, std::memory_order_release); }

    // Per-scope display delay in seconds.
    float GetDisplayDelay(int scope) const override;
    // The window's frame rate (the "Framerate" item's, as the instance holds it); 60 until a rate
    // is attached.
    float GetScaleFactor() const override;
    void AttachFrameRate(const std::atomic<float>* rate) { frameRate.store(rate, std::memory_order_release); }
    void SetDisplayDelay(int scope, float seconds);

    void SetDisplayedParam(Param* param, bool flag) override;
    Param* GetDisplayedParam() const { return displayedParam.load(); }

    // Fills the help box popup with the parameter's caption (title) and help text (message)
    // and shows it.
    void ShowHelp(Param* param) override;
    // The declared help text of an identifier (help_text).
    const char* HelpText(int32_t id) override;
    // Reserves room in the help box for the parameter's caption and help text (at most 8192
    // characters), so that text fields bound to the help box reserve enough width.
    void SizeHelpBox(Param* param) override;
    HelpBoxRecord GetHelpBox();

    // Serialises the actions that buttons and answers run in the model.
    // Recursive: an action may raise a popup whose remembered answer runs its own action.
    std::recursive_mutex& ActionMutex() { return actionMutex; }

    // Count of parameters that have widgets, incremented by new control links.
    void CountParamWithWidgets() override { paramsWithWidgets.fetch_add(1, std::memory_order_relaxed); }
    int ParamsWithWidgets() const { return paramsWithWidgets.load(std::memory_order_relaxed); }

    // ---- the window's styles ----
    // The float, decimal and hexadecimal parameter of an identifier; null when the registry has
    // none of that class there.
    PFloat* GetFloatParam(int32_t id);
    PDec* GetDecParam(int32_t id);
    PHex* GetHexParam(int32_t id);
    // The window registers its metrics and its theme; the passes mark them dirty through these
    // (either may be null: nothing happens).
    void RegisterMetricsMarks(GuiStyleMarks* marks) { metricsMarks.store(marks, std::memory_order_release); }
    void RegisterThemeMarks(GuiStyleMarks* marks) { themeMarks.store(marks, std::memory_order_release); }
    void MarkMetricsDirty();
    void MarkThemeDirty();
    // The interface setting behind the sliders' minus and plus buttons (shown while it is set;
    // set by default).
    bool GetControlSetting() const { return controlSetting.load(std::memory_order_relaxed); }
    void SetControlSetting(bool on) { controlSetting.store(on, std::memory_order_relaxed); }

    // True while the periodic update pushes pending parameters into their widgets.
    bool IsUpdating() const override { return updating.load(std::memory_order_acquire); }
    bool FirstUpdateDone() const { return firstUpdateDone.load(std::memory_order_acquire); }

private:
    std::atomic<int64_t> clientWidth96{0}, clientHeight96{0};
    std::atomic<int> closeWarnings{0};
    std::unique_ptr<ParSet> parSet;
    std::mutex quitMutex;  // guards quitHandler
    std::function<void()> quitHandler;
    std::unique_ptr<HeadlessWindowRequests> headlessRequests;
    std::atomic<WindowRequests*> windowRequests{nullptr};
    std::atomic<uint8_t> SHOW_NEWVERSION{1};

    std::mutex mutex;  // guards pending
    std::vector<Param*> pending;
    std::mutex listenerMutex;  // guards listeners
    std::vector<Param*> listeners;

    std::atomic<bool> settingsChanged{false};
    std::atomic<bool> controlSetting{true};
    std::atomic<bool> updating{false};
    std::atomic<bool> firstUpdateDone{false};
    std::atomic<bool> guiActive{false};
    std::atomic<bool> guiVisible{false};
    std::mutex windowRequestMutex;  // guards the window-shown handler and selectedSublevels
    std::function<void(bool)> windowShownHandler;
    std::vector<int32_t> selectedSublevels[4];
    std::atomic<bool> windowEmbedded{false};
    std::atomic<bool> bypassed{false};
    std::atomic<int> paramsWithWidgets{0};
    std::atomic<Param*> displayedParam{nullptr};
    std::atomic<GuiStyleMarks*> metricsMarks{nullptr};
    std::atomic<GuiStyleMarks*> themeMarks{nullptr};
    std::atomic<const std::atomic<float>*> frameRate{nullptr};
    std::atomic<float> displayDelay[kScopeCount];

    std::mutex signalMutex;  // guards the autosave signal
    std::condition_variable signalCond;
    int pendingChange = 0;
    uint64_t signalsPosted = 0;
    uint64_t signalsTaken = 0;

    std::mutex hookMutex;  // guards hooks
    std::vector<std::pair<int, std::function<void()>>> hooks;
    int nextHookId = 0;

    mutable std::mutex socialMutex;
    std::string socialPages[2];
    std::mutex popupMutex;
    std::vector<std::pair<int, bool>> popupRequests;

    std::mutex helpMutex;  // guards helpBox
    HelpBoxRecord helpBox;

    std::recursive_mutex actionMutex;

    std::mutex registerMutex;  // guards popups, warningEntries
    std::vector<PPopup*> popups;
    std::vector<PPopup*> warningEntries;
    std::atomic<int> sectionCatalogueBuilds{0};
    std::mutex catalogueMutex;  // guards sectionCatalogue
    // Made once and never changed after, so the actions may keep pointing into it.
    std::shared_ptr<const std::vector<EnumOption>> sectionCatalogue;

    PresetLibrary presetLibrary;
    std::mutex presetLogMutex;  // guards presetLog, selectedPresets, presetFolder
    std::string presetFolder;
    std::vector<std::string> presetLog;
    std::string selectedPresets[kScopeCount];
    PresetInfo* currentEntry = nullptr;      // guarded by presetLogMutex
    std::vector<int32_t> selectedSections;   // guarded by presetLogMutex
    std::atomic<PresetDetailsView*> detailsView{nullptr};
    // Marks the presets display changed for every view.
    void MarkPresetsChanged();
    // The library entry of a scope's selected preset, with the library mutex held by the caller.
    PresetInfo* SelectedEntryLocked(int scope);

    std::mutex saltMutex;
    PasswordSalt passwordSalt;
};

// Takes the action mutex (a failed lock prints "Did not wait for higher level action mutex"
// and goes on), runs the action with the argument, runs Model::UpdateParSet and unlocks. A
// null action does nothing.
void model_run_action(Model* model, int argument, ModelAction action);
