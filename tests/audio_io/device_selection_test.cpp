// Device selection: JACK bindings, missing devices, Input 2 links and the program-name flags.
#include <gtest/gtest.h>

#include <string>

#include "app/orlavex_app.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "test_devices.h"
#include "support/test_labels.h"

namespace {

// Steps the device manager singleton by hand against test devices and checks what its route for
// instance 0 ends up with. A test writes its wishes into engine.io, and Begin starts the manager
// and attaches the app. From then on ProcessActiveInstance picks up changed settings and raises
// bind requests, OverseerPass serves them, and a further ProcessActiveInstance makes the result
// visible. Settings the first bind should use must therefore be in place before Begin. The
// singleton outlives each fixture, so TearDown has to detach everything that belongs to the test.
class JackFactory : public TestFactory {
public:
    std::string name = "orlavex";
    int connects = 0;
    std::string client;
    // Builds the device directly, so it does not count in created, which the JACK selection test
    // expects to stay 0.
    SCDeviceBase* CreateJackDevice() override { return new TestDevice(0, 4, 4, 128); }
    void ConnectJack(SCDeviceBase* jack, const char* clientName) override {
        ++connects;
        client = clientName;
        ScDeviceFactory::ConnectJack(jack, clientName);
    }
    // The pointer refers into name, so name may only change while the manager is shut down, as the
    // program-name test does.
    const char* ProgramName() override { return name.c_str(); }
    bool OwnProgramName() override { return true; }
};

struct SelectionFixture : ::testing::Test {
    JackFactory factory;
    EngineAudioIo engine;
    // Holds the address of engine, so engine must be declared first and is destroyed after it.
    Orlavex app{&engine};
    SoundCardManager& m = SoundCardManager::Instance();

