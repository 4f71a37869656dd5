#pragma once
// Brings the running instance's window to the front when woken through its semaphore. The
// process builds one and gives it the application; without a semaphore it stays idle.
#include "platform/kz_thread.h"

class Orlavex;
class Semaphore;

class DuplicateApplicationDetector : public KZ_Thread {
public:
    DuplicateApplicationDetector();
    ~DuplicateApplicationDetector() override;

    // Stop flag, wake (when there is a semaphore), join.
    void Stop() override;
    void LocalThreadFunction() override;

    void SetApplication(Orlavex* app) { application.store(app, std::memory_order_release); }
    void SetWake(Semaphore* semaphore) { wake = semaphore; }

private:
    std::atomic<Orlavex*> application{nullptr};
    Semaphore* wake = nullptr;
};
