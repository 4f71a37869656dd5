#pragma once
// The loudness limiting blocks of the chains: the BS.412 multiplex power limiter and the bass
// protection.
#include "dsp/loudness/bass_protection.h"
#include "dsp/loudness/bs412.h"
