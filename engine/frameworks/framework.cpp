#include "engine/frameworks/framework.h"

#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio_thread.h"
#include "platform/thread_registry.h"
#include "audio_io/routes/instance_audio_route.h"
#include "dsp/selftest/self_test.h"
#include "dsp/common/scratch.h"
#include "engine/instance/affinity_entry.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/chain_blocks/difference.h"
#include "engine/low_latency/low_latency_frames.h"
#include "engine/analysis/history.h"
#include "dsp/delay/channel_delay.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/frameworks/framework_threads.h"
#include "platform/thread_failure.h"

namespace {

constexpr const char* kWorkerThreadName = "ProcessingChain Thread";
constexpr const char* kCollectThreadName = "Framework<LQLL>::Collect thread";
constexpr int kWorkerPriority = 7;
constexpr int kCollectPriority = 9;
constexpr int kJoinBudgetMs = 2000;
// Window sets of a worker: the processing context's frames, and the other contexts' (the input
// block above 64 kHz and the frames of the settings at creation, four times the frame).
constexpr int kLowLatencyMaxFrame = 4096;
constexpr int kLowLatencyMaxBlock = 16384;
// Below this summed weight a frame of the output rings is left as the blocks gave it, faded rather
// than raised: only the head of the very first block (no block before it) comes that low; across
// a change between the planned frame geometries the blocks over a frame sum to 0.1 at the least.
constexpr float kLowLatencyMinWeight = 0.05f;

// Two frame geometries for which the blocks build the same (the channel count aside).
bool same_geometry(const LowLatencyFrameSettings& a, const LowLatencyFrameSettings& b) {
    return a.fftOrder == b.fftOrder && a.inputFrame == b.inputFrame && a.inputOverlap == b.inputOverlap &&
           a.frame == b.frame && a.overlap == b.overlap && a.frame2 == b.frame2 && a.overlap2 == b.overlap2 &&
           a.inputRate == b.inputRate && a.rate == b.rate && a.rate2 == b.rate2 && a.rate3 == b.rate3 &&
           a.oversampling == b.oversampling && a.mode == b.mode;
}

float seconds_between(const timespec& from, const timespec& to) {
    return static_cast<float>(to.tv_sec - from.tv_sec) + static_cast<float>(to.tv_nsec - from.tv_nsec) * 1e-9f;
}

int order_offset(int factor) {
    switch (factor) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
    }
}

float* alloc_floats(size_t count) {
    auto* p = static_cast<float*>(aligned_alloc_or_report_large(count * sizeof(float), 64));
    if (p) std::memset(p, 0, count * sizeof(float));
    return p;
}

// Maps the calling thread's stack for the depth a pass reaches, before its first pass: a fresh
// thread's stack pages are faulted in one by one as the pass first goes deeper.
constexpr size_t kWorkerStackTouched = 256 * 1024;
[[gnu::noinline]] void touch_stack() {
    volatile char pad[kWorkerStackTouched];
    for (size_t i = 0; i < sizeof pad; i += 4096) pad[i] = 0;
    pad[sizeof pad - 1] = 0;
}

// Takes the mutex within the budget: an immediate try first, then tries 1 ms apart.
bool lock_within(std::mutex& m, int budgetMs) {
    if (m.try_lock()) return true;
    for (int i = 0; i < budgetMs; ++i) {
        const timespec pause{0, 1000000L};
        nanosleep(&pause, nullptr);
        if (m.try_lock()) return true;
    }
    return false;
}

}  // namespace

Framework::Framework() {
    running = true;
    composite_ = new CompositeState();
    lockTaken_.Reset(0);
    lockReleased_.Reset(0);
    for (int w = 0; w < kLowLatencyWorkers; ++w) {
        LowLatencyWorker& wk = workers_[w];
        wk.framework = this;
        wk.index = w;
        wk.threadName = kWorkerThreadName;
        wk.slotFree.Reset(1);
        wk.start.Reset(0);
        wk.outputReady.Reset(0);
        wk.gathered.Reset(1);
        wk.blockDone.Reset(w == 0 ? 0 : 1);
        wk.outputTaken.Reset(1);
        for (auto& p : wk.ringPositions) p.Move(0);
        clock_gettime(CLOCK_MONOTONIC_RAW, &wk.timing.end);
        const int64_t now = FailureRing::Now();
        for (int64_t& s : wk.failures.stamps) s = now;
    }
    ConstructMain();
}

bool Framework::CreateSelfTest() {
    if (self_test.load(std::memory_order_acquire)) return true;
    auto* st = new SelfTest(&self_test_settings);  // null (the message printed) when memory is short
    if (!st) return false;
    if (!st->Ready()) {
        delete st;
        return false;
    }
    self_test_owned_ = st;
    self_test.store(st, std::memory_order_release);
    return true;
}

