#include "audio_io/devices/jack_device.h"

#include <dlfcn.h>
#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "audio_io/devices/library_messages.h"
#include "audio_io/routes/sound_card_manager.h"
#include "audio_io/sc_clock.h"
#include "platform/aligned.h"
#include "platform/thread_failure.h"

namespace {

constexpr const char* kNoJack = "Unable to connect to Jack - is jackd running?";
constexpr const char* kPortNames[SCJackDevice::kPorts] = {"in_1", "in_2", "in_3", "in_4", "fm_l",
                                                          "fm_r", "out_l", "out_r", "low_l", "low_r"};
constexpr int kMinRingFrames = 1048576;
// The longest a playback callback waits for the low-latency output's writer: well above the
// stalls of the threads between on a loaded machine (up to about 60 ms measured), well below a
// JACK server's client time-out. A wait that runs out plays the gap and the next callbacks do not
// wait until the writer is ahead again.
constexpr int64_t kReaderWaitNs = 200'000'000;

// First port of the pair that an output route slot plays through (-1: none).
int pair_of_route(int route) {
    switch (route) {
        case 2: return 6;  // Normal output: out_l, out_r
        case 3: return 8;  // Low latency output: low_l, low_r
        case 4: return 4;  // FM output: fm_l, fm_r
        default: return -1;
    }
}

}  // namespace

// The client library's functions, looked up by name.
struct JackLibrary {
    jack_client_t* (*client_open)(const char*, jack_options_t, jack_status_t*, ...) = nullptr;
    int (*client_close)(jack_client_t*) = nullptr;
    int (*set_process_callback)(jack_client_t*, JackProcessCallback, void*) = nullptr;
    jack_port_t* (*port_register)(jack_client_t*, const char*, const char*, unsigned long, unsigned long) = nullptr;
    const char** (*get_ports)(jack_client_t*, const char*, const char*, unsigned long) = nullptr;
    void* (*port_get_buffer)(jack_port_t*, jack_nframes_t) = nullptr;
    jack_nframes_t (*get_buffer_size)(jack_client_t*) = nullptr;
    int (*activate)(jack_client_t*) = nullptr;
    int (*deactivate)(jack_client_t*) = nullptr;
    const char* (*port_name)(const jack_port_t*) = nullptr;
    int (*connect)(jack_client_t*, const char*, const char*) = nullptr;
    int (*disconnect)(jack_client_t*, const char*, const char*) = nullptr;
    jack_nframes_t (*get_sample_rate)(jack_client_t*) = nullptr;
    // Not needed for the device to work; used when present.
    void (*on_shutdown)(jack_client_t*, JackShutdownCallback, void*) = nullptr;
    void (*free_)(void*) = nullptr;
};

namespace {

int jack_process_callback(jack_nframes_t frames, void* arg) {
    static_cast<SCJackDevice*>(arg)->Process(frames);
    return 0;
}

void jack_shutdown_callback(void* arg) {
    // Runs on a thread of the client library: only a flag. The overseer releases the dead client
    // (jack_client_close is the one call the library allows on it, and not from in here) and
    // opens a new one once the server is back.
    static_cast<std::atomic<bool>*>(arg)->store(true, std::memory_order_release);
}

template <class F>
bool look_up(void* lib, const char* name, F& fn) {
    fn = reinterpret_cast<F>(dlsym(lib, name));
    return fn != nullptr;
}

jack_client_t* as_client(void* c) { return static_cast<jack_client_t*>(c); }
jack_port_t* as_port(void* p) { return static_cast<jack_port_t*>(p); }

}  // namespace

SCJackDevice::SCJackDevice() {
    for (auto& p : inputPortOfChannel) p.store(-1, std::memory_order_relaxed);
    for (auto& p : outputPortOfChannel) p.store(-1, std::memory_order_relaxed);
    lib_ = new JackLibrary;
    library = dlopen("libjack.so.0", RTLD_LAZY);
    if (library) {
        bool ok = look_up(library, "jack_client_open", lib_->client_open);
        ok = look_up(library, "jack_client_close", lib_->client_close) && ok;
        ok = look_up(library, "jack_set_process_callback", lib_->set_process_callback) && ok;
        ok = look_up(library, "jack_port_register", lib_->port_register) && ok;
        ok = look_up(library, "jack_get_ports", lib_->get_ports) && ok;
        ok = look_up(library, "jack_port_get_buffer", lib_->port_get_buffer) && ok;
        ok = look_up(library, "jack_get_buffer_size", lib_->get_buffer_size) && ok;
        ok = look_up(library, "jack_activate", lib_->activate) && ok;
        ok = look_up(library, "jack_deactivate", lib_->deactivate) && ok;
        ok = look_up(library, "jack_port_name", lib_->port_name) && ok;
        ok = look_up(library, "jack_connect", lib_->connect) && ok;
        ok = look_up(library, "jack_disconnect", lib_->disconnect) && ok;
        ok = look_up(library, "jack_get_sample_rate", lib_->get_sample_rate) && ok;
        look_up(library, "jack_on_shutdown", lib_->on_shutdown);
        look_up(library, "jack_free", lib_->free_);
        libraryComplete = ok;
        route_jack_library_messages(library);
    }
}

