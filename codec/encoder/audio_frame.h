#pragma once
// The codec's input record: one sample of each of the host's signals.
struct AudioFrame {
    float channel1 = 0.0f;
    float channel2 = 0.0f;
    float channel3 = 0.0f;
    float pilotPhase = 0.0f;  // in cycles
    float rds = 0.0f;         // the host's baseband RDS waveform
    float level = 0.0f;
};
static_assert(sizeof(AudioFrame) == 6 * sizeof(float));
