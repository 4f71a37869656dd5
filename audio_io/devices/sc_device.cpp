/*
 * Runs the life of a sound card and moves its audio between the card's callbacks and the routes.
 * The base class is a state machine in which old_ is what holds now and new_ what is wanted:
 * CheckTimeout works out the wishes, then CloseIfNeeded, OpenIfWanted and StartIfOpened carry them
 * out. Captured audio goes through WriteCapture into one ring per channel, with a read position
 * for each route link. For playback, GetOutputBuffer lends the callback a place in a published
 * stream and AdvanceRead gives it back. The duplex class joins both halves.
 */
#include "audio_io/devices/sc_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/sc_clock.h"
#include "dsp/resampler/rate_follower.h"
#include "platform/aligned.h"

namespace {
// Guards the text fields of all devices. The first byte is atomic besides, so that sc_has_text can
// tell empty from filled without the lock.
std::mutex g_text_mutex;
char first_byte(const char* field) {
    return std::atomic_ref<char>(*const_cast<char*>(field)).load(std::memory_order_relaxed);
}
void store_first_byte(char* field, char c) { std::atomic_ref<char>(*field).store(c, std::memory_order_relaxed); }
}  // namespace

void sc_set_text(char* field, const char* text) {
    if (!text) text = "";
    std::lock_guard<std::mutex> lock(g_text_mutex);
    // An unchanged text is not written again. The first byte is compared on its own because it is
    // only touched atomically.
    if (first_byte(field) == text[0] && (text[0] == '\0' || std::strncmp(field + 1, text + 1, kScTextSize - 1) == 0))
        return;
    size_t n = 0;
    while (n < kScTextSize - 1 && text[n] != '\0') ++n;
    if (n > 1) std::memmove(field + 1, text + 1, n - 1);
    // For an empty text n is 0 and the terminator goes to index 1, since index 0 belongs to the
    // atomic store below.
    field[n > 0 ? n : 1] = '\0';
    // Written last, after the rest of the text and its end are in place.
    store_first_byte(field, n > 0 ? text[0] : '\0');
}

void sc_clear_text(char* field) {
    std::lock_guard<std::mutex> lock(g_text_mutex);
    store_first_byte(field, '\0');
}

bool sc_has_text(const char* field) { return first_byte(field) != '\0'; }

// Copies at most 127 characters, even into a larger buffer, and terminates the result. A size of
// zero or less leaves out untouched.
void sc_copy_text(char* out, const char* field, int size) {
    if (size <= 0) return;
    std::lock_guard<std::mutex> lock(g_text_mutex);
    const int limit = std::min(size - 1, 127);
    int n = 0;
    if (first_byte(field) != '\0')
        while (n < limit && field[n] != '\0') ++n;
    if (n > 0) {
        out[0] = first_byte(field);
        if (n > 1) std::memcpy(out + 1, field + 1, static_cast<size_t>(n - 1));
    }
    out[n] = '\0';
}

// ---------------------------------------------------------------------------------------------
// SCDeviceBase

SCDeviceBase::~SCDeviceBase() {
    for (RouteLink& link : routeLinks) {
        rate_follower_free(link.follower);
        link.follower = nullptr;
    }
}

// The watchdog and planning step. Callbacks set msSinceData back to zero, so it only grows past
// timeoutMs when they stop coming; this then marks the device failed, and CloseIfNeeded does the
// teardown.
void SCDeviceBase::CheckTimeout(int elapsedMs) {
    if (started.old_ && !sc_has_text(statusText)) {
        // fetch_add returns the value before the addition, so the elapsed time is added once more
        // to get the current one.
        int since = msSinceData.fetch_add(elapsedMs, std::memory_order_relaxed) + elapsedMs;
        if (timeoutMs > 0 && since > timeoutMs) {
            ++reopenAttempt;
            char text[kScTextSize];
            std::snprintf(text, sizeof text, "Device timed out - reopen attempt %d", reopenAttempt);
            SetStatus(text);
            if (sc_has_text(statusText)) {
                failed.store(true);
                sc_set_text(lastErrorText, statusText);
            }
        } else if (dataArrived.load(std::memory_order_relaxed)) {
            reopenAttempt = 0;
        }
    }
    // Must run before the lines below, because it refreshes the assigned channel count that they
    // read.
    bool recount = RecountChannels();
    // A close is wanted when an open device has a changed configuration or a newly assigned
    // channel that was not prepared at open, or when the last assigned channel of an active device
    // is gone.
    closed.new_ = (ConfigChanged() && open.old_) || (recount && open.old_) ||
                 (GetActiveChannelCount() >= 1 && GetAssignedChannelCount() == 0);
    open.new_ = IsAvailable() && GetAssignedChannelCount() > 0;
    if (!IsAvailable() && GetAssignedChannelCount() > 0) SetStatus("Invalid device selected");
    // A new close request clears the back-off, so the reopen after a change of settings need not
    // wait.
    if (closed.new_ && !closed.old_) openRetries = 0;
}

