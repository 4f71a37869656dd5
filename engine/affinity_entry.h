#pragma once
// One entry of the engine's CPU-affinity tables: a CPU choice and mask, and a flag byte.
#include <cstdint>

#include "platform/thread_registry.h"

struct AffinityEntry {
    CpuAffinitySetting setting;
    uint8_t flag = 0;
};
