// Audio over IP on real sockets, in a network namespace each test makes (loopback only, the
// multicast range routed through it: nothing leaves). Real senders: a paced Python sender of
// marked frames and GStreamer's L24 payloader; the real device manager with a pass-through
// application; the stream-announcement listener's sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/aoip/aes67_receivers.h"
#include "audio_io/aoip/announcement_fixtures.h"
#include "audio_io/aoip/aoip_test_packets.h"
#include "audio_io/aoip/pavolen_input_device.h"
#include "audio_io/aoip/stream_announcement_listener.h"
#include "audio_io/devices/device_factory.h"
#include "audio_io/io_settings.h"
#include "audio_io/pass_through_app.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "audio_io/test_devices.h"
#include "support/test_support.h"

// The runs that judge every sample of a real-time stream run alone (`serial`): beside fourteen
// other tests on a loaded machine the sender and the receiver lost the processor long enough to
// leave gaps in the play-out.
ORLAVEX_FILE_LABELS("netns");

namespace {

using testsupport::ChildProcess;
using testsupport::command_output;
using testsupport::source_file;
using testsupport::wait_until;

struct AoipNetns : ::testing::Test {
    std::unique_ptr<testsupport::ScopedNetNamespace> ns;
    void SetUp() override {
        ns = std::make_unique<testsupport::ScopedNetNamespace>();
        if (!ns->ok()) GTEST_SKIP() << ns->error();
    }
    void TearDown() override { ns.reset(); }
};

// The ring value of a 24-bit sample value: the decoded sample times 32768.
float ring_value(int32_t v) { return static_cast<float>(v) * std::bit_cast<float>(0x34000001u) * 32768.0f; }

// A started input on a group of one address plan, counting what it is handed.
struct LiveInput {
    SCPavolenInputDevice d;
    std::atomic<uint64_t> packetFrames{0};
    std::atomic<uint64_t> substituteFrames{0};
    // The substitute frames so far and the steady time of the delivery that brought the last.
    std::mutex pacingMutex;
    uint64_t pacedFrames = 0;
    std::chrono::steady_clock::time_point pacedAt{};
    void Paced(uint64_t& frames, std::chrono::steady_clock::time_point& at) {
        std::lock_guard<std::mutex> lock(pacingMutex);
        frames = pacedFrames;
        at = pacedAt;
    }

    // A maximum jitter of 100 ms: a paced sender on a busy machine is late by more than 10 ms
    // now and then.
    LiveInput(int plan, int subrange, int number, const char* text, float jitter = 0.1f) {
        d.OpenAes67Input(0, plan, subrange, number, text, 1, jitter);
        d.Receiver()->callback = [this](const float* s, int frames, int channels, bool fromPacketPath) {
            (fromPacketPath ? packetFrames : substituteFrames).fetch_add(static_cast<uint64_t>(frames));
            if (!fromPacketPath) {
                std::lock_guard<std::mutex> lock(pacingMutex);
                pacedFrames += static_cast<uint64_t>(frames);
                pacedAt = std::chrono::steady_clock::now();
            }
            d.DeliverFrames(s, frames, channels, fromPacketPath);
        };
        for (int c : {0, 1}) d.channels[c].new_ = 1;
        d.RecountChannels();
        d.Enable();
        d.InputApplyPendingConfig();
        opened = d.Open();
        d.open.old_ = opened;
        started = opened && d.Start();
    }
    ~LiveInput() { d.Stop(); }
    // The left values of the ring in the order they came (oldest first), from the first frame
    // with sound to the last, and whether every right sample is the left one's negative. The
    // receiver is stopped first, so that no more silence arrives.
    std::vector<float> Sound(bool& mirrored) {
        d.Stop();
        const int wp = d.writePosition.Observe();
        std::vector<float> left;
        mirrored = true;
        for (int i = 0; i < SCPavolenInputDevice::kRingLength; ++i) {
            const int at = (wp + i) & (SCPavolenInputDevice::kRingLength - 1);
            left.push_back(d.rings[0][at]);
            mirrored = mirrored && d.rings[1][at] == -d.rings[0][at];
        }
        size_t first = 0;
        while (first < left.size() && left[first] == 0.0f) ++first;
        size_t last = left.size();
        while (last > first && left[last - 1] == 0.0f) --last;
        return std::vector<float>(left.begin() + static_cast<std::ptrdiff_t>(first),
                                  left.begin() + static_cast<std::ptrdiff_t>(last));
    }
    bool opened = false;
    bool started = false;
};

std::vector<std::string> sender(const std::string& group, int packets, int start, const std::string& extra = "") {
    std::vector<std::string> argv = {"/usr/bin/python3", source_file("tests/audio_io/aoip/rtp_sender.py"), "--group",
                                     group, "--packets", std::to_string(packets), "--start", std::to_string(start)};
    if (!extra.empty()) {
        argv.push_back(extra.substr(0, extra.find(' ')));
        argv.push_back(extra.substr(extra.find(' ') + 1));
    }
    return argv;
}

// Whether "ip maddr" output lists the IPv4 group ("inet  <group>", then " users n" or the line end).
bool has_group(const std::string& maddr, const std::string& group) {
    const std::string key = "inet  " + group;
    for (size_t at = maddr.find(key); at != std::string::npos; at = maddr.find(key, at + 1)) {
        const char next = at + key.size() < maddr.size() ? maddr[at + key.size()] : '\n';
        if (next == ' ' || next == '\n') return true;
    }
    return false;
}

// Checks that values are the ring values of first, first + 1, ... (count of them).
void expect_run(const std::vector<float>& values, int32_t first, size_t count, const char* what) {
    ASSERT_EQ(values.size(), count) << what;
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], ring_value(first + static_cast<int32_t>(i))) << what << " frame " << i;
}

