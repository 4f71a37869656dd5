/*
 * Keeps the entries of a list in step with the integer that counts them. Until Compact has run,
 * used entries may lie scattered and the itemUsed marks tell which they are; afterwards the first
 * value entries are the list and the count alone decides. Inserting and removing compact first,
 * then move entries by one place and store the new count through SetValue. The lock is recursive
 * because these operations call each other while holding it.
 */
#include "params/p_list_manager.h"

#include <algorithm>
#include <utility>

#include "params/web_client.h"

namespace {

ParamLabels label_record(const char* label) {
    ParamLabels r;
    if (label) make_param_labels_cleared(r, label);
    return r;
}

}  // namespace

// The initialisers use the parameter maximum rather than capacity, since members are built in
// declaration order and fixedCount comes before capacity. A negative maximum gives a capacity of
// 0, and the clamp keeps fixedCount within it, so the marking loop stays inside the array.
PListManager::PListManager(ParamOwner* model, char* textPool, int32_t id, int fixedCount_, int32_t minimum,
                           int32_t maximum, int32_t step, int32_t value, const ParamKey& key,
                           const ParamNames& altNames, const ParamNames& longNames, const char* label,
                           ListClearOp clearItem_, ListMoveOp moveItem_, ListUsedOp setItemUsed_)
    : PInt(model, textPool, id, TYPE_LISTMANAGER, minimum, maximum, static_cast<uint64_t>(step), value, key,
           altNames, longNames, label_record(label)),
      fixedCount(std::clamp(fixedCount_, 0, std::max(maximum, 0))), clearItem(std::move(clearItem_)),
      moveItem(std::move(moveItem_)), setItemUsed(std::move(setItemUsed_)), capacity(std::max(maximum, 0)),
      itemUsed(new uint8_t[static_cast<size_t>(std::max(maximum, 0)) + 1]()) {
    for (int i = 0; i < fixedCount; ++i) itemUsed[static_cast<size_t>(i)] = 1;
    usedCount = fixedCount;
}

// ---- the entry operations

void PListManager::Clear(int index) {
    if (clearItem && index >= 0 && index < capacity) clearItem(index);
}

void PListManager::Move(int from, int to) {
    if (moveItem && from >= 0 && from < capacity && to >= 0 && to < capacity) moveItem(from, to);
}

void PListManager::Use(int index, bool used) {
    if (setItemUsed && index >= 0 && index < capacity) setItemUsed(index, used);
}

// ---- count

bool PListManager::SetValue(int64_t n) {
    // A setting that is not changeable is refused before the walk, so no entry is touched;
    // ApplyCount itself makes no such check.
    if (!changeable.load()) return false;
    return ApplyCount(n);
}

bool PListManager::ApplyCount(int64_t a) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    const int64_t n = std::max(a, minimum.load());
    if (compacted) {
        for (int i = 0; i < capacity; ++i) {
            if (i < n) {
                Use(i, true);
            } else {
                Clear(i);
                Use(i, false);
            }
        }
    } else {
        // Marked entries stay in use wherever they lie, and free ones are taken from the front
        // until the count is met. With entries 0 and 3 marked and n = 4, added rises at 1 and 2,
        // and at entry 4 the test 4 > 2 + 2 fails.
        int64_t added = 0;
        for (int i = 0; i < capacity; ++i) {
            const bool more = n > usedCount + added;
            const bool wasUsed = itemUsed[static_cast<size_t>(i)] != 0;
            Use(i, wasUsed || more);
            if (!wasUsed && more) ++added;
        }
    }
    if (lowSpecialName.load()) a = std::max(a, lowSpecialValue.load());
    if (highSpecialName.load()) a = std::min(a, highSpecialValue.load());
    return ApplyIfChanged(a);
}

void PListManager::EnsureItem(int index) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    if (index < 0 || index >= capacity) return;
    if (compacted) {
        if (value.load() > index) return;
        SetValue(index + 1);
        return;
    }
    if (itemUsed[static_cast<size_t>(index)]) return;
    // The mark and usedCount change before SetValue, so that ApplyCount sees this entry as used
    // and takes no free one in its place.
    itemUsed[static_cast<size_t>(index)] = 1;
    ++usedCount;
    SetValue(std::max(value.load(), usedCount));
}

