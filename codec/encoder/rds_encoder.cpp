/*
 * Turns each block of RDS samples into one packed section. Every sample steps two oscillators,
 * whose combined phase looks up a reference; sample times reference is integrated, and a sign
 * change of the reference turns the integral into a half-bit decision. Closing the section judges
 * the lock by the decision count, pairs decisions into bits and fills the header bytes last.
 * Clock, lock and leftover decisions carry over, so blocks must come in order, after a sample rate
 * is set.
 */
#include "codec/encoder/rds_encoder.h"

#include <algorithm>
#include <cmath>

#include "codec/control/quillex_core.h"
#include "codec/encoder/audio_frame.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kCorrectionGain = 1.0f / 262144.0f;  // 2^-18 cycles per sample at full error

// x modulo 1, for x of -1 and more.
float wrap_unit(float x) { return x - std::floor(x); }

}  // namespace

void RdsClockRecovery::Reset() {
    // The whole-object assignment would zero the increment too and leave the oscillators standing
    // still.
    const float increment = increment_;
    *this = RdsClockRecovery{};
    increment_ = increment;
}

void RdsClockRecovery::Step(float x) {
    phase_[0] += increment_;
    phase_[1] += 2.0f * increment_;
    for (int k = 0; k < 2; ++k) {
        const float y = k == 0 ? x : x * x;
        const float angle = kTwoPi * phase_[k];
        A_[k] += y * std::sin(angle);
        B_[k] += y * std::cos(angle);
        if (periodEnded_[k]) {
            periodEnded_[k] = false;
            // Data flips the sign of a period's correlation; negating A and B together lets both
            // polarities add up instead of cancelling.
            if (A_[k] < 0.0f) {
                A_[k] = -A_[k];
                B_[k] = -B_[k];
            }
            const uint64_t i = ringIndex_[k];
            // A sliding sum: the new period enters and the one 64 periods old leaves. Slots start
            // at zero, so the first 64 need no special case.
            S_[k] += A_[k] - ringA_[k][i];
            C_[k] += B_[k] - ringB_[k][i];
            ringA_[k][i] = A_[k];
            ringB_[k][i] = B_[k];
            ringIndex_[k] = (i + 1) % kPeriods;
            A_[k] = 0.0f;
            B_[k] = 0.0f;
        }
        // The quotient stays within -1 to 1 whatever the signal's amplitude; the small constant
        // prevents 0/0 before a first period has ended.
        phase_[k] += kCorrectionGain * C_[k] / (std::sqrt(S_[k] * S_[k] + C_[k] * C_[k]) + 0.000001f);
        if (phase_[k] >= 1.0f) {
            phase_[k] -= 1.0f;
            periodEnded_[k] = true;
        }
    }
}

float RdsClockRecovery::ClockPhase() const {
    const float h = (0.75f + phase_[1]) * 0.5f;
    // Rounds to the quarter-cycle offset from h that lies nearest oscillator 0; the extra whole
    // cycle keeps the value positive for truncation. Phases 0.5 and 0.25 give h = 0.5, q =
    // int(4.5) = 4, and 1.5 wraps to 0.5.
    const int32_t q = int32_t((1.125f + phase_[0] - h) * 4.0f);
    return wrap_unit(float(q) * 0.25f + h);
}

RdsEncoder::RdsEncoder(QuillexCore& core) : core_(core) {
    table_.Build();
    clock_.Reset();
}

void RdsEncoder::SetSampleRate(uint32_t rate) {
    if (rate == 0) return;
    clock_.SetFrequency(bitRate_, float(rate));
    bitsPerSample_ = bitRate_ / float(rate);
}

float RdsEncoder::GetLevel() const { return 2.0f * std::sqrt(2.0f * power_); }

void RdsEncoder::Reset() {
    previousReference_ = 0.0f;
    decisionCount_ = 0;
    alignment_ = 0;
    shiftCounter_ = 0;
    integrator_ = 0.0f;
}