SCJackDevice::~SCJackDevice() {
    CloseClient();
    if (library) dlclose(library);
    library = nullptr;
    delete lib_;
}

void SCJackDevice::SetClientName(const char* name) {
    std::strncpy(clientName, name ? name : "", 64);
    clientName[64] = '\0';
}

int SCJackDevice::ServerSampleRate() const {
    const int r = serverRate_.load(std::memory_order_relaxed);
    return r > 0 ? r : 44100;
}

std::vector<std::string> SCJackDevice::HardwarePortNames(bool capture) {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(portListMutex_);
    if (const char** list = capture ? capturePorts : playbackPorts)
        for (int i = 0; list[i]; ++i) names.emplace_back(list[i]);
    return names;
}

void SCJackDevice::FreePortLists() {
    std::lock_guard<std::mutex> lock(portListMutex_);
    for (const char*** list : {&capturePorts, &playbackPorts}) {
        if (*list) {
            if (lib_->free_)
                lib_->free_(static_cast<void*>(*list));
            else
                std::free(static_cast<void*>(*list));
        }
        *list = nullptr;
    }
    capturePortCount = playbackPortCount = 0;
}

bool SCJackDevice::OpenClient() {
    if (!libraryComplete) return false;
    serverLost_.store(false);
    // What the library says about a server that is not there is this device's status, not a
    // line on standard error for every attempt.
    LibraryMessageCollector quiet;
    // Never a server of its own: JACK would start its default one (on the first ALSA card, with
    // its own output on our standard error), behind the operator's back; the server is theirs.
    jack_client_t* c = lib_->client_open(clientName, JackNoStartServer, nullptr);
    if (!c) return false;
    lib_->set_process_callback(c, jack_process_callback, this);
    if (lib_->on_shutdown) lib_->on_shutdown(c, jack_shutdown_callback, &serverLost_);
    bool ok = true;
    for (int k = 0; k < kPorts; ++k) {
        const unsigned long flags = k < kInputPorts ? JackPortIsInput : JackPortIsOutput;
        jack_port_t* port = lib_->port_register(c, kPortNames[k], JACK_DEFAULT_AUDIO_TYPE, flags, 0);
        ports[k].store(port, std::memory_order_release);
        if (!port) ok = false;
    }
    if (!ok) {
        lib_->client_close(c);
        for (auto& p : ports) p.store(nullptr, std::memory_order_release);
        return false;
    }
    // Only the ports of the hardware: the graph also lists this client's own ports and those of
    // other programs, and connecting to them would make loops.
    {
        std::lock_guard<std::mutex> lock(portListMutex_);
        capturePorts = lib_->get_ports(c, nullptr, nullptr, JackPortIsOutput | JackPortIsPhysical);
        playbackPorts = lib_->get_ports(c, nullptr, nullptr, JackPortIsInput | JackPortIsPhysical);
    }
    capturePortCount = playbackPortCount = 0;
    while (capturePorts && capturePorts[capturePortCount]) ++capturePortCount;
    while (playbackPorts && playbackPorts[playbackPortCount]) ++playbackPortCount;
    SCInputDevice::hardwareChannels = capturePortCount;
    SCOutputDevice::hardwareChannels = playbackPortCount;
    serverRate_.store(static_cast<int32_t>(lib_->get_sample_rate(c)));
    client = c;
    return true;
}

