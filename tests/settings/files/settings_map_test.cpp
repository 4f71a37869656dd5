// The text form of settings files: reading, writing and the safe replacement of a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "settings/files/settings_map.h"
#include "support/test_support.h"

using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Checks the text form of settings files and the replacement of a file on disk. Reader tests give
// text to SettingsMap::Parse, or a path to SettingsMap::ReadFile, and look at the lines and states
// that result; writer tests fill a map with Add and compare what Format returns. A lookup with
// Find also leaves a mark on the map, which UnplacedLines later uses to tell which lines were
// taken. The SafeFileWrite tests use no map: they call write_file_safely and inspect the path and
// its ".NEW", ".bak" and ".bak2" neighbours.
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

// Occurrences count from 0 and run on through a repeated section: the "A=4" in the second [Common]
// is number 1 of "A". A continuation line loses one TAB and no more, so "\t three" adds " three"
// and a lone TAB adds an empty line.
TEST(SettingsMapReader, Cases) {
    // Whether outer blanks belong to the value hangs on the character before the first equals
    // sign. With a blank there, as in "Enabled = 1" or "Wide\t=\t3 ", the line counts as
    // hand-spaced and gives "1" and "3"; without one, as in "K= a=b ", the value stays " a=b ".
    // Format writes the second form, so values with outer blanks survive a save.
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
        // Files edited by hand.
        {"a UTF-8 byte-order mark before the first section",
         "\xEF\xBB\xBF[Phase Rotator]\nEnabled=1\n",
         {{"Phase Rotator", "Enabled", 0, "1"}}},
        {"blanks around the equals sign and at the ends of a line",
         "[A]\nEnabled = 1\n  Indented=2\nWide\t=\t3 \n",
         {{"A", "Enabled", 0, "1"}, {"A", "Indented", 0, "2"}, {"A", "Wide", 0, "3"}}},
        {"blanks inside the brackets of a section and around it",
         "[ Singleband Compressor 2 ]\nK=v\n  [Other]  \nL=w\n",
         {{"Singleband Compressor 2", "K", 0, "v"}, {"Other", "L", 0, "w"}}},
        {"a section without its closing bracket is still a section",
         "[Broken\nK=v\n",
         {{"Broken", "K", 0, "v"}}},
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
                // ASSERT leaves the test on a null pointer, which the next check would otherwise
                // dereference.
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(*v, e.value);
            }
        }
    }
}

// The lines no reader took are listed for the operator, each once with its line number, in file
// order: lines that are no setting, keys nothing reads, and repeats of a key beyond the one read.
TEST(SettingsMapReader, LinesNoReaderTookAreListedWithTheirNumbers) {
    // The map is const, yet Find and MarkKnown change what UnplacedLines reports, so the order of
    // the calls below matters. The byte-order mark and the empty line do not disturb the
    // numbering.
    const SettingsMap map = SettingsMap::Parse(
        "\xEF\xBB\xBF[Phase Rotator]\n"  // 1
        "Enabled=1\n"                    // 2
        "no equals sign\n"               // 3
        "Enabled=0\n"                    // 4
        "\n"                             // 5
        "[common]\n"                     // 6
        "Gain=3\n"                       // 7
        "=orphan\n"                      // 8
        "[Open\n");                      // 9
    // Takes the second line alone. The fourth repeats its key in the same section, so it stays
    // untaken and is reported together with the number of the line that was used.
    ASSERT_NE(map.Find("Phase Rotator", "Enabled"), nullptr);
    // The empty line and the two complete headers are not reported. "Gain=3" is well formed and is
    // listed just because nothing has asked for it yet.
    const std::vector<std::string> expected = {
        "line 3 is not a setting line: no equals sign",
        "line 4: a second \"Enabled\" in [Phase Rotator]; line 2 is used",
        "line 7: \"Gain\" in [common] is no setting of this program",
        "line 8 is not a setting line: =orphan",
        "line 9 has no closing ']': [Open",
    };
    EXPECT_EQ(map.UnplacedLines(), expected);
    // A reader that knows the lines without reading them now (another scope) takes them too.
    map.MarkKnown("common", "Gain", 1);
    // Marking "Gain" removes its entry and no other: five messages become four.
    EXPECT_EQ(map.UnplacedLines().size(), expected.size() - 1);
}

