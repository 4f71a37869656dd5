// Status of the six I/Os for the engine, the settings passes and the status displays.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio_io/aoip/pavolen_input_device.h"
#include "audio_io/devices/jack_device.h"
#include "audio_io/routes/audio_route_client.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/routes/sound_card_manager.h"

namespace {

const char* const kIoNames[kIoCount] = {"FM output", "Low latency output", "Input", "Input 2", "Normal output",
                                        "Streaming output"};

void set_code_from_kind(int kind, int& code) {
    switch (kind) {
        case 0: code = -1; break;
        case 1: code = -2; break;
        case 2: code = -7; break;
        case 4: code = -3; break;
        default: break;  // audio over IP leaves the code
    }
}

void bounded_copy(char* out, const char* text) {
    size_t n = 0;
    while (n < 127 && text[n] != '\0') ++n;
    std::memmove(out, text, n);
    out[n] = '\0';
}

SubtargetBase* target_of(const IoStatusBlock& s, int io, int target) {
    InstanceAudioRoute* r = s.route.load();
    return r ? r->SubtargetForIo(io, target) : nullptr;
}

}  // namespace

const char* io_route_name(int io) {
    const unsigned u = static_cast<unsigned>(io);
    return u < kIoCount ? kIoNames[u] : "Unknown I/O";
}

bool io_is_running(const IoStatusBlock& s, int io) {
    if (io < 0 || io >= kIoCount) return false;
    return s.appliedKind[io].load() == SC_DEVICE_PAVOLEN && s.addressPlan[io] == 1;
}

void update_route_sample_rate(AudioRouteClient* app) {
    if (!app || !app->Engine()) return;
    EngineAudioIo* eng = app->Engine();
    const int kind = eng->io.status.appliedKind[2].load();
    int rate = -1;
    if (kind == SC_DEVICE_JACK) {
        SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
        SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
        rate = j ? j->ServerSampleRate() : 44100;
    } else if (kind == SC_DEVICE_PAVOLEN) {
        rate = eng->io.status.addressPlan[2] == 1 ? 48000 : eng->io.status.configuredRate;
    }
    if (rate > 0) eng->sampleRate = rate;
}

bool io_error_text(const IoStatusBlock& s, int io, char* out) {
    out[0] = '\0';
    if (io < 0 || io >= kIoCount) return false;
    if (SubtargetBase* t = target_of(s, io, 0)) {
        if (sc_has_text(t->statusText)) {
            sc_copy_text(out, t->statusText, 128);
            return true;
        }
        if (SCDeviceBase* d = t->device) {
            if (sc_has_text(d->statusText)) {
                sc_copy_text(out, d->statusText, 128);
                return true;
            }
            if (sc_has_text(d->lastErrorText)) {
                sc_copy_text(out, d->lastErrorText, 128);
                return true;
            }
        }
    }
    if (s.overflow[io].load()) {
        bounded_copy(out, "Stream restarted after BUFFER OVERFLOW");
        return true;
    }
    if (s.underflow[io].load()) {
        bounded_copy(out, "Stream restarted after BUFFER UNDERFLOW");
        return true;
    }
    return false;
}

bool io_query_state(const IoStatusBlock& s, int io, int target, float& fill, int& code) {
    SubtargetBase* t = (io >= 0 && io < kIoCount) ? target_of(s, io, target) : nullptr;
    auto none = [&] {
        if (code != -5) code = -3;
        return false;
    };
    if (!t) return none();
    SCDeviceBase* d = t->device;
    if (sc_has_text(t->statusText) || !d || sc_has_text(d->statusText)) return none();
    SCOutputDevice* out = d->AsOutputDevice();
    const int channel = t->channelA.old_;
    if (!out || channel < 0 || channel >= kScChannels) {
        code = -3;
        return false;
    }
    int block = 0, f = 0;
    bool notReady = false;
    const bool answered = out->GetWritePosition(channel, block, f, notReady, false);
    set_code_from_kind(s.appliedKind[io].load(), code);
    if (answered) {
        fill = static_cast<float>(f) * 0.5f / std::max(static_cast<float>(block), 0.00001f);
        return true;
    }
    if (notReady)
        code = 0;
    else if (code != -5)
        code = -3;
    return false;
}

