#pragma once
// Weekly preset schedule: up to 32 entries, each a time text naming days and a time of day,
// and a preset file. Parse turns the texts into a table of weekly start times sorted
// ascending; CurrentPreset picks the entry that is active now.
//
// The settings pass writes the texts and calls Parse; the scheduler thread calls
// CurrentPreset. Both take the table's lock, so neither sees the other half done.
#include <cstddef>
#include <cstdint>
#include <mutex>

struct Scheduler {
    static constexpr int kEntries = 32;
    static constexpr int kDays = 7;
    static constexpr int kTextSize = 32;   // not necessarily terminated when full
    static constexpr int kNameSize = 257;  // preset file name with its terminator
    static constexpr int32_t kWeekSeconds = 7 * 86400;

    // One parsed start time.
    struct Entry {
        int32_t weekday = 0;  // 0 Monday .. 6 Sunday
        int32_t hour = 0;
        int32_t minute = 0;
        int32_t second = 0;
        int32_t presetIndex = -1;  // index of the text that made the entry
        int32_t valid = 0;
        int32_t weeklyStart = 0;  // seconds since Monday 00:00
    };

    // Seconds since Monday 00:00 of the local time; replaceable for tests.
    using WeekClock = int32_t (*)(void* context);

    uint8_t enabled = 0;  // PARAM_PollKzsTimeSchedule
    uint8_t loadAll = 1;  // PARAM_PollKzsTimeScheduleLoadAll: whole settings scope, else audio and FM
    char timeTexts[kEntries][kTextSize];
    char presetNames[kEntries][kNameSize];
    uint8_t testSwitches[kEntries];
    Entry entries[kEntries * kDays];
    int32_t entryCount = 0;
    int32_t forcedIndex = -1;
    WeekClock clock = nullptr;  // null: local time
    void* clockContext = nullptr;

    Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Rebuilds the entries, their count and the forced index from the texts and the test
    // switches. A text with an hour above 23, a minute above 59 or an overlong digit run yields
    // no entry.
    void Parse();
    // The preset that should be active now: with a test switch on, the highest such index;
    // else the entry with the latest start strictly before now, or the last entry of the table
    // (carried over from the previous week) when none started yet this week. Copies its name
    // into out (terminated, at most cap - 1 characters) and returns true; false when there is
    // none or its name could leave the preset folder (a path separator or ".."). Records the
    // chosen index (-1 when none).
    bool CurrentPreset(char* out, size_t cap);
    int CurrentIndex() const;

    // True when a schedule name stays inside the preset folder: not empty after the
    // terminator, no '/', no '\\' and no "..".
    static bool SafePresetName(const char* name);
    // Seconds since Monday 00:00 of the local time now.
    static int32_t LocalWeekSeconds(void* context);

private:
    mutable std::mutex lock;
    int32_t currentIndex = -1;
};
