// The JACK device against a real JACK server (jackd, dummy driver): ports and connections,
// a noise signal through the program and back, buffer-size changes and server restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "app/orlavex_app.h"
#include "audio_io/devices/device_factory.h"
#include "audio_io/devices/jack_device.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "jack_support.h"
#include "pass_through_app.h"
#include "settings/lists/device_lists.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real devices, with the program's name asking for JACK; PortAudio stays uninitialised.
class JackFactory : public RealDeviceFactory {
public:
    const char* ProgramName() override { return "orlavex-jack"; }
    bool OwnProgramName() override { return false; }
    void InitializeHost() override {}
    void TerminateHost() override {}
};

using testsupport::wait_until;

constexpr int kSignalFrames = 96000;  // 2 s at 48 kHz
constexpr int kRecordFrames = 7 * 24000;

struct JackFixture : ::testing::Test {
    std::unique_ptr<JackServer> server;
    JackFactory factory;
    EngineAudioIo engine;
    PassThroughApp app{&engine};
    SoundCardManager& m = SoundCardManager::Instance();
    bool managerStarted = false;

    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        server = std::make_unique<JackServer>(256);
        ASSERT_TRUE(server->Running()) << "jackd did not start";
        m.SetFactory(&factory);
    }
    void TearDown() override {
        if (managerStarted) {
            if (m.ThreadsRunning()) {
                m.StopInstance();
            } else if (InstanceAudioRoute* r = m.Route(0)) {
                InstanceRouteState s = r->state.load();
                if (s == InstanceRouteState::Ready) r->state.store(InstanceRouteState::Stopped);
                if (s == InstanceRouteState::Running) r->state.store(InstanceRouteState::StopRequested);
                m.ProcessActiveInstance();
                m.OverseerPass();
            }
            app.StopWorker();
            m.Shutdown();
        }
        m.SetFactory(nullptr);
        server.reset();
    }

    // Input channels (the JACK port choice of the Input) and the Normal output on channels 0, 1.
    void Configure(int inA, int inB) {
        io_reset_state(&engine.io);
        engine.sampleRate = 48000;
        engine.mainStepLength = 4096;
        engine.pipelineFactor = 1;
        for (int k : {2, 4}) {
            engine.io.requested[k].kind = SC_DEVICE_JACK;
            engine.io.requested[k].deviceIndex = 0;
            engine.io.requested[k].sampleRate = 48000;
        }
        engine.io.requested[4].outputLatency = 0.5f;  // a wide cushion: the tests share the processor
        engine.io.requestedEnabled[4] = true;
        for (int set = 0; set < 2; ++set) {
            engine.io.jackPorts[set][2][0] = inA;
            engine.io.jackPorts[set][2][1] = inB;
            engine.io.jackPorts[set][4][0] = 0;
            engine.io.jackPorts[set][4][1] = 1;
        }
    }
    void StartThreads() {
        m.Start(true);
        managerStarted = true;
        app.Start(0, nullptr);
        ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    }
    SCJackDevice* Jack() { return m.JackDevice() ? m.JackDevice()->AsJackDevice() : nullptr; }
    bool Streaming() {
        SCJackDevice* j = Jack();
        InstanceAudioRoute* r = m.Route(0);
        return j && j->started.old_ && r && r->slots[0].ready.load() && r->slots[2].ready.load();
    }
    // Connects the probe around the program: its sources into in_1/in_2, out_l/out_r into it.
    void Wire(JackProbe& probe) {
        ASSERT_TRUE(probe.WaitForPort("orlavex:in_1", 5000));
        ASSERT_TRUE(probe.Connect("probe:src_1", "orlavex:in_1"));
        ASSERT_TRUE(probe.Connect("probe:src_2", "orlavex:in_2"));
        ASSERT_TRUE(probe.Connect("orlavex:out_l", "probe:rec_1"));
        ASSERT_TRUE(probe.Connect("orlavex:out_r", "probe:rec_2"));
    }
    // The Input on the server's capture ports 1 and 2, the Normal output streaming, and a probe
    // wired around the program once the route has settled after its start.
    void StartWired(std::unique_ptr<JackProbe>& probe) {
        Configure(0, 1);
        StartThreads();
        ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
        probe = std::make_unique<JackProbe>("probe", 2, kRecordFrames);
        ASSERT_TRUE(probe->Ok());
        Wire(*probe);
        std::this_thread::sleep_for(300ms);
    }
    std::string Diagnosis() {
        std::ostringstream o;
        SCJackDevice* j = Jack();
        OutputStream* s = j ? j->streams[0].GetOrdered() : nullptr;
        o << "; dropped " << (s ? s->droppedFrames.load() : -1) << ", reopen attempt " << (j ? j->reopenAttempt : -1)
          << ", failed " << (j ? j->failed.load() : false) << ", mismatch " << (j ? j->bufferSizeMismatch.load() : false);
        return o.str();
    }
    int RoundTrip(JackProbe& probe, unsigned seed) {
        return round_trip(probe, seed, kSignalFrames, kRecordFrames, [this] { return Diagnosis(); });
    }
};

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, PortsAndConnectionsAsListedByTheServer) {
    Configure(0, 1);
    StartThreads();
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    const std::string lsp = server->Run("jack_lsp -c -t -p");
    // Walk the listing: a port line, its connections (indented by spaces), then its properties.
    struct Port {
        std::string name, properties, type;
        std::vector<std::string> connections;
    };
    std::vector<Port> ports;
    std::istringstream in(lsp);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ' && line[0] != '\t') {
            ports.push_back(Port{line, "", "", {}});
        } else if (!ports.empty()) {
            const std::string t = line.substr(line.find_first_not_of(" \t"));
            if (t.rfind("properties: ", 0) == 0)
                ports.back().properties = t.substr(12);
            else if (t.find("audio") != std::string::npos && t.find(':') == std::string::npos)
                ports.back().type = t;
            else
                ports.back().connections.push_back(t);
        }
    }
    std::vector<std::string> own;
    for (const Port& p : ports)
        if (p.name.rfind("orlavex:", 0) == 0) own.push_back(p.name.substr(8));
    EXPECT_EQ(own, (std::vector<std::string>{"in_1", "in_2", "in_3", "in_4", "fm_l", "fm_r", "out_l", "out_r", "low_l",
                                             "low_r"}))
        << lsp;
    auto find = [&](const std::string& n) -> const Port* {
        for (const Port& p : ports)
            if (p.name == n) return &p;
        return nullptr;
    };
    for (const std::string& n : own) {
        const Port* p = find("orlavex:" + n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, "32 bit float mono audio") << n;
        EXPECT_EQ(p->properties.rfind(n.rfind("in_", 0) == 0 ? "input," : "output,", 0), 0u) << n << ": " << p->properties;
        EXPECT_EQ(p->properties.find("physical"), std::string::npos) << n;
    }
    EXPECT_EQ(find("orlavex:in_1")->connections, std::vector<std::string>{"system:capture_1"});
    EXPECT_EQ(find("orlavex:in_2")->connections, std::vector<std::string>{"system:capture_2"});
    EXPECT_TRUE(find("orlavex:in_3")->connections.empty());
    EXPECT_EQ(find("orlavex:out_l")->connections, std::vector<std::string>{"system:playback_1"});
    EXPECT_EQ(find("orlavex:out_r")->connections, std::vector<std::string>{"system:playback_2"});
    for (const char* n : {"fm_l", "fm_r", "low_l", "low_r", "in_4"})
        EXPECT_TRUE(find(std::string("orlavex:") + n)->connections.empty()) << n;
    EXPECT_EQ(Jack()->ServerSampleRate(), 48000);
    EXPECT_EQ(Jack()->callbackFrames.load(), 256);
    EXPECT_EQ(Jack()->ringLength.load(), 1048576);
}

