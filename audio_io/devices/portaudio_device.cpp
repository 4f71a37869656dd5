/*
 * Runs one PortAudio device as two separate streams, one for capture and one for playback, each
 * with a record that PortAudio hands back to the callbacks. Configure creates the records, Open
 * picks the channels and opens the streams, and Start and Stop move each record between its open
 * and running flags. The capture callback splits interleaved samples into one ring per channel,
 * publishes a common write position and triggers the post-processing. The playback callback
 * interleaves the output streams' rings and then advances their readers. Control code and
 * callbacks share atomics such as bufferFrames and msSinceData, which feed the ring sizing and the
 * choice between stopping and aborting.
 */
#include "audio_io/devices/portaudio_device.h"

#include <pa_linux_alsa.h>
#include <portaudio.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio_io/devices/portaudio_names.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/devices/library_messages.h"
#include "platform/aligned.h"
#include "platform/thread_failure.h"
#include "platform/thread_registry.h"

namespace {

// Frames per capture ring: about 21.8 seconds at 48000 Hz, 4 MiB of floats for each channel.
constexpr int kPaRingFrames = 1048576;
constexpr int kStalledMs = 1000;

PrintOnce g_rtRefused;

// Raises a PortAudio callback thread to SCHED_FIFO 13, once per thread; a refusal is reported
// once for the process.
void raise_callback_thread() {
    set_callback_thread_realtime(g_rtRefused, "Sound card callback: real-time priority 13 refused, running without it.\n");
}

// Empties a status text from a callback without a lock: one atomic byte becomes the terminator and
// the rest of the text stays untouched.
void clear_first_byte(char* text) { std::atomic_ref<char>(text[0]).store('\0', std::memory_order_relaxed); }

// The user pointer is the stream's record, so the record has to outlive the stream.
int pa_input_callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags flags, void* user) {
    auto* rec = static_cast<PortAudioStream*>(user);
    rec->owner->CaptureCallback(static_cast<const float*>(input), frames, flags);
    return paContinue;
}

int pa_output_callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                       PaStreamCallbackFlags flags, void* user) {
    auto* rec = static_cast<PortAudioStream*>(user);
    rec->owner->PlaybackCallback(static_cast<float*>(output), frames, flags);
    return paContinue;
}

const char* host_error_text() {
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    return info && info->errorText ? info->errorText : "null";
}

const char* error_text(PaError e) {
    const char* t = Pa_GetErrorText(e);
    return t ? t : "null";
}

// The target must hold 256 bytes; a longer name is cut and a null one becomes empty.
void copy_name(char* out, const char* name) {
    std::snprintf(out, 256, "%s", name ? name : "");
}

}  // namespace

// Both limits belong to the lower step: 64000 gives 1024 and 128000 gives 2048, while 96000 gives
// 2048 and 192000 gives 4096.
int portaudio_callback_frames(int rate) {
    if (rate > 128000) return 4096;
    if (rate >= 64001) return 2048;
    return 1024;
}

// ---------------------------------------------------------------------------------------------
// PortAudioStream

