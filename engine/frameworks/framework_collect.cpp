// Main framework: the collect loop. Takes the workers' finished blocks in hand-out order and
// overlap-adds them into the four output rings, from which the feed plays ring 3.
#include <cxxabi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/audio_thread.h"
#include "platform/thread_registry.h"
#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "dsp/clipper/stereo_level_meter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/loudness/bs412.h"
#include "dsp/loudness/metering.h"
#include "dsp/loudness/r128.h"
#include "engine/instance/affinity_entry.h"
#include "engine/frameworks/collect_services.h"
#include "engine/frameworks/framework.h"
#include "engine/analysis/rf.h"
#include "dsp/selftest/self_test.h"
#include "engine/instance/tilt.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/frameworks/framework_threads.h"
#include "platform/thread_failure.h"

namespace {

constexpr const char* kCollectContextName = "Framework<LQLL>::Collect thread";

}  // namespace

void* Framework::CollectThread(void* arg) {
    auto* fw = static_cast<Framework*>(arg);
    LinuxThreadAllowNice();
    name_current_thread("Collect thread");
    audio_thread::Mark();
    // A failure ends the cycle it happened in, not the thread: the audio goes on.
    while (!fw->stop.load(std::memory_order_acquire)) {
        try {
            fw->Collect(true);
        } catch (abi::__forced_unwind&) {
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

void Framework::Collect(bool threaded) {
    for (bool first = true;; first = false) {
        if (stop.load(std::memory_order_acquire)) {
            if (threaded) exit_flags[7].store(1, std::memory_order_release);
            return;
        }
        if (!threaded && !first) return;
        if (threaded) framework_wait_retrying(&main_[0].block_done);
        if (threaded) {
            // The recombination entry of the chain's CPU table, every cycle.
            CpuAffinitySetting own;
            if (ProcessingChain* c = chain.load(std::memory_order_acquire); c && c->affinityTable)
                own = affinity_snapshot(c->affinityTable[kAffinityCollect]);
            apply_cpu_affinity(pthread_self(), own, collect_affinity_applied_);
        }
        if (stop.load(std::memory_order_acquire)) return;
        int cycle = cycle_workers_run_.load(std::memory_order_acquire);
        cycle_workers_collect_ = cycle;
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
            framework_wait_retrying(&main_[j + 1].block_done);
            if (stop.load(std::memory_order_acquire)) return;
        }
    }
}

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
    while (!locked && !stop.load(std::memory_order_acquire)) {
        const bool timedOut = !framework_wait_for(&released_event_, 1000000000L);
        locked = collect_lock_.try_lock();
        if (!locked && timedOut) break;
    }
    bool handedBack = false;
    auto handBack = [&] {
        if (handedBack) return;
        handedBack = true;
        if (threaded) {
            wk.planes_free.Post();
            wk.out_ready.Post();
        }
    };
    bool contextHeld = false;
    float inputDelay = 0.0f, outputDelay = 0.0f;
    const MainWorker::DoneBlock d = wk.done;
    try {
        const int hopRing = d.ring_n > 0 ? d.ring_n - d.ring_overlap : 0;
        SubPendingSamples(hopRing);
        const bool transmitter = fm_switch.load(std::memory_order_relaxed) ||
                                 am_switch.load(std::memory_order_relaxed) ||
                                 transmitter_output.load(std::memory_order_relaxed);
        ring_context_of_[0] = nullptr;
        const int channels = d.channels;
        for (int k = transmitter ? 0 : 2; k < kMainOutputRings; ++k) {
            int N = k < 2 ? d.ringx_n : d.ring_n;
            int ov = k < 2 ? d.ringx_overlap : d.ring_overlap;
            if (N < 0) N = 0;
            if (N > kMainPlaneFrames) N = kMainPlaneFrames;
            if (ov < 0) ov = 0;
            if (ov > N) ov = N;
            const int p = ring_write_[k];
            float* r = output_ring_[k];
            const float* l = wk.output_planes[k];
            // The self-test's signal replaces the block's new frames over the ring from p on; an
            // idle stream's first block keeps its processed audio.
            SelfTest* test = self_test.load(std::memory_order_acquire);
            const ChainContext& ctx = wk.contexts[k < 2 ? 4 : 2];
            const int hop = N - ov;
            const bool generated = test && r && self_test_settings.send.load(std::memory_order_relaxed) &&
                                   test->GenerateBlock(k, hop, N, ctx.fftOrder, ctx.sampleRate, channels);
            if (generated) {
                const float* tl = test->test_block;
                const float* tr = test->test_block + SelfTest::kPlaneFloats;
                int pos = p;
                for (int i = 0; i < hop; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] = tl[i];
                    f[1] = channels > 1 ? tr[i] : 0.0f;
                    if (++pos >= kMainRingFrames) pos = 0;
                }
                // The frames the next block overlap-adds onto start from silence, so a
                // processed block after the test signal does not add onto a stale tail.
                for (int i = 0; i < ov; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] = f[1] = 0.0f;
                    if (++pos >= kMainRingFrames) pos = 0;
                }
            } else if (r && l) {
                const float* rt = l + kMainPlaneFrames;
                int pos = p;
                for (int i = 0; i < ov; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] += l[i];
                    if (channels > 1) f[1] += rt[i];
                    if (++pos >= kMainRingFrames) pos = 0;
                }
                for (int i = ov; i < N; ++i) {
                    float* f = r + 2 * size_t(pos);
                    f[0] = l[i];
                    f[1] = channels > 1 ? rt[i] : 0.0f;
                    if (++pos >= kMainRingFrames) pos = 0;
                }
            }
            ring_write_[k] = (p + hop) % kMainRingFrames;
            int cp = ring_write_[k] - hop;
            if (cp < 0) cp += kMainRingFrames;
            wk.collect_positions[k] = cp;
            ring_context_of_[k] = &wk.contexts[k < 2 ? 4 : 2];
            ring_new_frames_[k] = hop;
        }
        wk.collected_once = 1;
        if (threaded) contextHeld = framework_wait_for(&wk.context_lock, 1000000000L);
        handBack();
        if (collectProbe) collectProbe(collectProbeContext, j, d.slot);
        head_level.store(d.block_n == d.main_n ? 1.0f : 0.99f,
                         std::memory_order_relaxed);
        LevelWatches(d);
        // Display delays of the histories: the block's overlap (and a codec's delay while the
        // chain runs one) at the block rate, as the chain run left them with the finished block
        // (the worker rewrites its contexts for the next block meanwhile).
        const float blockRate = d.block_rate >= 1.0f ? d.block_rate : 1.0f;
        const float overlap = d.block_overlap > 0 ? float(d.block_overlap) : 0.0f;
        const float codec = codec_delay.load(std::memory_order_relaxed);
        inputDelay = (codec + overlap) / blockRate;
        outputDelay = (codec + 0.5f * overlap) / blockRate;
        bool powerRan = false;
        const bool ring0 = ring_context_of_[0] != nullptr;
        if (ring0) RingZeroServices(wk, d, powerRan);
        OutputServices(wk, d, ring0, powerRan);
    } catch (...) {
        handBack();
        if (contextHeld) wk.context_lock.Post();
        if (locked) collect_lock_.unlock();
        throw;
    }
    if (contextHeld) wk.context_lock.Post();
    if (locked) collect_lock_.unlock();
    if (history) {
        if (analysis) history->SetDelays(inputDelay, outputDelay);
        history->Update(d.slot);
    }
    // The chain's own taps are published with the history, so all displays show one instant.
    if (ProcessingChain* c = chain.load(std::memory_order_acquire)) {
        if (c->inputHistory) c->inputHistory->Publish(d.slot);
        if (c->clipIndicatorHistory) c->clipIndicatorHistory->Publish(d.slot);
    }
    timespec ended{};
    clock_gettime(CLOCK_MONOTONIC, &ended);
    collect_ns_total.fetch_add(int64_t(ended.tv_sec - began.tv_sec) * 1000000000 + (ended.tv_nsec - began.tv_nsec),
                               std::memory_order_relaxed);
    blocks_collected.fetch_add(1, std::memory_order_acq_rel);
}

