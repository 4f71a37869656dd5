// The test frequencies of the FM transmitter calibration points.
#include <gtest/gtest.h>

#include "dsp/calibrate/calibration_frequencies.h"

TEST(CalibrationFrequencies, TableAndOutOfRange) {
    // Entries 1 to 10 double from 20 Hz, so index 9 gives 5,120.
    const float want[20] = {0,     20,    40,    80,    160,   320,   640,   1280,  2560,  5120,
                            10240, 19000, 23000, 28000, 33000, 38000, 43000, 48000, 53000, 57000};
    for (unsigned i = 0; i < 20; ++i) EXPECT_EQ(frequency_choice(i), want[i]) << i;
    // The values from 0xffffffec up are negative as a signed int, so a signed check against 20
    // alone would let them through.
    for (unsigned i : {20u, 21u, 1000u, 0x7fffffffu, 0xffffffffu, unsigned(-1), unsigned(-20)})
        EXPECT_EQ(frequency_choice(i), 192000.0f) << i;
}
