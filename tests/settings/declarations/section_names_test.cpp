// The section-name records: their order and names, the titles items are written under, and
// records with one title sharing a file section.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "params/p_float.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "settings/declarations/section_names.h"
#include "settings/files/settings_file.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"

namespace {

// One expected record: its position and its one or two names. A null second name stands for a
// record of one name, which the test turns into three expectations: a count of 1, an empty second
// text and the first name as title.
struct RecordCase {
    int index;
    const char* first;
    const char* second;  // null: none
};

// GoogleTest finds this overload by argument type, so a failed case is named by its record index
// instead of being dumped as bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << "record " << c.index; }

class SectionNameRecord : public testing::TestWithParam<RecordCase> {};

// Checks the lookup both ways, from index to names and from names back to index. The way back
// needs both names: records 25 and 26 share "Direct soundcard access" and differ only in the
// second name.
TEST_P(SectionNameRecord, HasItsNamesAtItsPlace) {
    const RecordCase& c = GetParam();
    const ParamNames& r = section_names(c.index);
    EXPECT_STREQ(r.names[0], c.first);
    // A missing second name is stored as an empty text, while the search further down takes null
    // for it.
    EXPECT_STREQ(r.names[1], c.second ? c.second : "");
    EXPECT_EQ(r.count, c.second ? 2 : 1);
    // The title is the second name where there is one: record 29 gives "Common", record 28 gives
    // "FM Transmitter".
    EXPECT_STREQ(section_title(c.index), c.second ? c.second : c.first);
    EXPECT_EQ(find_section_names(c.first, c.second), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Order, SectionNameRecord,
    testing::Values(RecordCase{0, "User rights", nullptr}, RecordCase{5, "Soundcard - Input", nullptr},
                    RecordCase{19, "Streaming/DAB/HD", "Lossy compression output optimization"},
                    RecordCase{20, "BrastelZQV Configuration", "Orlavex Configuration"},
                    RecordCase{22, "Global processing settings", "Common"},
                    RecordCase{25, "Direct soundcard access", "FM Transmitter"},
                    RecordCase{26, "Direct soundcard access", nullptr}, RecordCase{28, "FM Transmitter", nullptr},
                    RecordCase{29, "FM Transmitter", "Common"}, RecordCase{33, "FM Transmitter", "BS412"},
                    RecordCase{53, "Multiband Compressor 1", "Multiband Compressor 3"},
                    RecordCase{64, "Bassharlundzer", nullptr}, RecordCase{67, "Clipper", "Common"},
                    RecordCase{85, "Preset info", nullptr}, RecordCase{86, "Recent presets", nullptr}));

// Counts how many records are written under each title. "Common" and "BS412" account for two extra
// records each; with one extra for each of the other three shared titles, 80 titles make the 87
// records of the test's name.
TEST(SectionNames, EightySevenRecordsUnderEightyTitles) {
    std::map<std::string, int> titles;
    for (int i = 0; i < kSectionNameCount; ++i) {
        ASSERT_GT(std::string(section_names(i).names[0]).size(), 0u) << i;
        ++titles[section_title(i)];
    }
    EXPECT_EQ(titles.size(), 80u);
    std::set<std::string> shared;
    for (const auto& [title, uses] : titles)
        if (uses > 1) shared.insert(title);
    // "Direct soundcard access" and "Clipper" are shared first names only: their records
    // with a second name are written under that one.
    EXPECT_EQ(shared, (std::set<std::string>{"FM Transmitter", "Common", "BS412", "Singleband Compressor",
                                              "Lossy compression output optimization"}));
    // operator[] adds an entry for a title it lacks, so these lookups come after the size and the
    // shared set are checked.
    EXPECT_EQ(titles["Common"], 3);
    EXPECT_EQ(titles["BS412"], 3);
    EXPECT_THROW(section_names(kSectionNameCount), std::out_of_range);
    EXPECT_THROW(section_names(-1), std::out_of_range);
}

TEST(SectionNames, TheBassHarmonicsSectionHasOneText) {
    EXPECT_GE(find_section_names("Bassharlundzer", nullptr), 0);
    // A search without a match returns -1, which is no valid index, so callers must test the
    // result before using it.
    EXPECT_EQ(find_section_names("Basstolvenzer", nullptr), -1);
    // A known first name with an unknown second one does not fall back to the record that has the
    // first name alone.
    EXPECT_EQ(find_section_names("FM Transmitter", "Nothing"), -1);
    EXPECT_EQ(find_section_names("Global processing settings", nullptr), -1) << "the second name is part of the record";
}

// Items declared under "FM Transmitter" / "Common" and "Global processing settings" / "Common"
// both read their lines from one "[Common]" section; an item of the same key under the
// record "FM Transmitter" keeps to its own section.
TEST(SectionNames, RecordsWithOneTitleShareOneFileSection) {
    Model model;
    ParSet* set = model.GetParSet();
    // Makes a float item under the given record and appends it: the index passed to AddParam is
    // the number of items before the call. Own then hands the new item to the set.
    auto declare = [&](int32_t id, int record, const char* key) {
        ParamKey k;
        make_param_key(k, key, nullptr);
        ParamNames longNames;
        make_param_names(longNames, key, nullptr);
        ParamLabels labels;
        make_param_labels_cleared(labels, "%.1f", nullptr, nullptr, nullptr);
        auto* p = new PFloat(&model, set->TextPool(), id, TYPE_FLOAT, 1, -10.0f, 10.0f, 0.1f, 0.0f, 1.0f, 1.0f, k,
                             section_names(record), longNames, labels, false, false);
        set->AddParam(p, static_cast<int>(set->Params().size()));
        set->Own(p);
        return p;
    };
    const int fmCommon = find_section_names("FM Transmitter", "Common");
    const int globalCommon = find_section_names("Global processing settings", "Common");
    const int fm = find_section_names("FM Transmitter", nullptr);
    // A failed search would pass -1 to section_names, which throws, so the test stops here first.
    ASSERT_GE(fmCommon, 0);
    ASSERT_GE(globalCommon, 0);
    ASSERT_GE(fm, 0);
    // Two items have the key "Level", so only their section can tell their lines apart.
    PFloat* fmLevel = declare(100, fm, "Level");
    PFloat* commonLevel = declare(101, fmCommon, "Level");
    PFloat* globalGain = declare(102, globalCommon, "Gain");
    EXPECT_STREQ(commonLevel->GetAltName(), "Common");
    EXPECT_STREQ(globalGain->GetAltName(), "Common");
    EXPECT_STREQ(fmLevel->GetAltName(), "FM Transmitter");

    testsupport::TempDir dir;
    const std::string path = dir.path() + "/shared.kzs";
    // The file has no "Global processing settings" section: Gain is found only if its item reads
    // "[Common]". The three values differ, so a line taken by the wrong item shows.
    testsupport::write_file(path, "[Preset info]\n[FM Transmitter]\nLevel=1.5\n[Common]\nLevel=2.5\nGain=-3.5\n");
    ASSERT_EQ(LoadKzs(set, 0, path.c_str(), ID_SAVE_TOTALINI, TwoByteFlags{}, -1), kLoadDone);
    EXPECT_FLOAT_EQ(fmLevel->value.load(), 1.5f);
    EXPECT_FLOAT_EQ(commonLevel->value.load(), 2.5f);
    EXPECT_FLOAT_EQ(globalGain->value.load(), -3.5f);
}

}  // namespace
