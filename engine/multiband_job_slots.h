#pragma once
// The job slots of a chain worker as a Multiband3 block sees them (its channel 1 runs on the
// worker's job thread).
#include <atomic>

#include "dsp/multiband/multiband3.h"
#include "engine/processing_chain.h"

struct MultibandSlots {
    Multiband3JobSlot slots[2];
    MultibandSlots(ProcessingChain* c, int w) {
        for (int k = 0; k < 2; ++k) {
            ChainJob& j = c->Job(w, k);
            slots[k].thread = j.thread.load(std::memory_order_acquire);
            slots[k].start = &j.go;
            slots[k].done = &j.done;
            slots[k].jobCode = &j.jobCode;
            slots[k].failed = &j.failed;
        }
    }
};
