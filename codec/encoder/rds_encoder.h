#pragma once
// The codec's RDS encoder. The RDS part of the composite is not coded as audio: from the host's
// baseband RDS waveform (biphase symbols at 1187.5 bit/s) the encoder recovers the bit clock,
// decides one bit per bit period and writes the bits with the clock phase into the RDS section of
// every packet, from which a receiver rebuilds the signal with its bits and timing.
//
// RDS section: byte 0 = carry (bit 7: one half-bit decision held over to the next block),
// boundary (bit 6: a half-bit boundary of the clock falls between this block's last sample and
// the next block's first) and the bit count modulo 64 (bits 5-0); bytes 1-2 = the clock phase at
// the next block's first sample in 1/65536 of a bit period, big-endian; then the bits, oldest
// first, padded to the byte.
#include <cstdint>
#include <functional>

#include "codec/encoder/bit_cursor.h"
#include "codec/encoder/oscillator_table.h"

class QuillexCore;
struct AudioFrame;

// Two phase-locked oscillators over the RDS signal: oscillator 0 at the bit rate on the signal
// (its polarity removed period by period), oscillator 1 at twice the bit rate on the squared
// signal, where the biphase data leaves a clean line. The fine timing comes from oscillator 1,
// the choice among its ambiguous positions from oscillator 0.
class RdsClockRecovery {
public:
    static constexpr int32_t kPeriods = 64;

    void Reset();
    void SetFrequency(float frequency, float rate) { increment_ = frequency / rate; }
    void Step(float x);
    // The bit-clock phase (0 up to 1) at the last sample, and one sample on (not wrapped).
    float ClockPhase() const;
    float NextClockPhase() const { return ClockPhase() + increment_; }
    float Phase(int k) const { return phase_[k]; }

private:
    float A_[2] = {};  // in-period sine and cosine correlations
    float B_[2] = {};
    bool periodEnded_[2] = {};
    float phase_[2] = {};  // cycles, 0 up to 1
    float increment_ = 0.0f;
    float S_[2] = {};  // sums over the last 64 periods
    float C_[2] = {};
    float ringA_[2][kPeriods] = {};
    float ringB_[2][kPeriods] = {};
    uint64_t ringIndex_[2] = {};
};

class RdsEncoder {
public:
    static constexpr int32_t kDecisions = 4096;
    // The most a section can take: three bytes and a bit for every second decision.
    static constexpr int32_t kMaxSectionBytes = 3 + kDecisions / 16;
    using BitObserver = std::function<void(bool, uint64_t)>;

    explicit RdsEncoder(QuillexCore& core);
    RdsEncoder(const RdsEncoder&) = delete;
    RdsEncoder& operator=(const RdsEncoder&) = delete;

    void SetSampleRate(uint32_t rate);
    // Writes the section of count records (the RDS signal is their fifth field) at out, which has
    // room for kMaxSectionBytes; returns its length (3 or more).
    uint32_t EncodeBlock(const AudioFrame* records, uint32_t count, uint8_t* out);
    // Peak-to-peak amplitude of a sine of the smoothed power.
    float GetLevel() const;
    // Restarts the decision pairing; the lock state and the clock recovery stay.
    void Reset();
    void SetBitCallback(BitObserver observer, uint64_t value) {
        observer_ = std::move(observer);
        observerValue_ = value;
    }

    int32_t LockScore() const { return lockScore_; }
    bool Locked() const { return locked_; }
    int32_t Alignment() const { return alignment_; }
    int32_t DecisionCount() const { return decisionCount_; }
    const RdsClockRecovery& Clock() const { return clock_; }

    // The block's end over decisions given directly: the lock, the alignment, the bits and the
    // flags for count records with clockPhase at the last sample and nextPhase one sample on.
    // EncodeBlock ends with it; a test drives it with decisions of its own.
    uint32_t FinishSection(const int32_t* decisions, int32_t n, uint32_t count, float clockPhase, float nextPhase,
                           uint8_t* out);

private:
    static constexpr float kPowerFloor = 0.0000125f;
    uint32_t CloseSection(uint32_t count, float clockPhase, float nextPhase, uint8_t* out);

    QuillexCore& core_;
    float bitRate_ = 1187.5f;
    BitCursor cursor_;
    float power_ = 0.0f;
    OscillatorTable table_;
    RdsClockRecovery clock_;
    float previousReference_ = 0.0f;
    int32_t decisions_[kDecisions] = {};
    int32_t decisionCount_ = 0;
    int32_t alignment_ = 0;
    int32_t shiftCounter_ = 0;
    float integrator_ = 0.0f;
    float bitsPerSample_ = 0.0f;
    int32_t lockScore_ = 0;
    bool locked_ = true;
    BitObserver observer_;
    uint64_t observerValue_ = 0;
};
