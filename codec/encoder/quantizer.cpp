/*
 * Prepares what the inline per-sample path reads and adjusts it between blocks. The constructor
 * fills the level tables and derives from them the buckets that narrow the search for a level.
 * Configure picks a table by rate and sets the limits, which Step and UpdateScale then apply; in
 * the float form it has to come before UpdateScale, whose floor would otherwise be the
 * constructor's 100000. Pow2 serves both, so its rounding reaches every step size. SaveState
 * passes its bytes straight to LoadState, leaving the sender with the same coarse state as a
 * receiver.
 */
#include "codec/encoder/quantizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <type_traits>

#include "quantizer_constants.inc"

namespace {

// The smallest step a quantizer takes: 2^-15.
template <class T>
constexpr T kMinimumStep = T(0.000030517578125);

}  // namespace

template <class T, bool Adaptive>
Quantizer<T, Adaptive>::Quantizer(QuillexCore* core) : core_(core), minimumScale_(T(100000)), minimumStep_(kMinimumStep<T>) {
    // The order matters: the unit-step loop needs each geometricStart from this call, and
    // BuildSearchIndex needs finished levels.
    FillLevelTables(tables_);
    for (QuantizerLevelTable<T>& table : tables_)
        for (int32_t i = 0; i < table.geometricStart; ++i) table.levels[i] = T(i);
    BuildSearchIndex();
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::BuildSearchIndex() {
    int32_t used = 0;
    for (int64_t t = 0; t < kQuantizerTableCount; ++t) {
        const QuantizerLevelTable<T>& table = tables_[t];
        const T* v = table.levels;
        const int32_t start = table.geometricStart;
        const int32_t top = table.levelCount - 1;
        // The coarsest buckets (fewest mantissa bits) in which no more than kBucketSpan levels start.
        for (int32_t mantissaBits = 0; mantissaBits <= 23; ++mantissaBits) {
            const int32_t shift = kMantissaBits - mantissaBits;
            const Bits base = std::bit_cast<Bits>(T(start)) >> shift;
            const Bits last = std::bit_cast<Bits>(v[top]) >> shift;
            // One edge more than there are buckets, so that the last bucket's span is measured
            // too. With no mantissa bits a bucket is one power of two: levels from 8 to 100 have
            // exponents 3 to 6 and give 6 - 3 + 2 = 5 edges.
            const int32_t count = int32_t(last - base) + 2;
            // Finer buckets never lower the count, so a table that does not fit now will not fit
            // later and keeps its shift of -1.
            if (used + count > kSearchCapacity) break;
            int32_t span = 0, previous = 0;
            for (int32_t b = 0; b < count; ++b) {
                const T edge = std::bit_cast<T>((base + Bits(b)) << shift);
                const int32_t first = int32_t(std::lower_bound(v + start + 1, v + top, edge) - v);
                if (b > 0) span = std::max(span, first - previous);
                previous = first;
                // At most top - 3: the window f - 1 .. f + 3 stays within the table, and still
                // holds the bracketing pair (a lowered f has only levels below m before it).
                first_[used + b] = uint16_t(std::min(first, top - kBucketSpan));
            }
            // Only an accepted index advances used; the entries of a rejected attempt are
            // overwritten by the next, finer one.
            if (span <= kBucketSpan) {
                search_[t] = SearchIndex{shift, base, used};
                used += count;
                break;
            }
        }
    }
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::FillLevelTables(QuantizerLevelTable<T>* tables) {
    for (uint64_t k = 0; k < kQuantizerTableCount; ++k) {
        const quantizer_constants::TableHeader& header = quantizer_constants::kHeaders[k];
        const T* values;
        if constexpr (std::is_same_v<T, double>)
            values = quantizer_constants::kDoubleLevels[k];
        else
            values = quantizer_constants::kFloatLevels[k];
        const int32_t start = header.geometricStart;
        // The constants hold the geometric part alone, so values[0] belongs at index start; the
        // levels below it are left untouched.
        for (int32_t i = start; i < header.levelCount; ++i) LevelEntry(LevelTable(tables, k), uint64_t(i)) = values[i - start];
        LevelTable(tables, k).levelCount = header.levelCount;
        LevelTable(tables, k).bits = header.bits;
        LevelTable(tables, k).geometricStart = header.geometricStart;
    }
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::Configure(uint64_t rate, bool variableRate, int32_t stepFactor, Params& state)
    requires Adaptive
{
    // The first rate of each table: 0 up to 199 kbit/s, 1 from 200, ... 7 from 712.
    static constexpr uint64_t kTableFrom[kQuantizerTableCount - 1] = {200, 264, 328, 424, 528, 616, 712};
    // Counts the thresholds not above the rate: 199 gives 0, 200 and 263 give 1, 264 gives 2.
    state.tableIndex = std::upper_bound(std::begin(kTableFrom), std::end(kTableFrom), rate) - std::begin(kTableFrom);
    if constexpr (std::is_same_v<T, double>) {
        (void)variableRate;
        (void)stepFactor;
        minimumStep_ = kMinimumStep<double>;
    } else {
        // Single precision except where noted; a receiver repeats it operation for operation.
        // (The rates are whole numbers far below 2^24, so rf and the differences below are exact
        // as in integer arithmetic.)
        const float rf = float(rate);
        // The scale falls as the rate grows. At 384 the exponent is 10 * 0.5 - 0.35 = 4.65, d is
        // about 25.1 and g is 1 + 64 * 0.2 / 480 = 1.027, so h comes to about 0.164.
        const float d = Pow2(rf * 1000.0f / 38400.0f * 0.5f - 0.35f);
        const float g1 = std::max(0.0f, (rf - 320.0f) * 0.2f / 480.0f);
        const float g2 = std::max(0.0f, (rf - 576.0f) * 0.25f / 224.0f);
        const float g3 = std::max(0.0f, (rf - 688.0f) * 0.3f / 112.0f);
        const float g = (g2 + (1.0f + g1)) + g3;
        float h = g * (4.0f / d);
        if (rate < 320) {
            // The product is formed in integers and rounded once. Above a rate of 256 the cube can
            // exceed 2^24 and lose low bits here, while the square, at most 319 * 319 = 101761,
            // stays exact.
            const float cube = float(rate * rate * rate);
            const float square = float(rate * rate);
            const float p1 = -3.25849e-6f * cube;          // single
            const double p2 = 0.00291719 * double(square);  // double
            const double p3 = double(0.872836f * rf);       // single, widened
            float l = float((double(p1) + p2 - p3 + 90.35299682617188 - 1.016270637512207) / 100.0 + 1.0);
            if (variableRate) l = l + std::max(0.0f, rf - 77.0f) * 0.065f / 211.0f;
            h = h * l;
        }
        minimumScale_ = h;
        // Raises a scale below the new minimum but never lowers one above it; lowering is left to
        // UpdateScale.
        state.stepScale = std::max(state.stepScale, h);
        minimumStep_ = variableRate ? kMinimumStep<float> * float(stepFactor) : kMinimumStep<float>;
    }
}

template <class T, bool Adaptive>
int32_t Quantizer<T, Adaptive>::TableBits(const Params& state) const {
    return tables_[state.tableIndex].bits;
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::UpdateScale(int32_t target, int32_t allowed, int32_t codeCount, Params& state,
                                         float level) const
    requires Adaptive
{
    // The double form floors the scale at the minimum step, the float form at the minimum scale.
    T floor;
    if constexpr (std::is_same_v<T, double>)
        floor = minimumStep_;
    else
        floor = minimumScale_;
    // The exponent is the excess in bits per code: 200 bits over on 100 codes gives 2^2 = 4.
    // Growth beyond 6 counts twice, so 8 becomes 10, and a reduction stops at 0.75 per call. A
    // codeCount of 0 yields an infinity or NaN, which Pow2 maps to a finite exponent.
    T f = Pow2(T(int64_t(target) - int64_t(allowed)) / T(codeCount));
    if (f > T(0.75)) {
        f = f + std::max(T(0), f - T(6));
        if (f > T(1)) {
            state.stepScale = std::max(f * state.stepScale, floor);
            return;
        }
    } else {
        f = T(0.75);
    }
    // Reached only when the scale would not grow. A block quieter than 0.0001 whose step already
    // sits at the minimum keeps its scale, so silence does not wear it down.
    if (level >= 0.0001f || Step(state) > minimumStep_) state.stepScale = std::max(f * state.stepScale, floor);
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::SaveState(Params& state, uint8_t bytes[2]) {
    auto toByte = [](T x) -> uint8_t {
        // The range tests come before the cast because converting an out-of-range value to uint8_t
        // is undefined.
        if (x >= T(255)) return 255;
        return x > T(0) ? uint8_t(x) : 0;  // NaN (a negative power) gives 0
    };
    bytes[0] = toByte(T(255) * std::sqrt(state.power));
    // Halving first maps scales of 0 to 2 onto the byte, and larger ones saturate at 2. A scale of
    // 0.5 gives 255 * 0.5 = 127.5, stored as 127 and reloaded as about 0.496.
    bytes[1] = toByte(T(255) * std::sqrt(T(0.5) * state.stepScale));
    LoadState(bytes, state);
}

template <class T, bool Adaptive>
void Quantizer<T, Adaptive>::LoadState(const uint8_t bytes[2], Params& state) {
    const T p = T(bytes[0]) / T(255);
    const T f = T(bytes[1]) / T(255);
    state.power = p * p;
    state.stepScale = T(2) * (f * f);
}

template <class T, bool Adaptive>
T Quantizer<T, Adaptive>::Pow2(T x) {
    // Defined for integer parts within +-31: beyond them the exponent is held at +-31.
    if (std::isnan(x)) x = T(0);
    // The negated comparisons also catch the infinities, so the integer cast below always gets a
    // value it can represent.
    if (!(x < T(32))) x = T(31);
    if (!(x > T(-32))) x = T(-31);
    const int32_t b = int32_t(x);  // toward zero
    T f, c;
    if (b >= 1) {
        f = x - T(b);
        c = T(uint64_t(1) << b);
    } else if (b == 0) {
        f = x;
        c = T(1);
    } else {
        f = x - T(b);
        c = T(1) / T(uint64_t(1) << -b);
    }
    // Truncation leaves a negative fraction for negative x, but the table needs one from 0 up. For
    // -2.3, b = -2, f = -0.3 and c = 1/4 become f = 0.7 and c = 1/8, the same power.
    if (f < T(0)) {
        f = f + T(1);
        c = c * T(0.5);
    }
    const T scaled = f * T(64);
    const int32_t i = int32_t(scaled);
    const float phi = float(scaled - T(i));
    if constexpr (std::is_same_v<T, double>) {
        const double* e = quantizer_constants::kDoubleExp2;
        return (e[i] * (1.0 - double(phi)) + e[i + 1] * double(phi)) * c;
    } else {
        const float* e = quantizer_constants::kFloatExp2;
        // The second product is rounded to single before it is widened, the first is taken in
        // double; regrouping them could change the last bits and part sender from receiver.
        const float interpolated = float(double(e[i]) * (1.0 - double(phi)) + double(e[i + 1] * phi));
        return interpolated * c;
    }
}

template <class T, bool Adaptive>
T Quantizer<T, Adaptive>::CombineSteps(T a, T b) {
    // The double form divides by the single-precision constant widened, which differs slightly
    // from a double 1.4142.
    const T combined = std::max(a, b) / T(1.4142f);
    return combined > T(0.02) ? combined : T(0.02);
}

// The header declares these four instances extern, so the members defined here link for no other
// arguments. The requires clauses keep Configure and UpdateScale out of the two non-adaptive ones.
template class Quantizer<double, true>;
template class Quantizer<double, false>;
template class Quantizer<float, true>;
template class Quantizer<float, false>;