uint32_t RdsEncoder::EncodeBlock(const AudioFrame* records, uint32_t count, uint8_t* out) {
    cursor_.Reset(out);
    cursor_.Skip(out, 8);
    cursor_.Skip(out, 16);
    for (uint32_t s = 0; s < count; ++s) {
        const float x = records[s].rds;
        power_ = x * x * 0.0001f + 0.9999f * power_;
        clock_.Step(x);
        float E = clock_.ClockPhase();
        if (E < 0.0f) E += 1.0f;
        const float F = table_.Lookup(0, E);
        // A weak signal yields no decisions, but clock and power were already updated and keep
        // running.
        if (power_ < kPowerFloor) continue;
        if ((F < 0.0f) != (previousReference_ < 0.0f)) {
            // A block far longer than a packet's would overrun the buffer: its surplus is dropped.
            if (decisionCount_ < kDecisions) decisions_[decisionCount_++] = integrator_ > 0.0f ? 1 : 0;
            integrator_ = 0.0f;
        }
        integrator_ += x * F;
        previousReference_ = F;
    }
    return CloseSection(count, clock_.ClockPhase(), clock_.NextClockPhase(), out);
}

uint32_t RdsEncoder::FinishSection(const int32_t* decisions, int32_t n, uint32_t count, float clockPhase,
                                   float nextPhase, uint8_t* out) {
    cursor_.Reset(out);
    cursor_.Skip(out, 24);
    n = std::clamp<int32_t>(n, 0, kDecisions);
    std::copy(decisions, decisions + n, decisions_);
    decisionCount_ = n;
    return CloseSection(count, clockPhase, nextPhase, out);
}

uint32_t RdsEncoder::CloseSection(uint32_t count, float clockPhase, float nextPhase, uint8_t* out) {
    const int32_t n = decisionCount_;

    // Two decisions per bit: 1920 samples at 192000 Hz give 23.75, so 22 to 28 pass.
    const float expected = 2.0f * float(count) * bitsPerSample_;
    const bool good = n >= int32_t(expected - 1.5f) && n <= int32_t(expected + 4.5f);
    // Hysteresis: 96 bad blocks in a row take the score from 192 to unlocking, 384 good ones from
    // -192 back to locking.
    lockScore_ += good ? 1 : -4;
    if (lockScore_ > 191) {
        lockScore_ = 192;
        locked_ = true;
    } else if (lockScore_ < -191) {
        lockScore_ = -192;
        locked_ = false;
    }

    if (n >= 2) {
        int32_t e = 0, o = 0;
        // Both halves of a bit should decide alike, so the pairing with more equal pairs wins and
        // a tie keeps the old one. For 0 1 1 0 0, e = 0 and o = 2 select alignment 1.
        for (int32_t i = 0; i + 1 < n; i += 2) e += decisions_[i] == decisions_[i + 1];
        for (int32_t i = 1; i + 1 < n; i += 2) o += decisions_[i] == decisions_[i + 1];
        if (e != o) alignment_ = o > e ? 1 : 0;
    }

    if (alignment_ == 1) {
        if (shiftCounter_ > 5) {
            if (locked_)
                core_.Log().Log(QuillLogger::kWarning, "RDS encoder: bits shifted");
            else if (power_ > kPowerFloor && !good)
                core_.Log().Log(QuillLogger::kWarning, "There appears to be non-RDS data in the RDS frequency range");
        }
        ++shiftCounter_;
    }

    int32_t written = 0;
    int32_t carry = 0;
    if (locked_) {
        for (int32_t i = alignment_; i + 1 < n; i += 2) {
            const bool bit = decisions_[i] == 1;
            cursor_.WriteBits(out, bit ? 1 : 0, 1);
            if (observer_) observer_(bit, observerValue_);
            ++written;
        }
        carry = std::max(0, n - alignment_ - 2 * written);
    }
    // An unpaired last decision moves to index 0, so the next block can complete its bit.
    decisions_[0] = n > 0 ? decisions_[n - 1] : 0;
    decisionCount_ = carry == 1 ? 1 : 0;

    const float E1 = wrap_unit(clockPhase + 1.0f);
    const float E2 = wrap_unit(nextPhase + 1.0f);
    // Rounding can reach 65536, which the modulo turns into phase 0.
    const uint32_t phase = uint32_t(std::min(std::max(E2, 0.0f), 1.0f) * 65536.0f + 0.5f) % 65536u;
    const bool boundary = (float(phase) / 65536.0f <= 0.2f && E1 >= 0.8f) || (E1 < 0.5f && phase >= 32768u);

    out[0] = uint8_t((written % 64) + (boundary ? 64 : 0) + (carry == 1 ? 128 : 0));
    out[1] = uint8_t(phase >> 8);
    out[2] = uint8_t(phase & 0xFF);
    return uint32_t(cursor_.Length());
}
