// The entry operations of the variable-length lists (RDS EON networks, codec destinations,
// time schedule), which the list managers run on the registry.
#include <cstdint>

#include "params/value_param.h"
#include "settings/par_set.h"

namespace {

template <class T>
bool copy_typed(Param* to, Param* from) {
    auto* target = dynamic_cast<ValueParam<T>*>(to);
    auto* source = dynamic_cast<ValueParam<T>*>(from);
    if (!target || !source) return false;
    target->SetValue(source->GetValue(kValueCurrent));
    return true;
}

// Sets `to` to the current value of `from` (parameters of one class).
void copy_value(Param* to, Param* from) {
    if (copy_typed<float>(to, from) || copy_typed<int64_t>(to, from) || copy_typed<bool>(to, from) ||
        copy_typed<int>(to, from))
        return;
    // Other value kinds go through their settings text.
    if (from->SettingValueCount() > 0) to->SetFromSettingText(0, from->GetSettingValueText(0).c_str());
}

int64_t entry_id(int32_t base, int index) { return static_cast<int64_t>(base) + index; }

}  // namespace

void ParSet::ClearEntry(const ListEntryLayout& layout, int index) {
    for (int32_t base : layout.baseIds) {
        const int64_t id = entry_id(base, index);
        if (id < 0 || id > kLastParamId) continue;
        if (Param* p = GetParam(static_cast<int32_t>(id))) p->ResetValue(kValueFactory, false);
    }
}

void ParSet::MoveEntry(const ListEntryLayout& layout, int from, int to) {
    for (int32_t base : layout.baseIds) {
        const int64_t fromId = entry_id(base, from);
        const int64_t toId = entry_id(base, to);
        if (fromId < 0 || fromId > kLastParamId || toId < 0 || toId > kLastParamId) continue;
        Param* source = GetParam(static_cast<int32_t>(fromId));
        Param* target = GetParam(static_cast<int32_t>(toId));
        if (source && target) copy_value(target, source);
    }
}

void ParSet::SetEntryUsed(const ListEntryLayout& layout, int index, bool used) {
    for (int32_t base : layout.baseIds) {
        const int64_t id = entry_id(base, index);
        if (id < 0 || id > kLastParamId) continue;
        if (Param* p = GetParam(static_cast<int32_t>(id))) p->SetEnabled(used);
    }
    if (layout.onOffBaseId < 0) return;
    const int64_t id = entry_id(layout.onOffBaseId, index);
    if (id < 0 || id > kLastParamId) return;
    if (auto* onOff = dynamic_cast<ValueParam<bool>*>(GetParam(static_cast<int32_t>(id)))) onOff->SetValue(used);
}

void ParSet::ClearEonEntry(int index) { ClearEntry(eonEntries, index); }
void ParSet::MoveEonEntry(int from, int to) { MoveEntry(eonEntries, from, to); }
void ParSet::SetEonEntryUsed(int index, bool used) { SetEntryUsed(eonEntries, index, used); }
void ParSet::ClearCodecDestination(int index) { ClearEntry(codecDestinationEntries, index); }
void ParSet::MoveCodecDestination(int from, int to) { MoveEntry(codecDestinationEntries, from, to); }
void ParSet::SetCodecDestinationUsed(int index, bool used) { SetEntryUsed(codecDestinationEntries, index, used); }
void ParSet::ClearScheduleEntry(int index) { ClearEntry(scheduleEntries, index); }
void ParSet::MoveScheduleEntry(int from, int to) { MoveEntry(scheduleEntries, from, to); }
void ParSet::SetScheduleEntryUsed(int index, bool used) { SetEntryUsed(scheduleEntries, index, used); }
