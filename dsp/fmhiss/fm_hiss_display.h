#pragma once
// What the FM hiss removal shows in the window: a change byte taken by its display parameter.
#include <atomic>
#include <cstdint>

struct FmHissDisplay {
    std::atomic<uint8_t> changed{0};
};
