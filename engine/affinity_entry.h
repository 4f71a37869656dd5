#pragma once
// One entry of the engine's CPU-affinity tables: a CPU choice and mask, and a flag byte.
#include <cstdint>

struct AffinityEntry {
    struct {
        int32_t choice;
        uint64_t mask;
    } setting;
    uint8_t flag;
};
