#pragma once
// ParSet: the registry of every parameter, in declaration order and by identifier. It also
// owns the text-slot pool that the parameters format their labels into, the shared
// declaration records, the per-scope layout flags and rights words, and the translation map.
//
// The list and the by-identifier table are filled by the declaration builders before any
// other thread starts and are read-only afterwards.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <map>
#include <vector>

#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_records.h"
#include "params/scope_flags.h"
// Whole, so that GetModel() converts to the ParamOwner that a parameter's constructor takes.
#include "settings/model.h"
#include "settings/declarations/section_rows.h"
#include "settings/settings_read.h"

class Common;
class PCopy;
class PBr;
class PSubLevel;
class StreamAnnouncementListener;
namespace row_checks {
struct Item;
}
class SettingsMap;
struct IoStatusBlock;
struct PublishedSequence;
struct RateFollowerParams;
struct FollowerStatus;
struct EngineAudioIo;

// A section of the declared tree: its table and its stretch of the walk record. A marker pair
// is the two root markers before or after the FM section, which the passes step over whole.
// `category`, when not 0, is the rights category of the section's items whose rows give none of
// their own (they keep the default, 2), pages excepted.
struct SectionSpan {
    const SectionTable* table;
    uint32_t first;
    uint32_t count;
    bool markerPair;
    int32_t category = 0;
};

// An index range [first, end) of the ordered list; empty (0, 0) when the scope is unknown.
struct ScopeRange {
    int first = 0;
    int end = 0;
    bool Empty() const { return end <= first; }
};

// The walk checks are on in debug builds; tests switch them on in any build.
#ifdef NDEBUG
inline constexpr bool kWalkChecksByDefault = false;
#else
inline constexpr bool kWalkChecksByDefault = true;
#endif

// Where the parameters of one entry of a variable-length list live: parameter j of entry i
// has the identifier baseIds[j] + i.
struct ListEntryLayout {
    std::vector<int32_t> baseIds;
    int32_t onOffBaseId = -1;  // the entry's on/off switch, -1 when the list has none
};

class ParSet {
public:
    explicit ParSet(Model* model);
    ParSet(const ParSet&) = delete;
    ParSet& operator=(const ParSet&) = delete;
    ~ParSet();

    // Appends the parameter to the ordered list; unless its identifier is -1 or it is a copy
    // (type 43), enters it in the by-identifier table when the identifier is 0..14648 and its
    // slot is free. A second parameter with a taken identifier is only listed, and reported.
    void AddParam(Param* param, int index);
    // The parameter of an identifier; null outside 0..14648 or for a free slot.
    Param* GetParam(int32_t id) const;
    // The builders' lookup of an item declared earlier: null when there is none, which the
    // callers take as off and not permitted; each missing identifier is reported once.
    Param* FindDeclared(int32_t id);
    int MissingLookups() const { return static_cast<int>(missingReported.size()); }
    // The running index recorded for an identifier, -1 when none.
    int GetIndex(int32_t id) const;
    const std::vector<Param*>& Params() const { return ordered; }
    int DuplicateCount() const { return duplicates; }

    // Takes ownership of a parameter that the registry deletes with itself.
    void Own(Param* param);

    char* TextPool() { return textPool.get(); }
    Model* GetModel() const { return model; }

    // Shared declaration records, reused by every declaration.
    ParamKey keyRecord;
    ParamLabels labelsRecord;

    // Scope -1 asks every view for a new page layout; a scope, that scope's view group.
    void NotifyChannelRights(int scope);
    bool TakeLayoutChanged(int scope) { return layoutChanged.Take(scope); }

    // Rights word of the user working in each scope, and the inclusion words that the
    // rights pass hands to the value parameters.
    int32_t rights[kScopeCount];
    int32_t inclusion[kScopeCount];

