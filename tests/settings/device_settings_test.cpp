// The operator's device choice read from the settings file into the engine's I/O record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "engine/common.h"
#include "params/p_enum.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/io_rows.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/device_settings.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// The I/O pages with their device items, as the tree declares them.
void declare_io_pages(ParSet& set) {
    ParamNames group;
    uint32_t index = 0;
    set.DeclareSection(kIoTable, index, group);
}

TEST(DeviceChoice, TheSettingsFileChoosesTheDevicesThroughTheDeviceItems) {
    testsupport::TempDir dir;
    const std::string path = dir.file(".orlavex.rc");
    // PortAudio is not initialised here, so the lists hold only JACK: the stored sound card is
    // not present.
    testsupport::write_file(path, "[Orlavex]\n[Soundcard - Input]\nDevice ID=Jack\n[Soundcard - Normal output]\nDevice ID=jack (ALSA)\n");
    Model model;
    ParSet& set = *model.GetParSet();
    declare_io_pages(set);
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

// A route whose file names no device keeps the route's own start choice (the tree was declared
// before the route had one): the JACK edition's outputs stay on JACK.
TEST(DeviceChoice, ARouteTheFileDoesNotNameKeepsTheRoutesOwnChoice) {
    testsupport::TempDir dir;
    const std::string path = dir.file(".orlavex.rc");
    testsupport::write_file(path, "[Orlavex]\n[Soundcard - Input]\nDevice ID=Jack\n");
    Model model;
    ParSet& set = *model.GetParSet();
    declare_io_pages(set);
    auto* normal = dynamic_cast<PEnum*>(set.GetParam(NOSAVEPARAM_NORMALOUTPUT_Device));
    ASSERT_NE(normal, nullptr);
    normal->SetValue(5);  // a start value of the declaration that is not the route's
    EngineAudioIo engine;
    io_reset_state(&engine.io);
    engine.io.requested[4].kind = SC_DEVICE_JACK;
    apply_device_settings(set, path.c_str(), engine);
    EXPECT_EQ(normal->GetValue(kValueCurrent), kDeviceValueJack);
    EXPECT_EQ(engine.io.requested[4].kind, SC_DEVICE_JACK);
    EXPECT_EQ(engine.io.status.deviceKind[4], 1);
}

// A start of the program with the settings file text: an engine, the whole tree on it and the
// route's I/O record, with the file applied as at start-up.
struct StartUp {
    explicit StartUp(const char* file) {
        const std::string path = dir.file(".orlavex.rc");
        testsupport::write_file(path, file);
        set.AttachEngine(common.get());
        build_parameter_tree(set);
        io_reset_state(&engine.io);
        apply_device_settings(set, path.c_str(), engine);
    }
    testsupport::TempDir dir;
    testsupport::TestEngine common = testsupport::make_test_engine();
    Model model;
    ParSet& set = *model.GetParSet();
    EngineAudioIo engine;
};

// At start-up the file's values reach the engine's fields along with the device choice: the
// advanced clipper switched on in the file is the engine's loudness switch before any block runs.
TEST(DeviceChoice, TheSettingsFileValuesReachTheEngineFields) {
    detect_cpu();
    init_fft_specs();
    struct Case {
        const char* file;
        uint8_t loudness;
    };
    const Case cases[] = {
        {"[Orlavex]\n[Common]\nExtra loudness - Enabled=1\n", 1},
        {"[Orlavex]\n[Common]\nExtra loudness - Enabled=0\n", 0},
        {"[Orlavex]\n", 0},
    };
    for (const Case& c : cases) {
        const StartUp start(c.file);
        const Common* common = start.common.get();
        const EngineAudioIo& engine = start.engine;
        EXPECT_EQ(common->engineSettings.loudnessOn, c.loudness) << c.file;
    }
    release_fft_specs();
}

// The FM output is asked for as its switch in the settings file says, on the device the file
// names; left off, it keeps its start choice and no FM device is asked for.
TEST(DeviceChoice, TheFmOutputIsRequestedAsItsSwitchSays) {
    detect_cpu();
    init_fft_specs();
    struct Case {
        const char* file;
        bool wanted;
        SCDeviceType kind;
        int32_t storedKind;  // the device kind pass 4 stores (the start choice: a sound card)
    };
    const Case cases[] = {
        {"[Orlavex]\n[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n", true, SC_DEVICE_JACK, 1},
        {"[Orlavex]\n[Direct soundcard access]\nEnabled=0\nDevice ID=Jack\n", false, SC_DEVICE_PORTAUDIO, 1},
        {"[Orlavex]\n", false, SC_DEVICE_PORTAUDIO, 0},
    };
    for (const Case& c : cases) {
        const StartUp start(c.file);
        const Common* common = start.common.get();
        const EngineAudioIo& engine = start.engine;
        EXPECT_EQ(common->engineSettings.dsoEnabled, c.wanted ? 1 : 0) << c.file;
        EXPECT_EQ(engine.io.dsoEnabled, c.wanted ? 1 : 0) << c.file;
        EXPECT_EQ(engine.io.requestedEnabled[0], c.wanted) << c.file;
        EXPECT_EQ(engine.io.requested[0].kind, c.kind) << c.file;
        EXPECT_EQ(engine.io.status.deviceKind[0], c.storedKind) << c.file;
    }
    release_fft_specs();
}

}  // namespace
