#pragma once
// Param: the base of every setting, display, graph, button, heading and page. It holds the
// identity, the labels, the per-scope visibility and change flags through which a change
// reaches every view, and the links to the widgets that show it. Every kind-specific
// behaviour is a virtual operation with an empty or neutral default here.
//
// Threads: the window's event loop, the web workers and the model's threads all read and set
// the state of a parameter, so every flag is an atomic; the widget-link lists and the shown
// labels have a lock each.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "params/param_records.h"
#include "params/scope_flags.h"

class ParamOwner;
class ParamControlBase;
struct WebClient;

// Size of one scope's text slot in the registry's pool, and of its label half.
constexpr int kTextSlotSize = 16386;
constexpr int kLabelSlotSize = 8193;

// Registrable identifiers are 0 to kLastParamId; -1 marks items that are only listed.
constexpr int32_t kLastParamId = 14648;

// Type codes of the parameter classes.
enum ParamTypeCode : int32_t {
    TYPE_DUMMY = 0, TYPE_EMPTY, TYPE_BOOL, TYPE_FLOAT, TYPE_FLOATDB, TYPE_FLOATINVDISP, TYPE_FLOATREV, TYPE_TILT,
    TYPE_INT, TYPE_HEX, TYPE_DEC, TYPE_PRESETS, TYPE_ENUM, TYPE_ENUMACTION, TYPE_ENUMACTION2, TYPE_SUBLEVEL,
    TYPE_STRING, TYPE_PEQ, TYPE_DISPLAYONE, TYPE_DISPLAYTWO, TYPE_DISPLAYDBS, TYPE_WAVE, TYPE_DCWAVE, TYPE_MPX,
    TYPE_PHASEROTATOR, TYPE_AZIMUTH, TYPE_MBBANDS, TYPE_BS412, TYPE_RDS, TYPE_ASIOBUFFERINFO, TYPE_BUTTON,
    TYPE_FMHISS, TYPE_RESAMPLE, TYPE_WARNING, TYPE_WARNINGMINI, TYPE_QUESTION, TYPE_BANDPASSMINI, TYPE_FMMINI,
    TYPE_QUALITYLATENCYMINI, TYPE_SOUNDCARDMINI, TYPE_HR, TYPE_BR, TYPE_BEGIN, TYPE_COPY, TYPE_BOTTOMSWITCH,
    TYPE_RF, TYPE_DISPLAYTEXT, TYPE_PRECLIP, TYPE_SPECTRUM, TYPE_VARNOKKOEKERROR, TYPE_QLXRECEIVER, TYPE_GONIO,
    TYPE_LINK, TYPE_LISTMANAGER,
    TYPE_CODE_COUNT
};

// The web interface's widget kinds.
enum WIDGETTYPE : int32_t {
    OMITTED = 0, WAVE, MPX, RF, PEQ, DISPLAYONE, DISPLAYTWO, SLIDER, BOOL_CHECK, HEX, DEC, STRING, ENUM,
    BOOL_SWITCH, ENUMACTION2, MBBANDS, BUTTON, SPECTRUM, ENUMACTION2A, VARNOKKOEKERROR, QUILLEXRECEIVER, HEADER,
    DISPLAYDBS, LINK, BOOL_STATUS, LISTMANAGER, DCWAVE,
    WIDGETTYPE_COUNT
};

// Name of a type code ("TYPE_FLOAT"); "TYPE_UNKNOWN" outside 0..53.
const char* type_code_name(int32_t typeCode);
// The base table from type code to web kind (codes 3..53; everything else OMITTED).
int32_t web_kind_of_type_code(int32_t typeCode);
// Whether the window shows an item of this type code as a widget in a page: the warnings,
// questions and mini warnings are the frame's, links make no widget, list managers are list
// groups and the remaining codes (headings, breaks, markers, copies) are structure.
bool makes_page_widget(int32_t typeCode);

