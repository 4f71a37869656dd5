#pragma once
// The job slots of a chain worker as a Multiband3 block sees them (its channel 1 runs on the
// worker's job thread; with inlineJobs the slot has no thread and the block runs channel 1
// itself, after channel 0).
#include "dsp/multiband/multiband3.h"
#include "engine/frameworks/processing_chain.h"

struct MultibandSlots {
    Multiband3JobSlot slots[2];
    MultibandSlots(ProcessingChain* c, int w, bool inlineJobs = false) {
        c->MultibandJobSlots(w, slots);
        if (inlineJobs) slots[1].thread = 0;
    }
};