ORLAVEX_LABELS("serial");
TEST_F(AoipNetns, PythonAndGStreamerStreamsReachTheirInputsExactly) {
    LiveInput pavolen(1, 0, 1, "");       // 239.192.0.1
    LiveInput dante(2, 0, 0, "2.10");     // 239.69.2.10
    ASSERT_TRUE(pavolen.started && dante.started);
    testsupport::TempDir dir;
    std::string raw;
    for (int n = 1; n <= 4800; ++n) {
        for (int v : {n, -n}) {
            const uint32_t u = static_cast<uint32_t>(v) & 0xFFFFFFu;
            raw += static_cast<char>(u >> 16);
            raw += static_cast<char>(u >> 8);
            raw += static_cast<char>(u);
        }
    }
    testsupport::write_file(dir.file("ramp.raw"), raw);
    ChildProcess py(sender("239.192.0.1", 100, 1000));
    ChildProcess gst({"gst-launch-1.0", "-q", "filesrc", "location=" + dir.file("ramp.raw"), "!", "rawaudioparse",
                      "use-sink-caps=false", "format=pcm", "pcm-format=s24be", "sample-rate=48000", "num-channels=2", "!",
                      "rtpL24pay", "min-ptime=1000000", "max-ptime=1000000", "!", "udpsink", "host=239.69.2.10",
                      "port=5004", "multicast-iface=lo"});
    EXPECT_EQ(py.Wait(), 0) << py.Output();
    EXPECT_EQ(gst.Wait(), 0) << gst.Output();
    ASSERT_TRUE(wait_until([&] { return pavolen.packetFrames.load() >= 4800 && dante.packetFrames.load() >= 4800; },
                           5000));
    // Each input holds its own sender's frames, all of them, in order, and nothing else.
    bool mirrored = false;
    expect_run(pavolen.Sound(mirrored), 1000, 4800, "Python sender");
    EXPECT_TRUE(mirrored);
    expect_run(dante.Sound(mirrored), 1, 4800, "GStreamer sender");
    EXPECT_TRUE(mirrored);
    EXPECT_EQ(pavolen.packetFrames.load(), 4800u);
    EXPECT_EQ(dante.packetFrames.load(), 4800u);
}