// Translation keys to translations, read from a language file.
using TranslationMap = std::unordered_map<std::string, std::string>;

// What the parameter and its class know about one web record while it is written.
struct WebUpdateState {
    int32_t id = 0;          // the request word's low 16 bits
    int32_t viewIndex = 0;
    int32_t viewScope = 0;
    int32_t width = 0;       // graph width in columns, stored by the class's HandleWebInput
    int32_t height = 0;
    bool forced = false;
    bool sendSetup = false;
    bool recordWritten = false;
    bool sendUpdate = false;
};

class Param {
public:
    Param(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, const ParamLabels& labels);
    // For items without declared labels: one label "|" (empty caption, empty format).
    Param(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode);
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    // ---- virtual operations, in slot order ----
    virtual ~Param();
    virtual void UpdateViewMembership(int threshold, int level, int rightsMask, const int32_t* rights,
                                      const int32_t* inclusion);
    virtual bool ResetIfUnmodified();
    virtual const char* GetLabelText(int scope, int index);
    virtual bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state);
    virtual void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos);
    virtual void WriteWebSetup(uint16_t* out, int& pos);
    virtual int32_t WebWidgetType();
    virtual void UpdateTextWidth();
    virtual int CaptionLength(int scope);
    virtual bool TakeContentChanged(int scope);
    virtual bool IsContentChanged(int scope);
    virtual bool IsLiveDisplay();
    virtual bool IsStreamingDisplay();
    virtual void RefreshFromEngine(int scope, float displayDelay);
    virtual bool IsSectionResettable();
    virtual bool IsResettable();
    virtual Param* SetResetMode(int mode);
    virtual bool ResetValue(int kind, bool notify);
    virtual bool IsInPresets(bool optionalToo);
    virtual bool IsInPresetScope(bool optionalToo, int scope);
    virtual Param* SetInPresets(bool flag);
    virtual Param* SetInPresetsOptional(bool flag);
    virtual bool IsIncluded(int scope);
    virtual Param* SetIncluded(bool flag);
    virtual Param* MarkValueChanged(int scope);
    virtual bool TakeValueChanged(int scope);
    virtual const char* GetAltName();
    virtual const ParamNames* GetAltNames();
    virtual const ParamNames* GetLongNames();
    virtual int SettingValueCount();
    virtual const char* GetSettingName(int index);
    // The name earlier files wrote value `index` under, when it differs from GetSettingName
    // (several values shared it then); null otherwise.
    virtual const char* GetOlderSettingName(int index);
    virtual bool IsSaved();
    virtual bool IsSavedInScope(int scope);
    virtual Param* SetSaved(bool flag);
    // The settings-file text of a value, formatted into a buffer of the caller's own, so
    // that the autosave, the web workers and the preset writer never share one.
    virtual std::string GetSettingValueText(int index);
    virtual bool SetFromSettingText(int index, const char* text);
    // Whether a settings-file text is a value of this item at all: a number, switch or option it
    // reads whole, finite and not empty. Out-of-range numbers are values (SetFromSettingText
    // bounds them); an empty, unparsable, NaN or infinite text is none, and a reader keeps the
    // item's current value instead. Text items take any text.
    virtual bool TakesSettingText(int index, const char* text);
    // The most characters a text item keeps of a value (longer values are cut); -1 for items
    // that are no texts.
    virtual int SettingTextLimit(int index);
    virtual std::string GetDisplayText();
    virtual const char* GetAltKey();
    virtual bool HasKey();
    virtual const char* GetKey();
    virtual bool IsSkippedInPartialSave();
    virtual Param* SetSkippedInPartialSave(bool flag);
    virtual float GetSliderPosition();
    virtual bool SetSliderPosition(float position);
    virtual Param* MarkContentChanged();
    virtual bool IsAtDefault();

    // ---- change marking and the model's periodic step ----
    // Sets queued and hands the parameter to the model's pending list, once, and only when
    // a widget link was ever made.
    void QueueAtModel();
    void MarkChanged(int scope, int kind);
    // Bytes 0..29 of changed (byte 30 stays) and queue.
    void MarkAllChanged();
    // Bytes 0..30 of changed, queue, change kind 5.
    void MarkChangedAllScopes();
    void UpdateControls();
    void RefreshDisplayIfWatched();
    bool TakeChanged(int scope) { return changed.Take(scope); }
    bool TakeStateChanged(int scope) { return stateChanged.Take(scope); }

    // ---- derived states ----
    // visible and (not deprecated, or shown deprecated, or enabled and not at default).
    bool IsListedNow();
    // In use: for a scope of 0 or more, shown in that scope; then not deprecated, or shown
    // deprecated, or enabled and not at its default. Scope -1 asks for no view.
    bool IsInUse(int scope);
    // overrideShown when active and the deprecated clause hold, else false.
    bool AreWidgetsShownNow();
    // The active value web clients receive: editable and not hidden as deprecated (deprecated-
    // hidden, keep-visible clear, and the access flag clear or the value at its default). The
    // clients' tests of enabled and scope membership come on top (IsWebActiveIn).
    bool IsWebActive();
    bool IsWebActiveIn(int scope);
    // Whether a widget of this parameter is hidden in a scope.
    bool IsHiddenInScope(int scope);
    // Shown although it may be deprecated: for a scope of 0 or more, false while the item is not
    // shown in that scope; then true when it is not hidden as deprecated or is marked to stay
    // visible, and for an item with a value when that value is not at its default. Scope -1
    // asks for no view.
    bool IsShownDespiteDeprecation(int scope);

    // ---- state setters ----
    void SetVisible(bool flag);
    void SetEnabled(bool flag);
    void SetAvailable(bool flag);
    void SetEditable(bool shownFlag, bool changeableFlag);
    void SetDeprecated(bool deprecatedFlag, bool showDeprecatedFlag);
    // Sets the current value of a switch, list or integer item and stores the same value into
    // the engine's copy; true when the item's value changed.
    bool SetValueAndGet(int32_t* engineCopy, int value);
    void TrackBypass();
    void RefreshShown(bool newEnabled);
    // Marks the item as depending on the owner's access level and caches that level; a later
    // RefreshShown that finds another level marks the item's state changed for every view.
    void TrackAccessLevel();
    bool TracksAccessLevel() const { return tracksAccessLevel.load(std::memory_order_relaxed); }
    int32_t CachedAccessLevel() const { return accessLevel.load(std::memory_order_relaxed); }
    void UpdateAfterValueChange(bool listedBefore, bool shownBefore);
    void ResetAndFlagModel(int kind);
    void ShowInDetailDisplay(bool flag);

    // ---- labels and translation ----
    // Label index formatted for the scope, cut at its first '|'; valuePart (when given)
    // receives the text behind the '|' (empty when there is none). Null when no such label.
    const char* GetCaption(int scope, int index, const char** valuePart = nullptr);
    const char* GetLabelValuePart(int scope, int index);
    // Encodes code points as UTF-8 into the scope's slot; stops before a code point that
    // would not fit. Returns the slot.
    const char* StoreUtf8Text(int scope, const std::u32string& text);
    bool GetSearchTexts(int labelIndex, std::string& key, std::string& text);
    void ApplyTranslation(const TranslationMap& map);
    // Copies of the label records (taken under the label lock).
    ParamLabels GetShownLabels();
    const ParamLabels& GetDeclaredLabels() const { return declaredLabels; }

    // ---- web ----
    bool WriteWebRecord(WebClient& client, const int32_t* request, int inputCount, uint16_t* out, int& pos);

    // ---- widget links (used by ParamControlBase) ----
    void AddControl(ParamControlBase* link);
    void AddDependent(ParamControlBase* link);
    void RemoveLink(ParamControlBase* link);
    size_t ControlCount();
    size_t DependentCount();
    // Has the widget of every dependent link re-read its state (a watched parameter changed).
    void UpdateDependentStates();
    // The help entry of a widget's context menu: the model fills its help box with this
    // parameter's caption and help text and shows it. Always true.
    bool OnHelpRequested();

    // The model that holds the parameter, as far as a parameter uses it; null when none does.
    ParamOwner* GetModel() const { return model; }
    char* GetTextPool() const { return textPool; }
    // The scope's text slot, null for a scope outside 0..30.
    char* TextSlot(int scope) const;

    // ---- fields ----
    ParamOwner* const model;
    const int32_t id;
    const int32_t typeCode;
    std::atomic<bool> visible{true};
    std::atomic<bool> translatable{true};
    std::atomic<bool> shown[kScopeCount];
    std::atomic<bool> member[kScopeCount];
    std::atomic<bool> enabled{true};
    std::atomic<bool> bypassed{false};
    std::atomic<bool> tracksBypass{false};

