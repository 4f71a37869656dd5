/*
 * Carries the operator's device choices into the sound route and lists PortAudio's devices to
 * choose from. compare_io_settings sets each I/O's requested selection against its applied copy,
 * looks up the device for a changed one and passes the choice on through the set_target functions,
 * which write only the wanted side of the route's values. refresh_route_devices runs that
 * comparison and, on a change, updates the route's sample rate and commits, which restarts the 250
 * ms interval that paces latency updates. The requested choices are read under choiceMutex, which
 * is only tried, so a pass that finds it held changes nothing.
 */
#include "audio_io/routes/device_selection.h"

#include <portaudio.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/low_latency_lead.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/sc_clock.h"
#include "audio_io/devices/portaudio_names.h"

namespace {

constexpr int64_t kRefreshNs = 250000000LL;

PortAudioArgs pa_args(const IoSelection& s) {
    PortAudioArgs a;
    a.paDeviceIndex = s.deviceIndex;
    a.reservedA = 0;
    a.reservedB = 1;
    a.latencyMode = s.latencyMode;
    a.framesPerBuffer = s.framesPerBuffer;
    a.latencyFactor = s.latencyFactor;
    return a;
}

AoipArgs aoip_args(const IoSelection& s) {
    AoipArgs a;
    a.interfaceAddress = s.interfaceAddress;
    a.addressPlan = s.addressPlan;
    a.subrange = s.subrange;
    a.streamNumber = s.streamNumber;
    std::memcpy(a.streamText, s.addressPlan == 100 ? s.streamId : s.streamText, sizeof a.streamText - 1);
    a.sampleRepeat = s.sampleRepeat;
    a.maxJitter = s.maxJitter;
    return a;
}

bool output_io(int io) { return route_slot_for_io(io) >= 2; }

}  // namespace

bool IoSelection::Differs(const IoSelection& o, bool withLatency) const {
    // Kind and device index are not compared here; compare_io_settings tests them itself. The
    // floating values are compared by less and greater, so a NaN on either side never counts as a
    // change.
    if (sampleRate != o.sampleRate || latencyMode != o.latencyMode || framesPerBuffer != o.framesPerBuffer ||
        interfaceAddress != o.interfaceAddress || addressPlan != o.addressPlan || subrange != o.subrange ||
        sampleRepeat != o.sampleRepeat || maxJitter < o.maxJitter || maxJitter > o.maxJitter || flags[0] != o.flags[0] || flags[1] != o.flags[1])
        return true;
    // Only the identification that the plan uses counts: the text for plan 2, the id for plan 100,
    // the number otherwise. A leftover streamNumber under plan 2 therefore does not reopen the
    // choice.
    if (addressPlan == 2) {
        if (std::strncmp(streamText, o.streamText, 7) != 0) return true;
    } else if (addressPlan == 100) {
        if (std::strncmp(streamId, o.streamId, 24) != 0) return true;
    } else if (streamNumber != o.streamNumber) {
        return true;
    }
    if (std::strncmp(deviceText, o.deviceText, 1023) != 0 || std::strncmp(apiText, o.apiText, 64) != 0 ||
        std::strncmp(streamName, o.streamName, 256) != 0 || std::strncmp(streamAddress, o.streamAddress, 64) != 0 ||
        std::strncmp(sourceName, o.sourceName, 64) != 0 || std::strncmp(sessionA, o.sessionA, 128) != 0 ||
        std::strncmp(sessionB, o.sessionB, 128) != 0)
        return true;
    if (withLatency && (outputLatency < o.outputLatency || outputLatency > o.outputLatency)) return true;
    return false;
}

// ---- target setters ----

void set_target_enabled(InstanceAudioRoute& route, int io, int target, bool on) {
    int slot = route_slot_for_io(io);
    SubtargetBase* t = route.Subtarget(slot, target);
    if (!t) return;
    // Only new_ is written, so the difference from old_ shows that a change is wanted. Target 0
    // also stands for the slot as a whole, and its value is mirrored there; the setters for rate,
    // latency, kind and device do the same.
    t->enabled.new_ = on;
    if (target == 0) route.slots[slot].enabled.new_ = on;
}

