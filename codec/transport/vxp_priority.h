#pragma once
// The priority that travels with every codec packet to the sender: only redundancy packets may
// be shed by the rate limiter.
#include <cstdint>

namespace VXP {
enum class Priority : uint8_t {
    Redundancy = 0,
    Data = 1,
};
}  // namespace VXP
