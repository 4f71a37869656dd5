#pragma once
// Marker files of the working folder that the engine reads, and the process-wide engine
// switches that the process entry decides.
#include <atomic>

struct VlkMarkers {
    bool vlk2 = false;
    bool vlk4 = false;
    bool Any() const { return vlk2 || vlk4; }
};

// Tests ".kz.vlk2" and ".kz.vlk4" in the current working folder (existence only).
VlkMarkers probe_vlk_markers();

// The process-wide default sample rate of the engines: fixed by the first call, 48000 Hz when
// a VLK marker is present then, else 44100 Hz.
int engine_default_sample_rate();

// Whether the engines build the low-latency path; the process entry sets it at start-up.
extern std::atomic<bool> engine_low_latency_enabled;
