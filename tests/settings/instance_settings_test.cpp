// The instance's own keys in the settings file: rewritten in place, every other line kept.
#include <gtest/gtest.h>

#include <string>

#include "settings/files/settings_map.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "support/test_support.h"

namespace {

TEST(InstanceSettings, RewriteKeepsForeignLinesAndReadsBackLineBreaks) {
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.kzs");
    testsupport::write_file(path, "[Preset info]\n[Mix]\nBalance=1\nBalance=2\n[Orlavex]\nWebserverPort=1\n"
                                  "Unknown=kept\n[Soundcard - Input]\nDevice ID=HDA\n");
    InstanceEngine first(0);
    first.webserver_port.store(8123);
    first.SetWhitelist("10.0.0.1\n10.0.0.2");
    first.SetInstanceName("a = b");
    ASSERT_TRUE(first.SaveSettings(path.c_str()));

    const SettingsMap map = SettingsMap::Parse(testsupport::read_file(path));
    ASSERT_EQ(map.Count("Mix", "Balance"), 2u);
    EXPECT_EQ(*map.Find("Mix", "Balance", 1), "2");
    EXPECT_EQ(*map.Find("Soundcard - Input", "Device ID"), "HDA");
    EXPECT_EQ(*map.Find("Orlavex", "Unknown"), "kept");
    EXPECT_EQ(map.Count("Orlavex", "WebserverPort"), 1u);
    EXPECT_EQ(*map.Find("Orlavex", "WebserverPort"), "8123");

    InstanceEngine second(0);
    ASSERT_TRUE(second.LoadSettings(path.c_str()));
    EXPECT_EQ(second.webserver_port.load(), 8123);
    EXPECT_EQ(second.Whitelist(), "10.0.0.1\n10.0.0.2");
    EXPECT_EQ(second.InstanceName(), "a = b");
    // A second rewrite changes nothing.
    const std::string text = testsupport::read_file(path);
    ASSERT_TRUE(second.SaveSettings(path.c_str()));
    EXPECT_EQ(testsupport::read_file(path), text);
}

// The instance's own keys from a file edited by hand: each value outside what its key can hold
// keeps the value before it (the frame rate, within the range of the item it stands for, 1 to 60:
// NaN and the infinities take the default, others the nearest end of that range) and is said once; the file written afterwards holds only values
// within range.
TEST(InstanceSettings, ValuesOutOfRangeAreBoundedAndSaid) {
    struct Case {
        const char* line;
        const char* saved;  // the line written back
    };
    const Case cases[] = {
        {"GuiFrameRate=nan", "GuiFrameRate=60"},
        {"GuiFrameRate=inf", "GuiFrameRate=60"},
        {"GuiFrameRate=1e9", "GuiFrameRate=60"},
        {"GuiFrameRate=-4", "GuiFrameRate=1"},
        {"GuiFrameRate=0.5", "GuiFrameRate=1"},
        {"WebserverPort=99999", "WebserverPort=8080"},
        {"WebserverPort=-1", "WebserverPort=8080"},
        {"LQLLLate=9", "LQLLLate=7"},
        {"GloLTHRD=0", "GloLTHRD=1"},
    };
    testsupport::TempDir dir;
    const std::string path = dir.file("settings.kzs");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testsupport::write_file(path, std::string("[Orlavex]\n") + c.line + "\n");
        InstanceEngine engine(0);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(engine.LoadSettings(path.c_str()));
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find('='));
        EXPECT_NE(said.find("\"" + key + "\" in [Orlavex]"), std::string::npos) << said;
        ASSERT_TRUE(engine.SaveSettings(path.c_str()));
        EXPECT_NE(testsupport::read_file(path).find(std::string("\n") + c.saved + "\n"), std::string::npos)
            << testsupport::read_file(path);
    }
}

// The window's frame rate is what the model reports to the meters as its frames per second,
// following a change of the instance's value.
TEST(InstanceSettings, TheModelReportsTheWindowsFrameRate) {
    ModelServices services(0, [] {});
    InstanceEngine* engine = services.GetEngine();
    Model* model = services.GetRegistryModel();
    EXPECT_EQ(model->GetScaleFactor(), engine->gui_frame_rate.load());
    engine->gui_frame_rate.store(25.0f);
    EXPECT_EQ(model->GetScaleFactor(), 25.0f);
}

}  // namespace
