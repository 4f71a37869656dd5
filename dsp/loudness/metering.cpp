#include "dsp/loudness/metering.h"

void Metering::Reset() {
    Audio::Reset();
    for (double& s : sums) s = 0.0;
    sumIndex = 0;
    sumCount = 0;
    sampleCount = 0;
}
