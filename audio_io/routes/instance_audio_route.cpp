/*
 * Carries audio between the sound devices and the engine for one instance, over a table of slots
 * in which 0 and 1 are inputs and the rest outputs. ExchangeAudio is the input pass: it applies
 * changed selections, settles on a frame count that both inputs can supply, reads and shapes that
 * many frames and queues them for the engine; WriteOutput takes finished audio to an output slot.
 * The overseer steps at the end bind and release devices through pending flags and a request
 * counter on each target. Setup has to run first, as it creates the slot objects.
 */
#include "audio_io/routes/instance_audio_route.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio_io/routes/audio_route_client.h"
#include "audio_io/routes/device_selection.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/sc_clock.h"
#include "dsp/resampler/rate_follower.h"
#include "platform/published_record.h"

int route_slot_for_io(int io) { return (io < 0 || io > 5) ? -1 : kIoToRouteSlot[io]; }

namespace {
bool has_status(const SubtargetBase& t) { return sc_has_text(t.statusText) || t.DeviceHasStatus(); }
// FollowClocks sets followers just on devices that pass this test: open, started, without an error
// text and not busy.
bool usable_device(SCDeviceBase* d) {
    return d && d->open.old_ && d->started.old_ && !sc_has_text(d->statusText) && !d->IsBusy();
}
}  // namespace

InstanceAudioRoute::InstanceAudioRoute(int instanceNumber) : instance(instanceNumber), instanceCopy(instanceNumber) {}

InstanceAudioRoute::~InstanceAudioRoute() { Destroy(); }

EngineAudioIo* InstanceAudioRoute::Engine() {
    AudioRouteClient* app = application2;
    return app ? app->Engine() : nullptr;
}

SCCombiner* InstanceAudioRoute::Combiner(int slot) {
    return (slot >= 0 && slot < 2 && slots[slot].object) ? slots[slot].object->AsCombiner() : nullptr;
}

SCSplitter* InstanceAudioRoute::Splitter(int slot) {
    return (slot >= 2 && slot < kScRouteSlots && slots[slot].object) ? slots[slot].object->AsSplitter() : nullptr;
}

SubtargetBase* InstanceAudioRoute::Subtarget(int slot, int target) {
    if (slot < 0 || slot >= kScRouteSlots || target < 0 || target >= kScSubtargets || !slots[slot].object) return nullptr;
    return &slots[slot].object->Subtarget(target);
}

SubtargetBase* InstanceAudioRoute::SubtargetForIo(int io, int target) { return Subtarget(route_slot_for_io(io), target); }

RouteSlot* InstanceAudioRoute::SlotForIo(int io) {
    int s = route_slot_for_io(io);
    return s < 0 ? nullptr : &slots[s];
}

// Builds the route's start state and announces it step by step: the client pointers are cleared
// first and stored again when every slot has its object, and Ready comes last, after the silent
// preroll. A call without a client stops at the bare slots and is Ready at once.
void InstanceAudioRoute::Setup(AudioRouteClient* app, int startFlag, void* startData) {
    application.store(nullptr);
    application2 = nullptr;
    resyncRequest.store(false);
    routeSelA.Init(-1);
    routeSelB.Init(-1);
    resyncPending.store(false);
    drainRequest.store(false);
    deviceChange.store(false);
    audioExchanged.store(false);
    prerollDone = false;
    state.store(InstanceRouteState::Created);
    for (int s = 0; s < kScRouteSlots; ++s) {
        RouteSlot& slot = slots[s];
        slot.changed.store(false);
        slot.ready.store(false);
        slot.firstDevice = nullptr;
        slot.firstChannels[0] = slot.firstChannels[1] = -1;
        if (!slot.object) {
            if (s < 2)
                slot.object = new SCCombiner(s);
            else
                slot.object = new SCSplitter(s);
        }
    }
    application.store(app);
    application2 = app;
    if (!app) {
        state.store(InstanceRouteState::Ready);
        return;
    }
    app->SetRoute(this);
    EngineAudioIo* eng = app->Engine();
    if (eng) {
        eng->io.status.route.store(this);
        eng->io.route = this;
    }
    app->Start(startFlag, startData);
    const int rate = eng ? eng->sampleRate.load() : 48000;
    app->PlanSampleRates(rate);
    if (eng) eng->soundIoStarted.store(true);

    static const float silence[2 * 4096] = {};
    const int mult = rate <= 48000 ? 1 : (rate <= 96000 ? 2 : 4);
    // The preroll grows with the rate so that it lasts about as long: a step of 4096 with a
    // pipeline factor of 1 gives 1 block at 48000, 2 at 96000 and 4 at 192000. The division rounds
    // down, so less than 4096 samples give no block.
    const int blocks = eng ? mult * eng->mainStepLength * eng->pipelineFactor / 4096 : 0;
    for (int b = 0; b < blocks; ++b) {
        app->AddPendingSamples(4096, false, false);
        app->Modify_samples(instance, silence, nullptr, 4096, 32, 2, rate, nullptr, 0, 0);
    }
    if (eng && eng->io.lqllEnabled.load(std::memory_order_relaxed)) {
        const int n = eng->lowLatencyFrames * 256;
        app->AddPendingSamples(n, false, true);
        for (int k = 0; k < n; ++k) app->ProcessLowLatency(k == 0, rate);
    }
    prerollDone = true;
    state.store(InstanceRouteState::Ready);
}

