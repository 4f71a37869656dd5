#include "engine/scheduler.h"

#include <cstring>

Scheduler::Scheduler() {
    std::memset(entryTexts, 0, sizeof(entryTexts));
    std::memset(presetNames, 0, sizeof(presetNames));
}

void Scheduler::Parse() {
    // The text form of an entry comes with the schedule settings; until then every entry
    // decodes to nothing.
    count = 0;
    for (auto& d : decoded) d = Decoded{};
}
