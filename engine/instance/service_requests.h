#pragma once
// Work that the audio path hands to a thread that may block: the feeding thread raises a
// request (never waits, never allocates); a non-real-time thread takes it and does the work.
// One writer per request; taking clears it, so requests raised while the work runs are kept.
#include <atomic>
#include <cstdint>

struct ServiceRequest {
    std::atomic<uint32_t> pending{0};
    std::atomic<uint32_t> raised{0};  // how many times it was raised (diagnostics and tests)

    void Raise() {
        raised.fetch_add(1, std::memory_order_relaxed);
        pending.store(1, std::memory_order_release);
    }
    bool Take() { return pending.exchange(0, std::memory_order_acq_rel) != 0; }
    bool Pending() const { return pending.load(std::memory_order_acquire) != 0; }
};

struct EngineServiceRequests {
    ServiceRequest outputRouting;    // recombine the output-routing byte from the settings
    ServiceRequest loadFigures;      // recompute the load and latency figures
    ServiceRequest networkServices;  // bring the web and RDS servers in step with the settings
};
