#pragma once
// The magnitude history of the noise-print reduction and the generator: per channel the
// last 1,024 magnitude lists of the input and of the output and their peaks (the record is
// defined with the slice kernels that also write it).
#include "dsp/exciter/slice_records.h"

// Zeroes both slot counts, both magnitude areas and the peak table. Not while a writer runs.
void block_ring_clear(SpectrumHistory* history);
