// Main framework: the chain run of a worker (per-block set-up, the stage protocol, the end of
// the block) and the conversions between the ring rate and the block rate.
#include <cxxabi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/published_record.h"
#include "platform/audio_thread.h"
#include "platform/thread_registry.h"
#include "dsp/bass/bass_blocks.h"
#include "dsp/clipper/clip.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/multiband_blocks.h"
#include "dsp/noise/pnr.h"
#include "dsp/selftest/self_test.h"
#include "dsp/resampler/downsample_block.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/zivirazid/declip_block.h"
#include "engine/instance/affinity_entry.h"
#include "engine/chain_blocks/declip_jobs.h"
#include "dsp/dadiruzadud/dadiruzadud.h"
#include "dsp/exciter/exciter_blocks.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/chain_blocks/dft_block.h"
#include "engine/chain_blocks/difference.h"
#include "engine/chain_blocks/exciter_jobs.h"
#include "engine/chain_blocks/emphasis_apply.h"
#include "dsp/emphasis/emphasis.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/old_samples.h"
#include "engine/main_chain/output_plan.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/phase/phase_rotation.h"
#include "engine/frameworks/framework_threads.h"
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
    wk.named = false;
    audio_thread::Mark();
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
        if (threaded) wk.worker_free.Post();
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
        wk.block_done.Post();
    else
        Collect(false);
}

void Framework::RunChain(int w, bool threaded) {
    MainWorker& wk = main_[w];
    for (;;) {
        if (threaded) framework_wait_retrying(&wk.block_ready);
        if (stop.load(std::memory_order_acquire)) break;
        {
            // The block reads the settings records in place: ordered after the passes closed
            // before it opens, and before those that open after it closes.
            const SettingsReads reads(settingsHandOver);
            wk.running.store(1, std::memory_order_release);
            wk.run_params = wk.params;
            wk.run_block_start = wk.block_start_of;
            wk.run_slot = wk.stage_slot_of;
            wk.run_serial = wk.block_serial;
            TakeSwitches(wk);
            wk.slot_freed = 0;
            wk.planes_taken = 0;
            wk.finished_posted = 0;
            wk.bass_side = nullptr;  // a failed block's pool was emptied with its buffers
            if (w == 0)
                cycle_workers_run_.store(cycle_workers_.load(std::memory_order_acquire), std::memory_order_release);
            // A stage wait ended by the stop leaves the block where it is: it is not handed off.
            if (SetupBlock(w, threaded) && RunStages(w))
                EndBlock(w, threaded);
            else
                wk.running.store(0, std::memory_order_release);
        }
        if (stop.load(std::memory_order_acquire)) break;
        if (!threaded) return;
    }
    if (threaded) exit_flags[w].store(0, std::memory_order_release);
}

bool Framework::Stage(int w, int v) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    if (c && !c->WaitStage(w, v)) return false;
    main_[w].run_stage = v;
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
    if (locked) wk.context_lock.Post();
    if (c) {
        c->SetWorkerSlot(w, slot);
        c->PostStage(w, 1);
    }
    // Self-test hand-off. A stop here still lets the set-up below give the feed its slot back.
    const bool entered2 = SelfTestStages(w);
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
            // A worker takes its name as the system shows it at its first block: a framework's
            // worker slot that never gets a block (the low-latency path's main slot) keeps the
            // program's name.
            if (!wk.named) {
                name_current_thread(kWorkerContextName);
                wk.named = true;
            }
            // The worker's two entries of the chain's CPU table (its own thread, its job thread):
            // applied at every block, so a changed choice moves both at the worker's next block.
            CpuAffinitySetting pair[2];
            if (c->affinityTable)
                for (int k = 0; k < 2; ++k) pair[k] = affinity_snapshot(c->affinityTable[kAffinityMainWorker + 2 * w + k]);
            c->SetJobThreadAffinity(pthread_self(), w, pair);
            if (p.channels > 1 && c->JobThreadFailed(w)) c->RestartFailedJobThread(w, &pair[1]);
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
            d->enabled = wk.sw.hear_active;
            d->snapshot = nullptr;  // the pool was just emptied
        }
        // The Hear flag also goes to the five multiband compressors with job bases 20 to 90 and
        // the bass boost; the microphone multiband (100) and the multiband AGC (110) keep the
        // monitor switch their construction gave them.
        const uint8_t hear = wk.sw.hear_active;
        const ChainBlocks& k = c->blocks;
        for (Multiband3* m :
             {k.naturalDynamics, k.multibandCompressor1, k.multibandCompressor2, k.autoEq, k.bassEqMultiband})
            if (m) m->SetFlag(hear);
        if (k.bassBoost) k.bassBoost->SetMode(hear);
    }
    // The feed may now refill the planes. Inline blocks run on the feeding thread, which never
    // takes worker_free: posting it there would bank hand-overs that a later threaded run of
    // this worker would then pass without waiting.
    wk.dispatched.store(0, std::memory_order_release);
    wk.slot_freed = 1;
    if (threaded) wk.worker_free.Post();
    wk.channel_order_toggle = 0;
    if (!entered2 || !Stage(w, 4)) return false;
    CleanInput(w);
    return true;
}

