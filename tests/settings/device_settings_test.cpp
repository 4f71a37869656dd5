// The operator's device choice read from the settings file into the engine's I/O record.
#include <gtest/gtest.h>

#include <string>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "settings/device_settings.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

TEST(DeviceChoice, TheSettingsFileChoosesTheDevicesThroughTheDeviceItems) {
    testsupport::TempDir dir;
    const std::string path = dir.file(".orlavex.rc");
    // PortAudio is not initialised here, so the lists hold only JACK: the stored sound card is
    // not present.
    testsupport::write_file(path, "[Orlavex]\n[Soundcard - Input]\nDevice ID=Jack\n[Soundcard - Normal output]\nDevice ID=jack (ALSA)\n");
    Model model;
    ParSet& set = *model.GetParSet();
    EngineAudioIo engine;
    io_reset_state(&engine.io);
    EXPECT_TRUE(apply_device_settings(set, path.c_str(), engine));
    EXPECT_EQ(engine.io.requested[2].kind, SC_DEVICE_JACK);
    EXPECT_EQ(engine.io.requested[4].kind, SC_DEVICE_PORTAUDIO);
    EXPECT_EQ(engine.io.requested[4].deviceIndex, kIoNone);
    EXPECT_EQ(engine.io.status.device[2], kDeviceValueJack);
    EXPECT_EQ(engine.io.status.deviceKind[4], 0);
    EXPECT_FALSE(engine.io.status.suspendDeviceChanges.load());
    // Later stores of the settings reach the same status block.
    EXPECT_EQ(set.engineIo, &engine.io.status);
}

}  // namespace
