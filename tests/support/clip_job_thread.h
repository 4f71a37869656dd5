#pragma once
// A column-1 job thread of the clipper block as the chain runs it: wait on start, run the
// registered column step, count it, post done. Its slot is slots[1]; shared by the clipper
// block's tests and its bench entry.
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/clipper/clip_process.h"

namespace cliptest {

struct JobThread {
    ClipJobSlot slots[2];
    sem_t start, done;
    std::atomic<int32_t> code{0};
    std::atomic<uint8_t> failed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> jobs{0};
    ClipColumns* columns;
    std::thread thread;
    explicit JobThread(ClipColumns* c) : columns(c) {
        sem_init(&start, 0, 0);
        sem_init(&done, 0, 0);
        thread = std::thread([this] {
            for (;;) {
                while (sem_wait(&start) != 0) {
                }
                if (stop.load()) break;
                Clip1Ch::RunJob(columns, code.load(std::memory_order_acquire), 1);
                jobs.fetch_add(1);
                sem_post(&done);
            }
        });
        slots[1].thread = thread.native_handle();
        slots[1].start = &start;
        slots[1].done = &done;
        slots[1].job_code = &code;
        slots[1].failed = &failed;
    }
    ~JobThread() {
        stop.store(true);
        sem_post(&start);
        thread.join();
        sem_destroy(&start);
        sem_destroy(&done);
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
};

}  // namespace cliptest