void set_target_rate(InstanceAudioRoute& route, int io, int target, int rate) {
    int slot = route_slot_for_io(io);
    SubtargetBase* t = route.Subtarget(slot, target);
    if (!t) return;
    t->sampleRate.new_ = rate;
    if (target == 0) route.slots[slot].selB.new_ = rate;
}

void set_target_latency(InstanceAudioRoute& route, int io, int target, float seconds) {
    int slot = route_slot_for_io(io);
    SCSplitter* sp = route.Splitter(slot);
    // Latency goes through the splitter by target number instead of through a subtarget, so the
    // range is checked here.
    if (!sp || target < 0 || target >= kScSubtargets) return;
    sp->SetTargetLatency(target, seconds);
    if (target == 0) route.slots[slot].selLatency.new_ = seconds;
}

void set_target_kind(InstanceAudioRoute& route, int io, int target, SCDeviceType kind) {
    int slot = route_slot_for_io(io);
    SubtargetBase* t = route.Subtarget(slot, target);
    if (!t) return;
    t->deviceType.new_ = kind;
    if (target == 0) route.slots[slot].selKind.new_ = kind;
}

void set_target_channel(InstanceAudioRoute& route, int io, int target, int channelSlot, int channel) {
    SubtargetBase* t = route.SubtargetForIo(io, target);
    if (!t) return;
    // Channels have no copy in the slot, and a channelSlot other than 0 or 1 is ignored.
    if (channelSlot == 0)
        t->channelA.new_ = channel;
    else if (channelSlot == 1)
        t->channelB.new_ = channel;
}

void set_target_device(InstanceAudioRoute& route, int io, int target, int deviceIndex) {
    int slot = route_slot_for_io(io);
    SubtargetBase* t = route.Subtarget(slot, target);
    if (!t) return;
    t->deviceIndex.new_ = deviceIndex;
    if (target == 0) route.slots[slot].selA.new_ = deviceIndex;
}

void set_route_reference(InstanceAudioRoute& route, int a, int b) {
    route.routeSelA.new_ = a;
    route.routeSelB.new_ = b;
}

void fail_route_devices(InstanceAudioRoute& route) {
    for (RouteSlot& slot : route.slots) {
        if (!slot.object) continue;
        for (int i = 0; i < kScSubtargets; ++i) slot.object->Subtarget(i).FailDevice();
    }
}

// ---- refresh ----

void commit_io_refresh(EngineAudioIo& engine) {
    IoSettings& io = engine.io;
    IoStatusBlock& st = io.status;
    // The flag gathers changes from every comparison since the last commit, so a change found by
    // an earlier pass still reaches the status copies and both ioChanged flags.
    if (st.accumulatedChange) {
        for (int k = 0; k < kIoCount; ++k) {
            st.statusCopy[k].kind = io.applied[k].kind;
            st.statusCopy[k].deviceIndex = io.applied[k].deviceIndex;
        }
        st.ioChanged[0].store(true);
        st.ioChanged[1].store(true);
        st.accumulatedChange = false;
    }
    // Once more than 250 ms have passed since this time, each comparison counts as due until the
    // next commit moves it.
    st.lastRefreshNs = sc_now_ns();
}

bool refresh_route_devices(InstanceAudioRoute& route, EngineAudioIo& engine) {
    const bool changed = compare_io_settings(route, engine);
    if (changed) {
        update_route_sample_rate(route.application2);
        engine.ioChanged.store(true);
        commit_io_refresh(engine);
    }
    return changed;
}

