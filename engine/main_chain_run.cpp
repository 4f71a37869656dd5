// Main framework: the chain run of a worker (per-block set-up, the stage protocol, the end of
// the block) and the conversions between the ring rate and the block rate.
#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/thread_registry.h"
#include "dsp/bass/bass_blocks.h"
#include "dsp/clipper/clip.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband_blocks.h"
#include "dsp/noise/pnr.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/dft_block.h"
#include "engine/difference.h"
#include "engine/framework.h"
#include "engine/old_samples.h"
#include "engine/processing_chain.h"
#include "dsp/common/scratch.h"
#include "engine/framework_threads.h"
#include "platform/thread_failure.h"

namespace {

constexpr const char* kWorkerContextName = "ProcessingChain Thread";

int log2_factor(int factor) {
    switch (factor) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return -1;
    }
}

float seconds_between(const timespec& a, const timespec& b) {
    return float(b.tv_sec - a.tv_sec) + float(b.tv_nsec - a.tv_nsec) * 1e-9f;
}

}  // namespace

void* Framework::WorkerThread(void* record) {
    auto* wk = static_cast<MainWorker*>(record);
    wk->framework->WorkerThreadBody(*wk);
    return nullptr;
}

void Framework::WorkerThreadBody(MainWorker& wk) {
    LinuxThreadAllowNice();
    wk.context_name = kWorkerContextName;
    try {
        RunChain(wk.index, true);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        record_last_error(wk.context_name);
        wk.ended.store(1, std::memory_order_release);
        // Marked before the slot is given back, so the feed that takes the slot starts the
        // thread again instead of handing the next block to a thread that is gone.
        wk.failures.Record(FailureRing::Now());
        wk.recreate_thread.store(1, std::memory_order_release);
        try {
            FailBlock(wk, true);
        } catch (...) {
        }
    }
    wk.thread_live.store(0, std::memory_order_release);
}

// The block a failed worker was processing is lost: its output planes are cleared so that the
// collect loop adds silence rather than the previous block again, the feed gets its slot back,
// later blocks are released from the stage order once the block before it is done, and the
// collect loop receives the (silent) block in turn.
void Framework::FailBlock(MainWorker& wk, bool threaded) {
    const int w = wk.index;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (!wk.slot_freed) {
        wk.slot_freed = 1;
        wk.dispatched.store(0, std::memory_order_release);
        if (threaded) sem_post(&wk.worker_free);
    }
    if (c && !wk.finished_posted && !stop.load(std::memory_order_acquire)) {
        c->SetWorkerSlot(w, wk.run_slot);
        c->WaitStage(w, kStageFinished - 1);
        c->PostStage(w, kStageFinished);
    }
    if (threaded && !wk.planes_taken) {
        framework_wait_retrying(&wk.planes_free);
        wk.planes_taken = 1;
    }
    for (float* o : wk.output_planes)
        if (o) std::memset(o, 0, sizeof(float) * 2 * size_t(kMainPlaneFrames));
    // The lost block keeps its place in the rings.
    FinishBlock(wk);
    if (wk.done.ring_n <= 0) {
        wk.done.ring_n = wk.run_params.ring_block;
        wk.done.ring_overlap = wk.run_params.ring_overlap;
    }
    wk.dispatched.store(0, std::memory_order_release);
    wk.running.store(0, std::memory_order_release);
    if (threaded)
        sem_post(&wk.block_done);
    else
        Collect(false);
}

void Framework::RunChain(int w, bool threaded) {
    MainWorker& wk = main_[w];
    for (;;) {
        if (threaded) framework_wait_retrying(&wk.block_ready);
        if (stop.load(std::memory_order_acquire)) break;
        wk.running.store(1, std::memory_order_release);
        wk.run_params = wk.params;
        wk.run_block_start = wk.block_start_of;
        wk.run_slot = wk.stage_slot_of;
        wk.run_serial = wk.block_serial;
        wk.slot_freed = 0;
        wk.planes_taken = 0;
        wk.finished_posted = 0;
        if (w == 0) cycle_workers_run_.store(cycle_workers_.load(std::memory_order_acquire), std::memory_order_release);
        // A stage wait ended by the stop leaves the block where it is: it is not handed off.
        if (SetupBlock(w, threaded) && RunStages(w))
            EndBlock(w, threaded);
        else
            wk.running.store(0, std::memory_order_release);
        if (stop.load(std::memory_order_acquire)) break;
        if (!threaded) return;
    }
    if (threaded) exit_flags[w].store(0, std::memory_order_release);
}