bool PortAudioStream::Open(int rate, int channels) {
    SCPortAudioDevice& d = *owner;
    sc_clear_text(statusText);
    sampleRate = rate;
    // An open or running output is refused before the loop below can change its channel owners.
    if (!input && (running.load() || open.load())) return false;
    if (input) {
        // The rings are replaced and the ready flags rewritten under the manager's exchange mutex.
        std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().ExchangeMutex());
        d.ringLength.store(kPaRingFrames);
        bool unknown = false;
        const int hw = d.SCInputDevice::hardwareChannels.load();
        int top = -1;
        for (int k = 0; k < kScChannels; ++k) {
            // Cleared first, so a channel that is no longer wanted, or lies beyond the hardware's
            // count, ends up not ready.
            d.SCInputDevice::channelReady[k] = false;
            if (d.channels[k].new_ <= 0) continue;
            if (k >= hw) {
                unknown = true;
                continue;
            }
            const int32_t bytes = kPaRingFrames * static_cast<int32_t>(sizeof(float));
            // A ring that is large enough is kept with its contents across reopens; a new one
            // starts as silence.
            if (d.ringBytes[k] < bytes) {
                std::free(d.rings[k]);
                d.rings[k] = static_cast<float*>(aligned_alloc_or_report(bytes, 64));
                d.ringBytes[k] = d.rings[k] ? bytes : 0;
                if (d.rings[k]) std::memset(d.rings[k], 0, static_cast<size_t>(bytes));
            }
            // A channel without a ring is not served.
            d.SCInputDevice::channelReady[k] = d.rings[k] != nullptr;
            if (d.rings[k]) top = k;
        }
        if (unknown) d.SCInputDevice::channelCountKnown.store(true);
        // Column k of the stream carries device channel k: the stream opens every channel up to
        // the highest one in use.
        channels = top + 1;
    } else {
        const int hw = d.SCOutputDevice::hardwareChannels.load();
        bool freed = false;
        int top = -1;
        for (int k = 0; k < kScChannels; ++k) {
            d.SCOutputDevice::channelReady[k] = false;
            if (d.owners[k].new_.instance == -1) continue;
            if (k < hw) {
                d.SCOutputDevice::channelReady[k] = true;
                top = k;
            } else {
                // A channel the hardware does not have loses its pending owner, and the flag
                // stored after the loop records that this happened.
                d.owners[k].new_ = SCOutputDevice::CHANNEL_OWNER{};
                freed = true;
            }
        }
        d.SCOutputDevice::channelCountKnown.store(freed);
        channels = top + 1;
    }
    // The callbacks use this count as the distance between two frames of the interleaved buffer,
    // so it must equal the count given to Pa_OpenStream.
    channelCount.store(channels);
    if (running.load() || open.load()) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(paDeviceIndex);
    const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
    // Fails without a status text, since the text was cleared on entry.
    if (!info || !api) return false;
    // Success without a stream: the open flag stays false, and Start then has nothing to do and
    // returns true.
    if (channels <= 0) return true;  // nothing of this direction can be played or captured

    PaStreamParameters p{};
    p.device = paDeviceIndex;
    p.channelCount = channels;
    p.sampleFormat = paFloat32;
    p.hostApiSpecificStreamInfo = nullptr;
    // The configured buffer grows with the rate to cover a similar time: 256 frames become 512 at
    // 96000 Hz and 1024 at 192000 Hz.
    int f = d.framesPerBuffer;
    if (rate >= 128000)
        f *= 4;
    else if (rate >= 64000)
        f *= 2;
    const double high = input ? info->defaultHighInputLatency : info->defaultHighOutputLatency;
    const double low = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
    unsigned long fpb = 0;
    // Modes 0 and 1 leave fpb at 0, which lets PortAudio choose the callback size. Mode 1 turns
    // the buffer into a latency, so 480 frames at 48000 Hz ask for 0.01 s. Mode 2 and the default
    // fix the callback size and differ in the latency they suggest.
    switch (d.latencyMode) {
        case 0: p.suggestedLatency = d.latencyFactor * high; break;
        case 1: p.suggestedLatency = static_cast<double>(f) / std::max(rate, 1); break;
        case 2:
            p.suggestedLatency = low;
            fpb = static_cast<unsigned long>(std::max(f, 0));
            break;
        default:
            p.suggestedLatency = d.latencyFactor * high;
            fpb = static_cast<unsigned long>(std::max(f, 0));
            break;
    }
    // GetTiming reads this; 0 means the period is unknown until the first playback callback stores
    // the real one.
    if (!input) bufferFrames.store(static_cast<int32_t>(fpb));
    PaStream* stream = nullptr;
    PaError e;
    {
        // The scope ends right after the open call, so standard error is diverted no longer than
        // needed.
        PortAudioPrintCatcher prints;
        // With paClipOff PortAudio does not clip samples beyond full scale on the output.
        e = Pa_OpenStream(&stream, input ? &p : nullptr, input ? nullptr : &p, rate, fpb, input ? paNoFlag : paClipOff,
                          input ? pa_input_callback : pa_output_callback, this);
    }
    underflows.store(0);
    overflows.store(0);
    if (e == paNoError) {
        handle = stream;
        // The call is specific to ALSA streams, and it has to come before the start, which creates
        // the callback thread.
        if (api->type == paALSA) PaAlsa_EnableRealtimeScheduling(stream, 1);
        open.store(true);
        return true;
    }
    char text[kScTextSize];
    // For an unanticipated host error PortAudio's own text says little, so the host's text is
    // reported instead.
    if (e == paUnanticipatedHostError || e == paInvalidDevice) {
        const char* t = e == paInvalidDevice ? error_text(e) : host_error_text();
        const char* prefix = (e == paUnanticipatedHostError && t[0]) ? "N: " : "";
        if (input)
            std::snprintf(text, sizeof text, "Error opening (ID %d, %d ch, srate %d): %s%s", paDeviceIndex, channels,
                          rate, prefix, t);
        else
            std::snprintf(text, sizeof text, "Error opening (%d ch, srate %d): %s%s", channels, rate, prefix, t);
    } else {
        std::snprintf(text, sizeof text, "Error opening: %s%s", "", error_text(e));
    }
    sc_set_text(statusText, text);
    return false;
}

