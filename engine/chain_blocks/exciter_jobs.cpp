#include "engine/chain_blocks/exciter_jobs.h"

#include <pthread.h>

#include "engine/frameworks/chain_stages.h"
#include "engine/frameworks/processing_chain.h"

bool ChainGeneratorStageGate::WaitStage(int worker, int stage) { return stages_.WaitStage(worker, stage); }
bool ChainGeneratorStageGate::WaitPredecessor(int worker, int stage) {
    return stages_.WaitPredecessor(worker, stage);
}

namespace {

// Codes 75 and 120 name a block of every worker block set: the job thread finds its worker by
// its own thread handle (each worker hands its codes to its own channel-1 thread only).
void RunWorkerGenerator(void* chain, int32_t code, int32_t channel) {
    if (HighInYourFace* block = WorkerGeneratorOfJobThread(*static_cast<ProcessingChain*>(chain), code))
        HighInYourFace::RunJob(block, code, channel);
}

}  // namespace

HighInYourFace* WorkerGeneratorOfJobThread(ProcessingChain& chain, int32_t code) {
    const pthread_t self = pthread_self();
    for (int w = 0; w < kMaxChainWorkers; ++w) {
        const pthread_t t = chain.Job(w, 1).thread.load(std::memory_order_acquire);
        if (t == 0 || !pthread_equal(t, self)) continue;
        const WorkerBlockSet& s = chain.workerSets[w];
        return code == 75 ? s.enhancer : code == 120 ? s.bassExciter : nullptr;
    }
    return nullptr;
}

void RegisterGeneratorJobs(ProcessingChain& chain) {
    for (int i = 0; i < 3; ++i)
        if (HighInYourFace* h = chain.blocks.enhancers[i]) chain.SetJobTarget(70 + i, &HighInYourFace::RunJob, h);
    chain.SetJobTarget(75, &RunWorkerGenerator, &chain);
    chain.SetJobTarget(120, &RunWorkerGenerator, &chain);
}
