#pragma once
// The job slot as the zivirazid and dequantizer blocks see it: the chain's job thread that runs
// channel 1 while the calling worker runs channel 0. The chain implements it over its job records
// (engine/chain_blocks/declip_jobs.h); the job thread runs Declip<1>::RunChannelJob (code 10) or
// Declip<2>::RunChannel (code 50) on channel 1.
#include <pthread.h>

#include <cstdint>

class DeclipJobSlot {
public:
    // The job thread's handle (0 when there is none), for copying the worker's priority.
    virtual pthread_t Thread() const = 0;
    // The job thread has ended after a failure: nothing posted to it would run.
    virtual bool Failed() const = 0;
    // Stores the job code and posts the start semaphore; everything the job reads is written
    // before this call.
    virtual void Post(int32_t code) = 0;
    // Waits on the done semaphore (a failed wait prints its errno and waits again); returns at
    // once when the thread has failed.
    virtual void Wait() = 0;

protected:
    ~DeclipJobSlot() = default;
};