bool SCDeviceBase::ConfigChanged() {
    if (sampleRate.old_ != sampleRate.new_) return true;
    return reopenRequested;
}

// Answers whether an open may be tried now, and counts the attempt if so; call it only when a yes
// is followed by an open.
bool SCDeviceBase::RetryDue() {
    int64_t now = sc_now_ns();
    int64_t diff = now - lastOpenAttempt;
    if (openRetries > 0) {
        // The first attempt is free. After it the wait is 5 s, then 6 s, and so on up to 30 s from
        // the 26th retry, because the growing part stops at 25000 ms.
        int64_t waitMs = std::min<int64_t>(1000LL * (openRetries - 1), 25000) + 5000;
        if (diff / 1000000 < waitMs) return false;
    }
    ++openRetries;
    lastOpenAttempt = diff <= 999999 ? 0 : now;
    return true;
}

void SCDeviceBase::Reset() {
    UpdateDeviceId();
    sc_clear_text(statusText);
    lastOpenAttempt = sc_now_ns();
    ClearAssignments();
    timeoutMs = 5000;
}

void SCDeviceBase::MarkFailed() {
    failed.store(true);
    if (sc_has_text(statusText)) sc_set_text(lastErrorText, statusText);
}

// Closed by the supervisor, not wanted open, and no route holds a channel of it. (Closing
// disables the device, which clears the close request again, so that flag is not asked for.)
bool SCDeviceBase::IsRemovable() { return closed.old_ && !open.old_ && !open.new_ && IsUnused(); }

// Tears the device down in a fixed order: the stream stops first, then the routes let go of the
// device, then the buffers are released, so that no callback works on them by then.
void SCDeviceBase::CloseIfNeeded() {
    if (!((closed.new_ && open.old_) || failed.load())) return;
    bool hadFailed = failed.load();
    Stop();
    Disable();
    ReleaseStreams();
    sc_clear_text(statusText);
    // After a failure the last error text stays readable; only a wanted close wipes it.
    if (!hadFailed) sc_clear_text(lastErrorText);
    failed.store(false);
    open.old_ = false;
    started.old_ = false;
    started.new_ = false;
    msSinceData.store(0);
    dataArrived.store(false);
    closed.old_ = true;
}

void SCDeviceBase::OpenIfWanted() {
    // A device that is running, not wanted or about to close only takes over its pending settings.
    // With closed.new_ still set after a close, the reopen waits until CheckTimeout has worked out
    // the wishes anew.
    if (open.old_ || !open.new_ || closed.new_) {
        ApplyPendingConfig();
        return;
    }
    reopenRequested = false;
    if (GetAssignedChannelCount() != 0 && RetryDue()) {
        ReleaseStreams();
        timeoutMs = 20000;
        if (Open()) {
            open.old_ = true;
            started.new_ = true;
            closed.old_ = false;
            // Drops a close request that the open has just satisfied, or the fresh device would be
            // closed again.
            closed.new_ = false;
            Enable();
            dataArrived.store(false);
            sc_clear_text(statusText);
            msSinceData.store(0);
        } else {
            closed.old_ = true;
            open.old_ = false;
            started.old_ = false;
            started.new_ = false;
            HasError();
            Stop();
            ReleaseStreams();
        }
    }
    ApplyPendingConfig();
}

// Second half of opening: OpenIfWanted leaves started.new_ set, and here the stream is set going.
void SCDeviceBase::StartIfOpened() {
    if (!started.new_ || started.old_) return;
    timeoutMs = 5000;
    if (Start()) {
        // Only a successful start ends the back-off. If the start fails, the count stays and
        // RetryDue delays the next open.
        openRetries = 0;
        started.old_ = true;
        RefreshRoutes();
        msSinceData.store(0);
        dataArrived.store(false);
    } else {
        // The reason is saved before statusText is cleared below.
        if (sc_has_text(statusText)) sc_set_text(lastErrorText, statusText);
        Stop();
        Disable();
        ReleaseStreams();
        sc_clear_text(statusText);
        // The teardown is already done here, so the flag must not make CloseIfNeeded repeat it.
        failed.store(false);
        started.old_ = false;
        started.new_ = false;
        closed.old_ = true;
        open.old_ = false;
        msSinceData.store(0);
        dataArrived.store(false);
        HasError();
    }
}

// Half the ratio of b + offset to a: with a = 40, b = 30 and offset = 10 the result is 0.5. A zero
// or negative a, or a negative b, also gives 0.5, which avoids the division by zero.
float follower_fill(double a, double b, double offset) {
    return (a >= 0.0 && b >= 0.0 && a > 0.0) ? static_cast<float>(((b + offset) / a) * 0.5) : 0.5f;
}