bool io_input_fill(const IoStatusBlock& s, int io, float& fill, int& code) {
    SubtargetBase* t = (io >= 0 && io < kIoCount) ? target_of(s, io, 0) : nullptr;
    if (!t) {
        code = -3;
        return false;
    }
    SCDeviceBase* d = t->device;
    if (sc_has_text(t->statusText) || !d || sc_has_text(d->statusText)) {
        code = -3;
        return false;
    }
    const int kind = s.appliedKind[io].load();
    InstanceAudioRoute* route = s.route.load();
    SCInputDevice* in = d->AsInputDevice();
    bool have = false;
    bool notReady = false;
    if (in) {
        int len = 0, avail = 0;
        const int slot = route_slot_for_io(io);
        if (d->AsJackDevice() && d->open.old_) {
            len = in->ringLength.load();
            const int rp = (route && in->reading[0].load()) ? in->Link(0, slot, 0).readPosition.Observe() : -1;
            avail = in->writePosition.Observe() - rp;
            if (avail < 0) avail += len;
            have = len > 0;
        } else {
            have = in->GetReadPosition(0, false, slot, len, avail, notReady) && len > 0;
        }
        if (have) fill = static_cast<float>(avail) * 0.5f / static_cast<float>(len);
    }
    if (kind == SC_DEVICE_PAVOLEN) {
        const SCPavolenInputDevice* p = d->AsPavolenInputDevice();
        code = !p ? -3 : p->Receiving() ? -7 : -8;
        return have;
    }
    if (!have) {
        code = notReady ? 0 : -3;
        return false;
    }
    set_code_from_kind(kind, code);
    return true;
}

bool io_warning_flag(const IoStatusBlock& s) { return s.fmUpsamplingWarning.load(); }
void set_io_warning_flag(IoStatusBlock& s, bool on) { s.fmUpsamplingWarning.store(on); }

bool take_io_changed(IoStatusBlock& s) { return s.ioChanged[0].exchange(false); }

bool take_route_device_change(IoStatusBlock& s) {
    InstanceAudioRoute* r = s.route.load();
    return r ? r->TakeDeviceChange() : false;
}

bool realign_route_inputs(IoStatusBlock& s) {
    if (InstanceAudioRoute* r = s.route.load()) r->RealignInputs();
    return true;
}

void io_reset_statistics(IoStatusBlock& s, int io, bool full) {
    if (io < 0 || io >= kIoCount) return;
    if (full) {
        s.statValue[io] = 0.0f;
        s.statTimeConstant[io] = (s.fastStatistics ? 0.1f : 1.0f) / static_cast<float>(std::max(s.requestedRate[io], 1));
    }
    s.counterA[io].store(0);
    s.counterB[io].store(0);
    s.overflow[io].store(false);
    s.underflow[io].store(false);
}

void io_init_state(IoSettings& io) {
    IoStatusBlock& s = io.status;
    for (int k = 0; k < kIoCount; ++k) {
        s.requestedRate[k] = 44100;
        io.requested[k].sampleRate = 44100;
        s.statusCopy[k] = {-1, -1};
        s.levels[k] = -1.0f;
        s.counterA[k].store(0);
        s.counterB[k].store(0);
        s.overflow[k].store(false);
        s.underflow[k].store(false);
    }
    for (int set = 0; set < 2; ++set)
        for (int k = 0; k < 5; ++k) {
            io.jackPorts[set][k][0] = 2 * k;
            io.jackPorts[set][k][1] = 2 * k + 1;
        }
    for (int k = 0; k < 4; ++k) io.requested[k].deviceIndex = -2;
    io.requested[4].deviceIndex = -1;
    io.requested[5].deviceIndex = -400000;
    s.restartRequest.store(true);
    s.ioChanged[0].store(false);
    s.ioChanged[1].store(false);
    s.inputUsed.store(false);
    s.input2Used.store(false);
    s.refreshCounter = 0;
    s.fmUpsamplingWarning.store(false);
}

