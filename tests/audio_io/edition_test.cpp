// How the executable's name reaches the device manager, and the JACK edition's device choice.
#include <gtest/gtest.h>

#include <cstdio>

#include "audio_io/devices/device_factory.h"
#include "audio_io/routes/device_selection.h"
#include "audio_io/routes/engine_io.h"

namespace {

TEST(Edition, TheRealFactoryNamesTheProgramAfterItsExecutable) {
    RealDeviceFactory factory;
    // This test executable's own file name is not one of the shipped names.
    EXPECT_STREQ(factory.ProgramName(), "test_audio_io");
    EXPECT_TRUE(factory.OwnProgramName());
}

TEST(Edition, JackEditionTakesInputAndNormalOutputFromTheServer) {
    EngineAudioIo engine;
    engine.io.requestedEnabled[4] = false;
    engine.io.jackPorts[0][2][0] = 7;
    io_select_jack_edition(engine);
    const IoSettings& io = engine.io;
    for (int k : {2, 4}) {
        EXPECT_EQ(io.requested[k].kind, SC_DEVICE_JACK) << k;
        EXPECT_EQ(io.requested[k].deviceIndex, 0) << k;
        EXPECT_EQ(io.requested[k].sampleRate, engine.sampleRate) << k;
        for (int set = 0; set < 2; ++set) {
            EXPECT_EQ(io.jackPorts[set][k][0], 0) << k;
            EXPECT_EQ(io.jackPorts[set][k][1], 1) << k;
        }
    }
    EXPECT_TRUE(io.requestedEnabled[4]);
    // The other outputs keep their start values: no FM or low-latency device.
    for (int k : {0, 1}) EXPECT_EQ(io.requested[k].kind, SC_DEVICE_PORTAUDIO) << k;
    EXPECT_FALSE(io.requestedEnabled[0]);
    EXPECT_FALSE(io.requestedEnabled[1]);
    EXPECT_EQ(io.jackPorts[0][1][0], 2);
    // Input 2 is on JACK too, from the graph's third and fourth capture ports into in_3 and
    // in_4, but not wanted until its switch says so.
    EXPECT_EQ(io.requested[3].kind, SC_DEVICE_JACK);
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(io.jackPorts[set][3][0], 2);
        EXPECT_EQ(io.jackPorts[set][3][1], 3);
    }
    EXPECT_FALSE(io.requestedEnabled[3]);
    // Without a JACK client the rate is 48 kHz.
    EXPECT_EQ(engine.sampleRate, 48000);
}

TEST(Edition, JackEditionPlaysTheLowLatencyOutputToTheThirdAndFourthPlaybackPorts) {
    EngineAudioIo engine;
    io_select_jack_edition(engine);
    ASSERT_TRUE(io_select_jack_low_latency(engine));
    const IoSettings& io = engine.io;
    EXPECT_EQ(io.requested[1].kind, SC_DEVICE_JACK);
    EXPECT_EQ(io.requested[1].deviceIndex, 0);
    EXPECT_EQ(io.requested[1].sampleRate, engine.sampleRate);
    EXPECT_EQ(io.jackPorts[0][1][0], 2);
    EXPECT_EQ(io.jackPorts[0][1][1], 3);
    // Whether the output is wanted is the setting's business.
    EXPECT_FALSE(io.requestedEnabled[1]);
}

