// Settings files of a parameter set: sections by title, shared keys, rewrites and failures.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "params/p_string.h"
#include "params/param_ids.h"
#include "params/param_records.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Runs whole saves and loads of a settings file against a small model that each test builds for
// itself. Declare registers four saved text items, Save and Load hand the model's parameter set
// and a path to save_settings_file and LoadKzs, and the tests then compare the file's bytes or the
// items' texts. Two of the items share both section and key, so their order in the set alone
// decides which line belongs to which. Each test has its own fixture object and with it its own
// folder, so no file is carried from one test to the next.
class SettingsFileTest : public ::testing::Test {
protected:
    // A saved text item under section (nullptr: none) and key.
    PString* Add(Model& m, int32_t id, const char* section, const char* key, const char* text) {
        ParSet& set = *m.GetParSet();
        ParamNames group, longNames;
        make_param_names(group, section, nullptr);
        make_param_names(longNames, key, nullptr);
        ParamKey k;
        make_param_key(k, key, nullptr);
        ParamLabels labels;
        make_param_labels(labels, key);
        auto* p = new PString(&m, set.TextPool(), id, 255, "", k, group, longNames, labels);
        p->supportsNewline.store(true);
        p->SetSaved(true);
        p->SetText(text);
        set.Own(p);
        // The index is the number of items so far, so successive calls append and the set's order
        // is the order of the Add calls. The expected files below rest on that order.
        set.AddParam(p, static_cast<int>(set.Params().size()));
        return p;
    }
    // The four items of one set: two share the section "Mix" and the key "Balance".
    struct Items {
        PString *a, *b, *c, *d;
    };
    Items Declare(Model& m, const char* a = "a", const char* b = "b", const char* c = "c", const char* d = "d") {
        // A braced list evaluates its elements from left to right, unlike the arguments of a plain
        // call, so 9101 enters the set before 9103. This makes a the first "Balance" and c the
        // second.
        return {Add(m, 9101, "Mix", "Balance", a), Add(m, 9102, "Out", "Level", b), Add(m, 9103, "Mix", "Balance", c),
                Add(m, 9104, nullptr, "Plain", d)};
    }
    int Save(Model& m, const std::string& path) {
        return save_settings_file(m.GetParSet(), path.c_str(), ID_SAVE_TOTALINI, 0, 1, -1);
    }
    int Load(Model& m, const std::string& path) {
        return LoadKzs(m.GetParSet(), 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1);
    }
    // Must stay declared before path, whose initializer calls dir.file: members are initialized in
    // the order of their declaration.
    TempDir dir;
    std::string path = dir.file("settings.kzs");
};

TEST_F(SettingsFileTest, WritesEachTitleOnceAtItsFirstItem) {
    Model m;
    Declare(m);
    ASSERT_EQ(Save(m, path), kSaveDone);
    // The items come as Mix, Out, Mix, untitled, yet [Mix] has one header: the line of c joins
    // that of a, ahead of [Out]. The untitled item goes under [Settings], and [Preset info] leads
    // the file though no item here names it.
    EXPECT_EQ(read_file(path), "[Preset info]\n[Mix]\nBalance=a\nBalance=c\n[Out]\nLevel=b\n[Settings]\nPlain=d\n");
}

struct LoadCase {
    const char* name;
    const char* file;
    const char *a, *b, *c, *d;  // the texts after loading over "a" "b" "c" "d"
};