bool Framework::SetSelfTestSwitches(bool send, bool check) {
    if ((send || check) && !CreateSelfTest()) {
        self_test_settings.send.store(0, std::memory_order_relaxed);
        self_test_settings.check.store(0, std::memory_order_relaxed);
        return false;
    }
    self_test_settings.send.store(send ? 1 : 0, std::memory_order_relaxed);
    self_test_settings.check.store(check ? 1 : 0, std::memory_order_relaxed);
    return true;
}

Framework::~Framework() {
    Stop();
    StopLowLatency();
    DestroyMain();
    delete self_test_owned_;
    self_test_owned_ = nullptr;
    delete composite_;
    composite_ = nullptr;
    for (LowLatencyWorker& wk : workers_) {
        aligned_free(wk.input);
        aligned_free(wk.input2);
        aligned_free(wk.buffers);
        aligned_free(wk.buffers2);
        for (float*& o : wk.output) aligned_free(o);
        aligned_free(wk.outputWeight);
        delete wk.stageState;
        wk.stageState = nullptr;
        delete wk.frames;
        wk.frames = nullptr;
    }
    for (float*& r : rings_) aligned_free(r);
    for (float*& r : weights_) aligned_free(r);
    aligned_free(mainInputRing_);
    aligned_free(deviceBuffer_);
}

// ---- Start and stop -------------------------------------------------------------------------

void Framework::StartLowLatency(ProcessingChain* chain, int threads, const LowLatencyFrameSettings* geometry) {
    if (lowLatencyStarted_) return;
    preparedValid_ = false;
    if (threads < 0) threads = 0;
    if (threads > kLowLatencyWorkers) threads = kLowLatencyWorkers;
    for (float*& r : rings_) r = alloc_floats(size_t(kLowLatencyRingFrames) * 2);
    for (int k = 0; k < kLowLatencyOutputKinds; ++k) {
        aligned_free(weights_[k]);
        weights_[k] = alloc_floats(size_t(kLowLatencyRingFrames));
        partialAhead_[k] = 0;
    }
    mainInputRing_ = alloc_floats(size_t(kLowLatencyRingFrames) * 2);
    deviceBuffer_ = alloc_floats(size_t(kLowLatencyInputStride) * 3);
    chain_ = chain;
    if (chain_) chain_->RearmStages();
    // The output delay's lines are mapped on first write: at the path's hop of a few samples a
    // pass in every few dozen would take the page faults. They are all mapped here instead.
    if (chain_ && chain_->blocks.outputDelay) chain_->blocks.outputDelay->Populate();
    threadCount_.store(threads, std::memory_order_release);
    rotation_.store(threads > 0 ? threads : 1, std::memory_order_release);
    collectRotation_.store(threads > 0 ? threads : 1, std::memory_order_release);
    stop_.store(0, std::memory_order_release);
    lowLatencyStarted_ = true;
    // Every slot of the rotation is made here, off the audio path.
    for (int w = 0; w < std::max(threads, 1); ++w) StartWorkerLowLatency(w);
    if (threads > 0) {
        collectEnded_.store(0, std::memory_order_release);
        if (pthread_create(&collectThread_, nullptr, &Framework::CollectThreadLowLatency, this) != 0) {
            collectThread_ = 0;
            collectEnded_.store(1, std::memory_order_release);
        } else {
            set_thread_priority(collectThread_, kCollectPriority);
        }
    }
    if (geometry) PrepareLowLatency(*geometry);
}

void Framework::PrepareLowLatency(const LowLatencyFrameSettings& geometry) {
    if (!lowLatencyStarted_ || !chain_) return;
    if (!WaitPassesEndedLowLatency()) return;
    // The slot that takes the next block gets its contexts for the geometry; before the first
    // block every slot does (after it, the collect loop may still read another slot's).
    const int rotation = std::max(threadCount_.load(std::memory_order_acquire), 1);
    for (int w = 0; w < rotation; ++w) {
        if (blocksFed_ > 0 && w != currentSlot_) continue;
        if (!workers_[w].buffersReady) StartWorkerLowLatency(w);
        WriteContextsLowLatency(workers_[w], geometry);
    }
    LowLatencyWorker& wk = workers_[currentSlot_];
    chain_->PrepareLowLatency(currentSlot_, &wk.contexts[0], wk.stageState ? wk.stageState->pool : nullptr,
                              lowLatencySwitches);
    prepared_ = geometry;
    preparedValid_ = true;
    ++prepares_;
}

bool Framework::WaitPassesEndedLowLatency() {
    for (LowLatencyWorker& wk : workers_) {
        // A block handed over is pending until its pass has set busy, which then stays set to the
        // pass's end: pending read first, then busy.
        for (;;) {
            if (StoppingLowLatency()) return false;
            if (!wk.pending.load(std::memory_order_acquire) && !wk.busy.load(std::memory_order_acquire)) break;
            const timespec pause{0, 50000L};
            nanosleep(&pause, nullptr);
        }
    }
    return true;
}

