/*
 * Quantizes prediction residuals against a level table and tracks the channel's power and step
 * scale as it goes. BuildLevels must run first, and again when the rate changes the exponent,
 * because Quantize pairs the object's table with the levelCount kept in params. Quantize finds a
 * code and passes it through Dequantize, which rebuilds the value and updates the power, so coding
 * and decoding adapt identically. AdaptStepScale then steers the step scale from the bits a block
 * used, and WriteParams and ReadParams carry both adaptive values through a reset.
 */
#include "codec/encoder/legacy_quantizer.h"

#include <cmath>

#include "codec/control/quillex_core.h"
#include "platform/aligned.h"

void* allocate_legacy_quantizer_block(int32_t size) { return aligned_alloc_or_report(size, 64); }

void free_legacy_quantizer_block(void* block) {
    if (block) aligned_free(block);
}

template <bool OwnStep>
LegacyQuantizer<OwnStep>::LegacyQuantizer(QuillexCore* core_)
    : core(core_), newWeight(0.1), oldWeight(0.9), minStep(3.0517578125e-05), levels{} {}

template <bool OwnStep>
uint32_t LegacyQuantizer<OwnStep>::RangeExponent(uint32_t R) {
    // R must be at least 64, as the subtraction is unsigned. Rate 95 gives 0.98 and exponent 0,
    // rate 96 gives exactly 1, and rate 543 gives 7.
    const float x = static_cast<float>(R - 64u) * 0.015625f + 0.5f;
    return static_cast<uint32_t>(x);
}

template <bool OwnStep>
uint32_t LegacyQuantizer<OwnStep>::BuildLevels(uint32_t R, DoubleQuantizerParams& params) {
    const uint32_t k = RangeExponent(R);
    const int64_t c = static_cast<int64_t>(std::pow(2.0, double(k)));
    const double cd = double(c);
    const double q = 0.9 * double(uint32_t(c) * uint32_t(c));
    double s = 0.0;
    int32_t n = 0;
    // The table's end also stops rates the table was not made for.
    do {
        const double d = s * s * 0.1 + q;
        const double e = std::sqrt(d);
        levels[n] = s;
        ++n;
        params.levelCount = n;
        // Below c the increment g / cd is 1. From c upward e does not outgrow s, so each level is
        // the last times 1 + 1/c; c = 2 yields 0, 1, 2, 3, 4.5, 6.75.
        const double g = s < cd ? cd : (e > s ? e : s);
        s = s + g / cd;
    } while (s <= 65536.0 && n < kMaxLevels);
    // At rate 64, c is 1 and the table holds 0 and the powers of two up to 65536: 18 levels, hence
    // 5 index bits.
    uint32_t p = 0;
    while (std::pow(2.0, double(p)) < double(params.levelCount)) ++p;
    return p;
}

template <bool OwnStep>
double LegacyQuantizer<OwnStep>::Step(uint32_t R, const DoubleQuantizerParams& params) const {
    // The modulo keeps the shift count below the width of the type; exponents of the supported
    // rates pass unchanged.
    const uint32_t divisor = 1u << (RangeExponent(R) % 32u);
    const double s = (std::sqrt(params.power) * params.stepScale) / double(divisor);
    // The floor keeps the divisor in Quantize above zero when the channel's power or step scale is
    // 0.
    return s > minStep ? s : minStep;
}

template <bool OwnStep>
double LegacyQuantizer<OwnStep>::TakeStep(double* step, uint32_t R, const DoubleQuantizerParams& params) const {
    if constexpr (OwnStep) {
        *step = Step(R, params);
    }
    return *step;
}

