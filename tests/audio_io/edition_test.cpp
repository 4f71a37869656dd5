// How the executable's name reaches the device manager, and the JACK edition's device choice.
#include <gtest/gtest.h>

#include "audio_io/devices/device_factory.h"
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
    // The other I/Os keep their start values: no FM, low-latency or second input device.
    for (int k : {0, 1, 3}) EXPECT_EQ(io.requested[k].kind, SC_DEVICE_PORTAUDIO) << k;
    EXPECT_FALSE(io.requestedEnabled[0]);
    EXPECT_FALSE(io.requestedEnabled[1]);
    EXPECT_EQ(io.jackPorts[0][1][0], 2);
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

}  // namespace
