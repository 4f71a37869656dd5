#pragma once
// The automatic self-test: one object per framework. Its generating part (the step list played
// into the outputs by the collect loop) is the SelfTestGenerator; its measuring part takes the raw
// input of every block while a self-test measures.
//
// The object and its input buffer are made on a non-real-time thread when a self-test is asked
// for (never on an audio thread) and published to the workers and the collect loop with
// release/acquire; they live as long as the framework.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "dsp/selftest/self_test_generator.h"
#include "platform/aligned.h"

struct ChainContext;

class SelfTest : public AlignedNew<SelfTest>, public Audio {
public:
    static constexpr int kPlaneFloats = 25088;  // one plane of the block's raw input
    SelfTest();
    ~SelfTest() override;
    // True when the input buffer could be made (a failed allocation has printed its message).
    bool Ready() const { return buffer != nullptr; }
    // The step list is the generator's (SetSteps); the base reset clears the streaming state.
    void Reset() override;
    // Measures the test signal in one block's raw input: planes at the ring rate (channel c at
    // 25,088 x c) with the ring context, and a second context (x) or the main context (y) when
    // the block's orders allow. The measurement is not built yet: the call marks the test
    // active and counts the block.
    void Process(void* arena, const ChainContext* ring, const ChainContext* x, const ChainContext* y, int channels,
                 const float* planes);

    SelfTestGenerator generator;
    std::atomic<uint8_t> active{0};     // measured the last block; cleared whenever it does not
    std::atomic<int64_t> measured{0};   // blocks measured
    float* buffer = nullptr;            // two planes of kPlaneFloats (200,704 bytes)
    void* area = nullptr;               // the framework's self-test area
};
