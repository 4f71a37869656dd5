#pragma once
// The codec's quantizer: turns a prediction residual into a signed magnitude index (the code) and
// the reconstruction that a receiver computes from the code alone. Small magnitudes are coded in
// unit steps, larger ones on the geometric scale of one of eight level tables, chosen by the bit
// rate. The step of `Quantizer<T, true>` (channels 1 and 2) is the root of a running power of the
// reconstructions times a scale factor that the rate control steers; `Quantizer<T, false>`
// (channel 3) takes its step from the caller. T is double for stream formats 1 and 2, float for
// stream format 3; every operation keeps to its precision so that an encoder and every receiver
// take bit-identical decisions.
//
// Names: the parameter block's `power`, `stepScale` and `tableIndex` are the quantizer state's
// power P, scale factor F and table index t; a table's `levels`, `levelCount`, `bits` and
// `geometricStart` are its values v, level count L, bits B and start S (elsewhere also called
// values, levels, bits and start: there `levels` is the count). Configure is also known as
// SelectTable, TableBits as LevelBits, UpdateScale as UpdateStep, and Reconstruct as the
// dequantizing step of a code with a given step.
//
// The level tables are written only by the constructor; afterwards they are read, without a lock,
// by the threads that quantize during a block. `Configure` and `UpdateScale` change the limits
// and run between blocks.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "codec/encoder/quantizer_level_table.h"
#include "codec/encoder/quantizer_params.h"

class QuillexCore;

template <class T, bool Adaptive>
class alignas(64) Quantizer {
public:
    using Params = QuantizerParams<T>;

    // Stores the core, sets the minimum scale to 100000 and the minimum step to 2^-15, fills the
    // eight level tables and then their unit-step parts. The object is 64-byte aligned and large
    // (the tables): it lives on the heap or inside an aligned owner.
    explicit Quantizer(QuillexCore* core);
    Quantizer(const Quantizer&) = delete;
    Quantizer& operator=(const Quantizer&) = delete;

    // Chooses the level table of a channel from its bit rate R in kbit/s and sets the limits: the
    // minimum step (2^-15, times stepFactor in the float form with the variable-rate flag) and, in
    // the float form, the minimum scale, to which the state's scale factor is raised.
    void Configure(uint64_t rate, bool variableRate, int32_t stepFactor, Params& state)
        requires Adaptive;
    // The bit width of the state's level table.
    int32_t TableBits(const Params& state) const;
    // max(sqrt(power) * stepScale, minimum step); the minimum also when power is negative.
    T Step(const Params& state) const
        requires Adaptive;
    // Quantizes the residual with the state's step (stored in step): the residual becomes its
    // reconstruction and step the width of the level interval it fell into. Returns the code.
    int32_t Quantize(T& residual, T& step, Params& state) const
        requires Adaptive;
    // The same with the step given (channel 3).
    int32_t QuantizeWithStep(T& residual, T step, Params& state) const;
    // The reconstruction of a code with step c (in step, which becomes the level interval's width
    // above the geometric start); updates the state's power.
    T Reconstruct(int32_t code, T& step, Params& state) const;
    // A receiver's side of Quantize: Step, then Reconstruct.
    T Dequantize(int32_t code, T& step, Params& state) const
        requires Adaptive;
    // A receiver's side of QuantizeWithStep.
    T DequantizeWithStep(int32_t code, T& step, Params& state) const { return Reconstruct(code, step, state); }
    // Steers the scale factor after a packet from the target bits h, the allowed bits e, the
    // code count n and the block's level (rms).
    void UpdateScale(int32_t target, int32_t allowed, int32_t codeCount, Params& state, float level) const
        requires Adaptive;
    // The two reset bytes of a state (its power and scale factor), and the state reloaded from
    // them as a receiver reloads it.
    static void SaveState(Params& state, uint8_t bytes[2]);
    static void LoadState(const uint8_t bytes[2], Params& state);
    // 2^x, interpolated from a 64-step table; exponents whose integer part lies outside +-31 are
    // taken as +-31 (and NaN as 0).
    static T Pow2(T x);
    // The step of channel 3 from the two interval widths of one sample: max(a, b) / 1.4142, and
    // 0.02 when that is not above 0.02.
    static T CombineSteps(T a, T b);

    // The level tables: record k of an array and entry i of a record (no bounds test), and the
    // fill of the geometric parts and headers of all eight records, which writes nothing else.
    static QuantizerLevelTable<T>& LevelTable(QuantizerLevelTable<T>* tables, uint64_t k) { return tables[k]; }
    static T& LevelEntry(QuantizerLevelTable<T>& table, uint64_t i) { return table.levels[i]; }
    static void FillLevelTables(QuantizerLevelTable<T>* tables);

