/*
 * Carries settings, destinations, keys and audio from a host into the codec. QuillexEncoderHandle
 * owns the core, the controller and the audio source, checks integer keys against the table sizes,
 * and answers with a neutral value while the controller or source it needs does not exist.
 * QuillexBridge compares the settings area with its record of what it pushed last and sends the
 * differences through the handle, one pass at a time under applyMutex_. Its key calls store the
 * text and then run such a pass. Start must come before destinations, audio or key derivation can
 * work.
 */
#include "codec/control/quillex_bridge.h"

#include <sodium.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "codec/control/quillex_controller.h"
#include "codec/control/quillex_core.h"
#include "codec/encoder/external_audio_source.h"

const char* quillex_version() { return "4.2.1"; }

namespace {

// Constructs a T in a block aligned to 64 bytes, or gives null when the allocation fails, so
// callers have to test the pointer. destroy_aligned undoes both steps: the destructor, then the
// release of the block.
template <class T, class... Args>
T* make_aligned(Args&&... args) {
    void* memory = aligned_alloc_or_report(sizeof(T), 64);
    return memory ? ::new (memory) T(std::forward<Args>(args)...) : nullptr;
}

// Takes the pointer by reference to leave it null, so a second call on the same member does
// nothing.
template <class T>
void destroy_aligned(T*& p) {
    if (!p) return;
    p->~T();
    aligned_free(p);
    p = nullptr;
}

// The first n characters of text, always terminated.
void copy_cut(char* to, const char* text, size_t n) {
    // The target needs n + 1 bytes, and a null text gives an empty string. With n = 64, a text of
    // 70 characters fills to[0] to to[63] and the terminator goes into to[64].
    size_t i = 0;
    for (; text && i < n && text[i]; ++i) to[i] = text[i];
    to[i] = '\0';
}

}  // namespace

// ---- handle ------------------------------------------------------------------------------------

QuillexEncoderHandle::QuillexEncoderHandle(const char* logFolder, QuillLogger::HostLogCallback* logCallback,
                                           uint32_t cpuMask, int32_t sampleRate, int32_t blockSize)
    : core_(std::make_unique<QuillexCore>(sampleRate, blockSize)) {
    core_->SetStatus(std::make_shared<QuillexStatus>(*core_));
    // Stored before ApplyLoggerPlacement runs at the end, because that call reads the mask back
    // from the settings.
    core_->Settings().SetInt(QuillexIntKey::CpuMask, int32_t(cpuMask));
    logSetup_ = std::make_unique<QuillexLogSetup>(*core_);
    if (logCallback)
        logSetup_->UseCallback(logCallback);
    else
        logSetup_->UseFolder(logFolder ? logFolder : "");
    core_->ApplyLoggerPlacement();
}

// The source was built with pointers to the controller's packetiser and to the core, and the
// controller holds a reference to the core, so each object goes before the ones it refers to.
QuillexEncoderHandle::~QuillexEncoderHandle() {
    destroy_aligned(source_);
    destroy_aligned(controller_);
    logSetup_.reset();
    interfaces_.Clear();
    core_.reset();
}

void QuillexEncoderHandle::Start() {
    // The controller marks the handle as started: a second call changes nothing.
    if (controller_) return;
    controller_ = make_aligned<QuillexEncoderController>(*core_);
    // The source needs the controller's packetiser. With controller_ still null, a later Start
    // tries again.
    if (!controller_) return;
    ExternalDemodulatedAudioSource* made =
        make_aligned<ExternalDemodulatedAudioSource>(&controller_->Packetiser(), core_.get());
    ExternalDemodulatedAudioSource* old = source_;
    // The new source, null if its allocation failed, is in place before the old one is destroyed,
    // so source_ is not left pointing at a dead object.
    source_ = made;
    destroy_aligned(old);
}

