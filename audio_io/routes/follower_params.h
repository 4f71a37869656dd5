#pragma once
// A route's rate-follower parameter record: the engine's copy of the synchronisation settings of
// one route, which the exchange pass hands to the route's follower, and the follower's figures
// copied back.
#include <atomic>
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

// What a route's follower shows of itself, for the settings passes and the resampler displays:
// whether it follows now, whether it has a ratio (locked), and the display's five figures (a
// test value 1, the buffer filling with 1 as its target, the ratio in use, the base ratio and the
// ratio share). The route's exchange pass writes it; other threads read each value on its own.
struct FollowerStatus {
    static constexpr int kValues = 5;
    std::atomic<bool> following{false};
    std::atomic<bool> locked{false};
    std::atomic<float> values[kValues] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};