bool Framework::Stage(int w, int v) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (c && !c->WaitStage(w, v)) return false;
    if (mainStageProbe) mainStageProbe(mainStageProbeContext, w, v, main_[w].run_serial);
    return true;
}

bool Framework::SetupBlock(int w, bool threaded) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const BlockParams p = wk.run_params;
    const int slot = wk.run_slot;
    const float ratio = p.frame > 0 ? 2.0f * float(p.frame_overlap) / float(p.frame) : 0.0f;
    const int orderRing = p.fft_order + log2_factor(p.ring_factor);
    const int orderX = p.fft_order + log2_factor(p.oversample_factor);
    struct Plan {
        int n, overlap, order;
        float rate;
    } plans[kMainContexts] = {
        {p.frame, p.frame_overlap, p.fft_order, p.frame_rate},
        {p.block, p.block_overlap, p.fft_order, p.block_rate},
        {p.ring_block, p.ring_overlap, orderRing, p.ring_rate},
        {p.frame * p.oversample_factor, p.frame_overlap * p.oversample_factor, orderX,
         p.frame_rate * float(p.oversample_factor)},
        {p.block * p.oversample_factor, p.block_overlap * p.oversample_factor, orderX,
         p.block_rate * float(p.oversample_factor)},
    };
    // The collect loop reads this worker's contexts (and their windows) while it collects the
    // previous block: they are written only when a value changes, and then under the worker's
    // context lock. Rewriting the same values would change nothing but race with those reads.
    const auto windows_current = [](const auto* set, const Plan& q) {
        return !set || windows_built_for(*set, q.n, q.overlap, q.overlap, q.order, false);
    };
    bool changed = false;
    for (int i = 0; i < kMainContexts && !changed; ++i) {
        const ChainContext& x = wk.contexts[i];
        const Plan& q = plans[i];
        changed = x.frameSize != q.n || x.overlap != q.overlap || x.tail != q.overlap || x.overlapFactor != ratio ||
                  x.fftOrder != q.order || x.sampleRate != q.rate || x.hop != q.n - q.overlap ||
                  x.levelValue != ratio ||
                  !(i == 0 ? windows_current(x.chainWindows, q) : windows_current(x.spectral, q));
    }
    bool locked = false;
    if (changed && threaded) locked = framework_wait_for(&wk.context_lock, 1000000000L);
    for (int i = 0; changed && i < kMainContexts; ++i) {
        ChainContext& x = wk.contexts[i];
        x.frameSize = plans[i].n;
        x.overlap = plans[i].overlap;
        x.tail = plans[i].overlap;
        x.overlapFactor = ratio;
        x.fftOrder = plans[i].order;
        x.sampleRate = plans[i].rate;
        x.hop = plans[i].n - plans[i].overlap;
        x.halfOverlap = plans[i].n / 2 < plans[i].overlap ? 1 : 0;
        x.flags = x.halfOverlap;
        x.levelValue = ratio;
        if (i == 0) {
            if (x.chainWindows) ChainContext::Configure(x.chainWindows, &x, false);
        } else if (x.spectral) {
            SpectralContext::Configure(x.spectral, &x, false);
        }
    }
    if (locked) sem_post(&wk.context_lock);
    if (c) {
        c->SetWorkerSlot(w, slot);
        c->PostStage(w, 1);
    }
    // Self-test hand-off. A stop here still lets the set-up below give the feed its slot back.
    const bool entered2 = Stage(w, 2);
    if (c) c->PostStage(w, 3);
    // Down to the block rate: the planes are weighted by the ring context's frame window and
    // converted through the block context's geometry to the main context's frames.
    const int channels = p.channels;
    if (wk.main_planes && wk.work[0])
        dft_block_run(wk.downsample[0], &wk.contexts[2], &wk.contexts[1], &wk.contexts[0], wk.main_planes, channels,
                      wk.work[0]);
    if (wk.aux_planes && wk.work[1])
        dft_block_run(wk.downsample[1], &wk.contexts[2], &wk.contexts[1], &wk.contexts[0], wk.aux_planes, channels,
                      wk.work[1]);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    wk.gap = seconds_between(wk.stamp, now);
    wk.stamp = now;
    if (c) {
        ChainGeometry& g = c->geometry;
        const ChainContext& m = wk.contexts[0];
        g.fft_order[w] = m.fftOrder;
        g.hop[w] = m.hop;
        g.n[w] = m.frameSize;
        g.overlap[w] = m.overlap;
        g.tail[w] = m.tail;
        g.overlap_mismatch[w] = wk.contexts[1].overlap != m.overlap ? 1 : 0;
        if (c->created && !c->workerCreated[w]) {
            c->CreateOutputBlocks(w);
            c->workerCreated[w] = true;
        }
        if (threaded) {
            c->SetJobThreadAffinity(pthread_self(), w, &worker_cpu[2 * w]);
            if (p.channels > 1 && c->JobThreadFailed(w)) c->RestartFailedJobThread(w, &worker_cpu[2 * w + 1]);
        }
        g.chain_context[w] = &wk.contexts[0];
        g.chain_pool[w] = wk.pool;
        g.chain_channels[w] = p.channels;
        g.stage_slot[w] = slot;
    }
    if (wk.pool) wk.pool->Reset();
    // The worker's Difference takes this block's pool, frame length, channels and Hear flag.
    if (c) {
        if (auto* d = static_cast<Difference*>(c->workerSets[w].difference)) {
            d->pool = wk.pool;
            d->frame_size = wk.contexts[0].frameSize;
            d->channel_count = p.channels;
            d->enabled = c->blockSwitches.hearAndDifference.load(std::memory_order_relaxed);
            d->snapshot = nullptr;  // the pool was just emptied
        }
        // The Hear flag also goes to the multiband compressors and the bass boost.
        const uint8_t hear = c->blockSwitches.hearAndDifference.load(std::memory_order_relaxed);
        const ChainBlocks& k = c->blocks;
        for (Multiband3* m : {k.naturalDynamics, k.autoEq, k.bassEq, k.multiband1, k.multiband2Compressor,
                              k.oldMultiband, k.micMultiband})
            if (m) m->SetFlag(hear);
        if (k.bassBoost) k.bassBoost->SetMode(hear);
    }
    // The feed may now refill the planes. Inline blocks run on the feeding thread, which never
    // takes worker_free: posting it there would bank hand-overs that a later threaded run of
    // this worker would then pass without waiting.
    wk.dispatched.store(0, std::memory_order_release);
    wk.slot_freed = 1;
    if (threaded) sem_post(&wk.worker_free);
    wk.channel_order_toggle = 0;
    if (!entered2 || !Stage(w, 4)) return false;
    CleanInput(w);
    return true;
}

