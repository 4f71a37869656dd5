#include "dsp/phase/phase_rotation.h"

#include <algorithm>

void PhaseRotation::SetInputs(float sampleRate, int size, float amount_) {
    rate = sampleRate;
    fftSize = size;
    amount = amount_;
}

void PhaseRotation::UpdateResponse() {
    if (rate == builtRate && fftSize == builtSize && amount == builtAmount) return;
    builtRate = rate;
    builtSize = fftSize;
    builtAmount = amount;
    count = std::clamp(fftSize / 2, 0, kTable);
    // Rotation grows with the bin's frequency, up to the set amount (half turns) at Nyquist.
    for (int i = 0; i < count; ++i) table[i] = amount * static_cast<float>(i) / static_cast<float>(std::max(count, 1));
    changed.store(1);
}
