#pragma once
// The record that the process entry hands through the route set-up to the application, the
// model and the engine.
#include <cstdint>

class InstanceAudioRoute;
namespace QuillLogger {
class HostLogCallback;
}

struct InstanceDescriptor {
    bool wantsCodecLink = true;
    void* hostCodecSettings = nullptr;  // the host's codec settings; null from the process entry
    void* hostContext = nullptr;        // handed to the main framework
    QuillLogger::HostLogCallback* codecLogCallback = nullptr;  // the codec's log lines; none: its own files
    uint64_t codecCpuMask = 0;          // non-zero: the codec's CPUs instead of the settings area's
    InstanceAudioRoute* route = nullptr;
    int32_t instanceNumber = 0;
    int32_t routeState = -1;  // 0 once the route exists
};
