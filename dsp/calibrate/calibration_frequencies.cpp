/*
 * Looks up a calibration point's frequency in a fixed table; an index past its end gets the
 * 192,000 Hz fallback.
 */
#include "dsp/calibrate/calibration_frequencies.h"

float frequency_choice(unsigned index) {
    static constexpr float kTable[20] = {0.0f,     20.0f,    40.0f,    80.0f,    160.0f,   320.0f,   640.0f,
                                         1280.0f,  2560.0f,  5120.0f,  10240.0f, 19000.0f, 23000.0f, 28000.0f,
                                         33000.0f, 38000.0f, 43000.0f, 48000.0f, 53000.0f, 57000.0f};
    return index < 20 ? kTable[index] : 192000.0f;
}
