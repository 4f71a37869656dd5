#include "app/orlavex_app.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "engine/aligned.h"
#include "engine/thread_failure.h"

namespace {
constexpr int kWorkerBlock = 4096;
}

Orlavex::Orlavex(EngineAudioIo* engine) : engine_(engine) {
    queue_ = static_cast<float*>(aligned_alloc_or_report(kInputQueueEntries * 2 * sizeof(float), 64));
    queue2_ = static_cast<float*>(aligned_alloc_or_report(kInputQueueEntries * 2 * sizeof(float), 64));
}

Orlavex::~Orlavex() {
    StopWorker();
    std::free(queue_);
    std::free(queue2_);
}

void Orlavex::Start(int, void*) {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (workerStarted_) return;
        workerStarted_ = true;
        workerStop_ = false;
    }
    worker_.Start(kPriorityUnchanged);
}

void Orlavex::StopWorker() {
    quit.store(true);
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        workerStop_ = true;
    }
    queueCv_.notify_all();
    spaceCv_.notify_all();
    worker_.Stop();
}

void Orlavex::Modify_samples(int, const float*, const float*, int frames, int, int, int, void*, int, int) {
    TakePendingSamples(frames, false);
}

void Orlavex::Worker() {
    try {
        float* block = static_cast<float*>(aligned_alloc_or_report(kWorkerBlock * 2 * sizeof(float), 64));
        float* block2 = static_cast<float*>(aligned_alloc_or_report(kWorkerBlock * 2 * sizeof(float), 64));
        if (!block || !block2) {
            std::free(block);
            std::free(block2);
            return;
        }
        for (;;) {
            int n = 0, rate = 48000;
            bool second = false;
            {
                std::unique_lock<std::mutex> lock(queueMutex_);
                queueCv_.wait(lock, [&] { return workerStop_ || count_ > 0; });
                if (workerStop_) break;
                n = count_ < kWorkerBlock ? count_ : kWorkerBlock;
                for (int i = 0; i < n; ++i) {
                    int e = (head_ + i) % kInputQueueEntries;
                    block[2 * i] = queue_[2 * e];
                    block[2 * i + 1] = queue_[2 * e + 1];
                    block2[2 * i] = queue2_[2 * e];
                    block2[2 * i + 1] = queue2_[2 * e + 1];
                }
                rate = queueRate_;
                second = queueHasSecond_;
                busy_ = true;
            }
            Modify_samples(0, block, second ? block2 : nullptr, n, 32, 2, rate, nullptr, 0, 0);
            processed_.fetch_add(n);
            {
                std::lock_guard<std::mutex> lock(queueMutex_);
                head_ = (head_ + n) % kInputQueueEntries;
                count_ -= n;
                busy_ = false;
            }
            spaceCv_.notify_all();
        }
        std::free(block);
        std::free(block2);
    } catch (...) {
        record_last_error("Processing worker");
        on_thread_exception();
    }
}

void Orlavex::QueueInputAudio(const float* in, int frames, int channels, int rate, const float* second, bool lowLatency) {
    if (!queue_ || !queue2_ || frames <= 0) return;
    std::unique_lock<std::mutex> lock(queueMutex_);
    if (!spaceCv_.wait_for(lock, std::chrono::milliseconds(500),
                           [&] { return workerStop_ || kInputQueueEntries - count_ >= frames; })) {
        dropped_.fetch_add(frames);
        return;
    }
    if (workerStop_) return;
    int tail = (head_ + count_) % kInputQueueEntries;
    for (int i = 0; i < frames; ++i) {
        int e = (tail + i) % kInputQueueEntries;
        queue_[2 * e] = in[i * channels];
        queue_[2 * e + 1] = channels > 1 ? in[i * channels + 1] : in[i * channels];
        queue2_[2 * e] = second ? second[2 * i] : 0.0f;
        queue2_[2 * e + 1] = second ? second[2 * i + 1] : 0.0f;
    }
    count_ += frames;
    queueRate_ = rate;
    queueHasSecond_ = second != nullptr;
    markMain_ += frames;
    if (lowLatency) markLowLatency_ += frames;
    lock.unlock();
    queueCv_.notify_one();
}

bool Orlavex::TakeQueuedCounts(int64_t& mainCount, int64_t& lowLatencyCount) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainCount = markMain_;
    lowLatencyCount = markLowLatency_;
    markMain_ = markLowLatency_ = 0;
    return true;
}

void Orlavex::WaitForProcessing() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (int i = 0; i < 20; ++i) {
        if (spaceCv_.wait_for(lock, std::chrono::milliseconds(250), [&] { return workerStop_ || (count_ == 0 && !busy_); }))
            return;
    }
}

void Orlavex::ResyncAfterDrop(int64_t, int64_t) {
    if (InstanceAudioRoute* r = route.load()) r->RealignInputs();
}

int Orlavex::QueuedFrames() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return count_;
}

bool Orlavex::LockMainOutput(int& pending) {
    pending = -1;
    if (!mainCollect_.try_lock()) return false;
    pending = pendingMain_.load();
    return true;
}
void Orlavex::UnlockMainOutput() { mainCollect_.unlock(); }
bool Orlavex::LockLowLatencyOutput(int& pending) {
    pending = -1;
    if (!lowLatencyCollect_.try_lock()) return false;
    pending = pendingLowLatency_.load();
    return true;
}
void Orlavex::UnlockLowLatencyOutput() { lowLatencyCollect_.unlock(); }

void Orlavex::AddPendingSamples(int count, bool restart, bool lowLatency) {
    std::atomic<int>& p = lowLatency ? pendingLowLatency_ : pendingMain_;
    if (restart)
        p.store(count < 4096 ? 8192 : 2 * count);
    else
        p.fetch_add(count);
}

void Orlavex::TakePendingSamples(int count, bool lowLatency) {
    std::atomic<int>& p = lowLatency ? pendingLowLatency_ : pendingMain_;
    int v = p.load();
    while (!p.compare_exchange_weak(v, v > count ? v - count : 0)) {
    }
}

int Orlavex::PendingSamples(bool lowLatency) const { return lowLatency ? pendingLowLatency_.load() : pendingMain_.load(); }

void Orlavex::PlanSampleRates(int) {
    if (!engine_) return;
    take_io_changed(engine_->io.status);
    take_route_device_change(engine_->io.status);
}

void Orlavex::ProcessLowLatency(bool, int) { TakePendingSamples(1, true); }