TEST_F(AoipNetns, EachAddressPlanJoinsItsGroupAndLeavesIt) {
    struct Case {
        int plan, subrange, number;
        const char* text;
        const char* group;
    };
    const Case cases[] = {{1, 0, 1, "", "239.192.0.1"},
                          {1, 0, 65537, "", "239.192.0.1"},
                          {2, 0, 0, "2.10", "239.69.2.10"},
                          {0, 300, 0x0102, "", "239.44.1.2"}};
    for (const Case& c : cases) {
        std::string joined;
        {
            LiveInput in(c.plan, c.subrange, c.number, c.text);
            EXPECT_TRUE(in.opened) << c.group;
            joined = command_output("ip maddr show dev lo");
        }
        EXPECT_TRUE(has_group(joined, c.group)) << c.group << "\n" << joined;
        const std::string left = command_output("ip maddr show dev lo");
        EXPECT_FALSE(has_group(left, c.group)) << c.group << "\n" << left;
    }
}

ORLAVEX_LABELS("serial");
TEST_F(AoipNetns, ASecondSenderIsDroppedAndCounted) {
    LiveInput in(1, 0, 1, "");
    ASSERT_TRUE(in.started);
    ChildProcess first(sender("239.192.0.1", 400, 1000, "--ssrc 0x1111"));
    ASSERT_TRUE(wait_until([&] { return in.packetFrames.load() > 0; }, 5000));
    ChildProcess second(sender("239.192.0.1", 100, 500000, "--ssrc 0x2222"));
    EXPECT_EQ(second.Wait(), 0) << second.Output();
    EXPECT_EQ(first.Wait(), 0) << first.Output();
    ASSERT_TRUE(wait_until([&] { return in.packetFrames.load() >= 400 * 48; }, 5000));
    bool mirrored = false;
    expect_run(in.Sound(mirrored), 1000, 400 * 48, "the first sender");
    EXPECT_EQ(in.d.Receiver()->foreignPackets.load(), 100u);
}

ORLAVEX_LABELS("serial");
TEST_F(AoipNetns, SilenceKeepsRealTimePaceAndARestartedSenderIsHeardAgain) {
    LiveInput in(1, 0, 1, "");
    ASSERT_TRUE(in.started);
    ChildProcess first(sender("239.192.0.1", 50, 1000));
    ASSERT_EQ(first.Wait(), 0) << first.Output();
    ASSERT_TRUE(wait_until([&] { return in.packetFrames.load() >= 50 * 48; }, 5000));
    ASSERT_TRUE(wait_until([&] { return !in.d.Receiving(); }, 5000));
    // Two seconds of substitute silence, at the real-time rate: between two of its deliveries as
    // many frames as the clock says, to 1 %.
    uint64_t before = 0, after = 0;
    std::chrono::steady_clock::time_point t0, t1;
    ASSERT_TRUE(wait_until([&] {
        in.Paced(before, t0);
        return before > 0;
    }, 5000));
    ASSERT_TRUE(wait_until([&] {
        in.Paced(after, t1);
        return after - before >= 2 * 48000;
    }, 10000));
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    EXPECT_NEAR(static_cast<double>(after - before), seconds * 48000.0, seconds * 480.0);
    // A new sender (new source, first number and timestamp) is heard at once.
    ChildProcess again(sender("239.192.0.1", 50, 7000));
    ASSERT_EQ(again.Wait(), 0) << again.Output();
    ASSERT_TRUE(wait_until([&] { return in.packetFrames.load() >= 100 * 48; }, 5000));
    EXPECT_EQ(in.packetFrames.load(), 100u * 48u);
    // Its frames are the last ones with sound.
    bool mirrored = false;
    std::vector<float> sound = in.Sound(mirrored);
    ASSERT_GE(sound.size(), 50u * 48u);
    const std::vector<float> tail(sound.end() - 50 * 48, sound.end());
    expect_run(tail, 7000, 50 * 48, "the restarted sender");
}

// ---- the stream-announcement listener's sockets ----

// Records the pauses of a listener without any open socket and moves its clock over them; each
// really waits a millisecond on the wake descriptor.
struct PauseRecorder : ListenerTime {
    std::mutex mutex;
    std::vector<int> pauses;
    int64_t now = 0;
    int64_t MonotonicMs() override {
        std::lock_guard<std::mutex> lock(mutex);
        return now;
    }
    void Pause(int wakeFd, int ms) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pauses.push_back(ms);
            now += ms;
        }
        ListenerTime::Pause(wakeFd, 1);
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mutex);
        return pauses.size();
    }
};

