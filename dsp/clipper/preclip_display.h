#pragma once
// What the pre-clipper shows in the window: a change byte taken by its display parameter.
#include <atomic>
#include <cstdint>

struct PreclipDisplay {
    std::atomic<uint8_t> changed{0};
};
