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
// `geometricStart` are its values v, level count L, bits B and start S.
//
// The level tables are written only by the constructor; afterwards they are read, without a lock,
// by the threads that quantize during a block. `Configure` and `UpdateScale` change the limits
// and run between blocks.
#include <cstdint>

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
    QuillexCore* Core() const { return core_; }

private:
    // Steps 2 to 5 of Quantize: the code of residual / step; the residual becomes its
    // reconstruction and step the interval width.
    int32_t Code(T& residual, T& step, Params& state) const;

    QuillexCore* core_;
    T minimumScale_;
    QuantizerLevelTable<T> tables_[kQuantizerTableCount];
    T minimumStep_;
};

extern template class Quantizer<double, true>;
extern template class Quantizer<double, false>;
extern template class Quantizer<float, true>;
extern template class Quantizer<float, false>;
