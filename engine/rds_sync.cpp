#include "engine/rds_sync.h"

#include <cerrno>
#include <cstdio>

namespace {
void wait_semaphore(sem_t* s) {
    while (sem_wait(s) != 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
    }
}
}  // namespace

RdsSync::RdsSync(Common* e, CpuAffinitySetting* setting) : KZ_Thread(0, "RdsSync"), engine(e) {
    affinity = setting;
    sem_init(&work_, 0, 0);
    sem_init(&done_, 0, 0);
    sem_post(&work_);
}

RdsSync::~RdsSync() {
    Stop();
    sem_destroy(&done_);
    sem_destroy(&work_);
}

void RdsSync::Stop() {
    if (Handle() != 0) {
        RequestStop();
        sem_post(&work_);
    }
    KZ_Thread::Stop();
    started = false;
}

void RdsSync::Post() { sem_post(&work_); }

void RdsSync::LocalThreadFunction() {
    LinuxThreadAllowNice();
    for (;;) {
        wait_semaphore(&work_);
        if (StopRequested()) break;
        ApplyAffinity();
        steps.fetch_add(1, std::memory_order_relaxed);
        sem_post(&done_);
    }
}