    const QuantizerLevelTable<T>& Table(int64_t k) const { return tables_[k]; }
    T MinimumScale() const { return minimumScale_; }
    T MinimumStep() const { return minimumStep_; }

private:
    // Steps 2 to 5 of Quantize: the code of residual / step; the residual becomes its
    // reconstruction and step the interval width.
    int32_t Code(T& residual, T& step, Params& state) const;
    T ReconstructLevel(int32_t code, T& step, Params& state) const;
    // For a whole m between the geometric start and the top level: the index of the nearer of
    // the two levels that bracket m (the larger on a tie), as a binary search over the geometric
    // part finds them.
    int32_t NearestGeometricLevel(const QuantizerLevelTable<T>& table, int64_t t, T m) const;
    void BuildSearchIndex();

    QuillexCore* core_;
    T minimumScale_;
    QuantizerLevelTable<T> tables_[kQuantizerTableCount];
    T minimumStep_;
    // A search index over each table's geometric part, made from the levels by the constructor
    // and only read afterwards: the bit pattern of a magnitude, shifted right by `shift`, less
    // `base`, selects a bucket, whose entry in `first_` (from `offset`) is the first level not
    // below the bucket's lower edge (at most top - 3); at most kBucketSpan levels start within a
    // bucket. A table whose index would not fit (none of the eight) keeps a shift of -1 and the
    // plain binary search.
    using Bits = std::conditional_t<sizeof(T) == sizeof(uint64_t), uint64_t, uint32_t>;
    static constexpr int32_t kMantissaBits = sizeof(T) == sizeof(uint64_t) ? 52 : 23;
    struct SearchIndex {
        int32_t shift = -1;
        Bits base = 0;
        int32_t offset = 0;
    };
    static constexpr int32_t kBucketSpan = 3;
    static constexpr int32_t kSearchCapacity = 4096;
    SearchIndex search_[kQuantizerTableCount];
    uint16_t first_[kSearchCapacity];
};

// The per-sample path, inline so that an encoder's block loop takes it in.
namespace quantizer_detail {

// |x| rounded to the nearest integer, halves away from zero (std::round of |x|, without the call):
// below 2^52 (2^23 in single precision) adding and taking away that power rounds to the nearest
// integer with ties to even, and a tie that went down to the even neighbour is moved up; above
// it |x| is whole already (and NaN stays NaN).
template <class T>
inline T round_magnitude(T x) {
    const T m = std::fabs(x);
    constexpr T kWhole = sizeof(T) == sizeof(double) ? T(4503599627370496.0) : T(8388608.0f);
    if (!(m < kWhole)) [[unlikely]]
        return m;
    T t = (m + kWhole) - kWhole;  // the build keeps IEEE semantics: no reassociation folds this
    if (m - t == T(0.5)) [[unlikely]]
        t += T(1);
    return t;
}

// The width of the level interval of a geometric index times the step; the double form takes
// the level below in single precision (a receiver does the same).
template <class T>
inline T interval_width(const T* v, int32_t index, T c) {
    T below = v[index - 1];
    if constexpr (std::is_same_v<T, double>) below = double(float(below));
    return (v[index] - below) * c;
}

// The running power after a reconstruction y.
inline void smooth_power(DoubleQuantizerParams& state, double y) { state.power = 0.1 * (y * y) + 0.9 * state.power; }
inline void smooth_power(FloatQuantizerParams& state, float y) { state.power = 0.03f * (y * y) + 0.97f * state.power; }

}  // namespace quantizer_detail

