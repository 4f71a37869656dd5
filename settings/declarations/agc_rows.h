#pragma once
// What the AGC page leaves in the builder's context for the AGC's later pages: which AGC
// generation is selected, and the legacy AGC's band count.
#include <cstdint>

#include "settings/declarations/section_rows.h"

inline constexpr uint32_t kBuildAgc1 = 1u << 8;  // the legacy AGC is selected
inline constexpr uint32_t kBuildAgc2 = 1u << 9;  // the current AGC is selected
inline constexpr int kBuildAgc1Bands = 0;        // counts[]: the legacy AGC's band count

constexpr bool agc1_selected(const BuildContext& c, int, int) { return c.Flag(kBuildAgc1); }