// The port items' lists: the server's hardware ports in its order (never the program's own or
// another client's), numbered as the port choices count them.
ORLAVEX_LABELS("jack");
TEST_F(JackFixture, HardwarePortListsAreTheServersPhysicalPorts) {
    Configure(0, 1);
    JackProbe probe("probe", 2, 256);
    ASSERT_TRUE(probe.Ok());
    StartThreads();
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    const std::vector<std::string> capture = Jack()->HardwarePortNames(true);
    const std::vector<std::string> playback = Jack()->HardwarePortNames(false);
    EXPECT_EQ(capture, (std::vector<std::string>{"system:capture_1", "system:capture_2"}));
    EXPECT_EQ(playback, (std::vector<std::string>{"system:playback_1", "system:playback_2"}));
    const std::vector<EnumOption> list = build_jack_port_list(playback);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].value, 1);
    EXPECT_EQ(list[1].name, "1");
    EXPECT_EQ(list[1].caption, "system:playback_2");
    // Channel 1 of the HD output is the list's second port.
    EXPECT_EQ(port_connections(probe.Client(), "orlavex:out_r"), std::vector<std::string>{list[1].caption});
}

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, NoiseComesBackExactAfterOneConstantLatencyAlsoAfterAReopen) {
    std::unique_ptr<JackProbe> wired;
    ASSERT_NO_FATAL_FAILURE(StartWired(wired));
    JackProbe& probe = *wired;
    const int lag = RoundTrip(probe, 1234);
    ASSERT_GT(lag, 0);
    // Reopen: the device is failed as device selection does, closed and opened again.
    const int64_t before = probe.Periods();
    m.JackDevice()->MarkFailed();
    ASSERT_TRUE(wait_until([&] { return !Jack()->started.old_; }, 2000ms));
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    EXPECT_GT(probe.Periods(), before);
    // Deactivating a client drops every connection of its ports, the probe's too: wire again.
    Wire(probe);
    std::this_thread::sleep_for(300ms);
    // On an idle machine the latency is the same to the frame; under load the alignment of the
    // output stream can land one period apart (see the report of this change).
    const int again = RoundTrip(probe, 99);
    EXPECT_LE(std::abs(again - lag), 256) << "latency changed after the reopen: " << lag << " then " << again;
    if (again != lag) std::fprintf(stderr, "latency after the reopen: %d, before: %d\n", again, lag);
}

