#pragma once
// The legacy encoder's companding quantizer (stream format 0): the residual is divided by a step,
// rounded and mapped to the nearest entry of a level table that runs 0, 1, ..., c in unit steps
// and geometrically (ratio 1 + 1/c) above, up to 65536; c = 2^k grows with the bit rate R
// (kbit/s), k = (R - 64) / 64 rounded half up. The step of `LegacyQuantizer<true>` (channels 0
// and 1) is the root of the channel's running power times its step scale over 2^k;
// `LegacyQuantizer<false>` (the side signal) is handed its step. The adaptive values live in the
// channel's parameter block (`power`, `stepScale`, `levelCount`); the object holds constants and
// the level table only.
//
// Names: BuildLevels is also called Configure, AdaptStepScale UpdateScale, WriteParams SaveState.
#include <cstdint>

#include "codec/encoder/quantizer_params.h"

class QuillexCore;

// 64-byte aligned blocks for the quantizers; null (after "Memory allocation of size %d
// failed.\n" on standard error) when the allocation fails. Freeing null does nothing.
void* allocate_legacy_quantizer_block(int32_t size);
void free_legacy_quantizer_block(void* block);

template <bool OwnStep>
class alignas(64) LegacyQuantizer {
public:
    static constexpr int32_t kMaxLevels = 4096;
    // The rates whose level tables fit and whose codes the legacy entropy coder can build.
    static constexpr uint32_t kMinRate = 64;
    static constexpr uint32_t kMaxRate = 543;

    explicit LegacyQuantizer(QuillexCore* core);

    // Builds the level table for rate R and stores its level count in params; returns the index
    // bits (the smallest p with 2^p >= the level count).
    uint32_t BuildLevels(uint32_t R, DoubleQuantizerParams& params);
    // max(minStep, sqrt(power) * stepScale / 2^k).
    double Step(uint32_t R, const DoubleQuantizerParams& params) const;
    void UpdatePower(DoubleQuantizerParams& params, double v) const {
        params.power = (newWeight * v) * v + oldWeight * params.power;
    }
    // value in: the residual, out: its reconstruction. The own-step instance writes the step it
    // used, the other reads it (and ignores R). Returns the signed level code.
    int32_t Quantize(double* value, double* step, uint32_t R, DoubleQuantizerParams& params) const;
    double Dequantize(int32_t code, double* step, uint32_t R, DoubleQuantizerParams& params) const;
    // The rate control of one block: the step scale rises by used / budget - 1 when the block
    // used its budget or more, and falls by half the shortfall (not below 0) otherwise, unless the
    // block's level is below 0.0001. A budget of 0 leaves it unchanged.
    static void AdaptStepScale(uint64_t used, uint64_t budget, DoubleQuantizerParams& params, float level);
    // Codes power and step scale into two bytes of reset side data and continues from what they
    // decode to.
    void WriteParams(uint8_t* bytes, DoubleQuantizerParams& params) const;
    void ReadParams(const uint8_t* bytes, DoubleQuantizerParams& params) const;
    // The decoding alone, without the trace lines (what a receiver does with the two bytes).
    static void DecodeParams(const uint8_t* bytes, DoubleQuantizerParams& params);

    const double* Levels() const { return levels; }
    static uint32_t RangeExponent(uint32_t R);

private:
    // The own-step instance computes the step and writes it; the other reads the given one.
    double TakeStep(double* step, uint32_t R, const DoubleQuantizerParams& params) const;

    QuillexCore* core;
    double newWeight;
    double oldWeight;
    double minStep;
    alignas(64) double levels[kMaxLevels];
};

extern template class LegacyQuantizer<true>;
extern template class LegacyQuantizer<false>;
