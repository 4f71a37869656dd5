#pragma once
// RDS synchronisation: when the incoming multiplex already carries RDS, the engine locks onto it.
// It recovers the 2375 Hz biphase clock and the 57 kHz subcarrier, demodulates the RDS baseband
// and regenerates phase-locked 19, 38 and 57 kHz references, one set per output sample, into
// six rings that the main chain's stereo and RDS coders read with their own read index.
//
// The work runs inline in the application's per-block entry or on the RdsSync thread; the two
// never run the same block (the entry hands the thread a block, posts start and waits for done).

#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/kz_thread.h"
#include "platform/semaphore.h"
#include "platform/spsc_ring.h"

class Common;

struct RdsSyncState : AlignedNew<RdsSyncState> {
    static constexpr int kWindow = 81;         // longest clock window the tables hold
    static constexpr int kDelay = 16384;       // subcarrier-band delay
    static constexpr int kRing = 262144;       // output rings
    static constexpr int kChunk = 256;
    enum Ring { kSin19, kSin38, kCos38, kSin57, kBaseband, kPhase19, kRings };

    RdsSyncState();

    // Samples per clock cycle at a rate: int(rate / 2375 + 0.5), clamped to 1..81.
    static int WindowLength(float rate);

    int32_t windowLength = 0;
    float sineTable[kWindow];
    float cosineTable[kWindow];
    double sineSum = 0.0, cosineSum = 0.0;
    int32_t tableIndex = 0;
    int32_t counter = 0;
    float delayRing[kDelay];
    int32_t delayIndex = 0;
    double clockPhase = 0.0, carrierPhase = 0.0;  // cycles of 2375 Hz, [0, 1)
    float frequencyCorrection = 0.0f;
    float lock = 0.0f;
    float carrierOffset = 0.0f;  // cycles of 57 kHz
    float early = 0.0f, centre = 0.0f, late = 0.0f;
    float inPhaseLevel = 0.0f, quadratureLevel = 0.0f, envelope = 0.0f;
    // Resampling variant.
    double outputClockPhase = 0.0;
    float chunk[kChunk + 1];
    int64_t carry = 0;
    // Rate plan: the internal-rate conversion is D / B (equal blocks: none, the direct variant).
    int32_t mainBlock = 0;
    int32_t internalBlock = 0;
    // Added to the 57 kHz phase (0 or pi/2, the RDS generator's quadrature choice).
    float quadratureOffset = 0.0f;
    // Output rings; writeIndex is the next entry and is published after the entry is written.
    float rings[kRings][kRing];
    RingPosition<> writeIndex;
    int64_t written = 0;

    void WriteEntry(double phase19Cycles, float baseband, bool radians);
};

class RdsSync : public AlignedNew<RdsSync>, public KZ_Thread {
public:
    static constexpr int kBuffer = 25088;

    RdsSync(Common* engine, CpuAffinitySetting* affinitySetting);
    ~RdsSync() override;

    // Sets the stop flag, wakes the thread, then joins it.
    void Stop() override;
    void LocalThreadFunction() override;
    // Hands the thread one block (at most 25088 samples, every stride-th input value) and posts
    // start; returns at once. Wait for the block with WaitDone.
    void Submit(const float* input, int count, int stride, float rate);
    void WaitDone();

    Common* engine = nullptr;  // not owned
    bool started = false;
    std::atomic<int> steps{0};  // blocks run by the thread

private:
    Semaphore start_;
    Semaphore done_;
    float buffer_[kBuffer];
    int32_t count_ = 0;
    float rate_ = 0.0f;
};
