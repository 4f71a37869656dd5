#pragma once
// A tracked engine setting: the value and a count of the changes made to it.
#include <cstdint>

struct TrackedFloat {
    float value = 0.0f;
    uint32_t changes = 0;
};