// Buffers go first, while the splitters that free them still exist. The slot pointers are cleared,
// so the destructor can run after an explicit Destroy.
void InstanceAudioRoute::Destroy() {
    ReleaseOutputBuffers(true);
    for (int s = kScRouteSlots - 1; s >= 0; --s) {
        delete slots[s].object;
        slots[s].object = nullptr;
    }
}

// Puts the selections back to none: old_ is the applied half and new_ the requested half. Clearing
// just the applied half keeps what was asked for, so the route can be set up again from the
// requests; it also flags each slot as changed, which makes RestartChangedOutputs rebuild the
// outputs on the next pass.
void InstanceAudioRoute::ResetRoutes(bool applied, bool requested) {
    resyncRequest.store(false);
    resyncPending.store(false);
    drainRequest.store(false);
    for (RouteSlot& slot : slots) {
        if (applied) {
            if (slot.object) slot.object->ResetBuffers(true, false);
            slot.selA.old_ = slot.selB.old_ = slot.selC.old_ = slot.selD.old_ = -1;
            slot.enabled.old_ = false;
            slot.selLatency.old_ = -1.0f;
            slot.selKind.old_ = SC_DEVICE_PORTAUDIO;
            slot.changed.store(true);
        }
        if (requested) {
            if (slot.object) slot.object->ResetBuffers(false, true);
            slot.selA.new_ = slot.selB.new_ = slot.selC.new_ = slot.selD.new_ = -1;
            slot.enabled.new_ = false;
            slot.selLatency.new_ = -1.0f;
            slot.selKind.new_ = SC_DEVICE_PORTAUDIO;
        }
    }
    if (applied) {
        routeSelA.old_ = -1;
        routeSelB.old_ = 0;
    }
    if (requested) {
        routeSelA.new_ = -1;
        routeSelB.new_ = 0;
    }
}

// Brings requested selections into force in one of two ways. While no target has a request under
// way, the devices are refreshed from the engine's choices and the channels set up anew; otherwise
// just the selections already asked for are carried over, so that a running request is not
// disturbed. A route that is stopping takes on no new devices or input links.
void InstanceAudioRoute::ApplyRouteChanges() {
    bool idle = true;
    for (RouteSlot& slot : slots)
        if (slot.object && !slot.object->RequestsIdle()) idle = false;
    const InstanceRouteState st = state.load();
    const bool stopping = st == InstanceRouteState::StopRequested || st == InstanceRouteState::Disabling;
    EngineAudioIo* eng = Engine();
    if (idle) {
        bool change = false;
        if (!stopping && eng) {
            change = refresh_route_devices(*this, *eng);
            if (change) {
                // A refresh counts as a change of the route just when its own selection moved;
                // accepting both values keeps the next pass from reporting it again.
                if (routeSelA.Changed() || routeSelB.Changed()) {
                    routeSelA.Accept();
                    routeSelB.Accept();
                } else {
                    change = false;
                }
            }
        }
        for (RouteSlot& slot : slots)
            if (slot.object && slot.object->ApplyChannelConfig(change)) slot.usable.store(false);
        if (!stopping) ApplyInputLinks();
    } else {
        for (RouteSlot& slot : slots) {
            if (!slot.object) continue;
            slot.object->ApplyPendingSelections();
            slot.selA.old_ = slot.selA.new_;
            slot.selB.old_ = slot.selB.new_;
            slot.selKind.old_ = slot.selKind.new_;
            slot.selLatency.old_ = slot.selLatency.new_;
            // The slot follows what its first target has really taken on, not what was requested
            // for the slot.
            slot.enabled.old_ = slot.object->Subtarget(0).enabled.old_;
        }
        if (!stopping) ApplyInputLinks();
    }
    for (RouteSlot& slot : slots) {
        if (!slot.object || !slot.enabled.old_) continue;
        if (!slot.object->Subtarget(0).active.load())
            slot.usable.store(slot.object->CheckReadiness(*this));
        else
            slot.usable.store(true);
    }
    UpdateOutputTargets();
}