TEST_F(AoipNetns, AFailedJoinIsReportedAndRetriedWithDoublingIntervals) {
    for (int family : {StreamAnnouncementListener::kPavolen, StreamAnnouncementListener::kRavenna}) {
        PauseRecorder time;
        StreamAnnouncementListener l;
        l.SetTime(&time);
        l.Toggle(family);
        l.Start(inet_addr("10.9.9.9"));  // no interface has that address
        ASSERT_TRUE(wait_until([&] { return time.Count() >= 11; }, 10000)) << family;
        l.Stop();
        EXPECT_FALSE(l.Running());
        char text[256];
        l.CopyErrorText(text, sizeof text);
        EXPECT_STREQ(text, "IGMP join failed. No such device (19)") << family;
        std::lock_guard<std::mutex> lock(time.mutex);
        const std::vector<int> first(time.pauses.begin(), time.pauses.begin() + 11);
        EXPECT_EQ(first, (std::vector<int>{1500, 3000, 6000, 12000, 24000, 48000, 96000, 192000, 384000, 768000, 768000}))
            << family;
    }
}

using aoiptest::send_multicast;

TEST_F(AoipNetns, AListenerOnTheLoopbackInterfaceHearsItsGroups) {
    StreamAnnouncementListener l;
    l.Toggle(StreamAnnouncementListener::kRavenna);
    l.Toggle(StreamAnnouncementListener::kPavolen);
    l.Start(inet_addr("127.0.0.1"));
    ASSERT_TRUE(wait_until([&] {
        return l.FamilyOpen(StreamAnnouncementListener::kRavenna) && l.FamilyOpen(StreamAnnouncementListener::kPavolen);
    }, 5000));
    const std::string joined = command_output("ip maddr show dev lo");
    EXPECT_TRUE(has_group(joined, "239.255.255.255")) << joined;
    EXPECT_TRUE(has_group(joined, "239.192.255.3")) << joined;
    const uint8_t source[4] = {10, 0, 0, 9};
    auto announce_until_listed = [&] {
        return wait_until([&] {
            send_multicast("239.255.255.255", 9875, aoiptest::sap_announcement("c=IN IP4 239.1.2.3/32"));
            send_multicast("239.192.255.3", 4001, aoiptest::pavolen_announcement(source, 1, {{12, "Twelve"}}));
            return l.StreamCount() == 2;
        }, 5000);
    };
    EXPECT_TRUE(announce_until_listed());
    StreamEntry e[2];
    ASSERT_EQ(l.ListStreams(e, 2, 3), 1);
    EXPECT_EQ(e[0].number, 515);
    ASSERT_EQ(l.ListStreams(e, 2, 1), 1);
    EXPECT_EQ(e[0].number, 12);
    // A restart empties the list and forgets the sources: the same announcements, of the same
    // version, list the streams again.
    l.Start(inet_addr("127.0.0.1"));
    ASSERT_TRUE(wait_until([&] {
        return l.StreamCount() == 0 && l.FamilyOpen(StreamAnnouncementListener::kRavenna) &&
               l.FamilyOpen(StreamAnnouncementListener::kPavolen);
    }, 5000));
    EXPECT_TRUE(announce_until_listed());
    ASSERT_EQ(l.ListStreams(e, 2, 1), 1);
    EXPECT_EQ(e[0].number, 12);
    // Switching a family off closes its socket and leaves its group.
    l.Toggle(StreamAnnouncementListener::kRavenna);
    EXPECT_TRUE(wait_until([&] { return !l.FamilyOpen(StreamAnnouncementListener::kRavenna); }, 5000));
    l.Stop();
    const std::string left = command_output("ip maddr show dev lo");
    EXPECT_FALSE(has_group(left, "239.255.255.255")) << left;
    EXPECT_FALSE(has_group(left, "239.192.255.3")) << left;
}

// ---- the real device manager ----

