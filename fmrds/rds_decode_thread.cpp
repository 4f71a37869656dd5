// The decode thread of a dynamic-text source: waits for requests and expands one item each.
#include "fmrds/rds_decode_thread.h"

#include <pthread.h>
#include <cstdio>
#include <semaphore.h>

#include <exception>
#include <thread>

#include "engine/thread_failure.h"
#include "fmrds/rds_text.h"

struct RdsDecodeThread::Impl {
    RdsTextSource* source = nullptr;
    std::thread thread;
    pthread_t handle{};
    bool started = false;
};

RdsDecodeThread::RdsDecodeThread(RdsTextSource* source) : impl_(new Impl) { impl_->source = source; }

RdsDecodeThread::~RdsDecodeThread() {
    Stop();
    delete impl_;
}

bool RdsDecodeThread::Start() {
    RdsTextSource* s = impl_->source;
    try {
        impl_->thread = std::thread([s]() {
            s->running.store(1, std::memory_order_release);
            try {
                rds_text_decode_loop(s);
            } catch (...) {
                record_last_error("RDS::RunDecodeThread");
                on_thread_exception();
            }
            s->running.store(0, std::memory_order_release);
        });
    } catch (...) {
        return false;
    }
    impl_->handle = impl_->thread.native_handle();
    impl_->started = true;
    return true;
}

void RdsDecodeThread::Stop() {
    if (!impl_->started) return;
    RdsTextSource* s = impl_->source;
    s->stop.store(1, std::memory_order_release);
    sem_post(&s->request);
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->started = false;
}

void RdsDecodeThread::LendPriority() {
    if (!impl_->started) return;
    int policy = 0;
    sched_param param{};
    pthread_t self = pthread_self();
    if (pthread_getschedparam(self, &policy, &param) != 0) return;
    int code = pthread_setschedparam(impl_->handle, policy, &param);
    if (code != 0) {
        static PrintOnce warned;
        char text[128];
        std::snprintf(text, sizeof text, "Prio copy from thread %lu to %lu failed with code %d",
                      static_cast<unsigned long>(self), static_cast<unsigned long>(impl_->handle), code);
        print_once(warned, text);
    }
}