    // ---- declaration frame ----
    // The engine whose stored settings give engine initial values and receive pass 4; null
    // for a registry without one (its tree stays empty).
    Common* GetEngine() const { return engine; }
    void AttachEngine(Common* common) { engine = common; }
    // Start-up conditions the builders and passes test; set before the tree is built.
    StartupFlags startup;
    // The level value handed to builders and passes: -1, and nothing changes it.
    int32_t level = -1;
    // Position of "---AUDIO/FM END---": the end of the autosave scope; -1 before the tree.
    int autosaveEnd = -1;
    // Refresh request of the equalizer curve: 2 when its shaping settings changed (the
    // builder and pass 4 set it; pass 4 lowers it to 1 once handled).
    int32_t equalizerCurveRefresh = 0;
    int32_t agcSideChainRefresh = 0;
    // The same request for the low level boost's side-chain curve.
    int32_t llbSideChainRefresh = 0;
    // The same request for the stereo reverb's equalizer curve.
    int32_t reverbCurveRefresh = 0;
    // The bass effects overview's Vudadororeza rows are shown only with this flag (it starts
    // false and nothing sets it; the bass rows read it).
    bool vudadororezaOverview = false;
    // The storage of the input-cleaning section's two status lines (the dehummer's and the phase
    // inversion's): the passes compose the text here and hand it to the item.
    static constexpr int kStatusTextLength = 128;
    char dehummerStatus[kStatusTextLength + 1] = {};
    char phaseStatus[kStatusTextLength + 1] = {};
    // What the builder keeps while it declares (band counts, type flags, factors); the
    // declare-mode hooks set it and the declare-time predicates read it.
    BuildContext build;
    // Conditions a section takes at one point of a walk (or of its declaration) and its later
    // items read, whatever changes after that point; each section names its own bits.
    uint32_t walkLatches = 0;
    // The microphone dehummer's status text (128 characters and the terminator), composed by the
    // declaration and every walk of its section and handed to the status item.
    char devovodiStatusMic[129] = {};

    // Format one value with a printf format, in the "C" locale, into the next of eight
    // rotating scratch buffers; the text stays valid until eight further calls. Only one walk
    // formats at a time (the passes hold the model's action mutex).
    static constexpr int kScratchCount = 8;
    static constexpr int kScratchSize = 16386;
    const char* FormatText(const char* format, const int32_t* value);
    const char* FormatFloat(const char* format, const float* value);
    const char* FormatPointer(const char* format, const void* const* value);

    // Declares the items of one section table (declare mode): every row whose item exists
    // under the start-up conditions, each run in loop order, recorded for the passes.
    void DeclareSection(const SectionTable& table, uint32_t& index, ParamNames& group, bool markerPair = false,
                        int32_t category = 0);
    const std::vector<WalkStep>& WalkRecord() const { return walkRecord; }
    // The step being walked (both counters of the item) while its pass conditions and hook run,
    // null outside a walk step.
    const WalkStep* CurrentStep() const { return currentStep; }
    const std::vector<SectionSpan>& Sections() const { return sections; }
    // When set, every walk step checks that the item under the cursor is the recorded one with
    // the recorded identifier, and stops the program when it is not.
    bool walkChecks = kWalkChecksByDefault;

    // The index range of a scope identifier or a page identifier (see the scope table).
    // An unknown scope, or a page that is not declared, is empty, with one message.
    ScopeRange GetScopeRange(int32_t scope) const;
    // The shared copy item: kept outside the ordered list; the declarations set its state.
    PCopy* SharedCopy() const { return sharedCopy; }
    void SetSharedCopy(PCopy* copy) { sharedCopy = copy; }
    // The shared line break: kept outside the ordered list like the copy item; the passes set its
    // visibility where the bass overview lays out its legacy rows.
    PBr* SharedBreak() const { return sharedBreak; }
    void SetSharedBreak(PBr* lineBreak) { sharedBreak = lineBreak; }

