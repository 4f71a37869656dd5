// The instance's own keys in the settings file: rewritten in place, every other line kept.
#include <gtest/gtest.h>

#include <string>

#include "settings/files/settings_map.h"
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

}  // namespace
