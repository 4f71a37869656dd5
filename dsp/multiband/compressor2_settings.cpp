#include "dsp/multiband/compressor2_settings.h"

void Compressor2Settings::Reset() {
    // The mode defaults of the band loop are filled in with the compressor itself; until then the
    // stage keeps neutral values.
    level = 0.0f;
    value = 0.0f;
    count = 0;
    releaseHold = 0.0f;
    value2 = 0.0f;
    limitSpeed = 0.0f;
    maxAttackSpeed = 0.0f;
    exponentialRelease = 0.0f;
}

void Compressor2Settings::Clear() {
    head[0] = head[1] = 0;
    firstFlag = mode1 = mode2 = flagBetween = mode3 = flagAfter = 0;
    Reset();
    band = nullptr;
}
