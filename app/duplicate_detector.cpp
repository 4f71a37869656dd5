#include "app/duplicate_detector.h"

#include <cerrno>
#include <cstdio>

#include "platform/semaphore.h"
#include "app/application.h"

DuplicateApplicationDetector::DuplicateApplicationDetector() : KZ_Thread(0, "DuplicateApplicationDetector") {}

DuplicateApplicationDetector::~DuplicateApplicationDetector() {
    if (Handle() != 0) {
        RequestStop();
        if (wake) wake->Post();
        KZ_Thread::Stop();
    }
    priority_applied = false;
}

void DuplicateApplicationDetector::Stop() {
    RequestStop();
    if (wake) wake->Post();
    KZ_Thread::Stop();
}

void DuplicateApplicationDetector::LocalThreadFunction() {
    LinuxThreadAllowNice();
    while (!StopRequested()) {
        if (wake == nullptr) return;
        if (const int error = wake->WaitOnce(); error != 0) {
            if (error != EINTR) std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", error);
            continue;
        }
        if (StopRequested()) return;
        Orlavex* app = application.load(std::memory_order_acquire);
        if (app == nullptr || app->NotReady()) {
            std::fputs("Duplicate detector doesn't have an application to maximize (yet)\n", stderr);
        } else if (KZ_Window* w = app->MainWindowPtr()) {
            w->PostShowDuplicate();
        }
    }
}
