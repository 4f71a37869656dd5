/*
 * Runs declipper steps as chain jobs, either on a record's own thread through go and done, or
 * inline on the caller. A record that has failed or has no thread counts as failed.
 */
#include "engine/chain_blocks/declip_jobs.h"
#include "platform/semaphore.h"


#include "dsp/zivirazid/declip_block.h"
#include "engine/frameworks/chain_stages.h"
#include "engine/frameworks/framework_threads.h"

pthread_t ChainDeclipJobSlot::Thread() const { return job_.thread.load(std::memory_order_acquire); }

bool ChainDeclipJobSlot::Failed() const {
    return job_.failed.load(std::memory_order_acquire) != 0 || job_.thread.load(std::memory_order_acquire) == 0;
}

void ChainDeclipJobSlot::Post(int32_t code) {
    job_.jobCode.store(code, std::memory_order_release);
    job_.go.Post();
}

void ChainDeclipJobSlot::Wait() {
    // A failed job may never post done, so waiting on it could block forever.
    if (job_.failed.load(std::memory_order_acquire)) return;
    if (!job_.done.Look()) framework_wait_retrying(&job_.done);
}

// The job runs here on the calling thread, so its work is finished when Wait returns.
void InlineDeclipJobSlot::Wait() { stages_.RunJob(code_, 1); }

void RegisterDeclipJobs(ChainStages& stages, Declip<1>* zivirazid, Declip<2>* dequantizer) {
    if (zivirazid) stages.SetJobTarget(10, &Declip<1>::RunJob, zivirazid);
    if (dequantizer) stages.SetJobTarget(50, &Declip<2>::RunJob, dequantizer);
}