// How a file at the settings path is found: only a regular file of settings text is read; a
// folder, a device or bytes that are no text are told apart from a file that is not there.
TEST(SettingsMapReader, FileStates) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;  // written as the file; "<folder>" makes a folder, "<none>" nothing
        SettingsFileState state;
    };
    std::string random(4096, '\0');
    unsigned x = 12345;
    // The byte comes from bits 16 to 23 of each step, since the lowest bits of such a generator
    // repeat after very short periods and would give less varied data.
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    // One setting line is enough to make a text settings: "K=v" followed by "stray" is Read, while
    // "just words" is NotText. An empty file has no such line either and still counts as Read.
    const Case cases[] = {
        {"absent", "<none>", SettingsFileState::Absent},
        {"a folder", "<folder>", SettingsFileState::NotAFile},
        {"random bytes", random, SettingsFileState::NotText},
        {"text without one setting line", "just words\nand more\n", SettingsFileState::NotText},
        {"empty", "", SettingsFileState::Read},
        {"settings", "[A]\nK=v\n", SettingsFileState::Read},
        {"settings with a stray line", "[A]\nK=v\nstray\n", SettingsFileState::Read},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case a path of its own, so the folder made by one case cannot
        // stand in the way of the file of the next.
        const std::string path = dir.file("case" + std::to_string(n++));
        if (c.content == "<folder>")
            ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        else if (c.content != "<none>")
            write_file(path, c.content);
        SettingsMap map;
        // Put in beforehand to show that a failed read empties the map: if ReadFile merely
        // returned early, "stale" would still be there and the check on Sections would fail.
        map.Add("stale", "K", "v");
        EXPECT_EQ(SettingsMap::ReadFile(path, map, nullptr), c.state);
        if (c.state != SettingsFileState::Read) {
            EXPECT_TRUE(map.Sections().empty()) << "nothing of it is taken";
        }
    }
    // The device exists and can be opened, so this tells a check of the file type from a check of
    // mere presence. The temporary map lives until the end of the full expression and thus
    // outlasts the call.
    EXPECT_EQ(SettingsMap::ReadFile("/dev/null", *std::make_unique<SettingsMap>(), nullptr), SettingsFileState::NotAFile);
}

TEST(SettingsMapReader, AFileWithoutReadPermissionIsUnreadable) {
    TempDir dir;
    const std::string path = dir.file("locked.kzs");
    write_file(path, "[A]\nK=v\n");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Mode 0 does not stop a privileged user such as root; the open succeeds then, and the state
    // under test cannot be produced.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        GTEST_SKIP() << "this user reads files without read permission";
    }
    SettingsMap map;
    std::string why;
    EXPECT_EQ(SettingsMap::ReadFile(path, map, &why), SettingsFileState::Unreadable);
    EXPECT_FALSE(why.empty());
}

TEST(SettingsMapReader, MergedSectionKeepsFirstPositionAndLineOrder) {
    const SettingsMap map = SettingsMap::Parse("[Common]\nA=1\n[Other]\nB=2\n[Common]\nC=3\n");
    ASSERT_EQ(map.Sections().size(), 2u);
    EXPECT_EQ(map.Sections()[0].name, "Common");
    ASSERT_EQ(map.Sections()[0].lines.size(), 2u);
    EXPECT_EQ(map.Sections()[0].lines[1].key, "C");
    // Format writes the merged form, not the input: "C=3" moves up behind "A=1", ahead of [Other],
    // and the second [Common] header is gone.
    EXPECT_EQ(map.Format(), "[Common]\nA=1\nC=3\n[Other]\nB=2\n");
}

TEST(SettingsMapWriter, LineBreaksBecomeContinuationLinesAndReadBack) {
    SettingsMap map;
    map.Add("Preset info", "Name", "x");
    // Holds CR LF, a lone CR and a lone LF; each counts as one break, CR LF included. The double
    // LF leaves an empty line, which is written as a lone TAB so that it still reads as part of
    // the value.
    map.Add("RDS", "Script", "line 1\r\nline 2\rline 3\n\nend");
    map.Add("RDS", "Plain", " a=b [c] %d ");
    const std::string text = map.Format();
    EXPECT_EQ(text,
              "[Preset info]\nName=x\n[RDS]\nScript=line 1\n\tline 2\n\tline 3\n\t\n\tend\nPlain= a=b [c] %d \n");
    const SettingsMap back = SettingsMap::Parse(text);
    ASSERT_NE(back.Find("RDS", "Script"), nullptr);
    EXPECT_EQ(*back.Find("RDS", "Script"), "line 1\nline 2\nline 3\n\nend");
    EXPECT_EQ(*back.Find("RDS", "Plain"), " a=b [c] %d ");
    // The kinds of break are levelled to LF by the first Format, so from there on writing and
    // reading must reproduce the text exactly.
    EXPECT_EQ(back.Format(), text);
}