bool PortAudioStream::Start() {
    if (!input) sc_clear_text(statusText);
    // Covers a direction without channels as well as a stream that is already running.
    if (!open.load()) return true;
    // Cleared before the attempt, so the open and running flags are not both set after a success,
    // and neither is set after a failure.
    open.store(false);
    const PaError e = Pa_StartStream(static_cast<PaStream*>(handle));
    if (e == paNoError) {
        running.store(true);
        return true;
    }
    char text[kScTextSize];
    const char* t = e == paUnanticipatedHostError ? host_error_text() : error_text(e);
    const char* prefix = (e == paUnanticipatedHostError && t[0]) ? "N: " : "";
    std::snprintf(text, sizeof text, "Error starting (%d ch, srate %d): %s%s", channelCount.load(), sampleRate, prefix,
                  t);
    sc_set_text(statusText, text);
    // A stream that failed to start is closed at once, so that the card is free for the reopen.
    Pa_CloseStream(static_cast<PaStream*>(handle));
    handle = nullptr;
    return false;
}

bool PortAudioStream::Stop() {
    // Neither flag is set, so a leftover handle is closed and false is returned; the device's Stop
    // turns that into success when the direction has no channels.
    if (!running.load() && !open.load()) {
        if (handle) Pa_CloseStream(static_cast<PaStream*>(handle));
        handle = nullptr;
        return false;
    }
    // The counters restart at each open, so the warning covers this stream's life alone.
    const int u = underflows.load(), o = overflows.load();
    if (u > 0 || o > 0)
        std::fprintf(stderr, input ? "Warning: Soundcard input saw %d underflows and %d overflows\n"
                                   : "Warning: Soundcard output saw %d underflows and %d overflows\n",
                     u, o);
    running.store(false);
    open.store(false);
    PaStream* s = static_cast<PaStream*>(handle);
    // A stream whose callbacks stopped coming (a card or server that went away) has nothing
    // left to play out, and waiting for its callback thread to drain would never end: abort it.
    const bool stalled = owner->msSinceData.load() >= kStalledMs;
    const PaError e = stalled ? Pa_AbortStream(s) : Pa_StopStream(s);
    // Closed whatever the stop answered: a stream kept open would hold the card.
    const PaError c = Pa_CloseStream(s);
    handle = nullptr;
    // A stop that timed out still counts as success if the close worked.
    if (e != paNoError && e != paTimedOut) return false;
    return c == paNoError;
}

// ---------------------------------------------------------------------------------------------
// SCPortAudioDevice

SCPortAudioDevice::SCPortAudioDevice() = default;

SCPortAudioDevice::~SCPortAudioDevice() {
    // Both streams are stopped before either record is deleted, because their callbacks work
    // through the records and this device.
    for (PortAudioStream* r : {in_, out_})
        if (r && (r->running.load() || r->open.load())) r->Stop();
    delete out_;
    delete in_;
}