void Framework::StopLowLatency() {
    if (!lowLatencyStarted_) return;
    stop_.store(1, std::memory_order_release);
    // Everything a worker, the collect thread or the feeder may wait on is released first; the
    // threads see the stop flag after each wait. Only then are they joined, with a bound.
    if (chain_) chain_->StopStages();
    for (LowLatencyWorker& wk : workers_)
        post_each(wk.start, wk.slotFree, wk.outputReady, wk.gathered, wk.blockDone, wk.outputTaken);
    post_each(lockTaken_, lockReleased_);
    for (LowLatencyWorker& wk : workers_) {
        framework_join_thread(wk.thread, kJoinBudgetMs);
        wk.threadStarted.store(0, std::memory_order_release);
    }
    framework_join_thread(collectThread_, kJoinBudgetMs);
    collectEnded_.store(1, std::memory_order_release);
    lowLatencyStarted_ = false;
}

void Framework::StartWorkerLowLatency(int w) {
    LowLatencyWorker& wk = workers_[w];
    if (wk.buffersReady) return;
    wk.input = alloc_floats(size_t(kLowLatencyInputStride) * 2);
    wk.input2 = alloc_floats(size_t(kLowLatencyInputStride) * 2);
    wk.buffers = alloc_floats(size_t(kLowLatencyChannelStride) * 2);
    wk.buffers2 = alloc_floats(size_t(kLowLatencyChannelStride) * 2);
    for (float*& o : wk.output) o = alloc_floats(size_t(kLowLatencyInputStride) * 2);
    wk.outputWeight = alloc_floats(size_t(kLowLatencyInputStride));
    if (!wk.stageState) wk.stageState = new LowLatencyStageState();
    if (!wk.frames) {
        wk.frames = new LowLatencyFrames(kLowLatencyMaxFrame, kLowLatencyMaxBlock);
        wk.frames->Attach(wk.contexts);
    }
    // The window sets are built on the worker's pool (from the first pass on).
    for (ChainContext& c : wk.contexts) c.scratchPool = wk.stageState ? wk.stageState->pool : nullptr;
    // The worker's block set (and its job thread) is built with its buffers, before its first
    // pass: a first pass that built it took several hops and allocated on the audio path.
    if (chain_ && !chain_->workerCreated[w]) {
        chain_->CreateOutputBlocksLowLatency(w);
        chain_->workerCreated[w] = true;
    }
    wk.buffersReady = 1;
}

void Framework::StartWorkerThreadLowLatency(int w) {
    LowLatencyWorker& wk = workers_[w];
    // A worker that ended after a failure is joined and started again, so its slot keeps
    // taking blocks.
    if (wk.thread != 0) framework_join_thread(wk.thread, kJoinBudgetMs);
    while (wk.start.TryWait()) {
    }
    wk.failed.store(0, std::memory_order_release);
    wk.running.store(1, std::memory_order_release);
    wk.threadStarted.store(1, std::memory_order_release);
    if (pthread_create(&wk.thread, nullptr, &Framework::WorkerThreadLowLatency, &wk) != 0) {
        wk.thread = 0;
        wk.running.store(0, std::memory_order_release);
        wk.threadStarted.store(0, std::memory_order_release);
        return;
    }
    set_thread_priority(wk.thread, kWorkerPriority);
}

// ---- Feeder ---------------------------------------------------------------------------------

int Framework::FeedBlockLowLatency(const float* input, const float* input2, int stride,
                                   const LowLatencyFrameSettings& frame) {
    if (!lowLatencyStarted_ || StoppingLowLatency()) return -1;
    const int threads = threadCount_.load(std::memory_order_acquire);
    const int p = currentSlot_;
    LowLatencyWorker& wk = workers_[p];
    if (!wk.buffersReady) StartWorkerLowLatency(p);
    if (threads > 0 && (!wk.threadStarted.load(std::memory_order_acquire) ||
                        wk.failed.load(std::memory_order_acquire)))
        StartWorkerThreadLowLatency(p);
    framework_wait_retrying(&wk.slotFree);
    if (StoppingLowLatency()) return -1;
    // The first block of a geometry the blocks were not prepared for: prepared here, before its
    // pass (a start not given its geometry, a restart that changed it).
    if (!preparedValid_ || !same_geometry(prepared_, frame)) PrepareLowLatency(frame);
    wk.frame = frame;
    if (p == 0) rotation_.store(threads > 0 ? threads : 1, std::memory_order_release);
    const int channels = frame.channels > 1 ? 2 : 1;
    int frames = frame.inputFrame;
    if (frames < 0) frames = 0;
    if (frames > kLowLatencyInputStride) frames = kLowLatencyInputStride;
    for (int c = 0; c < channels; ++c) {
        if (input) std::memcpy(wk.input + size_t(kLowLatencyInputStride) * c, input + size_t(stride) * c,
                               sizeof(float) * size_t(frames));
        if (input2) std::memcpy(wk.input2 + size_t(kLowLatencyInputStride) * c, input2 + size_t(stride) * c,
                                sizeof(float) * size_t(frames));
    }
    wk.channels = channels;
    wk.switches = lowLatencySwitches;
    if (settings) wk.switches.hearPoint = settings->singleChoice.HearPosition();
    wk.blockNumber = blocksFed_++;
    wk.sequence = sequence_;
    sequence_ = (sequence_ + 1) % 4;
    wk.pending.store(1, std::memory_order_release);
    if (p > 0 || threads > 0)
        wk.start.Post();
    else
        RunChainLowLatency(0, false);
    const int rotation = threads > 0 ? threads : 1;
    currentSlot_ = p + 1 >= rotation ? 0 : p + 1;
    if (!workers_[currentSlot_].buffersReady) StartWorkerLowLatency(currentSlot_);
    // The slot that takes the next block must have its previous block in the output rings.
    if (threads > 0 || currentSlot_ != 0) framework_wait_retrying(&workers_[currentSlot_].blockDone);
    if (StoppingLowLatency()) return -1;
    return workers_[currentSlot_].ringPositions[3].Observe();
}

