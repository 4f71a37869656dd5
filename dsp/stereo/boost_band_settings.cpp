/*
 * Fills the whole band record with its starting values.
 */
#include "dsp/stereo/boost_band_settings.h"

// The constructor calls this after the member initialisers, so these values win: decay starts at
// 5e-05, not 0. Calling it later also overwrites the entries the chain run fills.
void BoostBandSettings::SetDefaults() {
    reserved = 0;
    for (int k = 0; k < 6; ++k) {
        floor[k] = 0.0f;
        decay[k] = 5e-05f;
        attack[k] = 0.03f;
        fourth[k] = 1.5f;
    }
    gainsFromTable = 0;
    secondGains = 0;
    limiter = 1.0f;
    three[0] = 2.5f;
    three[1] = 1.0f;
    three[2] = 0.0f;
    lowpass[0] = lowpass[1] = lowpass[2] = 0;
    lowpassFrequency = 24000.0f;
    active = 1;
    strength = 1.0f;
    maxIncrease = 3.0f;
    multiply = 1.0f;
    notBelowOriginal = 1;
    shapeVariant = 0;
    spareSwitch = 1;
    spare[0] = 0.3f;
    spare[1] = 0.0f;
    for (float& v : layoutValues) v = 0.0f;
    for (float& g : bandGains) g = 1.0f;
    counts[0] = 4;
    counts[1] = 7;
}
