#pragma once
// Registration of the clipper's steps as chain jobs: job code 40 (the clipper built with a
// two-channel engine) and 42 (the one without) run Clip1Ch::RunJob on column 1 of the given
// columns record; job code 41 runs Clip2Ch::RunTask of the two-channel engine that posted it
// (each worker's clipper has its own engine on its own job record).
#include <cstdint>

#include "dsp/clipper/stereo_clipper.h"

class ChainStages;
struct ChainJob;
struct ClipColumns;
struct ClipJobSlot;

// Sets the record's job code and registers it under that code; false (and nothing registered)
// for a code other than 40 and 42.
bool RegisterClipColumnJob(ChainStages& stages, int32_t code, ClipColumns* columns);

// Registers the engine's dispatch under its job code, which must be 41 (a job posted through a
// ChainClip2ChJobSlot runs its poster, a bare post of 41 this engine); false (nothing
// registered) for a null engine or another code.
bool RegisterClip2ChJob(ChainStages& stages, Clip2Ch* engine);

// The clippers' jobs of a chain, registered once before any worker runs: 42 on the chain's own
// clipper (null: none); 40 and 41, whose blocks are one per worker, with no block of their own
// (each post names the posting clipper's columns or engine).
void RegisterClipperJobs(ChainStages& stages, ClipColumns* chainClipper);

// The job slot of one worker's channel-1 record, as the two-channel engine uses it.
class ChainClip2ChJobSlot final : public Clip2ChJobSlot {
public:
    explicit ChainClip2ChJobSlot(ChainJob& job) : job_(job) {}
    bool Failed() const override;
    bool SkipWait() const override { return skip_wait != 0; }
    void Post(int32_t code, Clip2Ch* poster) override;
    bool Wait() override;

    // The record's skip-wait byte: set, the engine runs the job's share itself.
    uint8_t skip_wait = 0;

private:
    ChainJob& job_;
};

// The worker's two job records as a clipper sees them: column 0's, then column 1's, whose job
// thread runs channel 1 of a threaded call. A record without a thread is left empty: its column
// runs inline.
void clip_job_slots(ChainStages& stages, int worker, ClipJobSlot out[2]);
