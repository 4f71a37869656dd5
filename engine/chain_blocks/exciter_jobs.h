#pragma once
// The generators' job hand-off over a chain's job records: job codes 70, 71 and 72 run
// slice 1 of the chain's three highs instances, 75 that of a worker block set's hole-filling
// filler and 120 that of its bass exciter (the worker whose job thread runs the code).
#include "dsp/exciter/exciter_blocks.h"

class ChainStages;
class ProcessingChain;

// The chain's stage waits as the hole-filling frame loop uses them.
class ChainGeneratorStageGate final : public GeneratorStageGate {
public:
    explicit ChainGeneratorStageGate(ChainStages& stages) : stages_(stages) {}
    bool WaitStage(int worker, int stage) override;
    bool WaitPredecessor(int worker, int stage) override;

private:
    ChainStages& stages_;
};

// Registers the five job codes with the chain (blocks that are not built run nothing).
void RegisterGeneratorJobs(ProcessingChain& chain);
// The worker block set's generator that the calling job thread serves under code 75 or 120
// (null when the caller is no job thread of the chain or the block is not built).
HighInYourFace* WorkerGeneratorOfJobThread(ProcessingChain& chain, int32_t code);
