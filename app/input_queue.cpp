#include "app/input_queue.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstring>

#include "platform/thread_registry.h"
#include "platform/thread_failure.h"

namespace {
constexpr int32_t kWorkerPriority = 7;  // SCHED_FIFO 7
}

InputQueue::InputQueue()
    : sample(new float[kSize]()),
      second_sample(new float[kSize]()),
      block_start(new uint8_t[kSize]()),
      low_latency_enable(new uint8_t[kSize]()),
      low_latency_rate(new float[kSize]()),
      block_frames(new int32_t[kSize]()),
      block_channels(new int32_t[kSize]()),
      block_rate(new int32_t[kSize]()),
      block_has_second(new int32_t[kSize]()),
      main_buffer(new float[kMaxBlock]()),
      second_buffer(new float[kMaxBlock]()) {}

InputQueue::~InputQueue() { Stop(); }

void* InputQueue::MainEntry(void* self) {
    LinuxThreadAllowNice();
    auto* q = static_cast<InputQueue*>(self);
    try {
        q->ProcessingLoop();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("Processing thread");
        count_error();
    }
    q->main_stop.store(false, std::memory_order_release);
    return nullptr;
}

void* InputQueue::LowLatencyEntry(void* self) {
    LinuxThreadAllowNice();
    auto* q = static_cast<InputQueue*>(self);
    try {
        q->LowLatencyLoop();
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error("Low latency processing thread");
        count_error();
    }
    q->low_latency_stop.store(false, std::memory_order_release);
    return nullptr;
}

void InputQueue::Start(InputQueueClient* client_, bool low_latency_) {
    if (!queue_stop.load(std::memory_order_acquire)) return;  // already running
    client = client_;
    low_latency = low_latency_;
    read_main.store(0);
    read_low_latency.store(0);
    write.store(0);
    taken_main = 0;
    taken_low_latency = 0;
    main_stop.store(false);
    low_latency_stop.store(false);
    flush_request.store(false);
    for (Semaphore* s : {&data_main, &data_low_latency, &space, &processed, &low_latency_done, &flushed})
        s->Drain();
    queue_stop.store(false, std::memory_order_release);

    main_running = pthread_create(&main_worker, nullptr, MainEntry, this) == 0;
    if (main_running) {
        wait_for_thread_registration(main_worker);
        set_thread_priority(main_worker, kWorkerPriority);
    }
    if (low_latency) {
        low_latency_running = pthread_create(&low_latency_worker, nullptr, LowLatencyEntry, this) == 0;
        if (low_latency_running) {
            wait_for_thread_registration(low_latency_worker);
            set_thread_priority(low_latency_worker, kWorkerPriority);
        }
    }
}

void InputQueue::Stop() {
    if (queue_stop.load(std::memory_order_acquire)) return;
    main_stop.store(true, std::memory_order_release);
    low_latency_stop.store(true, std::memory_order_release);
    queue_stop.store(true, std::memory_order_release);
    data_main.Post();
    data_low_latency.Post();
    space.Post();
    processed.Post();
    low_latency_done.Post();
    flush_request.store(true, std::memory_order_release);
    flushed.Post();
    if (main_running) {
        pthread_join(main_worker, nullptr);
        forget_thread_registration(main_worker);
        main_running = false;
    }
    if (low_latency_running) {
        pthread_join(low_latency_worker, nullptr);
        forget_thread_registration(low_latency_worker);
        low_latency_running = false;
    }
    flush_request.store(false, std::memory_order_release);
}

bool InputQueue::HasRoom(int w, int count) const {
    // One position always stays free so that a full ring differs from an empty one. Both
    // readers are judged: the low-latency worker's positions are never overwritten unread.
    const int free_main = kSize - 1 - Distance(w, read_main.load(std::memory_order_acquire));
    if (count > free_main) return false;
    if (low_latency) {
        const int free_ll = kSize - 1 - Distance(w, read_low_latency.load(std::memory_order_acquire));
        if (count > free_ll) return false;
    }
    return true;
}