void SCJackDevice::CloseClient() {
    // The one place a client handle is closed; the handle is forgotten in the same step, so it is
    // closed exactly once. A client whose server has gone is released the same way (the library
    // allows jack_client_close after the shutdown callback, outside of it).
    if (jack_client_t* c = as_client(client.exchange(nullptr))) {
        LibraryMessageCollector quiet;
        lib_->client_close(c);
    }
    for (auto& p : ports) p.store(nullptr, std::memory_order_release);
    FreePortLists();
    for (int c = 0; c < kScChannels; ++c) {
        inputPortOfChannel[c].store(-1);
        outputPortOfChannel[c].store(-1);
        captureConnections[c][0][0] = captureConnections[c][1][0] = '\0';
        playbackConnections[c][0][0] = playbackConnections[c][1][0] = '\0';
    }
    serverRate_.store(0);
    serverLost_.store(false);
}

void SCJackDevice::Reset() {
    SCDeviceBase::Reset();
    if (clientName[0] == '\0') SetClientName("orlavex");
    CloseClient();
    // The program asks for JACK: a server that is not there yet, or goes away later, is looked
    // for again (RetryDue) for as long as the program runs.
    reconnectWanted_ = libraryComplete;
    if (!OpenClient()) {
        SetStatus(kNoJack);
        SCInputDevice::hardwareChannels = 0;
        SCOutputDevice::hardwareChannels = 0;
    }
}

bool SCJackDevice::IsAvailable() { return client != nullptr || reconnectWanted_; }

void SCJackDevice::CheckTimeout(int elapsedMs) {
    if (client && serverLost_.load()) {
        if (open.old_) {
            // The close pass stops the device, which closes the dead client.
            SetStatus(kNoJack);
            MarkFailed();
        } else {
            CloseClient();
        }
    }
    SCDeviceBase::CheckTimeout(elapsedMs);
}

bool SCJackDevice::ConfigChanged() {
    for (int c = 0; c < kScChannels; ++c) {
        if (channels[c].old_ != channels[c].new_) return true;
        if (!(owners[c].old_ == owners[c].new_)) return true;
    }
    return SCDeviceBase::ConfigChanged();
}

bool SCJackDevice::RetryDue() {
    if (!client && reconnectWanted_) {
        // No server yet, or it went away: look for it again once a second.
        const int64_t now = sc_now_ns();
        if (lastClientAttempt_ != 0 && now - lastClientAttempt_ < 1000000000LL) return false;
        lastClientAttempt_ = now;
        return true;
    }
    const bool due = SCDeviceBase::RetryDue();
    return due && client != nullptr;
}

bool SCJackDevice::ChannelsFreeFor(int instance) {
    if (instance != 0 && users[0] > 0) return false;
    return SCOutputDevice::ChannelsFreeFor(instance);
}

bool SCJackDevice::Connect(const char* source, const char* destination) {
    const int r = lib_->connect(as_client(client), source, destination);
    return r == 0 || r == EEXIST;  // already connected counts as connected
}

void SCJackDevice::DisconnectAll() {
    for (int c = 0; c < kScChannels; ++c) {
        for (auto* conn : {captureConnections[c], playbackConnections[c]}) {
            if (conn[0][0] && conn[1][0] && client) lib_->disconnect(as_client(client), conn[0], conn[1]);
            conn[0][0] = conn[1][0] = '\0';
        }
    }
}

