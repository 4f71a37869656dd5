// Main framework: construction, worker start-up, the per-frame feed, the block-collect lock,
// the pending-sample counter and stop.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/thread_registry.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/loudness/r128.h"
#include "dsp/resampler/downsample_block.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "dsp/common/scratch.h"
#include "engine/frameworks/framework_threads.h"
#include "platform/thread_failure.h"

namespace {

constexpr int kWorkerPriority = 7;
constexpr int kCollectPriority = 9;
constexpr int kJoinBudgetMs = 1000;
constexpr int kDrainBudgetMs = 400;  // how long Stop lets blocks in flight finish
constexpr size_t kWorkFloats = 2 * size_t(kMainChannelStride);
constexpr size_t kPlaneFloats = 2 * size_t(kMainPlaneFrames);
constexpr size_t kRingFloats = 2 * size_t(kMainRingFrames);

float* alloc_zeroed(size_t floats, bool required) {
    auto* p = static_cast<float*>(aligned_alloc_zeroed(floats * sizeof(float), 64));
    if (!p && required) std::exit(1);
    return p;
}

void sleep_ms(int ms) {
    const timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float float_of(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

int32_t clamp_int(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

float rate_or(float v, float fallback) { return std::isfinite(v) && v >= 1.0f ? v : fallback; }

}  // namespace

// ---- Block parameters -------------------------------------------------------------------------

void sanitize_block_params(BlockParams& p) {
    const BlockParams d;
    p.channels = clamp_int(p.channels, 1, 2);
    p.fft_order = clamp_int(p.fft_order, kMainMinOrder, kMainMaxOrder);
    if (p.ring_factor < 1 || p.ring_factor > 4) p.ring_factor = 1;
    p.oversample_factor = clamp_int(p.oversample_factor, 1, 4);
    const int32_t n = 1 << p.fft_order;
    // The block at the block rate may be longer than the frame (a DFT length such as 5120 when the
    // frame rate is below the block rate): its contexts hold two frames, oversampled eight.
    p.block = clamp_int(p.block, 64, std::min(2 * n, 8 * n / p.oversample_factor));
    p.frame = clamp_int(p.frame, 64, n);
    p.block_overlap = clamp_int(p.block_overlap, 0, p.block - 1);
    p.frame_overlap = clamp_int(p.frame_overlap, 0, p.frame - 1);
    p.ring_block = clamp_int(p.ring_block, 64, kMainPlaneFrames);
    p.ring_overlap = clamp_int(p.ring_overlap, 0, p.ring_block - 1);
    p.ring_rate = rate_or(p.ring_rate, d.ring_rate);
    p.block_rate = rate_or(p.block_rate, d.block_rate);
    p.frame_rate = rate_or(p.frame_rate, d.frame_rate);
    p.oversampled_rate = rate_or(p.oversampled_rate, d.oversampled_rate);
}

PendingBlockParams::PendingBlockParams() { Store(BlockParams{}); }

void PendingBlockParams::Store(const BlockParams& in) {
    BlockParams p = in;
    sanitize_block_params(p);
    const uint32_t w[kWords] = {uint32_t(p.fft_order), uint32_t(p.ring_block), uint32_t(p.ring_overlap),
                                uint32_t(p.block), uint32_t(p.block_overlap), uint32_t(p.frame),
                                uint32_t(p.frame_overlap), bits_of(p.ring_rate), bits_of(p.oversampled_rate),
                                bits_of(p.block_rate), bits_of(p.frame_rate), uint32_t(p.ring_factor),
                                uint32_t(p.oversample_factor), uint32_t(p.channels)};
    std::lock_guard<std::mutex> g(writer_);
    const uint32_t s = sequence_.load(std::memory_order_relaxed);
    sequence_.store(s + 1, std::memory_order_relaxed);
    // Release stores: a reader that sees any new word also sees the odd sequence.
    for (int i = 0; i < kWords; ++i) words_[i].store(w[i], std::memory_order_release);
    sequence_.store(s + 2, std::memory_order_release);
}

BlockParams PendingBlockParams::Load() const {
    uint32_t w[kWords];
    for (;;) {
        const uint32_t s1 = sequence_.load(std::memory_order_acquire);
        if (s1 & 1u) continue;
        for (int i = 0; i < kWords; ++i) w[i] = words_[i].load(std::memory_order_acquire);
        if (sequence_.load(std::memory_order_relaxed) == s1) break;
    }
    BlockParams p;
    p.fft_order = int32_t(w[0]);
    p.ring_block = int32_t(w[1]);
    p.ring_overlap = int32_t(w[2]);
    p.block = int32_t(w[3]);
    p.block_overlap = int32_t(w[4]);
    p.frame = int32_t(w[5]);
    p.frame_overlap = int32_t(w[6]);
    p.ring_rate = float_of(w[7]);
    p.oversampled_rate = float_of(w[8]);
    p.block_rate = float_of(w[9]);
    p.frame_rate = float_of(w[10]);
    p.ring_factor = int32_t(w[11]);
    p.oversample_factor = int32_t(w[12]);
    p.channels = int32_t(w[13]);
    return p;
}

// ---- Construction -----------------------------------------------------------------------------

void Framework::ConstructMain() {
    for (auto& f : exit_flags) f.store(0, std::memory_order_relaxed);
    input_ring_ = alloc_zeroed(kRingFloats, false);
    aux_ring_ = alloc_zeroed(kRingFloats, false);
    for (float*& r : output_ring_) r = alloc_zeroed(kRingFloats, false);
    staging_ = alloc_zeroed(8 * size_t(kMainPlaneFrames), false);
    metering_planes_ = alloc_zeroed(kPlaneFloats, false);
    released_event_.Reset(0);
    locked_event_.Reset(0);
    // The loudness meter of the output; without it the engine cannot run (the allocation has
    // printed its message).
    loudness = new R128();
    if (!loudness) std::exit(1);
    worker_count.store(1, std::memory_order_relaxed);
    output_mode.store(2, std::memory_order_relaxed);
    second_gain.store(1.0f, std::memory_order_relaxed);
    if (frames_since_block_.load(std::memory_order_relaxed) == 0) current_params = pending_params.Load();
    for (int w = 0; w < kMainWorkers; ++w) {
        MainWorker& wk = main_[w];
        wk.framework = this;
        wk.index = w;
        wk.worker_free.Reset(1);
        wk.block_ready.Reset(0);
        wk.block_done.Reset(0);
        wk.planes_free.Reset(1);
        wk.out_ready.Reset(w == 0 ? 0 : 1);
        wk.context_lock.Reset(1);
        clock_gettime(CLOCK_MONOTONIC_RAW, &wk.stamp);
        const int64_t now = FailureRing::Now();
        for (int64_t& s : wk.failures.stamps) s = now;
    }
    main_constructed_ = true;
    StartWorker(0);
    main_[0].started.store(1, std::memory_order_release);
    if (pthread_create(&collect_thread_, nullptr, &Framework::CollectThread, this) != 0)
        collect_thread_ = 0;
    else
        set_thread_priority(collect_thread_, kCollectPriority);
    pending.store(0, std::memory_order_seq_cst);
}

void Framework::DestroyMain() {
    if (!main_constructed_) return;
    delete loudness;
    loudness = nullptr;
    for (MainWorker& wk : main_) {
        for (float*& b : wk.work) aligned_free(b), b = nullptr;
        aligned_free(wk.side);
        wk.side = nullptr;
        aligned_free(wk.main_planes);
        aligned_free(wk.aux_planes);
        for (float*& o : wk.output_planes) aligned_free(o), o = nullptr;
        for (DownsampleBlock*& d : wk.downsample) delete d, d = nullptr;
        aligned_free(wk.arena);
        wk.arena = nullptr;
        free_fft_work_buffer(wk.fft_work);
        wk.fft_work = nullptr;
        delete wk.pool;
        for (ChainContext& c : wk.contexts) {
            (void)c;
        }
        free_chain_windows(wk.windows);
        for (SpectralContext*& s : wk.spectral) free_spectral_context(s), s = nullptr;
    }
    aligned_free(input_ring_);
    aligned_free(aux_ring_);
    for (float*& r : output_ring_) aligned_free(r), r = nullptr;
    aligned_free(staging_);
    aligned_free(metering_planes_);
    main_constructed_ = false;
}

void Framework::StartWorker(int w) {
    if (w < 0 || w >= kMainWorkers) return;
    MainWorker& wk = main_[w];
    if (!wk.pool) {
        for (float*& b : wk.work) b = alloc_zeroed(kWorkFloats, false);
        wk.side = alloc_zeroed(kWorkFloats, false);
        wk.main_planes = alloc_zeroed(kPlaneFloats, false);
        wk.aux_planes = alloc_zeroed(kPlaneFloats, false);
        for (float*& o : wk.output_planes) o = alloc_zeroed(kPlaneFloats, false);
        wk.pool = new ScratchPool();
        if (!wk.pool) std::exit(1);
        for (int i = 0; i < kScratchBufferCount * kScratchBufferFloats; ++i) wk.pool->buffers[i] = -1.0f;
        wk.pool->Reset();
        // Window sets: the main context holds frames up to the largest frame; the block context
        // up to twice that (a block at the block rate is longer than the frame when the frame
        // rate is lower); the ring context a whole plane; the oversampled contexts four times
        // the frame and four times the block.
        wk.windows = alloc_chain_windows(kMainMaxFrame);
        const int32_t sizes[kMainContexts - 1] = {2 * kMainMaxFrame, kMainPlaneFrames, 4 * kMainMaxFrame,
                                                  8 * kMainMaxFrame};
        for (int i = 0; i < kMainContexts - 1; ++i) wk.spectral[i] = alloc_spectral_context(sizes[i]);
        for (int i = 0; i < kMainContexts; ++i) {
            ChainContext& c = wk.contexts[i];
            c = ChainContext{};
            c.scratchPool = wk.pool;
            if (i == 0)
                c.chainWindows = wk.windows;
            else
                c.spectral = wk.spectral[i - 1];
        }
        // Frame converters of the main and auxiliary paths and of the outputs, all on the
        // worker's arena and FFT work buffer.
        wk.arena = alloc_zeroed(size_t(kMainArenaBytes) / sizeof(float), true);
        wk.fft_work = alloc_fft_work_buffer();
        for (DownsampleBlock*& d : wk.downsample) {
            d = new DownsampleBlock();
            if (!d) std::exit(1);
            d->AttachScratch(wk.arena, wk.fft_work);
            d->AttachWorkerContext(wk.arena);
        }
    }
    wk.ended.store(0, std::memory_order_release);
    wk.recreate_thread.store(0, std::memory_order_release);
    StartWorkerThread(w);
}

void Framework::StartWorkerThread(int w) {
    MainWorker& wk = main_[w];
    if (wk.thread != 0) framework_join_thread(wk.thread, kJoinBudgetMs);
    wk.ended.store(0, std::memory_order_release);
    wk.thread_live.store(1, std::memory_order_release);
    if (pthread_create(&wk.thread, nullptr, &Framework::WorkerThread, &wk) != 0) {
        wk.thread = 0;
        wk.thread_live.store(0, std::memory_order_release);
        return;
    }
    set_thread_priority(wk.thread, kWorkerPriority);
}

// ---- Feed -------------------------------------------------------------------------------------

void Framework::FeedSample(float* frame, const float* aux_frame) {
    if (!main_constructed_ || !input_ring_) return;
    // While no frame of a block is pending, changed parameters apply at once.
    if (frames_since_block_.load(std::memory_order_relaxed) == 0 && !restart_.load(std::memory_order_relaxed))
        current_params = pending_params.Load();
    const int n = current_params.channels;
    int32_t idx;
    if (restart_.load(std::memory_order_acquire)) {
        restart_.store(0, std::memory_order_release);
        frames_since_block_.store(0, std::memory_order_relaxed);
        if (staging_) staging_[size_t(next_worker_) * kMainPlaneFrames] = 0.0f;
        main_[next_worker_].restart_mark = 1;
        idx = 0;
        write_index_ = 1;
    } else {
        idx = write_index_;
        write_index_ = write_index_ + 1 >= kMainRingFrames ? 0 : write_index_ + 1;
    }
    frames_since_block_.fetch_add(1, std::memory_order_relaxed);
    float* slot = input_ring_ + 2 * size_t(idx);
    float* aux = aux_ring_ + 2 * size_t(idx);
    slot[0] = frame[0];
    slot[1] = n > 1 ? frame[1] : 0.0f;
    if (aux_frame) {
        aux[0] = aux_frame[0];
        aux[1] = n > 1 ? aux_frame[1] : 0.0f;
    }
    // After Stop frames are still stored, nothing is handed out and the frame is left as it came.
    if (stop.load(std::memory_order_acquire)) return;
    if (frames_since_block_.load(std::memory_order_relaxed) >= current_params.ring_block - current_params.ring_overlap) {
        HandOutBlock();
        if (stop.load(std::memory_order_acquire)) return;
    }
    const int mode = output_mode.load(std::memory_order_relaxed);
    if (mode == 1) {
        for (int c = 0; c < n; ++c) frame[c] = 0.0f;
    } else if (mode == 2 && play_silence_) {
        for (int c = 0; c < n; ++c) frame[c] = 0.0f;
    } else if (mode == 2) {
        const float g = output_gain.load(std::memory_order_relaxed);
        const float* out = output_ring_[3] + 2 * size_t(output_positions_[3]);
        for (int c = 0; c < n; ++c) frame[c] = g * out[c];
        output_positions_[3] = output_positions_[3] + 1 >= kMainRingFrames ? 0 : output_positions_[3] + 1;
    }
}

void Framework::HandOutBlock() {
    // The first block of this framework: a chain that an earlier framework stopped is armed
    // again, or every stage wait would end at once and no block would be handed on.
    if (!chainArmed_) {
        chainArmed_ = true;
        if (ProcessingChain* c = chain.load(std::memory_order_acquire)) c->RearmStages();
    }
    const BlockParams p = current_params;
    int32_t start = write_index_ - p.ring_block;
    while (start < 0) start += kMainRingFrames;
    block_start_ = start;
    const int w = next_worker_;
    MainWorker& wk = main_[w];
    if (!wk.started.load(std::memory_order_acquire)) {
        StartWorker(w);
        wk.started.store(1, std::memory_order_release);
    }
    const int workers = worker_count.load(std::memory_order_relaxed);
    bool handed = false;
    if ((w > 0 || workers > 0) && !stop.load(std::memory_order_acquire)) framework_wait_retrying(&wk.worker_free);
    // A worker whose thread failed gives its slot back before its thread ends: it is started
    // again only once the slot is free, so the block is never handed to a thread that is gone.
    if (wk.recreate_thread.load(std::memory_order_acquire)) {
        wk.recreate_thread.store(0, std::memory_order_release);
        wk.ended.store(0, std::memory_order_release);
        if (workers > 0 || w > 0) {
            // A thread that keeps failing is not recreated in a tight loop: a second recreation
            // within a second waits first. A single failure costs the feed no time.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const double t = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
            if (t - wk.last_recreate < 1.0 && recreate_backoff_ms > 0) sleep_ms(recreate_backoff_ms);
            wk.last_recreate = t;
            StartWorkerThread(w);
        }
    }
    if (!stop.load(std::memory_order_acquire)) {
        wk.params = p;
        if (w == 0) cycle_workers_.store(workers, std::memory_order_release);
        // Copy the block out of the ring, in two runs around the wrap.
        const int ch = p.channels;
        const int first = kMainRingFrames - start < p.ring_block ? kMainRingFrames - start : p.ring_block;
        auto copy_run = [&](const float* ring, float* planes) {
            if (!planes || !ring) return;
            float* l = planes;
            float* r = planes + kMainPlaneFrames;
            const float* src = ring + 2 * size_t(start);
            for (int i = 0; i < first; ++i) {
                l[i] = src[2 * i];
                if (ch > 1) r[i] = src[2 * i + 1];
            }
            for (int i = first; i < p.ring_block; ++i) {
                l[i] = ring[2 * (i - first)];
                if (ch > 1) r[i] = ring[2 * (i - first) + 1];
            }
        };
        copy_run(input_ring_, wk.main_planes);
        copy_run(aux_ring_, wk.aux_planes);
        wk.block_start_of = start;
        wk.stage_slot_of = stage_slot_counter_;
        wk.block_serial = blocks_fed.load(std::memory_order_relaxed);
        if (history) {
            for (int i = 0; i < History::kRingCount; ++i) {
                OldSamples* r = history->Ring(i);
                if (r) r->MarkBlock(stage_slot_counter_);
            }
        }
        stage_slot_counter_ = (stage_slot_counter_ + 1) % kMaxStageSlots;
        wk.dispatched.store(1, std::memory_order_release);
        if (w == 0 && workers == 0) {
            try {
                RunChain(0, false);
            } catch (...) {
                // The block is lost; the feed goes on with silence in its place.
                record_last_error("ProcessingChain Thread");
                count_error();
                try {
                    FailBlock(wk, false);
                } catch (...) {
                }
            }
        } else
            wk.block_ready.Post();
        handed = true;
    }
    frames_since_block_.store(0, std::memory_order_relaxed);
    if (handed) {
        const int cycle = cycle_workers_.load(std::memory_order_relaxed);
        next_worker_ = w + 1 < cycle ? w + 1 : 0;
        next_worker_copy_ = next_worker_;
        main_[next_worker_].restart_mark = 0;
        if (!main_[next_worker_].started.load(std::memory_order_acquire)) {
            StartWorker(next_worker_);
            main_[next_worker_].started.store(1, std::memory_order_release);
        }
        block_start_ += p.ring_block - p.ring_overlap;
    }
    blocks_fed.fetch_add(1, std::memory_order_relaxed);
    if (stop.load(std::memory_order_acquire)) return;
    if (worker_count.load(std::memory_order_relaxed) > 0 || next_worker_ != 0)
        framework_wait_retrying(&main_[next_worker_].out_ready);
    if (stop.load(std::memory_order_acquire)) return;
    current_params = pending_params.Load();
    for (int k = 0; k < kMainOutputRings; ++k) output_positions_[k] = main_[next_worker_].collect_positions[k];
    // In the first cycle of a worker nothing of it has been collected: its hop plays silence
    // rather than ring frames that the collect loop may be writing.
    play_silence_ = main_[next_worker_].collected_once == 0;
}

// ---- Block-collect lock and pending counter ---------------------------------------------------

bool Framework::LockBlockCollect(int32_t* count) {
    // Tried at once, then every millisecond for up to 100 ms.
    bool taken = collect_lock_.try_lock();
    for (int i = 0; i < 100 && !taken; ++i) {
        sleep_ms(1);
        taken = collect_lock_.try_lock();
    }
    if (taken) {
        if (count) *count = pending.load(std::memory_order_acquire);
        lock_failed.store(0, std::memory_order_release);
        locked_event_.Post();
        return true;
    }
    if (count) *count = -1;
    lock_failed.store(1, std::memory_order_release);
    return false;
}

void Framework::ReleaseBlockCollect() {
    collect_lock_.unlock();
    released_event_.Post();
}

void Framework::AddPendingSamples(int32_t n, bool restart) {
    if (restart) {
        pending.store(n < 4096 ? 8192 : 2 * n, std::memory_order_seq_cst);
        return;
    }
    pending.fetch_add(n, std::memory_order_acq_rel);
}

void Framework::SubPendingSamples(int32_t n) {
    int32_t cur = pending.load(std::memory_order_relaxed);
    for (;;) {
        const int32_t next = cur - n < 0 ? 0 : cur - n;
        if (pending.compare_exchange_weak(cur, next, std::memory_order_acq_rel)) break;
    }
}

int32_t Framework::SubPartialBlock() {
    const int32_t fed = frames_since_block_.load(std::memory_order_relaxed);
    int32_t d = fed;
    if (restart_.load(std::memory_order_acquire)) d -= partial_taken_.load(std::memory_order_relaxed);
    if (d > 0) SubPendingSamples(d);
    restart_.store(1, std::memory_order_release);
    partial_taken_.store(fed, std::memory_order_relaxed);
    return fed;
}

// ---- Stop -------------------------------------------------------------------------------------

void Framework::Stop() {
    running = false;
    if (!main_constructed_) return;
    std::lock_guard<std::mutex> g(stop_mutex_);
    if (main_stopped_) return;
    stopping.store(1, std::memory_order_release);
    // Blocks in flight may finish, within a bound: a worker that is stuck must not hold Stop.
    for (int w = 0; w < kMainWorkers; ++w) {
        MainWorker& wk = main_[w];
        for (int t = 0; t < kDrainBudgetMs / 10; ++t) {
            if (!wk.dispatched.load(std::memory_order_acquire) && !wk.running.load(std::memory_order_acquire)) break;
            if (!wk.thread_live.load(std::memory_order_acquire)) break;
            sleep_ms(10);
        }
    }
    for (auto& f : exit_flags) f.store(1, std::memory_order_release);
    stop.store(1, std::memory_order_release);
    // Workers waiting between stages are released through the stage slots.
    if (ProcessingChain* c = chain.load(std::memory_order_acquire)) c->StopStages();
    for (MainWorker& wk : main_)
        post_each(wk.out_ready, wk.worker_free, wk.block_ready, wk.planes_free, wk.block_done, wk.context_lock);
    post_each(released_event_, locked_event_);
    for (MainWorker& wk : main_)
        if (wk.started.load(std::memory_order_acquire)) framework_join_thread(wk.thread, kJoinBudgetMs);
    framework_join_thread(collect_thread_, kJoinBudgetMs);
    main_stopped_ = true;
}