void InstanceAudioRoute::UpdateOutputTargets() {
    for (int s = 2; s < kScRouteSlots; ++s)
        if (slots[s].object) slots[s].object->UpdateTargets();
    ReleaseOutputBuffers(false);
}

void InstanceAudioRoute::ReleaseOutputBuffers(bool all) {
    for (int s = 2; s < kScRouteSlots; ++s)
        if (SCSplitter* sp = Splitter(s)) sp->FreeBuffers(all);
}

// Gives the frames both inputs can supply together, 0 when there is nothing to read. With 1024 and
// 960 waiting the pass gets 960; with Input at -1, Input 2 alone decides. The quantum matters to
// the warning tone, whose frames come in multiples of the Normal output's callback size, at most
// 2048, or 512 when that is unknown.
int InstanceAudioRoute::AvailableFrames(bool timed) {
    int quantum = 512;
    SubtargetBase* normal = Subtarget(2, 0);
    if (normal && normal->device && !timed) quantum = std::min(std::max(normal->device->callbackFrames.load(), 0), 2048);
    if (quantum <= 0) quantum = 512;
    SCCombiner* c0 = Combiner(0);
    SCCombiner* c1 = Combiner(1);
    const int a = c0 ? c0->AvailableFrames(timed, *this, quantum) : -1;
    const int b = c1 ? c1->AvailableFrames(timed, *this, quantum) : -1;
    int r;
    if (a < 0)
        r = std::max(b, 0);
    else
        r = b >= 0 ? std::min(a, b) : a;
    return std::max(r, 0);
}

void InstanceAudioRoute::RealignInputs() {
    for (int s = 0; s < 2; ++s) {
        SubtargetBase* t = Subtarget(s, 0);
        if (t && t->device)
            if (SCInputDevice* in = t->device->AsInputDevice()) in->RestartReading(instance);
    }
}

void InstanceAudioRoute::RestartChangedOutputs(bool all) {
    EngineAudioIo* eng = Engine();
    for (int s = 2; s < kScRouteSlots; ++s) {
        if (!slots[s].object) continue;
        // The flag is taken before all is looked at, so a full restart uses up the pending changes
        // too and they do not cause a second one.
        if (slots[s].changed.exchange(false) || all) {
            if (eng) io_reset_statistics(eng->io.status, kRouteSlotToIo[s], true);
            if (SCSplitter* sp = Splitter(s)) sp->MarkAllForRebuild();
        }
    }
}

void InstanceAudioRoute::RebuildEnabledOutputs() {
    for (int s = 2; s < kScRouteSlots; ++s)
        if (slots[s].enabled.new_)
            if (SCSplitter* sp = Splitter(s)) sp->MarkAllForRebuild();
}

// A new device on an input asks for a resync of the whole route; on an output it just rebuilds the
// targets that use this device.
void InstanceAudioRoute::AddDevice(SCDeviceBase* device) {
    for (int s = 0; s < kScRouteSlots; ++s) {
        if (!slots[s].object || !slots[s].object->UsesDevice(device)) continue;
        if (s < 2)
            resyncRequest.store(true);
        else
            Splitter(s)->MarkDeviceForRebuild(device);
    }
}

void InstanceAudioRoute::RemoveDevice(SCDeviceBase* device) {
    for (int s = 0; s < kScRouteSlots; ++s) {
        if (!slots[s].object) continue;
        // Detaching comes first in the condition because outputs must let go of the device as
        // well; just the inputs ask for a resync.
        if (slots[s].object->DetachDevice(device) && s < 2) resyncRequest.store(true);
    }
}

// Sends finished audio to one output slot; false when the slot is not an output or has no object.
// Writers are paced before the device mutex is taken, so that any waiting there does not stall the
// other users of the mutex.
bool InstanceAudioRoute::WriteOutput(int slot, int channels, const float* data, int frames, int lookAheadFrames,
                                     int offset, const float* gains) {
    SCSplitter* sp = Splitter(slot);
    if (!sp) return false;
    static const float unity[2] = {1.0f, 1.0f};
    sp->PaceWriters(frames);
    OutputWriteTrouble trouble;
    bool written;
    {
        std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().DeviceMutex());
        written = sp->WriteSamples(instance, slot, channels, data, frames, lookAheadFrames, gains ? gains : unity, offset,
                                   false, &trouble);
    }
    // The output's status shows that it ran dry or dropped frames until the output restarts (the
    // splitter above is only found for a slot of the table).
    EngineAudioIo* eng = (trouble.underflow || trouble.overflow) ? Engine() : nullptr;
    if (eng) {
        const int io = kRouteSlotToIo[slot];
        if (trouble.underflow) eng->io.status.underflow[io].store(true, std::memory_order_relaxed);
        if (trouble.overflow) eng->io.status.overflow[io].store(true, std::memory_order_relaxed);
    }
    return written;
}

