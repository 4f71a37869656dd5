#pragma once
// What the main framework's collect loop does with each collected block besides filling the
// output rings: the settings the engine copies in from its own switches and its I/O record, and
// the state the collect loop keeps between blocks (route fades, the delay line of the device
// output, the power meter, the output level watches).
//
// Settings are written by the engine between blocks and read once per block by the collect
// thread (atomics); the state belongs to the collect thread.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "engine/frameworks/framework_delay.h"

class Metering;
class Rf;
class Tilt;
class OldSamples;
struct StereoLevelMeter;

// One output route slot as the collect loop writes it.
struct CollectRouteSettings {
    std::atomic<uint8_t> enabled{0};
    std::atomic<float> gain{1.0f};
    std::atomic<float> second_gain{1.0f};
    std::atomic<uint8_t> separate_gain{0};  // the second channel takes second_gain
    std::atomic<float> fade_step{0.001f};   // fade-in gain added per sample
};

// A route's fade-in (collect thread). Restart() sets the gain back to 0 (after the route was
// opened again); it rises by the route's step per sample to 1.
struct RouteFade {
    std::atomic<uint8_t> restart{0};  // any thread: start the fade again at the next block
    float gain = 1.0f;
};

// Watches the level an output device reports and raises an alarm when it stays out of range.
struct OutputLevelWatchSettings {
    std::atomic<uint8_t> on{0};
    std::atomic<float> low{0.1f};    // level below: out of range
    std::atomic<float> high{2.0f};   // level above: out of range, while high < 1.9995
    std::atomic<float> time{0.0f};   // seconds added to 10 before an alarm
};

struct OutputLevelWatch {
    float time = 0.0f;        // seconds out of range
    float low_mark = 0.0f;    // first level below the range
    float high_mark = 0.0f;   // first level above the range
    std::atomic<float> ratio{0.0f};       // time / (10 + time setting), for display
    std::atomic<uint8_t> alarm{0};        // raised; cleared by whoever shows it
    std::atomic<float> alarm_low{0.0f};   // marks stored with the alarm
    std::atomic<float> alarm_high{0.0f};
    std::atomic<int32_t> alarms{0};

    // One block of dt seconds at the (already doubled) level.
    void Update(const OutputLevelWatchSettings& s, float level, float dt);
};

// The engine's power meter: squares of 16-bit-limited samples summed over 256 samples, kept for
// 60 seconds in a ring with a running total, and the current peak.
struct PowerMeter {
    static constexpr int kMaxEntries = (60 * 384000 + 128) / 256;
    double ring[kMaxEntries] = {};
    int32_t length = 0;
    int32_t position = 0;
    int32_t count = 0;     // samples in the current sum
    double sum = 0.0;
    double total = 0.0;    // sum of the ring's entries
    float rate = -1.0f;
    std::atomic<double> window_total{0.0};
    std::atomic<int32_t> filled{0};
    std::atomic<float> peak{0.0f};  // largest |x| / 32,768 since the reader last cleared it

    void Add(const float* x, int n, float rate);
};

// The engine's level meters and rings the collect loop feeds (owned by the engine; null: not fed)
// and their switches.
struct CollectMeters {
    Metering* metering = nullptr;
    StereoLevelMeter* stereo = nullptr;
    Rf* rf = nullptr;
    Tilt* tilt = nullptr;
    OldSamples* metering_history = nullptr;    // the first metering plane of every ring-0 block
    OldSamples* pre_tilt_history = nullptr;
    OldSamples* post_tilt_history = nullptr;
    std::atomic<uint8_t> loudness_on{1};       // feed the framework's loudness meter
    std::atomic<uint8_t> rf_on{0};             // feed the RF analyser
    std::atomic<uint8_t> level_metering{0};    // M: Metering::AddSample
    std::atomic<uint8_t> power_on{0};          // P: the stereo level meter or the power meter
    std::atomic<uint8_t> power_mode{0};        // C: the power meter runs while P, M and not C
    std::atomic<uint8_t> external_meter{0};    // X: the level meters take the transmitter audio
    std::atomic<uint8_t> history_oversampled{0};  // the per-channel histories take 4x samples
    std::atomic<float> history_gain{1.0f};     // gain of the tilt histories
};

// The engine's I/O record, as far as the collect loop reads it.
struct CollectIoSettings {
    CollectRouteSettings routes[6];
    std::atomic<uint8_t> output_hold{0};     // no route writes at all
    std::atomic<uint8_t> slot2_reserved{0};  // the engine uses route slot 2 for something else
    std::atomic<uint8_t> whole_frame{0};     // the provisional tail follows the new frames
    // Delay line of the device output (route slot 4).
    std::atomic<uint8_t> delay_on{0};
    std::atomic<int32_t> delay_channel{0};
    std::atomic<float> delay{0.0f};          // samples
    std::atomic<uint8_t> polarity{0};
    std::atomic<uint8_t> decimate{0};        // route slot 4 takes the ring rate
    std::atomic<int32_t> offset_count{0};    // route slot 4 offset: count x factor, truncated
    std::atomic<float> offset_factor{0.0f};
    // Output level watches: 0 on route slot 4's device (I/O 0), 1 on the normal output (I/O 4).
    OutputLevelWatchSettings watches[2];
    std::atomic<uint8_t> muted{1};           // route slot 4 is still fading in
};

// Everything above that the collect loop owns: kept out of the framework's own record so its
// size does not grow by megabytes.
struct CollectServices : AlignedNew<CollectServices> {
    CollectIoSettings io;
    CollectMeters meters;
    RouteFade fades[6];
    OutputLevelWatch watches[2];
    PowerMeter power;
    CollectDelayLine delay;
    float tail_gain[25088] = {};        // scratch (the self-test signal's first channel)
    float route_planes[2 * 25088] = {};  // a normal output route's own faded copy
};

// Ring-free helpers of the collect loop (engine/frameworks/collect_services.cpp).
// Fades n frames of both planes in (stride apart) by the route's step from fade.gain; the
// following tail frames continue the ramp without advancing the stored gain.
void route_fade_in(RouteFade& fade, float step, float* planes, int stride, int channels, int n, int tail);
// Keeps every 2^d-th sample of the first n of each channel (in place).
void decimate_planes(float* planes, int stride, int channels, int n, int d);
