#pragma once
// Declare-mode hooks that several section tables share: display scales, special values, heading
// restyles and switches kept for old settings counted as loaded at a value. Included by the files that hold
// row tables only (it pulls in the item classes).
#include <cstdint>

#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "settings/declarations/row_helpers.h"

inline constexpr char kOff[] = "off";
inline constexpr char kNone[] = "none";
inline constexpr char kMax[] = "max";
inline constexpr char kUnlimited[] = "unlimited";
inline constexpr char kInfinite[] = "INF";

template <float Scale>
void display_scale(ParSet&, Param& item, int, int) {
    static_cast<PFloat&>(item).SetDisplayScale(Scale);
}
// The special values are the builder's (a section whose passes run its hooks too keeps them).
template <const char* Name, float Value>
void low_special(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetLowSpecialValue(Name, Value);
}
template <const char* Name, float Value>
void high_special(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) static_cast<PFloat&>(item).SetHighSpecialValue(Name, Value);
}
template <int32_t Style>
void restyle(ParSet&, Param& item, int, int) {
    static_cast<PHr&>(item).SetStyle(Style);
}
// A switch kept only for old settings, counted as loaded at the given value (the row says
// .deprecated = true beside it).
template <bool Loaded>
void switch_loaded_at(ParSet&, Param& item, int mode, int) {
    if (mode == kWalkDeclare) static_cast<PBool&>(item).SetLoadedValue(Loaded);
}

// A meter whose visibility is its page's, never a pass's.
inline void lock_visibility(ParSet&, Param& item, int, int) { item.visibilityLocked.store(true); }

// The level sources of a meter (two analysis records per band or meter).
template <const char* Name, bool Second>
void* meter_record(Common& c, int k) {
    int first = -1, second = -1;
    if (!c.analysis || !analysis_display_records(Name, k, first, second)) return nullptr;
    const int n = Second ? second : first;
    return n >= 0 ? static_cast<void*>(&c.analysis->records[n]) : nullptr;
}