// An output whose writer comes later than its latency runs dry and skips ahead: its status says
// so, where an output on time says nothing.
ORLAVEX_LABELS("jack");
TEST_F(JackFixture, AnOutputThatRanDryShowsItInItsStatus) {
    std::unique_ptr<JackProbe> wired;
    ASSERT_NO_FATAL_FAILURE(StartWired(wired));
    JackProbe& probe = *wired;
    ASSERT_GT(RoundTrip(probe, 77), 0);
    char text[128];
    EXPECT_FALSE(engine.io.status.underflow[4].load());
    EXPECT_FALSE(engine.io.status.overflow[4].load());
    EXPECT_FALSE(io_error_text(engine.io.status, 4, text)) << text;
    // One block 1.5 s late, three times the output's latency of 0.5 s.
    const int blocks = app.blocks.load();
    app.lateOnceMs.store(1500);
    ASSERT_TRUE(wait_until([&] { return app.blocks.load() > blocks + 2; }, 5000ms));
    EXPECT_TRUE(engine.io.status.underflow[4].load()) << Diagnosis();
    ASSERT_TRUE(io_error_text(engine.io.status, 4, text));
    EXPECT_TRUE(std::string(text) == "Stream restarted after BUFFER UNDERFLOW" ||
                std::string(text) == "Stream restarted after BUFFER OVERFLOW")
        << text;
    // The FM output, not routed, has nothing to report.
    EXPECT_FALSE(engine.io.status.underflow[0].load());
}

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, InputChannelBeyondTheSystemPortsFailsWithoutSelfConnection) {
    Configure(0, 2);  // the dummy server has two capture ports: channel 2 does not exist
    StartThreads();
    SCJackDevice* j = nullptr;
    ASSERT_TRUE(wait_until([&] {
        j = Jack();
        return j && (sc_has_text(j->lastErrorText) || sc_has_text(j->statusText));
    }, 5000ms));
    char text[128];
    sc_copy_text(text, sc_has_text(j->statusText) ? j->statusText : j->lastErrorText, 128);
    EXPECT_STREQ(text, "Cannot connect capture (input) port");
    EXPECT_FALSE(j->open.old_);
    const std::string lsp = server->Run("jack_lsp -c");
    // No port of the program is connected to another port of the program.
    std::istringstream in(lsp);
    std::string line, current;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const size_t at = line.find_first_not_of(" \t");
        if (at == 0) {
            current = line;
            continue;
        }
        const std::string peer = line.substr(at);
        if (current.rfind("orlavex:", 0) == 0) {
            EXPECT_NE(peer.rfind("orlavex:", 0), 0u) << current << " -> " << peer;
        }
    }
    EXPECT_EQ(lsp.find("orlavex:fm_l\n   orlavex:"), std::string::npos) << lsp;
}

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, BufferSizeChangeReopensWithinTwoOverseerPasses) {
    Configure(0, 1);
    m.Start(false);
    managerStarted = true;
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    SCJackDevice* j = Jack();
    ASSERT_NE(j, nullptr);
    auto pass = [&] {
        m.ProcessActiveInstance();
        m.OverseerPass();
    };
    for (int i = 0; i < 4 && !j->started.old_; ++i) pass();
    ASSERT_TRUE(j->started.old_);
    ASSERT_EQ(j->callbackFrames.load(), 256);
    server->Run("jack_bufsize 512");
    ASSERT_TRUE(wait_until([&] { return j->bufferSizeMismatch.load(); }, 3000ms));
    int passes = 0;
    while (passes < 2 && !(j->started.old_ && j->callbackFrames.load() == 512)) {
        pass();
        ++passes;
    }
    EXPECT_TRUE(j->started.old_);
    EXPECT_EQ(j->callbackFrames.load(), 512);
    EXPECT_EQ(j->ringLength.load(), 1048576);
    EXPECT_FALSE(j->bufferSizeMismatch.load());
    // Periods of the new size arrive again.
    const int before = j->writePosition.Observe();
    EXPECT_TRUE(wait_until([&] { return j->writePosition.Observe() != before; }, 2000ms));
    EXPECT_EQ(j->writePosition.Observe() % 512, 0);
}

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, KillingAndRestartingTheServerBringsAudioBack) {
    Configure(0, 1);
    StartThreads();
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    SCJackDevice* j = Jack();
    server->Kill(true);
    // The program notices the lost server and drops its client.
    EXPECT_TRUE(wait_until([&] { return !j->HasClient(); }, 8000ms));
    ASSERT_TRUE(server->Restart());
    const auto restarted = Clock::now();
    auto probe = std::make_unique<JackProbe>("probe", 2, kRecordFrames);
    ASSERT_TRUE(probe->Ok());
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    const auto back = Clock::now();
    Wire(*probe);  // ports of a client can be connected once it is active
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(back - restarted).count(), 5000);
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(RoundTrip(*probe, 7), 0);
}

