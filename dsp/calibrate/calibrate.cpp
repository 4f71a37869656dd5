#include "dsp/calibrate/calibrate.h"

Calibrate::Calibrate(WorkContext* wc, void* rec) : workContext(wc), record(rec) {
    SetFftOrder(13);
    levels[0] = levels[1] = levels[2] = 1.0f;
    Calibrate::Reset();
}

void Calibrate::Reset() {
    Audio::Reset();
    counters[0] = counters[1] = 0;
    tonePhase = 0.0;
    toneFrequency = 400.0f;
    toneLevel = 1.0f;
}