Framework::CollectServicesOwner::CollectServicesOwner() : services(new CollectServices()) {
    // Without it the framework cannot run (the allocation has printed its message).
    if (!services) std::exit(1);
}

Framework::CollectServicesOwner::~CollectServicesOwner() { delete services; }

namespace {

// Appends count samples of a plane to a history ring (four times oversampled when the ring's
// factor is 2 or more), marks the ring for the block's slot and wakes its waiting readers.
void append_stream(OldSamples* ring, const float* samples, int count, int slot) {
    if (ring) ring->Append(samples, count, slot);
}

// Copies count frames of an interleaved ring from start on (wrapping) into two planes, scaled.
int take_frames(const float* ring, int start, int count, float g, float* left, float* right) {
    if (!ring) return 0;
    if (count > kMainPlaneFrames) count = kMainPlaneFrames;
    if (count < 0) count = 0;
    int pos = start;
    for (int i = 0; i < count; ++i) {
        left[i] = ring[2 * size_t(pos)] * g;
        right[i] = ring[2 * size_t(pos) + 1] * g;
        if (++pos >= kMainRingFrames) pos = 0;
    }
    return count;
}

float rate_of(const ChainContext* ctx) {
    const float r = ctx ? ctx->sampleRate : 1.0f;
    return r >= 1.0f ? r : 1.0f;
}

float clamp16(float x) { return x < -32768.0f ? -32768.0f : (x > 32768.0f ? 32768.0f : x); }

}  // namespace

