/*
 * Sets the limiter's starting values; construction also fills three arrays with -1, which a later
 * reset leaves untouched.
 */
#include "dsp/clipper/hard_limit.h"

#include <algorithm>
#include <iterator>

HardLimit::HardLimit(void* settings_record) : settings(settings_record) {
    HardLimit::Reset();
    std::fill(std::begin(state_a), std::end(state_a), -1.0f);
    std::fill(std::begin(history), std::end(history), -1.0f);
    std::fill(std::begin(state_b), std::end(state_b), -1.0f);
}

// Leaves release_step and its cached keys alone, since Process rebuilds the steps when a key
// differs.
void HardLimit::Reset() {
    Audio::Reset();
    drive = 0.0f;
    chain_byte = 0;
    positive_ceiling = negative_ceiling = 1.0f;
    counter = 0;
    gain = 1.0f;
}
