#include "codec/transport/counting_semaphore.h"

void CountingSemaphore::Init() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
    abort_ = false;
}

void CountingSemaphore::Post(int32_t n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ += n;
    }
    condition_.notify_all();
}

bool CountingSemaphore::Wait(int32_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiters_;
    condition_.wait(lock, [&] { return abort_ || count_ >= n; });
    --waiters_;
    if (abort_) return false;
    count_ -= n;
    return true;
}

int32_t CountingSemaphore::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

void CountingSemaphore::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = 0;
}

void CountingSemaphore::Abort() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abort_ = true;
        count_ = 0;
    }
    condition_.notify_all();
}

bool CountingSemaphore::Aborted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return abort_;
}

int32_t CountingSemaphore::Waiters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiters_;
}
