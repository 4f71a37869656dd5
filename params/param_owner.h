#pragma once
// ParamOwner: what a parameter needs of the owner that holds it (the settings model). The
// parameters hand themselves to its refresh lists, flag and signal user changes, reach the
// registry by identifier, raise popups and the help box, read the owner's live states and
// carry the preset commands of web clients to it. The model in settings/ implements it.
#include <cstdint>
#include <functional>
#include <string>

class Model;
class Param;
class PEnum;
class PPopup;
struct PresetInfo;
class PresetLibrary;

// An action that a button runs in the model, with the button's argument. The parameters only
// carry it; the owner runs it (RunAction).
using ModelAction = void (Model::*)(int);

// The two fixed parts of the password digest ("<user><middle><password><tail>"). They are a
// setting because the web pages compute the same digest; the defaults are the values the
// web pages ship with.
struct PasswordSalt {
    std::string middle = "%^~";
    std::string tail = "+7$$";
};

class ParamOwner {
public:
    virtual ~ParamOwner() = default;

    // ---- refresh lists ----
    // Appends a parameter to the pending-refresh list (the parameter has set its queued flag).
    virtual void AddPendingParam(Param* param) = 0;
    // Appends a live display to the listener list.
    virtual void AddListenerParam(Param* param) = 0;
    // Work handed over by audio threads through single-writer slots, carried out at the start
    // of every periodic update. Returns an id for RemovePeriodicHook.
    virtual int AddPeriodicHook(std::function<void()> hook) = 0;
    virtual void RemovePeriodicHook(int id) = 0;
    // True while the periodic update pushes pending parameters into their widgets.
    virtual bool IsUpdating() const = 0;
    // Counts a parameter that has widgets (a new control link).
    virtual void CountParamWithWidgets() = 0;

    // ---- user changes ----
    // Sets the settings-changed flag that the periodic update reads and clears.
    virtual void SetSettingsChanged() = 0;
    // Records the pending-change value and wakes the autosave.
    virtual void SignalChange(int value) = 0;
    // Records the pending-change value without waking the autosave: a display's own state
    // changed, not a setting.
    virtual void SetPendingChange(int value) = 0;
    // Runs a button's action with its argument under the action mutex, then the parameter
    // update; a null action does nothing.
    virtual void RunAction(int argument, ModelAction action) = 0;

    // ---- the registry ----
    // The parameter of an identifier; null when there is none.
    virtual Param* GetParam(int32_t id) = 0;
    // Scope -1 asks every view for a new page layout; a scope, that scope's view group.
    virtual void NotifyChannelRights(int scope) = 0;

    // The access level the shown state of some displays depends on (Param::TrackAccessLevel);
    // 0 for an owner that keeps none.
    virtual int32_t GetAccessLevel() { return 0; }

    // ---- popups and help ----
    // Shows or hides the popup parameter with that identifier; -1 does nothing.
    virtual void ShowPopup(int id, bool show) = 0;
    // Popups register themselves at construction: titled ones in the popup list, untitled
    // ones in the warning-entry list.
    virtual void RegisterPopup(PPopup* popup) = 0;
    virtual void RegisterWarningEntry(PPopup* popup) = 0;
    // The help text of a parameter identifier; "" when it has none.
    virtual const char* HelpText(int32_t id) = 0;
    // Fills the help box with the parameter's caption and help text and shows it.
    virtual void ShowHelp(Param* param) = 0;
    // Reserves room in the help box for the parameter's caption and help text.
    virtual void SizeHelpBox(Param* param) = 0;
    // The parameter shown in the detail display.
    virtual void SetDisplayedParam(Param* param, bool flag) = 0;

    // ---- live states ----
    // True while the window side runs; layout requests are made only then.
    virtual bool IsGuiActive() const = 0;
    // The engine's processing bypass.
    virtual bool IsBypassed() const = 0;
    // Per-scope display delay in seconds.
    virtual float GetDisplayDelay(int scope) const = 0;
    // The window's frames per second, in which the two-channel meters count their flash timers
    // (60 and more count one step per paint). An owner without a window gives 60.
    virtual float GetScaleFactor() const { return 60.0f; }
    // The engine's display flag that selects the slower meter history rate; the scopes then keep
    // a wider margin. An owner without an engine gives false.
    virtual bool UseSlowMeterRate() const { return false; }

    // ---- settings sections and presets ----
    // Resets the settings of one page (and the pages below it) to their factory values in a
    // scope.
    virtual void ResetSection(int32_t section, int scope) = 0;
    // Rebuilds the option list of the reset, load or save action.
    virtual void BuildSectionCatalogueForPresets(PEnum* action) = 0;
    virtual PresetLibrary& Presets() = 0;
    // Loads one section of a preset into a scope; false when the preset is not in the library.
    virtual bool LoadPresetSection(const PresetInfo& preset, int32_t section, int scope) = 0;
    // Saves the current settings as a new preset from the new-preset record.
    virtual bool SavePreset(int scope) = 0;
    // Writes the header (name, author, description) of the scope's selected preset.
    virtual bool LoadPresetHeader(int scope) = 0;
    // Deletes a user preset from the library; built-in presets stay.
    virtual bool DeletePreset(const PresetInfo& preset) = 0;
    virtual void SetSelectedPreset(int scope, const std::string& identifier) = 0;

    // ---- password digest ----
    virtual PasswordSalt GetPasswordSalt() = 0;
};
