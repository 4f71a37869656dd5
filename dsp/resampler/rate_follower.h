#pragma once
// Sample-rate follower ("Synchronize to output"): keeps a stream whose clock differs slightly from
// the processing clock in step with it. Each call is given where a buffer between the two clocks
// stands; the follower filters that over the last 1,024 calls (a trimmed median and a trend) and
// sets the step of its embedded resampler within the configured bounds.
//
// The record begins with the synchronisation settings that the parameters address directly, then
// the outputs; the sound layer pushes frames into `resampler` and takes them out with
// Resample::ProduceOutput.
#include <cstdint>

#include "dsp/resampler/resample.h"

constexpr int kFollowerHistory = 1024;

// Seconds of a monotonic clock; the follower's gap test reads it (tests inject their own).
using FollowerClock = int64_t (*)();
int64_t follower_monotonic_seconds();

struct alignas(64) RateFollower {
    RateFollower();
    ~RateFollower();
    RateFollower(const RateFollower&) = delete;
    RateFollower& operator=(const RateFollower&) = delete;

    // One update with rate a (Hz), measurement b (0.5: the buffer is on target), scale c and base
    // ratio d; returns the resampler's step D and stores the limited K in *limited when given.
    float SetRatio(float a, float b, float c, float d, float* limited = nullptr);

    // Settings (the parameters address these fields).
    int32_t follow_mode = 0;  // 0 "Auto", 1 "On", 2 "Off"
    float adjust_speed = 0.005f;
    int32_t quality = 16;  // half taps of the resampler
    float turbo_speed = 0.1f;
    float max_change = 0.01f;
    float max_const_change = 0.001f;
    float extra_delay = 0.0f;  // seconds
    // Outputs.
    float median_demand = 1.0f;
    float follow_ratio = 1.0f;
    float base_ratio = 1.0f;
    float ratio_share = 1.0f;
    float final_ratio = 0.0f;

    float table[kResampleWindowFloats];  // the resampler's window
    Resample<2> resampler;
    int64_t last_call = 0;
    bool history_full = false;
    bool trend_ramp = false;
    int32_t history_pos = 0;
    float demand_history[kFollowerHistory];
    float sorted_demand[2][kFollowerHistory];
    int32_t sorted_current = 0;
    float measure_history[kFollowerHistory];
    float ratio_history[kFollowerHistory];
    int32_t configured_quality = 0;
    bool needs_configure = true;
    float rate = 0.0f;
    FollowerClock clock = follower_monotonic_seconds;
    bool called = false;  // the first call always restarts
};

// Allocates a follower 64-byte aligned and builds it; null after the allocation message.
RateFollower* rate_follower_create();
// Destroys and frees a follower made by rate_follower_create (null is ignored).
void rate_follower_free(RateFollower* f);

// Output frames that n more input frames allow from the follower's resampler, for sizing a
// buffer: trunc((a + min(n, 32,767 - a) - W) / D) + 2, at least 0, with a the frames between the
// read and write positions.
int follower_output_frames(const RateFollower& f, int n);