void io_reset_route_state(IoSettings& io) {
    const bool plmMode = io.plmMode, vlkMode = io.vlkMode;
    IoStatusBlock& s = io.status;
    for (int k = 0; k < kIoCount; ++k) {
        s.gains[k] = 1.0f;
        s.levels[k] = -1.0f;
        for (IoSelection* sel : {&io.requested[k], &io.applied[k]}) {
            sel->deviceText[0] = sel->apiText[0] = sel->streamName[0] = sel->streamAddress[0] = '\0';
            sel->sourceName[0] = sel->sessionA[0] = sel->sessionB[0] = '\0';
            sel->streamText[0] = sel->streamId[0] = '\0';
        }
    }
    io.normalOutputEnabled = !plmMode;
    io.dsoEnabled = plmMode && !vlkMode;
    io.requestedEnabled[4] = io.normalOutputEnabled;
    io.requestedEnabled[0] = io.dsoEnabled;
    io_init_state(io);
}

namespace {

int jack_server_rate() {
    SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
    SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
    return (j && j->IsAvailable()) ? j->ServerSampleRate() : 48000;
}

void select_jack(IoSettings& io, int k, int rate) {
    io.requested[k].kind = SC_DEVICE_JACK;
    io.requested[k].deviceIndex = 0;
    io.requested[k].sampleRate = rate;
    for (int set = 0; set < 2; ++set) {
        io.jackPorts[set][k][0] = 0;
        io.jackPorts[set][k][1] = 1;
    }
}

constexpr int kFmOutputIo = 0;
constexpr int kInput2Io = 3;

bool input_io(int k) { return k == 2 || k == kInput2Io; }

// The server's hardware ports the I/O's JACK port pair reaches (capture ports for an input,
// playback ports for an output): one past its higher port.
int jack_ports_needed(const IoSettings& io, int k) {
    const std::atomic<int32_t>* pair = io.jackPorts[io.jackSet & 1][k];
    return std::max(pair[0].load(), pair[1].load()) + 1;
}

// On the JACK server with the I/O's own JACK port pair, at the server's rate (the engine's rate
// when no client is open). False, and nothing chosen, when the server's graph is known to have
// too few hardware ports of the I/O's direction for the pair: the device would then fail as a
// whole, taking the other routes on it down too.
bool select_jack_pair(EngineAudioIo& engine, int k) {
    IoSettings& io = engine.io;
    SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
    SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
    const std::atomic<int32_t>* ports = nullptr;
    if (jack && input_io(k)) {
        if (SCInputDevice* in = jack->AsInputDevice()) ports = &in->hardwareChannels;
    } else if (jack) {
        if (SCOutputDevice* out = jack->AsOutputDevice()) ports = &out->hardwareChannels;
    }
    const int needed = jack_ports_needed(io, k);
    if (j && ports && j->IsAvailable() && ports->load() >= 0 && ports->load() < needed) return false;
    IoSelection& sel = io.requested[k];
    sel.kind = SC_DEVICE_JACK;
    sel.deviceIndex = 0;
    sel.sampleRate = (j && j->IsAvailable()) ? j->ServerSampleRate() : engine.sampleRate.load();
    return true;
}

// The lowest rate that carries the composite: its stereo subcarrier reaches 53 kHz and its RDS
// 59.4 kHz (the rate plan puts the RDS into the composite from 120 kHz on).
constexpr int kFmOutputMinimumRate = 120000;

// The JACK server's rate while a client is open; 0 when none is.
int open_jack_server_rate() {
    SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
    SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
    return (j && j->IsAvailable()) ? j->ServerSampleRate() : 0;
}

// Says once, while it lasts, why the JACK server cannot carry an I/O.
void report_jack_refusal(IoSettings& io, int k, const char* text) {
    if (io.jackRefusalReported[k]) return;
    io.jackRefusalReported[k] = true;
    std::fputs(text, stderr);
}

// The choice of an I/O on JACK. The FM output and Input 2 keep their own port pairs (on the
// fifth and sixth playback ports, on in_3 and in_4), the others take the graph's first two
// ports. False when nothing changed; wanted becomes false when the server cannot carry it.
bool take_jack_choice(EngineAudioIo& engine, int k, bool& wanted) {
    IoSettings& io = engine.io;
    IoSelection& rq = io.requested[k];
    if (k != kFmOutputIo && k != kInput2Io) {
        io.jackRefusalReported[k] = false;
        if (rq.kind == SC_DEVICE_JACK) return false;
        select_jack(io, k, jack_server_rate());
        return true;
    }
    const IoSelection before = rq;
    if (!select_jack_pair(engine, k)) {
        report_jack_refusal(io, k,
                            k == kFmOutputIo ? "FM output: the JACK server has too few playback ports\n"
                                             : "Input 2: the JACK server has too few capture ports for its pair, so "
                                               "Input 2 stays off\n");
        rq = before;
        wanted = false;
        return false;
    }
    if (k == kFmOutputIo) {
        if (const int rate = open_jack_server_rate(); rate > 0 && rate < kFmOutputMinimumRate) {
            // Below that rate its port would carry the composite's aliases, not a multiplex.
            char text[200];
            std::snprintf(text, sizeof text,
                          "FM output: the JACK server runs at %d Hz; the composite needs at least %d Hz, so the FM "
                          "output stays off\n",
                          rate, kFmOutputMinimumRate);
            report_jack_refusal(io, k, text);
            rq = before;
            wanted = false;
            return false;
        }
    }
    io.jackRefusalReported[k] = false;
    return before.kind != rq.kind || before.deviceIndex != rq.deviceIndex || before.sampleRate != rq.sampleRate;
}

// The choice of an input on an AES67 stream: the address plan of the AES67 kind (0 generic, 1
// Pavolen, 2 Dante) and the input's own audio-over-IP items. A value without an AES67 kind
// (-300000) chooses nothing. False when nothing changed.
bool take_aoip_choice(IoSettings& io, int k, int32_t value) {
    const int32_t plan = io.status.aes67Kind[k];
    if (!input_io(k) || plan < 0 || plan > 2) return false;
    const IoSettings::Aoip& a = io.aoip[k == 2 ? 0 : 1];
    IoSelection want = io.requested[k];
    want.kind = SC_DEVICE_PAVOLEN;
    want.deviceIndex = value;
    // The receiver decodes 48 kHz streams.
    want.sampleRate = 48000;
    want.addressPlan = plan;
    want.subrange = a.multicastSubrange;
    want.streamNumber = a.port;
    std::memset(want.streamText, 0, sizeof want.streamText);
    std::memcpy(want.streamText, a.danteText, sizeof want.streamText - 1);
    want.interfaceAddress = a.interfaceAddress;
    want.sampleRepeat = 1;
    want.maxJitter = a.maxJitterMs.load(std::memory_order_relaxed) / 1000.0f;
    const IoSelection& rq = io.requested[k];
    if (rq.kind == want.kind && rq.deviceIndex == want.deviceIndex && !rq.Differs(want, false)) return false;
    io.requested[k] = want;
    io.status.configuredRate = 48000;
    return true;
}

}  // namespace