// An in-memory output whose writer leads its reader by the output latency (to the period), as
// a sound card's stream does, so that a sender late by less than that costs nothing.
struct LeadDevice : TestDevice {
    using TestDevice::TestDevice;
    void GetTiming(int rate, OutputStream& s, float latencySeconds, float extraSeconds) override {
        TestDevice::GetTiming(rate, s, latencySeconds, extraSeconds);
        const int lead = static_cast<int>((latencySeconds + extraSeconds) * static_cast<float>(rate));
        s.block = std::max(block, lead / block * block);
        s.size = 4 * s.block;
    }
};

// Those outputs, and real audio-over-IP inputs.
struct AoipFactory : TestFactory {
    SCDeviceBase* CreatePortAudio(const PortAudioArgs& pa) override {
        if (pa.paDeviceIndex < 0) return nullptr;
        auto* d = new LeadDevice(pa.paDeviceIndex, inChannels, outChannels, block);
        d->deviceId = pa.paDeviceIndex;
        return d;
    }
    bool MatchesAoip(SCDeviceBase* d, const AoipArgs& a) override { return real_device_factory().MatchesAoip(d, a); }
    SCDeviceBase* CreateAoip(const AoipArgs& a) override { return real_device_factory().CreateAoip(a); }
};

// The runs of a played channel from position `from` on: "<position>:<first stream frame>+<frames>"
// for each run of consecutive stream frames, "<position>:z<frames>" for each run of silence.
std::string play_out_runs(const std::vector<float>& played, size_t from) {
    std::string runs;
    size_t at = from;
    while (at < played.size()) {
        size_t end = at + 1;
        const bool zero = played[at] == 0.0f;
        const long m = aoiptest::marker_of(played[at]);
        while (end < played.size() && (zero ? played[end] == 0.0f
                                            : aoiptest::marker_of(played[end]) == m + static_cast<long>(end - at)))
            ++end;
        runs += std::to_string(at) + ":" + (zero ? "z" : std::to_string(m - 1) + "+") + std::to_string(end - at) + " ";
        at = end;
    }
    return runs;
}