// Polls without a time limit, so another thread has to bring the state to Disabled; calling it
// from that thread would hang.
void InstanceAudioRoute::WaitDisabled() {
    while (state.load() != InstanceRouteState::Disabled) sc_sleep_ms(10);
}

// ---------------------------------------------------------------------------------------------
// Exchange pass

void InstanceAudioRoute::ExchangeAudio() {
    ApplyRouteChanges();
    for (RouteSlot& slot : slots) {
        bool ready = false;
        if (slot.object && slot.enabled.old_) {
            ready = slot.object->IsReadyForExchange();
            if (ready) {
                SubtargetBase& t0 = slot.object->Subtarget(0);
                slot.firstDevice = t0.device;
                slot.deviceIsJack = t0.deviceType.old_ == SC_DEVICE_JACK;
                slot.firstChannels[0] = t0.channelA.old_;
                slot.firstChannels[1] = t0.channelB.old_;
            }
        }
        slot.ready.store(ready);
    }
    AudioRouteClient* app = application2;
    EngineAudioIo* eng = Engine();
    SoundCardManager& m = SoundCardManager::Instance();

    // This mutex covers the rest of the pass. The device mutex is held for short stretches, so
    // that callbacks can run while the audio is copied and queued.
    std::unique_lock<std::recursive_mutex> exchange(m.ExchangeMutex());
    bool drained = false;
    // Drain before the device mutex: waiting for the workers must never hold up the callbacks
    // or the collect threads.
    if (drainRequest.load() && app) {
        int64_t mainCount = 0, lowCount = 0;
        if (app->TakeQueuedCounts(mainCount, lowCount)) {
            // The drain covers a resync asked for in the meantime, so both requests are cleared.
            // Once the workers are done, ResyncAfterDrop gets the counts taken from the queue, and
            // drained makes every output restart below.
            drainRequest.store(false);
            resyncRequest.store(false);
            app->WaitForProcessing();
            app->ResyncAfterDrop(mainCount, lowCount);
            drained = true;
        }
    }
    std::unique_lock<std::recursive_mutex> device(m.DeviceMutex());
    // Before the first exchange no input has been queued that could need a resync, so an early
    // request is used up without effect.
    if (resyncRequest.exchange(false) && audioExchanged.load(std::memory_order_relaxed)) resyncPending.store(true);
    if (eng) FollowClocks(eng);
    int count = AvailableFrames(false);
    RestartChangedOutputs(drained);
    if (count <= 0) return;
    // A resync takes two passes: it becomes pending when seen, turns into a drain request here
    // once there are frames, and is left for the next pass to act on.
    drainRequest.store(resyncPending.load());
    resyncPending.store(false);
    // What exceeds the limit of one pass stays in the rings, and the flag says that another pass
    // has work.
    if (count > kMaxPassFrames) {
        m.SetMoreInputPending();
        count = kMaxPassFrames;
    }
    for (int s = 0; s < 2; ++s) {
        if (!slots[s].object) continue;
        for (int i = 0; i < kScSubtargets; ++i) {
            SubtargetBase& t = slots[s].object->Subtarget(i);
            if (!t.device) continue;
            if (SCInputDevice* in = t.device->AsInputDevice()) in->SetReadCount(instance, s, i, count);
        }
    }
    SCCombiner* c0 = Combiner(0);
    SCCombiner* c1 = Combiner(1);
    if (c0) c0->Advance(true, instance, count);
    if (c1) c1->Advance(true, instance, count);
    audioExchanged.store(true, std::memory_order_relaxed);
    if (app) {
        app->AddPendingSamples(count, false, false);
        if (eng && eng->io.lowLatencyActive) app->AddPendingSamples(count, false, true);
    }
    // The copying below works from the links' own read positions, which stay put until the last
    // Advance, so it can run without the device mutex.
    device.unlock();

    if (app && eng && !app->QuitRequested()) {
        if (c0) {
            c0->Target(0).gains[0] = eng->inputGainL;
            c0->Target(0).gains[1] = eng->inputGainR;
            if (!c0->Read(*this, count, 2, inputBuffer)) slots[0].usable.store(false);
        }
        // When Input 2 is added to Input or is its backup, Input's Read already pulls it in.
        // Reading it again would push the same frames through its follower's resampler twice, so
        // the separate buffer gets silence.
        if (!linkAdd && !linkBackup && slots[1].enabled.old_ && c1) {
            if (!c1->Read(*this, count, 2, input2Buffer)) slots[1].usable.store(false);
        } else {
            std::memset(input2Buffer, 0, sizeof(float) * 2 * static_cast<size_t>(count));
        }
        float* b = inputBuffer;
        // 1 puts the left channel on both sides, 2 the right one, 3 the mean of the two (1000 and
        // 3000 become 2000), and 1000 swaps the sides; other values leave the samples alone.
        switch (eng->selectDifferentChannels) {
            case 1:
                for (int i = 0; i < count; ++i) b[2 * i + 1] = b[2 * i];
                break;
            case 2:
                for (int i = 0; i < count; ++i) b[2 * i] = b[2 * i + 1];
                break;
            case 3:
                for (int i = 0; i < count; ++i) b[2 * i] = b[2 * i + 1] = (b[2 * i] + b[2 * i + 1]) * 0.5f;
                break;
            case 1000:
                for (int i = 0; i < count; ++i) std::swap(b[2 * i], b[2 * i + 1]);
                break;
            default:
                break;
        }
        IoSettings& io = eng->io;
        if (io.input2Active && c1) c1->Target(0).gains[0] = c1->Target(0).gains[1] = eng->input2Gain;
        const bool switched = c0 && c0->switchedToBackup.load();
        // As a backup, Input 2 is shown in use while it has replaced Input; added, both are in
        // use; otherwise just Input counts, even if Input 2 feeds the engine separately.
        if (io.input2Active && eng->input2AddToInput1 && eng->input2AsBackup) {
            io.status.inputUsed.store(!switched);
            io.status.input2Used.store(switched);
        } else if (io.input2Active && eng->input2AddToInput1) {
            io.status.inputUsed.store(true);
            io.status.input2Used.store(true);
        } else {
            io.status.inputUsed.store(true);
            io.status.input2Used.store(false);
        }
        eng->inputAlert.store(linkBackup && switched);
        InputLatencyWatchdog(eng, count);
        Input2BacklogWatchdog(eng);
        update_route_sample_rate(app);
        const float* second = (io.input2Enabled.load(std::memory_order_relaxed) && io.input2Active && !eng->input2AddToInput1) ? input2Buffer : nullptr;
        app->QueueInputAudio(inputBuffer, count, 2, eng->sampleRate, second, io.lowLatencyActive);
    }
    // Finishing moves the free-run clock, which callbacks aligning a stream read under the device
    // mutex: take it for this short step.
    std::lock_guard<std::recursive_mutex> finish(m.DeviceMutex());
    if (c0) c0->Advance(false, instance, count);
    if (c1) c1->Advance(false, instance, count);
}