    void SetUp() override {
        m.SetFactory(&factory);
        // The reset comes before the overrides below, so they are applied on top of a known state.
        io_reset_state(&engine.io);
        engine.io.requestedEnabled[4] = false;  // Normal output off: only Input is wanted
        engine.io.requested[2].sampleRate = 48000;
    }
    void Begin() {
        m.Start(false);
        // A failure here returns from Begin only; the test body that called it still goes on.
        ASSERT_TRUE(m.SetupInstance(&app, 0, nullptr));
        m.ProcessActiveInstance();
    }
    void TearDown() override {
        // A test that never calls Begin sets up no instance, hence the null check. Otherwise the
        // stop request needs one pass of each kind while the worker and the manager are still up.
        if (InstanceAudioRoute* r = m.Route(0)) {
            r->state.store(InstanceRouteState::StopRequested);
            m.ProcessActiveInstance();
            m.OverseerPass();
        }
        app.StopWorker();
        m.Shutdown();
        // Comes last because the factory is a member of this fixture and the singleton must not
        // keep a pointer to it.
        m.SetFactory(nullptr);
    }
    InstanceAudioRoute* Route() { return m.Route(0); }
};

ORLAVEX_LABELS("threads");
TEST_F(SelectionFixture, JackSelectionBindsTheOneJackDeviceWithoutCreatingOne) {
    engine.io.requested[2].kind = SC_DEVICE_JACK;
    // The requested index plays no part for JACK: the bound index below is 0, not 3.
    engine.io.requested[2].deviceIndex = 3;
    Begin();
    m.OverseerPass();
    m.ProcessActiveInstance();
    SubtargetBase* in = Route()->Subtarget(0, 0);
    EXPECT_EQ(in->deviceIndex.old_, 0);
    EXPECT_EQ(in->device, m.JackDevice());
    EXPECT_EQ(factory.created.load(), 0);
    // The JACK port choice of the I/O gives the channels (Input: ports 4 and 5 by default).
    EXPECT_EQ(in->channelA.old_, 4);
    EXPECT_EQ(in->channelB.old_, 5);
}

ORLAVEX_LABELS("threads");
TEST_F(SelectionFixture, MissingDeviceIsReportedAndRetriedEveryTwoAndAHalfSeconds) {
    ScopedFakeClock clock;
    engine.io.requested[2].deviceIndex = -5;  // the device list offers nothing under this index
    Begin();
    m.OverseerPass();
    m.ProcessActiveInstance();
    SubtargetBase* in = Route()->Subtarget(0, 0);
    EXPECT_STREQ(in->statusText, "Sound card not detected");
    EXPECT_FALSE(in->bindPending.load());
    // 2400 ms is still short of the 2500 ms retry interval; the 200 ms added next make 2600 and
    // pass it.
    FakeClock::Advance(2400);
    m.ProcessActiveInstance();
    EXPECT_FALSE(in->bindPending.load());
    FakeClock::Advance(200);
    m.ProcessActiveInstance();
    EXPECT_TRUE(in->bindPending.load());
    // The retry fails as well, which clears the pending flag again and leaves the text in place.
    m.OverseerPass();
    EXPECT_FALSE(in->bindPending.load());
    EXPECT_STREQ(in->statusText, "Sound card not detected");
    char text[128];
    ASSERT_TRUE(io_error_text(engine.io.status, 2, text));
    EXPECT_STREQ(text, "Sound card not detected");
}

// The refresh publishes each I/O's applied enable in the status block, where other threads
// (the settings model's output routing) read it: Input always, the normal output once wanted.
ORLAVEX_LABELS("threads");
TEST_F(SelectionFixture, AppliedEnablesArePublishedInTheStatus) {
    engine.io.requested[2].deviceIndex = 5;
    Begin();
    m.OverseerPass();
    m.ProcessActiveInstance();
    const IoStatusBlock& st = engine.io.status;
    EXPECT_TRUE(st.enabledApplied[2].load());
    EXPECT_FALSE(st.enabledApplied[4].load());
    EXPECT_FALSE(st.enabledApplied[0].load());
    engine.io.requested[4].deviceIndex = 5;
    engine.io.requestedEnabled[4] = true;
    // Switching an output on while running takes the same round as the first bind: request,
    // overseer, publish.
    m.ProcessActiveInstance();
    m.OverseerPass();
    m.ProcessActiveInstance();
    EXPECT_TRUE(st.enabledApplied[4].load());
    for (int k = 0; k < kIoCount; ++k) EXPECT_EQ(st.enabledApplied[k].load(), engine.io.appliedEnabled[k]) << k;
}

ORLAVEX_LABELS("threads");
TEST_F(SelectionFixture, WantedInputWithoutChosenDeviceIsNotFound) {
    // No choice at all has its own message, unlike an index whose device is missing.
    engine.io.requested[2].deviceIndex = kIoNone;
    Begin();
    m.OverseerPass();
    m.ProcessActiveInstance();
    EXPECT_STREQ(Route()->Subtarget(0, 0)->statusText, "Selected device not found");
}

ORLAVEX_LABELS("threads");
TEST_F(SelectionFixture, Input2IsLinkedIntoInputOrChainedAsItsBackup) {
    engine.io.requested[2].deviceIndex = 5;
    Begin();
    SCCombiner* input = Route()->Combiner(0);
    SCCombiner* input2 = Route()->Combiner(1);
    EXPECT_EQ(input->Target(0).link, nullptr);
    engine.input2AddToInput1 = true;
    // One pass is enough here, without the overseer, because linking combiners binds no device.
    m.ProcessActiveInstance();
    EXPECT_EQ(input->Target(0).link, input2);
    EXPECT_EQ(input->backupRoute, nullptr);
    // input2AddToInput1 is still true, so this also checks that backup wins when both flags are
    // set.
    engine.input2AsBackup = true;
    engine.backupLevel = 0.001f;
    engine.backupTime = 30.0f;
    m.ProcessActiveInstance();
    EXPECT_EQ(input->Target(0).link, nullptr);
    EXPECT_EQ(input->backupRoute, input2);
    // The level is a fraction of full scale and the combiner compares in 16-bit sample units:
    // 0.001 becomes 32.768.
    EXPECT_FLOAT_EQ(input->backupThreshold, 0.001f * 32768.0f);
    EXPECT_FLOAT_EQ(input->minimumSilence, 30.0f);
    engine.input2AddToInput1 = false;
    engine.input2AsBackup = false;
    m.ProcessActiveInstance();
    EXPECT_EQ(input->Target(0).link, nullptr);
    EXPECT_EQ(input->backupRoute, nullptr);
}

TEST_F(SelectionFixture, ProgramNameDecidesJackAndAlsaPreferences) {
    struct Case {
        const char* name;
        bool jack, alsa;
    };
    // The match ignores case and position, so "Jackal" counts as JACK, and one name can switch on
    // both preferences.
    for (Case c : {Case{"orlavex", false, false}, Case{"orlavex_jack", true, false}, Case{"Orlavex-JACK-ALSA", true, true},
                   Case{"orlavexAlsa", false, true}, Case{"Jackal", true, false}}) {
        factory.name = c.name;
        factory.connects = 0;
        m.Start(false);
        EXPECT_EQ(SoundCardManager::prefer_jack, c.jack) << c.name;
        EXPECT_EQ(SoundCardManager::prefer_alsa, c.alsa) << c.name;
        EXPECT_EQ(factory.connects, c.jack ? 1 : 0) << c.name;
        if (c.jack) {
            EXPECT_EQ(factory.client, c.name);
        }
        // TearDown calls Shutdown once more after the last case, so it has to tolerate a repeated
        // call.
        m.Shutdown();
    }
}

}  // namespace
