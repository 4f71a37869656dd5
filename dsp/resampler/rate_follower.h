#pragma once
// Sample-rate follower: steers a resampler so that a stream keeps pace with a clock.
#include <cstdint>

struct RateFollower {
    static constexpr int kHistory = 64;

    RateFollower();

    float steps[4];
    float history[kHistory];
    float ratioHistory[kHistory];
    int32_t historyIndex = 0;
    float speed = 0.0f;
    uint8_t turbo = 0;
    float maxChange = 0.0f;
    int32_t resampleQuality = 0;
    // The embedded resampler.
    struct Resampler {
        double ratio = 1.0;
        double position = 0.0;
        uint8_t locked = 0;
    } resampler;
};
