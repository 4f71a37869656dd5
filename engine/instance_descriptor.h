#pragma once
// The record that the process entry hands through the route set-up to the application, the
// model and the engine.
#include <cstdint>

class InstanceAudioRoute;

struct InstanceDescriptor {
    bool wantsCodecLink = true;
    void* hostCodecSettings = nullptr;  // the host's codec settings; null from the process entry
    void* hostContext = nullptr;        // handed to the main framework and the codec handle
    InstanceAudioRoute* route = nullptr;
    int32_t instanceNumber = 0;
    int32_t routeState = -1;  // 0 once the route exists
};