// ---- Chain run ------------------------------------------------------------------------------

void* Framework::WorkerThreadLowLatency(void* arg) {
    auto* wk = static_cast<LowLatencyWorker*>(arg);
    wk->framework->WorkerThreadBody(*wk);
    return nullptr;
}

void Framework::WorkerThreadBody(LowLatencyWorker& wk) {
    LinuxThreadAllowNice();
    name_current_thread(ChainStages::kLowLatencyThreadName);
    audio_thread::Mark();
    const int w = wk.index;
    wk.threadName = kWorkerThreadName;
    touch_stack();
    try {
        RunChainLowLatency(w, true);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error(wk.threadName);
        // The following block may only finish after this one's predecessor: wait for it before
        // marking this block finished, so that no later block overtakes an earlier one.
        if (chain_) {
            chain_->SetWorkerSlot(w, wk.sequence);
            chain_->WaitStage(w, kStageFinished - 1);
            chain_->PostStage(w, kStageFinished);
        }
        wk.busy.store(0, std::memory_order_release);
        // A block that failed before its input was taken still frees the slot for the feeder.
        if (wk.pending.exchange(0, std::memory_order_acq_rel)) wk.slotFree.Post();
        // The collect loop takes this slot's output once more; the previous output must have
        // been gathered first so that the hand-shake keeps its counts.
        if (!wk.gatheredTaken && !StoppingLowLatency()) framework_wait_retrying(&wk.gathered);
        wk.gatheredTaken = true;
        wk.failures.Record(FailureRing::Now());
        wk.running.store(0, std::memory_order_release);
        // Marked failed before the collect loop can release the feeder: the feeder's next block
        // for this slot must restart the thread rather than wake the one that is ending.
        wk.failed.store(1, std::memory_order_release);
        wk.outputReady.Post();
    }
}

void Framework::RunChainLowLatency(int w, bool threaded) {
    LowLatencyWorker& wk = workers_[w];
    if (!StoppingLowLatency()) {
        for (;;) {
            if (threaded) framework_wait_retrying(&wk.start);
            if (chain_) {
                if (StoppingLowLatency()) break;
                RunPassLowLatency(w, threaded);
            }
            if (!threaded) return;
            if (StoppingLowLatency()) break;
        }
    }
    if (threaded) wk.running.store(0, std::memory_order_release);
}

void Framework::RunPassLowLatency(int w, bool threaded) {
    // The pass reads the settings records in place (see the main chain's blocks).
    const SettingsReads reads(settingsHandOver);
    SetupPassLowLatency(w, threaded);
    // A stop that ends a stage wait ends the pass there: the block is not handed off.
    if (!StagesLowLatency(w)) {
        workers_[w].busy.store(0, std::memory_order_release);
        return;
    }
    EndPassLowLatency(w, threaded);
}

namespace {

// The frame, overlap, FFT order and rate of each context for a geometry.
struct ContextPlan {
    int frame, overlap, order;
    float rate;
};
void context_plans(const LowLatencyFrameSettings& f, ContextPlan (&plans)[kLowLatencyContexts]) {
    const int kOver = order_offset(f.oversampling);
    const int kMode = order_offset(f.mode);
    plans[0] = {f.frame2, f.overlap2, f.fftOrder, f.rate3};
    plans[1] = {f.frame, f.overlap, f.fftOrder, f.rate2};
    plans[2] = {f.inputFrame, f.inputOverlap, f.fftOrder + kOver, f.inputRate};
    plans[3] = {f.frame2 * f.mode, f.overlap2 * f.mode, f.fftOrder + kMode, f.rate3 * float(f.mode)};
    plans[4] = {f.frame * f.mode, f.overlap * f.mode, f.fftOrder + kMode, f.rate2 * float(f.mode)};
}

}  // namespace