    // The engine's separate-output flag, rewritten by the processing chain; null counts as off.
    const std::atomic<uint8_t>* separateOutput = nullptr;
    // Shared conditions of every walk; mode 0 (declaring) gives false / does nothing.
    bool FmAmCondition(int mode);
    void FilterFrequencyCheck(int mode);
    // The normal output is in use: its switch on (outside PLM mode) or the engine's applied
    // normal output, and the real I/O item on where it exists.
    bool NormalOutputCondition(int mode);
    // The FM output is in use: its switch on, else the engine's applied FM output.
    bool DsoCondition(int mode);
    // Input 2 is in use: its switch on, else the engine's applied input 2.
    bool InputCondition(int mode);
    // Recombines the engine's separate FM processing switch: off without the normal output; on
    // with the FM output, or with FM and the codec encoder or the high-rate encoding; else off.
    // Does nothing for mode 0, in VLK mode or unless outputRoutingRequested is 1.
    void UpdateOutputRouting(int mode);
    // 1 once the output items are in place outside VLK mode: only then does the update store.
    int32_t outputRoutingRequested = 0;
    // The codec switch as the I/O section last saw it (0 in a new registry).
    uint8_t codecEnabledMemory = 0;
    // The codec area's stream key as the walk found it before the key's row.
    char codecKeyAside[33] = {};
    // The stream-announcement listener the I/O section drives (the process's one in the
    // program; none: the discovery rules only remember the switches).
    StreamAnnouncementListener* announcementListener = nullptr;
    // The discovery switches as last seen, and whether the section started the listener.
    uint8_t discoveryPavolen = 0, discoveryDante = 0, discoveryRavenna = 0, discoveryRunning = 0;
    // The announced streams that input 1's stream selector offers, and what the list was last
    // built from (the listener's update count, in announcedStreamCount, and input 1's AES67 kind).
    std::vector<EnumOption> streamOptions;
    // The machine's IPv4 interfaces as the "AES67 NIC" items offer them (filled once, when the
    // first of them is declared; the items keep pointing at it).
    std::vector<EnumOption> networkInterfaces;
    int32_t announcedStreamCount = -1;
    int32_t announcedStreamKind = -2;

    // ---- synchronisation passes ----
    // Each takes the model's action mutex, walks the declared tree with a fresh walk state and
    // then the items appended after it.
    void ProcessChanges();    // pass 1, walk mode 5
    // Pass 2, walk mode 7; items appended after the tree get the level given here.
    void ApplyUserRights(int looseLevel = 0);
    void UpdateVisibility();  // pass 3, walk mode 1
    // A new web session in a scope: every enumeration sends its options to that scope again.
    void SetEnumDisplayMode(int scope);
    void StoreToEngine();     // pass 4, walk mode 3
    void LoadFromEngine();    // pass 5, walk mode 4
    int PassRuns(int pass) const { return pass >= 1 && pass <= 5 ? passRuns[pass] : 0; }
    // Called after every section of a walk with the span, the running index and the cursor's
    // distance from the start of the list (null: nobody watches).
    using SectionDoneFn = void (*)(void* context, const SectionSpan& span, uint32_t index, ptrdiff_t cursorOffset);
    SectionDoneFn sectionDone = nullptr;
    void* sectionDoneContext = nullptr;
    // Walks the declared tree in one mode (no lock taken; the pass entries hold it).
    void WalkTree(int mode);
    // The six block placements of the chain from their items' current values into the engine's
    // flag set (an item not declared leaves its placement): at the end of the tree's construction
    // and of every pass (the root's last item), pass 4 handing them on to the block choice.
    void StorePlacements();
    // The bands of a block group (0 multiband compressor 1, 1 microphone multiband compressor,
    // 2 multiband compressor 2, 3 natural dynamics, 4 auto EQ, 5 bass EQ) set again after a new
    // band count, with the default band frequencies or keeping the current ones. The groups'
    // resets belong to the processing blocks; until they exist a request is counted.
    static constexpr int kBlockGroups = 6;
    void ResetBlockGroup(int group, bool loadDefaults);
    int BlockGroupResets(int group, bool loadDefaults) const;
    // The deprecated mark: hidden as deprecated unless the engine's copy of "Force display
    // deprecated settings" is on (Param::SetDeprecated with keep-visible off).
    void MarkDeprecated(Param& item);

    // Pass 4's value of a clamped row: within the row's range, the first value of the row that
    // had to be brought in reported once; other rows' values as they are.
    double ClampForStore(const SectionRow& row, Param& item, double value);