// Expects that no records exist yet, as in_ and out_ are overwritten without a delete. A direction
// the hardware lacks still gets a record, with a channel count of 0, so later code can rely on
// both pointers.
void SCPortAudioDevice::Configure(int index, int a, int b, int mode, int fpb, float factor) {
    paDeviceIndex = index;
    reservedA = a;
    reservedB = b;
    latencyMode = mode;
    framesPerBuffer = fpb;
    latencyFactor = factor;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    for (int dir = 0; dir < 2; ++dir) {
        auto* r = new PortAudioStream;
        r->input = dir == 0;
        r->owner = this;
        r->paDeviceIndex = index;
        const char *raw = nullptr, *display = nullptr, *list = nullptr;
        r->namesValid = dir == 0 ? portaudio_input_names(index, &raw, &display, &list)
                                 : portaudio_output_names(index, &raw, &display, &list);
        copy_name(r->rawName, raw);
        copy_name(r->displayName, display);
        copy_name(r->listName, list);
        if (dir == 0) {
            in_ = r;
            SCInputDevice::hardwareChannels = info ? info->maxInputChannels : 0;
        } else {
            out_ = r;
            SCOutputDevice::hardwareChannels = info ? info->maxOutputChannels : 0;
        }
    }
    SCDeviceBase::Reset();
}

bool SCPortAudioDevice::MatchesParameters(int index, int a, int b, int mode, int fpb, float factor) const {
    // The factor is compared by order in both directions, so a NaN on either side counts as a
    // match.
    return paDeviceIndex == index && reservedA == a && reservedB == b && latencyMode == mode &&
           framesPerBuffer == fpb && !(latencyFactor < factor) && !(latencyFactor > factor);
}

// The capture name wins when both are valid; null means that neither direction has a name.
const char* SCPortAudioDevice::GetName() {
    if (in_ && in_->namesValid) return in_->displayName;
    if (out_ && out_->namesValid) return out_->displayName;
    return nullptr;
}

// More than a query: each call rebuilds the device's status from the two streams' texts, so an
// error disappears here once the callbacks have emptied its text. Local copies are taken first
// because a callback may clear a text meanwhile.
bool SCPortAudioDevice::HasError() {
    char outText[kScTextSize] = {};
    char inText[kScTextSize] = {};
    if (out_) sc_copy_text(outText, out_->statusText, kScTextSize);
    if (in_) sc_copy_text(inText, in_->statusText, kScTextSize);
    char joined[kScTextSize];
    if (inText[0] && outText[0]) {
        // Two texts that together exceed a status text are cut at its size.
        const int length = std::snprintf(joined, sizeof joined, "%s - %s", inText, outText);
        if (length >= static_cast<int>(sizeof joined)) joined[sizeof joined - 1] = '\0';
    } else
        std::snprintf(joined, sizeof joined, "%s", inText[0] ? inText : outText);
    SetStatus(joined);
    return sc_has_text(statusText);
}

double SCPortAudioDevice::GetClockRatio() {
    // The result is 0 as soon as one record exists and -1 when there is none.
    const double a = in_ ? 0.0 : -1.0;
    const double b = out_ ? 0.0 : -1.0;
    return std::max(a, b);
}

void SCPortAudioDevice::UpdateDeviceId() {
    int32_t id = -1;
    if (in_ && SCInputDevice::hardwareChannels.load() > 0 && in_->namesValid) id = device_name_code(in_->rawName);
    // Checked last, so the playback name decides the id when both directions have one. Without a
    // usable name the earlier id stays.
    if (out_ && SCOutputDevice::hardwareChannels.load() > 0 && out_->namesValid) id = device_name_code(out_->rawName);
    if (id != -1) deviceId = id;
}

bool SCPortAudioDevice::OpenInput() {
    // Stays 0 if the capture open fails, until OpenOutput succeeds and sets it.
    callbackFrames.store(0);
    const int rate = sampleRate.new_;
    // A pending count of 0 skips the stream and counts as success.
    if (SCInputDevice::channelCounts.new_ > 0 && !in_->Open(rate, SCInputDevice::channelCounts.new_)) return false;
    callbackFrames.store(portaudio_callback_frames(rate));
    // Route 0 is told of the device change only while this device has users in slot 0.
    if (users[0] > 0) {
        if (InstanceAudioRoute* route = SoundCardManager::Instance().Route(0)) {
            route->RebuildEnabledOutputs();
            route->MarkDeviceChange();
        }
    }
    return true;
}

