// The text form of settings files: reading, writing and the safe replacement of a file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "settings/files/settings_map.h"
#include "support/test_support.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

struct Expect {
    const char* section;
    const char* key;
    size_t nth;
    const char* value;  // nullptr: no such line
};

struct ReaderCase {
    const char* name;
    const char* text;
    std::vector<Expect> expects;
};

TEST(SettingsMapReader, Cases) {
    const ReaderCase cases[] = {
        {"n-th duplicate stays n-th",
         "[Mix]\nBalance=1\nOther=x\nBalance=2\n",
         {{"Mix", "Balance", 0, "1"}, {"Mix", "Balance", 1, "2"}, {"Mix", "Balance", 2, nullptr}}},
        {"repeated section merges",
         "[Common]\nA=1\n[Other]\nB=2\n[Common]\nC=3\nA=4\n",
         {{"Common", "A", 0, "1"}, {"Common", "C", 0, "3"}, {"Common", "A", 1, "4"}, {"Other", "B", 0, "2"}}},
        {"continuation lines join with LF",
         "[Text]\nList=one\n\ttwo\n\t\n\t three\nNext=n\n",
         {{"Text", "List", 0, "one\ntwo\n\n three"}, {"Text", "Next", 0, "n"}}},
        {"CR LF reads as LF",
         "[A]\r\nK=v\r\nL=w\r\n\tx\r\n",
         {{"A", "K", 0, "v"}, {"A", "L", 0, "w\nx"}}},
        {"value split at the first equals sign, outer blanks kept",
         "[A]\nK= a=b \nE=\n",
         {{"A", "K", 0, " a=b "}, {"A", "E", 0, ""}}},
        {"a nine-decimal float text is kept as written",
         "[A]\nGain=0.000000001\n",
         {{"A", "Gain", 0, "0.000000001"}}},
        {"lines before any section and stray lines",
         "Top=1\nno equals sign\n\n[B]\nUnknownKey=kept\n",
         {{"", "Top", 0, "1"}, {"B", "UnknownKey", 0, "kept"}, {"B", "no equals sign", 0, nullptr}}},
        {"a TAB line without a line above is dropped",
         "\tstray\n[A]\nK=v\n",
         {{"A", "K", 0, "v"}}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsMap map = SettingsMap::Parse(c.text);
        for (const Expect& e : c.expects) {
            SCOPED_TRACE(std::string(e.section) + "/" + e.key + "#" + std::to_string(e.nth));
            const std::string* v = map.Find(e.section, e.key, e.nth);
            if (!e.value) {
                EXPECT_EQ(v, nullptr);
            } else {
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(*v, e.value);
            }
        }
    }
}

TEST(SettingsMapReader, MergedSectionKeepsFirstPositionAndLineOrder) {
    const SettingsMap map = SettingsMap::Parse("[Common]\nA=1\n[Other]\nB=2\n[Common]\nC=3\n");
    ASSERT_EQ(map.Sections().size(), 2u);
    EXPECT_EQ(map.Sections()[0].name, "Common");
    ASSERT_EQ(map.Sections()[0].lines.size(), 2u);
    EXPECT_EQ(map.Sections()[0].lines[1].key, "C");
    EXPECT_EQ(map.Format(), "[Common]\nA=1\nC=3\n[Other]\nB=2\n");
}

TEST(SettingsMapWriter, LineBreaksBecomeContinuationLinesAndReadBack) {
    SettingsMap map;
    map.Add("Preset info", "Name", "x");
    map.Add("RDS", "Script", "line 1\r\nline 2\rline 3\n\nend");
    map.Add("RDS", "Plain", " a=b [c] %d ");
    const std::string text = map.Format();
    EXPECT_EQ(text,
              "[Preset info]\nName=x\n[RDS]\nScript=line 1\n\tline 2\n\tline 3\n\t\n\tend\nPlain= a=b [c] %d \n");
    const SettingsMap back = SettingsMap::Parse(text);
    ASSERT_NE(back.Find("RDS", "Script"), nullptr);
    EXPECT_EQ(*back.Find("RDS", "Script"), "line 1\nline 2\nline 3\n\nend");
    EXPECT_EQ(*back.Find("RDS", "Plain"), " a=b [c] %d ");
    EXPECT_EQ(back.Format(), text);
}

TEST(SettingsMapWriter, NamelessSectionComesFirstWithoutHeader) {
    SettingsMap map;
    map.Add("B", "K", "1");
    map.Add("", "Top", "2");
    EXPECT_EQ(map.Format(), "Top=2\n[B]\nK=1\n");
}

TEST(SafeFileWrite, ReplacesAndKeepsBackup) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    ASSERT_TRUE(write_file_safely(path, "first\n", true));
    EXPECT_EQ(read_file(path), "first\n");
    ASSERT_TRUE(write_file_safely(path, "second\n", true));
    EXPECT_EQ(read_file(path), "second\n");
    EXPECT_EQ(read_file(path + ".bak"), "first\n");
    struct stat st {};
    EXPECT_NE(::stat((path + ".NEW").c_str(), &st), 0);
}

TEST(SafeFileWrite, FailedCreateKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    write_file(path, "old\n");
    // The new file's name is taken by a folder: it cannot be created.
    ASSERT_EQ(::mkdir((path + ".NEW").c_str(), 0755), 0);
    EXPECT_FALSE(write_file_safely(path, "new\n", true));
    EXPECT_EQ(read_file(path), "old\n");
}

TEST(SafeFileWrite, FailedRenameKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.file("target");
    // The path names a folder that holds a file: no file can be renamed over it.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    write_file(path + "/inside", "old\n");
    EXPECT_FALSE(write_file_safely(path, "new\n", false));
    EXPECT_EQ(read_file(path + "/inside"), "old\n");
    struct stat st {};
    EXPECT_NE(::stat((path + ".NEW").c_str(), &st), 0);
}

TEST(SafeFileWrite, ReadOnlyFolderFailsAndKeepsOldFile) {
    TempDir dir;
    const std::string sub = dir.file("ro");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/s.kzs";
    write_file(path, "old\n");
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    const std::string probe = sub + "/probe";
    FILE* f = std::fopen(probe.c_str(), "w");
    if (f) {
        std::fclose(f);
        std::remove(probe.c_str());
        ::chmod(sub.c_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    EXPECT_FALSE(write_file_safely(path, "new\n", true));
    EXPECT_EQ(read_file(path), "old\n");
    ::chmod(sub.c_str(), 0755);
}

}  // namespace