    // ---- the update frames around the passes ----
    // Pass 4, then what it asked for: the AGC level re-seeded when relevelRequested is set, the
    // time schedule reparsed when schedulerChanged is set (each flag cleared once acted on), and
    // the engine's stream status brought up to date.
    void ApplyToEngine();
    // Pass 5, then pass 3: after engine values changed outside the parameters.
    void RefreshFromEngine();
    // While an automatic update is pending: with "keep deprecated" on only hides its popup and
    // keeps the request; else runs pass 3 until nothing changes (at most kVisibilitySettleRuns
    // runs, reported once when it does not settle), clears the request, resets the hidden items
    // the operator has not changed, shows the popup exactly when one was reset and then runs
    // pass 1 and ApplyToEngine. True when an item was reset.
    bool CheckAutoDependencies();
    static constexpr int kVisibilitySettleRuns = 16;
    // Set by the settings reader and by a reset that covers the AGC: the next ApplyToEngine
    // re-seeds the AGC level.
    bool relevelRequested = false;
    // Set by a pass that saw a time-schedule entry change.
    bool schedulerChanged = false;
    // Set while a settings file is applied: an election then refreshes nothing.
    bool presetLoading = false;
    // The automatic update of deprecated settings, requested after a settings file was read.
    bool autoDependenciesPending = false;
    // The legacy clipper question: a check requested after a settings file was read, and whether
    // both legacy clipper options were on at the last check.
    bool legacyClipperRecheck = false;
    bool legacyClipperSeen = false;
    // The language index last applied (-1: none since start-up).
    int32_t lastLanguage = -1;
    // Pass 4's language switch, run by the language item's hook: stores the index into the
    // engine's history and loads the texts when it changed.
    void ApplyLanguageChoice(Param& item);
    // Where the language files are (the program folder); empty: the working folder.
    std::string languageFolder;
    // Runs of pass 3 that CheckAutoDependencies needed the last time, and whether it gave up.
    int lastSettleRuns = 0;
    bool settleReported = false;

    // The model's action mutex, taken: the passes and the settings reader and writer hold it, so
    // that the scratch texts and the read-and-clear marks have one walk at a time. Audio threads
    // never take it. Holds nothing for a registry without a model.
    std::unique_lock<std::recursive_mutex> LockWalks();

    // Moves cursor and index over two items without touching them.
    void SkipTwo(uint32_t& index, Param* const*& cursor, ParamNames& group, int32_t& level, const int32_t* viewRights,
                 const int32_t* changeRights);
    // Takes the next two items and refreshes each as shown.
    void RefreshTwo(uint32_t& index, Param* const*& cursor, ParamNames& group, int32_t& level,
                    const int32_t* viewRights, const int32_t* changeRights);
    // The routine of a section without items: moves nothing, changes nothing.
    void TouchLoudnessOn(uint32_t& index, Param* const*& cursor, ParamNames& group, int32_t& level,
                         const int32_t* viewRights, const int32_t* changeRights);

