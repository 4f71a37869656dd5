#pragma once
// Declare-mode hooks that many section tables share: special values, a heading's later style, a
// switch's last-loaded value, and the two level sources of a band meter.
#include <cstdint>

#include "engine/analysis_block.h"
#include "engine/analysis_tracks.h"
#include "engine/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_structural.h"

class ParSet;

namespace row_hooks {

template <const char* Name, float Value>
void low_special(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetLowSpecialValue(Name, Value);
}
template <const char* Name, float Value>
void high_special(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetHighSpecialValue(Name, Value);
}
template <int32_t Style>
void restyle(ParSet&, Param& item, int, int) {
    static_cast<PHr&>(item).SetStyle(Style);
}
// A switch kept only for old settings, counted as loaded at the given value.
template <bool Loaded>
void switch_loaded_at(ParSet&, Param& item, int, int) {
    static_cast<PBool&>(item).SetLoadedValue(Loaded);
}
// The level sources of band meter k: the first or second analysis record its display reads.
template <const char* Name, bool Second>
void* meter_record(Common& c, int k) {
    int first = -1, second = -1;
    if (!c.analysis || !analysis_display_records(Name, k, first, second)) return nullptr;
    const int n = Second ? second : first;
    return n >= 0 ? static_cast<void*>(&c.analysis->records[n]) : nullptr;
}

}  // namespace row_hooks