TEST(DeviceChoice, StoredChoicesReachTheRequestedDevices) {
    EngineAudioIo engine;
    engine.sampleRate = 48000;
    io_select_jack_edition(engine);
    IoSettings& io = engine.io;
    // The JACK edition's choice reads back as JACK, so storing it again changes nothing.
    EXPECT_EQ(io_device_value(io, 2), kDeviceValueJack);
    io.status.device[2] = io.status.device[4] = kDeviceValueJack;
    io.status.deviceKind[2] = io.status.deviceKind[4] = 1;
    EXPECT_FALSE(io_take_device_choices(engine));

    // Input from PortAudio device 5, Normal output stays on JACK.
    io.status.device[2] = 5;
    io.status.deviceKind[2] = 0;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[2].kind, SC_DEVICE_PORTAUDIO);
    EXPECT_EQ(io.requested[2].deviceIndex, 5);
    EXPECT_EQ(io.requested[2].sampleRate, 48000);
    EXPECT_EQ(io.requested[4].kind, SC_DEVICE_JACK);
    EXPECT_EQ(io_device_value(io, 2), 5);
    EXPECT_FALSE(io_take_device_choices(engine));

    // A device that is not present: a sound-card choice without a device.
    io.status.device[4] = kIoNone;
    io.status.deviceKind[4] = 0;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[4].kind, SC_DEVICE_PORTAUDIO);
    EXPECT_EQ(io.requested[4].deviceIndex, kIoNone);

    // Back to JACK: the graph's first two ports.
    io.jackPorts[0][2][0] = 6;
    io.status.device[2] = kDeviceValueJack;
    io.status.deviceKind[2] = 1;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[2].kind, SC_DEVICE_JACK);
    EXPECT_EQ(io.jackPorts[0][2][0], 0);
    EXPECT_EQ(io.jackPorts[0][2][1], 1);

    // An audio-over-IP value without an AES67 kind (-300000) chooses nothing: the choice stays.
    io.status.device[2] = -300000;
    io.status.deviceKind[2] = 3;
    io.status.aes67Kind[2] = -1;
    EXPECT_FALSE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[2].kind, SC_DEVICE_JACK);
}

// The JACK edition's choice, with the settings storing JACK for the inputs and the Normal output.
IoSettings& jack_edition_stored_on_jack(EngineAudioIo& engine) {
    io_select_jack_edition(engine);
    IoSettings& io = engine.io;
    for (int k : {2, 3, 4}) {
        io.status.device[k] = kDeviceValueJack;
        io.status.deviceKind[k] = 1;
    }
    return io;
}

// An AES67 choice of either input becomes an audio-over-IP device choice: the address plan of its
// AES67 kind and that input's own stream items, at the receiver's 48 kHz.
TEST(DeviceChoice, AnAes67ChoiceCarriesTheInputsStreamItems) {
    EngineAudioIo engine;
    IoSettings& io = jack_edition_stored_on_jack(engine);
    struct Case {
        int io;
        int32_t value;
        int plan;
    } const cases[] = {{2, -299999, 0}, {2, -299998, 1}, {2, -299997, 2}, {3, -299999, 0}};
    io.aoip[0].port = 261;
    io.aoip[0].multicastSubrange = 69;
    io.aoip[0].interfaceAddress = 0x0100007f;
    io.aoip[0].maxJitterMs = 7.5f;
    std::snprintf(io.aoip[0].danteText, sizeof io.aoip[0].danteText, "2.10");
    io.aoip[1].port = 7;
    io.aoip[1].multicastSubrange = 1;
    io.input2Enabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        io.status.device[c.io] = c.value;
        io.status.deviceKind[c.io] = 3;
        io.status.aes67Kind[c.io] = c.plan;
        EXPECT_TRUE(io_take_device_choices(engine));
        const IoSelection& rq = io.requested[c.io];
        const IoSettings::Aoip& a = io.aoip[c.io == 2 ? 0 : 1];
        EXPECT_EQ(rq.kind, SC_DEVICE_PAVOLEN);
        EXPECT_EQ(rq.deviceIndex, c.value);
        EXPECT_EQ(rq.sampleRate, 48000);
        EXPECT_EQ(rq.addressPlan, c.plan);
        EXPECT_EQ(rq.subrange, a.multicastSubrange);
        EXPECT_EQ(rq.streamNumber, a.port);
        EXPECT_STREQ(rq.streamText, a.danteText);
        EXPECT_EQ(rq.interfaceAddress, a.interfaceAddress);
        EXPECT_FLOAT_EQ(rq.maxJitter, a.maxJitterMs / 1000.0f);
        EXPECT_FALSE(io_take_device_choices(engine)) << "taken twice";
    }
    // A new stream number is a new choice.
    io.aoip[1].port = 8;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[3].streamNumber, 8);
}