    // ---- sound devices ----
    // Pass 4's part for the sound devices: the device value of Input (route 2), Normal output
    // (route 4) and, outside VLK mode, FM output (route 0) from their device items, or JACK where
    // the item is absent, into io.device[route] (only where the item exists) and its kind into
    // io.deviceKind[route].
    void StoreToEngineIo(IoStatusBlock& io);
    // Where pass 4 stores the device choices; null while no engine is attached.
    IoStatusBlock* engineIo = nullptr;
    // Pass 4's part for the sound routes' rate followers: the synchronisation settings of Input,
    // Input 2 and the HD output (their three records) from their items, behind the records'
    // sequence count. A record's field keeps its value where its item is not declared.
    void StoreRateFollowers();
    // The routes' three rate-follower records and their sequence count (null: no routes).
    RateFollowerParams* routeFollowers = nullptr;
    PublishedSequence* routeFollowerSequence = nullptr;
    // Pass 4's part for the sound routes' input mixing: input 2's use (added to input 1, as its
    // backup, only while input 2 is on), the backup threshold and time, input 2's gain and the
    // channel selection of input 1. Nothing without routes.
    void StoreRouteInputs();
    EngineAudioIo* routeInputs = nullptr;
    // What the three followers show of themselves (null: no routes, nothing follows).
    const FollowerStatus* routeFollowerStatus = nullptr;
    // Set by the device enumeration for a JACK-only program: the device items are then not
    // declared and the devices count as JACK.
    bool no_input_device_list = false;
    bool no_output_device_list = false;
    // The device lists the device items point at (rebuilt in place by the enumeration). Input 2's
    // is the input list without its audio-over-IP choices, made from it where the items take their
    // lists (Input2DeviceList).
    std::vector<EnumOption> inputDeviceList;
    std::vector<EnumOption> input2DeviceList;
    std::vector<EnumOption> outputDeviceList;
    const std::vector<EnumOption>& Input2DeviceList();
    // The JACK server's hardware capture and playback ports, the lists of the JACK port items
    // (empty while no JACK client is open; build_jack_port_list).
    std::vector<EnumOption> jackCapturePorts;
    std::vector<EnumOption> jackPlaybackPorts;

    // ---- entries of the variable-length lists ----
    // The three operations a list manager runs on an entry: clear (every parameter of the
    // entry back to its factory value, without notification), move (every parameter of
    // entry `to` takes the current value of the same parameter of entry `from`) and mark
    // used (the entry's parameters enabled or disabled; the EON list also switches the
    // entry's on/off setting). Identifiers without a parameter are skipped.
    ListEntryLayout eonEntries;
    ListEntryLayout codecDestinationEntries;
    ListEntryLayout scheduleEntries;
    void ClearEonEntry(int index);
    void MoveEonEntry(int from, int to);
    void SetEonEntryUsed(int index, bool used);
    void ClearCodecDestination(int index);
    void MoveCodecDestination(int from, int to);
    void SetCodecDestinationUsed(int index, bool used);
    void ClearScheduleEntry(int index);
    void MoveScheduleEntry(int from, int to);
    void SetScheduleEntryUsed(int index, bool used);

    // ---- settings files ----
    // Whether an item belongs to the items a save scope writes and reads: ID_SAVE_TOTALINI
    // takes every saved item of the list (for a preset only those in presets); any other scope
    // (a preset section or a page) the saved items of its index range that are in presets (with
    // optionalToo also those that are in presets optionally). The range of a scope is looked up
    // once per walk.
    bool IsInSaveScope(Param* p, int32_t scope, const ScopeRange& range, int index, bool optionalToo,
                       SettingsRead read = SettingsRead::InstanceFile) const;
    ScopeRange SaveRange(int32_t scope) const;
    // Whether the range holds items of the I/O section (the instance's web access, network,
    // device and stream settings): a file written from it is its owner's alone.
    bool RangeHoldsIoSettings(const ScopeRange& range) const;
    // Whether a settings file holds lines that the reader takes into items of the I/O section:
    // a copy of it (a preset import) is its owner's alone.
    bool SettingsHoldIoSettings(const SettingsMap& map) const;
    // Writes the items of the scope in list order into map: "[Preset info]" stays first, each
    // section title (the item's written title, "Settings" for items without one) once at its
    // first item, each value as key = value text. In a partial save only the items whose
    // partial-save flag holds are written; with keep, only the items it accepts. Takes the walk
    // lock while it formats.
    void WriteSettings(SettingsMap& map, bool partial, int32_t scope, const std::function<bool(Param*)>& keep = {});
    // Reads the items of the scope from map by (title, key): items sharing a (title, key) take
    // its lines in list order; a single-valued item whose key is absent reads its first long
    // name; values absent under their title are read from "Settings", then from the lines of no
    // section (files of earlier versions). Unknown lines are ignored; a refused value leaves the
    // item as it was. Then the values go to the engine, a change pass runs and the model's
    // update cycle follows. Returns the number of values read.
    int ReadSettings(const SettingsMap& map, int32_t scope, SettingsRead kind = SettingsRead::InstanceFile);
    // Which settings pages a preset file holds: every page of the list maps to 1 when the file
    // holds a line of one of its items (or of the pages below it), else to 0. Takes the walk lock.
    std::map<int32_t, int32_t> PresetSections(const SettingsMap& map);
    // Whether the item at this list position is a Hear switch (never written to nor read from
    // files; an older file's line of it is neither read nor carried over).
    bool IsHearItem(int index) const;
    // Resets the items of the scope that may be reset to their factory values (reset kind
    // mode); items that are in presets only optionally keep their values.
    // After a reset that reset anything: pass 3, then ApplyToEngine. True when one was reset.
    bool ResetScope(int32_t scope, int mode, bool notify);
    // The update cycle without a model: passes 1, 4 and 3.
    void RunUpdateCycle();
    // Writes a preset file of a preset-section code (or page identifier) to path: the header
    // section with the given lines, then the scope's items; for ID_SAVE_SELECTED_SUBLEVELS only
    // the items of the selected pages, page by page. False for a code without a scope or when
    // the file cannot be written.
    bool ExportPreset(const std::string& path, int32_t code, const std::vector<int32_t>& selectedPages,
                      const std::vector<std::pair<std::string, std::string>>& header = {});