// Asks for a restart when Input falls too far behind. The fill is turned into seconds of latency,
// L; a full buffer, or an L beyond the buffer, 0.03 s and the outputs' allowance, asks at once,
// while a smaller excess is timed against excessLimit.
void InstanceAudioRoute::InputLatencyWatchdog(EngineAudioIo* eng, int count) {
    IoSettings& io = eng->io;
    float f = 0.0f;
    int code = -5;
    if (!io_input_fill(io.status, 2, f, code)) return;
    const float bufLen = io.inputBufferSeconds;
    const float L = f * bufLen;
    if (f >= 1.0f) io.status.restartRequest.store(true);
    const float E = L - (bufLen + 0.03f);
    if (E > 0.0f) {
        float allowance = 0.0f;
        if (io.dsoEnabled.load(std::memory_order_relaxed)) allowance = std::max(allowance, io.fmExtraLatency);
        // The outputs run side by side, so the larger extra latency counts and not the sum.
        if (io.normalOutputEnabled.load(std::memory_order_relaxed)) allowance = std::max(allowance, io.normalExtraLatency);
        if (L > bufLen + 0.03f + allowance) {
            eng->excessTimer = 0.0f;
            lowestExcess = 0.0f;
            io.status.restartRequest.store(true);
        } else if (E < lowestExcess * 0.5f) {
            eng->excessTimer = 0.0f;
            lowestExcess = E;
        } else {
            // Time is counted in audio: 4096 frames at 48000 add 0.085 s, so the default limit of
            // 30 s is passed on the 352nd such pass.
            eng->excessTimer += static_cast<float>(count) / static_cast<float>(std::max(eng->sampleRate.load(), 1));
            if (eng->excessTimer > eng->excessLimit) {
                eng->excessTimer = 0.0f;
                lowestExcess = 0.0f;
                io.status.restartRequest.store(true);
            }
        }
    } else {
        eng->excessTimer = 0.0f;
    }
}