// Input 2 is wanted as its switch says and takes its device only while it is; on JACK it keeps
// its own port pair, and a server with too few capture ports for the pair leaves it off rather
// than failing the whole JACK device.
TEST(DeviceChoice, Input2FollowsItsSwitchAndKeepsItsJackPorts) {
    EngineAudioIo engine;
    IoSettings& io = jack_edition_stored_on_jack(engine);
    io.status.device[3] = 4;
    io.status.deviceKind[3] = 0;
    EXPECT_FALSE(io_take_device_choices(engine));
    EXPECT_FALSE(io.requestedEnabled[3]);
    EXPECT_EQ(io.requested[3].kind, SC_DEVICE_JACK) << "switched off: the start choice stays";

    io.input2Enabled = 1;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_TRUE(io.requestedEnabled[3]);
    EXPECT_EQ(io.requested[3].kind, SC_DEVICE_PORTAUDIO);
    EXPECT_EQ(io.requested[3].deviceIndex, 4);
    EXPECT_EQ(io.requested[3].sampleRate, engine.sampleRate);

    io.status.device[3] = kDeviceValueJack;
    io.status.deviceKind[3] = 1;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[3].kind, SC_DEVICE_JACK);
    EXPECT_EQ(io.jackPorts[0][3][0], 2) << "Input 2 keeps its pair; Input's stays at 0 and 1";
    EXPECT_EQ(io.jackPorts[0][3][1], 3);
    EXPECT_EQ(io.jackPorts[0][2][0], 0);

    io.input2Enabled = 0;
    io_take_device_choices(engine);
    EXPECT_FALSE(io.requestedEnabled[3]);
}

// A sound-card input opens at the operator's rate, and the sound-card outputs with it; a JACK
// input keeps the server's rate.
TEST(DeviceChoice, ASoundCardInputRunsAtTheChosenRate) {
    EngineAudioIo engine;
    engine.sampleRate = 48000;
    io_reset_state(&engine.io);
    IoSettings& io = engine.io;
    io.status.device[2] = 5;
    io.status.deviceKind[2] = 0;
    io.status.device[4] = 3;
    io.status.deviceKind[4] = 0;
    io.requestedInputRate = 96000;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(engine.sampleRate, 96000);
    EXPECT_EQ(io.requested[2].sampleRate, 96000);
    EXPECT_EQ(io.requested[4].sampleRate, 96000);
    EXPECT_FALSE(io_take_device_choices(engine));
    // The same cards at another rate.
    io.requestedInputRate = 44100;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[2].sampleRate, 44100);
    EXPECT_EQ(io.requested[4].sampleRate, 44100);
    // A JACK input: the choice does not apply.
    io.status.device[2] = kDeviceValueJack;
    io.status.deviceKind[2] = 1;
    io.requestedInputRate = 192000;
    io_take_device_choices(engine);
    EXPECT_EQ(io.requested[2].kind, SC_DEVICE_JACK);
    EXPECT_NE(engine.sampleRate, 192000);
    EXPECT_NE(io.requested[2].sampleRate, 192000);
}

// A sound card opens with the operator's block size as the overrule mode says (the PortAudio
// latency mode and frames per buffer); the default leaves both to the card; a JACK route keeps
// neither.
TEST(DeviceChoice, ASoundCardTakesTheOverruledBlockSize) {
    EngineAudioIo engine;
    engine.sampleRate = 48000;
    io_reset_state(&engine.io);
    IoSettings& io = engine.io;
    io.status.device[2] = 5;
    io.status.deviceKind[2] = 0;
    io.status.device[4] = kDeviceValueJack;
    io.status.deviceKind[4] = 1;
    struct Case {
        int32_t mode, frames;
        int32_t latencyMode, framesPerBuffer;
        bool changed;
    } const cases[] = {{2, 512, 2, 512, true}, {2, 512, 2, 512, false}, {1, 256, 1, 256, true}, {0, 256, 0, 0, true}};
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (int k : {2, 4}) {
            io.status.overruleBlocksize[k] = c.mode;
            io.status.blocksizeSamples[k] = c.frames;
        }
        // The first pass also takes the device itself.
        EXPECT_EQ(io_take_device_choices(engine), c.changed || first);
        first = false;
        EXPECT_EQ(io.requested[2].latencyMode, c.latencyMode);
        EXPECT_EQ(io.requested[2].framesPerBuffer, c.framesPerBuffer);
        EXPECT_EQ(io.requested[4].kind, SC_DEVICE_JACK);
        EXPECT_EQ(io.requested[4].framesPerBuffer, 0) << "a JACK route has the server's period";
    }
}