bool InputQueue::Queue(const float* samples, int frames, int channels, int rate,
                       const float* second, bool low_latency_flag) {
    if (queue_stop.load(std::memory_order_acquire)) return true;
    if (frames <= 0 || channels <= 0 || samples == nullptr) return false;
    // Split what does not fit one block into blocks of whole frames.
    const int piece_frames = std::min(frames, kMaxBlock / channels);
    if (piece_frames <= 0) {
        record_last_error("Input block refused: more channels than one queued block holds.");
        return queue_stop.load(std::memory_order_acquire);
    }
    for (int done = 0; done < frames;) {
        const int n = std::min(piece_frames, frames - done);
        const long offset = static_cast<long>(done) * channels;
        if (QueueOne(samples + offset, n * channels, n, channels, rate,
                     second ? second + offset : nullptr, low_latency_flag))
            return true;
        done += n;
    }
    return queue_stop.load(std::memory_order_acquire);
}

bool InputQueue::QueueOne(const float* samples, int count, int frames, int channels, int rate,
                          const float* second, bool low_latency_flag) {
    int w = write.load(std::memory_order_relaxed);
    while (!HasRoom(w, count)) {
        if (!space.WaitFor(kSpaceWaitMs)) {
            // The text first: whoever sees the count also finds the text.
            record_last_error(kTimeoutText);
            space_timeouts.fetch_add(1, std::memory_order_release);
        }
        if (queue_stop.load(std::memory_order_acquire)) return true;
        w = write.load(std::memory_order_relaxed);
    }
    block_has_second[w] = second != nullptr ? 1 : 0;
    block_frames[w] = frames;
    block_channels[w] = channels;
    block_rate[w] = rate;
    const float ll_rate = low_latency ? client->QueueInputRate() : 0.0f;
    for (int i = 0; i < count; ++i) {
        const int p = (w + i) % kSize;
        sample[p] = samples[i];
        if (second) second_sample[p] = second[i];
        block_start[p] = 0;
        if (low_latency) {
            low_latency_enable[p] = low_latency_flag ? 1 : 0;
            low_latency_rate[p] = ll_rate;
        }
    }
    block_start[w] = 1;
    write.store((w + count) % kSize, std::memory_order_release);
    data_main.Post();
    data_low_latency.Post();
    return queue_stop.load(std::memory_order_acquire);
}

void InputQueue::ProcessingLoop() {
    bool timed_out = false;
    while (!main_stop.load(std::memory_order_acquire)) {
        if (read_main.load(std::memory_order_relaxed) == write.load(std::memory_order_acquire))
            timed_out = !data_main.WaitFor(kDataWaitMs);
        if (flush_request.load(std::memory_order_acquire) && client->QueueHasEngine()) {
            const int w = write.load(std::memory_order_acquire);
            const int n = Distance(w, read_main.load(std::memory_order_relaxed));
            read_main.store(w, std::memory_order_release);
            client->DropPendingMain(n);
            flush_request.store(false, std::memory_order_release);
            flushed.Post();
            space.Post();
        }
        if (!timed_out && !main_stop.load(std::memory_order_acquire)) {
            if (const CpuAffinitySetting* a = client->MainWorkerAffinity())
                apply_cpu_affinity(pthread_self(), *a, main_affinity_applied);
        }
        if (!client->QueueHasEngine()) {
            // Nothing is consumed before the engine exists; wait instead of spinning.
            timed_out = !data_main.WaitFor(kDataWaitMs);
            continue;
        }
        {
            std::lock_guard<std::recursive_mutex> lock(main_mutex);
            const int r = read_main.load(std::memory_order_relaxed);
            if (!main_stop.load(std::memory_order_acquire) && r != write.load(std::memory_order_acquire)) {
                const int frames = block_frames[r];
                const int channels = block_channels[r];
                const int rate = block_rate[r];
                const bool has_second = block_has_second[r] != 0;
                const int n = std::clamp(frames * channels, 0, kMaxBlock);
                const int first = std::min(n, kSize - r);
                std::memcpy(main_buffer.get(), &sample[r], sizeof(float) * first);
                std::memcpy(main_buffer.get() + first, &sample[0], sizeof(float) * (n - first));
                if (has_second) {
                    std::memcpy(second_buffer.get(), &second_sample[r], sizeof(float) * first);
                    std::memcpy(second_buffer.get() + first, &second_sample[0], sizeof(float) * (n - first));
                }
                client->ProcessQueuedBlock(main_buffer.get(), frames, channels, rate,
                                           has_second ? second_buffer.get() : nullptr);
                read_main.store((r + n) % kSize, std::memory_order_release);
                space.Post();
            }
        }
        processed.Post();
    }
}