protected:
    const ParamLabels declaredLabels;
    ParamLabels labels;          // guarded by labelsMutex
    std::mutex labelsMutex;

public:
    char* const textPool;
    std::atomic<int32_t> changeKind{0};
    ScopeFlags changed;
    ScopeFlags stateChanged;
    ScopeFlags redraw;
    // Layout of the generated web page; set by the builders during declaration only.
    int32_t webWidth = 100;
    int32_t webHeight = 50;
    int32_t webColumnWidth = 0;
    std::atomic<bool> deprecated{false};
    std::atomic<bool> showDeprecated{false};
    std::atomic<bool> navigable{true};
    std::atomic<bool> active{true};
    std::atomic<bool> activeFollowsRights{false};
    std::atomic<bool> visibleFollowsRights{false};
    // While set, SetVisible leaves the visible flag as it is (a meter whose visibility its own
    // page decides).
    std::atomic<bool> visibilityLocked{false};
    // Set on items that no view lays out (the registry's shared layout items, kept outside the
    // ordered list): a change of their visible flag asks no view to lay itself out again.
    std::atomic<bool> layoutSilent{false};
    std::atomic<bool> tracksAccessLevel{false};
    std::atomic<int32_t> accessLevel{0};
    std::atomic<bool> singleScope{false};
    std::atomic<int32_t> singleScopeIndex{-1};