void io_select_jack_edition(EngineAudioIo& engine) {
    IoSettings& io = engine.io;
    io_reset_state(&io);
    const int rate = jack_server_rate();
    engine.sampleRate = rate;
    for (int k : {2, 4}) select_jack(io, k, rate);
    io.requestedEnabled[4] = true;
    io.normalOutputEnabled = 1;
    // The Normal output took the graph's first two playback ports and the low-latency output
    // keeps the third and fourth: the FM output plays to the fifth and sixth. Input 2, while it
    // is on, takes the graph's third and fourth capture ports into in_3 and in_4.
    for (int set = 0; set < 2; ++set) {
        io.jackPorts[set][kFmOutputIo][0] = 4;
        io.jackPorts[set][kFmOutputIo][1] = 5;
        io.jackPorts[set][kInput2Io][0] = 2;
        io.jackPorts[set][kInput2Io][1] = 3;
    }
    io.requested[kInput2Io].kind = SC_DEVICE_JACK;
    io.requested[kInput2Io].deviceIndex = 0;
    io.requested[kInput2Io].sampleRate = rate;
}

bool io_jack_carries_fm_output(EngineAudioIo& engine) {
    if (!SoundCardManager::prefer_jack) return false;
    SCDeviceBase* jack = SoundCardManager::Instance().JackDevice();
    SCJackDevice* j = jack ? jack->AsJackDevice() : nullptr;
    SCOutputDevice* out = jack ? jack->AsOutputDevice() : nullptr;
    if (!j || !out || !j->IsAvailable()) return false;
    return out->hardwareChannels.load() >= jack_ports_needed(engine.io, kFmOutputIo) &&
           j->ServerSampleRate() >= kFmOutputMinimumRate;
}

