#pragma once
// Position records of the sound-card input rings and their reset. The device side writes the
// positions, the engine's feeds read them; a reset clears them before a (re)start.
#include <atomic>
#include <cstdint>

#include "platform/spsc_ring.h"

struct InputRingStream {
    RingPosition<> readPosition;
    RingPosition<> writePosition;
    int32_t companion[2] = {0, 0};
};

// Record of the main input's ring.
struct InputRingRecord {
    std::atomic<uint8_t> ready{0};
    InputRingStream streams[2];
    int32_t blockSize = 128;
    double timeStamp = 0.0;
};

// Record of the second input's ring: the same values in another order.
struct InputRingRecordB {
    double timeStamp = 0.0;
    int32_t blockSize = 128;
    InputRingStream streams[2];
    std::atomic<uint8_t> ready{0};
};

// Clears the ready flag, both streams' positions and companion words, sets the block size to
// 128, fences, then clears the time stamp.
void init_input_ring(InputRingRecord& ring);
void init_input_ring_b(InputRingRecordB& ring);
