#pragma once
// The fixed enumeration option lists 1 to 93. Each is an array of EnumOption with static
// storage, built once by the static set-up in increasing list number and read-only after
// that; a PEnum keeps the address and count and copies nothing. Numbers without a list
// give no options.
#include "params/p_enum.h"

constexpr int kLastOptionList = 93;

struct OptionTable {
    const EnumOption* options = nullptr;
    int count = 0;
};

// Builds every list once (later calls do nothing). Called by the static set-up; the
// accessors call it too, so a list is never seen half-built.
void build_option_lists();

// The list with the number, {nullptr, 0} for a number without a list.
OptionTable option_list(int number);
const char* option_list_title(int number);

// The lists with a run-time alternative of the same length (PEnum::SetOptions keeps the
// count): alternative frequencies 18 / 19 (RBDS mode), programme types 20 / 21 (RBDS
// mode), detection types 45 / 46 (compressor type 2 / others).
OptionTable alternative_frequency_list(bool rbds);
OptionTable programme_type_list(bool rbds);
OptionTable detection_type_list(int compressorType);

// The tuning frequency of the alternative-frequency method uses the first 206 entries of
// list 18: no frequency and the FM band.
constexpr int kTuningFrequencyOptionCount = 206;
// The display synchronisation source offers only its first two options in VLK mode.
int display_sync_option_count(bool vlk);