TEST(SettingsMapWriter, NamelessSectionComesFirstWithoutHeader) {
    SettingsMap map;
    map.Add("B", "K", "1");
    map.Add("", "Top", "2");
    // "Top" was added last but has to lead: a line without a header placed after [B] would be read
    // back as part of [B].
    EXPECT_EQ(map.Format(), "Top=2\n[B]\nK=1\n");
}

TEST(SafeFileWrite, ReplacesAndKeepsBackup) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    // Asks for a backup while nothing is at the path yet; the missing old file must not make the
    // first save fail.
    ASSERT_TRUE(write_file_safely(path, "first\n", true));
    EXPECT_EQ(read_file(path), "first\n");
    ASSERT_TRUE(write_file_safely(path, "second\n", true));
    EXPECT_EQ(read_file(path), "second\n");
    EXPECT_EQ(read_file(path + ".bak"), "first\n");
    struct stat st {};
    EXPECT_NE(::stat((path + ".NEW").c_str(), &st), 0);
}

// Each save keeps the two generations before it; a save of what the file already holds
// changes nothing, so the backups are never two copies of one generation.
TEST(SafeFileWrite, KeepsTwoGenerationsAndLeavesAnUnchangedFileAlone) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    // After the third text the file holds "third", the backups "second" and "first". If the
    // repeated "third" shifted them again, ".bak" would hold "third", ".bak2" would hold "second",
    // and "first" would be lost.
    for (const char* text : {"first\n", "second\n", "third\n", "third\n"}) ASSERT_TRUE(write_file_safely(path, text, true));
    EXPECT_EQ(read_file(path), "third\n");
    EXPECT_EQ(read_file(path + ".bak"), "second\n");
    EXPECT_EQ(read_file(path + ".bak2"), "first\n");
}

// A folder at the path is the operator's: never moved to the backup nor replaced, however often
// a save is tried.
TEST(SafeFileWrite, AFolderAtThePathStaysWhereItIs) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    // The second try matters: had the first one moved the folder away before failing, the path
    // would be free and this call would succeed.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(write_file_safely(path, "new\n", true));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(::stat((path + ".bak").c_str(), &st), 0);
    EXPECT_NE(::stat((path + ".NEW").c_str(), &st), 0);
}

TEST(SafeFileWrite, FailedCreateKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.file("s.kzs");
    write_file(path, "old\n");
    // The new file's name is taken by a folder: it cannot be created.
    ASSERT_EQ(::mkdir((path + ".NEW").c_str(), 0755), 0);
    EXPECT_FALSE(write_file_safely(path, "new\n", true));
    // The old content must be at the path itself, not just in a backup, so creating the new file
    // has to come before any move of the old one.
    EXPECT_EQ(read_file(path), "old\n");
}

TEST(SafeFileWrite, FailedRenameKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.file("target");
    // The path names a folder that holds a file: no file can be renamed over it.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    write_file(path + "/inside", "old\n");
    // No backup is asked for, unlike in the folder test above, so the refusal must not depend on
    // the backup step.
    EXPECT_FALSE(write_file_safely(path, "new\n", false));
    EXPECT_EQ(read_file(path + "/inside"), "old\n");
    struct stat st {};
    // A failed write also has to clear away its half of the work, the new file beside the path.
    EXPECT_NE(::stat((path + ".NEW").c_str(), &st), 0);
}

TEST(SafeFileWrite, ReadOnlyFolderFailsAndKeepsOldFile) {
    TempDir dir;
    const std::string sub = dir.file("ro");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/s.kzs";
    write_file(path, "old\n");
    // Mode 0555 forbids creating, renaming and removing names in the folder but not writing into
    // s.kzs, whose own mode is unchanged. A writer that opened the old file in place would succeed
    // here and destroy "old".
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    const std::string probe = sub + "/probe";
    // Tries the folder's mode with a throwaway file, because a privileged user can create files in
    // it regardless.
    FILE* f = std::fopen(probe.c_str(), "w");
    if (f) {
        std::fclose(f);
        std::remove(probe.c_str());
        ::chmod(sub.c_str(), 0755);
        GTEST_SKIP() << "this user writes into read-only folders";
    }
    // EXPECT, not ASSERT, so that a failure still reaches the chmod at the end; without write
    // permission on the folder an ordinary user cannot delete what is in it.
    EXPECT_FALSE(write_file_safely(path, "new\n", true));
    EXPECT_EQ(read_file(path), "old\n");
    ::chmod(sub.c_str(), 0755);
}

}  // namespace
