#pragma once
// ParSet: the registry of every parameter, in declaration order and by identifier. It also
// owns the text-slot pool that the parameters format their labels into, the shared
// declaration records, the per-scope layout flags and rights words, and the translation map.
//
// The list and the by-identifier table are filled by the declaration builders before any
// other thread starts and are read-only afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_records.h"
#include "params/scope_flags.h"
// Whole, so that GetModel() converts to the ParamOwner that a parameter's constructor takes.
#include "settings/model.h"

struct IoStatusBlock;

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

    // ---- synchronisation passes ----
    void ReactToChanges();          // pass 1
    void ApplyUserRights(int level);  // pass 2
    void UpdateVisibility();        // pass 3
    void StoreToEngine();           // pass 4
    int PassRuns(int pass) const { return pass >= 1 && pass <= 4 ? passRuns[pass] : 0; }

    // ---- sound devices ----
    // Pass 4's part for the sound devices: the device value of Input (route 2) and Normal
    // output (route 4) from their device items, or JACK where the item is absent, into
    // io.device[route] (only where the item exists) and its kind into io.deviceKind[route].
    void StoreToEngineIo(IoStatusBlock& io);
    // Where pass 4 stores the device choices; null while no engine is attached.
    IoStatusBlock* engineIo = nullptr;
    // Set by the device enumeration for a JACK-only program: the device items are then not
    // declared and the devices count as JACK.
    bool no_input_device_list = false;
    bool no_output_device_list = false;
    // The device lists the device items point at (rebuilt in place by the enumeration).
    std::vector<EnumOption> inputDeviceList;
    std::vector<EnumOption> outputDeviceList;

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

    // ---- language ----
    // Reads a language file of lines key=translation into the translation map.
    bool LoadLanguage(const std::string& path);
    // Applies the translation map to every parameter.
    void ApplyLanguage();
    // Writes one line key=text per exportable label of every parameter.
    bool ExportLanguage(const std::string& path);
    TranslationMap translations;

private:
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
    int passRuns[5] = {};
};
