#pragma once
// The reverb's convolution kernel: runs the room impulse held in the convolution state over the
// frame's channels in place. For now a direct stand-in over the block convolution of
// ImpulseFIR<16> (the kernel mode is not used yet).
#include <cstdint>

#include "dsp/filters/impulse_fir.h"

struct ChainContext;
struct ScratchRecord;

void reverb_log_kernel(ImpulseFIR<16>* state, const ScratchRecord* scratch, const ChainContext* context,
                       float* channels, int count, uint8_t* toggle, uint8_t mode);
