/*
 * Picks one of four compiled forms of the band loop for each run and hands the run over, and holds
 * the small helpers that work on table positions and on the state record. The form comes from two
 * settings, reduced to a pair of flags that index a two by two table of function pointers. Runs of
 * one compressor share a single choice, while runs of several compressors are cut into stretches
 * of equal form. The Compressor2 members at the end pack their arguments into a RunArgs and either
 * name a form outright or let the settings decide.
 */
#include "dsp/multiband/band_loop/band_loop.h"

#include <cmath>
#include <cstring>

#include "dsp/multiband/band_loop/band_loop_impl.h"

namespace band_loop {

TablePosition LogRatePosition(float x) {
    // Written as a negated test so that NaN also lands on entry 0. Without it, a value below 1
    // would wrap in the unsigned subtraction and saturate at the last entry instead of the first.
    if (!(x >= 1.0f)) return {0, 0.0f};
    uint32_t bits, one;
    const float unit = 1.0f;
    std::memcpy(&bits, &x, sizeof(bits));
    std::memcpy(&one, &unit, sizeof(one));
    // The distance between the bit patterns grows with the exponent and then the mantissa.
    // Shifting out 17 of the 23 mantissa bits leaves 6, hence 64 entries per octave, and the 17
    // lost bits become the fraction. For x = 3.0 the distance is 0xC00000, which gives index 96
    // (one octave plus half of the next) and fraction 0.
    const uint32_t n = bits - one;
    const uint32_t index = n >> 17;
    if (index >= static_cast<uint32_t>(Compressor2::kChangeTable)) return {Compressor2::kChangeTable - 1, 0.0f};
    return {static_cast<int>(index), static_cast<float>(n & 0x1ffffu) * (1.0f / 131072.0f)};
}

void CleanState(Compressor2& c, int band, int channel, bool continuation) {
    float* st = continuation ? c.runningState[band][channel] : c.committedState[band][channel];
    for (int w = 0; w < 12; ++w) {
        const float v = st[w];
        // The negated range test is also true for NaN. The two limits differ on the negative side:
        // -5e27 is reset, but -3.95e27 passes and is then raised to -3.9e27.
        if (!(v > -4e27f && v < 4e27f))
            st[w] = (w <= 4 || w == 8) ? 0.0f : 1.0f;
        else
            st[w] = AtLeast(v, -3.9e27f);
    }
}

Instance ChooseInstance(float maxAttackSpeed, float exponentialRelease) {
    // NaN compares unequal to 0.0, so the exponential flag needs its own NaN test; the negated
    // comparison already makes a NaN attack speed limited.
    return {exponentialRelease != 0.0f && !std::isnan(exponentialRelease), !(maxAttackSpeed >= 49.0f)};
}

template struct BandLoop<false, false, ExactMath>;
template struct BandLoop<false, true, ExactMath>;
template struct BandLoop<true, false, ExactMath>;
template struct BandLoop<true, true, ExactMath>;

namespace {

// From the block's copy of the settings, like every other reading of the band loop.
Instance InstanceOf(const Compressor2& c) {
    return c.settings ? ChooseInstance(c.settingsCopy.attackSpeedThreshold, c.settingsCopy.nonlinearRelease)
                      : Instance{false, false};
}

}  // namespace

void RunForSettings(Compressor2& c, const RunArgs* runs, int count) {
    const Instance f = InstanceOf(c);
    using Form = void (*)(Compressor2&, const RunArgs*, int);
    // The row is expRelease and the column limitedAttack, in the order of the template parameters;
    // both tables must keep it.
    static constexpr Form kForms[2][2] = {{&BandLoop<false, false>::RunMany, &BandLoop<false, true>::RunMany},
                                          {&BandLoop<true, false>::RunMany, &BandLoop<true, true>::RunMany}};
    kForms[f.expRelease][f.limitedAttack](c, runs, count);
}

void RunAcross(Compressor2* const* owners, const RunArgs* runs, int count) {
    using Form = void (*)(Compressor2*, Compressor2* const*, const RunArgs*, int);
    static constexpr Form kForms[2][2] = {{&BandLoop<false, false>::RunOwned, &BandLoop<false, true>::RunOwned},
                                          {&BandLoop<true, false>::RunOwned, &BandLoop<true, true>::RunOwned}};
    for (int i = 0; i < count;) {
        const Instance f = InstanceOf(*owners[i]);
        int n = 1;
        while (i + n < count) {
            const Instance g = InstanceOf(*owners[i + n]);
            // Only neighbours are joined, so the given order survives: forms A, A, B, A make three
            // calls, of 2, 1 and 1 runs.
            if (g.expRelease != f.expRelease || g.limitedAttack != f.limitedAttack) break;
            ++n;
        }
        kForms[f.expRelease][f.limitedAttack](nullptr, owners + i, runs + i, n);
        i += n;
    }
}

}  // namespace band_loop

void Compressor2::BandLoopUnlimitedAttack(const float* levelRows, int channel, const float* releaseRow,
                                          int startPosition, int endPosition, float releaseFactor, int band,
                                          int parameterBand, bool externalReleaseRow) {
    // The form is fixed here without reading the settings. The braces fill RunArgs by position, so
    // its field order must match; swapped ints such as band and parameterBand would still compile.
    band_loop::BandLoop<false, false>::Run(*this, {levelRows, channel, releaseRow, startPosition, endPosition,
                                                   releaseFactor, band, parameterBand, externalReleaseRow});
}

void Compressor2::BandLoopLimitedAttack(const float* levelRows, int channel, const float* releaseRow, int startPosition,
                                        int endPosition, float releaseFactor, int band, int parameterBand,
                                        bool externalReleaseRow) {
    band_loop::BandLoop<false, true>::Run(*this, {levelRows, channel, releaseRow, startPosition, endPosition,
                                                  releaseFactor, band, parameterBand, externalReleaseRow});
}

void Compressor2::BandLoopUnlimitedAttackExpRelease(const float* levelRows, int channel, const float* releaseRow,
                                                    int startPosition, int endPosition, float releaseFactor, int band,
                                                    int parameterBand, bool externalReleaseRow) {
    band_loop::BandLoop<true, false>::Run(*this, {levelRows, channel, releaseRow, startPosition, endPosition,
                                                  releaseFactor, band, parameterBand, externalReleaseRow});
}

void Compressor2::BandLoopLimitedAttackExpRelease(const float* levelRows, int channel, const float* releaseRow,
                                                  int startPosition, int endPosition, float releaseFactor, int band,
                                                  int parameterBand, bool externalReleaseRow) {
    band_loop::BandLoop<true, true>::Run(*this, {levelRows, channel, releaseRow, startPosition, endPosition,
                                                 releaseFactor, band, parameterBand, externalReleaseRow});
}

void Compressor2::BandLoopForSettings(const float* levelRows, int channel, const float* releaseRow, int startPosition,
                                      int endPosition, float releaseFactor, int band, int parameterBand,
                                      bool externalReleaseRow) {
    const band_loop::RunArgs run{levelRows,     channel, releaseRow,    startPosition,     endPosition,
                                 releaseFactor, band,    parameterBand, externalReleaseRow};
    band_loop::RunForSettings(*this, &run, 1);
}
