#pragma once
// The stereo clipper engine's job thread as the chain runs it: worker 0's channel-1 record
// started, the engine registered under code 41 and posting through that record with its
// threaded flag set. Given the clipper block's columns as well, the same thread runs their
// column 1 (code 40), as a chain worker's one job thread serves both. Shared by the engine's
// job-thread tests and the frame step's and the clipper block's benches.
#include <memory>

#include "dsp/clipper/clip_process.h"
#include "dsp/clipper/stereo_clipper.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/chain_blocks/clip_jobs.h"

namespace cliptest {

struct Clip2ChJobThread {
    std::unique_ptr<ChainStages> stages{new ChainStages()};
    std::unique_ptr<ChainClip2ChJobSlot> slot;
    ClipJobSlot column_slots[2];  // the columns' view of the record (empty without columns)
    bool ok = false;

    explicit Clip2ChJobThread(Clip2Ch* e, ClipColumns* columns = nullptr) {
        stages->InitStages(4);
        ok = RegisterClip2ChJob(*stages, e) && (!columns || RegisterClipColumnJob(*stages, 40, columns)) &&
             stages->StartJobThread(0, 1, nullptr);
        slot.reset(new ChainClip2ChJobSlot(stages->Job(0, 1)));
        e->job = slot.get();
        e->threaded = 1;
        if (columns) clip_job_slots(*stages, 0, column_slots);
    }
    ~Clip2ChJobThread() { stages->StopStages(); }
    Clip2ChJobThread(const Clip2ChJobThread&) = delete;
    Clip2ChJobThread& operator=(const Clip2ChJobThread&) = delete;

    // The job code the record holds (the last post's; tests clear it first).
    int32_t Posted() { return stages->Job(0, 1).jobCode.load(); }
};

}  // namespace cliptest