void PListManager::Compact() {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    // Set before the final SetValue, so that its walk takes the first target entries as the list
    // instead of going by the marks.
    compacted = true;
    int target = 0;
    int64_t filled = 0;
    const int64_t wanted = std::max(value.load(), minimum.load());
    // target is the next place to fill and never passes j. With entries 0 and 3 marked and 3
    // wanted, entry 1 is taken as a filler, 2 is skipped, 3 moves to 2 and the count becomes 3. No
    // filler is taken once a gap has opened, so a filler already lies at target.
    for (int j = 0; j < capacity; ++j) {
        if (itemUsed[static_cast<size_t>(j)]) {
            if (target < j) {
                Move(j, target);
                Use(target, true);
                Clear(j);
                Use(j, false);
            }
            ++target;
        } else if (usedCount + filled < wanted) {
            Use(j, true);
            ++target;
            ++filled;
        }
    }
    SetValue(target);
}

void PListManager::ShiftItemsDown(int scope, int index) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    if (!IsIncluded(scope)) return;
    int64_t count = value.load();
    if (count >= maximum.load() || index < 0 || index > count) return;
    if (!compacted) {
        Compact();
        count = value.load();
        if (count >= maximum.load() || count >= capacity || index > count) return;
    }
    // Runs from the top down, so that an entry is moved on before its place is overwritten: for
    // count 3 and index 1, 2 goes to 3, then 1 to 2. An index equal to count moves nothing and
    // appends.
    for (int64_t e = count - 1; e >= index; --e) {
        Move(static_cast<int>(e), static_cast<int>(e + 1));
        Use(static_cast<int>(e + 1), true);
    }
    if (IsValidValue(count + 1) && SetValue(count + 1)) NotifyUserChange();
    Clear(index);
    Use(index, true);
}

void PListManager::ShiftItemsUp(int scope, int index) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    if (!IsIncluded(scope)) return;
    int64_t count = value.load();
    if (count <= minimum.load() || index < fixedCount || index >= count) return;
    if (!compacted) {
        Compact();
        count = value.load();
        if (count <= minimum.load() || index >= count) return;
    }
    // Runs upward, overwriting the removed entry first: for count 4 and index 1, 2 goes to 1 and 3
    // to 2.
    for (int64_t f = index + 1; f < count && f < capacity; ++f) {
        Move(static_cast<int>(f), static_cast<int>(f - 1));
        Use(static_cast<int>(f - 1), true);
    }
    if (IsValidValue(count - 1) && SetValue(count - 1)) NotifyUserChange();
    const int64_t now = value.load();
    if (now >= 0 && now < capacity) {
        Clear(static_cast<int>(now));
        Use(static_cast<int>(now), false);
    }
}

bool PListManager::ResetValue(int kind, bool notify) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    // Cleared ahead of the base reset, so that a count applied from there goes by the marks again.
    compacted = false;
    return PInt::ResetValue(kind, notify);
}

bool PListManager::IsItemMarked(int index) {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    return index >= 0 && index < capacity && itemUsed[static_cast<size_t>(index)] != 0;
}

int64_t PListManager::UsedCount() {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    return usedCount;
}

bool PListManager::IsCompacted() {
    std::lock_guard<std::recursive_mutex> lock(listMutex);
    return compacted;
}

// ---- web

bool PListManager::HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState&) {
    if (!request || inputCount < 1) return false;
    const int32_t command = request[1];
    if (command != 1 && command != 2) return false;
    // The entry index comes as two words, low first: a message without both is refused.
    if (inputCount < 3) return false;
    const int64_t sum = static_cast<int64_t>(request[3]) * 65536 + request[2];
    // The high word may be signed or unsigned: 65535 and -1, each with a low word of 65535, both
    // give index -1, which the shift operations refuse.
    if (sum < -2147483648LL || sum > 4294967295LL) return false;
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(sum & 0xFFFFFFFFLL));
    if (command == 1)
        ShiftItemsUp(client.scope, index);
    else
        ShiftItemsDown(client.scope, index);
    return true;
}

void PListManager::WriteWebSetup(uint16_t* out, int& pos) {
    append_web_word32(out, pos, static_cast<uint32_t>(minimum.load()));
    append_web_word32(out, pos, static_cast<uint32_t>(maximum.load()));
}

void PListManager::WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) {
    const bool taken = changed.Take(state.viewScope);
    if (!taken && !state.forced && !state.sendSetup) return;
    append_web_word32(out, pos, static_cast<uint32_t>(value.load()));
}