    // ---- the overview and configuration sections ----
    // The pages shown at start in the top and bottom panes (PARAM_DISPLAY_DI_0 and _1).
    int32_t startupTop = 10707;
    int32_t startupBottom = 10340;
    // Whether a view is logged in: the engine holds a logged-in text for it.
    bool LoggedIn(int view) const;
    // The option lists of the CPU and latency page, made from the processor's presets before the
    // tree is built (the builder calls it): CPU presets, cores for throughput, cores for latency
    // (value = preset number) and the CPU cores ("Any" 1022, one per core up to 32, "Use mask"
    // 1023).
    void BuildCpuLists();
    std::vector<EnumOption> cpuPresetList, cpuThroughputList, cpuLatencyList, cpuCoreList;
    // The run-time list of a kRuntime* code (an empty list for an unknown code).
    const std::vector<EnumOption>& RuntimeOptionList(int32_t code) const;
    // The low-latency output is in use (false for enable 0): the path exists and its output is
    // switched on (and the real I/O on where that item exists), or the I/O settings say so.
    bool LowLatencyCondition(int enable);
    // The CPU page's walk state: the changed marks of preference and core choices, the
    // preference read at its row, and whether a core selection changed.
    struct CpuWalk {
        bool preference = false, throughput = false, latency = false, recheck = false, cores = false;
        int32_t pref = 0;
    } cpuWalk;
    // The uptime text "%d day%s, %d:%02d:%02d" of the seconds since the registry was made, and
    // the text as the views read it (copied under its lock: the update writes it while views and
    // web workers read it).
    void FormatDuration();
    std::string UptimeText() const;
    // The login state of user slot 0 from the pending protection switches, user name and
    // passwords: wrong marks on the pending fields, and user 0 switched on once nothing is
    // pending any more. Counted in userLoginUpdates.
    void UpdateUserLogin(int slot);
    int userLoginUpdates = 0;
    // The login check's marks of one walk (the pending items' changed flags, taken one by one).
    uint32_t loginMarks = 0;
    // Brings the CPU preset, the thread count, the subthread switch and the threads' CPU choices
    // in line with PARAM_CPU_PREFERENCES (counted in cpuPreferenceApplications).
    void ApplyCpuPreferences();
    int cpuPreferenceApplications = 0;
    // Turns a legacy CPU preset (PARAM_CPU_PRESETS) into preference and core choices.
    void ConvertLegacyCpuPreset();
    // The enabled state of the client-size items: the main window is embedded in a host window.
    uint8_t GetEngineValue() const;

