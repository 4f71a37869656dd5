#pragma once
// Phase rotation blocks. Construction and records are in place; the processing is not yet (frames pass
// unchanged). The rotator's display side is: its per-bin rotation table, rebuilt when the sample rate,
// FFT size or settings changed, with a change flag that the display parameter takes.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

class PhaseRotationIIR : public AlignedNew<PhaseRotationIIR>, public Audio {
public:
    PhaseRotationIIR(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
};

class PhaseRotation : public AlignedNew<PhaseRotation>, public Audio {
public:
    static constexpr int kTable = 2048;
    PhaseRotation(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;

    // Inputs of the table; a change makes the next UpdateResponse rebuild it.
    void SetInputs(float sampleRate, int fftSize, float amount);
    // Rebuilds the table when its inputs changed and sets the change flag.
    void UpdateResponse();
    bool TakeChanged() { return changed.exchange(0) != 0; }
    const float* Table() const { return table; }
    int Count() const { return count; }

private:
    float rate = 48000.0f, builtRate = -1.0f;
    int fftSize = 2048, builtSize = -1;
    float amount = 0.0f, builtAmount = -1.0f;
    std::atomic<uint8_t> changed{0};
    float table[kTable] = {};
    int count = 0;
};
