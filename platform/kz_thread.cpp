/*
 * Runs a subclass's LocalThreadFunction on its own pthread and keeps the handle, stop flag and
 * priority state that the owner and the thread share through atomics. Start and StartNoWait create
 * the thread on the trampoline, which stores the handle, may set its own priority and then runs
 * the body. Ending takes two steps: the owner calls RequestStop, which the body has to poll, and
 * then Stop or JoinWithin joins.
 */
#include "platform/kz_thread.h"

#include <cxxabi.h>

#include <cstring>

#include "platform/thread_failure.h"

KZ_Thread::KZ_Thread(int32_t join_mode_, const char* name_) : join_mode(join_mode_) {
    // Zeroing first supplies the terminator, as strncpy copies at most 63 characters and adds none
    // to a longer name.
    std::memset(name, 0, sizeof name);
    if (name_) std::strncpy(name, name_, sizeof name - 1);
}

KZ_Thread::~KZ_Thread() {
    if (Handle() != 0) {
        RequestStop();
        JoinAndForget();
        priority_applied = false;
    }
}

void* kz_thread_trampoline(void* object) {
    auto* self = static_cast<KZ_Thread*>(object);
    self->handle.store(pthread_self(), std::memory_order_release);
    // Written before the thread was created, so read here without a race.
    if (self->self_priority) {
        LinuxThreadAllowNice();
        set_thread_priority(pthread_self(), self->self_priority_code);
        self->priority_applied.store(true, std::memory_order_release);
    }
    // glibc aborts the process when a catch (...) swallows a cancellation, so that case is caught
    // ahead of it.
    try {
        self->LocalThreadFunction();
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must unwind through
    } catch (...) {
        record_last_error(self->name);
        self->OnException();
    }
    return nullptr;
}

void KZ_Thread::Start(int32_t code) {
    stop_requested.store(false, std::memory_order_release);
    // Resets what an earlier StartNoWait left, or the new thread would set its priority too.
    self_priority = false;
    pthread_t created = 0;
    if (pthread_create(&created, nullptr, kz_thread_trampoline, this) != 0) return;
    handle.store(created, std::memory_order_release);
    wait_for_thread_registration(created);
    set_thread_priority(created, code);
    priority_applied = true;
}

void KZ_Thread::StartNoWait(int32_t code) {
    stop_requested.store(false, std::memory_order_release);
    self_priority = true;
    self_priority_code = code;
    pthread_t created = 0;
    if (pthread_create(&created, nullptr, kz_thread_trampoline, this) != 0) return;
    handle.store(created, std::memory_order_release);
}

void KZ_Thread::SetPriority(int32_t code, bool wait) {
    const pthread_t h = Handle();
    if (h == 0) return;
    if (wait) wait_for_thread_registration(h);
    set_thread_priority(h, code);
    priority_applied = true;
}

void KZ_Thread::ApplyAffinity() {
    const pthread_t h = Handle();
    if (h != 0 && affinity) apply_cpu_affinity(h, *affinity, affinity_restricted);
}

void KZ_Thread::JoinAndForget() {
    const pthread_t h = Handle();
    pthread_join(h, nullptr);
    // The thread library may hand this handle to a new thread from now on.
    forget_thread_registration(h);
    handle.store(0, std::memory_order_release);
}

void KZ_Thread::Stop() {
    if (Handle() != 0) JoinAndForget();
    OnJoined();
}

bool KZ_Thread::JoinWithin(int32_t budget_ms) {
    const pthread_t h = Handle();
    if (h != 0) {
        bool joined = false;
        join_thread_timeout(h, budget_ms, joined);
        if (!joined) return false;
        // Zeroed before the virtual OnJoined, so an override that skips the base still leaves no
        // joined handle.
        handle.store(0, std::memory_order_release);
    }
    OnJoined();
    return true;
}

void KZ_Thread::OnJoined() {
    handle.store(0, std::memory_order_release);
    priority_applied = false;
}
