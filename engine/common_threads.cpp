/*
 * Supplies the processor count and prepares two affinity tables of equal size.
 * CreateAffinityTables has to run first, since SetAffinityDefaults does nothing unless both
 * allocations succeeded. The RDS sync hooks are empty.
 */
#include <unistd.h>

#include <cstring>

#include "engine/affinity_entry.h"
#include "engine/common.h"

int engine_processor_count() { return static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)); }
bool engine_has_sse2() { return true; }

void Common::CreateAffinityTables() {
    affinityMain = static_cast<AffinityEntry*>(aligned_alloc_or_report(sizeof(AffinityEntry) * kAffinityEntries, 64));
    affinityOther = static_cast<AffinityEntry*>(aligned_alloc_or_report(sizeof(AffinityEntry) * kAffinityEntries, 64));
    for (AffinityEntry* t : {affinityMain, affinityOther}) {
        if (!t) continue;
        for (int i = 0; i < kAffinityEntries; ++i) {
            // Entries start with choice -1 and an empty mask until the defaults overwrite them.
            t[i].setting.choice = -1;
            t[i].setting.mask = 0;
            t[i].flag = 0;
        }
    }
}

void Common::SetAffinityDefaults() {
    if (!affinityMain || !affinityOther) return;
    for (int i = 0; i < kAffinityEntries; ++i) {
        affinityMain[i].setting.choice = 1022;
        affinityMain[i].setting.mask = 0xFFFFFFFFull;
        affinityMain[i].flag = (i == 20 || i == 21) ? 1 : 0;
    }
    // Copying whole entries leaves both tables identical, including the flags on 20 and 21.
    for (int i = 0; i < kAffinityEntries; ++i) affinityOther[i] = affinityMain[i];
}

void Common::StartRdsSync() {}
void Common::StopRdsSync() {}
