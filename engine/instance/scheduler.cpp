/*
 * Turns schedule texts such as "Tue, Thu 16:00" into a sorted table of weekly start times and
 * works out which preset is active at the present moment. Parse rebuilds the whole table and the
 * forced index from the texts and test switches. CurrentPreset then compares that table with the
 * clock, checks the chosen name and remembers the index that CurrentIndex reports. All three hold
 * the same lock while they run, and CurrentPreset finds nothing until Parse has filled the table.
 */
#include "engine/instance/scheduler.h"

#include <algorithm>
#include <cstring>
#include <ctime>

// These three arrays have no initialisers in the class; zeroed, they read as empty texts, empty
// names and switches that are off.
Scheduler::Scheduler() {
    std::memset(timeTexts, 0, sizeof(timeTexts));
    std::memset(presetNames, 0, sizeof(presetNames));
    std::memset(testSwitches, 0, sizeof(testSwitches));
}

namespace {

constexpr int32_t kNoDay = -1;

// The weekday a word names by its first two letters (lower case), kNoDay for none.
int32_t day_of_word(char a, char b) {
    switch (a) {
        case 'm': return 0;
        case 'w': return 2;
        case 'f': return 4;
        case 't': return b == 'u' ? 1 : b == 'h' ? 3 : kNoDay;
        case 's': return b == 'a' ? 5 : b == 'u' ? 6 : kNoDay;
        default: return kNoDay;
    }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Parses one time text into its entries; returns how many were added.
int parse_text(const char* text, int index, Scheduler::Entry* out) {
    bool dayFlags[7] = {};
    // Set by unknown words too, so "Xyz 10:00" yields no entry, whereas "10:00" without a word
    // yields one for each of the seven days.
    bool namesDays = false;
    char word[2] = {0, 0};
    int wordLength = 0;
    bool inWord = false;
    bool sawDigit = false;
    bool inMinute = false;
    bool refused = false;
    int32_t hour = 0, minute = 0;
    // The end of the text (terminator or 32 characters) is handled as one more separator.
    for (int i = 0; i <= Scheduler::kTextSize; ++i) {
        const char c = i < Scheduler::kTextSize ? text[i] : '\0';
        if (is_letter(c)) {
            const char lower = static_cast<char>(c | 0x20);
            if (!inWord) {
                inWord = true;
                wordLength = 0;
                word[0] = word[1] = 0;
            }
            if (wordLength < 2) word[wordLength] = lower;
            ++wordLength;
        } else {
            if (inWord) {
                inWord = false;
                namesDays = true;
                const int32_t day = day_of_word(word[0], word[1]);
                if (day != kNoDay) dayFlags[day] = true;
            }
            if (c >= '0' && c <= '9') {
                sawDigit = true;
                int32_t& n = inMinute ? minute : hour;
                n = n * 10 + (c - '0');
                // Refused as soon as the number leaves its range, before it could overflow.
                if (n > (inMinute ? 59 : 23)) refused = true;
            } else if (c == ':' && sawDigit) {
                inMinute = true;
            }
        }
        if (c == '\0' || refused) break;
    }
    if (!sawDigit || refused) return 0;
    // "Tue 16:00" gives 57600 here and, with k = 1 below, a weekly start of 57600 + 86400 =
    // 144000.
    const int32_t startOfDay = (hour * 60 + minute) * 60;
    int added = 0;
    for (int32_t k = 0; k < 7; ++k) {
        if (namesDays && !dayFlags[k]) continue;
        Scheduler::Entry& e = out[added++];
        e.weekday = k;
        e.hour = hour;
        e.minute = minute;
        e.second = 0;
        e.presetIndex = index;
        e.valid = 1;
        e.weeklyStart = startOfDay + k * 86400;
    }
    return added;
}

}  // namespace

void Scheduler::Parse() {
    std::lock_guard<std::mutex> guard(lock);
    int count = 0;
    for (int i = 0; i < kEntries; ++i) {
        if (timeTexts[i][0] == '\0') continue;
        // A text adds at most seven entries, so 32 texts can just fill the 224 places of the
        // table.
        count += parse_text(timeTexts[i], i, entries + count);
    }
    // Ascending by weekly start; among equal starts the lower text index comes later.
    std::stable_sort(entries, entries + count, [](const Entry& a, const Entry& b) {
        if (a.weeklyStart != b.weeklyStart) return a.weeklyStart < b.weeklyStart;
        // The higher index sorts first, and CurrentPreset replaces its choice only for a strictly
        // later start, so among equal starts already passed this week the higher index wins.
        return a.presetIndex > b.presetIndex;
    });
    // Clears what a longer earlier table left behind, including the valid flags.
    for (int i = count; i < kEntries * kDays; ++i) entries[i] = Entry{};
    entryCount = count;
    forcedIndex = -1;
    for (int i = 0; i < kEntries; ++i)
        if (testSwitches[i]) forcedIndex = i;
}

bool Scheduler::SafePresetName(const char* name) {
    const size_t n = strnlen(name, kNameSize);
    // A length of 257 means that the field holds no terminator, so such a name is refused as well.
    if (n == 0 || n >= static_cast<size_t>(kNameSize)) return false;
    if (std::memchr(name, '/', n) || std::memchr(name, '\\', n)) return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (name[i] == '.' && name[i + 1] == '.') return false;
    return true;
}

int32_t Scheduler::LocalWeekSeconds(void*) {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    const int32_t day = (local.tm_wday + 6) % 7;  // Monday 0 .. Sunday 6
    // Tuesday 16:00:05 gives 86400 + 57600 + 5 = 144005.
    return day * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

bool Scheduler::CurrentPreset(char* out, size_t cap) {
    std::lock_guard<std::mutex> guard(lock);
    int32_t chosen = -1;
    if (forcedIndex >= 0) {
        chosen = forcedIndex;
    } else if (entryCount > 0) {
        // The clock function runs with the lock held and the mutex is not recursive, so it must
        // not call Parse, CurrentPreset or CurrentIndex.
        const int32_t now = clock ? clock(clockContext) : LocalWeekSeconds(nullptr);
        const Entry* candidate = &entries[entryCount - 1];
        // Below every start, so that an entry at Monday 00:00 can win once the week has begun.
        int32_t best = -1;
        for (int i = 0; i < entryCount; ++i) {
            const Entry& e = entries[i];
            // The comparison with now is strict: an entry starting at 144000 takes over at second
            // 144001.
            if (e.valid && e.weeklyStart < now && e.weeklyStart > best) {
                best = e.weeklyStart;
                candidate = &e;
            }
        }
        if (candidate->valid && candidate->presetIndex >= 0 && candidate->presetIndex < kEntries)
            chosen = candidate->presetIndex;
    }
    // A forced index with an empty or refused name ends here too; the timetable is not tried in
    // its place.
    if (chosen < 0 || !SafePresetName(presetNames[chosen])) {
        currentIndex = -1;
        return false;
    }
    if (out && cap) {
        const size_t n = std::min(strnlen(presetNames[chosen], kNameSize), cap - 1);
        std::memcpy(out, presetNames[chosen], n);
        out[n] = '\0';
    }
    currentIndex = chosen;
    return true;
}

// Parse leaves this index alone, so after a rebuild it still tells the earlier choice until
// CurrentPreset runs again.
int Scheduler::CurrentIndex() const {
    std::lock_guard<std::mutex> guard(lock);
    return currentIndex;
}
