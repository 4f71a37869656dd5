// The preset list parameter: the list record and the web commands with their result flags.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "params/p_presets.h"
#include "params/param_ids.h"
#include "support/test_support.h"

#include <sys/stat.h>

using namespace numtest;

namespace {

// One length word, then one word per byte: "Me" becomes 2, 77, 101. The cast to unsigned char
// keeps bytes from 0x80 upwards from turning into negative words.
std::vector<int32_t> text_words(const std::string& text) {
    std::vector<int32_t> w{static_cast<int32_t>(text.size())};
    for (char c : text) w.push_back(static_cast<unsigned char>(c));
    return w;
}

// Index 0 is the built-in preset and index 1 the user preset; the commands in the tests depend on
// this order.
struct PresetFixture : testing::Test {
    PresetFixture() {
        presets = declare<PPresets>(model, pool(model), 700, 64, "", labels("Presets|%s"));
        auto& lib = model.Presets();
        PresetInfo builtin;
        builtin.builtin = true;
        builtin.path = "Factory FM";
        builtin.name = "Factory FM";
        // Not zero on purpose of the check below: the web record of a built-in preset must carry
        // zero date words even though the entry has a time.
        builtin.datetime = 123456789;
        builtin.sections = {{ID_SUBLEVEL_FM_RDS, 3}, {ID_SUBLEVEL_TOP1, 10}};
        PresetInfo user;
        // On a POSIX system just the slash separates folders. The backslashes are ordinary
        // characters, so the folder is named "C:\kz" and the file in it "presets\Morning.kzs".
        user.path = "C:\\kz/presets\\Morning.kzs";
        user.name = "Morning";
        user.datetime = 0x0001000200030004LL;
        user.sections = {{ID_SUBLEVEL_HD, 1}, {ID_SUBLEVEL_GLOBAL, 0}};
        lib.presets = {builtin, user};
        // The user preset's file, under its path below the preset folder.
        model.SetPresetFolder(dir.path());
        ::mkdir(dir.file("C:\\kz").c_str(), 0700);
        testsupport::write_file(dir.file("C:\\kz/presets\\Morning.kzs"), "[Preset info]\nName=Morning\n");
        session.scope = 5;
        client.scope = 5;
        client.session = &session;
    }

    // Puts the parameter's identifier in front, as word 0. The count passed on leaves that word
    // out, so {2} is sent as two words with a count of 1.
    bool Send(std::vector<int32_t> words) {
        words.insert(words.begin(), 700);
        WebUpdateState state;
        return presets->HandleWebInput(client, words.data(), static_cast<int>(words.size()) - 1, state);
    }

