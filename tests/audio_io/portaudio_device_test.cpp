// PortAudio sound cards through PortAudio's ALSA host interface without a sound card: the ALSA
// jack PCM (paced by a real JACK server with the dummy driver, wired to a probe client) and the
// ALSA null PCM (open and close only), declared in a test-local ALSA configuration.
#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/orlavex_app.h"
#include "audio_io/devices/device_factory.h"
#include "audio_io/devices/portaudio_device.h"
#include "audio_io/devices/portaudio_names.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "jack_support.h"
#include "pass_through_app.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::wait_until;

// Checks the PortAudio card code in three stages that need more and more of the system. The first
// tests call the naming, timing and error-text code with PortAudio uninitialised, on device
// records configured for an index that does not exist. The next group starts a JACK server per
// test, points ALSA at the PCMs declared here, initialises PortAudio and looks devices up by name,
// since their indices depend on the machine. The last group adds the engine, the application and
// the sound card manager on top. The jack PCM names ports of a client called probe, so those tests
// create that client before they open the card.
const char* kAlsaConf = R"(pcm.orlajack {
    type jack
    playback_ports {
        0 probe:rec_1
        1 probe:rec_2
    }
    capture_ports {
        0 probe:src_1
        1 probe:src_2
    }
}
pcm.orlanull {
    type null
}
pcm."orla - Input" {
    type null
}
)";

// ---- pure parts: rate lists, name codes, byte cleaning, timing, callback sizes ----

