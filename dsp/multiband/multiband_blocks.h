#pragma once
// The dynamics blocks of the chains: the band compressor engine, the wideband compressor, the
// nine-band block and the spectral multiband blocks.
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