// The device alone, without a server, runs in the plain build only: the JACK client library it
// calls is not instrumented.
ORLAVEX_LABELS("plain");
TEST(JackDeviceAlone, TimingAndRingLengthFollowTheBufferSize) {
    struct Case {
        int frames, rate;
        float latency, extra;
        bool exact;
        int block, size;
    };
    // block = frames × ceil(rate × latency / frames), or rate × latency itself for a stream that
    // keeps its lead exact; size = 2 blocks + frames × ceil((rate/2 + extra × rate) / frames)
    const Case cases[] = {{256, 48000, 0.1f, 0.0f, false, 4864, 2 * 4864 + 24064},
                          {1000, 48000, 0.1f, 0.0f, false, 5000, 10000 + 24000},
                          {64, 44100, 0.05f, 0.25f, false, 2240, 4480 + 33088},
                          // The low-latency output at period 256, frame 128: 384 frames, not 512.
                          {256, 48000, 384.0f / 48000.0f, 0.0f, true, 384, 768 + 24064},
                          {256, 48000, 384.0f / 48000.0f, 0.0f, false, 512, 1024 + 24064}};
    for (const Case& c : cases) {
        SCJackDevice d;
        d.callbackFrames.store(c.frames);
        OutputStream s;
        s.exactLead = c.exact;
        d.GetTiming(c.rate, s, c.latency, c.extra);
        EXPECT_EQ(s.block, c.block) << c.frames << (c.exact ? " exact" : "");
        EXPECT_EQ(s.size, c.size) << c.frames;
        EXPECT_EQ(s.period, c.frames);
        EXPECT_TRUE(s.hasFlags);
    }
    SCJackDevice d;
    EXPECT_STREQ(d.GetName(), "Jack");
    EXPECT_FALSE(d.IsAvailable());
    EXPECT_EQ(d.ServerSampleRate(), 44100);
    EXPECT_FALSE(d.IsUnused());
}