void SCDeviceBase::ConfigureFollower(int instance, int route, int subtarget, bool on, double a, double b,
                                     double offset, double ratio) {
    RouteLink& link = Link(instance, route, subtarget);
    if (!on) {
        // Only the flag goes down. The follower is kept for the next switch-on and freed by the
        // destructor, so a reader that saw the flag a moment ago still has a valid object.
        link.rateFollow.store(false, std::memory_order_release);
        return;
    }
    if (!link.follower) {
        link.follower = rate_follower_create();
        if (!link.follower) {
            link.rateFollow.store(false, std::memory_order_release);
            return;
        }
    }
    const float fill = follower_fill(a, b, offset);
    float scale = a < 0.0 ? 1.0f : static_cast<float>(a);
    link.follower->SetRatio(static_cast<float>(sampleRate.old_), fill, scale, static_cast<float>(ratio));
    // Raised after the follower is created and set up; the release pairs with the acquire in
    // GetFillLevel and SetReadCount, so whoever sees the flag sees a finished follower.
    link.rateFollow.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// SCInputDevice

SCInputDevice::SCInputDevice() = default;

SCInputDevice::~SCInputDevice() {
    for (int c = 0; c < kScChannels; ++c) {
        std::free(rings[c]);
        rings[c] = nullptr;
    }
}

// Instance 0 gets a yes at any time, the others only while instance 0 has no users on this device.
bool SCInputDevice::ChannelsFreeFor(int instance) { return instance == 0 || users[0] == 0; }

void SCInputDevice::InputApplyPendingConfig() {
    sampleRate.old_ = sampleRate.new_;
    bool differs = false;
    for (auto& ch : channels) differs |= ch.old_ != ch.new_;
    // The comparison runs without the lock, so a pass without changes never waits for the device
    // mutex.
    if (!differs) return;
    std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().DeviceMutex());
    for (auto& ch : channels) ch.Accept();
}

void SCInputDevice::ClearAssignments() {
    for (int c = 0; c < kScChannels; ++c) {
        channels[c].Init(0);
        channelReady[c] = false;
    }
}

void SCInputDevice::RefreshRoutes() {
    if (channelCounts.old_ > 0 && users[0] > 0) {
        InstanceAudioRoute* route = SoundCardManager::Instance().Route(0);
        if (route) {
            route->RebuildEnabledOutputs();
            route->MarkDeviceChange();
        }
    }
}

// Counts the wanted channels and tells whether a reopen is needed. A channel assigned while the
// device runs has no ring unless AllocateRings prepared one, and rings are made at open.
bool SCInputDevice::RecountChannels() {
    int count = 0;
    bool needOpen = false;
    for (int c = 0; c < kScChannels; ++c) {
        if (channels[c].new_ > 0) {
            ++count;
            if (channels[c].new_ != channels[c].old_ && !channelReady[c]) needOpen = true;
        }
    }
    channelCounts.new_ = count;
    return needOpen;
}

bool SCInputDevice::IsUnused() {
    for (auto& ch : channels)
        if (ch.old_ > 0 || ch.new_ > 0) return false;
    return true;
}

// Makes the wanted count the active one. Disable returns early when the active count is 0, so the
// failure paths may call it for a device that was never enabled.
void SCInputDevice::Enable() {
    channelCounts.old_ = channelCounts.new_;
    if (channelCounts.old_ == 0) return;
    if (users[0] >= 1) {
        if (InstanceAudioRoute* route = SoundCardManager::Instance().Route(0)) route->AddDevice(this);
    }
}

void SCInputDevice::Disable() {
    if (channelCounts.old_ == 0) return;
    channelCounts.old_ = 0;
    if (users[0] > 0) {
        if (InstanceAudioRoute* route = SoundCardManager::Instance().Route(0)) route->RemoveDevice(this);
    }
    SoundCardManager::Instance().PostProcessing();
}

void SCInputDevice::ReleaseStreams() {
    // The exchange pass reads the rings under the exchange mutex; take it so that no pass reads a
    // ring while it is given back.
    std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().ExchangeMutex());
    for (int i = 0; i < kScInstances; ++i) {
        // Remembers who was reading, so that the first callback after a reopen sets those readers
        // going again.
        if (reading[i].load()) restartReading[i].store(true);
        reading[i].store(false);
        instanceReadPosition[i].Reset(0);
    }
    writePosition.Reset(0);
    for (RouteLink& link : routeLinks) {
        link.rateFollow.store(false);
        link.readCount.store(-1);
        link.framesToRead.store(-1);
        link.readPosition.Reset(0);
    }
    // If the device is to be opened again, the rings are kept, and AllocateRings reuses those that
    // are large enough.
    if (!open.new_) {
        for (int c = 0; c < kScChannels; ++c) {
            std::free(rings[c]);
            rings[c] = nullptr;
            ringBytes[c] = 0;
        }
    }
    ringLength.store(0);
    lastCallbackFrames.store(0);
}

