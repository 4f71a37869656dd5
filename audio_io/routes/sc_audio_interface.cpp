/*
 * Binds the subtargets of a route to devices and channels, and carries output samples into the
 * ring streams that playback reads. A wanted selection sits in the new_ values and the applied one
 * in old_; ApplyChannelConfigTargets opens a request for a difference, and ApplyPendingSelections
 * accepts it when the request has reached 4. On the output side Assign claims channels and asks
 * for a rebuild, UpdateTargets builds the spare one of two streams and switches to it, and
 * WriteSamples fills the current one. On the input side channels are counted, not owned, so that
 * several readers can share them. CheckReadiness ties both together: it validates bound
 * subtargets, sets active and schedules new bind attempts.
 */
#include "audio_io/routes/sc_audio_interface.h"
#include "platform/relaxed_samples.h"

#include <algorithm>
#include <type_traits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/sc_clock.h"
#include "dsp/resampler/rate_follower.h"

namespace {
// Frames a follower produces per chunk of the write.
constexpr int kFollowerChunkFrames = 128;
}  // namespace
#include "platform/aligned.h"

// ---------------------------------------------------------------------------------------------
// Kind settings

bool SubtargetKindSettings::Changed() const {
    return latencyMode.Changed() || framesPerBuffer.Changed() || exclusive.Changed() || addressPlan.Changed() ||
           latencyFactor.Changed() || subrange.Changed() || streamNumber.Changed() || maxJitter.Changed() ||
           deviceName.Changed() || apiName.Changed() || sampleRepeat.Changed() || flagB.Changed() ||
           streamName.Changed() || streamAddress.Changed() || streamText.Changed() || sourceName.Changed() ||
           interfaceAddress.Changed() || sessionText.Changed();
}

void SubtargetKindSettings::Accept() {
    latencyMode.Accept();
    framesPerBuffer.Accept();
    exclusive.Accept();
    addressPlan.Accept();
    latencyFactor.Accept();
    subrange.Accept();
    streamNumber.Accept();
    maxJitter.Accept();
    deviceName.Accept();
    apiName.Accept();
    sampleRepeat.Accept();
    flagB.Accept();
    streamName.Accept();
    streamAddress.Accept();
    streamText.Accept();
    sourceName.Accept();
    interfaceAddress.Accept();
    sessionText.Accept();
}

// The two sides are reset independently: applied touches old_, requested touches new_. Values come
// from a freshly constructed object, so the defaults are kept in one place, the member
// initialisation; texts are emptied instead.
void SubtargetKindSettings::Reset(bool applied, bool requested) {
    SubtargetKindSettings fresh;
    auto pick = [&](auto& dst, const auto& src) {
        if (applied) dst.old_ = src.old_;
        if (requested) dst.new_ = src.new_;
    };
    auto pickText = [&](auto& dst) {
        if (applied) dst.old_[0] = '\0';
        if (requested) dst.new_[0] = '\0';
    };
    pick(latencyMode, fresh.latencyMode);
    pick(framesPerBuffer, fresh.framesPerBuffer);
    pick(exclusive, fresh.exclusive);
    pick(addressPlan, fresh.addressPlan);
    pick(latencyFactor, fresh.latencyFactor);
    pick(subrange, fresh.subrange);
    pick(streamNumber, fresh.streamNumber);
    pick(maxJitter, fresh.maxJitter);
    pickText(deviceName);
    pickText(apiName);
    pick(sampleRepeat, fresh.sampleRepeat);
    pick(flagB, fresh.flagB);
    pickText(streamName);
    pickText(streamAddress);
    pickText(streamText);
    pickText(sourceName);
    pickText(interfaceAddress);
    pickText(sessionText);
}

// ---------------------------------------------------------------------------------------------
// SubtargetBase

SubtargetBase::SubtargetBase(int slot, int idx) : routeSlot(slot), index(idx), bindTime(sc_now_ns()) {}

void SubtargetBase::FailDevice() {
    if (device) device->MarkFailed();
}

// The kind settings count only while the requested type is 4; for other types a difference in them
// causes no new bind. forceJack makes a JACK selection count as changed even when its values are
// the same.
bool SubtargetBase::SelectionChanged(bool forceJack) const {
    if (sampleRate.Changed() || deviceType.Changed() || deviceIndex.Changed() || enabled.Changed() ||
        channelA.Changed() || channelB.Changed())
        return true;
    if (deviceType.new_ == 4 && kind.Changed()) return true;
    return deviceType.new_ == SC_DEVICE_JACK && forceJack;
}

// The output latency is not accepted here: UpdateTargets does that once a stream with the new
// latency is in place.
void SubtargetBase::AcceptSelection() {
    deviceIndex.Accept();
    deviceType.Accept();
    sampleRate.Accept();
    channelA.Accept();
    channelB.Accept();
    kind.Accept();
    enabled.Accept();
}