// Before Start the answer is -1, the same as a refusal by the sender. The bridge treats both alike
// and asks again at its next pass.
int32_t QuillexEncoderHandle::AddDestination(const char* host, const char* port, const char* interfaceName, bool qos) {
    return controller_ ? controller_->AddDestination(host, port, interfaceName, qos) : -1;
}

bool QuillexEncoderHandle::ChangeDestination(int32_t id, bool qos) {
    return controller_ && controller_->ChangeDestination(id, qos);
}

bool QuillexEncoderHandle::RemoveDestination(int32_t id) { return controller_ && controller_->RemoveDestination(id); }

void QuillexEncoderHandle::ClearDestinations() {
    if (controller_) controller_->ClearDestinations();
}

void QuillexEncoderHandle::SetInt(int key, int32_t value) {
    // The range check comes before the cast to the enum, and a key outside the table is dropped
    // silently. The other setters do the same, each against the size of its own table.
    if (key >= 0 && key < QuillexSettings::kInts) core_->Settings().SetInt(QuillexIntKey(key), value);
}
void QuillexEncoderHandle::SetBool(int key, bool value) {
    if (key >= 0 && key < QuillexSettings::kBools) core_->Settings().SetBool(QuillexBoolKey(key), value);
}
void QuillexEncoderHandle::SetFloat(int key, float value) {
    if (key >= 0 && key < QuillexSettings::kFloats) core_->Settings().SetFloat(QuillexFloatKey(key), value);
}
void QuillexEncoderHandle::SetString(int key, const char* value) {
    if (key >= 0 && key < QuillexSettings::kStrings) core_->Settings().SetStringText(QuillexStringKey(key), value);
}
std::string QuillexEncoderHandle::GetString(int key) const {
    // A key outside the table reads as an empty text, and in the getters below as 0, false or 0.0;
    // the caller cannot tell that from a stored value of the same kind.
    return key >= 0 && key < QuillexSettings::kStrings ? core_->Settings().GetString(QuillexStringKey(key))
                                                       : std::string();
}
int32_t QuillexEncoderHandle::GetInt(int key) const {
    return key >= 0 && key < QuillexSettings::kInts ? core_->Settings().GetInt(QuillexIntKey(key)) : 0;
}
bool QuillexEncoderHandle::GetBool(int key) const {
    return key >= 0 && key < QuillexSettings::kBools && core_->Settings().GetBool(QuillexBoolKey(key));
}
float QuillexEncoderHandle::GetFloat(int key) const {
    return key >= 0 && key < QuillexSettings::kFloats ? core_->Settings().GetFloat(QuillexFloatKey(key)) : 0.0f;
}
// Internal settings are a separate table with its own limits, so a key number valid here does not
// name the same entry in SetInt.
void QuillexEncoderHandle::SetInternalInt(int key, int32_t value) {
    if (key >= 0 && key < QuillexInternalSettings::kInts)
        core_->InternalSettings().SetInt(QuillexInternalIntKey(key), value);
}
void QuillexEncoderHandle::SetInternalBool(int key, bool value) {
    if (key >= 0 && key < QuillexInternalSettings::kBools)
        core_->InternalSettings().SetBool(QuillexInternalBoolKey(key), value);
}
bool QuillexEncoderHandle::InternalBool(int key) const {
    return key >= 0 && key < QuillexInternalSettings::kBools &&
           core_->InternalSettings().GetBool(QuillexInternalBoolKey(key));
}

bool QuillexEncoderHandle::WriteAudio(const float* buffer1, const float* buffer2, const float* buffer3,
                                      const float* buffer4, int n, float pilotPhase, float pilotLevel) {
    // A negative n would turn into a huge count in the cast to uint64_t, so it is refused first; n
    // = 0 is passed on to the source.
    if (!source_ || n < 0) return false;
    return source_->Write(buffer1, buffer2, buffer3, buffer4, uint64_t(n), pilotPhase, pilotLevel, false);
}

bool QuillexEncoderHandle::WriteAncillaryData(const uint8_t* bytes, int32_t length, int32_t kind, bool flag) {
    return source_ && source_->WriteAncillaryData(bytes, length, kind, flag);
}