TEST(PortAudioNames, RateListsJoinRunsOfRates) {
    // Bit 0 of the mask stands for 32 kHz, bit 1 for 44.1, bit 2 for 48 and so on up to bit 7 for
    // 192. Three or more neighbouring bits become a range, two stay a plain list: bits 6 and 7
    // give "176.4, 192", bits 5 to 7 give "128 - 192".
    struct Case {
        unsigned mask;
        const char* text;
    };
    const Case cases[] = {{0b00010110, " 44.1, 48, 96 kHz"},  {0b00011110, " 44.1 - 96 kHz"},
                          {0b11100101, " 32, 48, 128 - 192 kHz"}, {0b11111101, " 32, 48 - 192 kHz"},
                          {0b00000100, " 48 kHz"},             {0b11000000, " 176.4, 192 kHz"}};
    for (const Case& c : cases) {
        char out[256];
        portaudio_rate_list(c.mask, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.mask;
    }
}

TEST(PortAudioNames, NameCodesAndCleanedBytes) {
    // The code packs up to four characters, the first one highest. They come from behind the
    // opening bracket where there is one, else from the start of the name: "ab" gives 97 * 256 +
    // 98 = 24930, and a bracket with nothing behind it gives 0.
    EXPECT_EQ(device_name_code("HDA Intel PCH: ALC (hw:0,0)"), ('h' << 24) | ('w' << 16) | (':' << 8) | '0');
    EXPECT_EQ(device_name_code("ab"), 'a' * 256 + 'b');
    EXPECT_EQ(device_name_code("x("), 0);
    EXPECT_EQ(device_name_code("z"), 'z');
    char out[256];
    // The literal is split because a hex escape takes every hex digit that follows: joined, \x2C
    // and the B would be read as one number. Byte C5 with 2C becomes l and with 3E becomes s;
    // before any other byte, as before A here, it is dropped and the other byte kept.
    clean_device_name_bytes(out, "A\xC5\x2C" "B\xC5\x3E" "C\xC5\x41", 255);
    EXPECT_STREQ(out, "AlBsCA");
    // The limit counts characters without the terminator, so the buffer needs one byte more than
    // the limit.
    clean_device_name_bytes(out, "abcdef", 3);
    EXPECT_STREQ(out, "abc");
}

TEST(PortAudioNames, CountAndCodesWithoutPortAudioOrForBadDirections) {
    // Not initialised here: PortAudio answers an error, which counts as no device.
    EXPECT_EQ(portaudio_device_count(0), 0);
    // Directions are 0 and 1; anything else also counts as no device, and as code 15 below.
    EXPECT_EQ(portaudio_device_count(2), 0);
    EXPECT_EQ(portaudio_device_count(-1), 0);
    EXPECT_EQ(portaudio_host_api_code(2, 0), 15);
    EXPECT_EQ(portaudio_host_api_code(0, 0), 15);
    // Both pointers start non-null so that the null checks prove the call cleared them even though
    // it failed.
    const char *d = "x", *l = "y";
    EXPECT_FALSE(portaudio_device_display_name(3, 0, &d, &l));
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(l, nullptr);
}

TEST(PortAudioDevice, OutputTimingRoundsToTheCallbackSize) {
    struct Case {
        int bufferFrames, rate;
        float latency, extra;
        int block, size;
    };
    // At 48 kHz, 0.5 s is 24000 frames; with the callback size unknown the block is 24001,
    // unrounded. With callbacks of 256 the block is 24320 (95 callbacks) and the ring 84736 (331
    // callbacks), so both hold whole callbacks. In the last case 1 ms would be only 48 frames, yet
    // the block is 129: very small latencies meet a lower limit.
    const Case cases[] = {{0, 48000, 0.5f, 0.0f, 24001, 72002},
                          {256, 48000, 0.5f, 0.25f, 24320, 84736},
                          {0, 48000, 0.001f, 0.0f, 129, 50176}};
    for (const Case& c : cases) {
        SCPortAudioDevice d;
        d.Configure(-5, 0, 1, 0, 0, 1.0f);
        d.OutputRecord()->bufferFrames.store(c.bufferFrames);
        OutputStream s;
        d.GetTiming(c.rate, s, c.latency, c.extra);
        EXPECT_EQ(s.block, c.block) << c.bufferFrames << " " << c.latency;
        EXPECT_EQ(s.size, c.size) << c.bufferFrames << " " << c.latency;
        // The period the playback callback reads: unknown (0) until the first callback told it.
        EXPECT_EQ(s.period, c.bufferFrames);
        EXPECT_FALSE(s.hasFlags);
    }
    // Both limits are inclusive: the callback doubles only above 64000 and again above 128000.
    EXPECT_EQ(portaudio_callback_frames(64000), 1024);
    EXPECT_EQ(portaudio_callback_frames(64001), 2048);
    EXPECT_EQ(portaudio_callback_frames(128000), 2048);
    EXPECT_EQ(portaudio_callback_frames(128001), 4096);
}

TEST(PortAudioDevice, ErrorTextsOfBothStreamsAreJoined) {
    SCPortAudioDevice d;
    d.Configure(-5, 0, 1, 0, 0, 1.0f);
    EXPECT_FALSE(d.HasError());
    // HasError() also composes the device's statusText from the two records, so it has to run
    // after a record changes and before the text is read.
    sc_set_text(d.OutputRecord()->statusText, "out broke");
    EXPECT_TRUE(d.HasError());
    EXPECT_STREQ(d.statusText, "out broke");
    sc_set_text(d.InputRecord()->statusText, "in broke");
    EXPECT_TRUE(d.HasError());
    EXPECT_STREQ(d.statusText, "in broke - out broke");
    // 126 characters, the 3 of the separator and the 9 of "out broke" make 138, cut to the 127
    // that fit before the terminator.
    sc_set_text(d.InputRecord()->statusText, std::string(126, 'i').c_str());
    d.HasError();
    EXPECT_EQ(std::strlen(d.statusText), 127u);
    EXPECT_TRUE(d.MatchesParameters(-5, 0, 1, 0, 0, 1.0f));
    // A difference in a single parameter is enough to break the match, here the last one and below
    // the fourth.
    EXPECT_FALSE(d.MatchesParameters(-5, 0, 1, 0, 0, 1.5f));
    EXPECT_FALSE(d.MatchesParameters(-5, 0, 1, 2, 0, 1.0f));
    // Never opened, nothing active: the stop counts as done.
    EXPECT_TRUE(d.Stop());
}

// ---- against PortAudio's ALSA host interface ----

struct PortAudioFixture : ::testing::Test {
    std::unique_ptr<JackServer> server;
    std::unique_ptr<testsupport::TempDir> dir;
    bool paUp = false;

    // The order matters: PortAudio lists the ALSA devices while it initialises, so the
    // configuration path must be set by then. The system's own alsa.conf stays first in the path,
    // as it holds the base definitions and the test file only adds PCMs.
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
        server = std::make_unique<JackServer>(256);
        ASSERT_TRUE(server->Running());
        dir = std::make_unique<testsupport::TempDir>();
        testsupport::write_file(dir->file("asound.conf"), kAlsaConf);
        const std::string path = "/usr/share/alsa/alsa.conf:" + dir->file("asound.conf");
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
        ASSERT_EQ(Pa_Initialize(), paNoError);
        paUp = true;
    }
    // GoogleTest runs this after a skipped or failed SetUp too, hence paUp: Pa_Terminate() may
    // only answer an initialisation that succeeded. PortAudio ends before the server its devices
    // may be connected to.
    void TearDown() override {
        if (paUp) Pa_Terminate();
        unsetenv("ALSA_CONFIG_PATH");
        server.reset();
    }
    static int Find(const char* name) {
        for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
            if (d && std::strcmp(d->name, name) == 0) return i;
        }
        return -1;
    }
    // Gives -1 where PortAudio has no JACK devices; the caller then leaves out the checks that
    // need one.
    static int FindJackHost() {
        for (int i = 0; i < Pa_GetDeviceCount(); ++i) {
            const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
            const PaHostApiInfo* a = d ? Pa_GetHostApiInfo(d->hostApi) : nullptr;
            if (a && a->type == paJACK) return i;
        }
        return -1;
    }
};