bool SCJackDevice::Open() {
    for (int c = 0; c < kScChannels; ++c) {
        inputPortOfChannel[c].store(-1);
        outputPortOfChannel[c].store(-1);
        captureConnections[c][0][0] = captureConnections[c][1][0] = '\0';
        playbackConnections[c][0][0] = playbackConnections[c][1][0] = '\0';
    }
    bufferSizeMismatch.store(false);
    if (!client && reconnectWanted_) {
        if (!OpenClient()) {
            SetStatus(kNoJack);
            return false;
        }
    }
    if (GetAssignedChannelCount() == 0 || !client) return false;
    sc_clear_text(statusText);
    jack_client_t* c = as_client(client);
    const int d = static_cast<int>(lib_->get_buffer_size(c));
    callbackFrames.store(d);
    const int len = d > 0 ? (kMinRingFrames + d - 1) / d * d : kMinRingFrames;
    std::fprintf(stderr, "Jack buffer granularity: %d samples\n", len);
    std::fprintf(stderr, "Activating Jack %x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(client.load())));
    if (lib_->activate(c) != 0) {
        SetStatus("Cannot activate JACK client");
        return false;
    }
    const char* failure = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(SoundCardManager::Instance().ExchangeMutex());
        ringLength.store(0);
        int k = 0;
        for (int ch = 0; ch < kScChannels && !failure; ++ch) {
            if (channels[ch].new_ <= 0) continue;
            SCInputDevice::channelReady[ch] = true;
            if (k >= kInputPorts || ch >= capturePortCount) {
                failure = "Cannot connect capture (input) port";
                break;
            }
            const char* own = lib_->port_name(as_port(ports[k].load(std::memory_order_relaxed)));
            if (!Connect(capturePorts[ch], own)) {
                failure = "Cannot connect capture (input) port";
                break;
            }
            std::snprintf(captureConnections[ch][0], 256, "%s", capturePorts[ch]);
            std::snprintf(captureConnections[ch][1], 256, "%s", own);
            inputPortOfChannel[ch].store(k);
            ++k;
            const int32_t bytes = len * static_cast<int32_t>(sizeof(float));
            if (!rings[ch] || ringBytes[ch] < bytes) {
                std::free(rings[ch]);
                rings[ch] = static_cast<float*>(aligned_alloc_or_report(bytes, 64));
                ringBytes[ch] = rings[ch] ? bytes : 0;
            }
            if (rings[ch]) std::memset(rings[ch], 0, static_cast<size_t>(bytes));
        }
        writePosition.Reset(0);
        ringLength.store(len, std::memory_order_release);
    }
    int used[kPorts] = {};
    for (int ch = 0; ch < kScChannels && !failure; ++ch) {
        const CHANNEL_OWNER owner = owners[ch].new_;
        if (owner.instance < 0) continue;
        SCOutputDevice::channelReady[ch] = true;
        const int pair = pair_of_route(owner.route);
        if (pair < 0 || used[pair] >= 2 || ch >= playbackPortCount) {
            failure = "Cannot connect output port";
            break;
        }
        const int port = pair + used[pair]++;
        const char* own = lib_->port_name(as_port(ports[port].load(std::memory_order_relaxed)));
        if (!Connect(own, playbackPorts[ch])) {
            failure = "Cannot connect output port";
            break;
        }
        std::snprintf(playbackConnections[ch][0], 256, "%s", own);
        std::snprintf(playbackConnections[ch][1], 256, "%s", playbackPorts[ch]);
        outputPortOfChannel[ch].store(port);
    }
    if (!failure) return true;
    SetStatus(failure);
    DisconnectAll();
    for (int ch = 0; ch < kScChannels; ++ch) {
        inputPortOfChannel[ch].store(-1);
        outputPortOfChannel[ch].store(-1);
    }
    lib_->deactivate(c);
    return false;
}

bool SCJackDevice::Start() {
    if (SCInputDevice::channelCounts.old_ > 0 || SCOutputDevice::channelCounts.old_ > 0) {
        msSinceData.store(0);
        dataArrived.store(false);
    }
    return true;
}

bool SCJackDevice::Stop() {
    if (!client) return true;
    if (serverLost_.load()) {
        CloseClient();
        return true;
    }
    DisconnectAll();
    for (int ch = 0; ch < kScChannels; ++ch) {
        inputPortOfChannel[ch].store(-1);
        outputPortOfChannel[ch].store(-1);
    }
    return lib_->deactivate(as_client(client)) == 0;
}

void SCJackDevice::GetTiming(int rate, OutputStream& stream, float latencySeconds, float extraSeconds) {
    const int64_t d = std::max<int32_t>(callbackFrames.load(), 1);
    stream.hasFlags = true;
    stream.readPosition.Reset(0);
    stream.writePosition.Reset(0);
    stream.readSinceQuery.store(false);
    const int64_t n = std::llround(static_cast<double>(rate) * static_cast<double>(latencySeconds));
    const int64_t block = stream.exactLead ? std::max<int64_t>(n, 1) : d * ((std::max<int64_t>(n, 0) + d - 1) / d);
    const int64_t margin = rate / 2 + static_cast<int64_t>(static_cast<double>(extraSeconds) * rate);
    stream.block = static_cast<int32_t>(block);
    stream.period = static_cast<int32_t>(d);
    stream.size = static_cast<int32_t>(2 * block + d * ((std::max<int64_t>(margin, 0) + d - 1) / d));
}

void SCJackDevice::Process(uint32_t nframes) {
    if (!started.old_) return;
    const float* in[kInputPorts] = {};
    float* out[kPorts] = {};
    for (int p = 0; p < kPorts; ++p) {
        void* const port = ports[p].load(std::memory_order_acquire);
        if (!port) continue;
        void* b = lib_->port_get_buffer(as_port(port), nframes);
        if (p < kInputPorts)
            in[p] = static_cast<const float*>(b);
        else
            out[p] = static_cast<float*>(b);
    }
    ProcessBuffers(static_cast<int>(nframes), in, out);
}

