#pragma once
// Calibration block: test tone and level calibration of the outputs.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct WorkContext;

class Calibrate : public AlignedNew<Calibrate>, public Audio {
public:
    // record: the calibration record of the audio settings object (not owned).
    Calibrate(WorkContext* workContext, void* record);
    // Base reset, counters cleared, tone 400.0 Hz at level 1.0.
    void Reset() override;

    WorkContext* workContext = nullptr;
    void* record = nullptr;
    float levels[3] = {1.0f, 1.0f, 1.0f};
    float toneFrequency = 0.0f;
    float toneLevel = 0.0f;
    double tonePhase = 0.0;
    int64_t counters[2] = {0, 0};
};