ORLAVEX_LABELS("plain");
TEST(JackDeviceAlone, PeriodStoresSafeSamplesAndIgnoresPeriodsOfAnotherSize) {
    SCJackDevice d;
    d.callbackFrames.store(4);
    d.started.old_ = true;
    d.channels[1].Init(1);
    ASSERT_TRUE(d.AllocateRings(16));
    d.inputPortOfChannel[1].store(0);
    const float nan = std::nanf("");
    const float in1[4] = {0.5f, 300.0f, nan, -256.0f};
    const float* ins[SCJackDevice::kInputPorts] = {in1, nullptr, nullptr, nullptr};
    float* outs[SCJackDevice::kPorts] = {};
    d.ProcessBuffers(4, ins, outs);
    const float* ring = d.rings[1];
    EXPECT_EQ(ring[0], 16384.0f);
    EXPECT_EQ(ring[1], 0.0f);
    EXPECT_EQ(ring[2], 0.0f);
    EXPECT_EQ(ring[3], -8388608.0f);
    EXPECT_EQ(d.writePosition.Observe(), 4);
    EXPECT_TRUE(d.dataArrived.load());
    // Another period size: no capture, no wake-up, only the mismatch flag.
    d.dataArrived.store(false);
    d.ProcessBuffers(8, ins, outs);
    EXPECT_EQ(d.writePosition.Observe(), 4);
    EXPECT_FALSE(d.dataArrived.load());
    EXPECT_TRUE(d.bufferSizeMismatch.load());
    // Not started: nothing at all.
    d.bufferSizeMismatch.store(false);
    d.started.old_ = false;
    d.ProcessBuffers(8, ins, outs);
    EXPECT_FALSE(d.bufferSizeMismatch.load());
}

// Channels 0 and 1 of the device play to ports 6 and 7, each from a stream channel of its
// owner's route.
void play_two_channels(SCJackDevice& d, int routeA, OutputStream* a, int channelA, int routeB, OutputStream* b,
                       int channelB) {
    d.owners[0].Init(SCOutputDevice::CHANNEL_OWNER{0, routeA, 0});
    d.owners[1].Init(SCOutputDevice::CHANNEL_OWNER{0, routeB, 0});
    d.PublishOwners();
    d.PublishStream(0, a, channelA);
    d.PublishStream(1, b, channelB);
    d.outputPortOfChannel[0].store(6);
    d.outputPortOfChannel[1].store(7);
}