// Stage 4: voice detection, the early noise-print reduction limited against its own input, and
// the input and clip-indicator histories, all on the block buffer.
void Framework::CleanInput(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    wk.voice_level.store(0.0f, std::memory_order_relaxed);
    if (!c || !block) return;
    ChainContext* main = &wk.contexts[0];
    const int channels = wk.run_params.channels;
    if (VoiceDetection* vd = c->blocks.voiceDetection) {
        const auto* vs = static_cast<const VoiceDetectionSettings*>(vd->settings);
        if (vs && vs->on) {
            vd->Process(wk.arena, wk.fft_work, main, block, channels);
            wk.voice_level.store(vd->detection, std::memory_order_relaxed);
        }
    }
    // Hear gating: with Hear active only blocks at or above the listening point run.
    const bool hearActive = c->blockSwitches.hearAndDifference.load(std::memory_order_relaxed) != 0;
    const int hearPoint = hear_point.load(std::memory_order_relaxed);
    const bool bypassed = c->blockSwitches.bypass.load(std::memory_order_relaxed) != 0;
    // Until a repair block has run in this block (the stages after this one read it too).
    bool firstRepair = !repeat.load(std::memory_order_relaxed);
    if (noise_print.load(std::memory_order_relaxed) && !noise_print_late.load(std::memory_order_relaxed) &&
        !(hearActive && hearPoint < 0) && !bypassed && c->blocks.pnr) {
        EarlyNoiseReduction(w);
        firstRepair = false;
    }
    // The first zivirazid (Hear point 1 and above).
    bool declipped = false;
    ZivirazidWrapper<1>* z = c->blocks.zivirazid1;
    Declip<1>* declip = c->blocks.declip1;
    if (zivirazid.load(std::memory_order_relaxed) && (!hearActive || hearPoint > 0) && !bypassed && z && declip) {
        z->detail = zivirazid_detail.load(std::memory_order_relaxed);
        z->option = audio_option.load(std::memory_order_relaxed);
        z->mode = (firstRepair && zivirazid_mode.load(std::memory_order_relaxed)) ? 1 : 0;
        z->followUp = firstRepair ? 0 : 1;
        z->counter = zivirazid_counter.load(std::memory_order_relaxed);
        z->Process(main, block, declip, channels);
        wk.channel_order_toggle = 0;
        firstRepair = false;
        declipped = true;
    }
    wk.first_repair = firstRepair ? 1 : 0;
    const int n = main->frameSize;
    const int overlap = main->overlap;
    // Input history: channel 0 of the cleaned block, cross-faded over the frames' overlap.
    if (OldSamples* ring = c->inputHistory) {
        const ChainWindows* cw = main->chainWindows;
        if (cw && cw->inverse && n > 0 && n <= cw->capacity && n <= kMainChannelStride)
            ring->WriteBlock(block, n, overlap, cw->inverse, wk.run_slot);
        else
            ring->MarkBlock(wk.run_slot);
    }
    // Clip indicator over the block's middle part, one value per sample of the hop: 4.0 where the
    // first zivirazid found no clipping, 0.0 where it did; 0.0 throughout when it did not run or
    // its frames do not line up with the block's.
    if (OldSamples* ring = c->clipIndicatorHistory) {
        const int from = overlap / 2;
        const int to = std::min(n - (overlap - overlap / 2), int(Declip<1>::kClipFlags));
        const bool aligned = c->geometry.overlap_mismatch[w] == 0;
        if (to > from) {
            if (declipped && aligned) {
                float values[256];
                for (int i = from; i < to;) {
                    const int k = std::min(to - i, 256);
                    for (int j = 0; j < k; ++j) values[j] = declip->clipFlags[i + j] ? 0.0f : 4.0f;
                    ring->WriteIndicators(values, k);
                    i += k;
                }
            } else {
                ring->WriteIndicatorRun(0.0f, to - from);
            }
        }
        ring->MarkBlock(wk.run_slot);
    }
}