bool Framework::OrdersChangeLowLatency(const LowLatencyWorker& wk, const LowLatencyFrameSettings& f) {
    ContextPlan plans[kLowLatencyContexts];
    context_plans(f, plans);
    bool changed = false;
    for (int i = 0; i < kLowLatencyContexts; ++i) changed |= wk.contexts[i].fftOrder != plans[i].order;
    return changed;
}

void Framework::WriteContextsLowLatency(LowLatencyWorker& wk, const LowLatencyFrameSettings& f) {
    ContextPlan plans[kLowLatencyContexts];
    context_plans(f, plans);
    const float overlapFactor = f.frame2 > 0 ? 2.0f * float(f.overlap2) / float(f.frame2) : 0.0f;
    for (int i = 0; i < kLowLatencyContexts; ++i) {
        ChainContext& c = wk.contexts[i];
        c.frameSize = plans[i].frame;
        c.hop = plans[i].frame - plans[i].overlap;
        c.fftOrder = plans[i].order;
        c.sampleRate = plans[i].rate;
        c.levelValue = overlapFactor;
        c.flags = plans[i].overlap > plans[i].frame / 2 ? 1 : 0;
        c.overlap = c.tail = plans[i].overlap;
        c.overlapFactor = overlapFactor;
        c.halfOverlap = uint8_t(c.flags);
        wk.overlaps[i] = plans[i].overlap;
    }
    LowLatencyFrames::Configure(wk.contexts);
}

void Framework::SetupPassLowLatency(int w, bool threaded) {
    LowLatencyWorker& wk = workers_[w];
    wk.busy.store(1, std::memory_order_release);
    wk.gatheredTaken = false;
    if (w == 0) collectRotation_.store(rotation_.load(std::memory_order_acquire), std::memory_order_release);
    const LowLatencyFrameSettings f = wk.frame;
    // The collect loop reads the contexts of this worker: they are rewritten under the worker's
    // output-taken semaphore when an FFT order changes. A time-out goes on as if taken.
    bool locked = false;
    if (OrdersChangeLowLatency(wk, f) && threaded) locked = framework_wait_for(&wk.outputTaken, 1000000000L);
    WriteContextsLowLatency(wk, f);
    if (locked) wk.outputTaken.Post();
    chain_->SetWorkerSlot(w, wk.sequence);
    PostStageLowLatency(w, 1);
    // Input conversion: weighted by the input context's frame window, down to the processing
    // rate when it is lower.
    const int channels = wk.channels;
    if (wk.frames) wk.frames->Input(wk.contexts, wk.input, wk.input2, channels, wk.buffers, wk.buffers2);
    clock_gettime(CLOCK_MONOTONIC_RAW, &wk.timing.start);
    wk.timing.gap = seconds_between(wk.timing.end, wk.timing.start);
    // The worker's two entries of the chain's CPU table, applied at every pass.
    CpuAffinitySetting pair[2];
    if (chain_->affinityTable)
        for (int k = 0; k < 2; ++k) pair[k] = affinity_snapshot(chain_->affinityTable[kAffinityLowLatencyWorker + 2 * w + k]);
    if (threaded) chain_->SetJobThreadAffinityLowLatency(pthread_self(), w, pair);
    if (channels > 1 && chain_->JobThreadFailed(w)) chain_->RestartFailedJobThread(w, &pair[1]);
    BeginStagesLowLatency(w);
    // From here on the feeder may refill the worker's input blocks (and its switches).
    wk.pending.store(0, std::memory_order_release);
    wk.slotFree.Post();
}

// The pass's values for stages 4 to 12: the switches that came with the block (copied before
// the feeder may write the next block's), the worker's blocks, its emptied scratch pool and its
// Difference block prepared for this frame.
void Framework::BeginStagesLowLatency(int w) {
    LowLatencyWorker& wk = workers_[w];
    LowLatencyStageRun& r = wk.run;
    const LowLatencyCallTable calls = lowLatencyCalls;
    r = LowLatencyStageRun{};
    r.calls = calls;
    r.worker = w;
    r.block = wk.blockNumber;
    r.sw = wk.switches;
    r.chain = chain_;
    r.set = &chain_->workerSets[w];
    r.context = &wk.contexts[0];
    r.state = wk.stageState;
    r.buffers = wk.buffers;
    r.mic = wk.buffers2;
    r.channels = wk.channels;
    r.inlineJobs = wk.contexts[0].frameSize <= kLowLatencyInlineJobFrame ? 1 : 0;
    if (const AudioSubchainSettings* s = chain_->settings) {
        LowLatencyFilterValues& f = r.filters;
        f.highpassDiff = s->filters.highpassDiff;
        f.lowpassDiff = s->filters.lowpassDiff;
        f.lowpassFrequency = s->filters.lowpassFrequency;
        f.secondFrequency = s->filters.fmLowpassFrequency;
        f.secondOn = s->filters.fmLowpassOn;
        f.thirdFrequency = s->filters.amLowpassFrequency;
        f.thirdOn = s->filters.amLowpassOn;
        f.highpassFrequency = s->filters.highpassFrequency;
    }
    ScratchPool* pool = r.state ? r.state->pool : nullptr;
    if (pool) pool->Reset();
    for (ChainContext& c : wk.contexts) c.scratchPool = pool;
    wk.contexts[0].stereoFrames = wk.contexts[0].frameSize;
    if (auto* d = static_cast<Difference*>(r.set->difference)) {
        d->pool = pool;
        d->frame_size = wk.contexts[0].frameSize;
        d->channel_count = wk.channels;
        d->enabled = r.sw.hearAndDifference;
        d->snapshot = nullptr;  // the pool was just emptied
    }
}

