// The operator's device choice read from the settings file into the engine's I/O record.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_io/io_settings.h"
#include "audio_io/routes/engine_io.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/value_param.h"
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

// The main input's list offers the AES67 streams and Input 2's does not; a file's AES67 choice and
// its stream items become the route's audio-over-IP device choice, and Input 2's switch, changed
// while the program runs, reaches the route with the next store.
TEST(DeviceChoice, Aes67AndInput2ChoicesReachTheRoute) {
    detect_cpu();
    init_fft_specs();
    {
        StartUp start(
            "[Orlavex]\n[Soundcard - Input]\nDevice ID=AES67 Generic\nAES67 Subrange=69\nAES67 Port=261\n"
            "AES67 Max jitter=0.007\n[Soundcard - Input 2]\nEnabled=0\n");
        const auto holds = [](const std::vector<EnumOption>& list, const char* name) {
            for (const EnumOption& o : list)
                if (o.name == name) return true;
            return false;
        };
        for (const char* name : {"AES67 Generic", "AES67 Pavolen", "AES67 Dante"}) {
            EXPECT_TRUE(holds(start.set.inputDeviceList, name)) << name;
            EXPECT_FALSE(holds(start.set.input2DeviceList, name)) << name;
        }
        EXPECT_TRUE(holds(start.set.input2DeviceList, "Jack"));
        const IoSelection& in = start.engine.io.requested[2];
        EXPECT_EQ(in.kind, SC_DEVICE_PAVOLEN);
        EXPECT_EQ(in.deviceIndex, -299999);
        EXPECT_EQ(in.addressPlan, 0);
        EXPECT_EQ(in.subrange, 69);
        EXPECT_EQ(in.streamNumber, 261);
        EXPECT_NEAR(in.maxJitter, 0.007f, 1e-6f);
        EXPECT_EQ(in.sampleRate, 48000);
        EXPECT_FALSE(start.engine.io.requestedEnabled[3]);

        auto* enabled = dynamic_cast<ValueParam<bool>*>(start.set.GetParam(PARAM_INPUT2_Enabled));
        ASSERT_NE(enabled, nullptr);
        enabled->SetValue(true);
        start.set.StoreToEngine();
        EXPECT_TRUE(start.engine.io.requestedEnabled[3]);
        enabled->SetValue(false);
        start.set.StoreToEngine();
        EXPECT_FALSE(start.engine.io.requestedEnabled[3]);
    }
    release_fft_specs();
}

}  // namespace
