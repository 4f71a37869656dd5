#pragma once
// The job slots of a chain worker as a Multiband3 block sees them (its channel 1 runs on the
// worker's job thread).
#include "dsp/multiband/multiband3.h"
#include "engine/processing_chain.h"

struct MultibandSlots {
    Multiband3JobSlot slots[2];
    MultibandSlots(ProcessingChain* c, int w) { c->MultibandJobSlots(w, slots); }
};