void Framework::PostStageLowLatency(int w, int stage) {
    chain_->PostStageLowLatency(w, stage);
    if (postProbe) postProbe(stageProbeContext, w, stage);
}

bool Framework::StagesLowLatency(int w) {
    ProcessingChain& c = *chain_;
    // The stage order of the chain: the blocks of each stage run between its wait and the next.
    // A wait ended by the stop enters no further stage.
    static constexpr int kWaits1[] = {4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 20, 21, 23, 22, 24, 25};
    LowLatencyStageRun& run = workers_[w].run;
    auto entered = [&](int s) {
        if (!c.WaitStageLowLatency(w, s)) {
            low_latency_release_run_scratch(run);
            return false;
        }
        if (stageProbe) stageProbe(stageProbeContext, w, s);
        low_latency_stage(run, s);
        return true;
    };
    for (int s : kWaits1)
        if (!entered(s)) return false;
    PostStageLowLatency(w, 26);
    // Stage 30 is waited: its blocks (the channel delay and two de-emphasis blocks) are shared
    // by all workers and must see one block at a time, in block order.
    static constexpr int kWaits2[] = {27, 28, 29, 30};
    for (int s : kWaits2)
        if (!entered(s)) return false;
    return entered(34);
}

bool Framework::EndPassLowLatency(int w, bool threaded) {
    LowLatencyWorker& wk = workers_[w];
    low_latency_release_run_scratch(wk.run);
    // Posted once: the block is finished and the predecessor's slot is free for reuse.
    PostStageLowLatency(w, kStageFinished);
    LowLatencyTiming& t = wk.timing;
    clock_gettime(CLOCK_MONOTONIC_RAW, &t.end);
    const float duration = seconds_between(t.start, t.end);
    if (duration >= 0.0f && t.gap >= 0.0f) {
        t.durations[t.index] = duration;
        t.gaps[t.index] = t.gap;
        t.index = (t.index + 1) % kLowLatencyTimingEntries;
        // The same pair feeds the worker's load figure on the CPU page, as the main workers'.
        worker_timing[w].Add(duration * 1e9f, (t.gap + duration) * 1e9f);
        // A worker takes every n-th block of n workers: a pass has n hops of the input before the
        // output needs it. A longer pass is late (its frames reach the output only by delaying it).
        const ChainContext& in = wk.contexts[2];
        const float hop = in.sampleRate > 0.0f ? float(in.hop) / in.sampleRate : 0.0f;
        passesLowLatency_.fetch_add(1, std::memory_order_relaxed);
        if (hop > 0.0f && duration > hop * float(std::max(threadCount_.load(std::memory_order_relaxed), 1)))
            latePassesLowLatency_.fetch_add(1, std::memory_order_relaxed);
    }
    wk.busy.store(0, std::memory_order_release);
    if (threaded) framework_wait_retrying(&wk.gathered);
    wk.gatheredTaken = true;
    if (StoppingLowLatency()) return false;
    const bool early = outputSwitches[0] || outputSwitches[1] || alternateOutput;
    // Output conversion: the processed frames in the input-rate context's geometry, weighted by
    // its analysis window for the collect loop's overlap-add; with them the block's frame weights.
    if (wk.frames) wk.frames->Output(wk.contexts, wk.buffers, wk.output[3], wk.channels);
    const int n = std::clamp(wk.contexts[2].frameSize, 0, kLowLatencyInputStride);
    const int n01 = std::clamp(wk.contexts[4].frameSize, 0, n);
    for (int c = 0; c < wk.channels; ++c) {
        const float* src = wk.output[3] + size_t(kLowLatencyInputStride) * c;
        for (int kind = early ? 0 : 2; kind < kLowLatencyOutputKinds - 1; ++kind)
            std::memcpy(wk.output[kind] + size_t(kLowLatencyInputStride) * c, src,
                        sizeof(float) * size_t(kind < 2 ? n01 : n));
    }
    LowLatencyFrames::Weights(wk.contexts, wk.outputWeight, wk.outputWeight ? n : 0);
    wk.outputFrame[0] = n01;
    wk.outputOverlap[0] = std::clamp(int(wk.overlaps[4]), 0, n01);
    wk.outputFrame[1] = n;
    wk.outputOverlap[1] = std::clamp(int(wk.overlaps[2]), 0, n);
    wk.publishedSequence.store(wk.sequence, std::memory_order_release);
    wk.inputReadIndex.Publish(wk.blockStart);
    if (!threaded)
        CollectLowLatency(false);
    else if (threadCount_.load(std::memory_order_relaxed) == 1)
        // One worker: the feeder waits for this very block, so the gather runs here, as the
        // collect thread would run it, instead of waking that thread for every hop.
        GatherLowLatency(w, true);
    else
        wk.outputReady.Post();
    return true;
}