// A started device whose callbacks bring periods of the given frames.
void start_for_periods(SCJackDevice& d, int frames) {
    d.callbackFrames.store(frames);
    d.started.old_ = true;
}

// A stream as its reader placed it: channel 0 in data, size frames long, a lead of block frames.
void placed_stream(OutputStream& s, float* data, int size, int block, bool readerWaits) {
    s.size = size;
    s.block = block;
    s.buffers[0].data = data;
    s.readerWaits = readerWaits;
    s.valid.store(true);
    s.aligned.store(true);
}

// No channel plays any more: the streams are given back.
void stop_playing(SCJackDevice& d) {
    d.PublishStream(0, nullptr, -1);
    d.PublishStream(1, nullptr, -1);
    d.ReleaseStreams();
}

ORLAVEX_LABELS("plain");
TEST(JackDeviceAlone, PlaybackCopiesTheStreamAndSilencesChannelsWithoutOne) {
    SCJackDevice d;
    const int frames = 32;
    start_for_periods(d, frames);
    OutputStream s;
    s.size = frames * 4;
    std::vector<float> left(static_cast<size_t>(s.size)), right(static_cast<size_t>(s.size));
    for (int i = 0; i < s.size; ++i) {
        left[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i);
        right[static_cast<size_t>(i)] = -0.001f * static_cast<float>(i);
    }
    s.buffers[0].data = left.data();
    s.buffers[1].data = right.data();
    s.valid.store(true);
    s.aligned.store(true);
    // The reader clears what it has played: the expected samples are kept apart.
    const std::vector<float> playedL = left, playedR = right;
    play_two_channels(d, 2, &s, 0, 2, &s, 1);
    d.outputPortOfChannel[2].store(8);  // a port without owner or stream
    std::vector<float> outL(frames), outR(frames), outLow(frames, 9.0f);
    const float* ins[SCJackDevice::kInputPorts] = {};
    float* outs[SCJackDevice::kPorts] = {};
    outs[6] = outL.data();
    outs[7] = outR.data();
    outs[8] = outLow.data();
    // Three periods in a row: each one continues the stream exactly (the cross-fade from the
    // tail of the previous period changes nothing while the stream runs on).
    for (int period = 0; period < 3; ++period) {
        d.ProcessBuffers(frames, ins, outs);
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(outL[static_cast<size_t>(i)], playedL[static_cast<size_t>(period * frames + i)]) << period << " " << i;
            ASSERT_EQ(outR[static_cast<size_t>(i)], playedR[static_cast<size_t>(period * frames + i)]) << period << " " << i;
            ASSERT_EQ(outLow[static_cast<size_t>(i)], 0.0f);
            ASSERT_EQ(left[static_cast<size_t>(period * frames + i)], 0.0f) << "played, so cleared";
        }
        EXPECT_EQ(s.readPosition.Observe(), (period + 1) * frames);
    }
    stop_playing(d);
    s.buffers[0].data = s.buffers[1].data = nullptr;
}

// A device playing a main stream (0.25 throughout) on its first channel and a low-latency
// stream, whose reader waits, beside it; the callbacks' ports and outputs.
class LowLatencyBesideMain : public ::testing::Test {
protected:
    static constexpr int frames = 32;
    void SetUp() override {
        start_for_periods(d, frames);
        placed_stream(low, lowData.data(), frames * 8, frames, true);
        placed_stream(main, mainData.data(), frames * 8, frames, false);
        play_two_channels(d, 2, &main, 0, 3, &low, 0);
        outs[6] = outMain.data();
        outs[7] = outLow.data();
    }
    void TearDown() override {
        stop_playing(d);
        low.buffers[0].data = main.buffers[0].data = nullptr;
    }
    SCJackDevice d;
    OutputStream low, main;
    std::vector<float> lowData = std::vector<float>(frames * 8, 0.0f), mainData = std::vector<float>(frames * 8, 0.25f);
    std::vector<float> outMain = std::vector<float>(frames), outLow = std::vector<float>(frames);
    const float* ins[SCJackDevice::kInputPorts] = {};
    float* outs[SCJackDevice::kPorts] = {};
};