// Copies the switches the block runs with (the engine writes them for the next block at any
// time): every stage of the block reads this copy.
void Framework::TakeSwitches(MainWorker& wk) {
    ChainRunSwitches& k = wk.sw;
    constexpr auto r = std::memory_order_relaxed;
    k = ChainRunSwitches{};
    k.hear_point = hear_point.load(r);
    k.input_emphasis = input_emphasis.load(r);
    k.input_emphasis_mode = input_emphasis_mode.load(r);
    k.noise_print = noise_print.load(r);
    k.noise_print_late = noise_print_late.load(r);
    k.pnr_difference = pnr_difference.load(r);
    k.zivirazid = zivirazid.load(r);
    k.zivirazid_detail = zivirazid_detail.load(r);
    k.zivirazid_mode = zivirazid_mode.load(r);
    k.repeat = repeat.load(r);
    k.zivirazid_counter = zivirazid_counter.load(r);
    k.audio_option = audio_option.load(r);
    if (ProcessingChain* c = chain.load(std::memory_order_acquire)) {
        const ChainBlockSwitches& b = c->blockSwitches;
        k.bypass = b.bypass.load(r);
        k.hear_active = b.hearAndDifference.load(r);
        k.dequantizer = b.dequantizer.load(r);
        k.dequantizer_detail = b.dequantizerDetail.load(r);
        k.job_threads = b.jobThreads.load(r);
        k.dadiruzadud = b.dadiruzadud.load(r);
        k.hole_filler_permission = b.holeFillerPermission.load(r);
        k.hole_filler_engine = b.holeFillerEngine.load(r);
        k.heavy_processing_limit = b.heavyProcessingLimit.load(r);
        k.iir_highpass = b.iirHighpass.load(r);
        k.rotator_iir = b.phaseRotatorIir.load(r);
        k.rotator_fft = b.phaseRotatorFft.load(r);
        k.rotator_late = b.phaseRotator.load(r);
        k.fm_hiss = b.fmHiss.load(r), k.noise_gate = b.noiseGate.load(r);
        take_stereo_section_switches(k, b);
        take_dynamics_switches(k.dyn, b);
        take_output_prep_switches(k.prep, b, c->settings);
        take_output_path_switches(k.path, b);
        k.path.fm = fm_switch.load(r);
        k.path.am = am_switch.load(r);
        k.old_multiband = b.oldMultiband.load(r);
        k.multiband1 = b.multibandCompressor1.load(r);
        k.multiband2 = b.multibandCompressor2.load(r);
        // The combine switch: both compressors on and sharing one filter path.
        k.multiband_combine = k.multiband1 && k.multiband2 && b.multiband5Combine.load(r);
        take_enhancer_switches(k.enh, *c);
    }
}

void Framework::Report(MainWorker& wk, ChainCallKind kind, const float* buffer, int32_t flag, float value) {
    if (!chainCallProbe) return;
    chainCallProbe(chainCallProbeContext, ChainCall{kind, wk.run_stage, wk.index, wk.run_serial, buffer, flag, value});
}

namespace {
Difference* worker_difference(ProcessingChain* c, int w) {
    return c ? static_cast<Difference*>(c->workerSets[w].difference) : nullptr;
}
}  // namespace