void SCJackDevice::ProcessBuffers(int frames, const float* const* in, float* const* outs) {
    if (!started.old_) return;
    if (frames != callbackFrames.load(std::memory_order_relaxed)) {
        bufferSizeMismatch.store(true, std::memory_order_relaxed);
        return;
    }
    const int len = ringLength.load(std::memory_order_acquire);
    const int wp = writePosition.Peek();
    try {
        if (len > 0) {
            for (int c = 0; c < kScChannels; ++c) {
                const int p = inputPortOfChannel[c].load(std::memory_order_relaxed);
                float* ring = rings[c];
                if (p < 0 || !ring) continue;
                const float* src = in[p];
                if (!src) continue;
                for (int i = 0; i < frames; ++i) {
                    const float x = src[i];
                    relaxed_put(ring, static_cast<size_t>(wp + i), (x >= -256.0f && x <= 256.0f) ? x * 32768.0f : 0.0f);  // NaN fails both
                }
            }
        }
        for (int c = 0; c < kScChannels; ++c) {
            const int p = outputPortOfChannel[c].load(std::memory_order_relaxed);
            if (p < 0) continue;
            float* out = outs[p];
            if (!out) continue;
            const CHANNEL_OWNER owner = CurrentOwner(c);
            bool flag = false;
            // The stream the samples come from, held for this period: a stream published since
            // may be one whose buffers are being given back or built.
            OutputStream* s = nullptr;
            int chan = -1;
            const float* src = owner.instance >= 0 ? GetOutputBuffer(c, &flag, &s, &chan) : nullptr;
            if (!src || !s || s->size <= 0 || chan < 0 || chan > 1 || !s->buffers[chan].data) {
                std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames));
                continue;
            }
            const float* data = s->buffers[chan].data;
            const int size = s->size;
            const int rp = s->readPosition.Peek();
            // The low-latency output's stream: this period's frames come from input that an
            // earlier callback delivered; the callback waits for them (bounded) rather than play
            // a gap when the threads between are woken late.
            const int64_t waitNs = readerWaitsStopped_.load(std::memory_order_relaxed) ? 0 : kReaderWaitNs;
            if (s->readerWaits && s->AwaitFrames(frames, waitNs) && s->flags[chan].data)
                flag = relaxed_get(s->flags[chan].data, static_cast<size_t>(rp)) != 0;
            const int first = std::min(frames, size - rp);
            relaxed_copy_out(out, src, static_cast<size_t>(first));
            if (first < frames) relaxed_copy_out(out + first, data, static_cast<size_t>(frames - first));
            const int a = std::min(frames, kFadeLength);
            if (fadePending[c]) {
                // t + w (x - t): equal to x wherever the tail already matches the new samples.
                for (int i = 0; i < a; ++i) {
                    const float w = static_cast<float>(i + 1) / static_cast<float>(a + 1);
                    const float t = fadeTail[c][i];
                    out[i] = t + w * (out[i] - t);
                }
                fadePending[c] = false;
            }
            // A waiting reader's stream starts from silence: its first frames play whole, as the
            // splitter writes them, and only a gap after them fades.
            if (flag) s->readerHeard = true;
            if (!flag && owner.route >= 0 && s->valid.load(std::memory_order_relaxed) &&
                (!s->readerWaits || s->readerHeard)) {
                fadePending[c] = true;
                const int base = (rp + frames) % size;
                for (int i = 0; i < a; ++i) fadeTail[c][i] = data[(base + i) % size];
            }
        }
    } catch (...) {
        record_last_error("Jack callback");
        on_thread_exception();
    }
    AdvanceRead(frames);
    lastCallbackFrames.store(frames, std::memory_order_relaxed);
    if (len > 0) {
        if (restartReading[0].load(std::memory_order_acquire)) {
            for (int r = 0; r < kScRouteSlots; ++r)
                for (int s = 0; s < kScSubtargets; ++s) Link(0, r, s).readPosition.Move(wp);
            instanceReadPosition[0].Move(wp);
            restartReading[0].store(false, std::memory_order_relaxed);
            reading[0].store(true, std::memory_order_release);
        }
        writePosition.Publish((wp + frames) % len);
    }
    SoundCardManager::Instance().PostProcessing();
    msSinceData.store(0, std::memory_order_relaxed);
    dataArrived.store(true, std::memory_order_relaxed);
}