namespace {
// The low-latency output (I/O 1) keeps the lead its own path needs, on JACK counted in the
// server's periods: none before the server has told its period (-1 keeps the stream unbuilt).
float low_latency_seconds(const IoSettings& io, const IoSelection& rq, SoundCardManager& m) {
    int period = 0;
    if (rq.kind == SC_DEVICE_JACK) {
        SCDeviceBase* jack = m.JackDevice();
        period = jack ? jack->callbackFrames.load() : 0;
        if (period <= 0) period = -1;
    }
    return low_latency_output_seconds(io.lowLatencyLeadFrames.load(std::memory_order_relaxed),
                                      io.lowLatencyHopFrames.load(std::memory_order_relaxed), period, rq.sampleRate);
}
}  // namespace

bool compare_io_settings(InstanceAudioRoute& route, EngineAudioIo& engine) {
    IoSettings& io = engine.io;
    IoStatusBlock& st = io.status;
    // Both early returns come before restartRequest is taken, so a request made meanwhile stays
    // pending for a later pass.
    if (st.suspendDeviceChanges.load()) return false;
    // The operator's choices are being written: the next pass compares them.
    std::unique_lock<std::mutex> choices(io.choiceMutex, std::try_to_lock);
    if (!choices.owns_lock()) return false;
    SoundCardManager& m = SoundCardManager::Instance();
    const int64_t now = sc_now_ns();
    const bool due = st.lastRefreshNs == 0 || now - st.lastRefreshNs > kRefreshNs;

    // The exchange clears the request as it reads it, so several requests between two passes fail
    // the devices once.
    if (st.restartRequest.exchange(false)) {
        fail_route_devices(route);
    } else if (SCDeviceBase* jack = m.JackDevice()) {
        SCOutputDevice* out = jack->AsOutputDevice();
        if (out && out->bufferSizeMismatch.load()) jack->MarkFailed();
    }
    st.refreshCounter = std::min(st.refreshCounter + 1, 11);

    if (io.routeValueA != io.lastRouteValueA || io.routeValueB != io.lastRouteValueB) {
        io.lastRouteValueA = io.routeValueA;
        io.lastRouteValueB = io.routeValueB;
        // A negative value is remembered as seen but not handed on, so the route keeps its
        // previous reference.
        if (io.routeValueA >= 0) set_route_reference(route, io.routeValueA, io.routeValueB);
    }
    bool affinityChanged = false;
    if (io.aoipAffinity.choice != io.lastAoipAffinity.choice || io.aoipAffinity.mask != io.lastAoipAffinity.mask ||
        io.aoipAffinityOn != io.lastAoipAffinityOn) {
        io.lastAoipAffinity = io.aoipAffinity;
        io.lastAoipAffinityOn = io.aoipAffinityOn;
        affinityChanged = true;
    }

    bool any = false;
    for (int k = 0; k < kIoCount; ++k) {
        IoSelection& rq = io.requested[k];
        IoSelection& ap = io.applied[k];
        const SCDeviceType kind = rq.kind;
        st.requestedKind[k].store(kind);
        bool wanted = k == 2 ? true : io.requestedEnabled[k];
        // I/O 0 needs at least 120000 Hz unless it runs on JACK: a sound card at 96000 Hz leaves
        // it off even when enabled, one at 192000 Hz lets it on.
        if (k == 0) wanted = io.requestedEnabled[0] && (rq.sampleRate >= 120000 || kind == SC_DEVICE_JACK);
        bool changed = false;
        if (kind == SC_DEVICE_JACK) {
            // The mask keeps the set index at 0 or 1. The chosen ports go into rq as channels,
            // with -1 for none, so that the copy to ap below takes them along and the next pass
            // finds no difference.
            const int32_t portA = io.jackPorts[io.jackSet & 1][k][0].load(std::memory_order_relaxed);
            const int32_t portB = io.jackPorts[io.jackSet & 1][k][1].load(std::memory_order_relaxed);
            const int chA = portA == kIoNone ? -1 : portA;
            const int chB = portB == kIoNone ? -1 : portB;
            rq.channelA = chA;
            rq.channelB = chB;
            if (chA != ap.channelA) {
                set_target_channel(route, k, 0, 0, chA);
                changed = true;
            }
            if (chB != ap.channelB) {
                set_target_channel(route, k, 0, 1, chB);
                changed = true;
            }
        }
        // Output latency is compared only for outputs and only when due, so a change of latency
        // alone waits for the interval instead of reapplying the I/O on every pass.
        if (kind != ap.kind || rq.deviceIndex != ap.deviceIndex || wanted != io.appliedEnabled[k] ||
            rq.Differs(ap, due && output_io(k)))
            changed = true;
        if (changed) {
            ap = rq;
            io.appliedEnabled[k] = wanted;
            st.enabledApplied[k].store(wanted, std::memory_order_relaxed);
            set_target_kind(route, k, 0, kind);
            // The "nothing chosen" value passes through unchanged, an unwanted I/O gets -1 without
            // any device being looked up, and only a wanted one asks the manager for a device.
            int index = -1;
            if (rq.deviceIndex == kIoNone)
                index = kIoNone;
            else if (wanted)
                index = m.FindOrCreateDevice(true, kind, pa_args(rq), aoip_args(rq));
            set_target_device(route, k, 0, index);
            set_target_enabled(route, k, 0, wanted);
            set_target_rate(route, k, 0, rq.sampleRate);
            // JACK channels were set from the ports above. Other kinds take channels 0 and 1,
            // except for indexes from -100000 to -1: device 3 or a value of -400000 gets the pair,
            // while kIoNone (-9999) leaves the channels alone.
            if (kind != SC_DEVICE_JACK && !(rq.deviceIndex >= -100000 && rq.deviceIndex <= -1)) {
                set_target_channel(route, k, 0, 0, 0);
                set_target_channel(route, k, 0, 1, 1);
            }
            st.appliedKind[k].store(kind);
            st.addressPlan[k] = rq.addressPlan;
            st.requestedRate[k] = rq.sampleRate;
            st.overflow[k].store(false);
            st.underflow[k].store(false);
            any = true;
        }
        // Runs on each due pass even without a changed choice, because the low-latency lead and
        // the JACK period can move while the selection stays the same.
        if (output_io(k) && due) set_target_latency(route, k, 0, k == 1 ? low_latency_seconds(io, rq, m) : rq.outputLatency);
        // A new affinity alone reaches the devices here without marking the I/O changed, so its
        // targets are not set again.
        if ((changed || affinityChanged) && wanted && rq.deviceIndex != kIoNone) {
            const int index = m.FindOrCreateDevice(false, kind, pa_args(rq), aoip_args(rq));
            if (SCDeviceBase* d = m.Device(index)) {
                d->cpuAffinity.Publish(io.lastAoipAffinity);
            }
        }
    }
    io.input2Active = io.appliedEnabled[3];
    st.accumulatedChange = st.accumulatedChange || any;
    return any;
}

// ---- the operator's device choice ----

std::vector<SoundDeviceEntry> portaudio_device_entries(int direction) {
    std::vector<SoundDeviceEntry> entries;
    const int count = portaudio_device_count(direction);
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        // Direction 0 lists inputs, any other value outputs. Skipped devices leave gaps, since
        // e.index keeps PortAudio's own number: if only devices 0 and 2 have inputs, the entries
        // carry 0 and 2.
        if (!info || (direction == 0 ? info->maxInputChannels : info->maxOutputChannels) <= 0) continue;
        const char* display = nullptr;
        const char* list = nullptr;
        if (!portaudio_device_display_name(direction, i, &display, &list) || !display) continue;
        SoundDeviceEntry e;
        e.index = i;
        e.displayName = display;
        e.listName = list ? list : display;
        e.hostApiCode = portaudio_host_api_code(direction, i);
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        // Building a std::string from a null pointer is undefined, so a missing API or name
        // becomes an empty heading.
        e.hostApiName = api && api->name ? api->name : "";
        entries.push_back(std::move(e));
    }
    return entries;
}