// Input 2 on a device of its own runs on that device's clock. Its rate follower resamples it to
// the output's clock; without one (synchronisation off, or clocks the route takes for the same)
// the two inputs' cards drift apart, and since every pass reads as many frames of both, the
// faster one's backlog grows. Once it holds more than the input buffer (and the allowance of the
// latency watchdog), or half its device's ring, its reading is realigned to the newest frames:
// the offset between the two inputs stays below one input buffer, at the cost of one step.
void InstanceAudioRoute::Input2BacklogWatchdog(EngineAudioIo* eng) {
    SubtargetBase* second = Subtarget(1, 0);
    SubtargetBase* first = Subtarget(0, 0);
    if (!slots[1].enabled.old_ || !slots[1].ready.load() || !second || !second->device) return;
    // Two inputs on one device share its clock and cannot drift apart.
    if (first && first->device == second->device) return;
    SCInputDevice* in = second->device->AsInputDevice();
    // A follower holds the backlog at its own target.
    if (!in || in->Link(instance, 1, 0).rateFollow.load(std::memory_order_relaxed)) return;
    float ringSeconds = 0.0f, waiting = 0.0f;
    if (!in->GetBufferSeconds(instance, false, 1, ringSeconds, waiting)) return;
    // Never later than half the device's ring: a backlog that went round it would read frames
    // the card has written over.
    if (waiting <= std::min(eng->io.inputBufferSeconds + 0.03f, 0.5f * ringSeconds)) return;
    in->RestartReading(instance);
    input2Realigns.fetch_add(1, std::memory_order_relaxed);
}