// Gives each assigned channel a zeroed ring. The length stays 0 during the work and also after a
// failed allocation, and WriteCapture ignores its input as long as it is 0.
bool SCInputDevice::AllocateRings(int ringFrames) {
    std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().ExchangeMutex());
    ringLength.store(0);
    bool ok = true;
    for (int c = 0; c < kScChannels; ++c) {
        if (channels[c].new_ <= 0 && channels[c].old_ <= 0) continue;
        // 4096 frames need 16384 bytes. A larger ring from an earlier open is kept, with only the
        // part in use cleared.
        int32_t bytes = ringFrames * static_cast<int32_t>(sizeof(float));
        if (rings[c] == nullptr || ringBytes[c] < bytes) {
            std::free(rings[c]);
            rings[c] = static_cast<float*>(aligned_alloc_or_report(bytes, 64));
            ringBytes[c] = rings[c] ? bytes : 0;
        }
        if (!rings[c]) {
            ok = false;
            continue;
        }
        std::memset(rings[c], 0, static_cast<size_t>(bytes));
        channelReady[c] = true;
    }
    writePosition.Reset(0);
    // Published last with release, so a callback that reads this length also sees the ring
    // pointers and the cleared samples.
    if (ok) ringLength.store(ringFrames, std::memory_order_release);
    return ok;
}

// Puts the waiting readers at the write position before the new block is stored, so they start
// with an empty backlog and get only audio from here on. The reading flag is raised last, once the
// positions hold.
void SCInputDevice::RestartReadersAt(int wp) {
    for (int i = 0; i < kScInstances; ++i) {
        if (restartReading[i].load(std::memory_order_acquire)) {
            for (int r = 0; r < kScRouteSlots; ++r)
                for (int s = 0; s < kScSubtargets; ++s) Link(i, r, s).readPosition.Move(wp);
            instanceReadPosition[i].Move(wp);
            restartReading[i].store(false, std::memory_order_relaxed);
            reading[i].store(true, std::memory_order_release);
        }
    }
}

void SCInputDevice::PublishCapture(int wp, int written, int len) {
    // Moves the position only after the samples are in the rings. With a length of 4096, a
    // position of 4000 and 256 frames written it becomes 160.
    writePosition.Publish((wp + written) % len);
    lastCallbackFrames.store(written, std::memory_order_relaxed);
    msSinceData.store(0, std::memory_order_relaxed);
    dataArrived.store(true, std::memory_order_relaxed);
    SoundCardManager::Instance().PostProcessing();
}

// Splits the interleaved block into the channel rings; all channels start at the same position and
// advance together. Channels without a ring are skipped.
void SCInputDevice::WriteCapture(const float* in, int frames, int nch) {
    const int len = ringLength.load(std::memory_order_acquire);
    if (len <= 0 || frames <= 0) return;
    const int wp = writePosition.Peek();
    RestartReadersAt(wp);
    for (int c = 0; c < nch && c < kScChannels; ++c) {
        float* ring = rings[c];
        if (!ring) continue;
        int p = wp;
        for (int f = 0; f < frames; ++f) {
            // Scales to the 16-bit range, still as float: 0.5 becomes 16384. With two channels,
            // frame 3 of channel 1 is in[7].
            relaxed_put(ring, static_cast<size_t>(p), in[f * nch + c] * 32768.0f);
            if (++p >= len) p = 0;
        }
    }
    PublishCapture(wp, frames, len);
}

// Does not move the positions itself. It hands the job to RestartReadersAt in the next callback,
// where the write position stands still; until then the instance counts as not reading.
void SCInputDevice::RestartReading(int instance) {
    if (reading[instance].load()) {
        restartReading[instance].store(true);
        reading[instance].store(false);
    }
}

bool SCInputDevice::GetReadPosition(int instance, bool forWrite, int route, int& ringLen, int& available,
                                    bool& notReady) {
    notReady = false;
    if (!open.old_) {
        ringLen = 1;
        available = 1;
        return false;
    }
    ringLen = ringLength.load(std::memory_order_acquire);
    int rp = -1;
    if (ringLen > 0 && reading[instance].load(std::memory_order_acquire))
        rp = Link(instance, route, 0).readPosition.Peek();
    int avail = writePosition.Observe() - rp;
    // The writer has wrapped and the reader has not: length 4096, write 100 and read 4000 give
    // -3900, hence 196 frames.
    if (avail < 0) avail += ringLen;
    // Leaves out the newest callback block, but never goes below zero: 196 frames with a last
    // block of 128 give 68.
    if (forWrite) avail = std::max(avail - lastCallbackFrames.load(std::memory_order_relaxed), 0);
    available = avail;
    return true;
}

bool SCInputDevice::GetBufferSeconds(int instance, bool forWrite, int route, float& ringSeconds,
                                     float& availableSeconds) {
    int len = 0, avail = 0;
    bool notReady = false;
    bool ok = GetReadPosition(instance, forWrite, route, len, avail, notReady);
    float rate = static_cast<float>(std::max<int>(sampleRate.old_, 1));
    if (!open.old_) {
        ringSeconds = availableSeconds = 1.0f / rate;
        return ok;
    }
    ringSeconds = len / rate;
    availableSeconds = avail / rate;
    return ok;
}