bool io_select_jack_low_latency(EngineAudioIo& engine) {
    constexpr int kLowLatencyIo = 1;
    std::lock_guard<std::mutex> hold(engine.io.choiceMutex);
    return select_jack_pair(engine, kLowLatencyIo);
}

int32_t io_device_value(const IoSettings& io, int k) {
    if (k < 0 || k >= kIoCount) return kIoNone;
    return io.requested[k].kind == SC_DEVICE_JACK ? kDeviceValueJack : io.requested[k].deviceIndex;
}

bool io_take_device_choices(EngineAudioIo& engine) {
    IoSettings& io = engine.io;
    IoStatusBlock& st = io.status;
    // The route's refresh reads what this writes.
    std::lock_guard<std::mutex> hold(io.choiceMutex);
    bool changed = false;
    // The Normal output is wanted as its enable setting says (on unless switched off), the FM
    // output and Input 2 likewise (off unless switched on); the device of the FM output and of
    // Input 2 is taken only while it is wanted, so that one left off keeps its start choice.
    io.requestedEnabled[4] = io.normalOutputEnabled != 0;
    io.requestedEnabled[kFmOutputIo] = io.dsoEnabled != 0;
    io.requestedEnabled[kInput2Io] = io.input2Enabled != 0;
    // A sound-card input runs at the operator's rate, and so do the sound-card outputs that take
    // the input's rate; JACK and audio-over-IP inputs bring their own.
    const int32_t chosenRate = io.requestedInputRate.load(std::memory_order_relaxed);
    const bool cardInput = st.deviceKind[2] == 0 && st.device[2] != kIoNone;
    if (cardInput && chosenRate > 0 && engine.sampleRate != chosenRate) engine.sampleRate = chosenRate;
    for (int k : {kFmOutputIo, 2, kInput2Io, 4}) {
        bool& wanted = io.requestedEnabled[k];
        if ((k == kFmOutputIo || k == kInput2Io) && !wanted) continue;
        IoSelection& rq = io.requested[k];
        const int32_t c = st.device[k];
        switch (st.deviceKind[k]) {
            case 1:
                changed = take_jack_choice(engine, k, wanted) || changed;
                break;
            case 0:
                if (rq.kind == SC_DEVICE_PORTAUDIO && rq.deviceIndex == c) {
                    // The same card at another chosen rate.
                    if (cardInput && chosenRate > 0 && rq.sampleRate != engine.sampleRate) {
                        rq.sampleRate = engine.sampleRate;
                        changed = true;
                    }
                    break;
                }
                rq.kind = SC_DEVICE_PORTAUDIO;
                rq.deviceIndex = c;
                rq.sampleRate = engine.sampleRate;
                changed = true;
                break;
            case 3:
                changed = take_aoip_choice(io, k, c) || changed;
                break;
            default:
                break;
        }
        // A sound card opens with the operator's block size when the default is overruled.
        if (rq.kind == SC_DEVICE_PORTAUDIO) {
            const int32_t mode = st.overruleBlocksize[k].load(std::memory_order_relaxed);
            const int32_t frames = mode != 0 ? st.blocksizeSamples[k].load(std::memory_order_relaxed) : 0;
            if (rq.latencyMode != mode || rq.framesPerBuffer != frames) {
                rq.latencyMode = mode;
                rq.framesPerBuffer = frames;
                changed = true;
            }
        }
    }
    return changed;
}