// The provisional tail after the new frames: the ring's frames from start on that later blocks
// will still add to, weighted by the context's tail gains at their place in the frame.
int Framework::CopyTail(const float* ring, int start, int count, const ChainContext* ctx, int hop, float gain,
                        int channels, float* left, float* right) {
    if (!ring || count <= 0) return 0;
    if (hop + count > kMainPlaneFrames) count = kMainPlaneFrames - hop;
    if (count <= 0) return 0;
    const float* tail = ctx && ctx->spectral ? ctx->spectral->tail : nullptr;
    const int cap = ctx && ctx->spectral ? ctx->spectral->capacity : 0;
    int pos = start;
    for (int i = 0; i < count; ++i) {
        const int at = hop + i;
        const float g = gain * (tail && at < cap ? tail[at] : 1.0f);
        float l = ring[2 * size_t(pos)] * g;
        float r = ring[2 * size_t(pos) + 1] * g;
        if (channels == 2) {
            l = clamp16(l);
            r = clamp16(r);
        }
        left[hop + i] = l;
        right[hop + i] = r;
        if (++pos >= kMainRingFrames) pos = 0;
    }
    return count;
}

void Framework::WriteRoute(int slot, const float* planes, int channels, int frames, int total, const float* gains,
                           int offset) {
    if (frames <= 0) return;
    if (routeWriteProbe) routeWriteProbe(routeWriteProbeContext, slot, channels, planes, frames, total, gains, offset);
    InstanceAudioRoute* route = ioSettings ? ioSettings->route : nullptr;
    // The route takes the device manager's mutex itself once its writers have room.
    if (route) route->WriteOutput(slot, channels, planes, frames, total, offset, gains);
}

// Output level watches: the level the device reports (doubled) against each watch's range.
void Framework::LevelWatches(const MainWorker::DoneBlock& d) {
    if (!ioSettings) return;
    CollectServices& sv = Services();
    const int hop = d.ring_n - d.ring_overlap;
    const float dt = float(hop > 0 ? hop : 0) / rate_of(ring_context_of_[2]);
    const bool slot4 = ioSettings->dsoEnabled.load(std::memory_order_relaxed) != 0;
    const bool slot25 = ioSettings->normalOutputEnabled.load(std::memory_order_relaxed) != 0 || ioSettings->streamingEnabled;
    const int io[2] = {0, 4};
    const bool wanted[2] = {slot4, slot25};
    for (int w = 0; w < 2; ++w) {
        if (!wanted[w] || !sv.io.watches[w].on.load(std::memory_order_relaxed)) continue;
        float fill = 0.0f;
        int code = 0;
        const bool answered = io_query_state(ioSettings->status, io[w], 0, fill, code);
        if (!answered || (code != -1 && code != -2)) continue;
        sv.watches[w].Update(sv.io.watches[w], 2.0f * fill, dt);
    }
}