// Tells how many frames a link can deliver now, counted after rate conversion if a follower is
// active. -1 means that the instance is not reading.
int SCInputDevice::GetFillLevel(int instance, int route, int subtarget) {
    RouteLink& link = Link(instance, route, subtarget);
    if (!reading[instance].load(std::memory_order_acquire)) {
        pendingFrames.store(-1, std::memory_order_relaxed);
        link.ready.store(false);
        link.readyCopy.store(false);
        return -1;
    }
    const int len = ringLength.load(std::memory_order_acquire);
    const int wp = writePosition.Observe();
    const int rp = link.readPosition.Peek();
    int fill = wp - rp;
    if (wp < rp) fill += len;
    bool ready = false;
    if (fill > 0) {
        if (link.rateFollow.load(std::memory_order_acquire) && link.follower) {
            const Resample<2>& rs = link.follower->resampler;
            const int b = rs.Backlog();
            // Input frames the resampler could work on: its backlog plus what still fits from the
            // ring, less the half filter length it needs ahead. Dividing by step gives output
            // frames, and 3 are held back. Backlog 100, fill 500, 16 half taps and step 2 give
            // 584, then 292, then 289.
            int n = b + std::min(kResampleRingFrames - 1 - b, fill) - rs.half_taps;
            fill = std::max(static_cast<int>(n / rs.step.load(std::memory_order_relaxed)) - 3, 0);
        }
        ready = fill > 0;
    }
    link.ready.store(ready);
    link.readyCopy.store(ready);
    pendingFrames.store(fill, std::memory_order_relaxed);
    return fill;
}

