// Main framework: the collect loop. Takes the workers' finished blocks in hand-out order and
// overlap-adds them into the four output rings, from which the feed plays ring 3.
#include <cxxabi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/thread_registry.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/instance_audio_route.h"
#include "engine/framework.h"
#include "engine/history.h"
#include "engine/old_samples.h"
#include "engine/processing_chain.h"
#include "engine/framework_threads.h"
#include "engine/thread_failure.h"

namespace {

constexpr const char* kCollectContextName = "Framework<LQLL>::Collect thread";

}  // namespace

// Collect returns only once stop is set, so the break follows a normal end, while a caught failure
// goes back to the loop test and starts a fresh cycle.
void* Framework::CollectThread(void* arg) {
    auto* fw = static_cast<Framework*>(arg);
    LinuxThreadAllowNice();
    // A failure ends the cycle it happened in, not the thread: the audio goes on.
    while (!fw->stop.load(std::memory_order_acquire)) {
        try {
            fw->Collect(true);
        } catch (abi::__forced_unwind&) {
            // Thread cancellation in glibc unwinds as this exception; swallowing it in the
            // catch-all below would abort the process, so it is passed on.
            throw;
        } catch (...) {
            record_last_error(kCollectContextName);
            count_error();
            continue;
        }
        break;
    }
    fw->exit_flags[7].store(1, std::memory_order_release);
    return nullptr;
}

// Threaded, this repeats cycles until stop is set; otherwise it runs one cycle and returns without
// waiting for the first block.
void Framework::Collect(bool threaded) {
    for (bool first = true;; first = false) {
        if (stop.load(std::memory_order_acquire)) {
            if (threaded) exit_flags[7].store(1, std::memory_order_release);
            return;
        }
        if (!threaded && !first) return;
        if (threaded) framework_wait_retrying(&main_[0].block_done);
        if (threaded) apply_cpu_affinity(pthread_self(), collect_cpu, collect_affinity_applied_);
        // The wait has no time limit, so stop is tested again before any block is touched.
        if (stop.load(std::memory_order_acquire)) return;
        int cycle = cycle_workers_run_.load(std::memory_order_acquire);
        cycle_workers_collect_ = cycle;
        // The stored count keeps the raw value. Only the local one is raised to 1, so that worker
        // 0, whose block was just waited for, is collected in any case.
        if (cycle < 1) cycle = 1;
        for (int j = 0;; ++j) {
            // A failure loses this block's output services, not the thread or later blocks:
            // the worker's planes and positions were handed back before the failure left.
            try {
                CollectBlock(j, threaded);
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                record_last_error(kCollectContextName);
                count_error();
            }
            if (j + 1 >= cycle) break;
            // Workers are awaited strictly by index, because each block adds onto the tail left by
            // the one before it.
            framework_wait_retrying(&main_[j + 1].block_done);
            if (stop.load(std::memory_order_acquire)) return;
        }
    }
}

