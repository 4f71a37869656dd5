/*
 * Tests marker files for existence and derives from them a default sample rate that stays fixed
 * for the process.
 */
#include "engine/instance/engine_markers.h"

#include <unistd.h>

std::atomic<bool> engine_low_latency_enabled{false};

VlkMarkers probe_vlk_markers() {
    VlkMarkers m;
    m.vlk2 = access(".kz.vlk2", F_OK) == 0;
    m.vlk4 = access(".kz.vlk4", F_OK) == 0;
    return m;
}

int engine_default_sample_rate() {
    static const int rate = probe_vlk_markers().Any() ? 48000 : 44100;
    return rate;
}
