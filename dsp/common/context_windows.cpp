#include "dsp/common/context_windows.h"

#include "dsp/kernels/chain_windows.h"
#include "dsp/common/chain_context.h"

// A main context carries the full set, a secondary context the reduced one; both have the two
// curves.
const float* context_window(const ChainContext* context) {
    if (!context) return nullptr;
    if (context->chainWindows) return context->chainWindows->window;
    return context->spectral ? context->spectral->window : nullptr;
}

const float* context_analysis(const ChainContext* context) {
    if (!context) return nullptr;
    if (context->chainWindows) return context->chainWindows->analysis;
    return context->spectral ? context->spectral->analysis : nullptr;
}