ORLAVEX_LABELS("jack");
TEST_F(PortAudioFixture, NamesAndHostCodesOfTheTestDevices) {
    const int jack = Find("orlajack");
    const int input = Find("orla - Input");
    ASSERT_GE(jack, 0);
    ASSERT_GE(input, 0);
    // Both directions count every PortAudio device, not just those with channels that way, so an
    // index means the same in both.
    const int count = portaudio_device_count(0);
    EXPECT_EQ(count, Pa_GetDeviceCount());
    EXPECT_EQ(portaudio_device_count(1), count);

    const char *raw = nullptr, *display = nullptr, *list = nullptr;
    EXPECT_TRUE(portaudio_input_names(jack, &raw, &display, &list));
    EXPECT_STREQ(raw, "orlajack");
    EXPECT_STREQ(display, "orlajack (ALSA)");
    EXPECT_STREQ(list, "orlajack (ALSA)");  // ALSA: every rate counts, no list
    EXPECT_TRUE(portaudio_output_names(input, &raw, &display, &list));
    EXPECT_STREQ(raw, "orla - Input");
    EXPECT_STREQ(list, "orla - Input (ALSA)");  // only the input list loses " - Input"
    EXPECT_TRUE(portaudio_input_names(input, &raw, &display, &list));
    EXPECT_STREQ(raw, "orla - Input");
    EXPECT_STREQ(display, "orla - Input (ALSA)");
    EXPECT_STREQ(list, "orla (ALSA)");
    // These codes are the program's own numbering, not PortAudio's PaHostApiTypeId values.
    EXPECT_EQ(portaudio_host_api_code(0, jack), 5);
    EXPECT_EQ(portaudio_host_api_code(1, jack), 5);

    // PortAudio's JACK interface (code 9) probes its rates: the server runs only 48 kHz.
    const int host = FindJackHost();
    if (host >= 0) {
        EXPECT_EQ(portaudio_host_api_code(0, host), 9);
        EXPECT_TRUE(portaudio_device_display_name(1, host, &display, &list));
        EXPECT_NE(std::string(list).find(" (JACK Audio Connection Kit 48 kHz)"), std::string::npos) << list;
    }

    // Bad indices.
    EXPECT_TRUE(portaudio_input_names(count, &raw, &display, &list));
    // raw still held a name from the calls above, so null here means it was cleared. An index past
    // the end returns true all the same, with the error as display name.
    EXPECT_EQ(raw, nullptr);
    EXPECT_STREQ(display, "Error: Invalid DeviceID");
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(portaudio_output_names(-2, &raw, &display, &list));
    EXPECT_STREQ(display, "Error: Invalid DeviceID");
    // Unlike other bad indices, -1 returns false and puts its error text in the raw name as well.
    EXPECT_FALSE(portaudio_input_names(-1, &raw, &display, &list));
    EXPECT_STREQ(raw, "Error - could not read sound card information!");
    EXPECT_STREQ(display, "Error - could not read sound card information!");
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(portaudio_host_api_code(0, count), 15);
    EXPECT_EQ(portaudio_host_api_code(0, -2), 15);
    EXPECT_EQ(portaudio_host_api_code(1, -1), 15);
}