std::string QuillexEncoderHandle::DeriveKeyFromPassword(const char* password) {
    // An empty result from the controller means failure. On success the key has already been
    // stored as PendingKey, and the text returned is read back from there.
    if (!controller_ || !controller_->DeriveKeyFromPassword(password ? password : "").size()) return std::string();
    return core_->Settings().GetString(QuillexStringKey::PendingKey);
}

bool QuillexEncoderHandle::CheckKey(const char* key) { return controller_ && controller_->CheckKey(key ? key : ""); }

std::string QuillexEncoderHandle::GenerateKey() { return controller_ ? controller_->GenerateKey() : std::string(); }

bool QuillexEncoderHandle::HoldsKey() const {
    // A key has exactly kKeyChars characters, all hexadecimal digits. The cast to unsigned char is
    // needed because isxdigit is undefined for negative char values.
    const auto isKey = [](const std::string& text) {
        if (text.size() != QuillexSettingsArea::kKeyChars) return false;
        for (char c : text)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    const QuillexSettings& settings = core_->Settings();
    // The current key is tested only when the pending text is not a key, and either one is enough.
    return settings.TestString(QuillexStringKey::PendingKey, isKey) ||
           settings.TestString(QuillexStringKey::CurrentKey, isKey);
}

double QuillexEncoderHandle::GetCounterAfterRandomize() { return source_ ? source_->RandomizeCounter() : 0.0; }

QuillexStatistics& QuillexEncoderHandle::GetStatistics() { return core_->GetStatistics(); }

void QuillexEncoderHandle::ResetSentBitrate() {
    if (controller_) controller_->Packetiser().ResetSentBitrate();
}

float QuillexEncoderHandle::GetSentBitrate() const {
    return controller_ ? controller_->Packetiser().GetSentBitrate() : 0.0f;
}

void QuillexEncoderHandle::SetStatusCallback(void* hostObject) { core_->MessageRing().SetHostObject(hostObject); }

// ---- bridge ------------------------------------------------------------------------------------

QuillexBridge::QuillexBridge(QuillexSettingsArea* area) : codecArea(area) {}

// The bridge owns the handle although the member is public, so whoever sets it gives it up;
// deleting a null handle does nothing. The settings area stays with its owner.
QuillexBridge::~QuillexBridge() { delete handle; }

// Relaxed order is enough because the rate is a single value that no other data depends on; the
// next pass picks it up.
void QuillexBridge::SetHostSampleRate(int32_t rate) { hostRate_.store(rate, std::memory_order_relaxed); }

bool QuillexBridge::ApplySettings() {
    // Waits for a pass in progress. The mutex is not recursive, so nothing called from ApplyLocked
    // may come back through here.
    std::lock_guard<std::mutex> lock(applyMutex_);
    return ApplyLocked();
}

bool QuillexBridge::TryApplySettings() {
    // Trying the lock instead of waiting keeps the chain thread from stalling behind a pass on
    // another thread.
    std::unique_lock<std::mutex> lock(applyMutex_, std::try_to_lock);
    // The other caller's pass pushes the area as it is now: its answer is the area's. (The result
    // of the last finished pass would drop a block while the codec runs when no pass had finished
    // yet, or when the codec was switched on since, and feed one it was switched off for.)
    if (!lock.owns_lock()) {
        const QuillexSettingsArea* a = codecArea;
        return a && handle && a->encoderEnabled != 0 && AreaBitrate(*a, a->streamFormat, nullptr) > 0;
    }
    return ApplyLocked();
}

// Format 0 reads bitrateV0, formats 1 and 2 read bitrateV1, and any other format reads bitratePlus
// or bitrateV1 depending on plusEnabled. With format 3 and plusEnabled set, the result is
// bitratePlus and plus mode is true. plusMode may be null when the caller needs the rate alone.
int32_t QuillexBridge::AreaBitrate(const QuillexSettingsArea& a, int32_t format, bool* plusMode) {
    bool plus = false;
    int32_t bitrate;
    if (format == 0) {
        bitrate = a.bitrateV0;
    } else if (format == 1 || format == 2) {
        bitrate = a.bitrateV1;
    } else {
        plus = a.plusEnabled != 0;
        bitrate = plus ? a.bitratePlus : a.bitrateV1;
    }
    if (plusMode) *plusMode = plus;
    return bitrate;
}

// Records the slot's texts and port and asks the codec for the destination. It checks neither the
// slot nor the handle; ApplyLocked guarantees both.
void QuillexBridge::AddSlot(int slot, const char* host, const char* interfaceName, int32_t port) {
    Destination& d = destinations[slot];
    // Set even if the request is then refused: the stored id of -1 is what makes the next pass try
    // again.
    d.active = 1;
    copy_cut(d.host, host, kTextChars);
    copy_cut(d.interfaceName, interfaceName, kTextChars);
    d.port = port;
    // The longest int32_t text, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char portText[16];
    std::snprintf(portText, sizeof portText, "%d", port);
    d.id = handle->AddDestination(d.host, portText, d.interfaceName, true);
}

// One pass over the area; the caller must hold applyMutex_, which guards pushed and destinations.
// Without an area or a handle it changes nothing and returns false.
bool QuillexBridge::ApplyLocked() {
    QuillexSettingsArea* a = codecArea;
    QuillexEncoderHandle* h = handle;
    if (!a || !h) return false;
    // Each field of the area is read once in the pass.
    const bool enabled = a->encoderEnabled != 0;
    // 2. Stream format.
    const int32_t format = a->streamFormat;
    // The pattern of the whole pass: a setting is sent only when it differs from the recorded
    // value, so an unchanged area costs comparisons and few calls. A new setting needs a field in
    // Pushed and must update it here.
    if (format != pushed.format) {
        h->SetInt(int(QuillexIntKey::StreamFormat), format);
        pushed.format = format;
    }
    // 3. Bit rate and plus mode.
    bool plus = false;
    const int32_t bitrate = AreaBitrate(*a, format, &plus);
    if (bitrate != pushed.bitrate) {
        h->SetInt(int(QuillexIntKey::Bitrate), bitrate);
        pushed.bitrate = bitrate;
        // The sent bit rate restarts with each change to a setting that shapes the rate, so
        // figures from before and after are not mixed.
        h->ResetSentBitrate();
    }
    if (uint8_t(plus) != pushed.plus) {
        h->SetBool(int(QuillexBoolKey::PlusMode), plus);
        pushed.plus = plus;
        h->ResetSentBitrate();
    }
    // 4. Variable bit rate.
    const bool vbr = plus && a->variableBitrate != 0;
    if (uint8_t(vbr) != pushed.vbr) {
        h->SetBool(int(QuillexBoolKey::VariableBitrate), vbr);
        pushed.vbr = vbr;
        h->ResetSentBitrate();
    }
    const int32_t vbrBits = a->vbrBits;
    if (vbrBits != pushed.vbrBits) {
        h->SetInt(int(QuillexIntKey::VbrBits), vbrBits);
        pushed.vbrBits = vbrBits;
        h->ResetSentBitrate();
    }
    // The record starts at 0, so a first pass that finds 0 in the area sends nothing and leaves
    // the codec's own value in place.
    const int32_t vbrQuality = a->vbrQuality;
    if (vbrQuality != pushed.vbrQuality) {
        h->SetInt(int(QuillexIntKey::VbrQuality), vbrQuality);
        pushed.vbrQuality = vbrQuality;
        h->ResetSentBitrate();
    }
    // 5.
    const bool result = enabled && bitrate > 0;
    // 6. Destinations follow the previous pass's result.
    for (int j = 0; j < kDestinations; ++j) {
        // pushed.enabled still holds the previous pass's result here. When the codec is switched
        // on, the first pass sends the settings and the second adds the destinations; when it is
        // switched off, the slots are likewise removed one pass later.
        Destination& d = destinations[j];
        char host[kTextChars + 1], interfaceName[kTextChars + 1];
        copy_cut(host, a->slotHost[j], kTextChars);
        // A slot without a host names no destination: asking the sender for one would only fill
        // its request ring (and, refused, ask again every pass).
        const bool wanted = pushed.enabled && a->slotEnabled[j] && host[0] != '\0';
        copy_cut(interfaceName, a->slotInterfaceText[j], kTextChars);
        const int32_t port = a->slotPort[j];
        // An inactive slot has nothing to compare with, so it is either added or left alone.
        if (!d.active) {
            if (!wanted) continue;
            if (d.id >= 0) h->RemoveDestination(d.id);
            AddSlot(j, host, interfaceName, port);
            continue;
        }
        const bool same = std::strcmp(host, d.host) == 0 && std::strcmp(interfaceName, d.interfaceName) == 0 &&
                          port == d.port;
        // A slot the sender refused (-1) is asked for again at the next pass.
        if (wanted && same && d.id != -1) continue;
        // Reached by a slot that is no longer wanted, has changed, or was refused. If the port of
        // a slot with id 7 changes from 5000 to 5001, id 7 is removed, the id becomes -2 and
        // AddSlot stores a new one. A refused slot has no id to remove.
        if (d.id >= 0) {
            h->RemoveDestination(d.id);
            d.id = -2;
        }
        if (wanted)
            AddSlot(j, host, interfaceName, port);
        else
            d.active = 0;
    }
    // 7. Redundancy.
    int32_t k = a->redundancyPacketDelay, m = a->redundancyPacketOverhead;
    // Redundancy needs both numbers, so a zero in one turns off both: 4 and 0 are pushed as 0 and
    // 0. This also keeps the division by k below from dividing by zero.
    if (k == 0 || m == 0) k = m = 0;
    if (k != pushed.k) {
        h->SetInt(int(QuillexIntKey::FecDataPackets), k);
        pushed.k = k;
    }
    if (m != pushed.m) {
        h->SetInt(int(QuillexIntKey::FecRedundancyPackets), m);
        pushed.m = m;
    }
    // 8. Total bit rate in kbit/s, rounded up.
    int32_t bits = bitrate * 1000;
    // Each k data packets carry m extra ones. For 300 kbit/s with k = 7 and m = 2, 300000 * 9 / 7
    // gives 385714, and the rounding below makes it 386. The product is taken in 64 bits because
    // it can exceed an int32_t before the division.
    if (m > 0 && k > 0) bits = int32_t(int64_t(bits) * (k + m) / k);
    const int32_t total = (bits + 999) / 1000;
    a->totalBitrate = total;
    // 9. Rate limit.
    const int32_t limit = a->rateLimiterOn ? (total + a->maxKbitPerSecond) * 1000 : 0;
    if (limit != pushed.rateLimit) {
        // The codec gets bytes per second, 60750 for 486000, while the record keeps bits per
        // second so that the next comparison uses the same unit.
        h->SetInt(int(QuillexIntKey::RateLimit), (limit + 7) / 8);
        pushed.rateLimit = limit;
    }
    // 10. Reset interval.
    const float interval = a->resetInterval;
    if (interval != pushed.resetInterval) {
        h->SetFloat(int(QuillexFloatKey::ResetInterval), interval);
        pushed.resetInterval = interval;
    }
    // 11. Host sample rate.
    const int32_t rate = hostRate_.load(std::memory_order_relaxed);
    if (rate != pushed.hostRate) {
        h->SetInternalInt(int(QuillexInternalIntKey::HostSampleRate), rate);
        pushed.hostRate = rate;
        RequestReset();
    }
    // 12. Keys: the codec holds a key when either text is not empty.
    const bool keyPresent = h->HoldsKey();
    a->keyPresent = keyPresent ? 1 : 0;
    // Protection is pushed only while there is a key, so it goes off by itself when neither text
    // is a key and returns with the next one.
    const bool protect = keyPresent && a->passwordProtect != 0;
    if (uint8_t(protect) != pushed.protect) {
        h->SetBool(int(QuillexBoolKey::ProtectStream), protect);
        pushed.protect = protect;
    }
    // 13. GPS time stamping; each change asks for a reset of the stamping.
    const uint8_t stamping = a->gpsStamping ? 1 : 0;
    if (stamping != pushed.gpsStamping) {
        h->SetBool(int(QuillexBoolKey::GpsStamping), stamping != 0);
        pushed.gpsStamping = stamping;
        RequestReset();
    }
    char path[QuillexSettingsArea::kPathChars + 1];
    // The path is copied once, so the text compared, sent and recorded is the same even if the
    // area changes meanwhile.
    copy_cut(path, a->gpsDevicePath, QuillexSettingsArea::kPathChars);
    if (std::strcmp(path, pushed.gpsPath) != 0) {
        h->SetString(int(QuillexStringKey::GpsDevicePath), path);
        std::memcpy(pushed.gpsPath, path, sizeof path);
        RequestReset();
    }
    const int32_t device = a->gpsDevice;
    if (device != pushed.gpsDevice) {
        h->SetInt(int(QuillexIntKey::GpsDevice), device);
        pushed.gpsDevice = device;
        RequestReset();
    }
    const int32_t baud = a->gpsBaudRate;
    if (baud != pushed.gpsBaudRate) {
        h->SetInt(int(QuillexIntKey::GpsBaudRate), baud);
        pushed.gpsBaudRate = baud;
        RequestReset();
    }
    // 14.
    const float delay = a->gpsStampingDelay;
    if (delay != pushed.gpsDelay) {
        h->SetFloat(int(QuillexFloatKey::GpsStampingDelay), delay);
        pushed.gpsDelay = delay;
    }
    const float offset = a->gpsClockOffset;
    if (offset != pushed.gpsOffset) {
        h->SetFloat(int(QuillexFloatKey::GpsClockOffset), offset);
        pushed.gpsOffset = offset;
    }
    // 15.
    pushed.enabled = result ? 1 : 0;
    return result;
}

float QuillexBridge::GetSentBitrate() const {
    return handle ? handle->GetSentBitrate() : sentBitrate.load(std::memory_order_relaxed);
}

void QuillexBridge::ResetSentBitrate() {
    if (handle)
        handle->ResetSentBitrate();
    else
        sentBitrate.store(-1.0f, std::memory_order_relaxed);
}

// The object belongs to the handle's core, so the pointer must not be used after the handle is
// gone. Null without a handle.
QuillexStatistics* QuillexBridge::GetStatistics() { return handle ? &handle->GetStatistics() : nullptr; }

// Takes no lock, so ApplyLocked can call it in the middle of a pass.
void QuillexBridge::RequestReset() {
    if (handle) handle->SetBool(int(QuillexBoolKey::ResetRequest), true);
}

void QuillexBridge::SetStatusCallback(void* param) {
    if (handle) handle->SetStatusCallback(param);
}

// Changes the area alone; the next passes see the slot differ from its record and replace the
// destination. Indexes out of range or equal are ignored.
void QuillexBridge::CopyDestination(int from, int to) {
    QuillexSettingsArea* a = codecArea;
    if (!a || from < 0 || to < 0 || from >= kDestinations || to >= kDestinations || from == to) return;
    a->slotEnabled[to] = a->slotEnabled[from];
    copy_cut(a->slotHost[to], a->slotHost[from], kTextChars);
    copy_cut(a->slotInterfaceText[to], a->slotInterfaceText[from], kTextChars);
    a->slotPort[to] = a->slotPort[from];
}

void QuillexBridge::ClearDestination(int slot) {
    QuillexSettingsArea* a = codecArea;
    if (!a || slot < 0 || slot >= kDestinations) return;
    // The cleared flag alone makes the next pass drop the destination.
    a->slotEnabled[slot] = 0;
    a->slotHost[slot][0] = '\0';
    a->slotInterfaceText[slot][0] = '\0';
    a->slotPort[slot] = QuillexSettingsArea::kDefaultPort;
}

int QuillexBridge::InterfaceCount() { return handle ? handle->GetInterfaceCount() : ownInterfaces_.Count(); }

InterfaceEntry QuillexBridge::Interface(int i) const {
    return handle ? handle->GetInterface(i) : ownInterfaces_.Get(i);
}

double QuillexBridge::RandomizeCounter() {
    // Counted with or without a handle; the generator below also mixes the count into its step.
    ++counterRestarts;
    if (handle) {
        const double counter = handle->GetCounterAfterRandomize();
        packetCounter = uint32_t(counter);
        return counter;
    }
    // Without a codec: a fixed-seed linear congruential step (successive restarts differ).
    static constexpr uint32_t kMultiplier = 1664525u, kIncrement = 1013904223u;
    // Unsigned arithmetic wraps modulo 2^32. From a counter of 0, the first restart gives 0 +
    // 1013904223 + 1 = 1013904224.
    packetCounter = packetCounter * kMultiplier + kIncrement + static_cast<uint32_t>(counterRestarts);
    return double(packetCounter);
}

// Any text is taken, cut to kKeyChars characters, and null clears the key; SetKeyIfValid is the
// call that checks first. It ends in ApplySettings, so the caller must not hold applyMutex_.
void QuillexBridge::SetPendingKey(const char* key) {
    copy_cut(pendingKey, key, QuillexSettingsArea::kKeyChars);
    ++pendingKeyCalls;
    if (handle) {
        handle->SetString(int(QuillexStringKey::PendingKey), pendingKey);
    } else if (codecArea) {
        // Without a codec the bridge itself says whether the text is a key.
        bool key = std::strlen(pendingKey) == QuillexSettingsArea::kKeyChars;
        // Stops at the first character that is not a hexadecimal digit. The pass that follows
        // returns early without a handle, so the keyPresent set here stands.
        for (const char* p = pendingKey; key && *p; ++p) key = std::isxdigit(static_cast<unsigned char>(*p)) != 0;
        codecArea->keyPresent = key ? 1 : 0;
    }
    ApplySettings();
}

bool QuillexBridge::SetKeyIfValid(const char* key) {
    if (!key) return false;
    if (handle) {
        if (!handle->CheckKey(key)) return false;
    } else {
        // The length is checked on the full text, before SetPendingKey could cut it, so 33 digits
        // are refused.
        if (std::strlen(key) != QuillexSettingsArea::kKeyChars) return false;
        for (const char* p = key; *p; ++p)
            if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
    }
    SetPendingKey(key);
    return true;
}

std::string QuillexBridge::DeriveKeyFromPassword(const char* password) {
    if (!password || !password[0]) return {};
    std::string key;
    if (handle) {
        // The derivation (Argon2i) runs before the pass's lock is taken.
        key = handle->DeriveKeyFromPassword(password);
        if (key.empty()) return key;
        // The codec has already stored this key, so the bridge updates its own copy and count
        // directly instead of going through SetPendingKey, which would send it again.
        copy_cut(pendingKey, key.c_str(), QuillexSettingsArea::kKeyChars);
        ++pendingKeyCalls;
        ApplySettings();
        return key;
    }
    // Without a codec: a keyed digest of the password stands for the derivation.
    if (sodium_init() < 0) return {};
    // Each byte becomes two hexadecimal digits, so half of kKeyChars gives a text of exactly key
    // length: 16 bytes for 32 digits.
    unsigned char digest[QuillexSettingsArea::kKeyChars / 2];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(password), std::strlen(password),
                       nullptr, 0);
    char hex[QuillexSettingsArea::kKeyChars + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    SetPendingKey(hex);
    return hex;
}
