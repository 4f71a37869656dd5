#pragma once
// The decode thread of one dynamic-text source ("RDS::RunDecodeThread").
#include "platform/kz_thread.h"

struct RdsTextSource;

class RdsDecodeThread : public KZ_Thread {
public:
    explicit RdsDecodeThread(RdsTextSource* source);
    ~RdsDecodeThread() override;

    // Starts the thread with default scheduling; false when it could not be created.
    bool Begin();
    // Sets the stop flag, wakes the thread and joins it.
    void Stop() override;
    // Gives the thread the calling thread's real-time priority before a request.
    void LendPriority();

    void LocalThreadFunction() override;

private:
    RdsTextSource* source_;
};