// The services of a block whose transmitter outputs (ring 0) were written: meters, histories, the
// transmitter's tilt correction and the device output of route slot 4.
void Framework::RingZeroServices(MainWorker& wk, const MainWorker::DoneBlock& d, bool& powerRan) {
    if (!metering_planes_) return;
    CollectServices& sv = Services();
    CollectMeters& m = sv.meters;
    CollectIoSettings& io = sv.io;
    const ChainContext* ctx = ring_context_of_[0];
    const float rate = rate_of(ctx);
    const int channels = d.channels < 2 ? d.channels : 2;
    const int slot = d.slot;
    const int n = ring_new_frames_[0] < kMainPlaneFrames ? ring_new_frames_[0] : kMainPlaneFrames;
    const int N = d.ringx_n;
    float* left = metering_planes_;
    float* right = metering_planes_ + kMainPlaneFrames;
    const bool slot4 = ioSettings && ioSettings->dsoEnabled.load(std::memory_order_relaxed) != 0;
    const bool whole = io.whole_frame.load(std::memory_order_relaxed) != 0;
    // 1. The new frames of ring 0 and, for a whole-frame device output, the provisional tail.
    take_frames(output_ring_[0], wk.collect_positions[0], n, 1.0f, left, right);
    int tail = 0;
    if (slot4 && whole) {
        int pos = wk.collect_positions[0] + n;
        if (pos >= kMainRingFrames) pos -= kMainRingFrames;
        tail = CopyTail(output_ring_[0], pos, N - n, ctx, n, 1.0f, d.channels, left, right);
    }
    // 1.1 The BS.412 power meter takes every new pair of the transmitter output, at its rate.
    if (ProcessingChain* c = chain.load(std::memory_order_acquire); c && c->blocks.bs412 && c->blocks.bs412->settings && channels > 0) {
        BS412* bs = c->blocks.bs412;
        bs->settings->sample_rate.store(rate, std::memory_order_relaxed);
        const float* r = channels > 1 ? right : left;
        for (int i = 0; i < n; ++i) bs->AddSample(left[i], r[i]);
    }
    // 2. The per-channel histories.
    for (int c = 0; c < channels; ++c) append_stream(channel_history[c], c == 0 ? left : right, n, slot);
    // 3. The loudness meter.
    if (loudness && m.loudness_on.load(std::memory_order_relaxed))
        loudness->AddSamplesResampled(int(rate), d.channels, n, metering_planes_);
    // 4. The metering history.
    append_stream(m.metering_history, left, n, slot);
    // 5. The RF analyser, which only feeds the RF display: while none reads it (no window on
    // its page, no web or JSON client asking for it), it does not run.
    if (m.rf && m.rf_on.load(std::memory_order_relaxed) && m.rf->watch.Watched())
        for (int i = 0; i < n; ++i) m.rf->AddSample(left[i]);
    // 6. Level metering (under the external-meter condition from the transmitter audio later).
    const bool M = m.level_metering.load(std::memory_order_relaxed) != 0;
    const bool P = m.power_on.load(std::memory_order_relaxed) != 0;
    if (!m.external_meter.load(std::memory_order_relaxed)) {
        if (!M) {
            m.power_mode.store(P ? 1 : 0, std::memory_order_relaxed);
            if (m.metering) m.metering->Clear();
        }
        if (P && M && !m.power_mode.load(std::memory_order_relaxed)) {
            sv.power.Add(left, n, rate);
            powerRan = true;
        }
        if (P && !powerRan && m.stereo)
            for (int i = 0; i < n; ++i) level_meter_add_stereo(m.stereo, left[i], channels > 1 ? right[i] : left[i]);
        if (M && m.metering) {
            // The meter's window is sized from the rate of the samples it is given.
            m.metering->meter_rate = rate;
            for (int i = 0; i < n; ++i) m.metering->AddSample(left[i]);
        }
    }
    // 7.1 From the third marked block of a worker in a row, ring 1 (the tilt-corrected or
    // calibrated transmitter output) takes the place of ring 0's audio.
    if (d.tilt && wk.mark_run == 2) {
        take_frames(output_ring_[1], wk.collect_positions[0], n, 1.0f, left, right);
    } else if (d.tilt) {
        ++wk.mark_run;
    } else {
        wk.mark_run = 0;
    }
    // 7.2 The transmitter's tilt correction, with the histories before and after it.
    if (tilt_switch.load(std::memory_order_relaxed) && m.tilt) {
        Tilt* t = m.tilt;
        t->sampleRate = rate;
        t->Update();
        const float g = m.history_gain.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) {
            if (m.pre_tilt_history) m.pre_tilt_history->Push(left[i] * g);
            left[i] = t->ProcessSample(0, left[i]);
            if (m.post_tilt_history) m.post_tilt_history->Push(left[i] * g);
        }
        if (m.pre_tilt_history) m.pre_tilt_history->MarkBlock(slot);
        if (m.post_tilt_history) m.post_tilt_history->MarkBlock(slot);
        if (channels > 1)
            for (int i = 0; i < n; ++i) right[i] = t->ProcessSample(1, right[i]);
    }
    // 8. The device output (route slot 4).
    if (!slot4 || io.output_hold.load(std::memory_order_relaxed)) return;
    CollectRouteSettings& rs = io.routes[4];
    const int dc = io.delay_channel.load(std::memory_order_relaxed);
    if (io.delay_on.load(std::memory_order_relaxed) && dc >= 0 && dc < channels)
        sv.delay.Process(dc == 0 ? left : right, n, io.delay.load(std::memory_order_relaxed),
                         io.polarity.load(std::memory_order_relaxed) != 0);
    route_fade_in(sv.fades[4], rs.fade_step.load(std::memory_order_relaxed), metering_planes_, kMainPlaneFrames, 2, n,
                  tail);
    if (sv.fades[4].gain > 0.1f) io.muted.store(0, std::memory_order_relaxed);
    int dd = 0;
    if (io.decimate.load(std::memory_order_relaxed)) {
        dd = wk.contexts[4].fftOrder - wk.contexts[2].fftOrder;
        dd = dd < 0 ? 0 : (dd > 2 ? 2 : dd);
        decimate_planes(metering_planes_, kMainPlaneFrames, channels, n + tail, dd);
    }
    const float gains[2] = {rs.gain.load(std::memory_order_relaxed),
                            rs.separate_gain.load(std::memory_order_relaxed) ? rs.second_gain.load(std::memory_order_relaxed)
                                                                              : rs.gain.load(std::memory_order_relaxed)};
    const int offset = int(float(io.offset_count.load(std::memory_order_relaxed)) *
                           io.offset_factor.load(std::memory_order_relaxed));
    WriteRoute(4, metering_planes_, d.channels, n >> dd, (n + tail) >> dd, gains, (ring_new_frames_[0] + offset) >> dd);
}