// The early noise-print reduction: the block is kept in a scratch copy, reduced, and then limited
// bin by bin against the copy by the chain's input clipper, inside the Difference bracket.
void Framework::EarlyNoiseReduction(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    ChainContext* main = &wk.contexts[0];
    const int channels = wk.run_params.channels;
    const int n = main->frameSize;
    float* reference = claim_ss(wk.pool);  // reports an exhausted pool itself
    if (reference && n > 0 && n <= kMainChannelStride) {
        // Channels in the order the toggle asks for (last to first while it is set); it flips.
        for (int k = 0; k < channels && k < 2; ++k) {
            const int ch = wk.channel_order_toggle ? channels - 1 - k : k;
            std::memcpy(reference + size_t(ch) * kMainChannelStride, block + size_t(ch) * kMainChannelStride,
                        sizeof(float) * size_t(n));
        }
        wk.channel_order_toggle ^= 1;
    }
    auto* d = static_cast<Difference*>(c->workerSets[w].difference);
    if (d) d->Store(block, pnr_difference.load(std::memory_order_relaxed));
    c->blocks.pnr->Process(main, block, channels, wk.channel_order_toggle);
    // Without the copy (an exhausted pool) the limiting step is left out for this block.
    if (reference && c->blocks.inputClip)
        c->blocks.inputClip->ProcessSimple(main, block, 1.0f, 1.0f, 1.0f, reference, 1, channels, 0);
    if (reference) release_ss(wk.pool, reference);
    if (d) d->Apply(block, 1.0f);
}

// The stage order of a block. Every block of the chain runs between the wait of its stage and
// the next wait or post; with every engine switch off no block changes the audio.
bool Framework::RunStages(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    static constexpr int kWaits1[] = {5, 6, 7, 8, 10, 11};
    for (int s : kWaits1)
        if (!Stage(w, s)) return false;
    if (!Stage(w, 12)) return false;
    PlanOutputs(wk);
    static constexpr int kWaits2[] = {14, 15, 16, 17, 18, 20, 21, 23, 22, 24, 25};
    // From here on the output scratch is held; a stop gives it back before leaving.
    const auto stopped = [&] {
        if (wk.out_scratch) release_ss(wk.pool, wk.out_scratch);
        wk.out_scratch = nullptr;
        return false;
    };
    for (int s : kWaits2)
        if (!Stage(w, s)) return stopped();
    if (c) c->PostStage(w, 26);
    static constexpr int kWaits3[] = {27, 28, 29};
    for (int s : kWaits3)
        if (!Stage(w, s)) return stopped();
    // Path split: a second output path starts from the block as it is now, in work buffer D.
    if (wk.path_count == 2 && wk.work[0] && wk.work[3]) {
        const int n = wk.contexts[0].frameSize;
        for (int ch = 0; ch < wk.run_params.channels; ++ch)
            std::memcpy(wk.work[3] + size_t(ch) * kMainChannelStride, wk.work[0] + size_t(ch) * kMainChannelStride,
                        sizeof(float) * size_t(n > 0 ? n : 0));
    }
    if (c) c->PostStage(w, 30);
    if (!Stage(w, 34)) return stopped();
    // Stage 34: the normal output reads the block buffer unless a path left it in D; the
    // interleaved scratch goes back to the pool here, and only here.
    wk.normal_from_d = wk.separate_path;
    wk.transmitter_from_c = 0;
    if (wk.out_scratch) {
        release_ss(wk.pool, wk.out_scratch);
        wk.out_scratch = nullptr;
    }
    return true;
}

