#include "engine/tilt.h"

void Tilt::Reset() {
    Audio::Reset();
    state[0] = 5.0f;
    state[1] = 5.0f;
    state[2] = 5.0f;
    state[3] = 0.5f;
    state[4] = 1.0f;
}