// With neither side chosen this only cancels pending binds and releases; selection, status and
// device stay as they are. Resetting the applied side drops the device pointer without giving back
// channel claims, so Release has to come first: it finds the claims through that pointer.
void SubtargetBase::ResetSelection(bool applied, bool requested) {
    if (!applied && !requested) {
        bindWanted = bindPending = releasePending = false;
        return;
    }
    bindWanted = bindPending = releasePending = false;
    sc_clear_text(statusText);
    auto reset = [&](bool side) {
        auto set = [&](auto& v, auto value) {
            if (side) v.old_ = value; else v.new_ = value;
        };
        set(enabled, false);
        set(sampleRate, -1);
        set(deviceIndex, -1);
        set(deviceType, SC_DEVICE_PORTAUDIO);
        set(channelA, -1);
        set(channelB, -1);
    };
    if (requested) reset(false);
    if (applied) {
        reset(true);
        // valid starts as true because ValidateChannels gives up at once on false; false is kept
        // for a selection already found to be out of range.
        valid.store(true);
        active.store(false);
        device = nullptr;
        rateConflict = channelConflict = false;
        gains[0] = gains[1] = 1.0f;
    }
    kind.Reset(applied, requested);
}

// ---------------------------------------------------------------------------------------------
// SCAudioInterface

bool SCAudioInterface::UsesDevice(const SCDeviceBase* d) const {
    for (int i = 0; i < kScSubtargets; ++i)
        if (Subtarget(i).device == d) return true;
    return false;
}

// Takes the subtargets of the device out of use but leaves their device pointer set. The status
// text is cleared only where the subtarget is no longer wanted, so the reason for a failure stays
// readable on a wanted one. The answer is true when a subtarget refers to the device, even if
// nothing had to be changed.
bool SCAudioInterface::DetachDevice(const SCDeviceBase* d) {
    bool any = false;
    for (int i = 0; i < kScSubtargets; ++i) {
        SubtargetBase& t = Subtarget(i);
        if (t.device != d) continue;
        any = true;
        if (t.active.load() || sc_has_text(t.statusText) || t.DeviceHasStatus()) {
            if (!t.enabled.new_) sc_clear_text(t.statusText);
            t.valid.store(true);
            t.active.store(false);
        }
    }
    return any;
}

// More than a query: a request at 3 is moved on to 4, the value ApplyPendingSelections waits for.
// Such a request still counts as busy, so the answer turns true only in a call after the selection
// was accepted and the request set back to 0.
bool SCAudioInterface::RequestsIdle() {
    bool idle = true;
    for (int i = 0; i < kScSubtargets; ++i) {
        SubtargetBase& t = Subtarget(i);
        int expected = 3;
        // The exchange moves on only a request that is exactly 3; with a plain test and store, a
        // value written by another thread in between would be overwritten.
        t.request.compare_exchange_strong(expected, 4);
        if (t.request.load() != 0) idle = false;
    }
    return idle;
}

void SCAudioInterface::ApplyPendingSelections() {
    for (int i = 0; i < kScSubtargets; ++i) {
        SubtargetBase& t = Subtarget(i);
        if (t.request.load() != 4) continue;
        // The index -9999 stands for a wanted device that was not found. The status has to be set
        // from new_ and is given only to an enabled subtarget, so a disabled one shows no error.
        if (t.enabled.new_ && t.deviceIndex.new_ == -9999) t.SetStatus("Selected device not found");
        t.AcceptSelection();
        t.request.store(0);
    }
}

// Answers whether the enabled subtargets are active, and on the way renews active and schedules
// bind attempts. A route with no enabled subtarget is usable.
bool SCAudioInterface::CheckReadiness(InstanceAudioRoute& route) {
    bool usable = true;
    const int64_t now = sc_now_ns();
    for (int i = 0; i < kScSubtargets; ++i) {
        SubtargetBase& t = Subtarget(i);
        if (!t.enabled.old_) continue;
        // While a request, bind or release is under way, the device may be half changed, so it is
        // not validated; the last known active value is used.
        if (t.request.load() != 0 || t.bindPending || t.releasePending) {
            usable = usable && t.active.load();
            continue;
        }
        if (!sc_has_text(t.statusText) && t.device && !t.DeviceHasStatus()) {
            if (t.device->HasError()) {
                if (t.enabled.new_) t.bindPending = t.bindWanted.load();
            } else {
                bool ok = t.ValidateChannels(route);
                t.active.store(ok);
                // A validated subtarget stops asking to be bound; otherwise a later pass would set
                // bindPending again from bindWanted.
                if (ok) t.bindWanted = false;
            }
        } else if (!t.device || t.DeviceHasStatus()) {
            // Without a device, or with a status on it, a new attempt waits until 2.5 s after
            // bindTime: bound at 10.0 s, it is due on a pass after 12.5 s. A bindTime of 0 skips
            // the wait. A subtarget with only its own status on a healthy device comes through
            // neither branch and is not retried here.
            if (t.bindTime == 0 || now - t.bindTime > 2500000000LL) t.bindPending = t.bindWanted.load();
        }
        usable = usable && t.active.load();
    }
    return usable;
}

// Subtargets without a device are passed over, so a route with no device at all counts as ready.
bool SCAudioInterface::IsReadyForExchange() const {
    for (int i = 0; i < kScSubtargets; ++i) {
        const SubtargetBase& t = Subtarget(i);
        if (!t.device) continue;
        if (!t.active.load() || sc_has_text(t.statusText) || t.DeviceHasStatus()) return false;
    }
    return true;
}

