/*
 * Tabulates sines and cosines over one cycle and interpolates linearly between neighbouring
 * entries. Build must run before a lookup, since both lookups only blend stored values with the
 * weights from StepAt.
 */
#include "codec/encoder/oscillator_table.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;
constexpr double kSixPi = 18.84955592153876;
constexpr double kHalfPi = 1.5707963267948966;

}  // namespace

void OscillatorTable::Build() {
    for (int32_t k = 0; k <= kSteps; ++k) {
        const double p = double(k) / kSteps;
        harmonics[k].v[0] = float(std::sin(kTwoPi * p));
        harmonics[k].v[1] = float(std::sin(kFourPi * p));
        harmonics[k].v[2] = float(std::sin(kSixPi * p));
        // A shift of an eighth of a cycle adds 4 pi / 8 = pi / 2, which turns the sine into cos 4
        // pi p.
        harmonics[k].v[3] = float(std::sin(kFourPi * (p + 0.125)));
        cosine3[k] = float(std::sin(kSixPi * p + kHalfPi));
    }
    // Phase 1 gives i = 4096, so LookupAll reads entry 4097, the same neighbour that LookupSines
    // reaches as 4097 % 4096 = 1.
    harmonics[kSteps + 1] = harmonics[1];
    cosine3[kSteps + 1] = cosine3[1];
}

OscillatorTable::Sines OscillatorTable::LookupSines(float x) const {
    const auto [i, f, w] = StepAt(x);
    const Harmonics& a = harmonics[i];
    const Harmonics& b = harmonics[(i + 1) % kSteps];
    return Sines{a.v[0] * w + b.v[0] * f, a.v[1] * w + b.v[1] * f, a.v[2] * w + b.v[2] * f};
}

OscillatorTable::All OscillatorTable::LookupAll(float x) const {
    const auto [i, f, w] = StepAt(x);
    const Harmonics& a = harmonics[i];
    const Harmonics& b = harmonics[i + 1];
    return All{a.v[0] * w + b.v[0] * f, a.v[1] * w + b.v[1] * f, a.v[2] * w + b.v[2] * f,
               a.v[3] * w + b.v[3] * f, cosine3[i] * w + cosine3[i + 1] * f};
}