TEST_F(SettingsFileTest, ReadsByTitleAndKey) {
    // The two cases on a misplaced key differ: "Level" under [Settings] still reaches b, whose
    // title is "Out", while "Balance" under [Out] reaches no item. So [Settings] stands in for a
    // missing title, and another title does not.
    const LoadCase cases[] = {
        {"the n-th line goes to the n-th item", "[Mix]\nBalance=x\nBalance=y\n", "x", "b", "y", "d"},
        {"a single line goes to the first item", "[Mix]\nBalance=x\n", "x", "b", "c", "d"},
        {"repeated sections merge", "[Mix]\nBalance=x\n[Out]\nLevel=l\n[Mix]\nBalance=y\n", "x", "l", "y", "d"},
        {"a key in another section is not read", "[Out]\nBalance=z\n[Mix]\nLevel=z\n", "a", "b", "c", "d"},
        {"untitled items read their own section", "[Settings]\nPlain=p\n", "a", "b", "c", "p"},
        {"files of earlier versions: one section", "[Settings]\nLevel=l\n", "a", "l", "c", "d"},
        {"continuation lines and CR LF", "[Out]\r\nLevel=one\r\n\ttwo\r\n", "a", "one\ntwo", "c", "d"},
        {"values with equals signs and outer blanks", "[Out]\nLevel= x=y \n", "a", " x=y ", "c", "d"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case puts the start texts back, so an expected "a" or "d" proves
        // that this load left the item alone.
        Model m;
        const Items items = Declare(m);
        write_file(path, c.file);
        ASSERT_EQ(Load(m, path), kLoadDone);
        EXPECT_STREQ(items.a->GetText(0), c.a);
        EXPECT_STREQ(items.b->GetText(0), c.b);
        EXPECT_STREQ(items.c->GetText(0), c.c);
        EXPECT_STREQ(items.d->GetText(0), c.d);
    }
}

TEST_F(SettingsFileTest, RoundTripIsExactAndTheRewriteByteIdentical) {
    Model first;
    Declare(first, "left", "line 1\nline 2", " = % [x] ", "");
    ASSERT_EQ(Save(first, path), kSaveDone);
    const std::string text = read_file(path);

    Model second;
    // Starting from "0" makes a skipped item visible, above all d: its saved text is empty, and
    // the load must put "" in place of "0".
    const Items items = Declare(second, "0", "0", "0", "0");
    ASSERT_EQ(Load(second, path), kLoadDone);
    EXPECT_STREQ(items.a->GetText(0), "left");
    EXPECT_STREQ(items.b->GetText(0), "line 1\nline 2");
    EXPECT_STREQ(items.c->GetText(0), " = % [x] ");
    EXPECT_STREQ(items.d->GetText(0), "");
    const std::string again = dir.file("again.kzs");
    // Saved under a new name, because a save over an existing file carries over lines from it;
    // here the bytes can come from the second model alone.
    ASSERT_EQ(Save(second, again), kSaveDone);
    EXPECT_EQ(read_file(again), text);
}

TEST_F(SettingsFileTest, RewriteKeepsLinesNoItemOwns) {
    Model m;
    Declare(m);
    write_file(path, "[Preset info]\n[Orlavex]\nWebserverPort=8080\n[Mix]\nBalance=old\nExtra=1\nBalance=old2\n");
    ASSERT_EQ(Save(m, path), kSaveDone);
    // The two old "Balance" lines take the texts of a and c and end up side by side, with "Extra"
    // behind them although it stood between them. [Orlavex] has no item and moves behind the
    // sections that have one.
    EXPECT_EQ(read_file(path),
              "[Preset info]\n[Mix]\nBalance=a\nBalance=c\nExtra=1\n[Out]\nLevel=b\n[Settings]\nPlain=d\n"
              "[Orlavex]\nWebserverPort=8080\n");
    EXPECT_EQ(read_file(path + ".bak"),
              "[Preset info]\n[Orlavex]\nWebserverPort=8080\n[Mix]\nBalance=old\nExtra=1\nBalance=old2\n");
}

TEST_F(SettingsFileTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    Model m;
    Declare(m);
    write_file(path, "[Out]\nLevel=old\n");
    // A folder occupies the name the new content is written under, so the save fails before the
    // old file is replaced.
    ASSERT_EQ(::mkdir((path + ".NEW").c_str(), 0755), 0);
    EXPECT_EQ(Save(m, path), kSaveFailed);
    EXPECT_EQ(read_file(path), "[Out]\nLevel=old\n");
}

// What is at the path and is no settings file is the operator's: a save leaves it byte for byte
// (and makes no backup of it), however often it is tried.
TEST_F(SettingsFileTest, ASaveNeverReplacesWhatIsNoSettingsFile) {
    Model m;
    Declare(m);
    std::string random(2048, '\0');
    unsigned x = 777;
    // The fixed start value gives the same bytes in each run, so a failure can be repeated; the
    // unsigned product wraps around, which is well defined.
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    for (const std::string& content : {random, std::string("plain words, no setting\n")}) {
        write_file(path, content);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(Save(m, path), kSaveFailed);
        EXPECT_EQ(read_file(path), content);
        struct stat st {};
        EXPECT_NE(::stat((path + ".bak").c_str(), &st), 0);
        EXPECT_EQ(Load(m, path), kLoadFailed) << "nothing of it is read";
    }
}

TEST_F(SettingsFileTest, MissingFileFailsToLoadAndChangesNothing) {
    Model m;
    const Items items = Declare(m);
    EXPECT_EQ(Load(m, dir.file("absent.kzs")), kLoadFailed);
    EXPECT_STREQ(items.b->GetText(0), "b");
}

}  // namespace