template <class T, bool Adaptive>
inline int32_t Quantizer<T, Adaptive>::NearestGeometricLevel(const QuantizerLevelTable<T>& table, int64_t t, T m) const {
    const T* v = table.levels;
    const int32_t top = table.levelCount - 1;
    const SearchIndex& index = search_[t];
    if (index.shift >= 0) [[likely]] {
        // m is positive here: its bit pattern rises with it. The first level not below m, lo, lies
        // in f .. f + 3 and all levels before f are below m.
        const Bits bucket = (std::bit_cast<Bits>(m) >> index.shift) - index.base;
        const int32_t f = first_[index.offset + int32_t(bucket)];
        static_assert(kBucketSpan == 3);
        // Over the neighbour pairs (k, k + 1) from k = f - 1: a pair below m counts one, the
        // bracketing pair (lo - 1, lo) one when lo is at least as near as lo - 1, a pair above
        // none; the sum from f - 1 is the nearer index of the bracketing pair. (The index keeps f
        // at most top - 3, so the pairs stay within the table.)
        const T v0 = v[f - 1], v1 = v[f], v2 = v[f + 1], v3 = v[f + 2], v4 = v[f + 3];
        const int32_t n = int32_t(v1 - m <= m - v0) + int32_t(v2 - m <= m - v1) + int32_t(v3 - m <= m - v2) +
                          int32_t(v4 - m <= m - v3);
        return f - 1 + n;
    }
    // Binary search over the geometric part for v[hi] < m <= v[lo].
    int32_t lo = top, hi = table.geometricStart;
    while (lo - hi > 1) {
        const int32_t mid = hi + (lo - hi) / 2;
        if (m <= v[mid])
            lo = mid;
        else
            hi = mid;
    }
    return v[lo] - m > m - v[hi] ? hi : lo;  // a tie goes to the larger level
}

template <class T, bool Adaptive>
inline T Quantizer<T, Adaptive>::Step(const Params& state) const
    requires Adaptive
{
    const T step = std::sqrt(state.power) * state.stepScale;
    return step > minimumStep_ ? step : minimumStep_;
}

template <class T, bool Adaptive>
inline T Quantizer<T, Adaptive>::ReconstructLevel(int32_t code, T& step, Params& state) const {
    const QuantizerLevelTable<T>& table = tables_[state.tableIndex];
    const T c = step;
    const int32_t magnitude = code < 0 ? -code : code;
    T d;
    if (magnitude > table.geometricStart) {
        d = table.levels[magnitude];
        step = quantizer_detail::interval_width(table.levels, magnitude, c);
    } else {
        d = T(magnitude);
    }
    if (code < 0) d = -d;
    const T y = d * c;
    quantizer_detail::smooth_power(state, y);
    return y;
}

// The reconstruction half of Code is the same arithmetic as ReconstructLevel of the code, taken in
// an order that keeps the integer conversions off the path from one sample's power to the next.
template <class T, bool Adaptive>
[[gnu::always_inline]] inline int32_t Quantizer<T, Adaptive>::Code(T& residual, T& step, Params& state) const {
    const QuantizerLevelTable<T>& table = tables_[state.tableIndex];
    const T* v = table.levels;
    const int32_t top = table.levelCount - 1;
    const int32_t start = table.geometricStart;
    const T c = step;
    const T x = residual / c;
    const T m = quantizer_detail::round_magnitude(x);  // |q|, q = x rounded with halves away from zero
    const bool negative = x <= T(-0.5);                // q < 0 with |q| >= 1: a negative code
    int32_t index;
    T level;  // v[index]: the magnitude, in steps, that the index stands for
    if (!(m < v[top])) {  // NaN too, as the binary search would take it
        index = top;
        level = v[top];
        step = quantizer_detail::interval_width(v, top, c);
    } else if (m <= T(start)) {
        index = int32_t(m);
        level = m;
    } else {
        // The nearer level of the pair v[hi] < m <= v[lo] of the geometric part (a tie goes to
        // the larger).
        index = NearestGeometricLevel(table, state.tableIndex, m);
        level = v[index];
        if (index > start) step = quantizer_detail::interval_width(v, index, c);
    }
    const T y = (negative ? -level : level) * c;
    quantizer_detail::smooth_power(state, y);
    residual = y;
    return negative ? -index : index;
}

template <class T, bool Adaptive>
inline int32_t Quantizer<T, Adaptive>::Quantize(T& residual, T& step, Params& state) const
    requires Adaptive
{
    step = Step(state);
    return Code(residual, step, state);
}

template <class T, bool Adaptive>
inline int32_t Quantizer<T, Adaptive>::QuantizeWithStep(T& residual, T step, Params& state) const {
    return Code(residual, step, state);
}

template <class T, bool Adaptive>
inline T Quantizer<T, Adaptive>::Reconstruct(int32_t code, T& step, Params& state) const {
    return ReconstructLevel(code, step, state);
}

template <class T, bool Adaptive>
inline T Quantizer<T, Adaptive>::Dequantize(int32_t code, T& step, Params& state) const
    requires Adaptive
{
    step = Step(state);
    return Reconstruct(code, step, state);
}

extern template class Quantizer<double, true>;
extern template class Quantizer<double, false>;
extern template class Quantizer<float, true>;
extern template class Quantizer<float, false>;