protected:
    std::vector<ParamControlBase*> controls;    // guarded by linksMutex
    std::vector<ParamControlBase*> dependents;  // guarded by linksMutex
    std::mutex linksMutex;

public:
    std::atomic<bool> queued{false};
    std::atomic<bool> hasControls{false};
    std::atomic<int32_t> liveWatchers{0};
    std::atomic<bool> webSetupPending{false};
    std::atomic<bool> overrideShown{true};
    std::atomic<bool> changeable{true};

protected:
    // The deprecated clause shared by the derived states.
    bool DeprecatedClauseHolds();
    // Copies label index of the shown labels into the scope's slot (the base GetLabelText).
    const char* CopyLabelToSlot(int scope, int index);
};

// Says on standard error that the settings value text of the item `name` in [section] was
// outside the item's bounds and that it took the value `taken` instead.
void report_setting_bounds(const char* section, const char* name, const char* text, const char* taken);

// Caption of label 0 in scope 0, decoded from UTF-8 to code points.
void set_text_to_param_caption(std::u32string& target, Param* param);
// The same caption as the window's texts hold it, one code point per element (empty for no
// parameter).
std::vector<uint32_t> param_caption_code_points(Param* param);
// True when label 0 has no '|' or nothing after it.
bool label_has_empty_format(Param* param);
// True when a printf format takes exactly the same arguments as the reference format
// (the same conversions with the same length modifiers and '*' fields, in order; "%%" is
// text). A format that cannot be parsed, or with a %n the reference lacks, is refused.
bool format_conversions_match(const char* format, const char* reference);