template <bool OwnStep>
int32_t LegacyQuantizer<OwnStep>::Quantize(double* value, double* step, uint32_t R,
                                           DoubleQuantizerParams& params) const {
    // Dequantize takes the step a second time below; it changes the power only after that, so both
    // calls see the same step.
    const double s = TakeStep(step, R, params);
    const int32_t n = static_cast<int32_t>(std::round(*value / s));  // halves away from zero
    const double m = std::fabs(double(n));
    // Linear scan from index 1, stopped at the top level; a tie goes to the upper level.
    const int32_t top = params.levelCount - 1;
    // Starting at 1 guarantees a lower neighbour for the comparison that follows.
    int32_t i = 1;
    while (i < top && m > levels[i]) ++i;
    // With levels 0, 1, 2, 4, 8 a magnitude of 3 ties and takes index 3, and 5 also takes index 3.
    // A magnitude above the top level makes the right side negative, so the top index is kept.
    const int32_t index = (m - levels[i - 1]) < (levels[i] - m) ? i - 1 : i;
    const int32_t code = n < 0 ? -index : index;
    *value = Dequantize(code, step, R, params);
    return code;
}

template <bool OwnStep>
double LegacyQuantizer<OwnStep>::Dequantize(int32_t code, double* step, uint32_t R,
                                            DoubleQuantizerParams& params) const {
    const double s = TakeStep(step, R, params);
    const double level = levels[code < 0 ? -code : code];
    const double v = (code < 0 ? -level : level) * s;
    // The power follows the reconstruction, not the residual, since a receiver has only the
    // former.
    UpdatePower(params, v);
    return v;
}

template <bool OwnStep>
void LegacyQuantizer<OwnStep>::AdaptStepScale(uint64_t used, uint64_t budget, DoubleQuantizerParams& params,
                                              float level) {
    if (budget == 0) return;  // no ratio to steer by
    const double g = params.stepScale;
    const double r = double(used) / double(budget);
    if (used >= budget) {
        // This works out as g + (r - 1): a scale of 1 with 120 used of 100 becomes 1.2. In the
        // branch below, 80 of 100 gives 0.9.
        params.stepScale = ((r - 1.0) + (r - 1.0) + g) * 0.5 + g * 0.5;
    } else if (double(level) >= 0.0001) {  // a quiet block (or a level that is not a number) keeps it
        const double lowered = (g - (1.0 - r)) * 0.5 + g * 0.5;
        params.stepScale = lowered > 0.0 ? lowered : 0.0;
    }
}

template <bool OwnStep>
void LegacyQuantizer<OwnStep>::WriteParams(uint8_t* bytes, DoubleQuantizerParams& params) const {
    const double p = 20.0 * params.power;
    bytes[0] = p > 1.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(p * 255.0));
    // The root of the scale is coded, saturating at a scale of 64. A scale of 1 gives 31.875, is
    // stored as 31 and reads back as about 0.946.
    const double t = std::sqrt(params.stepScale) * 0.125;
    bytes[1] = t > 1.0 ? 255 : static_cast<uint8_t>(static_cast<int32_t>(t * 255.0));
    ReadParams(bytes, params);
}

template <bool OwnStep>
void LegacyQuantizer<OwnStep>::DecodeParams(const uint8_t* bytes, DoubleQuantizerParams& params) {
    params.power = (double(bytes[0]) * 0.00392156862745098) * 0.05;
    const double f = (double(bytes[1]) * 8.0) * 0.00392156862745098;
    params.stepScale = f * f;
}

template <bool OwnStep>
void LegacyQuantizer<OwnStep>::ReadParams(const uint8_t* bytes, DoubleQuantizerParams& params) const {
    // Without a core there is no logger, so the values are decoded untraced; otherwise the two
    // lines show them before and after.
    if (!core) {
        DecodeParams(bytes, params);
        return;
    }
    QuillLogger::Logger& log = core->Log();
    log.Log(1, "1 rR {}, qS {}", params.power, params.stepScale);
    DecodeParams(bytes, params);
    log.Log(1, "2 rR {}, qS {}", params.power, params.stepScale);
}

template class LegacyQuantizer<true>;
template class LegacyQuantizer<false>;
