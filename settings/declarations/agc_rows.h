#pragma once
// What the AGC page leaves in the builder's context for the AGC's later pages: which AGC
// generation is selected, and the legacy AGC's band count.
#include <cstdint>

#include "settings/declarations/section_rows.h"

inline constexpr uint32_t kBuildAgc1 = 1u << 8;  // the legacy AGC is selected
inline constexpr uint32_t kBuildAgc2 = 1u << 9;  // the current AGC is selected
inline constexpr int kBuildAgc1Bands = 0;        // counts[]: the legacy AGC's band count

// Which AGC is selected, as declare-time conditions.
inline constexpr DeclarePredicate agc1_selected = flag_set<kBuildAgc1>;
inline constexpr DeclarePredicate agc2_selected = flag_set<kBuildAgc2>;

class ParSet;
class Param;

// The terms the AGC group's pages share in passes 3 and 4, from current values: T the AGC type,
// N1 the legacy AGC's band count, "AGC on" the AGC switch shown and set.
int64_t agc_pass_type(ParSet& set);
int64_t agc_pass_legacy_bands(ParSet& set);
bool agc_pass_on(ParSet& set);
// The same as pass conditions.
bool agc_on_condition(ParSet& set, Param& item);
bool agc_type1_condition(ParSet& set, Param& item);
bool agc_type2_condition(ParSet& set, Param& item);