// Picks one output as the clock reference and sets the usable targets' followers against it, then
// shows the result to the settings side. ExchangeAudio calls it with the device mutex held.
void InstanceAudioRoute::FollowClocks(EngineAudioIo* eng) {
    // The settings part of each record (every field before the measured figures), when a whole
    // copy can be had; the slot keeps its last one otherwise.
    for (int s = 0; s < 3; ++s) {
        // Starting from the slot's copy keeps its measured figures, as just the bytes before them
        // are overwritten.
        RateFollowerParams fresh = slots[s].followerParams;
        if (read_published_record(&eng->followers[s], &fresh, offsetof(RateFollowerParams, measured),
                                  eng->followerSequence.value))
            slots[s].followerParams = fresh;
    }
    // These slots have no settings record in the engine; mode 2 is neither of the following modes,
    // so their followers stay off.
    for (int s = 3; s < kScRouteSlots; ++s) slots[s].followerParams.mode = 2;

    auto openOutput = [](SubtargetBase* t) {
        return t && t->device && t->device->AsOutputDevice() && t->device->open.old_;
    };
    // What each of the three followers shows this pass (nothing follows unless set below).
    struct Shown {
        bool following = false;
        bool locked = false;
        float values[FollowerStatus::kValues] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    } shown[3];
    // A route that does not follow in this pass keeps showing its last figures, with following and
    // locked false.
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < FollowerStatus::kValues; ++k)
            shown[s].values[k] = eng->followerStatus[s].values[k].load(std::memory_order_relaxed);

    SubtargetBase* fm = Subtarget(4, 0);
    SubtargetBase* normal = Subtarget(2, 0);
    int ref = -1;
    // An open FM output is preferred as the reference. The Normal output is picked even before it
    // is open, and the test of the reference device below then leaves the followers as they are.
    if (openOutput(fm))
        ref = 4;
    else if (normal && normal->device && normal->device->AsOutputDevice())
        ref = 2;
    if (ref >= 0) {
        bool notMeasuring = false;
        // A negative target latency on an open FM or Normal output holds off the automatic mode 0;
        // mode 1 follows all the same.
        if (openOutput(fm) && Splitter(4)->GetTargetLatency(0) < 0.0f) notMeasuring = true;
        if (openOutput(normal) && Splitter(2)->GetTargetLatency(0) < 0.0f) notMeasuring = true;
        SubtargetBase* rt = Subtarget(ref, 0);
        SCDeviceBase* rd = rt ? static_cast<SCDeviceBase*>(rt->device) : nullptr;
        const int refCh = rt ? static_cast<int>(rt->channelA.old_) : -1;
        if (rd && rd->open.old_ && rd->started.old_ && !sc_has_text(rd->statusText) && refCh >= 0) {
            const double refRatio = rd->GetClockRatio();
            float refBlock = -1.0f, refQueued = -1.0f;
            rd->AsOutputDevice()->GetOutputSeconds(refCh, refBlock, refQueued);
            for (int r = 0; r < kScRouteSlots; ++r) {
                if (!slots[r].object) continue;
                for (int i = 0; i < kScSubtargets; ++i) {
                    SubtargetBase& t = slots[r].object->Subtarget(i);
                    SCDeviceBase* d = t.device;
                    if (!usable_device(d)) continue;
                    if (r == ref && i == 0) {
                        d->ConfigureFollower(instance, r, i, false, 0, 0, 0, 1.0);
                        continue;
                    }
                    bool same = false;
                    // Two JACK targets share the server's clock, and JACK does not match a sound
                    // card's. Between sound cards, a status text on either side counts as the same
                    // clock, which keeps the automatic mode off; else equal device ids mean one
                    // clock, except for the id 0x4d696372. With either slot not enabled the clocks
                    // count as different.
                    if (slots[r].enabled.old_ && slots[ref].enabled.old_) {
                        const bool j1 = t.deviceType.old_ == SC_DEVICE_JACK;
                        const bool j2 = rt->deviceType.old_ == SC_DEVICE_JACK;
                        if (j1 && j2)
                            same = true;
                        else if (j1 != j2)
                            same = false;
                        else if (has_status(t) || has_status(*rt))
                            same = true;
                        else {
                            int idA = d->deviceId;
                            int idB = rd->deviceId;
                            same = idA == idB && idA != 0x4d696372;
                        }
                    }
                    const int mode = slots[r].followerParams.mode;
                    const bool on = mode == 0 ? !(same || notMeasuring) : mode == 1;
                    const double devRatio = d->GetClockRatio();
                    // An unknown ratio, zero or below, gives 1. With the reference at 1.0001 and
                    // the device at 0.9999 the result is about 1.0002.
                    const double ratio = (refRatio > 0.0 && devRatio > 0.0) ? refRatio / devRatio : 1.0;
                    RouteLink& link = d->Link(instance, r, i);
                    if (link.follower) {
                        RateFollower& f = *link.follower;
                        const RateFollowerParams& src = slots[r].followerParams;
                        f.follow_mode = src.mode;
                        f.adjust_speed = src.step;
                        f.quality = src.count;
                        f.turbo_speed = src.p1;
                        f.max_change = src.p2;
                        f.max_const_change = src.p3;
                        f.extra_delay = src.p4;
                    }
                    double a, b, offset = 0.0;
                    // An input is measured by the reference output's block and queue plus its own
                    // waiting audio; an output by its own block and queue, with no offset.
                    if (r < 2) {
                        a = refBlock;
                        b = refQueued;
                        float ringSec = 0.0f, availSec = 0.0f;
                        if (SCInputDevice* in = d->AsInputDevice()) in->GetBufferSeconds(instance, false, r, ringSec, availSec);
                        offset = availSec;
                    } else {
                        float blk = -1.0f, q = -1.0f;
                        if (SCOutputDevice* out = d->AsOutputDevice()) out->GetOutputSeconds(0, blk, q);
                        a = blk;
                        b = q;
                    }
                    d->ConfigureFollower(instance, r, i, on, a, b, offset, ratio);
                    // The slot's figures come from the first target alone. A final ratio of 0
                    // means that the follower has none yet, so it is shown as not locked.
                    if (i == 0 && link.follower) {
                        const RateFollower& f = *link.follower;
                        RateFollowerParams& dst = slots[r].followerParams;
                        dst.measured[0] = f.follow_ratio;
                        dst.measured[1] = f.base_ratio;
                        dst.measured[2] = f.ratio_share;
                        dst.measured[3] = f.final_ratio;
                        dst.measuredValid = f.final_ratio != 0.0f;
                        if (r < 3 && on) {
                            Shown& v = shown[r];
                            v.following = true;
                            v.locked = dst.measuredValid;
                            // The buffer filling as the follower measured it, 1 on its target.
                            v.values[1] = 2.0f * follower_fill(a, b, offset);
                            v.values[2] = f.follow_ratio;
                            v.values[3] = f.base_ratio;
                            v.values[4] = f.ratio_share;
                        }
                    }
                }
            }
        }
    }
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 4; ++k) eng->followers[s].measured[k] = slots[s].followerParams.measured[k];
        eng->followers[s].measuredValid = slots[s].followerParams.measuredValid;
        FollowerStatus& out = eng->followerStatus[s];
        for (int k = 0; k < FollowerStatus::kValues; ++k) out.values[k].store(shown[s].values[k], std::memory_order_relaxed);
        out.locked.store(shown[s].locked, std::memory_order_relaxed);
        out.following.store(shown[s].following, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------------------------------------
// Overseer steps

void InstanceAudioRoute::CollectReleases() {
    for (RouteSlot& slot : slots) {
        if (!slot.object) continue;
        bool any = false;
        for (int i = 0; i < kScSubtargets; ++i) {
            SubtargetBase& t = slot.object->Subtarget(i);
            if (!t.releasePending) continue;
            t.releasePending = false;
            if (t.device) {
                // If Release returns true and the device shows an error text, the device is marked
                // as failed; this has to happen before the pointer is dropped.
                if (t.Release(*slot.object, *this) && sc_has_text(t.device->statusText)) t.device->MarkFailed();
                t.device = nullptr;
                t.active.store(false);
            }
            any = true;
        }
        if (any || resyncRequest.load()) slot.changed.store(true);
    }
}

// Tries to bind each target that asks for it. The pending flag is used up by every attempt, while
// bindWanted is cleared here just when Assign succeeds, so a failed one can be tried again.
void InstanceAudioRoute::BindDevices() {
    SoundCardManager& m = SoundCardManager::Instance();
    for (RouteSlot& slot : slots) {
        if (!slot.object) continue;
        bool any = false;
        for (int i = 0; i < kScSubtargets; ++i) {
            SubtargetBase& t = slot.object->Subtarget(i);
            if (!t.bindPending) continue;
            t.bindPending = false;
            t.bindTime = sc_now_ns();  // every attempt: a missing device is retried 2.5 s later
            any = true;
            if (t.deviceIndex.new_ < 0) {
                t.SetStatus("Sound card not detected");
                t.device = nullptr;
                continue;
            }
            SCDeviceBase* d = m.Device(t.deviceIndex.new_);
            if (!d) {
                t.SetStatus("Sound card not detected");
                t.device = nullptr;
                continue;
            }
            // A target that is bound already gives its channels back before it claims them again.
            if (t.device) t.Release(*slot.object, *this);
            t.device = d;
            if (t.Assign(*this)) t.bindWanted = false;
        }
        if (any || resyncRequest.load()) slot.changed.store(true);
    }
}

// Takes up the requests at step 1 and moves them to 2. The compare-exchange leaves any other step
// alone, even if another thread changes it in the meantime.
void InstanceAudioRoute::AdvanceRequests() {
    for (RouteSlot& slot : slots) {
        if (!slot.object) continue;
        for (int i = 0; i < kScSubtargets; ++i) {
            int expected = 1;
            slot.object->Subtarget(i).request.compare_exchange_strong(expected, 2);
        }
    }
}

// Finishes just the requests that have reached step 2; one raised after AdvanceRequests ran is
// still at 1 and waits for the next round.
void InstanceAudioRoute::ConfirmRequests() {
    for (RouteSlot& slot : slots) {
        if (!slot.object) continue;
        for (int i = 0; i < kScSubtargets; ++i) {
            int expected = 2;
            slot.object->Subtarget(i).request.compare_exchange_strong(expected, 3);
        }
    }
}

// Makes Input draw on Input 2 as the engine asks: added through a link on one of Input's targets,
// or held as its backup. The two exclude each other here, as a backup is not linked.
void InstanceAudioRoute::ApplyInputLinks() {
    EngineAudioIo* eng = Engine();
    SCCombiner* c0 = Combiner(0);
    SCCombiner* c1 = Combiner(1);
    if (!eng || !c0 || !c1) return;
    const bool add = eng->input2AddToInput1;
    const bool backup = eng->input2AsBackup;
    const bool link = add && !backup;
    // The link is touched just when the setting changes, or each pass would give the same link to
    // a further target and add Input 2 several times over.
    if (link != linkAdd) {
        if (linkAdd) {
            for (int i = 0; i < kScSubtargets; ++i)
                if (c0->Target(i).link == c1) {
                    c0->Target(i).link = nullptr;
                    break;
                }
        }
        if (link) {
            for (int i = 0; i < kScSubtargets; ++i)
                if (!c0->Target(i).link) {
                    c0->Target(i).link = c1;
                    break;
                }
        }
    }
    if (backup != linkBackup) c0->SetBackupRoute(backup ? c1 : nullptr);
    linkAdd = link;
    linkBackup = backup;
    // The level is a share of full scale: 0.01 becomes 327.68 in the samples' units.
    c0->backupThreshold = eng->backupLevel * 32768.0f;
    c0->minimumSilence = eng->backupTime;
    c0->fadeInTime = eng->backupFadeIn;
    c0->fadeBackTime = eng->backupFadeBack;
    c0->Target(0).freeRun = eng->inputFreeRun;
}