// Stage 12 output planning: the number of output paths from the normal output's selection,
// the late-copy mark, the output low-pass and the scratch buffer of the output paths.
void Framework::PlanOutputs(MainWorker& wk) {
    int selection = normal_selection.load(std::memory_order_relaxed);
    const bool bypassed = bypass.load(std::memory_order_relaxed) != 0;
    if (bypassed || selection == 6) {
        selection = 6;
        wk.path_count = 2;
        wk.late_copy = 0;
        wk.separate_path = 1;
    } else if (selection == 4 || selection == 5) {
        wk.path_count = 1;
        wk.separate_path = 0;
        wk.late_copy = selection == 5 ? 1 : 0;
    } else {
        wk.path_count = 1;
        wk.separate_path = 0;
        wk.late_copy = selection == 3 && !deemphasis_switch.load(std::memory_order_relaxed) ? 1 : 0;
    }
    if (bypassed) wk.late_copy = 0;
    wk.selection = selection;
    wk.output_lowpass = 100000.0f;
    wk.out_scratch = wk.pool ? claim_ss(wk.pool) : nullptr;
}

void Framework::EndBlock(int w, bool threaded) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (!Stage(w, 35)) {
        wk.running.store(0, std::memory_order_release);
        return;
    }
    block_finished[w].store(1, std::memory_order_release);
    last_finished.store(w, std::memory_order_release);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    wk.durations[wk.timing_index] = seconds_between(wk.stamp, now);
    worker_timing[w].Add(wk.durations[wk.timing_index] * 1e9f, (wk.gap + wk.durations[wk.timing_index]) * 1e9f);
    wk.timing_index = (wk.timing_index + 1) % 256;
    wk.running.store(0, std::memory_order_release);
    if (threaded) framework_wait_retrying(&wk.planes_free);
    wk.planes_taken = 1;
    if (stop.load(std::memory_order_acquire)) return;
    // Composite codec hand-off order.
    if (!Stage(w, 97) || !Stage(w, 98)) return;
    if (c) c->PostStage(w, kStageFinished);
    wk.finished_posted = 1;
    // Ring-rate outputs, weighted by the ring context's analysis window for the collect loop's
    // overlap-add: ring 3 is the normal output that the feed plays, ring 2 the transmitter's.
    float* normal = wk.normal_from_d ? wk.work[3] : wk.work[0];
    float* transmitter = wk.transmitter_from_c ? wk.work[2] : wk.work[0];
    const int channels = wk.run_params.channels;
    if (normal && wk.output_planes[3])
        wk.downsample[4]->Setup(&wk.contexts[0], &wk.contexts[1], &wk.contexts[2], normal, wk.output_planes[3],
                                channels);
    const int n = wk.contexts[2].frameSize;
    if (normal != transmitter) {
        if (transmitter && wk.output_planes[2])
            wk.downsample[5]->Setup(&wk.contexts[0], &wk.contexts[1], &wk.contexts[2], transmitter,
                                    wk.output_planes[2], channels);
    } else if (n > 0 && n <= kMainPlaneFrames && wk.output_planes[2] && wk.output_planes[3]) {
        for (int ch = 0; ch < channels; ++ch)
            std::memcpy(wk.output_planes[2] + size_t(ch) * kMainPlaneFrames,
                        wk.output_planes[3] + size_t(ch) * kMainPlaneFrames, sizeof(float) * size_t(n));
    }
    FinishBlock(wk);
    if (threaded)
        sem_post(&wk.block_done);
    else
        Collect(false);
}

void Framework::FinishBlock(MainWorker& wk) {
    MainWorker::DoneBlock& d = wk.done;
    d.ring_n = wk.contexts[2].frameSize;
    d.ring_overlap = wk.contexts[2].overlap;
    d.ringx_n = wk.contexts[4].frameSize;
    d.ringx_overlap = wk.contexts[4].overlap;
    d.main_n = wk.contexts[0].frameSize;
    d.block_n = wk.contexts[1].frameSize;
    d.block_overlap = wk.contexts[1].overlap;
    d.block_rate = wk.contexts[1].sampleRate;
    d.channels = wk.run_params.channels;
    d.block_start = wk.run_block_start;
    d.slot = wk.run_slot;
    d.tilt = 0;
}
