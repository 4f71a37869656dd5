#pragma once
// One entry of the engine's CPU-affinity tables: a CPU choice and mask, and a flag byte.
#include <atomic>
#include <cstdint>

#include "platform/published_record.h"
#include "platform/thread_registry.h"

struct AffinityEntry {
    CpuAffinitySetting setting;
    uint8_t flag = 0;
};

// Entries of the tables by the thread they serve: 2i and 2i + 1 main processing thread i and its
// second (job) thread, 14 + 2j low-latency thread j and its second thread, 20 the web server, 21
// the window, 22 audio input, 23 recombination (the main collect thread), 24 low-latency
// recombination.
constexpr int kAffinityMainWorker = 0;
constexpr int kAffinityLowLatencyWorker = 14;
constexpr int kAffinityCollect = 23;
constexpr int kAffinityLowLatencyCollect = 24;

// The settings passes write the first table while threads read the second: each field is read
// and written whole, with one atomic access.
inline CpuAffinitySetting affinity_snapshot(const AffinityEntry& e) {
    CpuAffinitySetting s;
    s.choice = std::atomic_ref<int32_t>(const_cast<int32_t&>(e.setting.choice)).load(std::memory_order_acquire);
    s.mask = std::atomic_ref<uint64_t>(const_cast<uint64_t&>(e.setting.mask)).load(std::memory_order_acquire);
    return s;
}
// Only what changed is written: the threads read the second table in place while the copy
// runs at every update (this thread is its only writer).
inline void affinity_copy(AffinityEntry& to, const AffinityEntry& from) {
    const CpuAffinitySetting s = affinity_snapshot(from);
    PublishedAccess::StoreChanged(to.setting.mask, s.mask);
    PublishedAccess::StoreChanged(to.setting.choice, s.choice);
    if (to.flag != from.flag) to.flag = from.flag;
}