ORLAVEX_LABELS("serial");
TEST_F(AoipNetns, TheDeviceManagerCarriesTheStreamAtOneLatency) {
    AoipFactory factory;
    factory.block = 48;  // played every millisecond: the output's clock is the sender's
    EngineAudioIo engine;
    PassThroughApp app{&engine};
    SoundCardManager& m = SoundCardManager::Instance();
    m.SetFactory(&factory);
    io_reset_state(&engine.io);
    engine.sampleRate = 48000;
    engine.mainStepLength = 4096;
    engine.pipelineFactor = 1;
    engine.followers[0].mode = 2;  // one clock: no rate follower
    IoSelection& in = engine.io.requested[2];
    in.kind = SC_DEVICE_PAVOLEN;
    in.deviceIndex = -299999;
    in.sampleRate = 48000;
    in.addressPlan = 1;
    in.streamNumber = 1;
    in.sampleRepeat = 1;
    in.maxJitter = 0.1f;
    IoSelection& out = engine.io.requested[4];
    out.deviceIndex = 5;
    out.sampleRate = 48000;
    out.outputLatency = 0.1f;
    engine.io.requestedEnabled[4] = true;
    m.Start(true);
    ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    SCPavolenInputDevice* input = nullptr;
    TestDevice* output = nullptr;
    ASSERT_TRUE(wait_until([&] {
        InstanceAudioRoute* r = m.Route(0);
        SCDeviceBase* a = r ? static_cast<SCDeviceBase*>(r->Subtarget(0, 0)->device) : nullptr;
        SCDeviceBase* b = r ? static_cast<SCDeviceBase*>(r->Subtarget(2, 0)->device) : nullptr;
        input = a ? a->AsPavolenInputDevice() : nullptr;
        output = dynamic_cast<TestDevice*>(b);
        return input && output && input->started.old_ && output->started.old_;
    }, 5000));
    output->RunThread(1000);
    auto aoip_devices = [&] {
        int n = 0;
        for (int i = 0; i < m.DeviceCount(); ++i)
            if (SCDeviceBase* d = m.Device(i); d && d->AsPavolenInputDevice()) ++n;
        return n;
    };
    EXPECT_EQ(aoip_devices(), 1);
    ChildProcess py(sender("239.192.0.1", 1500, 1));
    EXPECT_EQ(py.Wait(), 0) << py.Output();
    // Played out to the stream's last frame (value 72000).
    EXPECT_TRUE(wait_until([&] {
        const std::vector<float> played = output->Played(0);
        return std::any_of(played.rbegin(), played.rend(), [](float v) { return aoiptest::marker_of(v) == 1500 * 48; });
    }, 5000));
    output->StopThread();
    EXPECT_EQ(aoip_devices(), 1);
    const std::vector<float> left = output->Played(0);
    const std::vector<float> right = output->Played(1);
    m.StopInstance();
    app.StopWorker();
    m.Shutdown();
    m.SetFactory(nullptr);

    // Frame n of the stream (value n + 1) is played at position n + latency. The latency is the
    // one at the end of the first half second (the lock-in, while the route settles); from there
    // on every frame of the stream is where that latency puts it.
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f) ++first;
    ASSERT_LT(first, left.size());
    const long lockIn = 24000;
    const auto locked = std::find_if(left.begin() + static_cast<std::ptrdiff_t>(first), left.end(),
                                     [&](float v) { return aoiptest::marker_of(v) == lockIn + 1; });
    ASSERT_NE(locked, left.end()) << "stream frame " << lockIn << " not played; the play-out "
                                  << play_out_runs(left, first);
    const long latency = static_cast<long>(locked - left.begin()) - lockIn;
    long checked = 0;
    for (long n = lockIn; n < 1500 * 48; ++n) {
        const size_t at = static_cast<size_t>(n + latency);
        ASSERT_LT(at, left.size()) << n;
        if (aoiptest::marker_of(left[at]) != n + 1) {
            size_t z = at;
            while (z < left.size() && left[z] == 0.0f) ++z;
            FAIL() << "stream frame " << n << " is not at " << at << ": " << (z - at) << " zeros there, then "
                   << (z < left.size() ? aoiptest::marker_of(left[z]) - 1 : -1) << "; the play-out "
                   << play_out_runs(left, first);
        }
        ASSERT_EQ(right[at], -left[at]) << n;
        ++checked;
    }
    EXPECT_EQ(checked, 1500 * 48 - lockIn);
}

// ---- loss, reordering and jitter through a relay ----

// How the relay treats the sender's packets, by their index in the order they were sent.
struct Impairment {
    const char* name;
    std::vector<int> drop;        // packets dropped
    std::vector<int> swap;        // packets sent after their successor
    double jitterMs = 0.0;        // each packet held back by a random time up to this
    double lossShare = 0.0;       // each packet dropped with this chance
    double reorderShare = 0.0;    // each packet sent after its successor with this chance
};

