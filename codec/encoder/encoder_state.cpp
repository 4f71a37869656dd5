/*
 * Puts the encoder's lasting record back to its starting values in two depths. The full reset
 * clears parameter blocks, histories and configuration and then runs the control reset, which on
 * its own leaves all of those alone.
 */
#include "codec/encoder/encoder_state.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace {

template <class T>
void clear_history(PredictionHistory<T>& history) {
    std::fill(std::begin(history.samples), std::end(history.samples), T(0));
    history.writePos = 0;
    history.written = 0;
    history.dirty = false;
    // The double form has no such member, so this must stay a compile-time branch.
    if constexpr (std::is_same_v<T, float>) history.lastPredictions[0] = history.lastPredictions[1] = 0.0f;
}

}  // namespace

void EncoderState::Reset() {
    for (int i = 0; i < kChannels; ++i) {
        doubleParams_[i] = DoubleQuantizerParams{};
        floatParams_[i] = FloatQuantizerParams{};
        clear_history(doubleHistory_[i]);
        clear_history(floatHistory_[i]);
    }
    lowFloor_ = false;
    useSecondRate_ = false;
    scaleFactor_ = 1;
    secondRate_ = -1;
    mono_ = false;
    ResetControl();
}

void EncoderState::ResetControl() {
    startPending_ = true;
    startMarker_ = 0;
    lastMarker_ = 0;
    markerFlag_ = false;
    spareLevelA_ = 0.0f;
    spareLevelB_ = 0.0f;
    spareFlag_ = false;
    streamFormat_ = -1;
    rate_ = 0;
    reservoir_ = 0;
}
