#pragma once
// A column-1 job thread of the clipper block as the chain runs it: wait on start, run the
// registered column step, count it, post done. Its slot is slots[1]; shared by the clipper
// block's tests and its bench entry.
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/semaphore.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/clipper/clip_process.h"

namespace cliptest {

struct JobThread {
    ClipJobSlot slots[2];
    Semaphore start, done;
    std::atomic<int32_t> code{0};
    std::atomic<uint8_t> failed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> jobs{0};
    ClipColumns* columns;
    std::thread thread;
    explicit JobThread(ClipColumns* c) : columns(c) {
        start.Reset(0);
        done.Reset(0);
        thread = std::thread([this] {
            for (;;) {
                while (start.WaitOnce() != 0) {
                }
                if (stop.load()) break;
                Clip1Ch::RunJob(columns, code.load(std::memory_order_acquire), 1);
                jobs.fetch_add(1);
                done.Post();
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
        start.Post();
        thread.join();
    }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;
};

}  // namespace cliptest