// A relay between two groups on the loopback: it receives the sender's datagrams on one group and
// port, and sends them on to the input's group as the impairment says, each at its own time.
class Relay {
public:
    Relay(const char* from, uint16_t fromPort, const char* to, uint16_t toPort, const Impairment& how, unsigned seed)
        : how_(how), random_(seed) {
        in_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        setsockopt(in_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(fromPort);
        inet_pton(AF_INET, from, &at.sin_addr);
        ok_ = bind(in_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
        ip_mreq m{};
        inet_pton(AF_INET, from, &m.imr_multiaddr);
        inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
        ok_ = ok_ && setsockopt(in_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
        out_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        in_addr iface{};
        inet_pton(AF_INET, "127.0.0.1", &iface);
        setsockopt(out_, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
        to_.sin_family = AF_INET;
        to_.sin_port = htons(toPort);
        inet_pton(AF_INET, to, &to_.sin_addr);
        thread_ = std::thread([this] { Run(); });
    }
    ~Relay() {
        stop_.store(true);
        thread_.join();
        close(in_);
        close(out_);
    }
    bool Ok() const { return ok_; }
    // The indexes of the packets the relay dropped.
    std::vector<int> Dropped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return dropped_;
    }
    int Received() const { return received_.load(); }
    // The longest pause between two datagrams from the sender (ms): the host's own jitter.
    double LongestPauseMs() const { return longestPauseNs_.load() / 1e6; }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        Clock::time_point due;
        std::vector<uint8_t> datagram;
    };
    bool Listed(const std::vector<int>& list, int k) { return std::find(list.begin(), list.end(), k) != list.end(); }
    double Uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    void Run() {
        // Real-time like the sender: the only delays are the ones the impairment makes.
        testsupport::pace_like_hardware();
        std::vector<Held> held;
        std::vector<uint8_t> waiting;  // a packet that goes after its successor
        uint8_t buffer[2048];
        while (!stop_.load()) {
            const auto now = Clock::now();
            for (size_t i = 0; i < held.size();) {
                if (held[i].due <= now) {
                    sendto(out_, held[i].datagram.data(), held[i].datagram.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
                    held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            // Wait for the next datagram, at most until the next one held is due.
            timespec wait{0, 200000};
            for (const Held& h : held) {
                const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(h.due - now).count();
                if (left < wait.tv_nsec) wait.tv_nsec = std::max<long>(left, 0);
            }
            pollfd p{in_, POLLIN, 0};
            if (ppoll(&p, 1, &wait, nullptr) <= 0) continue;
            const ssize_t n = recv(in_, buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            const auto came = Clock::now();
            if (received_.load() > 0)
                longestPauseNs_.store(std::max<int64_t>(longestPauseNs_.load(),
                                                        std::chrono::duration_cast<std::chrono::nanoseconds>(came - lastCame_).count()));
            lastCame_ = came;
            const int k = received_.fetch_add(1);
            const bool lost = Listed(how_.drop, k) || (how_.lossShare > 0.0 && Uniform() < how_.lossShare);
            if (lost) {
                std::lock_guard<std::mutex> lock(mutex_);
                dropped_.push_back(k);
                continue;
            }
            std::vector<uint8_t> d(buffer, buffer + n);
            const bool later = Listed(how_.swap, k) || (how_.reorderShare > 0.0 && Uniform() < how_.reorderShare);
            if (later && waiting.empty()) {
                waiting = std::move(d);
                continue;
            }
            const auto due = Clock::now() + std::chrono::nanoseconds(static_cast<int64_t>(Uniform() * how_.jitterMs * 1e6));
            held.push_back({due, std::move(d)});
            if (!waiting.empty()) {
                held.push_back({due, std::move(waiting)});
                waiting.clear();
            }
        }
    }

    Impairment how_;
    std::mt19937 random_;
    int in_ = -1, out_ = -1;
    bool ok_ = false;
    sockaddr_in to_{};
    std::atomic<bool> stop_{false};
    std::atomic<int> received_{0};
    std::atomic<int64_t> longestPauseNs_{0};
    Clock::time_point lastCame_{};
    std::mutex mutex_;
    std::vector<int> dropped_;
    std::thread thread_;
};

// The left channel of everything an input is handed, in order (a started input on one group).
struct RecordingInput {
    SCPavolenInputDevice d;
    std::mutex mutex;
    std::vector<float> left;
    RecordingInput(int plan, int number, float jitter) {
        d.OpenAes67Input(0, plan, 0, number, "", 1, jitter);
        d.Receiver()->callback = [this](const float* s, int frames, int channels, bool fromPacketPath) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (int i = 0; i < frames; ++i) left.push_back(s[i * channels]);
            }
            d.DeliverFrames(s, frames, channels, fromPacketPath);
        };
        for (int c : {0, 1}) d.channels[c].new_ = 1;
        d.RecountChannels();
        d.Enable();
        d.InputApplyPendingConfig();
        d.open.old_ = d.Open();
        started = d.open.old_ && d.Start();
    }
    ~RecordingInput() { d.Stop(); }
    std::vector<float> Left() {
        std::lock_guard<std::mutex> lock(mutex);
        return left;
    }
    bool started = false;
};

// Real datagrams of the paced sender through the relay: whatever the relay does, the input is
// handed the sent frames at their places, the frames of the lost packets as silence of exactly
// their length, and nothing else: the time line never slips. The input waits up to 250 ms for a
// late packet, longer than any pause a loaded test host gives the sender and the relay (17.8 ms
// seen with every core busy), so what this judges is the concealment and the reordering, not
// the host's scheduling; a larger maximum jitter adds no latency, it only delays the silence
// of a stream that really stopped.
TEST_F(AoipNetns, LossReorderingAndJitterCostExactlyTheLostFrames) {
    const Impairment cases[] = {
        {"one packet lost", {200}, {}},
        {"a burst of three lost", {200, 201, 202}, {}},
        {"two neighbours swapped", {}, {200}},
        {"jitter of up to 2 ms", {}, {}, 2.0},
        {"1 % lost and 1 % reordered", {}, {}, 0.0, 0.01, 0.01},
    };
    constexpr int kPackets = 1000;
    constexpr int kFrames = 48;
    constexpr int kStart = 1000;
    const float jitter = 0.25f;
    unsigned seed = 178179;
    for (const Impairment& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingInput in(1, 2, jitter);  // 239.192.0.2
        ASSERT_TRUE(in.started);
        Relay relay("239.192.0.1", 6004, "239.192.0.2", 5004, c, seed++);
        ASSERT_TRUE(relay.Ok());
        ChildProcess py(sender("239.192.0.1", kPackets, kStart, "--port 6004"));
        EXPECT_EQ(py.Wait(), 0) << py.Output();
        ASSERT_TRUE(wait_until([&] { return relay.Received() == kPackets; }, 5000));
        // Everything sent is through once the input hands on substitute silence again.
        ASSERT_TRUE(wait_until([&] { return !in.d.Receiving(); }, 5000));
        const std::vector<float> left = in.Left();
        const std::vector<int> dropped = relay.Dropped();
        std::vector<bool> lost(kPackets, false);
        for (int k : dropped) lost[static_cast<size_t>(k)] = true;
        // The first frame of sound is the first packet the relay passed on; from there every
        // frame is at its place.
        size_t first = 0;
        while (first < left.size() && left[first] == 0.0f) ++first;
        ASSERT_LT(first, left.size());
        const long firstMarker = aoiptest::marker_of(left[first]);
        ASSERT_EQ((firstMarker - kStart) % kFrames, 0) << firstMarker;
        const int firstPacket = static_cast<int>((firstMarker - kStart) / kFrames);
        int lastPacket = kPackets - 1;
        while (lastPacket > firstPacket && lost[static_cast<size_t>(lastPacket)]) --lastPacket;
        const size_t end = first + static_cast<size_t>((lastPacket + 1 - firstPacket) * kFrames);
        ASSERT_LE(end, left.size()) << "frames missing: the time line slipped back";
        size_t wrong = 0, silent = 0;
        std::string where;
        for (size_t i = first; i < end; ++i) {
            const int packet = firstPacket + static_cast<int>((i - first) / kFrames);
            const long want = lost[static_cast<size_t>(packet)] ? 0 : kStart + firstPacket * kFrames + static_cast<long>(i - first);
            const long got = aoiptest::marker_of(left[i]);
            if (got == 0) ++silent;
            if (got != want) {
                if (wrong++ < 3) where += " frame " + std::to_string(i - first) + ": " + std::to_string(got) + " for " + std::to_string(want) + ";";
            }
        }
        int lostInside = 0;
        for (int k = firstPacket; k <= lastPacket; ++k) lostInside += lost[static_cast<size_t>(k)] ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << where;
        EXPECT_EQ(silent, static_cast<size_t>(lostInside * kFrames));
        // After the last frame of sound only substitute silence.
        for (size_t i = end; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << "sound after the end at " << i - first;
        EXPECT_EQ(in.d.Receiver()->restarts.load(), 0u);
        EXPECT_EQ(in.d.Receiver()->overtakenFrames.load(), 0u);
        EXPECT_LT(relay.LongestPauseMs(), 1000.0f * jitter) << "the host paused the sender longer than the input waits";
        std::printf("%s: %d of %d packets lost, %zu frames compared, longest pause between the sender's packets %.2f ms\n",
                    c.name, lostInside, lastPacket + 1 - firstPacket, end - first, relay.LongestPauseMs());
    }
}

}  // namespace