TEST(DeviceChoice, ThePortAudioEditionKeepsItsStartChoiceWhenNothingIsStored) {
    EngineAudioIo engine;
    io_reset_state(&engine.io);
    IoSettings& io = engine.io;
    const IoSelection before = io.requested[4];
    for (int k : {2, 4}) {
        io.status.device[k] = io_device_value(io, k);
        io.status.deviceKind[k] = 0;
    }
    EXPECT_FALSE(io_take_device_choices(engine));
    EXPECT_EQ(io.requested[4].deviceIndex, before.deviceIndex);
    EXPECT_EQ(io.requested[4].sampleRate, before.sampleRate);
}

TEST(DeviceChoice, TheNormalOutputIsRequestedAsItsEnableValueSays) {
    EngineAudioIo engine;  // the application's own I/O record: nothing requested yet
    IoSettings& io = engine.io;
    ASSERT_FALSE(io.requestedEnabled[4]);
    ASSERT_EQ(io.normalOutputEnabled, 1);
    io_take_device_choices(engine);
    EXPECT_TRUE(io.requestedEnabled[4]);
    io.normalOutputEnabled = 0;
    io_take_device_choices(engine);
    EXPECT_FALSE(io.requestedEnabled[4]);
}

// The FM output is requested as its enable value says; its stored device is taken only while it
// is: an FM output left off keeps its start choice whatever the status block holds.
TEST(DeviceChoice, TheFmOutputTakesItsDeviceOnlyWhileItIsRequested) {
    EngineAudioIo engine;
    io_select_jack_edition(engine);
    IoSettings& io = engine.io;
    io.status.device[2] = io.status.device[4] = io.status.device[0] = kDeviceValueJack;
    io.status.deviceKind[2] = io.status.deviceKind[4] = io.status.deviceKind[0] = 1;
    ASSERT_EQ(io.dsoEnabled, 0);
    EXPECT_FALSE(io_take_device_choices(engine));
    EXPECT_FALSE(io.requestedEnabled[0]);
    EXPECT_EQ(io.requested[0].kind, SC_DEVICE_PORTAUDIO);

    io.dsoEnabled = 1;
    EXPECT_TRUE(io_take_device_choices(engine));
    EXPECT_TRUE(io.requestedEnabled[0]);
    EXPECT_EQ(io.requested[0].kind, SC_DEVICE_JACK);
    EXPECT_EQ(io.requested[0].sampleRate, engine.sampleRate);
    // On the graph's fifth and sixth playback ports: the first four are the Normal and the
    // low-latency outputs'.
    for (int set = 0; set < 2; ++set) {
        EXPECT_EQ(io.jackPorts[set][0][0], 4);
        EXPECT_EQ(io.jackPorts[set][0][1], 5);
    }
    EXPECT_FALSE(io_take_device_choices(engine));

    // Switched off again: no longer requested, the choice stays for the next time.
    io.dsoEnabled = 0;
    io.status.device[0] = 3;
    io.status.deviceKind[0] = 0;
    EXPECT_FALSE(io_take_device_choices(engine));
    EXPECT_FALSE(io.requestedEnabled[0]);
    EXPECT_EQ(io.requested[0].kind, SC_DEVICE_JACK);
}

}  // namespace
