#pragma once
// The bass effect blocks of the chains: the bass boost, the two-effect block Vudadororeza and the
// Voza Ziri enhancer with its band stages.
#include "dsp/bass/bass_boost.h"
#include "dsp/bass/bass_in_your_face.h"
#include "dsp/bass/vudadororeza.h"
