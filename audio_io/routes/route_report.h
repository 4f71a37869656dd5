#pragma once
// One line per route on standard output, at start-up and whenever it changes: the device that
// serves the Input, the Normal output and, while they are on, Input 2 and the Low latency and FM
// outputs, or why the chosen device is not serving (in the device's and the route's own status
// words) and that it is being retried. A state is reported once it has held for a second, so the steps of
// opening a device make one line, and a device that keeps failing makes one line, not one per
// attempt.
#include <cstdint>
#include <string>

#include "audio_io/devices/sc_device.h"

class InstanceAudioRoute;

class RouteReport {
public:
    static constexpr int64_t kSettleNs = 1000000000LL;

    // Overseer thread, after the device passes. Prints the lines that are due.
    void Update(InstanceAudioRoute& route, int64_t nowNs);

    // The line that describes a route slot now (empty while its device is still being opened
    // or bound), and the part of it that counts as a change (the line without its digits, so
    // that a counted reopen attempt is the same state).
    static std::string Describe(InstanceAudioRoute& route, int slot);
    static std::string Key(const std::string& line);
    // The line printed after the first Input line when no device serves the input at start:
    // what to do next, with the settings file of the route's instance.
    static std::string NextStep(int32_t instance);

private:
    struct Slot {
        std::string shown;     // key of the last printed line
        std::string pending;   // key of the state seen lately
        int64_t since = 0;     // when the pending state was first seen
    };
    Slot slots_[kScRouteSlots];
    bool inputReported_ = false;
};
