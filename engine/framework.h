#pragma once
// One processing framework: feeds blocks of frames to the chain workers and collects output.
#include <cstdint>

#include "engine/aligned.h"

class Common;
class Mpx;
class History;
struct AnalysisBlock;
struct AudioSubchainSettings;
struct IoSettings;
class RdsSettings;
class Audio;

class Framework : public AlignedNew<Framework> {
public:
    Framework();
    ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // Stops the framework's threads; safe to call more than once.
    void Stop();
    bool Running() const { return running; }

    float outputGain = 1.0f;  // first field: read by the per-block entry
    bool running = false;
    void* hostContext = nullptr;
    Common* engine = nullptr;
    IoSettings* ioSettings = nullptr;
    Mpx* mpx = nullptr;
    RdsSettings* rdsSettings = nullptr;
    AudioSubchainSettings* settings = nullptr;
    History* history = nullptr;
    AnalysisBlock* analysis = nullptr;
    void* timing = nullptr;
    // Blocks the engine hands over (owned by the engine).
    Audio* calibrate = nullptr;
    Audio* emphasis[2] = {nullptr, nullptr};
};
