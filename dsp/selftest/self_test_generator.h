#pragma once
// The self-test's signal generator: while the self-test generates, the collect loop replaces the
// processed output of every block by a test signal, one list of timed steps (sines, multi-tone,
// sweeps, swept square waves, bin-centred sines, silence) played on each output ring. Amplitudes
// are in 16-bit full-scale units.
//
// The step list is set before generating starts (SetSteps, any thread while the collect loop does
// not generate); the per-ring state belongs to the collect thread.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"

class SelfTestGenerator : public AlignedNew<SelfTestGenerator> {
public:
    static constexpr int kMaxSteps = 64;
    static constexpr int kRings = 4;
    struct Step {
        int32_t type = 0;
        float seconds = 0.0f;
    };

    // Copies up to kMaxSteps steps and starts every ring at the first one.
    void SetSteps(const Step* steps, int count);
    int StepCount() const { return count_; }

    // Back to the first step of the list on ring k, phases cleared (the self-test exists but does
    // not generate).
    void ResetRing(int k);
    // Writes n frames of ring k's current step at rate r into left and right, keeping phase and
    // elapsed time across calls; fftSize is the block's transform size (the bin-centred sine).
    // With calibrate every step is a 1,875 Hz sine of amplitude 4,096.
    void Generate(int k, float* left, float* right, int n, int fftSize, float rate, bool calibrate);

    // Ring k's position in the list (-1: the list is empty) and elapsed seconds of its step.
    int StepIndex(int k) const { return rings_[k].index; }
    double Elapsed(int k) const { return rings_[k].elapsed; }
    // Completed passes through the whole list on ring 3 (the played ring); the owner writes the
    // report of a pass from its own thread when it sees this grow.
    std::atomic<int32_t> passes{0};

    // One sample of a swept square wave with sine-shaped edges at phase w (cycles), amplitude a.
    static float SquareWithSineEdges(double w, float a);

private:
    struct Ring {
        int32_t index = 0;
        int32_t number = 1;
        double elapsed = 0.0;
        double phase[5] = {};
    };
    void NextStep(int k);
    Step steps_[kMaxSteps];
    int32_t count_ = 0;
    Ring rings_[kRings];
};
