#pragma once
// A route's rate-follower parameter record: the engine's copy of the synchronisation settings of
// one route, which the exchange pass hands to the route's follower, and the follower's figures
// copied back.
#include <cstdint>

struct RateFollowerParams {
    int32_t mode = 0;     // 0 follow when the clocks differ, 1 always, other values off
    float step = 0.005f;  // the follower's adjust_speed
    int32_t count = 16;   // its quality (half taps of the resampler)
    float gain = 1.0f;    // kept with the record; the follower has no use for it
    float p1 = 0.1f;      // turbo_speed
    float p2 = 0.01f;     // max_change
    float p3 = 0.001f;    // max_const_change
    float p4 = 0.0f;      // extra_delay (s)
    // The follower's follow_ratio, base_ratio, ratio_share and final_ratio after its last update.
    float measured[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool measuredValid = false;
};