bool SCPortAudioDevice::OpenOutput() {
    const int rate = sampleRate.new_;
    if (SCOutputDevice::channelCounts.new_ > 0 && !out_->Open(rate, SCOutputDevice::channelCounts.new_)) return false;
    callbackFrames.store(portaudio_callback_frames(rate));
    serviced = false;
    return true;
}

bool SCPortAudioDevice::Open() {
    if (!in_ || !out_) return false;
    const bool a = OpenInput();
    // Opened even when the capture side failed, so both directions leave their own status text for
    // HasError.
    const bool b = OpenOutput();
    serviced = false;
    return a && b;
}

bool SCPortAudioDevice::Start() {
    // Start and Stop go by the old_ counts while Open uses the new_ ones, so the new counts must
    // become current between Open and Start; otherwise a freshly opened direction is skipped.
    bool a = SCInputDevice::channelCounts.old_ == 0 || (in_ && in_->Start());
    bool b = SCOutputDevice::channelCounts.old_ == 0 || (out_ && out_->Start());
    return a && b;
}

bool SCPortAudioDevice::Stop() {
    // A stream that was not running reports false, which is a failure only if its direction has
    // channels. Both sides are always stopped, whatever the first one returned.
    bool a = in_ && in_->Stop();
    if (!a) a = SCInputDevice::channelCounts.old_ == 0;
    bool b = out_ && out_->Stop();
    if (!b) b = SCOutputDevice::channelCounts.old_ == 0;
    return a && b;
}

void SCPortAudioDevice::GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) {
    const int64_t played = out_ ? out_->bufferFrames.load() : 0;
    // With an unknown period everything is rounded to single frames.
    const int64_t d = played > 0 ? played : 1;
    const double r = std::max(static_cast<double>(rate), 0.002);
    const int64_t e = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(latencySeconds) * r), 128);
    // The latency rounded up to whole periods, plus one more. With 512 frames per period, 48000 Hz
    // and 0.05 s, e is 2400, five periods make 2560, and block becomes 3072.
    const int64_t block = (e + d - 1) / d * d + d;
    // At least half a second plus two blocks, and never below 50176. In the same example 24000 +
    // 6144 is less, so 50176 is used.
    const int64_t g = std::max<int64_t>(rate / 2 + 2 * block, 50176);
    const int64_t total = static_cast<int64_t>(static_cast<double>(rate) * static_cast<double>(extraSeconds)) + g;
    stream.block = static_cast<int32_t>(block);
    stream.period = static_cast<int32_t>(played > 0 ? played : 0);
    // Rounded up to whole periods, so a reader that starts at 0 and keeps that period meets the
    // ring's end at a period boundary: 50176 is 98 times 512.
    stream.size = static_cast<int32_t>((total + d - 1) / d * d);
    stream.hasFlags = false;
    stream.readPosition.Reset(0);
    stream.writePosition.Reset(0);
    stream.readSinceQuery.store(false);
}

