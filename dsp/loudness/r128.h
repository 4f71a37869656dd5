#pragma once
// The R128 (ITU-R BS.1770) loudness meter of the programme output. Here: the reset request that
// the interface sends (a click on the integrated-loudness meter, the reset button) and the
// meter's own thread carries out at its next block, so the interface never touches the meter's
// sums while the audio thread adds to them.
#include <atomic>
#include <cstdint>

#include "engine/aligned.h"

class R128 : public AlignedNew<R128> {
public:
    // Any thread: asks the meter to start measuring afresh.
    void RequestReset() { resetRequested.store(1, std::memory_order_release); }
    // The meter's thread: true once per request (it then clears its figures); clears the request.
    bool TakeResetRequest() { return resetRequested.exchange(0, std::memory_order_acq_rel) != 0; }
    bool ResetPending() const { return resetRequested.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<uint8_t> resetRequested{0};
};

// Resets the loudness meter (a request its thread carries out); nothing for a null meter.
void gui_reset_loudness_meter(R128* meter);