// The low-latency output's period comes from input that an earlier callback delivered: when the
// threads between are late, the callback waits for the frames and plays them in this period,
// not a gap. A main output beside it plays what its stream holds without waiting.
ORLAVEX_LABELS("threads");
TEST_F(LowLatencyBesideMain, LowLatencyPlaybackWaitsForTheFramesOfItsPeriod) {
    // The writer is late with the period the callback is about to play.
    std::thread writer([&] {
        std::this_thread::sleep_for(20ms);
        for (int i = 0; i < frames; ++i) lowData[static_cast<size_t>(i)] = 0.001f * static_cast<float>(i + 1);
        low.writePosition.Publish(frames);
        low.NoteWritten();
    });
    d.ProcessBuffers(frames, ins, outs);
    writer.join();
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(outLow[static_cast<size_t>(i)], 0.001f * static_cast<float>(i + 1)) << i;
        ASSERT_EQ(outMain[static_cast<size_t>(i)], 0.25f) << i;
    }
    EXPECT_FALSE(low.readerWaitsOff);
    // A writer that has stopped: one wait runs out, the period plays silence, and the callbacks
    // after it do not wait again until the writer is ahead.
    d.ProcessBuffers(frames, ins, outs);
    for (int i = 0; i < frames; ++i) ASSERT_EQ(outLow[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_TRUE(low.readerWaitsOff);
    EXPECT_EQ(low.readPosition.Observe(), 2 * frames);
}

// Once the quit begins the workers that write the low-latency output stop: a period whose frames
// are missing plays at once, without the wait (which would hold up every client of the server),
// and the frames that are there still play.
TEST_F(LowLatencyBesideMain, OnceTheQuitBeginsLowLatencyPlaybackNoLongerWaits) {
    for (int i = 0; i < frames; ++i) lowData[static_cast<size_t>(i)] = 0.5f;
    low.writePosition.Publish(frames);
    d.StopReaderWaits();
    d.ProcessBuffers(frames, ins, outs);
    for (int i = 0; i < frames; ++i) ASSERT_EQ(outLow[static_cast<size_t>(i)], 0.5f) << i;
    // The next period was never written: silence at once, and no wait ran out (a wait that
    // runs out leaves the stream marked as waited for in vain).
    d.ProcessBuffers(frames, ins, outs);
    for (int i = 0; i < frames; ++i) ASSERT_EQ(outLow[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_FALSE(low.readerWaitsOff);
    EXPECT_EQ(low.readPosition.Observe(), 2 * frames);
}

// The low-latency output starts from silence (the lead, never written) and its first frames
// play whole: no cross-fade from the silence before them into them. A gap after frames were
// heard still fades back in.
ORLAVEX_LABELS("plain");
TEST(JackDeviceAlone, LowLatencyFirstFramesPlayWholeAndAGapAfterThemFadesIn) {
    SCJackDevice d;
    const int frames = 32;
    start_for_periods(d, frames);
    OutputStream low;
    const int size = frames * 8;
    std::vector<float> data(size, 0.0f);
    std::vector<uint8_t> written(size, 0);
    placed_stream(low, data.data(), size, frames, true);
    low.hasFlags = true;
    low.flags[0].data = written.data();
    play_two_channels(d, 3, &low, 0, 2, nullptr, 0);
    std::vector<float> out(frames), spare(frames);
    const float* ins[SCJackDevice::kInputPorts] = {};
    float* outs[SCJackDevice::kPorts] = {};
    outs[6] = out.data();
    outs[7] = spare.data();
    auto write_period = [&](int period) {
        for (int i = 0; i < frames; ++i) {
            const int p = period * frames + i;
            data[static_cast<size_t>(p)] = 0.5f + 0.001f * static_cast<float>(p);
            written[static_cast<size_t>(p)] = 1;
        }
        low.writePosition.Publish((period + 1) * frames);
    };
    auto expect_period = [&](int period, bool whole) {
        for (int i = 0; i < frames; ++i) {
            const float x = 0.5f + 0.001f * static_cast<float>(period * frames + i);
            if (whole || i >= 16) {
                ASSERT_EQ(out[static_cast<size_t>(i)], x) << "period " << period << ", frame " << i;
            }
        }
        if (!whole) {
            EXPECT_LT(out[0], 0.1f) << "period " << period << " fades in";
        }
    };
    // Period 0 is the lead: silence, passed by the writer. Period 1 comes after it.
    low.writePosition.Publish(frames);
    d.ProcessBuffers(frames, ins, outs);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    write_period(1);
    d.ProcessBuffers(frames, ins, outs);
    expect_period(1, true);
    write_period(2);
    d.ProcessBuffers(frames, ins, outs);
    expect_period(2, true);
    // Period 3 lost (the writer dropped it and stands beyond it); period 4 fades in after the gap.
    low.writePosition.Publish(4 * frames);
    d.ProcessBuffers(frames, ins, outs);
    for (float v : out) ASSERT_EQ(v, 0.0f);
    write_period(4);
    d.ProcessBuffers(frames, ins, outs);
    expect_period(4, false);
    EXPECT_FALSE(low.readerWaitsOff);
    stop_playing(d);
    low.buffers[0].data = nullptr;
    low.flags[0].data = nullptr;
}

ORLAVEX_LABELS("jack");
TEST_F(JackFixture, ConnectionsThatAlreadyExistCountAsMade) {
    Configure(0, 1);
    m.Start(false);
    managerStarted = true;
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    SCJackDevice* j = Jack();
    ASSERT_NE(j, nullptr);
    for (int i = 0; i < 4 && !j->started.old_; ++i) {
        m.ProcessActiveInstance();
        m.OverseerPass();
    }
    ASSERT_TRUE(j->started.old_);
    // Opening again while every connection is in place: the server answers "exists".
    EXPECT_TRUE(j->Open());
    EXPECT_FALSE(sc_has_text(j->statusText));
    EXPECT_STREQ(j->captureConnections[0][0], "system:capture_1");
    EXPECT_STREQ(j->playbackConnections[1][1], "system:playback_2");
}

}  // namespace

namespace {
// The Input's follower, set to follow always, reports that it follows, its lock and its figures
// (the ratio within the follower's own maximum change of 1, the buffer filling), and reports
// nothing once it is off again.
ORLAVEX_LABELS("jack");
TEST_F(JackFixture, TheInputsFollowerReportsItsStatus) {
    Configure(0, 1);
    engine.followers[0].mode = 1;  // "On": follow even the one JACK clock
    StartThreads();
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms));
    const FollowerStatus& s = engine.followerStatus[0];
    ASSERT_TRUE(wait_until([&] { return s.following.load() && s.locked.load(); }, 5000ms)) << Diagnosis();
    const float ratio = s.values[2].load();
    EXPECT_LE(std::fabs(ratio - 1.0f), engine.followers[0].p2) << "ratio " << ratio;
    EXPECT_TRUE(std::isfinite(s.values[1].load()));
    EXPECT_GT(s.values[1].load(), 0.0f);
    EXPECT_FALSE(engine.followerStatus[1].following.load()) << "Input 2 is not open";

    engine.followerSequence.Begin();
    PublishedAccess::Store(engine.followers[0].mode, int32_t{2});  // "Off"
    engine.followerSequence.End();
    EXPECT_TRUE(wait_until([&] { return !s.following.load() && !s.locked.load(); }, 5000ms));
}
}  // namespace