// Turns the wanted output frames into frames to take from the ring. Without a follower the two are
// equal.
void SCInputDevice::SetReadCount(int instance, int route, int subtarget, int count) {
    RouteLink& link = Link(instance, route, subtarget);
    link.readCount.store(count, std::memory_order_relaxed);
    if (!link.rateFollow.load(std::memory_order_acquire) || !link.follower) {
        link.framesToRead.store(count, std::memory_order_relaxed);
        return;
    }
    const Resample<2>& rs = link.follower->resampler;
    const double step = rs.step.load(std::memory_order_relaxed);
    double d = static_cast<double>(rs.write_pos.Observe()) -
               rs.read_pos.load(std::memory_order_relaxed) - rs.half_taps;
    // Brings the distance back into half a turn of the 32768-frame ring: write 10, read 32760 and
    // 16 half taps give -32766, which is really 2.
    if (d < -16384.0) d += 32768.0;
    if (d > 16384.0) d -= 32768.0;
    double m = count - d / step;
    // Only what the resampler does not hold yet is fetched, rounded up by about one frame. For
    // count 480, step 2 and d = 60, m is 450 and the result is 901.
    link.framesToRead.store(static_cast<int32_t>(m * step + 1.5), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// SCOutputDevice

SCOutputDevice::SCOutputDevice() {
    for (auto& sc : streamChannel) sc.store(-1, std::memory_order_relaxed);
    PublishOwners();
}

SCOutputDevice::~SCOutputDevice() = default;

// One channel owned by another instance is enough for a no, so the card's outputs are not shared
// between instances.
bool SCOutputDevice::ChannelsFreeFor(int instance) {
    for (auto& o : owners)
        if (o.new_.instance >= 0 && o.new_.instance != instance) return false;
    return true;
}

void SCOutputDevice::OutputApplyPendingConfig() {
    sampleRate.old_ = sampleRate.new_;
    bool differs = false;
    for (auto& o : owners) differs |= !(o.old_ == o.new_);
    if (!differs) return;
    std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().DeviceMutex());
    for (auto& o : owners) o.Accept();
    PublishOwners();
}

namespace {
// Packs the three numbers into one word, so that the callback reads them together without a lock.
// Adding 1 stores -1 as 0: instance 0, route 2, subtarget -1 becomes 0x100030000. CurrentOwner
// takes the 1 off again.
uint64_t pack_owner(const SCOutputDevice::CHANNEL_OWNER& o) {
    return (static_cast<uint64_t>(static_cast<uint16_t>(o.instance + 1)) << 32) |
           (static_cast<uint64_t>(static_cast<uint16_t>(o.route + 1)) << 16) |
           static_cast<uint64_t>(static_cast<uint16_t>(o.subtarget + 1));
}
}  // namespace

SCOutputDevice::CHANNEL_OWNER SCOutputDevice::CurrentOwner(int channel) const {
    const uint64_t v = currentOwner[channel].load(std::memory_order_acquire);
    return CHANNEL_OWNER{static_cast<int32_t>((v >> 32) & 0xFFFF) - 1, static_cast<int32_t>((v >> 16) & 0xFFFF) - 1,
                         static_cast<int32_t>(v & 0xFFFF) - 1};
}

// Publishes the accepted owners, not the wanted ones, so it must follow each change of old_.
void SCOutputDevice::PublishOwners() {
    for (int c = 0; c < kScChannels; ++c) currentOwner[c].store(pack_owner(owners[c].old_), std::memory_order_release);
}

void SCOutputDevice::ClearAssignments() {
    for (int c = 0; c < kScChannels; ++c) {
        owners[c].Init(CHANNEL_OWNER{});
        channelReady[c] = false;
    }
    PublishOwners();
}

bool SCOutputDevice::RecountChannels() {
    int count = 0;
    bool needOpen = false;
    for (int c = 0; c < kScChannels; ++c) {
        if (owners[c].new_.instance >= 0) {
            ++count;
            // The owner is going away, so the stream is withdrawn at once; GetOutputBuffer returns
            // null for the channel from then on.
            if (owners[c].old_.instance == -1 && !channelReady[c]) needOpen = true;
        } else if (owners[c].old_.instance >= 0 && streams[c].GetOrdered() != nullptr) {
            PublishStream(c, nullptr, -1);
        }
    }
    channelCounts.new_ = count;
    return needOpen;
}

bool SCOutputDevice::IsUnused() {
    for (auto& o : owners)
        if (o.old_.instance != -1 || o.new_.instance != -1) return false;
    return true;
}

void SCOutputDevice::Enable() {
    channelCounts.old_ = channelCounts.new_;
    if (channelCounts.old_ == 0) return;
    // An instance may own several channels, but its route must hear of the device only once.
    bool announced[kScInstances] = {};
    for (auto& o : owners) {
        int i = o.new_.instance;
        if (i < 0 || i >= kScInstances || announced[i]) continue;
        announced[i] = true;
        if (InstanceAudioRoute* route = SoundCardManager::Instance().Route(i)) route->AddDevice(this);
    }
}

void SCOutputDevice::Disable() {
    if (channelCounts.old_ == 0) return;
    channelCounts.old_ = 0;
    bool withdrawn[kScInstances] = {};
    for (auto& o : owners) {
        if (!o.new_.Complete() || o.new_.instance >= kScInstances || withdrawn[o.new_.instance]) continue;
        withdrawn[o.new_.instance] = true;
        if (InstanceAudioRoute* route = SoundCardManager::Instance().Route(o.new_.instance)) route->RemoveDevice(this);
    }
}

void SCOutputDevice::ReleaseStreams() {
    SoundCardManager& m = SoundCardManager::Instance();
    for (int slot = 0; slot < kScInstances * kScRouteSlots; ++slot) {
        if (accessToEnd[slot].load()) {
            // Undoes the slot numbering of GetOutputBuffer, instance * kScRouteSlots + route.
            m.EndOutputAccess(slot / kScRouteSlots, slot % kScRouteSlots == kLowLatencyRouteSlot);
            accessToEnd[slot].store(false);
            accessTaken[slot].store(false);
        }
    }
    // No playback callback runs any more: give back what an interrupted one still held.
    for (auto& h : held) {
        if (h) h->readers.fetch_sub(1);
        h = nullptr;
    }
    serviced = true;
}

// Stores the channel number before the pointer. The callback reads them the other way round, so a
// new pointer comes with its channel number.
void SCOutputDevice::PublishStream(int channel, OutputStream* stream, int streamChan) {
    streamChannel[channel].store(streamChan, std::memory_order_relaxed);
    streams[channel].PublishOrdered(stream);
    routingChanged.store(true);
}

void SCOutputDevice::GetTiming(int /*rate*/, OutputStream& stream, float /*latencySeconds*/, float /*extraSeconds*/) {
    stream.readPosition.Reset(0);
    stream.writePosition.Reset(0);
    stream.readSinceQuery.store(false);
}

// Lends the callback the place to play from for one channel, or null if there is nothing to play.
// The stream stays held through its reader count until AdvanceRead, which must end each callback.
float* SCOutputDevice::GetOutputBuffer(int channel, bool* flag, OutputStream** stream, int* streamChan) {
    if (flag) *flag = false;
    if (stream) *stream = nullptr;
    if (streamChan) *streamChan = -1;
    const CHANNEL_OWNER owner = CurrentOwner(channel);
    if (owner.instance < 0 || owner.route < 0 || owner.instance >= kScInstances) return nullptr;
    OutputStream* s = streams[channel].GetOrdered();
    if (!s) return nullptr;
    if (held[channel] != s) {
        // Announce the reader before trusting the pointer: whoever retires the stream publishes
        // the new pointer first and only then looks at the reader count.
        s->readers.fetch_add(1, std::memory_order_seq_cst);
        if (streams[channel].GetOrdered() != s) {
            s->readers.fetch_sub(1);
            return nullptr;
        }
        if (held[channel]) held[channel]->readers.fetch_sub(1);
        held[channel] = s;
    }
    // The stream is already held here even when null is returned; AdvanceRead drops the count all
    // the same.
    if (!s->valid.load(std::memory_order_acquire)) return nullptr;
    const int slot = owner.instance * kScRouteSlots + owner.route;
    if (!s->aligned.load(std::memory_order_acquire)) {
        SoundCardManager& m = SoundCardManager::Instance();
        // The callback must not wait, so it only tries the lock. If that fails, this block stays
        // without audio and a later callback tries again.
        std::unique_lock<std::recursive_mutex> lock(m.DeviceMutex(), std::try_to_lock);
        // Asked again under the lock, as the stream may have been aligned meanwhile. accessTaken
        // allows one successful access per route until AdvanceRead clears it.
        if (lock.owns_lock() && !s->aligned.load() && !accessTaken[slot].load()) {
            const bool lowLatency = owner.route == kLowLatencyRouteSlot;
            int pending = -1;
            bool obtained = m.BeginOutputAccess(owner.instance, lowLatency, pending);
            if (obtained) {
                accessTaken[slot].store(true);
                int t = 0;
                // Counted from the write and read positions alone (the timed form): the fill query
                // would move the exchange's bookkeeping and read the input followers under it.
                if (InstanceAudioRoute* route = m.Route(owner.instance)) t = route->AvailableFrames(true);
                s->readPosition.Reset(0);
                s->state.store(0);
                // Starts the writer so that it stands one block ahead of the reader at 0 once the
                // t + pending frames are written. With size 4096 and block 480, 100 frames give
                // 380, and 600 frames wrap to 3976.
                int wp = s->size > 0 ? (s->block - (t + pending) + s->size) % s->size : 0;
                s->writePosition.Publish(wp);
                s->aligned.store(true, std::memory_order_release);
                m.EndOutputAccess(owner.instance, lowLatency);
            }
        }
        if (!s->aligned.load(std::memory_order_acquire)) return nullptr;
    }
    const int chan = streamChannel[channel].load(std::memory_order_relaxed);
    if (chan < 0 || chan > 1) return nullptr;
    const int rp = s->readPosition.Peek();
    // The write position first: its acquire makes the frames written before it visible.
    const int wp = s->writePosition.Observe();
    if (flag && s->flags[chan].data) *flag = relaxed_get(s->flags[chan].data, static_cast<size_t>(rp)) != 0;
    s->readSinceQuery.store(true, std::memory_order_relaxed);
    int fill = wp - rp;
    // Only a large negative value is a wrap: with size 4096, write 100 and read 4000 give 196. A
    // small one such as -10 stays, as it means that the reader has overtaken the writer.
    if (fill < -s->size / 2) fill += s->size;
    s->readerFill.store(fill, std::memory_order_relaxed);
    if (const int end = s->writtenEnd.load(std::memory_order_relaxed); end >= 0 && s->size > 0) {
        int ahead = (end - rp) % s->size;
        if (ahead < 0) ahead += s->size;
        // More than the writer may be ahead can only mean that the end lies behind the reader, so
        // the distance turns negative.
        if (ahead > s->WriteLimit()) ahead -= s->size;
        if (ahead > 0) {
            // Reports the crossing once: readerPassed is set when the reader catches up with a
            // writer that was ahead, and not again until the writer has been ahead anew.
            s->writerWasAhead = true;
        } else if (s->writerWasAhead) {
            s->writerWasAhead = false;
            s->readerPassed.store(true, std::memory_order_relaxed);
        }
    }
    if (!s->buffers[chan].data) return nullptr;
    if (stream) *stream = s;
    if (streamChan) *streamChan = chan;
    return s->buffers[chan].data + rp;
}

void SCOutputDevice::AdvanceRead(int frames) {
    OutputStream* done[kScChannels];
    int ndone = 0;
    for (int c = 0; c < kScChannels; ++c) {
        OutputStream* s = held[c];
        if (!s) continue;
        if (s->aligned.load(std::memory_order_acquire) && s->size > 0 &&
            std::find(done, done + ndone, s) == done + ndone) {
            done[ndone++] = s;
            s->ClearPlayed(s->readPosition.Peek(), frames);
            int rp = (s->readPosition.Peek() + frames) % s->size;
            s->readPosition.Publish(rp);
            // Posted after the new position is published, so a woken writer finds the space
            // already free.
            if (s->pacedWriter.load(std::memory_order_relaxed)) s->wakeSemaphore.Post();
        }
    }
    for (auto& h : held) {
        // Given up only after the last use of the stream, since a reader count of zero lets its
        // owner retire it.
        if (h) h->readers.fetch_sub(1, std::memory_order_seq_cst);
        h = nullptr;
    }
    for (auto& a : accessTaken) a.store(false, std::memory_order_relaxed);
    // Done even if no stream was held, so a device that plays silence does not run into the
    // timeout.
    msSinceData.store(0, std::memory_order_relaxed);
    dataArrived.store(true, std::memory_order_relaxed);
}

// Reports the block size and the queued frames, held between 0 and two blocks. On false, blk and
// fill may be unset; notReady tells a closed device or absent stream from one that is not aligned
// yet.
bool SCOutputDevice::GetWritePosition(int channel, int& blk, int& fill, bool& notReady, bool fresh) {
    notReady = false;
    OutputStream* s = streams[channel].Get();
    if (!open.old_ || closed.new_ || !s) {
        notReady = true;
        return false;
    }
    if (!s->aligned.load(std::memory_order_acquire)) return false;
    blk = s->block;
    const int q2 = 2 * s->block;
    int raw;
    // If the callback has run since the last query, its own snapshot is used, unless the caller
    // asks for live positions.
    if (s->readSinceQuery.load() && !fresh)
        raw = s->readerFill.load();
    else
        raw = s->writePosition.Observe() - s->readPosition.Observe();
    if (raw < 0) raw += s->size;
    // Splits the ring into ahead and behind. With size 4096 and block 480, q2 is 960 and the limit
    // 2528, so a raw value of 3000 becomes -1096: the reader is in front.
    const int lim = q2 + (s->size - q2) / 2;
    if (raw > lim) raw -= s->size;
    int st = s->state.load();
    // The state remembers the last level: 1 full, 0 between, -1 empty. Coming from full, a
    // negative distance is still read as full; coming from empty, an oversized one below is still
    // read as empty.
    if (raw < 0 && st > 0) {
        fill = q2;
        s->state.store(q2 > 0 ? 1 : -1);
    } else {
        if (raw > q2) {
            if (st < 0) {
                fill = 0;
                s->state.store(-1);
            } else {
                fill = std::max(q2, 0);
            }
        } else {
            fill = std::max(raw, 0);
        }
        if (!(raw > q2 && st < 0)) s->state.store(fill == 0 ? -1 : (fill >= q2 ? 1 : 0));
    }
    s->readSinceQuery.store(false);
    return true;
}

// Gives both times in seconds, or -1 for both when there is no aligned stream. It goes through
// GetWritePosition, so it also updates the fill state and uses up the callback's snapshot.
bool SCOutputDevice::GetOutputSeconds(int channel, float& blockSeconds, float& queuedSeconds) {
    int blk = 0, fill = 0;
    bool notReady = false;
    OutputStream* s = streams[channel].Get();
    if (!open.old_ || closed.new_ || !s || !s->aligned.load()) {
        blockSeconds = queuedSeconds = -1.0f;
        return false;
    }
    bool ok = GetWritePosition(channel, blk, fill, notReady, false);
    float rate = static_cast<float>(std::max<int>(sampleRate.old_, 1));
    blockSeconds = blk / rate;
    queuedSeconds = fill / rate;
    return ok;
}

void SCOutputDevice::SetPacedWriters(bool paced, bool force) {
    if (paced == pacedWriters && !force && !routingChanged.load()) return;
    pacedWriters = paced;
    // Cleared before the walk, so a stream published meanwhile raises it again and the next call
    // repeats the work.
    routingChanged.store(false);
    for (auto& sp : streams)
        if (OutputStream* s = sp.GetOrdered()) s->pacedWriter.store(paced);
}

// ---------------------------------------------------------------------------------------------
// SCDuplexDevice

void SCDuplexDevice::ApplyPendingConfig() {
    InputApplyPendingConfig();
    OutputApplyPendingConfig();
}
int SCDuplexDevice::GetActiveChannelCount() { return SCInputDevice::channelCounts.old_ + SCOutputDevice::channelCounts.old_; }
int SCDuplexDevice::GetAssignedChannelCount() { return SCInputDevice::channelCounts.new_ + SCOutputDevice::channelCounts.new_; }
bool SCDuplexDevice::ChannelsFreeFor(int instance) {
    // Both halves must agree, so an owner on the playback side also blocks the capture side.
    return SCInputDevice::ChannelsFreeFor(instance) && SCOutputDevice::ChannelsFreeFor(instance);
}
void SCDuplexDevice::ClearAssignments() {
    SCInputDevice::ClearAssignments();
    SCOutputDevice::ClearAssignments();
}
void SCDuplexDevice::RefreshRoutes() { SCInputDevice::RefreshRoutes(); }
bool SCDuplexDevice::RecountChannels() {
    // Both calls are made before the results are joined; a direct || would skip the playback
    // recount and leave its count stale.
    bool a = SCInputDevice::RecountChannels();
    bool b = SCOutputDevice::RecountChannels();
    return a || b;
}
bool SCDuplexDevice::IsUnused() { return SCInputDevice::IsUnused() && SCOutputDevice::IsUnused(); }
void SCDuplexDevice::Enable() {
    SCInputDevice::Enable();
    SCOutputDevice::Enable();
}
void SCDuplexDevice::Disable() {
    SCInputDevice::Disable();
    SCOutputDevice::Disable();
}
// Takes the capture half first; its exchange mutex is free again before the playback half ends its
// route accesses.
void SCDuplexDevice::ReleaseStreams() {
    SCInputDevice::ReleaseStreams();
    SCOutputDevice::ReleaseStreams();
}
