#pragma once
// The zivirazid's and dequantizer's job hand-off over a chain's job records: job code 10 runs
// Declip<1>::RunChannelJob and code 50 Declip<2>::RunChannel on channel 1 of the chain's blocks.
#include <pthread.h>

#include <cstdint>

#include "dsp/zivirazid/declip_job.h"

class ChainStages;
struct ChainJob;
template <int K>
class Declip;

// The job slot of one worker's channel-1 record, as the blocks use it. Lives on the worker's
// stack for one call.
class ChainDeclipJobSlot final : public DeclipJobSlot {
public:
    explicit ChainDeclipJobSlot(ChainJob& job) : job_(job) {}
    pthread_t Thread() const override;
    bool Failed() const override;
    void Post(int32_t code) override;
    void Wait() override;

private:
    ChainJob& job_;
};

// A slot without a job thread: the caller's wait runs the posted job on channel 1 itself, as the
// worker's job thread would run it (the chain's target for the code), after the caller's own
// channel. For passes whose channel work is shorter than waking a thread for it.
class InlineDeclipJobSlot final : public DeclipJobSlot {
public:
    explicit InlineDeclipJobSlot(ChainStages& stages) : stages_(stages) {}
    pthread_t Thread() const override { return 0; }
    bool Failed() const override { return false; }
    void Post(int32_t code) override { code_ = code; }
    void Wait() override;

private:
    ChainStages& stages_;
    int32_t code_ = 0;
};

// Registers the chain's two blocks under job codes 10 and 50 (a null block registers nothing).
void RegisterDeclipJobs(ChainStages& stages, Declip<1>* zivirazid, Declip<2>* dequantizer);