// The block's output audio for the histories and the normal output routes: what the feed plays
// (ring 3 times the output gain) or, while the feed does not play the processed stream, the
// unprocessed input; then the transmitter audio of ring 2 for its meters and histories.
void Framework::OutputServices(MainWorker& wk, const MainWorker::DoneBlock& d, bool ring0Written, bool powerRan) {
    if (!metering_planes_) return;
    CollectServices& sv = Services();
    CollectMeters& m = sv.meters;
    CollectIoSettings& io = sv.io;
    const int channels = d.channels;
    const int slot = d.slot;
    const float gain = output_gain.load(std::memory_order_relaxed);
    float* left = metering_planes_;
    float* right = metering_planes_ + kMainPlaneFrames;
    const bool slot2 = ioSettings && ioSettings->normalOutputEnabled.load(std::memory_order_relaxed) != 0 &&
                       !io.slot2_reserved.load(std::memory_order_relaxed);
    const bool slot5 = ioSettings && ioSettings->streamingEnabled;
    int n, tail = 0;
    if (output_mode.load(std::memory_order_relaxed) == 2) {
        n = take_frames(output_ring_[3], wk.collect_positions[3], ring_new_frames_[3], gain, left, right);
        if ((slot2 || slot5) && io.whole_frame.load(std::memory_order_relaxed)) {
            int pos = wk.collect_positions[3] + n;
            if (pos >= kMainRingFrames) pos -= kMainRingFrames;
            tail = CopyTail(output_ring_[3], pos, d.ring_n - n, ring_context_of_[3], n, gain, channels, left, right);
        }
    } else {
        n = take_frames(input_ring_, d.block_start, ring_new_frames_[2], gain, left, right);
    }
    const int ch2 = channels < 2 ? channels : 2;
    for (int c = 0; c < ch2; ++c) {
        append_stream(output_history[c], c == 0 ? left : right, n, slot);
        if (!ring0Written) append_stream(channel_history[c], c == 0 ? left : right, n, slot);
    }
    if (!ring0Written && loudness && m.loudness_on.load(std::memory_order_relaxed))
        loudness->AddSamplesResampled(int(rate_of(ring_context_of_[2])), channels, n, metering_planes_);
    // Route slots 2 and 5 (the normal outputs), each with its own fade-in and gain pair, the
    // ring's new-frame count ahead.
    if (!io.output_hold.load(std::memory_order_relaxed)) {
        for (int s : {2, 5}) {
            if (s == 2 ? !slot2 : !slot5) continue;
            CollectRouteSettings& rs = io.routes[s];
            // A route still fading in gets its own copy: the other route and the histories
            // below take the audio unfaded.
            const float* planes = metering_planes_;
            RouteFade& fade = sv.fades[s];
            if (fade.gain < 1.0f || fade.restart.load(std::memory_order_relaxed)) {
                float* copy = sv.route_planes;
                for (int c = 0; c < 2; ++c)
                    std::memcpy(copy + c * kMainPlaneFrames, metering_planes_ + c * kMainPlaneFrames,
                                sizeof(float) * size_t(n + tail));
                route_fade_in(fade, rs.fade_step.load(std::memory_order_relaxed), copy, kMainPlaneFrames, 2, n, tail);
                planes = copy;
            }
            const float g1 = rs.gain.load(std::memory_order_relaxed);
            const float gains[2] = {g1, rs.separate_gain.load(std::memory_order_relaxed)
                                            ? rs.second_gain.load(std::memory_order_relaxed)
                                            : g1};
            WriteRoute(s, planes, ch2, n, n + tail, gains, ring_new_frames_[2]);
        }
    }
    // The transmitter audio at the ring rate, for the meters left to it and its histories.
    n = take_frames(output_ring_[2], wk.collect_positions[2], ring_new_frames_[2], 1.0f, left, right);
    const bool X = m.external_meter.load(std::memory_order_relaxed) != 0;
    const bool P = m.power_on.load(std::memory_order_relaxed) != 0;
    const bool M = m.level_metering.load(std::memory_order_relaxed) != 0;
    if (P && !powerRan && (X || !ring0Written) && m.stereo)
        for (int i = 0; i < n; ++i) level_meter_add_stereo(m.stereo, left[i], channels > 1 ? right[i] : left[i]);
    if (M && X && m.metering) {
        m.metering->meter_rate = rate_of(ring_context_of_[2]);
        for (int i = 0; i < n; ++i) m.metering->AddSample(left[i]);
    }
    for (int c = 0; c < ch2; ++c) append_stream(transmitter_history[c], c == 0 ? left : right, n, slot);
}
