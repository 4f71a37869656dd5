// The preset entry's setters and the library's list order.
#include <gtest/gtest.h>

#include <string>

#include "params/preset_library.h"

namespace {

// A cut never splits a UTF-8 character. With 4-byte characters the 383 bytes of the description
// hold 95 of them, 380 bytes, and the 63 bytes of the name hold 15, 60 bytes. The author is 62 + 2
// = 64 bytes long, one too many, so both bytes of the last character go.
TEST(PresetEntry, SettersKeepWholeCharactersWithinTheRecordFields) {
    const std::string note = "\xF0\x9F\x8E\xB5";  // 4 bytes
    std::string many;
    for (int i = 0; i < 500; ++i) many += note;
    PresetInfo p;
    p.SetDescription(many);
    EXPECT_EQ(p.GetDescription().size(), 380u) << "95 whole characters of the 383 bytes";
    EXPECT_EQ(p.GetDescription(), many.substr(0, 380));
    p.SetName(many.substr(0, 64 * 4));
    EXPECT_EQ(p.GetName().size(), 60u);
    p.SetAuthor(std::string(62, 'a') + "\xC3\xA9");
    EXPECT_EQ(p.GetAuthor(), std::string(62, 'a')) << "a 2-byte character over the 63rd byte goes";
    p.SetName("Dawn");
    p.SetAuthor("Ann");
    EXPECT_EQ(p.displayText, "Dawn (Ann)");
    p.SetName(std::string(63, 'n'));
    EXPECT_EQ(p.GetName().size(), 63u);
}

// The 385-byte paths differ just in their last byte, at index 384, and count as equal. A
// difference at index 383 or a shorter path still counts.
TEST(PresetEntry, PathsCompareInTheirFirst384Bytes) {
    PresetInfo p;
    p.path = std::string(384, 'x').append("a");
    EXPECT_TRUE(p.PathEquals(std::string(384, 'x').append("b")));
    EXPECT_FALSE(p.PathEquals(std::string(383, 'x')));
    EXPECT_FALSE(p.PathEquals(std::string(383, 'x').append("y")));
}

// B1 has the latest time of all and still comes after every user preset. Equal times keep the
// order of insertion, as mid and mid2 show.
TEST(PresetLibraryOrder, UserPresetsNewestFirstThenBuiltIns) {
    PresetLibrary lib;
    auto add = [&](const char* name, bool builtin, int64_t when) {
        PresetInfo p;
        p.name = name;
        p.builtin = builtin;
        p.datetime = when;
        lib.presets.push_back(p);
    };
    add("B1", true, 900);
    add("old", false, 10);
    add("new", false, 30);
    add("B2", true, 0);
    add("mid", false, 20);
    add("mid2", false, 20);
    auto& list = lib.Lock();
    lib.AssignPositions();
    std::vector<std::string> order(list.size());
    // AssignPositions writes a place into each entry and leaves the list as it is, so presets[0]
    // is still B1 below. The lock is held until the names are copied out.
    for (const PresetInfo& p : list) order[static_cast<size_t>(p.position)] = p.name;
    lib.Unlock();
    EXPECT_EQ(order, (std::vector<std::string>{"new", "mid", "mid2", "old", "B1", "B2"}));
    EXPECT_EQ(lib.presets[0].GetDate(), 0) << "built-in presets carry no date";
}

}  // namespace