void SCAudioInterface::ResetSubtargets(bool applied, bool requested) {
    for (int i = 0; i < kScSubtargets; ++i) Subtarget(i).ResetSelection(applied, requested);
}

// Opens a request for each subtarget whose wanted selection differs from the applied one, and
// returns true if it opened one. A subtarget whose request is not 0 is left alone, so that a bind
// under way is not started a second time.
bool SCAudioInterface::ApplyChannelConfigTargets(bool forceJack) {
    bool answer = false;
    for (int i = 0; i < kScSubtargets; ++i) {
        SubtargetBase& t = Subtarget(i);
        if (t.request.load() != 0) continue;
        if (t.SelectionChanged(forceJack)) {
            if (t.active.load() || sc_has_text(t.statusText) || t.DeviceHasStatus()) {
                if (!t.enabled.new_) sc_clear_text(t.statusText);
                t.valid.store(true);
                t.active.store(false);
            }
            // Only a selection that was enabled can hold claims that need releasing, while binding
            // depends on the wanted side. Moving an enabled output to another device therefore
            // sets both flags; switching it off sets only the release.
            if (t.enabled.old_) t.releasePending = true;
            t.bindWanted = t.bindPending = t.enabled.new_;
            t.request.store(1);
            answer = true;
        } else if (!t.enabled.new_) {
            t.bindWanted = t.bindPending = false;
        }
    }
    return answer;
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of Assign

namespace {

// A device runs at one rate, so another rate is refused while the device is not free for this
// instance. The callers test this before claiming channels, which leaves nothing to undo on
// failure. The device must not be null.
bool rate_clash(SubtargetBase& t, int instance) {
    SCDeviceBase* d = t.device;
    if (t.sampleRate.new_ != d->sampleRate.new_ && !d->ChannelsFreeFor(instance)) {
        char text[kScTextSize];
        std::snprintf(text, sizeof text, "Can't set sample rate to %.1f kHz, device already open at %.1f kHz",
                      t.sampleRate.new_ * 0.001, d->sampleRate.new_ * 0.001);
        t.SetStatus(text);
        t.rateConflict = true;
        return true;
    }
    return false;
}

// Cuts the text to what fits: the buffer must hold kScTextSize characters, and one of them is kept
// for the terminating zero that strncat writes.
void append_bounded(char* buf, const char* text) {
    size_t len = std::strlen(buf);
    if (len >= kScTextSize - 1) return;
    std::strncat(buf, text, kScTextSize - 1 - len);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SCSplitter

SCSplitter::SCSplitter(int slot) : routeSlot(slot) {
    // The object type is taken from the element type of targets_. The loop index becomes the
    // subtarget's index, which Assign and Release compare with the owner of a channel. The
    // splitter owns the objects and deletes them in its destructor.
    for (int i = 0; i < kScSubtargets; ++i) targets_[i] = new std::remove_pointer_t<std::remove_reference_t<decltype(targets_[0])>>(slot, i);
}

SCSplitter::~SCSplitter() {
    for (auto*& t : targets_) {
        delete t;
        t = nullptr;
    }
}

void SCSplitter::ResetBuffers(bool applied, bool requested) {
    ResetSubtargets(applied, requested);
    if (applied && requested)
        for (auto* t : targets_) t->latency.old_ = 0.0f;
}

// A latency change needs a new stream but no new bind, so it sets rebuild without opening a
// request. It stays unaccepted until UpdateTargets has built the stream.
bool SCSplitter::ApplyChannelConfig(bool forceJack) {
    bool answer = ApplyChannelConfigTargets(forceJack);
    for (auto* t : targets_) {
        if (t->latency.Changed()) {
            t->rebuild.store(true);
            answer = true;
        }
    }
    return answer;
}

// Claims the wanted output channels for this subtarget. The rate and both channels are checked
// before the first claim, so a refusal leaves the owners as they were, with the reason in the
// status text.
bool SplitterSubtarget::Assign(InstanceAudioRoute& route) {
    SCOutputDevice* out = device ? device->AsOutputDevice() : nullptr;
    if (!out) return false;
    const int inst = route.instance;
    if (rate_clash(*this, inst)) return false;
    char msg[kScTextSize] = {};
    bool conflict = false;
    for (int ch : {channelA.new_, channelB.new_}) {
        if (ch < 0 || ch >= kScChannels) continue;
        const SCOutputDevice::CHANNEL_OWNER o = out->owners[ch].new_;
        // A channel already held by this same subtarget is no conflict, so binding again to the
        // same channels works.
        if (!o.Complete() || (o.instance == inst && o.route == routeSlot && o.subtarget == index)) continue;
        char piece[kScTextSize];
        if (!conflict)
            std::snprintf(piece, sizeof piece, "Channel %d already in use in ", ch + 1);
        else
            std::snprintf(piece, sizeof piece, ", channel %d in ", ch + 1);
        append_bounded(msg, piece);
        // With channels 2 and 3 both held by instance 0, route 2, subtarget 0, the text becomes
        // "Channel 3 already in use in instance 1, target 2-0, channel 4 in instance 1, target
        // 2-0".
        std::snprintf(piece, sizeof piece, "instance %d, target %d-%d", o.instance + 1, o.route, o.subtarget);
        append_bounded(msg, piece);
        conflict = true;
    }
    if (conflict) {
        channelConflict = true;
        SetStatus(msg);
        return false;
    }
    device->sampleRate.new_ = sampleRate.new_;
    rateConflict = channelConflict = false;
    rebuild.store(true);
    if (channelA.new_ >= 0 && channelA.new_ < kScChannels) {
        out->owners[channelA.new_].new_ = {inst, routeSlot, index};
        // The claimed channel is remembered apart from channelA, whose wanted value may have moved
        // on by the time Release gives the claim back.
        assignedA = channelA.new_;
    }
    if (channelB.new_ >= 0 && channelB.new_ < kScChannels) {
        out->owners[channelB.new_].new_ = {inst, routeSlot, index};
        assignedB = channelB.new_;
    }
    sc_clear_text(statusText);
    return true;
}

// Gives back the claims noted in assignedA and assignedB and returns true if an owner entry was
// cleared. Only entries that still name this subtarget are touched, so a channel taken over by
// another keeps its owner and stream. The notes are reset to -1 even without a device, which makes
// a second call find nothing to release.
bool SplitterSubtarget::Release(SCAudioInterface& owner, InstanceAudioRoute& route) {
    bool changed = false;
    SCOutputDevice* out = device ? device->AsOutputDevice() : nullptr;
    for (int32_t* field : {&assignedA, &assignedB}) {
        if (*field < 0) continue;
        if (out) {
            const SCOutputDevice::CHANNEL_OWNER o = out->owners[*field].old_;
            if (o.instance == route.instance && o.route == routeSlot && o.subtarget == index) {
                out->owners[*field].new_ = SCOutputDevice::CHANNEL_OWNER{};
                out->PublishStream(*field, nullptr, -1);
                changed = true;
            }
        }
        *field = -1;
    }
    // With the streams unpublished, this pass can free buffers that no callback holds any more.
    owner.UpdateTargets();
    return changed;
}

bool SplitterSubtarget::ValidateChannels(InstanceAudioRoute& route) {
    if (sc_has_text(statusText) || !device || DeviceHasStatus() || !device->started.old_ || device->closed.new_ || !valid.load())
        return false;
    SCOutputDevice* out = device->AsOutputDevice();
    if (!out) return false;
    // Without a known channel count there is no range to check against, so the selection passes as
    // it stands, before the ownership test below.
    if (!out->channelCountKnown) return valid.load();
    const int inst = route.instance;
    char msg[kScTextSize] = {};
    bool bad = false;
    for (int ch : {channelA.new_, channelB.new_}) {
        if (ch < 0) continue;
        if (ch < kScChannels) {
            const SCOutputDevice::CHANNEL_OWNER o = out->CurrentOwner(ch);
            if (o.instance == inst && o.route == routeSlot && o.subtarget == index) continue;
        }
        if (ch >= out->hardwareChannels) {
            char piece[kScTextSize];
            if (!bad)
                std::snprintf(piece, sizeof piece, "Invalid output channel(s) selected: %i", ch);
            else
                std::snprintf(piece, sizeof piece, ", %i", ch);
            append_bounded(msg, piece);
            std::snprintf(piece, sizeof piece, ". Device supports %i output channels.", out->hardwareChannels.load());
            append_bounded(msg, piece);
            bad = true;
        }
    }
    if (bad) {
        SetStatus(msg);
        // The false value lasts: later calls stop at the first test until a changed selection, a
        // detach or a reset sets valid again, so the same error is not built on each pass.
        valid.store(false);
        return false;
    }
    valid.store(!DeviceHasStatus());
    if (!valid.load()) return false;
    // In range is not enough: each wanted channel must also show this subtarget as its current
    // owner. Until then the answer is false without a status text, because the claim may only be
    // waiting to take effect.
    for (int ch : {channelA.new_, channelB.new_}) {
        if (ch < 0) continue;
        if (ch >= kScChannels) return false;
        const SCOutputDevice::CHANNEL_OWNER o = out->CurrentOwner(ch);
        if (!(o.instance == inst && o.route == routeSlot && o.subtarget == index)) return false;
    }
    return true;
}

namespace {
// Frames over which a rebuilt low-latency stream fades in (5.3 ms at 48 kHz).
constexpr int kLowLatencyFadeFrames = 256;
}  // namespace

// Frees the buffers only when no playback callback is counted in readers. On false the stream is
// left whole, and the caller tries again on a later pass.
bool SCSplitter::TryRetire(OutputStream& s) {
    if (s.readers.load(std::memory_order_seq_cst) != 0) return false;
    s.ReleaseBuffers();
    return true;
}

void SCSplitter::UpdateTargets() {
    // Runs on the overseer and on the processing thread: one at a time per splitter.
    std::lock_guard<std::recursive_mutex> update(updateMutex_);
    std::recursive_mutex& deviceMutex = SoundCardManager::Instance().DeviceMutex();
    for (auto* t : targets_) {
        SCOutputDevice* out = t->device ? t->device->AsOutputDevice() : nullptr;
        // A negative latency means that it is not planned yet. In each of these cases rebuild
        // stays set, so the stream is built by a later call, when the target is active on an open,
        // serviced device.
        if (t->latency.new_ < 0.0f || !t->rebuild.load() || !t->active.load() || sc_has_text(t->statusText) ||
            t->DeviceHasStatus() || !out || !t->device->open.old_ || !out->serviced)
            continue;
        const int cur = t->currentStream.load();
        // The two streams take turns: from -1 (none yet) to 0, from 0 to 1 and from 1 to 0. The
        // current one is not touched while its successor is built.
        const int next = cur < 0 ? 0 : 1 - cur;
        OutputStream& ns = t->streams[next];
        // A playback callback that still holds the stream from its last turn delays the rebuild.
        if (!TryRetire(ns)) continue;
        ns.exactLead = routeSlot == kLowLatencyRouteSlot;
        ns.readerWaits = ns.exactLead;
        out->GetTiming(t->device->sampleRate.old_, ns, t->latency.new_, 0.0f);
        // A stream that takes over from one that has played fades in (the rebuild moved the
        // latency); the first stream starts from silence and plays its first frames whole.
        ns.framesFadedIn = cur >= 0 && t->streams[cur].aligned.load() ? 0 : kLowLatencyFadeFrames;
        ns.channelA = t->channelA.new_;
        ns.channelB = t->channelB.new_;
        // Without a ring size there is nothing to allocate; the current stream stays in use and
        // rebuild stays set.
        if (ns.size <= 0) continue;
        // Fresh buffers: the stream in use keeps its own until no callback reads it any more.
        const int chans[2] = {ns.channelA, ns.channelB};
        for (int i = 0; i < 2; ++i) {
            if (chans[i] < 0) continue;
            float* p = static_cast<float*>(aligned_alloc_or_report(ns.size * static_cast<int32_t>(sizeof(float)), 64));
            // A failed allocation leaves a null buffer of size 0, and WriteSamples passes over
            // that channel.
            ns.buffers[i] = {p, p ? ns.size : 0, p != nullptr, false};
            if (p) std::memset(p, 0, sizeof(float) * static_cast<size_t>(ns.size));
            if (ns.hasFlags) {
                uint8_t* f = static_cast<uint8_t*>(aligned_alloc_or_report(ns.size, 64));
                ns.flags[i] = {f, f ? ns.size : 0, f != nullptr, false};
                if (f) std::memset(f, 0, static_cast<size_t>(ns.size));
            }
        }
        ns.pacedWriter.store(out->pacedWriters);
        // Switch under the device mutex: a writer holds it while it writes the current stream.
        {
            std::lock_guard<std::recursive_mutex> lock(deviceMutex);
            if (ns.channelA >= 0 && ns.channelA < kScChannels) out->PublishStream(ns.channelA, &ns, 0);
            if (ns.channelB >= 0 && ns.channelB < kScChannels) out->PublishStream(ns.channelB, &ns, 1);
            t->currentStream.store(next, std::memory_order_release);
        }
        // The request is cleared and the latency accepted only after the switch; the exits above
        // leave both for the next call.
        t->rebuild.store(false);
        t->latency.old_ = t->latency.new_;
    }
    FreeBuffers(false);
}

// With all set, the buffers go without a look at readers, so no callback may be using them at that
// time. Otherwise only the stream that is not current is freed, and only if TryRetire finds it
// unused. The mutex is recursive because UpdateTargets calls this while holding it.
void SCSplitter::FreeBuffers(bool all) {
    std::lock_guard<std::recursive_mutex> update(updateMutex_);
    for (auto* t : targets_) {
        const int cur = t->currentStream.load();
        for (int i = 0; i < 2; ++i) {
            if (all) {
                t->streams[i].ReleaseBuffers();
            } else if (i != cur && t->streams[i].size > 0) {
                TryRetire(t->streams[i]);
            }
        }
        if (all) t->currentStream.store(-1);
    }
}

void SCSplitter::MarkDeviceForRebuild(const SCDeviceBase* d) {
    for (auto* t : targets_)
        if (t->device == d) t->rebuild.store(true);
}

void SCSplitter::MarkAllForRebuild() {
    for (auto* t : targets_) {
        // A stream built and not yet played is aligned by its first playback callback from the
        // counts of that moment, as a rebuilt one would be: building it again would only replace
        // it after that callback, dropping what it had begun to play. (The first bind at start
        // requests its stream, and the restart of the route's changed outputs asks again.)
        const int cur = t->currentStream.load();
        if (cur >= 0 && t->streams[cur].size > 0 && !t->streams[cur].aligned.load(std::memory_order_acquire)) continue;
        t->rebuild.store(true);
    }
}

// Holds the writer back until the paced streams have room for the coming frames. The 50 waits of
// at most 10 ms are shared by the targets, so a stalled device delays the caller by about half a
// second in total, not per target.
void SCSplitter::PaceWriters(int frames) {
    int waitsLeft = 50;
    for (auto* t : targets_) {
        if (!t->device || !t->active.load()) continue;
        OutputStream* s = t->Current();
        if (!s || !s->pacedWriter.load() || s->size <= 0) continue;
        for (;;) {
            if (!s->aligned.load()) break;
            // Adding the size keeps the difference positive across the wrap: in a ring of 1000
            // with the writer at 100 and the reader at 900, 200 frames are queued.
            int queued = (s->writePosition.Observe() + s->size - s->readPosition.Observe()) % s->size;
            if (queued < 0) queued += s->size;
            // Unless the ring is smaller, this lets the write go on when at most two blocks are
            // queued. For 512 frames and a block of 256 the bound is 1024: with 600 queued the
            // room is 424 and the writer waits, with 512 queued it goes on.
            int room = std::min(s->size, frames + 2 * s->block) - queued;
            if (frames <= room) break;
            if (waitsLeft-- <= 0) return;
            s->wakeSemaphore.WaitUntil(semaphore_deadline_in(10000000L, CLOCK_MONOTONIC), CLOCK_MONOTONIC);
        }
    }
}

// Writes one block into the current stream of each subtarget with a device. Each stream goes
// through the same order: estimate the frames, compare writer and reader, drop or re-place, copy,
// then add look-ahead. A target without a usable stream makes the answer false but does not stop
// the others. Samples come as one run per channel, kOutputChannelStride apart, and are scaled by
// 1/32768 to the range -1 to 1.
bool SCSplitter::WriteSamples(int instance, int slot, int channels, const float* data, int frames, int lookAheadFrames,
                              const float* gains, int offset, bool /*waitForReader*/, OutputWriteTrouble* trouble) {
    bool answer = true;
    const float scale = 1.0f / 32768.0f;
    for (int i = 0; i < kScSubtargets; ++i) {
        auto& t = *targets_[i];
        if (!t.device) continue;
        OutputStream* s = t.active.load() ? t.Current() : nullptr;
        if (!s || s->size <= 0) {
            answer = false;
            continue;
        }
        s->valid.store(true, std::memory_order_release);
        // A stream takes frames only once its reader has placed the writer: frames written
        // before would wait in the ring at places of no latency and play ahead of the rest (a
        // period early, then a gap). At start the main path's first block comes before the
        // Normal output's first playback: its look-ahead played as a faint block of the
        // programme's onset, two periods before the programme itself.
        if (!s->aligned.load(std::memory_order_acquire)) continue;
        const int size = s->size;
        RouteLink& link = t.device->Link(instance, slot, i);
        RateFollower* f = (link.rateFollow.load(std::memory_order_acquire) && link.follower) ? link.follower : nullptr;
        int count = frames;
        if (f) {
            Resample<2>& rs = f->resampler;
            for (int n = 0; n < frames; ++n) {
                // The resampler takes two channels, so a mono source feeds both.
                const float frame[2] = {data[n], channels >= 2 ? data[kOutputChannelStride + n] : data[n]};
                rs.Push(frame);
            }
            count = std::max(rs.Backlog() - rs.half_taps, 0);
            // An estimate of the output frames: the backlog less half the filter length, divided
            // by the input frames used per output frame. A backlog of 560 with half_taps 32 and
            // step 2 gives 264. The lower bound on step prevents a division by zero.
            count = static_cast<int>(count / std::max(rs.step.load(std::memory_order_relaxed), 0.001f));
        }
        // Room up to the half-ring limit, never over frames the reader has not played. The
        // writer normally leads the reader by up to the stream's block (the output latency); a
        // block that comes late only shortens that lead, and the same latency holds. Only a reader
        // that has passed the writer, or plays the period the writer would write into, is caught
        // up with: writing goes on one output latency ahead of the reader, never into the period
        // it may be playing.
        const int rp = s->readPosition.Observe();
        const int lim = s->WriteLimit();
        // The writer's lead over the reader, taken around the ring. A writer that has fallen
        // behind shows up as a very large lead, which is why a value above the limit below means
        // that the reader has passed it.
        int raw = (offset + s->writePosition.Peek() - rp) % size;
        if (raw < 0) raw += size;
        // The low-latency output keeps its one latency: its stream leads the reader by as little
        // as a period, so a writer that is less than a period ahead is on time (it fills the
        // period that the next playback callback takes). Frames that come after the reader has
        // passed their place are dropped, and the frames after them keep their places: the
        // late frames are a dropout, never a second delay.
        int skip = 0;
        bool dry = false;
        // A reader that waits for its frames looks before they are written, every period.
        const bool passed = s->readerPassed.exchange(false, std::memory_order_relaxed) && !s->readerWaits;
        if (slot == kLowLatencyRouteSlot && !f) {
            if (raw > lim) {
                // With a ring of 1000, the reader at 900 and the writer at 880, raw is 980, so the
                // writer is 20 late. Of 128 frames 20 are dropped, 108 remain, and raw becomes 0.
                // If the whole block is late, count falls to 0 and only the position moves.
                skip = std::min(size - raw, count);
                s->writePosition.Move((s->writePosition.Peek() + skip) % size);
                s->droppedFrames.fetch_add(skip, std::memory_order_relaxed);
                count -= skip;
                raw = (raw + skip) % size;
                dry = true;
            }
        } else if (passed || raw > lim || raw < s->period) {
            const int lead = std::max(s->block, s->period);
            // The offset is taken off because it is added again where the frames are placed. With
            // the reader at 900 in a ring of 1000, a lead of 256 and no offset, the writer goes to
            // 156.
            int wp = (rp + lead - offset) % size;
            if (wp < 0) wp += size;
            s->writePosition.Move(wp);
            raw = lead;
            dry = true;
        }
        const int room = std::max(lim - raw, 0);
        const bool full = count > room;
        if (full) {
            // What does not fit is dropped from the end of the block, not waited for: with a limit
            // of 500, a lead of 256 and 300 frames, 244 are written and 56 counted as dropped.
            s->droppedFrames.fetch_add(count - room, std::memory_order_relaxed);
            count = room;
        }
        // A stream's first write only places itself.
        if (trouble && s->writtenEnd.load(std::memory_order_relaxed) >= 0) {
            // The flags are only ever added to, so trouble on one target is not erased by a good
            // write to the next.
            trouble->underflow |= dry;
            trouble->overflow |= full;
        }
        // Where this write's frames will end, stored before they are written: a reader that
        // looks meanwhile takes the frames as coming, never as missing.
        {
            int end = (offset + s->writePosition.Peek() + count) % size;
            if (end < 0) end += size;
            s->writtenEnd.store(end, std::memory_order_relaxed);
        }
        const bool flags = s->hasFlags;
        int written = 0;
        while (written < count) {
            int wp = s->writePosition.Peek();
            int p = (offset + wp) % size;
            if (p < 0) p += size;
            // A chunk stops at the end of the ring, so a block that wraps takes two turns: 256
            // frames at place 900 of 1000 go as 100 and then 156. A followed stream is also bound
            // by the size of the scratch buffer.
            int chunk = std::min(size - p, count - written);
            const float* src[2] = {data + skip + written, data + kOutputChannelStride + skip + written};
            float scratch[2][kFollowerChunkFrames];
            if (f) {
                chunk = std::min(chunk, kFollowerChunkFrames);
                int made = 0;
                while (made < chunk && f->resampler.CanProduce()) {
                    float frame[2];
                    f->resampler.ProduceOutput(frame);
                    scratch[0][made] = frame[0];
                    scratch[1][made] = frame[1];
                    ++made;
                }
                // A ring that holds fewer frames than estimated ends the write here.
                if (made == 0) break;
                chunk = made;
                src[0] = scratch[0];
                src[1] = scratch[1];
            }
            // A low-latency stream that was just built (a restart that changed its latency)
            // fades in over its first frames.
            const int fading = slot == kLowLatencyRouteSlot ? std::clamp(kLowLatencyFadeFrames - s->framesFadedIn, 0, chunk) : 0;
            for (int c = 0; c < channels && c < 2; ++c) {
                float* buf = s->buffers[c].data;
                if (!buf) continue;
                const float g = gains[c] * scale;
                // The reader may be at work on the same ring, so samples are stored one by one
                // through relaxed_put.
                for (int n = 0; n < chunk; ++n) relaxed_put(buf, static_cast<size_t>(p + n), std::clamp(src[c][n] * g, -1.0f, 1.0f));
                // framesFadedIn carries the ramp across chunks and blocks: the first frame gets a
                // gain of 1/257, the 256th 256/257, and the next one is written whole.
                for (int n = 0; n < fading; ++n)
                    relaxed_put(buf, static_cast<size_t>(p + n),
                                relaxed_get(buf, static_cast<size_t>(p + n)) *
                                    (static_cast<float>(s->framesFadedIn + n + 1) / static_cast<float>(kLowLatencyFadeFrames + 1)));
                if (flags && s->flags[c].data) relaxed_fill(s->flags[c].data + p, static_cast<size_t>(chunk), uint8_t{1});
            }
            s->framesFadedIn += fading;
            // Published after the chunk's samples are stored, so the position does not cover
            // frames still being written.
            s->writePosition.Publish((wp + chunk) % size);
            written += chunk;
        }
        if (flags && lookAheadFrames > skip + written) {
            // Look-ahead frames lie beyond the block in data: with 512 written and a look-ahead of
            // 768, up to 256 more follow, as far as the room allows. They are flagged 0 and the
            // write position stays put, so the next block overwrites them with the real frames.
            int extra = std::min(lookAheadFrames - skip - written, room - written);
            int p = (offset + s->writePosition.Peek()) % size;
            if (p < 0) p += size;
            for (int n = 0; n < extra; ++n) {
                for (int c = 0; c < channels && c < 2; ++c) {
                    if (!s->buffers[c].data) continue;
                    relaxed_put(s->buffers[c].data, static_cast<size_t>(p),
                                std::clamp(data[c * kOutputChannelStride + skip + written + n] * gains[c] * scale, -1.0f, 1.0f));
                    if (s->flags[c].data) relaxed_put(s->flags[c].data, static_cast<size_t>(p), uint8_t{0});
                }
                if (++p >= size) p = 0;
            }
        }
        s->NoteWritten();
    }
    return answer;
}

// ---------------------------------------------------------------------------------------------
// SCCombiner (claims and checks; the read lives with the input combining)

SCCombiner::SCCombiner(int slot) : routeSlot(slot) {
    for (int i = 0; i < kScSubtargets; ++i) targets_[i] = new std::remove_pointer_t<std::remove_reference_t<decltype(targets_[0])>>(slot, i);
}

SCCombiner::~SCCombiner() {
    for (auto*& t : targets_) {
        delete t;
        t = nullptr;
    }
}

void SCCombiner::ResetBuffers(bool applied, bool requested) { ResetSubtargets(applied, requested); }

bool SCCombiner::ApplyChannelConfig(bool forceJack) { return ApplyChannelConfigTargets(forceJack); }

// Counts this subtarget in as a reader of its input channels. Several subtargets may use the same
// channel, so there is no conflict test as on the output side; only the rate can refuse the bind.
bool CombinerSubtarget::Assign(InstanceAudioRoute& route) {
    SCInputDevice* in = device ? device->AsInputDevice() : nullptr;
    if (!in) return false;
    const int inst = route.instance;
    if (rate_clash(*this, inst)) return false;
    for (int32_t ch : {channelA.new_, channelB.new_}) {
        if (ch < 0 || ch >= kScChannels) continue;
        in->channels[ch].new_ += 1;
        // users counts claimed channels, not subtargets: one with two channels adds 2. reading is
        // cleared only on the step from 0 to 1, so readers already served are not interrupted by
        // that flag.
        if (++in->users[inst] == 1) in->reading[inst].store(false);
        in->restartReading[inst].store(true);
        // The slots are filled in order of the valid channels: with channelA at -1 and channelB at
        // 3, assignedA becomes 3. Release goes through both slots, so it does not matter which one
        // holds a channel.
        if (assignedA < 0)
            assignedA = ch;
        else
            assignedB = ch;
    }
    rateConflict = false;
    device->sampleRate.new_ = sampleRate.new_;
    route.RestartChangedOutputs(true);
    sc_clear_text(statusText);
    return true;
}

// Undoes the counts of Assign, one per noted channel. When the instance's last claim goes, its
// reading flags are cleared. The tests for more than 0 keep the counts from going negative, and
// the answer is true if a claim was noted, even when the device is gone.
bool CombinerSubtarget::Release(SCAudioInterface&, InstanceAudioRoute& route) {
    SCInputDevice* in = device ? device->AsInputDevice() : nullptr;
    bool any = false;
    const int inst = route.instance;
    for (int32_t* field : {&assignedA, &assignedB}) {
        if (*field < 0) continue;
        any = true;
        if (in) {
            if (in->channels[*field].new_ > 0) in->channels[*field].new_ -= 1;
            if (in->users[inst] > 0 && --in->users[inst] == 0) {
                in->restartReading[inst].store(false);
                in->reading[inst].store(false);
            }
        }
        *field = -1;
    }
    return any;
}

bool CombinerSubtarget::ValidateChannels(InstanceAudioRoute& route) {
    if (sc_has_text(statusText) || !device || DeviceHasStatus() || device->closed.new_ || !device->started.old_ || !valid.load())
        return false;
    SCInputDevice* in = device->AsInputDevice();
    if (!in) return false;
    if (in->channelCountKnown) {
        char msg[kScTextSize] = {};
        bool bad = false;
        for (int ch : {channelA.old_, channelB.old_}) {
            if (ch < 0 || ch < in->hardwareChannels) continue;
            char piece[kScTextSize];
            if (!bad)
                std::snprintf(piece, sizeof piece, "Invalid input channel(s) selected: %i", ch + 1);
            else
                std::snprintf(piece, sizeof piece, ", %i", ch + 1);
            append_bounded(msg, piece);
            std::snprintf(piece, sizeof piece, ". Device supports %i input channels", in->hardwareChannels.load());
            append_bounded(msg, piece);
            bad = true;
        }
        if (bad) {
            SetStatus(msg);
            // As on the output side, this keeps the error from being built again until valid is
            // set back to true.
            valid.store(false);
            return false;
        }
        valid.store(!DeviceHasStatus());
        if (!valid.load()) return false;
    }
    if (!in->reading[0].load()) return false;
    // The caller stores active after this returns, so the resync below is requested when the
    // subtarget becomes active and not on each later check.
    if (active.load()) return true;
    route.resyncRequest.store(true);
    return true;
}

// Starts the switching state afresh, with the backup silent and not in use, so that silence or a
// fade measured with the former backup does not carry over. The pointer is only stored: the
// destructor does not delete it, so the backup has to outlive its use here.
void SCCombiner::SetBackupRoute(SCCombiner* backup) {
    backupRoute = backup;
    silenceSoFar = 0.0f;
    fadingBack = false;
    switchedToBackup.store(false);
    backupGain = 0.0f;
    backupGainStep = 0.0f;
}
