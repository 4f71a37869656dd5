#pragma once
// PListManager: an integer setting whose value is the number of entries of a variable-length
// list kept elsewhere in the settings (RDS EON networks, codec destinations, schedule
// entries). It knows the list's capacity (the maximum), which entries are in use, and the
// three entry operations of the registry that keeps the list (bound by the declaration, for
// example to ParSet's ClearEonEntry, MoveEonEntry and SetEonEntryUsed), with which it grows,
// shrinks and compacts the list, inserts an empty entry and removes one. Every operation that
// walks the entries holds the manager's own lock, so two web clients editing the list at once
// cannot interleave.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "params/p_int.h"

class PListManager : public PInt {
public:
    // The entry operations: clear entry i (every parameter back to its factory value, without
    // notification), move entry `from` onto entry `to`, mark entry i used or unused.
    using ListClearOp = std::function<void(int)>;
    using ListMoveOp = std::function<void(int, int)>;
    using ListUsedOp = std::function<void(int, bool)>;

    // With a label text the parameter has that one label, else none.
    PListManager(ParamOwner* model, char* textPool, int32_t id, int fixedCount, int32_t minimum, int32_t maximum,
                 int32_t step, int32_t value, const ParamKey& key, const ParamNames& altNames,
                 const ParamNames& longNames, const char* label, ListClearOp clearItem, ListMoveOp moveItem,
                 ListUsedOp setItemUsed);

    // ---- Param slots ----
    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;
    bool ResetValue(int kind, bool notify) override;

    // ---- value layer ----
    bool SetValue(int64_t n) override;

    // Marks the entries for a new count (at least the minimum are in use) and stores it.
    bool ApplyCount(int64_t count);
    // Marks an entry as holding settings; the count grows to cover it.
    void EnsureItem(int index);
    // Moves the entries in use down over the gaps; from then on the first `value` entries
    // are the list.
    void Compact();
    // Inserts an empty entry at index (0 .. count) for a view of the scope.
    void ShiftItemsDown(int scope, int index);
    // Removes the entry at index (fixedCount .. count - 1) for a view of the scope.
    void ShiftItemsUp(int scope, int index);

    bool IsItemMarked(int index);
    int64_t UsedCount();
    bool IsCompacted();

    const int fixedCount;
    const ListClearOp clearItem;
    const ListMoveOp moveItem;
    const ListUsedOp setItemUsed;

private:
    void Clear(int index);
    void Move(int from, int to);
    void Use(int index, bool used);

    const int capacity;  // entries of the list, the maximum at construction
    std::recursive_mutex listMutex;  // guards itemUsed, usedCount, compacted and the entry walks
    std::unique_ptr<uint8_t[]> itemUsed;
    int64_t usedCount = 0;
    bool compacted = false;
};
