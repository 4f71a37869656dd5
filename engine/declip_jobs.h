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

// Registers the chain's two blocks under job codes 10 and 50 (a null block registers nothing).
void RegisterDeclipJobs(ChainStages& stages, Declip<1>* zivirazid, Declip<2>* dequantizer);
