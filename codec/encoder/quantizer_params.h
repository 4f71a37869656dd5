#pragma once
// The adaptive values of one channel's quantizer, kept in the encoder's state between blocks:
// `power` is the smoothed power of the reconstructed residuals, `stepScale` the factor through
// which the rate control steers the step, `tableIndex` the level table chosen by the rate and
// `levelCount` the level count of the legacy quantizer.
#include <cstdint>

struct alignas(64) DoubleQuantizerParams {
    double power = 0;
    double stepScale = 0;
    int64_t tableIndex = 0;
    int32_t levelCount = 0;
};

struct alignas(64) FloatQuantizerParams {
    float power = 0;
    float stepScale = 0;
    int64_t tableIndex = 0;
    int32_t levelCount = 0;
};

// The parameter block that goes with a sample type.
template <class T>
struct QuantizerParamsOf;
template <>
struct QuantizerParamsOf<double> {
    using type = DoubleQuantizerParams;
};
template <>
struct QuantizerParamsOf<float> {
    using type = FloatQuantizerParams;
};
template <class T>
using QuantizerParams = typename QuantizerParamsOf<T>::type;