void Framework::StoreDifference(MainWorker& wk, float* buffer, uint8_t on) {
    Difference* d = worker_difference(chain.load(std::memory_order_acquire), wk.index);
    if (!d) return;
    Report(wk, ChainCallKind::Capture, buffer, on);
    d->Store(buffer, on);
}

void Framework::ApplyDifference(MainWorker& wk, float* buffer, float x) {
    Difference* d = worker_difference(chain.load(std::memory_order_acquire), wk.index);
    if (!d) return;
    Report(wk, ChainCallKind::Apply, buffer, 0, x);
    d->Apply(buffer, x);
}

// Channels 0 .. C - 1 of the block buffer into a scratch copy of the same layout, walked last to
// first while the toggle is set; the toggle is inverted.
void Framework::CopyOut(MainWorker& wk, float* copy) {
    const int channels = std::clamp(int(wk.run_params.channels), 0, 2);
    const int n = std::clamp(int(wk.contexts[0].frameSize), 0, int(kMainChannelStride));
    for (int k = 0; k < channels; ++k) {
        const int ch = wk.channel_order_toggle ? channels - 1 - k : k;
        std::memcpy(copy + size_t(ch) * kMainChannelStride, wk.work[0] + size_t(ch) * kMainChannelStride,
                    sizeof(float) * size_t(n));
    }
    wk.channel_order_toggle ^= 1;
    Report(wk, ChainCallKind::CopyOut, copy);
}

// The same walk, adding the copy into the block buffer.
void Framework::AddBack(MainWorker& wk, const float* copy) {
    const int channels = std::clamp(int(wk.run_params.channels), 0, 2);
    const int n = std::clamp(int(wk.contexts[0].frameSize), 0, int(kMainChannelStride));
    for (int k = 0; k < channels; ++k) {
        const int ch = wk.channel_order_toggle ? channels - 1 - k : k;
        float* b = wk.work[0] + size_t(ch) * kMainChannelStride;
        const float* s = copy + size_t(ch) * kMainChannelStride;
        for (int i = 0; i < n; ++i) b[i] += s[i];
    }
    wk.channel_order_toggle ^= 1;
    Report(wk, ChainCallKind::AddBack, copy);
}

// Stages 2 and 3: while a self-test measures, the block's raw input (the planes at the ring rate)
// goes to the self-test, one block at a time in block order; otherwise the stages are skipped and
// the test is marked inactive. The object is never made here (an audio thread): without one the
// measurement is skipped.
bool Framework::SelfTestStages(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    SelfTest* st = self_test.load(std::memory_order_acquire);
    if (!self_test_settings.check.load(std::memory_order_relaxed) || !st) {
        if (st) st->Idle();
        return true;
    }
    if (!Stage(w, 2)) return false;
    // The second context: frame_context_x when its order is the ring's; else, when the ring's
    // order is the main context's, none and the main context; else the ring context again.
    const ChainContext* ring = &wk.contexts[2];
    const ChainContext* x = ring;
    const ChainContext* y = nullptr;
    if (wk.contexts[3].fftOrder == ring->fftOrder) {
        x = &wk.contexts[3];
    } else if (ring->fftOrder == wk.contexts[0].fftOrder) {
        x = nullptr;
        y = &wk.contexts[0];
    }
    const auto index = [&](const ChainContext* k) { return k ? int32_t(k - wk.contexts) + 1 : 0; };
    Report(wk, ChainCallKind::SelfTest, wk.main_planes, index(x), float(index(y)));
    st->Process(wk.arena, ring, x, y, wk.run_params.channels, wk.main_planes);
    if (c) c->PostStage(w, 3);
    return true;
}