void InputQueue::LowLatencyLoop() {
    bool timed_out = false;
    while (!low_latency_stop.load(std::memory_order_acquire)) {
        if (read_low_latency.load(std::memory_order_relaxed) == write.load(std::memory_order_acquire))
            timed_out = !data_low_latency.WaitFor(kDataWaitMs);
        if (!timed_out && !low_latency_stop.load(std::memory_order_acquire)) {
            if (const CpuAffinitySetting* a = client->LowLatencyWorkerAffinity())
                apply_cpu_affinity(pthread_self(), *a, low_latency_affinity_applied);
        }
        if (!client->QueueHasEngine()) {
            if (read_low_latency.load(std::memory_order_relaxed) != write.load(std::memory_order_acquire))
                timed_out = !data_low_latency.WaitFor(kDataWaitMs);
            continue;
        }
        std::lock_guard<std::recursive_mutex> lock(low_latency_mutex);
        int handled = 0;
        bool advanced = false;
        while (!low_latency_stop.load(std::memory_order_acquire) && handled < kLowLatencyPass) {
            const int p = read_low_latency.load(std::memory_order_relaxed);
            if (p == write.load(std::memory_order_acquire)) break;
            if (low_latency_enable[p])
                client->ProcessLowLatencySample(block_start[p] != 0, sample[p], second_sample[p],
                                                low_latency_rate[p]);
            read_low_latency.store((p + 1) % kSize, std::memory_order_release);
            ++handled;
            advanced = true;
        }
        if (advanced) space.Post();  // the writer also waits for this reader
        low_latency_done.Post();
    }
}

bool InputQueue::TakeQueuedCounts(int& out_main, int& out_low_latency) {
    std::unique_lock<std::recursive_mutex> first(main_mutex, std::defer_lock);
    std::unique_lock<std::recursive_mutex> second(low_latency_mutex, std::defer_lock);
    try {
        first.lock();
    } catch (...) {
        return false;
    }
    try {
        second.lock();
    } catch (...) {
        return false;
    }
    const int w = write.load(std::memory_order_acquire);
    out_main = Distance(w, taken_main) / 2;
    taken_main = w;
    out_low_latency = Distance(w, taken_low_latency) / 2;
    taken_low_latency = w;
    return true;
}

void InputQueue::WaitForProcessing() {
    int timeouts = 0;
    if (!queue_stop.load(std::memory_order_acquire)) {
        while (read_main.load(std::memory_order_acquire) != write.load(std::memory_order_acquire) &&
               !queue_stop.load(std::memory_order_acquire) && timeouts <= 19) {
            if (!processed.WaitFor(kDataWaitMs)) ++timeouts;
        }
    }
    if (low_latency_running) {
        while (!queue_stop.load(std::memory_order_acquire) && timeouts <= 19 &&
               read_low_latency.load(std::memory_order_acquire) != write.load(std::memory_order_acquire)) {
            if (!low_latency_done.WaitFor(kDataWaitMs)) ++timeouts;
        }
    }
}

bool InputQueue::Flush(int ms) {
    if (queue_stop.load(std::memory_order_acquire)) return false;
    flushed.Drain();
    flush_request.store(true, std::memory_order_release);
    data_main.Post();
    return flushed.WaitFor(ms);
}

int InputQueue::PendingMain() const {
    return Distance(write.load(std::memory_order_acquire), read_main.load(std::memory_order_acquire));
}

int InputQueue::PendingLowLatency() const {
    return Distance(write.load(std::memory_order_acquire), read_low_latency.load(std::memory_order_acquire));
}
