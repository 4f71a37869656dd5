#pragma once
// Base class of the program's thread objects. The body registers itself in the thread registry
// first; Start waits for that registration and applies a priority code (StartNoWait leaves both
// to the new thread); a body that throws leaves the thread's name in the last-error text and does
// not end the process.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/thread_registry.h"

class KZ_Thread {
public:
    // join_mode 0: Stop and the destructor join without a time limit (the only mode in use).
    KZ_Thread(int32_t join_mode, const char* name);
    // Joins a running thread. A subclass whose body uses its own members must Stop in its own
    // destructor, and one that sleeps on a semaphore must wake it first (override Stop).
    virtual ~KZ_Thread();
    KZ_Thread(const KZ_Thread&) = delete;
    KZ_Thread& operator=(const KZ_Thread&) = delete;

    // Starts the thread, waits until it registered (at most one second), applies code.
    void Start(int32_t code);
    // Starts the thread and returns at once: the new thread registers itself and applies code to
    // itself before its body runs. For callers that must not wait for a thread to be scheduled
    // (a settings pass); PriorityApplied turns true once the thread has done it.
    void StartNoWait(int32_t code);
    // Applies a priority code to the started thread, after waiting for its registration if wait.
    void SetPriority(int32_t code, bool wait);
    // Applies the affinity setting, if any; called by the body, typically once per loop pass.
    void ApplyAffinity();

    // Joins the thread (if one runs), then calls OnJoined. Does not itself request the stop.
    virtual void Stop();
    // Joins a thread that was asked to end, waiting at most budget_ms; true when none runs any
    // more (OnJoined has then run). A thread that missed the bound keeps running and its handle
    // is kept, so a later Stop or JoinWithin can still join it.
    bool JoinWithin(int32_t budget_ms);
    virtual void LocalThreadFunction() = 0;
    // Runs on the thread after its body failed with an exception.
    virtual void OnException() {}
    // Returns the object to the not-started state.
    virtual void OnJoined();

    bool StopRequested() const { return stop_requested.load(std::memory_order_acquire); }
    void RequestStop() { stop_requested.store(true, std::memory_order_release); }
    pthread_t Handle() const { return handle.load(std::memory_order_acquire); }
    const char* Name() const { return name; }
    bool PriorityApplied() const { return priority_applied.load(std::memory_order_acquire); }

    friend void* kz_thread_trampoline(void* object);

protected:
    int32_t join_mode;
    // Written by the owner after creation and by the thread itself when it begins, so that
    // the body always sees its own handle.
    std::atomic<pthread_t> handle{0};
    char name[64];
    CpuAffinitySetting* affinity = nullptr;  // not owned; null = not managed
    bool affinity_restricted = false;
    std::atomic<bool> stop_requested{true};
    // Written by the owner, and by the thread itself after StartNoWait.
    std::atomic<bool> priority_applied{false};

private:
    // Set by the owner before the thread is created (StartNoWait): the code the thread applies to
    // itself; self_priority false after Start.
    bool self_priority = false;
    int32_t self_priority_code = 0;
    void JoinAndForget();
};

// Entry routine of every KZ_Thread; always returns null.
void* kz_thread_trampoline(void* object);