// Copies the block's description, overlap-adds its planes into the rings, hands the planes back to
// the worker and only then runs the output services, so the worker need not wait for those.
void Framework::CollectBlock(int j, bool threaded) {
    MainWorker& wk = main_[j];
    timespec began{};
    clock_gettime(CLOCK_MONOTONIC, &began);
    if (lock_failed.load(std::memory_order_acquire)) {
        if (!framework_wait_for(&locked_event_, 100000000L)) {
            std::printf("Timed out on BLOCK_COLLECT_RELEASED_EVENT\n");
            std::fflush(stdout);
        }
        if (lock_failed.load(std::memory_order_acquire)) {
            std::printf("Block collect thread lock was not yet released\n");
            std::fflush(stdout);
        }
        lock_failed.store(0, std::memory_order_release);
    }
    bool locked = collect_lock_.try_lock();
    // Ends with the lock held, on stop, or after a full second without a signal followed by one
    // last failed try. The block then goes on either way, and locked decides whether to unlock
    // later.
    while (!locked && !stop.load(std::memory_order_acquire)) {
        const bool timedOut = !framework_wait_for(&released_event_, 1000000000L);
        locked = collect_lock_.try_lock();
        if (!locked && timedOut) break;
    }
    bool handedBack = false;
    // Runs its posts at most once, since the catch block may call it after the normal path already
    // did; a second post would leave the semaphores one count too high.
    auto handBack = [&] {
        if (handedBack) return;
        handedBack = true;
        if (threaded) {
            sem_post(&wk.planes_free);
            sem_post(&wk.out_ready);
        }
    };
    bool contextHeld = false;
    // A copy, so the values stay fixed after handBack lets the worker go on.
    const MainWorker::DoneBlock d = wk.done;
    try {
        // The new frames this block contributes: a length of 2048 with an overlap of 512 gives
        // 1536.
        const int hopRing = d.ring_n > 0 ? d.ring_n - d.ring_overlap : 0;
        SubPendingSamples(hopRing);
        const bool transmitter = fm_switch.load(std::memory_order_relaxed) ||
                                 am_switch.load(std::memory_order_relaxed) ||
                                 transmitter_output.load(std::memory_order_relaxed);
        // Stays null when the loop below starts at ring 2, which tells OutputServices that ring 0
        // got nothing from this block.
        ring_context_of_[0] = nullptr;
        const int channels = d.channels;
        for (int k = transmitter ? 0 : 2; k < kMainOutputRings; ++k) {
            int N = k < 2 ? d.ringx_n : d.ring_n;
            int ov = k < 2 ? d.ringx_overlap : d.ring_overlap;
            // The length is limited first and the overlap then against it, so the reads stay
            // inside one plane and hop cannot be negative.
            if (N < 0) N = 0;
            if (N > kMainPlaneFrames) N = kMainPlaneFrames;
            if (ov < 0) ov = 0;
            if (ov > N) ov = N;
            const int p = ring_write_[k];
            float* r = output_ring_[k];
            const float* l = wk.output_planes[k];
            if (r && l) {
                const float* rt = l + kMainPlaneFrames;
                int pos = p;
                // The first ov frames are added to the tail the previous block left in the ring.
                for (int i = 0; i < ov; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] += l[i];
                    if (channels > 1) f[1] += rt[i];
                    if (++pos >= kMainRingFrames) pos = 0;
                }
                // The remaining frames are assigned, not added, which also clears what an earlier
                // lap left there. Mono blocks write silence to the right.
                for (int i = ov; i < N; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] = l[i];
                    f[1] = channels > 1 ? rt[i] : 0.0f;
                    if (++pos >= kMainRingFrames) pos = 0;
                }
            }
            const int hop = N - ov;
            // Advances by the hop only, so the last ov frames stay open for the next block. With N
            // 2048, ov 512 and p 1000, frames 1000 to 3047 are written and the next block starts
            // adding at 2536.
            ring_write_[k] = (p + hop) % kMainRingFrames;
            // Leads back to where this block began; the hop frames from there are final, as later
            // blocks start behind them.
            int cp = ring_write_[k] - hop;
            if (cp < 0) cp += kMainRingFrames;
            wk.collect_positions[k] = cp;
            ring_context_of_[k] = &wk.contexts[k < 2 ? 4 : 2];
            ring_new_frames_[k] = hop;
        }
        wk.collected_once = 1;
        // Taken before handBack, while the worker has not yet been released; contextHeld makes
        // sure it is posted back only if the wait succeeded.
        if (threaded) contextHeld = framework_wait_for(&wk.context_lock, 1000000000L);
        handBack();
        if (collectProbe) collectProbe(collectProbeContext, j, d.slot);
        head_level.store(d.block_n == d.main_n ? 1.0f : 0.99f,
                         std::memory_order_relaxed);
    } catch (...) {
        // The worker and both locks are released before the failure goes on to Collect, otherwise
        // the next block would wait on them.
        handBack();
        if (contextHeld) sem_post(&wk.context_lock);
        if (locked) collect_lock_.unlock();
        throw;
    }
    OutputServices(wk, d, ring_context_of_[0] != nullptr);
    if (contextHeld) sem_post(&wk.context_lock);
    if (locked) collect_lock_.unlock();
    if (history) history->Update(d.slot);
    timespec ended{};
    clock_gettime(CLOCK_MONOTONIC, &ended);
    // The nanosecond difference may be negative: from 2.9 s to 3.1 s gives 1000000000 - 800000000
    // = 200000000.
    collect_ns_total.fetch_add(int64_t(ended.tv_sec - began.tv_sec) * 1000000000 + (ended.tv_nsec - began.tv_nsec),
                               std::memory_order_relaxed);
    blocks_collected.fetch_add(1, std::memory_order_acq_rel);
}