ORLAVEX_LABELS("jack");
TEST_F(PortAudioFixture, DeviceTakesItsNamesAndCodeAndOpensOnlyWhatItCanServe) {
    const int null = Find("orlanull");
    ASSERT_GE(null, 0);
    SCPortAudioDevice d;
    d.Configure(null, 0, 1, 2, 256, 1.0f);
    EXPECT_STREQ(d.GetName(), "orlanull (ALSA)");
    EXPECT_TRUE(d.InputRecord()->namesValid);
    EXPECT_EQ(d.deviceId.load(), device_name_code("orlanull"));
    EXPECT_GT(d.SCInputDevice::hardwareChannels.load(), 4);
    // Only the second input channel and output channels 2 and 3: the streams open every channel
    // up to the highest one so that each column lands on its own channel.
    d.sampleRate.new_ = 48000;
    d.channels[1].new_ = 1;
    d.owners[2].new_ = {0, 2, 0};
    d.owners[3].new_ = {0, 2, 0};
    // The recount follows the last change to the wanted channels and precedes Open(), which works
    // from the counts.
    d.RecountChannels();
    ASSERT_TRUE(d.Open());
    // Highest index plus one: input 1 gives 2 channels, outputs 2 and 3 give 4.
    EXPECT_EQ(d.InputRecord()->channelCount.load(), 2);
    EXPECT_EQ(d.OutputRecord()->channelCount.load(), 4);
    // Input 0 is opened only to keep the columns in place; as nobody asked for it, it is not
    // marked ready.
    EXPECT_FALSE(d.SCInputDevice::channelReady[0]);
    EXPECT_TRUE(d.SCInputDevice::channelReady[1]);
    EXPECT_TRUE(d.SCOutputDevice::channelReady[3]);
    // The 256 comes from Configure(); the 1024 is what portaudio_callback_frames() gives for rates
    // up to 64000.
    EXPECT_EQ(d.OutputRecord()->bufferFrames.load(), 256);
    EXPECT_EQ(d.callbackFrames.load(), 1024);
    EXPECT_TRUE(d.InputRecord()->open.load());
    EXPECT_TRUE(d.Stop());
    EXPECT_EQ(d.InputRecord()->handle, nullptr);
    EXPECT_EQ(d.OutputRecord()->handle, nullptr);
}

ORLAVEX_LABELS("jack");
TEST_F(PortAudioFixture, OpeningAtARateTheServerDoesNotRunGivesPortAudiosText) {
    const int jack = Find("orlajack");
    ASSERT_GE(jack, 0);
    // With the probe's ports present, the rate is what remains to make the opening fail: the
    // server runs at 48 kHz, the device asks for 44.1.
    JackProbe probe("probe", 2, 4800);
    ASSERT_TRUE(probe.Ok());
    SCPortAudioDevice d;
    d.Configure(jack, 0, 1, 0, 0, 1.0f);
    d.sampleRate.new_ = 44100;
    d.channels[0].new_ = 1;
    d.RecountChannels();
    EXPECT_FALSE(d.Open());
    EXPECT_TRUE(d.HasError());
    EXPECT_STREQ(d.statusText, "Error opening: Invalid sample rate");
    // A failed opening must leave no stream handle behind.
    EXPECT_EQ(d.InputRecord()->handle, nullptr);
}

// The whole program path through a PortAudio card: the probe's noise enters the ALSA jack PCM's
// capture, runs through the device's capture stream, the route and the application, and leaves
// through the playback stream back to the probe.
struct PortAudioRouteFixture : PortAudioFixture {
    // Only the program name is replaced; the devices themselves are the real ones.
    class PaFactory : public RealDeviceFactory {
    public:
        const char* ProgramName() override { return "orlavex"; }
    };
    PaFactory factory;
    EngineAudioIo engine;
    PassThroughApp app{&engine};
    // The manager is a singleton that outlives the test, so TearDown has to undo whatever Run()
    // did to it.
    SoundCardManager& m = SoundCardManager::Instance();
    bool started = false;

