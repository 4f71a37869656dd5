#pragma once
// The engine's RDS synchronisation thread: sleeps until the engine hands it a step of the
// synchronisation to an external RDS/MPX signal.
#include <semaphore.h>

#include <atomic>

#include "app/kz_thread.h"
#include "engine/aligned.h"

class Common;

class RdsSync : public AlignedNew<RdsSync>, public KZ_Thread {
public:
    RdsSync(Common* engine, CpuAffinitySetting* affinitySetting);
    ~RdsSync() override;

    // Wakes the thread so that it sees the stop request, then joins it.
    void Stop() override;
    void LocalThreadFunction() override;
    // Hands the thread one step of work.
    void Post();

    Common* engine = nullptr;  // not owned
    bool started = false;
    std::atomic<int> steps{0};

private:
    sem_t work_;
    sem_t done_;
};