namespace {

// Appends count samples of a plane to a history ring and marks the ring for the block's slot.
void append_stream(OldSamples* ring, const float* samples, int count, int slot) {
    if (!ring) return;
    for (int i = 0; i < count; ++i) ring->Push(samples[i]);
    ring->MarkBlock(slot);
}

}  // namespace

// The block's output audio for the histories: what the feed plays (ring 3 times the output gain)
// or, while the feed does not play the processed stream, the unprocessed input; then the
// transmitter audio of ring 2.
void Framework::OutputServices(MainWorker& wk, const MainWorker::DoneBlock& d, bool ring0Written) {
    // The planes are the scratch space for everything below, so without them the histories and the
    // route get nothing.
    if (!metering_planes_) return;
    const int channels = d.channels;
    const int slot = d.slot;
    const float gain = output_gain.load(std::memory_order_relaxed);
    float* left = metering_planes_;
    float* right = metering_planes_ + kMainPlaneFrames;
    // Splits interleaved ring frames into the left and right planes, scaled by g, and returns the
    // number of frames copied, 0 without a ring. Only the steps wrap, so start must already lie
    // inside the ring.
    auto take = [&](const float* ring, int start, int count, float g) {
        if (!ring) return 0;
        if (count > kMainPlaneFrames) count = kMainPlaneFrames;
        int pos = start;
        for (int i = 0; i < count; ++i) {
            left[i] = ring[2 * size_t(pos)] * g;
            right[i] = ring[2 * size_t(pos) + 1] * g;
            if (++pos >= kMainRingFrames) pos = 0;
        }
        return count;
    };
    int n;
    if (output_mode.load(std::memory_order_relaxed) == 2)
        n = take(output_ring_[3], wk.collect_positions[3], ring_new_frames_[3], gain);
    else
        n = take(input_ring_, d.block_start, ring_new_frames_[2], gain);
    for (int c = 0; c < channels && c < 2; ++c) {
        append_stream(output_history[c], c == 0 ? left : right, n, slot);
        // Without a ring 0 signal, the channel histories receive this same audio instead.
        if (!ring0Written) append_stream(channel_history[c], c == 0 ? left : right, n, slot);
    }
    // The same audio to the Normal output route (slot 2) when the I/O record enables it, placed
    // the ring's new-frame count ahead; the route takes the device mutex itself.
    if (n > 0 && ioSettings && ioSettings->route && ioSettings->normalOutputEnabled)
        ioSettings->route->WriteOutput(2, channels < 2 ? channels : 2, metering_planes_, n, n, ring_new_frames_[3]);
    // Overwrites the planes, so it has to follow the route's write, which reads them.
    n = take(output_ring_[2], wk.collect_positions[2], ring_new_frames_[2], 1.0f);
    for (int c = 0; c < channels && c < 2; ++c) append_stream(transmitter_history[c], c == 0 ? left : right, n, slot);
}
