#pragma once
// Weekly preset schedule.
#include <cstdint>

struct Scheduler {
    static constexpr int kEntries = 32;
    static constexpr int kDays = 7;

    uint8_t enabled = 0;
    uint8_t second = 1;
    char entryTexts[kEntries][32];
    char presetNames[kEntries][256];
    struct Decoded {
        uint8_t flag = 0;
        int32_t presetIndex = -1;
    } decoded[kEntries * kDays];
    int32_t currentPreset = -1;
    int32_t count = 0;

    Scheduler();
    // Decodes the entry texts into the per-weekday entries. Empty entries decode to nothing.
    void Parse();
};
