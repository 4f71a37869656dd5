#include "dsp/common/context_windows.h"

#include "engine/chain_context.h"

const float* context_window(const ChainContext* context) { return context ? context->window : nullptr; }

const float* context_analysis(const ChainContext* context) { return context ? context->analysis : nullptr; }