// ---- Collect --------------------------------------------------------------------------------

void* Framework::CollectThreadLowLatency(void* arg) {
    auto* fw = static_cast<Framework*>(arg);
    LinuxThreadAllowNice();
    name_current_thread("Collect thread");
    audio_thread::Mark();
    try {
        fw->CollectLowLatency(true);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error(kCollectThreadName);
        on_thread_exception();
    }
    fw->collectEnded_.store(1, std::memory_order_release);
    return nullptr;
}

void Framework::CollectLowLatency(bool threaded) {
    for (;;) {
        if (StoppingLowLatency()) return;
        if (threaded) {
            framework_wait_retrying(&workers_[0].outputReady);
            if (!chain_) continue;
        } else if (!chain_) {
            return;
        }
        if (StoppingLowLatency()) return;
        if (threaded) {
            CpuAffinitySetting own;
            if (chain_->affinityTable) own = affinity_snapshot(chain_->affinityTable[kAffinityLowLatencyCollect]);
            apply_cpu_affinity(pthread_self(), own, low_latency_collect_affinity_applied_);
        }
        int count = collectRotation_.load(std::memory_order_acquire);
        if (count < 1) count = 1;
        for (int j = 0;;) {
            GatherLowLatency(j, threaded);
            if (j + 1 >= count) break;
            framework_wait_retrying(&workers_[j + 1].outputReady);
            if (StoppingLowLatency()) return;
            ++j;
        }
        if (!threaded) return;
    }
}