    // The manager lets go of the streams before the base class ends PortAudio and the server, and
    // of the factory pointer before the factory, a member of this fixture, is destroyed.
    void TearDown() override {
        if (started) {
            m.StopInstance();
            app.StopWorker();
            m.Shutdown();
        }
        m.SetFactory(nullptr);
        PortAudioFixture::TearDown();
    }
    void Run(int device) {
        io_reset_state(&engine.io);
        engine.sampleRate = 48000;
        engine.mainStepLength = 4096;
        engine.pipelineFactor = 1;
        // Entry 2 is the input and entry 4 the output. Both name the same card, so one device
        // object serves the two streams.
        for (int k : {2, 4}) {
            engine.io.requested[k].kind = SC_DEVICE_PORTAUDIO;
            engine.io.requested[k].deviceIndex = device;
            engine.io.requested[k].sampleRate = 48000;
            engine.io.requested[k].latencyMode = 0;
            engine.io.requested[k].framesPerBuffer = 0;
            engine.io.requested[k].latencyFactor = 4.0;  // ALSA buffers of about 130 ms
        }
        // Half a second is 24000 frames, nearly six processing blocks of 4096.
        engine.io.requested[4].outputLatency = 0.5f;  // a wide cushion: the tests share the processor
        engine.io.requestedEnabled[4] = true;
        m.SetFactory(&factory);
        m.Start(true);
        // Set before SetupInstance() is checked, so that a failure there still gets the manager
        // shut down.
        started = true;
        app.Start(0, nullptr);
        ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
    }
    // Any link may be missing while the route is being set up; the null is passed on so that
    // callers can simply poll.
    SCPortAudioDevice* Card() {
        InstanceAudioRoute* r = m.Route(0);
        SubtargetBase* t = r ? r->Subtarget(0, 0) : nullptr;
        SCDeviceBase* d = t ? static_cast<SCDeviceBase*>(t->device) : nullptr;
        return d ? d->AsPortAudioDevice() : nullptr;
    }
    bool Streaming() {
        SCPortAudioDevice* d = Card();
        InstanceAudioRoute* r = m.Route(0);
        return d && d->started.old_ && r->slots[0].ready.load() && r->slots[2].ready.load();
    }
    std::string Diagnosis() {
        std::ostringstream o;
        if (SCPortAudioDevice* d = Card()) {
            char text[128];
            sc_copy_text(text, d->lastErrorText, 128);
            o << "; last error '" << text << "', reopen attempt " << d->reopenAttempt;
        }
        return o.str();
    }
};

ORLAVEX_LABELS("jack");
TEST_F(PortAudioRouteFixture, NoiseComesBackExactThroughTheAlsaJackDevice) {
    const int jack = Find("orlajack");
    ASSERT_GE(jack, 0);
    // 7 * 24000 frames are 3.5 s at 48 kHz, the same length that round_trip() is given below.
    JackProbe probe("probe", 2, 7 * 24000);
    ASSERT_TRUE(probe.Ok());
    Run(jack);
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms)) << Diagnosis();
    std::this_thread::sleep_for(300ms);
    EXPECT_GT(round_trip(probe, 4321, 96000, 7 * 24000, [this] { return Diagnosis(); }), 0);
}

ORLAVEX_LABELS("jack");
TEST_F(PortAudioRouteFixture, StoppedServerTimesTheCardOutAfterFiveSecondsAndAudioReturns) {
    const int jack = Find("orlajack");
    ASSERT_GE(jack, 0);
    JackProbe probe("probe", 2, 48000);
    ASSERT_TRUE(probe.Ok());
    Run(jack);
    ASSERT_TRUE(wait_until([&] { return Streaming(); }, 5000ms)) << Diagnosis();
    SCPortAudioDevice* card = Card();
    // Waits for real data first, so that the timeout is measured on a card whose callbacks were
    // running.
    ASSERT_TRUE(wait_until([&] { return card->dataArrived.load(); }, 2000ms));
    server->Pause(true);  // no period runs any more: the card's callbacks stop
    const auto stopped = Clock::now();
    char text[128] = {};
    const bool timedOut = wait_until([&] {
        sc_copy_text(text, card->lastErrorText, 128);
        return std::strcmp(text, "Device timed out - reopen attempt 1") == 0;
    }, 9000ms);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopped).count();
    // The server resumes before the assertion, so that a failure does not leave it paused for
    // TearDown.
    server->Pause(false);
    ASSERT_TRUE(timedOut) << "last error '" << text << "'";
    // The margins around five seconds allow for the last callback coming before the clock was read
    // and for delays in noticing the timeout.
    EXPECT_GE(ms, 4500);
    EXPECT_LE(ms, 6500);
    // The server runs again: the reopen streams and audio flows back to the probe.
    ASSERT_TRUE(wait_until([&] { return Streaming() && Card()->dataArrived.load(); }, 8000ms)) << Diagnosis();
    std::this_thread::sleep_for(300ms);
    const auto signal = seeded_noise(2, 4800, 5);
    probe.Play(signal);
    EXPECT_TRUE(wait_until([&] {
        const int n = probe.Recorded();
        // Searching waits for the full second of recording. The 4800 frames of noise may start as
        // late as frame 43200 and still be whole; the lag itself is not checked.
        return n >= 48000 && find_lag(probe.Record(0), n, signal[0]) >= 0;
    }, 10000ms));
}

}  // namespace
