/*
 * Passes the frame and its toggle to the state's Process; without state or channels it returns
 * early.
 */
#include "dsp/reverb/reverb_log_kernel.h"

void reverb_log_kernel(ImpulseFIR<16>* state, const ScratchRecord* scratch, const ChainContext* context,
                       float* channels, int count, uint8_t* toggle, uint8_t) {
    if (!state || !channels || count < 1) return;
    state->Process(scratch, context, channels, count, toggle, 0, 0.0f);
}
