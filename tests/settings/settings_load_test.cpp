// Loading the settings file with the interface override, and saving it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "params/p_structural.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/files/settings_file.h"
#include "settings/gui_override.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/settings_load.h"
#include "support/test_support.h"
#include "support/test_engine.h"

using testsupport::read_file;
using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// A parameter set that knows a few identifiers and records what it is told.
class FakeSet : public GuiOverrideTarget {
public:
    // The start values equal what a bare "512" line sets, so the two flags cannot tell an applied
    // line from an untouched item; calls and order can.
    struct State {
        bool shown = true, editable = true;
        int calls = 0;
    };
    std::map<int32_t, State> params{{512, {}}, {700, {}}, {7, {}}};
    std::vector<int32_t> order;
    bool SetOverride(int32_t id, bool mayBeShown, bool editable) override {
        auto it = params.find(id);
        // An unknown identifier is refused and leaves no trace in order, and the expected count of
        // 0 for "99999 hide" shows that refused lines are not counted as applied.
        if (it == params.end()) return false;
        it->second.shown = mayBeShown;
        it->second.editable = editable;
        ++it->second.calls;
        order.push_back(id);
        return true;
    }
};

struct OverrideCase {
    const char* text;
    int32_t id;  // 0: no call expected
    bool shown, editable;
};

TEST(GuiOverride, LinesOnAFakeSet) {
    TempDir dir;
    // Each applied line sets both properties: a word takes one away and its absence grants it, so
    // a bare "512" means shown and editable. The identifier must lead the line and be positive;
    // "0", "-3", "hide 512" and a number too large for int32_t are without effect.
    const OverrideCase cases[] = {
        {"512 hide block\n", 512, false, false},
        {"512\n", 512, true, true},
        {"512 hide\n", 512, false, true},
        {"512 block\n", 512, true, false},
        {"512 blocked\n", 512, true, false},      // substring match
        {"512 HIDE\n", 512, true, true},          // case-sensitive: hides nothing
        {"  +512 unhide\n", 512, false, true},    // white space and sign; "hide" inside a word
        {"512 hide block\r\n", 512, false, false},
        {"0 hide\n", 0, true, true},
        {"-3 hide\n", 0, true, true},
        {"hide 512\n", 0, true, true},
        {"99999 hide\n", 0, true, true},          // unknown identifier
        {"99999999999999999999999 hide\n", 0, true, true},
        {"", 0, true, true},
    };
    for (const auto& c : cases) {
        FakeSet set;
        write_file(dir.file("o"), c.text);
        const int applied = apply_gui_override_file(dir.file("o").c_str(), set);
        if (c.id == 0) {
            EXPECT_EQ(applied, 0) << c.text;
            EXPECT_TRUE(set.order.empty()) << c.text;
            // Skips the checks below, where params[0] would insert a new entry into the map and
            // compare its start values.
            continue;
        }
        EXPECT_EQ(applied, 1) << c.text;
        EXPECT_EQ(set.params[c.id].shown, c.shown) << c.text;
        EXPECT_EQ(set.params[c.id].editable, c.editable) << c.text;
    }
}

TEST(GuiOverride, LaterLineWinsAndMissingFileIsNoError) {
    TempDir dir;
    FakeSet set;
    write_file(dir.file("o"), "512 hide block\n7 block\r\n512\n");
    // The count is of applied lines, not of identifiers: 512 appears twice and counts twice. Its
    // last line carries no word and so gives back what "hide block" took away.
    EXPECT_EQ(apply_gui_override_file(dir.file("o").c_str(), set), 3);
    EXPECT_TRUE(set.params[512].shown);
    EXPECT_TRUE(set.params[512].editable);
    EXPECT_FALSE(set.params[7].editable);
    EXPECT_EQ(set.order, (std::vector<int32_t>{512, 7, 512}));
    FakeSet none;
    // A missing file gives the same 0 as a file without a usable line, so the return value does
    // not tell the two apart.
    EXPECT_EQ(apply_gui_override_file(dir.file("absent").c_str(), none), 0);
}

TEST(GuiOverride, LongLineDoesNotLeakIntoTheNext) {
    TempDir dir;
    // The tail of the first line, from character 128 on, reads like a line of its own.
    std::string longLine = "512";
    // "512" and 124 blanks make 127 characters, as many as a 128-byte buffer holds beside its
    // terminator. A reader that took the rest as a new line would find "700 hide block" there.
    longLine.append(127 - longLine.size(), ' ');
    longLine += "700 hide block";
    ASSERT_GT(longLine.size(), 127u);
    write_file(dir.file("o"), longLine + "\n7\n");
    FakeSet set;
    // Two and not three: the long line counts once, for 512, and the "7" after it is still read as
    // a line of its own.
    EXPECT_EQ(apply_gui_override_file(dir.file("o").c_str(), set), 2);
    EXPECT_EQ(set.params[700].calls, 0);
    EXPECT_TRUE(set.params[700].shown);
    // The words anywhere on the line still count for its own identifier.
    EXPECT_FALSE(set.params[512].shown);
    EXPECT_FALSE(set.params[512].editable);
    EXPECT_EQ(set.order, (std::vector<int32_t>{512, 7}));
}

// A saved parameter with one value, stored as text.
class TextSetting : public Param {
public:
    // The start text serves as the current value and as the one ResetValue goes back to. A test
    // that changes value_ can therefore tell a reset item from one that was left alone.
    TextSetting(Model* m, int32_t id, const char* name, const char* start)
        : Param(m, m->GetParSet()->TextPool(), id, TYPE_STRING), name_(name), value_(start), factory_(start) {}
    int SettingValueCount() override { return 1; }
    const char* GetSettingName(int) override { return name_.c_str(); }
    bool IsSaved() override { return true; }
    bool IsInPresets(bool) override { return inPresets; }
    std::string GetSettingValueText(int) override { return value_; }
    bool SetFromSettingText(int, const char* text) override {
        value_ = text;
        return true;
    }
    bool ResetValue(int, bool) override {
        value_ = factory_;
        return true;
    }
    std::string name_, value_, factory_;
    bool inPresets = true;
};

class SettingsLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        // The tests use relative names such as "a.kzs" and kGuiOverrideFile. Changing the folder
        // first keeps their files in the temporary one and keeps an override file from the
        // starting folder out of the results.
        cd.reset(new ScopedChdir(dir.path()));
        model.reset(new Model());
        ParSet* set = model->GetParSet();
        const struct {
            int32_t id;
            const char* name;
            const char* value;
        } rows[] = {{512, "Input gain", "1.5"}, {700, "Output name", "Main"}, {6637, "Codec version", "3"}};
        // The first two inside the audio and FM scope, the codec version after it.
        auto add = [set](Param* p) {
            set->Own(p);
            set->AddParam(p, static_cast<int>(set->Params().size()));
        };
        add(new PBegin(model.get(), set->TextPool(), ID_BEGIN_AUDIOFM_START, "start"));
        for (const auto& r : rows) {
            // The end marker goes in right before 6637, which gives the order start, 512, 700,
            // end, 6637. The place in the set is what puts an item inside or outside the scope.
            if (r.id == 6637) add(new PBegin(model.get(), set->TextPool(), ID_BEGIN_AUDIOFM_END, "end"));
            auto* p = new TextSetting(model.get(), r.id, r.name, r.value);
            add(p);
            params.push_back(p);
        }
        engine = testsupport::make_test_engine(model.get());
    }
    void TearDown() override {
        // Undoes SetUp backwards: the engine was made from a plain pointer to the model, so it
        // goes first. The working folder is left while dir still exists, as the fixture's members
        // are destroyed after TearDown.
        engine.reset();
        model.reset();
        cd.reset();
        release_fft_specs();
    }
    TempDir dir;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Model> model;
    std::vector<TextSetting*> params;
    testsupport::TestEngine engine;
};

TEST_F(SettingsLoadTest, SaveThenLoadRoundTrip) {
    ASSERT_EQ(SaveSettings(*engine, "a.kzs", 0), kSaveDone);
    const std::string text = read_file("a.kzs");
    // rfind with position 0 can match at the very start alone, so this tests what the file begins
    // with.
    EXPECT_EQ(text.rfind("[Preset info]\n", 0), 0u);
    EXPECT_NE(text.find("Input gain=1.5\n"), std::string::npos);
    EXPECT_NE(text.find("Output name=Main\n"), std::string::npos);
    // A second save keeps the first as the backup.
    params[0]->value_ = "2";
    ASSERT_EQ(SaveSettings(*engine, "a.kzs", 0), kSaveDone);
    EXPECT_NE(read_file("a.kzs.bak").find("Input gain=1.5\n"), std::string::npos);
    EXPECT_NE(read_file("a.kzs").find("Input gain=2\n"), std::string::npos);

    params[0]->value_ = "9";
    params[1]->value_ = "Other";
    // An unknown key and a line without an equals sign do not make the load fail. The CR LF
    // endings check that no CR stays on the value, which would then be "0.25\r".
    write_file("b.kzs", "[Preset info]\r\n[Settings]\r\nInput gain=0.25\r\nUnknown=3\r\nnot a setting\r\n");
    EXPECT_EQ(LoadSettingsWithOverride(*engine, "b.kzs", false), kLoadDone);
    EXPECT_EQ(params[0]->value_, "0.25");
    EXPECT_EQ(params[1]->value_, "Other");  // not in the file: kept
}

TEST_F(SettingsLoadTest, ResetFirstThenLoad) {
    params[0]->value_ = "9";
    params[1]->value_ = "Other";
    params[2]->value_ = "1";
    params[2]->inPresets = false;  // outside the audio and FM scope, reset on its own
    // The line stands before any section header and must still reach its item.
    write_file("b.kzs", "Output name=Loaded\n");
    EXPECT_EQ(LoadSettingsWithOverride(*engine, "b.kzs", true), kLoadDone);
    // "Input gain" is not in the file, so "1.5" instead of "9" comes from the reset. "Loaded" in
    // the next check proves the order: a reset after the load would have left "Main".
    EXPECT_EQ(params[0]->value_, "1.5");
    EXPECT_EQ(params[1]->value_, "Loaded");
    EXPECT_EQ(params[2]->value_, "3");
}

TEST_F(SettingsLoadTest, OverrideAppliesEvenWhenTheLoadFails) {
    write_file(kGuiOverrideFile, "512 hide\n700 block\n");
    // No settings file exists, yet each flag follows its own line: "hide" clears overrideShown and
    // leaves changeable set, and "block" does the opposite.
    EXPECT_EQ(LoadSettingsWithOverride(*engine, "missing.kzs", false), kLoadFailed);
    EXPECT_FALSE(params[0]->overrideShown.load());
    EXPECT_TRUE(params[0]->changeable.load());
    EXPECT_TRUE(params[1]->overrideShown.load());
    EXPECT_FALSE(params[1]->changeable.load());
    // The same identifiers without words must restore both items, which also shows that the
    // override file is read again at each load and not kept from the first.
    write_file(kGuiOverrideFile, "512\n700\n");
    LoadSettingsWithOverride(*engine, "missing.kzs", false);
    EXPECT_TRUE(params[0]->overrideShown.load());
    EXPECT_TRUE(params[1]->changeable.load());
}

}  // namespace
