/*
 * Sets up the per-thread affinity tables and controls the RDS synchronisation object.
 * CreateAffinityTables comes first, because the defaults, the I/O link and the sync start all test
 * the table pointers and go on without a table that could not be allocated.
 */
#include <new>

#include "platform/cpu.h"
#include "audio_io/io_settings.h"
#include "engine/instance/affinity_entry.h"
#include "engine/instance/common.h"
#include "engine/multiplex/rds_sync.h"

void Common::CreateAffinityTables() {
    for (AffinityEntry** t : {&affinityMain, &affinityOther}) {
        void* mem = aligned_alloc_or_report(static_cast<int32_t>(sizeof(AffinityEntry) * kAffinityEntries), 64);
        if (!mem) {
            *t = nullptr;
            // One failed allocation leaves only that table null; the other is still built.
            continue;
        }
        *t = static_cast<AffinityEntry*>(mem);
        for (int i = 0; i < kAffinityEntries; ++i) {
            AffinityEntry* e = new (&(*t)[i]) AffinityEntry();
            e->setting.choice = -1;
            e->setting.mask = 0;
            e->flag = 0;
        }
    }
}

void Common::SetAffinityDefaults() {
    // The core choices start at the processor's defaults.
    config.throughputChoice = preferred_cpu_variant_wide();
    config.latencyChoice = preferred_cpu_variant();
    if (!affinityMain || !affinityOther) return;
    for (int i = 0; i < kAffinityEntries; ++i) {
        affinityMain[i].setting.choice = CpuAffinitySetting::kAll;
        affinityMain[i].setting.mask = 0xFFFFFFFFull;
        affinityMain[i].flag = (i == 20 || i == 21) ? 1 : 0;
    }
    // Copied once the main table is complete, so both start equal, with the flag set on entries 20
    // and 21.
    for (int i = 0; i < kAffinityEntries; ++i) affinityOther[i] = affinityMain[i];
}

void Common::LinkIoAffinity() {
    if (ioSettings && affinityOther) ioSettings->affinity = &affinityOther[kAffinityRdsIo].setting;
}

void Common::StartRdsSync() {
    rdsSync = new RdsSync(this, affinityOther ? &affinityOther[kAffinityRdsIo].setting : nullptr);
    if (!rdsSync) return;
    rdsSync->Start(kPriorityNice0);
    rdsSync->started = true;
}

void Common::StopRdsSync() {
    // Deleting null does nothing, so this may run without a start or twice.
    delete rdsSync;
    rdsSync = nullptr;
}