// Stage 4: the block's scratch buffer (held until stage 11), the input emphasis, voice
// detection, the early noise-print reduction limited against its own input, the first
// zivirazid, and the input and clip-indicator histories, all on the block buffer.
void Framework::CleanInput(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    wk.voice_level.store(0.0f, std::memory_order_relaxed);
    wk.first_repair = 0;
    wk.stage4_buffer = nullptr;
    if (!c || !block) return;
    const ChainRunSwitches& sw = wk.sw;
    wk.stage4_buffer = wk.pool ? claim_ss(wk.pool) : nullptr;  // a failed claim reports itself
    ChainContext* main = &wk.contexts[0];
    const int channels = wk.run_params.channels;
    if (sw.input_emphasis && sw.input_emphasis_mode >= 0 && c->blocks.inputEmphasis) {
        Report(wk, ChainCallKind::InputEmphasis, block, sw.input_emphasis_mode);
        emphasis_apply(c->blocks.inputEmphasis, &sw.input_emphasis_mode, main, wk.arena, wk.fft_work, block,
                       channels, wk.channel_order_toggle);
    }
    if (VoiceDetection* vd = c->blocks.voiceDetection) {
        const auto* vs = static_cast<const VoiceDetectionSettings*>(vd->settings);
        if (vs && vs->on) {
            Report(wk, ChainCallKind::VoiceDetection, block);
            vd->Process(wk.arena, wk.fft_work, main, block, channels);
            wk.voice_level.store(vd->detection, std::memory_order_relaxed);
        }
    }
    // Until a repair block has run in this block (the stages after this one read it too).
    bool firstRepair = !sw.repeat;
    // With Hear active and the Hear point below 0 no repair runs in this block.
    if (sw.noise_print && !sw.noise_print_late && sw.Passes(0) && !sw.bypass && c->blocks.pnr) {
        EarlyNoiseReduction(w);
        firstRepair = false;
    }
    // The first zivirazid (Hear point 1 and above).
    bool declipped = false;
    ZivirazidWrapper<1>* z = c->blocks.zivirazid1;
    Declip<1>* declip = c->blocks.declip1;
    if (sw.zivirazid && sw.Passes(1) && !sw.bypass && z && declip) {
        z->detail = sw.zivirazid_detail;
        z->option = sw.audio_option;
        z->mode = (firstRepair && sw.zivirazid_mode) ? 1 : 0;
        z->followUp = firstRepair ? 0 : 1;
        z->counter = sw.zivirazid_counter;
        z->chain_flag = sw.job_threads;
        Report(wk, ChainCallKind::Zivirazid, block, z->mode);
        ChainDeclipJobSlot slot(c->Job(wk.index, 1));
        z->Process(wk.pool, &slot, main, wk.side, block, declip, channels);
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

void Framework::EarlyNoiseReduction(int w) { NoiseReductionLimited(main_[w]); }

// The noise-print reduction (stage 4, or stage 6 in its late position): the block is kept in a
// scratch copy, reduced, and then limited bin by bin against the copy by the chain's input
// clipper, so that no slice and no bin ends up louder than before the reduction; all inside the
// Difference bracket, so that with its Difference switch on the block holds what was removed.
void Framework::NoiseReductionLimited(MainWorker& wk) {
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    ChainContext* main = &wk.contexts[0];
    const int channels = wk.run_params.channels;
    const int n = main->frameSize;
    float* reference = claim_ss(wk.pool);  // reports an exhausted pool itself
    // Without the copy only the limiting step, which needs it, is left out.
    if (reference && (n <= 0 || n > kMainChannelStride)) {
        release_ss(wk.pool, reference);
        reference = nullptr;
    }
    if (reference) CopyOut(wk, reference);
    StoreDifference(wk, block, wk.sw.pnr_difference);
    Report(wk, ChainCallKind::Pnr, block);
    c->blocks.pnr->Process(wk.fft_work, main, wk.side, block, channels, wk.channel_order_toggle, true);
    if (reference && c->blocks.inputClip) {
        Report(wk, ChainCallKind::ClipSimple, reference, 1);
        c->blocks.inputClip->ProcessSimple(nullptr, wk.fft_work, &c->Job(wk.index, 1), main, wk.side, block, 1.0f,
                                           1.0f, 1.0f, reference, 1, channels, 0);
    }
    if (reference) release_ss(wk.pool, reference);
    ApplyDifference(wk, block);
}

// Stages 5 to 10: the dequantizer, the noise-print reduction in its late position, the
// dadiruzadud and the spectral hole filler.
bool Framework::RepairStages(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const ChainRunSwitches& sw = wk.sw;
    float* block = wk.work[0];
    const bool ready = c && block;
    ChainContext* main = &wk.contexts[0];
    const int channels = wk.run_params.channels;
    // Stage 5: the dequantizer (Hear point 2 and above).
    if (!Stage(w, 5)) return false;
    ZivirazidWrapper<2>* dq = ready ? c->blocks.zivirazid2 : nullptr;
    if (dq && c->blocks.declip2 && sw.dequantizer && sw.Passes(2) && !sw.bypass) {
        dq->detail = sw.dequantizer_detail;
        dq->chain_flag = sw.job_threads;
        dq->mode = (wk.first_repair && sw.zivirazid_mode) ? 1 : 0;
        dq->followUp = wk.first_repair ? 0 : 1;
        Report(wk, ChainCallKind::Dequantizer, block, dq->mode);
        ChainDeclipJobSlot slot(c->Job(wk.index, 1));
        dq->Process(wk.pool, &slot, main, wk.side, block, c->blocks.declip2, channels);
        wk.channel_order_toggle = 0;
    }
    // Stage 6: the noise-print reduction after both zivirazids (gate 0).
    if (!Stage(w, 6)) return false;
    if (ready && c->blocks.pnr && sw.noise_print && sw.noise_print_late && sw.Passes(0) && !sw.bypass)
        NoiseReductionLimited(wk);
    // Stage 7: the dadiruzadud; stages 7 and 8 share the decision (gate 3).
    if (!Stage(w, 7)) return false;
    wk.hole_filler_level = -1.0f;
    if (c) c->holeFillerLevel.store(-1.0f, std::memory_order_relaxed);
    DaDiruzadud* dl = ready ? c->blocks.dadiruzadud : nullptr;
    HighInYourFace* hf = ready ? c->workerSets[w].enhancer : nullptr;
    const bool gate = sw.Passes(3);
    const bool dlOn = dl && sw.dadiruzadud && gate && !sw.bypass;
    const DaDiruzadudSettings* dlSettings = dl ? dl->settings : nullptr;
    const auto* hfSettings = hf ? static_cast<const uint8_t*>(hf->settings) : nullptr;
    const bool runDl = dlOn && dlSettings && dlSettings->preringingKillerOn;
    const uint8_t diff = (dlSettings && dlSettings->preringingKillerDiff && sw.hear_active) ? 1 : 0;
    const bool runHf = hf && sw.hole_filler_permission && gate && !sw.bypass && hfSettings && hfSettings[0] &&
                       sw.hole_filler_engine && sw.heavy_processing_limit <= 2;
    // In Difference mode with both blocks on, the hole filler works on a copy of the stage input.
    float* holeCopy = nullptr;
    if (runDl && diff && runHf) {
        holeCopy = claim_ss(wk.pool);  // a failed claim reports itself; the hole filler then waits
        if (holeCopy) CopyOut(wk, holeCopy);
    }
    if (runDl) {
        Report(wk, ChainCallKind::DaDiruzadud, block, diff);
        dl->Process(wk.fft_work, main, block, channels, wk.channel_order_toggle, diff != 0);
    } else if (dl && !dlOn) {
        dl->running = 0;
        Report(wk, ChainCallKind::DaDiruzadudStopped, nullptr);
    }
    // Stage 8: the hole filler, in place or on its copy (whose difference is added back).
    if (!Stage(w, 8)) {
        if (holeCopy) release_ss(wk.pool, holeCopy);
        return false;
    }
    const bool split = runDl && diff && runHf;
    if (runHf && (!split || holeCopy)) {
        float* target = split ? holeCopy : block;
        hf->chain_flag = sw.job_threads;
        // In place, with the worker's spectrum side buffer as its channel data, its second channel
        // on the worker's job thread, and the chain's stage 9 as the stage its frame loop waits for
        // between its two walks.
        ScratchRecord bare{nullptr, wk.fft_work, nullptr, nullptr};
        ChainDeclipJobSlot job(c->Job(wk.index, 1));
        ChainGeneratorStageGate stages(*c);
        hf->Process(&bare, wk.side, &job, main, target, target, nullptr, diff, channels, wk.channel_order_toggle, 0,
                    1, &stages, w, 9);
        wk.hole_filler_level = hf->detection;
        c->holeFillerLevel.store(hf->detection, std::memory_order_relaxed);
        Report(wk, ChainCallKind::HoleFiller, target, diff, hf->detection);
    }
    if (holeCopy) {
        AddBack(wk, holeCopy);
        release_ss(wk.pool, holeCopy);
    }
    // Stage 10 holds no work of its own.
    if (!Stage(w, 10)) return false;
    if (chainCallProbe && wk.pool) {
        int held = 0;
        for (uint8_t u : wk.pool->in_use) held += u ? 1 : 0;
        Report(wk, ChainCallKind::PoolInUse, nullptr, 0, float(held));
    }
    return true;
}

// The stage order of a block. Every block of the chain runs between the wait of its stage and
// the next wait or post; with every engine switch off no block changes the audio.
bool Framework::RunStages(int w) {
    MainWorker& wk = main_[w];
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    const auto release4 = [&] {
        if (wk.stage4_buffer && wk.pool) release_ss(wk.pool, wk.stage4_buffer);
        wk.stage4_buffer = nullptr;
    };
    if (!RepairStages(w)) {
        release4();
        return false;
    }
    if (!InputGateStage(w)) return false;  // stage 11 gives back the block's buffer of stage 4
    if (!Stage(w, 12)) return false;
    // The extra-signal request of the block's multiplex (no clipper asks for it yet).
    wk.extra_request = 0;
    composite_synthesis(*this, wk, c);
    PlanOutputs(wk);
    RecursiveFilters(wk);
    // The block dither keeps later recursive filters out of denormal numbers: one generator value
    // per sample, added to every channel. Stage 12 runs one block at a time in block order, so the
    // framework's one generator hands the blocks its sequence in that order.
    add_block_dither(Composite().dither, wk.work[0], kMainChannelStride,
                     std::clamp(int(wk.contexts[0].frameSize), 0, int(kMainChannelStride)),
                     std::clamp(int(wk.run_params.channels), 0, 2));
    static constexpr int kWaits2[] = {21, 23, 22, 24, 25};
    // From here on the output scratch is held; a stop gives it back before leaving.
    const auto stopped = [&] {
        if (wk.out_scratch) release_ss(wk.pool, wk.out_scratch);
        wk.out_scratch = nullptr;
        ReleaseBassSide(wk);
        return false;
    };
    // Stage 14, then stages 15 to 18 (each waits for its own stage).
    if (!StereoSectionStage(w)) return stopped();
    if (!(DynamicsStages(w) && AgcStage(w))) return stopped();
    if (!EnhancerStage(w, 20)) return stopped();
    for (int s : kWaits2) {
        const bool entered = s == 21   ? MultibandStage21(w)
                             : s == 24 ? MultibandStage24(w)
                             : s == 23 || s == 22 || s == 25 ? EnhancerStage(w, s)
                                                             : Stage(w, s);
        if (!entered) return stopped();
    }
    // Stages 26 to 29 (engine/main_chain/stage_output_prep.cpp), which hand stage 30 on.
    if (!ClosingStages(w)) return stopped();
    // Stages 30 to 34 (engine/main_chain/stage_output_path.cpp), which give the interleaved scratch back.
    if (!OutputPathStages(w)) return stopped();
    return true;
}

// Stage 12 output planning: the number of output paths from the normal output's selection,
// the late-copy mark, the output low-pass, the side-path permissions and the scratch buffer of
// the output paths. Switches that the engine does not mirror yet count as off.
void Framework::PlanOutputs(MainWorker& wk) {
    constexpr auto r = std::memory_order_relaxed;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    wk.channel_order_toggle = 0;
    OutputPlanInputs in;
    in.bypass = bypass.load(r) != 0;
    in.selection = normal_selection.load(r);
    in.deemphasis = deemphasis_switch.load(r) != 0;
    in.rate = wk.contexts[0].sampleRate;
    in.fftOrder = wk.contexts[0].fftOrder;
    if (c) {
        in.bandpass = c->blockSwitches.lowpassFilter.load(r) != 0;
        if (const AudioSubchainSettings* s = c->settings) {
            in.lowpassFrequency = s->filters.lowpassFrequency;
            in.fmLowpassEnabled = s->filters.fmLowpassOn != 0;
            in.fmLowpassFrequency = s->filters.fmLowpassFrequency;
            in.amLowpassEnabled = s->filters.amLowpassOn != 0;
            in.amLowpassFrequency = s->filters.amLowpassFrequency;
            in.lowpassDifference = s->filters.lowpassDiff != 0;
            in.highpassDifference = s->filters.highpassDiff != 0;
        }
    }
    if (c) in.separateProcessing = c->blockSwitches.outputPath.separate.load(r) != 0;
    in.fmSource = fm_switch.load(r) != 0;
    in.amSource = am_switch.load(r) != 0;
    const OutputPlan plan = plan_outputs(in);
    wk.plan = plan;
    wk.selection = plan.selection;
    wk.path_count = plan.paths;
    wk.late_copy = plan.lateCopy ? 1 : 0;
    wk.separate_path = plan.separatePath ? 1 : 0;
    wk.output_lowpass = plan.lowpass;
    wk.out_scratch = wk.pool ? claim_ss(wk.pool) : nullptr;
}

// Stage 12's recursive filters, which run in block order on the chain's one filter state: the
// output high-pass when it is not phase-linear (inside its Difference bracket), and the
// low-latency phase rotator between the two rotation taps. Without the low-latency rotator the
// taps are made here on the same signal unless an FFT rotator takes them later.
void Framework::RecursiveFilters(MainWorker& wk) {
    wk.iir_highpass_frequency = 0.0f;
    ProcessingChain* c = chain.load(std::memory_order_acquire);
    float* block = wk.work[0];
    if (!c || !block) return;
    const ChainRunSwitches& sw = wk.sw;
    ChainContext* main = &wk.contexts[0];
    const int channels = std::clamp(int(wk.run_params.channels), 1, 2);
    const AudioSubchainSettings* s = c->settings;
    OutputFilterIIR* highpass = c->blocks.iirFilters[0];
    if (sw.iir_highpass && sw.Passes(56) && !sw.bypass && highpass && s) {
        const float f = s->filters.highpassFrequency;
        StoreDifference(wk, block, s->filters.highpassDiff);
        highpass->frequency = f;
        Report(wk, ChainCallKind::IirHighpass, block, 0, f);
        highpass->Process(main, block, channels, &wk.channel_order_toggle);
        ApplyDifference(wk, block);
        wk.iir_highpass_frequency = f;
    }
    if (sw.rotator_iir) {
        if (!sw.bypass) TapBlock(wk, c->preRotationHistory);
        PhaseRotationIIR* rotator = c->blocks.phaseRotationIIR;
        PhaseRotation* response = c->blocks.phaseRotation;
        if (sw.Passes(17) && !sw.bypass && rotator && response) {
            const ScratchRecord scratch{static_cast<float*>(wk.arena), wk.fft_work, nullptr, nullptr};
            Report(wk, ChainCallKind::IirRotation, block);
            rotator->Process(&scratch, main, block, channels, response, &wk.channel_order_toggle);
        }
        TapBlock(wk, c->postRotationHistory);
    } else if (!sw.rotator_fft && !sw.rotator_late) {
        if (!sw.bypass) TapBlock(wk, c->preRotationHistory);
        TapBlock(wk, c->postRotationHistory);
    }
}

// The block write of channel 0 into a history ring, cross-faded over the frames' overlap; a ring
// that cannot take it records the block's position only.
void Framework::TapBlock(MainWorker& wk, OldSamples* ring) {
    const ProcessingChain* c = chain.load(std::memory_order_acquire);
    TapBlock(wk, ring, ChainCallKind::RotationTap, c && ring == c->postRotationHistory ? 1 : 0);
}

void Framework::TapBlock(MainWorker& wk, OldSamples* ring, ChainCallKind kind, int32_t flag) {
    if (!ring) return;
    Report(wk, kind, wk.work[0], flag);
    const ChainContext& m = wk.contexts[0];
    const ChainWindows* cw = m.chainWindows;
    const int n = m.frameSize;
    if (cw && cw->inverse && n > 0 && n <= cw->capacity && n <= kMainChannelStride)
        ring->WriteBlock(wk.work[0], n, m.overlap, cw->inverse, wk.run_slot);
    else
        ring->MarkBlock(wk.run_slot);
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
    // The oversampled transmitter outputs; their codec hand-off passes stages 97 and 98 in
    // block order, or the run passes them here.
    const TransmitterResult tx = transmitter_outputs(*this, wk, c);
    if (!tx.handoff_passed && (!Stage(w, 97) || !Stage(w, 98))) return;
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
    wk.done.tilt = tx.tilt_mark;
    if (threaded)
        wk.block_done.Post();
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