    // ---- the page tree (settings/page_tree.cpp) ----
    // The list position of an identifier's parameter; -1 for none (or above 14648).
    int RegistrationIndex(int32_t id) const;
    // Whether an item is listed in a scope: visible, a member of the scope, and not hidden as
    // deprecated (or kept visible, or enabled away from its default).
    static bool IsListedIn(Param* p, int scope);
    // The next child page of parent: a page one level deeper than parent that is shown, listed
    // and included in some view, after the position of `after` (-1: from the parent) or after
    // the list position in cursor when cursor is 0 or more (cursor then moves to the child's
    // position). Null at a page of the parent's level or higher, or at the end of the list.
    PSubLevel* NextChildSubLevel(int32_t parent, int32_t after, int& cursor) const;
    // How many child pages NextChildSubLevel walks for a page.
    int ChildPageCount(int32_t page) const;
    // The path from a page up to its level-0 page (path[0] the page itself, each next element
    // the nearest earlier page one level higher), at most kMaxPathLength elements; which
    // elements the navigation expands within rowLimit rows, and the first expanded position
    // (0 when the page has child pages, else 1: its parent is expanded in its place). Returns
    // the path length (0 for an identifier that is not a page).
    static constexpr int kMaxPathLength = 8;
    int SubLevelPath(int32_t page, int rowLimit, int32_t* path, bool* expanded, int& firstExpanded) const;

    // ---- language ----
    // Reads a language file of lines key=translation into the translation map.
    bool LoadLanguage(const std::string& path);
    // Loads folder/name.kzl; false, loading nothing, for a name that is not a plain file name,
    // or, once the language list is built, a name that is not one of its options.
    bool LoadLanguageNamed(const std::string& folder, const std::string& name);
    // The language list the language item offers: option 0 "Standard (English)", then one
    // option per translation file "<name>.kzl" of the folder in name order, values 1, 2, ...,
    // each with its file name without the extension as text.
    void BuildLanguageList(const std::string& folder);
    const std::vector<EnumOption>& LanguageList() const { return languageList; }
    // Applies the translation map to every parameter.
    void ApplyLanguage();
    // Empties the translation map (a language load starts with it; the builders clear it and
    // re-derive the shown labels twice while the tree is built).
    void ClearTranslations() { translations.clear(); }
    // Writes one line key=text per exportable label of every parameter ('=' in a key as "\=").
    bool ExportLanguage(const std::string& path);
    TranslationMap translations;

private:
    std::vector<EnumOption> languageList;
    void ClearEntry(const ListEntryLayout& layout, int index);
    void MoveEntry(const ListEntryLayout& layout, int from, int to);
    void SetEntryUsed(const ListEntryLayout& layout, int index, bool used);

    Model* const model;
    std::unique_ptr<char[]> textPool;
    std::vector<Param*> ordered;
    std::vector<Param*> byId;
    std::vector<int> indexById;
    std::vector<std::unique_ptr<Param>> owned;
    ScopeFlags layoutChanged;
    int duplicates = 0;
    std::vector<int32_t> missingReported;
    int passRuns[6] = {};
    std::atomic<int> blockGroupResets[kBlockGroups][2] = {};
    Common* engine = nullptr;
    PCopy* sharedCopy = nullptr;
    PBr* sharedBreak = nullptr;
    std::unique_ptr<char[]> scratch;
    int scratchNext = 0;
    std::vector<WalkStep> walkRecord;
    std::vector<SectionSpan> sections;
    const WalkStep* currentStep = nullptr;
    std::vector<const SectionRow*> clampReported;
    mutable std::mutex uptimeMutex;  // guards uptimeText
    std::string uptimeText;
    int64_t createdAt = 0;           // steady clock, seconds, at construction

    // Declares one item of a row (declare mode's steps 1 to 9) and records its step.
    void DeclareItem(const row_checks::Item& at, uint32_t& index, const ParamNames& group);

    void WalkSection(const SectionSpan& span, int mode, uint32_t& index, Param* const*& cursor, ParamNames& group,
                     const int32_t* viewRights, const int32_t* changeRights);
    void LooseItemsPass(int mode, int looseLevel = 0);
    // The end of pass 4: the placements into the flag set, the election, and when it changed
    // something (and no settings file is being applied) the Hear items follow, then pass 3.
    void ElectHear();
    void RefreshHearItems();
};