    static std::vector<int32_t> Join(std::initializer_list<std::vector<int32_t>> parts) {
        std::vector<int32_t> r;
        for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
        return r;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the model that
    // points to it.
    testsupport::TempDir dir;
    Model model;
    PPresets* presets = nullptr;
    WebSession session;
    WebClient client;
};

// A user preset is identified by the file name at the end of its path, a built-in one by its plain
// name. The content flags are bits combined from the section list: 1 and 4 for the built-in
// preset, the single bit 32 for the user preset.
TEST_F(PresetFixture, IdentifiersContentFlagsAndDates) {
    EXPECT_EQ(preset_identifier(model.Presets().presets[1]), "Morning.kzs");
    EXPECT_EQ(preset_identifier(model.Presets().presets[0]), "Factory FM");
    EXPECT_EQ(preset_content_flags(model.Presets().presets[0]), 1 | 4);
    EXPECT_EQ(preset_content_flags(model.Presets().presets[1]), 32);

    session.newClient.store(true);
    WebUpdateState state;
    state.viewScope = 5;
    std::vector<uint16_t> out(4096);
    int pos = 0;
    presets->WriteWebUpdate(client, state, out.data(), pos);
    EXPECT_EQ(out[0], 2);
    // Header: count, result flags, error flags, two empty texts; then the first preset.
    int at = 5;
    EXPECT_EQ(out[at + 2], 1);  // built-in
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[at + 5 + i], 0) << "built-in datetime word " << i;
}

// A load command carries the index, the level and the identifier the client saw at that index.
// Index 0 is "Factory FM", so "Morning.kzs" does not match and nothing may be loaded; with index 1
// the same text matches. After the refusal newClient is set, the flag other tests set by hand
// before they have the list written.
TEST_F(PresetFixture, LoadWithAStaleIndexFailsAndLoadsNothing) {
    EXPECT_FALSE(Send(Join({{1, 0, ID_SUBLEVEL_TOP1}, text_words("Morning.kzs")})));
    EXPECT_TRUE(session.load_error.load());
    EXPECT_TRUE(model.PresetLog().empty());
    EXPECT_TRUE(session.newClient.load());

    EXPECT_TRUE(Send(Join({{1, 1, ID_SUBLEVEL_TOP1}, text_words("Morning.kzs")})));
    EXPECT_TRUE(session.loaded.load());
    EXPECT_FALSE(session.load_error.load());
    ASSERT_EQ(model.PresetLog().size(), 1u);
    EXPECT_EQ(model.PresetLog()[0], "load C:\\kz/presets\\Morning.kzs 10177 5");
}

// Each command sets the error flag of its own kind: a load that announces 11 characters and sends
// 2, a delete without any identifier, and a save that announces 4 and sends 1. The list must keep
// its two entries.
TEST_F(PresetFixture, TruncatedCommandsAreRefusedWithTheirErrorFlag) {
    // The identifier's length word names more characters than were sent.
    EXPECT_FALSE(Send({1, 1, ID_SUBLEVEL_TOP1, 11, 'M', 'o'}));
    EXPECT_TRUE(session.load_error.load());
    EXPECT_FALSE(Send({99, 1}));
    EXPECT_TRUE(session.delete_error.load());
    EXPECT_FALSE(Send({3, 4, 'a'}));
    EXPECT_TRUE(session.save_error.load());
    EXPECT_EQ(model.Presets().presets.size(), 2u);
}

TEST_F(PresetFixture, CommandTwoAlwaysReportsASaveError) {
    EXPECT_FALSE(Send({2}));
    EXPECT_TRUE(session.save_error.load());
}

// The limit here is 64 characters, one more than PresetInfo::SetName keeps. The new preset is
// appended, so the indexes clients already hold stay valid.
TEST_F(PresetFixture, SaveAsNewCutsTheNameTo64) {
    const std::string longName(80, 'n');
    EXPECT_TRUE(Send(Join({{3}, text_words(longName), text_words("Me"), text_words("Evening sound")})));
    EXPECT_TRUE(session.saved.load());
    EXPECT_FALSE(session.save_error.load());
    ASSERT_EQ(model.Presets().presets.size(), 3u);
    EXPECT_EQ(model.Presets().presets[2].name, std::string(64, 'n'));
    EXPECT_EQ(model.Presets().presets[2].author, "Me");
}

// An edit sends index, identifier, name, author and description. Renaming changes the name and the
// display text but not the identifier, which comes from the file, so the later delete still uses
// "Morning.kzs".
TEST_F(PresetFixture, EditAndDeleteCheckTheIdentifier) {
    EXPECT_TRUE(Send(Join({{98, 1}, text_words("Morning.kzs"), text_words("Dawn"), text_words("Ann"),
                           text_words("Soft")})));
    EXPECT_EQ(model.Presets().presets[1].name, "Dawn");
    EXPECT_EQ(model.Presets().presets[1].displayText, "Dawn (Ann)");
    EXPECT_EQ(model.SelectedPreset(5), "Morning.kzs");

    EXPECT_FALSE(Send(Join({{99, 0}, text_words("Morning.kzs")})));
    EXPECT_TRUE(session.delete_error.load());
    EXPECT_TRUE(Send(Join({{99, 1}, text_words("Morning.kzs")})));
    EXPECT_TRUE(session.deleted.load());
    // The file is gone; the entry stays, no longer present, and web clients no longer list it.
    EXPECT_FALSE(model.Presets().presets[1].present);
    // The same command fails the second time, because an entry that is no longer present cannot be
    // deleted again. Keeping the entry in the list leaves the other indexes unchanged.
    EXPECT_FALSE(Send(Join({{99, 1}, text_words("Morning.kzs")})));
    session.newClient.store(true);
    WebUpdateState state;
    state.viewScope = 5;
    std::vector<uint16_t> out(4096);
    int pos = 0;
    presets->WriteWebUpdate(client, state, out.data(), pos);
    EXPECT_EQ(out[0], 1);
}

}  // namespace
