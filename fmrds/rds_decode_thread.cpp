// The decode thread of a dynamic-text source: waits for requests and expands one item each.
#include "fmrds/rds_decode_thread.h"
#include "platform/semaphore.h"


#include "platform/thread_registry.h"
#include "platform/thread_failure.h"
#include "fmrds/rds_text.h"

RdsDecodeThread::RdsDecodeThread(RdsTextSource* source) : KZ_Thread(0, "RDS::RunDecodeThread"), source_(source) {}

RdsDecodeThread::~RdsDecodeThread() { Stop(); }

bool RdsDecodeThread::Begin() {
    Start(kPriorityUnchanged);
    return Handle() != 0;
}

void RdsDecodeThread::Stop() {
    if (Handle() != 0) {
        source_->stop.store(1, std::memory_order_release);
        RequestStop();
        source_->request.Post();
    }
    KZ_Thread::Stop();
}

void RdsDecodeThread::LendPriority() {
    const pthread_t h = Handle();
    if (h != 0) copy_thread_priority(pthread_self(), h);
}

void RdsDecodeThread::LocalThreadFunction() {
    LinuxThreadAllowNice();
    source_->running.store(1, std::memory_order_release);
    try {
        RDS::DecodeLoop(source_);
    } catch (...) {
        // The thread ends; its source stays busy, so the modulator keeps repeating the last
        // segment instead of waiting for an answer that will not come.
        record_last_error("RDS::RunDecodeThread");
        on_thread_exception();
    }
    source_->running.store(0, std::memory_order_release);
}