void SCPortAudioDevice::CaptureCallback(const float* input, unsigned long nframes, unsigned long flags) {
    raise_callback_thread();
    PortAudioStream* rec = in_;
    if (flags & paInputUnderflow) rec->underflows.fetch_add(1, std::memory_order_relaxed);
    if (flags & paInputOverflow) rec->overflows.fetch_add(1, std::memory_order_relaxed);
    // An arriving callback shows that the stream works, so its old error text is dropped.
    clear_first_byte(rec->statusText);
    const int frames = static_cast<int>(nframes);
    const int n = rec->channelCount.load(std::memory_order_relaxed);
    const int len = ringLength.load(std::memory_order_acquire);
    const int w = writePosition.Peek();
    if (n > 0 && input && len > 0) {
        for (int k = 0; k < n && k < kScChannels; ++k) {
            float* ring = rings[k];
            if (!SCInputDevice::channelReady[k] || channels[k].old_ <= 0 || !ring) continue;
            // Every channel starts at the same position, which keeps the rings aligned with each
            // other under one write position.
            int p = w;
            for (int i = 0; i < frames; ++i) {
                // Samples are stored at 16-bit scale: 0.5 becomes 16384.
                relaxed_put(ring, static_cast<size_t>(p), input[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(k)] * 32768.0f);
                if (++p >= len) p = 0;
            }
        }
    }
    if (frames <= 0 || len <= 0) return;
    lastCallbackFrames.store(frames, std::memory_order_relaxed);
    // On a requested restart all readers of slot 0 move to the start of this block, before it is
    // published, so they begin with its first frame and skip older audio. The release store of
    // reading comes after the moves, so whoever sees it also sees the new positions.
    if (restartReading[0].load(std::memory_order_acquire)) {
        for (int r = 0; r < kScRouteSlots; ++r)
            for (int s = 0; s < kScSubtargets; ++s) Link(0, r, s).readPosition.Move(w);
        instanceReadPosition[0].Move(w);
        restartReading[0].store(false, std::memory_order_relaxed);
        reading[0].store(true, std::memory_order_release);
    }
    // Published after the samples are in the rings, so a reader does not run into unwritten
    // frames. Near the end it wraps: 1048000 + 1024 becomes 448.
    writePosition.Publish((w + frames) % len);
    SoundCardManager::Instance().PostProcessing();
    // Stop reads this age: at 1000 ms or more it aborts the stream instead of waiting for it to
    // drain.
    msSinceData.store(0, std::memory_order_relaxed);
    dataArrived.store(true, std::memory_order_relaxed);
}

void SCPortAudioDevice::PlaybackCallback(float* output, unsigned long nframes, unsigned long flags) {
    PortAudioStream* rec = out_;
    const int frames = static_cast<int>(nframes);
    // Replaces the value from Open with the count PortAudio really uses, which the next GetTiming
    // rounds to.
    rec->bufferFrames.store(frames, std::memory_order_relaxed);
    serviced.store(true, std::memory_order_relaxed);
    raise_callback_thread();
    if (flags & paOutputUnderflow) rec->underflows.fetch_add(1, std::memory_order_relaxed);
    if (flags & paOutputOverflow) rec->overflows.fetch_add(1, std::memory_order_relaxed);
    clear_first_byte(rec->statusText);
    const int n = rec->channelCount.load(std::memory_order_relaxed);
    for (int c = 0; c < n && c < kScChannels; ++c) {
        // The stream this period holds (see GetOutputBuffer), not another load of the pointer.
        OutputStream* s = nullptr;
        int chan = -1;
        const float* buf = GetOutputBuffer(c, nullptr, &s, &chan);
        float* b = (s && chan >= 0 && chan <= 1) ? s->buffers[chan].data : nullptr;
        if (buf && b && CurrentOwner(c).instance >= 0 && s->size > 0) {
            const int size = s->size;
            int p = s->readPosition.Peek() % size;
            for (int i = 0; i < frames; ++i) {
                output[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(c)] = relaxed_get(b, static_cast<size_t>(p));
                // Played frames are silenced at once, so a stalled writer leaves silence instead
                // of the previous lap's audio.
                relaxed_put(b, static_cast<size_t>(p), 0.0f);
                if (++p >= size) p = 0;
            }
            s->readSinceQuery.store(true, std::memory_order_relaxed);
            // Measured before the read position advances, so this period's frames are included.
            // Only a large negative distance is a wrap: with size 50176, write 100 and read 50000
            // give -49900, corrected to 276. A small negative value stays and shows a reader ahead
            // of the writer.
            int fill = s->writePosition.Peek() - s->readPosition.Peek();
            if (fill < -size / 2) fill += size;
            s->readerFill.store(fill, std::memory_order_relaxed);
        } else {
            // PortAudio's buffer must be filled each time, so a channel without a usable stream
            // gets explicit silence.
            for (int i = 0; i < frames; ++i) output[static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(c)] = 0.0f;
        }
    }
    // Advanced once after the loop, because two channels can share a stream and must read the same
    // frames.
    if (frames > 0) AdvanceRead(frames);
}
