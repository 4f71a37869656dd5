#pragma once
// De-reverberation and reverb blocks; each has files of its own.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/reverb/dereverb.h"
#include "dsp/reverb/reverb.h"

struct ChainContext;

