#pragma once
// The decode thread of one dynamic-text source.
struct RdsTextSource;

class RdsDecodeThread {
public:
    explicit RdsDecodeThread(RdsTextSource* source);
    ~RdsDecodeThread();
    RdsDecodeThread(const RdsDecodeThread&) = delete;
    RdsDecodeThread& operator=(const RdsDecodeThread&) = delete;

    bool Start();
    // Sets the stop flag, wakes the thread and joins it.
    void Stop();
    // Gives the thread the calling thread's scheduling policy and priority.
    void LendPriority();

private:
    struct Impl;
    Impl* impl_;
};