void Framework::GatherLowLatency(int j, bool threaded) {
    LowLatencyWorker& wk = workers_[j];
    if (lockFailed.load(std::memory_order_acquire)) {
        if (!framework_wait_for(&lockTaken_, 100000000L)) std::printf("Timed out on BLOCK_COLLECT_RELEASED_EVENT\n");
        if (lockFailed.load(std::memory_order_acquire)) std::printf("Block collect thread lock was not yet released\n");
        std::fflush(stdout);
        lockFailed.store(0, std::memory_order_release);
    }
    // The rings are touched only under the block-collect lock; a block whose lock could not be
    // had after a timed-out wait is skipped (its slot is still released).
    bool locked = lock_within(collectLock_, 100);
    while (!locked && !StoppingLowLatency()) {
        const bool timedOut = !framework_wait_for(&lockReleased_, 1000000000L);
        locked = lock_within(collectLock_, 100);
        if (!locked && timedOut) break;
    }
    // The worker's output and contexts are read only while its output-taken semaphore is held.
    const bool taken = !threaded || framework_wait_for(&wk.outputTaken, 1000000000L);
    if (locked && taken) {
        SubPendingSamplesLowLatency(wk.outputFrame[1] - wk.outputOverlap[1]);
        const int startKind = (outputSwitches[0] || outputSwitches[1] || alternateOutput) ? 0 : 2;
        for (int kind = startKind; kind < kLowLatencyOutputKinds; ++kind) {
            const int g = kind < 2 ? 0 : 1;
            const int T = std::clamp(int(wk.outputFrame[g]), 0, kLowLatencyRingFrames);
            const int t = std::clamp(int(wk.outputOverlap[g]), 0, T);
            const int hop = T - t;
            const float* left = wk.output[kind];
            const float* right = left + kLowLatencyInputStride;
            const float* weight = wk.outputWeight;
            float* ring = rings_[kind];
            float* sum = weights_[kind];
            const int u = ringWrite_[kind];
            const bool stereo = wk.channels > 1;
            // The block's head is added where earlier blocks left a partial sum and copied over
            // the stale frames beyond it, whatever the overlap of the earlier blocks was.
            const int added = std::min(partialAhead_[kind], T);
            for (int i = 0; i < added; ++i) {
                const int pos = (u + i) % kLowLatencyRingFrames;
                float* f = ring + 2 * pos;
                f[0] += left[i];
                if (stereo) f[1] += right[i];
                if (sum) sum[pos] += weight ? weight[i] : 1.0f;
            }
            for (int i = added; i < T; ++i) {
                const int pos = (u + i) % kLowLatencyRingFrames;
                float* f = ring + 2 * pos;
                f[0] = left[i];
                if (stereo) f[1] = right[i];
                if (sum) sum[pos] = weight ? weight[i] : 1.0f;
            }
            // The block's hop is final: no later block reaches it. Where the blocks over a frame
            // do not sum to unit weight (around a change of the frame geometry, where the blocks
            // of the old and of the new geometry each cover the frame only in part, and in the
            // first blocks) the frame is divided by its weight, which cross-fades the two.
            if (sum) {
                for (int i = 0; i < hop; ++i) {
                    const int pos = (u + i) % kLowLatencyRingFrames;
                    const float w = sum[pos];
                    if (w == 1.0f || w < kLowLatencyMinWeight) continue;
                    float* f = ring + 2 * pos;
                    const float inverse = 1.0f / w;
                    f[0] *= inverse;
                    if (stereo) f[1] *= inverse;
                    sum[pos] = 1.0f;
                }
            }
            partialAhead_[kind] = std::max(partialAhead_[kind], T) - hop;
            const int next = (u + hop) % kLowLatencyRingFrames;
            ringWrite_[kind] = next;
            wk.ringPositions[kind].Publish(u);
            lastHop_[kind] = hop;
        }
        levelValue.store(wk.contexts[0].frameSize == wk.contexts[1].frameSize ? 1.0f : 0.99f,
                         std::memory_order_relaxed);
        if (deviceOutput && route && deviceBuffer_) {
            const int hop = lastHop_[3];
            const int n = hop < kLowLatencyInputStride ? hop : kLowLatencyInputStride;
            const int start = outputMode == 2 ? wk.ringPositions[3].Peek()
                                              : wk.inputReadIndex.Peek();
            const float* src = outputMode == 2 ? rings_[3] : mainInputRing_;
            for (int i = 0; i < n; ++i) {
                const float* f = src + 2 * ((start + i) % kLowLatencyRingFrames);
                deviceBuffer_[i] = f[0] * outputGain;
                deviceBuffer_[kLowLatencyInputStride + i] = f[1] * outputGain;
            }
            if (ioFade < 1.0f) {
                for (int i = 0; i < n; ++i) {
                    ioFade = ioFade + ioFadeStep < 1.0f ? ioFade + ioFadeStep : 1.0f;
                    deviceBuffer_[i] *= ioFade;
                    deviceBuffer_[kLowLatencyInputStride + i] *= ioFade;
                }
            }
            // The volume, then the output's ceiling: this output has neither the clippers nor the
            // hard limiter, so a safety limiter holds it under full scale whatever the volume and
            // the programme.
            const float gains[2] = {routeGains[0].load(std::memory_order_relaxed),
                                    routeGains[1].load(std::memory_order_relaxed)};
            float* right = deviceBuffer_ + kLowLatencyInputStride;
            for (int i = 0; i < n; ++i) {
                deviceBuffer_[i] *= gains[0];
                right[i] *= gains[1];
            }
            safetyLimiter_.Process(deviceBuffer_, wk.channels > 1 ? right : nullptr, n, kLowLatencyOutputCeiling,
                                   wk.frame.inputRate);
            // Planar channels, 25,088 floats apart, as the route takes them.
            route->WriteOutput(3, wk.channels, deviceBuffer_, n, 0, deviceChannel, nullptr);
        }
    }
    // Counted before the block's waiters are released: a feeder that has seen the block gathered
    // sees it counted too.
    collected_.fetch_add(1, std::memory_order_acq_rel);
    if (threaded) {
        wk.gathered.Post();
        wk.blockDone.Post();
        if (taken) wk.outputTaken.Post();
    }
    if (locked) ReleaseBlockCollectLowLatency();
    if (history && locked && taken) history->Update(wk.publishedSequence.load(std::memory_order_acquire));
}

// ---- Sound-card side ------------------------------------------------------------------------

void Framework::AddPendingSamplesLowLatency(int n, bool restart) {
    if (restart) {
        pending_.store(n < 4096 ? 8192 : 2 * n, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return;
    }
    pending_.fetch_add(n, std::memory_order_acq_rel);
}

void Framework::SubPendingSamplesLowLatency(int n) {
    if (pending_.fetch_sub(n, std::memory_order_acq_rel) - n < 0) {
        pending_.store(0, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
}

void Framework::SubPartialBlockLowLatency(int n) { SubPendingSamplesLowLatency(n); }

bool Framework::LockBlockCollectLowLatency(int& count) {
    if (lock_within(collectLock_, 100)) {
        count = pending_.load(std::memory_order_acquire);
        lockFailed.store(0, std::memory_order_release);
        lockTaken_.Post();
        return true;
    }
    count = -1;
    lockFailed.store(1, std::memory_order_release);
    return false;
}

void Framework::ReleaseBlockCollectLowLatency() {
    collectLock_.unlock();
    lockReleased_.Post();
}
