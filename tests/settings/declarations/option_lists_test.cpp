// The fixed option lists: their counts and rows against a second transcription of the list
// tables, the read and write rules through real enumeration parameters, and the lists that
// are switched at run time.
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <set>
#include <string>

#include "params/p_enum.h"
#include "params/param_ids.h"
#include "settings/declarations/option_lists.h"
#include "settings/declarations/section_rows.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// One expected row of a fixed list. Text is compared with the option's name, which goes into
// settings files, and label with its caption, which is shown to the user. Index counts from zero
// and is two thirds of count rounded down, so a list of 351 rows is checked at row 234. Value is
// what the parameter holds and need not equal index: row 234 of list 18 holds 233.
struct ListRow {
    int list;
    int count;
    int index;  // the spot row checked
    int32_t value;
    const char* text;
    const char* label;
};

// One spot row per list, about two thirds down, with the list's length. Transcribed from the
// list tables and rules separately from the generator of option_lists.def.
const ListRow kRows[] = {
    {1, 5, 3, 384, "384", "384 kbit/s"},
    {2, 12, 8, 640, "640", "640 kbit/s (Version 4+)"},
    {3, 14, 9, 576, "576", "576 kbit/s, compatible with non-Quillex+ decoders"},
    {4, 15, 10, 576, "576", "576 kbit/s"},
    {5, 17, 11, 8, "-78 dB", "-78 dB (13 bits)"},
    {6, 4, 2, 2, "3", "3"},
    {9, 7, 4, 2, "/dev/ttyUSB2", "/dev/ttyUSB2"},
    {10, 11, 7, 57600, "57600", "57600"},
    {11, 7, 4, 5, "5", "5"},
    {12, 3, 2, 3, "3", "3"},
    {13, 12, 8, 7, "13587.0 Hz Bessel null", "13587.0 Hz Bessel null"},
    {14, 2, 1, 2, "B multiple", "B"},
    {15, 31, 20, 21, "21", "21"},
    {16, 24, 16, 16, "16", "16"},
    {17, 60, 40, 40, "40", "40"},
    {18, 351, 234, 233, "558", "558"},
    {19, 351, 234, 233, "560", "560"},
    {20, 32, 21, 21, "21", "Phone In"},
    {21, 32, 21, 21, "21", "Personality"},
    {22, 256, 170, 170, "170", "170"},
    {23, 2, 1, 1, "Glitch", "Glitch"},
    {25, 6, 4, 11, "2048", "2048 samples"},
    {26, 2, 1, 8, "256", "256 samples"},
    {27, 4, 2, 3, "3", "Medium-High"},
    {28, 4, 2, 3, "3", "Either"},
    {29, 5, 3, 1, "0", "Sane maximum"},
    {30, 3, 2, 2, "Always", "Always use oversampling"},
    {31, 3, 2, 2, "No", "Never phase linear"},
    {32, 4, 2, 6, "6", "6"},
    {33, 2, 1, 1, "75", "75 µs"},
    {35, 2, 1, 1, "ASCII", "ASCII"},
    {38, 3, 2, 2, "Moving slopes Composite", "Improved protection (slightly better, higher CPU when using Composite Clipper)"},
    {40, 5, 3, 3, "Mono", "Mono (left + right)"},
    {41, 4, 2, 2, "Right", "Right channel only"},
    {43, 4, 2, 3, "Steep Optimal", "Steep optimal"},
    {44, 4, 2, 2, "FM output", "FM output"},
    {45, 7, 4, 6, "RMS (real RMS white noise compensated)", "  RMS (deprecated, +1.75 dB, white noise matches Averaging)"},
    {46, 7, 4, 6, "RMS (real RMS white noise compensated)", "Peak        (RMS +1.75 dB, white noise matches Averaging in Analog mode)"},
    {47, 5, 3, 3, "Expert", "Expert"},
    {48, 4, 2, 2, "Progressive only for max speed", "Progressive release, but only for maximum speed"},
    {49, 4, 2, 2048, "2048", "2048"},
    {50, 3, 2, 3, "Dynamic", "Adaptive"},
    {51, 2, 1, 2, "AGC 2", "Current AGC"},
    {53, 9, 6, 10, "512", "512 bands"},
    {54, 3, 2, 2, "Yes", "Yes"},
    {55, 6, 4, 4, "Between Multibands", "Between Multibands"},
    {56, 3, 2, 2, "After Multibands", "After Multibands"},
    {57, 3, 2, 2, "4", "4x oversampled"},
    {58, 2, 1, 1, "1", "After Zivirazid"},
    {59, 2, 1, 1, "Between Multibands", "Between Multibands"},
    {60, 3, 2, 2, "After Multibands", "After Multibands"},
    {61, 2, 1, 0, "0", "Before the final clipper"},
    {63, 5, 3, 3, "Before Multiband 2", "Before 2nd Multiband"},
    {64, 2, 1, 2, "After Multibands", "After Multibands"},
    {65, 9, 6, 7, "7", "7"},
    {66, 4, 2, 3, "3", "3"},
    {67, 3, 2, 3, "3", "3"},
    {68, 2, 1, 1, "1", "Use parametric settings"},
    {69, 8, 5, 7, "7", "6"},
    {70, 2, 1, 1, "Before singleband compressor", "Before singleband compressor"},
    {71, 2, 1, 0, "Reduce by specified amount", "Reduce all harmonics by a specified amount"},
    {72, 4, 2, 3, "Low", "Low (33%)"},
    {73, 2, 1, 1, "Plate", "Plate (2D)"},
    {74, 3, 2, 2, "Always", "Always generate top end"},
    {75, 3, 2, 2, "All", "All (best quality)"},
    {81, 3, 2, 1, "1", "On"},
    {82, 3, 2, 2, "BlockSize", "Via BlockSize"},
    {83, 2, 1, 1, "1", "Adjust bass bands relative to top band"},
    {84, 3, 2, 1, "1", "Legacy"},
    {85, 4, 2, 2, "Ultrasoft", "Sine (ultrasoft)"},
    {86, 2, 1, 1, "UDP", "UDP/IP"},
    {87, 5, 3, 3, "External RDS", "External RDS input"},
    {88, 8, 5, 128000, "128000", "128 kHz"},
    {89, 7, 4, 4, "FM_Preemp", "Separately processed pre-emphasized left/right FM output"},
    {90, 5, 3, 5, "FM_Deemp", "Separately processed de-emphasized left/right FM output"},
    {91, 2, 1, 1, "Bottom", "Bottom"},
    {92, 2, 1, 1, "2", "MPX Out 2 (Right)"},
    {93, 4, 2, 3, "Manual", "Set CPU preferences manually"},
};

// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ListRow. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ListRow& r, std::ostream* os) { *os << "list " << r.list; }

class OptionListRows : public testing::TestWithParam<ListRow> {};

// The two ASSERT checks come before the accesses they protect: a number without a list gives a
// null table, and a list that is too short would put the spot row past its end. The EXPECT checks
// let one run report several differences in the same row.
TEST_P(OptionListRows, CountAndSpotRowMatchTheTable) {
    const ListRow& r = GetParam();
    const OptionTable list = option_list(r.list);
    ASSERT_NE(list.options, nullptr);
    EXPECT_EQ(list.count, r.count);
    ASSERT_LT(r.index, list.count);
    const EnumOption& o = list.options[r.index];
    EXPECT_EQ(o.value, r.value);
    EXPECT_EQ(o.name, r.text);
    EXPECT_EQ(o.caption, r.label);
    EXPECT_STRNE(option_list_title(r.list), "");
    // Every fixed record is a plain, labelled entry with unique values.
    std::set<int32_t> values;
    // Values have to be unique because a parameter stores the value and not the row, so a repeated
    // value could not tell two rows apart. Texts carry no such rule: lists 18 and 19 repeat some
    // of them. The insert returns false in its second member when the value was already in the
    // set.
    for (int i = 0; i < list.count; ++i) {
        EXPECT_EQ(list.options[i].level, 0) << i;
        EXPECT_TRUE(list.options[i].selectable) << i;
        EXPECT_EQ(list.options[i].extra, 0) << i;
        EXPECT_TRUE(values.insert(list.options[i].value).second) << "value repeated at row " << i;
    }
}

// Both ends are included and the order of kRows is kept.
std::vector<ListRow> rows_between(int first, int last) {
    std::vector<ListRow> out;
    for (const ListRow& r : kRows)
        if (r.list >= first && r.list <= last) out.push_back(r);
    return out;
}

// Together the four ranges have to cover the lists named in kRows. They leave out 34, which has no
// row there. A row added for list 34, or for a list above 93, would fall into no range and would
// silently not be tested.
INSTANTIATE_TEST_SUITE_P(Lists1To17, OptionListRows, testing::ValuesIn(rows_between(1, 17)));
INSTANTIATE_TEST_SUITE_P(Lists18To33, OptionListRows, testing::ValuesIn(rows_between(18, 33)));
INSTANTIATE_TEST_SUITE_P(Lists35To60, OptionListRows, testing::ValuesIn(rows_between(35, 60)));
INSTANTIATE_TEST_SUITE_P(Lists61To93, OptionListRows, testing::ValuesIn(rows_between(61, 93)));

TEST(OptionLists, NumbersWithoutAListGiveNoOptions) {
    // List 52 is added by hand because it has a test of its own and no row in kRows. A new list
    // without a spot row has to be added here too, or the loop below reports it as unexpected.
    std::set<int> defined = {52};
    for (const ListRow& r : kRows) defined.insert(r.list);
    // The loop runs one number past the last list, so the upper bound check of option_list is
    // exercised as well as the gaps between lists, such as 7, 8 and 24. For those numbers the
    // pointer must be null and the count zero.
    for (int n = 0; n <= kLastOptionList + 1; ++n) {
        const OptionTable list = option_list(n);
        EXPECT_EQ(list.options != nullptr, defined.count(n) == 1) << n;
        EXPECT_EQ(list.count > 0, defined.count(n) == 1) << n;
    }
    EXPECT_EQ(option_list(-1).count, 0);
}

TEST(OptionLists, SkinsAreTheDefaultThenSixNamedByAuthorAndName) {
    const OptionTable skins = option_list(52);
    ASSERT_EQ(skins.count, 7);
    // The values do not follow the row order: row 2 holds 7 and row 3 holds 2. Code that takes a
    // row index for a skin value would therefore pick the wrong skin.
    const int32_t order[] = {0, 1, 7, 2, 3, 4, 8};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(skins.options[i].value, order[i]) << i;
    EXPECT_EQ(skins.options[0].name, "");
    EXPECT_FALSE(skins.options[0].caption.empty());
    for (int i = 1; i < 7; ++i) {
        const std::string& text = skins.options[i].name;
        // The first point separates author and skin name, and the author part is taken without the
        // point. A text with no point stops the test here, since no author length could be derived
        // for the label checks.
        const size_t point = text.find('.');
        ASSERT_NE(point, std::string::npos) << text;
        const std::string author = text.substr(0, point);
        // The cast is needed because islower is undefined for a negative char, which a non-ASCII
        // byte can be where char is signed. Digits, blanks and capitals fail the check.
        for (char c : text) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_' || c == '.') << text;
        // The label starts with the author's name, an apostrophe s and a blank.
        const std::string& label = skins.options[i].caption;
        // The author's length plus three covers the apostrophe, the s and the blank, and the
        // strict comparison leaves at least one character for the skin's name. It also keeps the
        // accesses below inside the label. Only the author's length is used, so the label may
        // spell the name with capitals.
        ASSERT_GT(label.size(), author.size() + 3) << label;
        EXPECT_EQ(label[author.size()], '\'') << label;
        EXPECT_EQ(label.substr(author.size() + 1, 2), "s ") << label;
    }
}

TEST(OptionLists, ShortFormsOfTheTuningFrequencyAndTheDisplaySource) {
    const OptionTable af = option_list(18);
    ASSERT_GE(af.count, kTuningFrequencyOptionCount);
    // The short form ends with the top of the FM band; the long-wave rows follow.
    EXPECT_EQ(af.options[kTuningFrequencyOptionCount - 1].name, "107.9");
    // Values in the FM part count steps of 0.1 MHz from 87.5, so 107.9 has the value (107.9 -
    // 87.5) / 0.1 = 204. The first row after the short form continues with 205.
    EXPECT_EQ(af.options[kTuningFrequencyOptionCount].value, 205);
    EXPECT_EQ(display_sync_option_count(false), 4);
    EXPECT_EQ(display_sync_option_count(true), 2);
}

TEST(OptionLists, AlternativePairsHaveEqualCounts) {
    // Pointers are compared, so the selector has to return the very table of option_list and not
    // an equal copy. False selects lists 18 and 20, true selects 19 and 21.
    for (bool rbds : {false, true}) {
        EXPECT_EQ(alternative_frequency_list(rbds).options, option_list(rbds ? 19 : 18).options);
        EXPECT_EQ(programme_type_list(rbds).options, option_list(rbds ? 21 : 20).options);
    }
    // Equal counts are what makes switching at run time possible. SetOptions receives only the new
    // table and no length, so the parameter goes on using the count it was built with; a shorter
    // partner would be read past its end.
    EXPECT_EQ(alternative_frequency_list(false).count, alternative_frequency_list(true).count);
    EXPECT_EQ(programme_type_list(false).count, programme_type_list(true).count);
    EXPECT_EQ(detection_type_list(2).options, option_list(45).options);
    // Only type 2 selects list 45; the other three types share list 46.
    for (int type : {0, 1, 3}) EXPECT_EQ(detection_type_list(type).options, option_list(46).options) << type;
    EXPECT_EQ(detection_type_list(2).count, detection_type_list(0).count);
}

// ---- through enumeration parameters ----

PEnum* make_enum(Model& model, int list, bool unknownAllowed = false, int32_t value = 0) {
    // Builds an enumeration parameter over a whole fixed list and adds it to the model's set. The
    // returned pointer is for use while the model lives; callers do not delete it.
    ParSet* set = model.GetParSet();
    const OptionTable l = option_list(list);
    ParamKey key;
    ParamNames names, longNames;
    ParamLabels labels;
    make_param_key(key, "Key", nullptr);
    make_param_names(names, "Section", nullptr);
    make_param_names(longNames, "Item", nullptr);
    make_param_labels_cleared(labels, "%s", nullptr, nullptr, nullptr);
    // The identifier is 100 plus the number of parameters present, so two parameters made in one
    // model get different ones, for example 100 and 101 in the round trip test.
    auto* p = new PEnum(&model, set->TextPool(), 100 + static_cast<int32_t>(set->Params().size()), TYPE_ENUM,
                        l.options, unknownAllowed, l.count, 1, value, key, names, longNames, labels, false);
    // The current size as position appends the parameter at the end. Listing it and handing over
    // ownership are two separate calls, and both are needed.
    set->AddParam(p, static_cast<int>(set->Params().size()));
    set->Own(p);
    return p;
}

// One text from a settings file and the value it must give. A text that matches no option is
// expected to give kEnumUnknownValue.
struct ReadCase {
    int list;
    const char* loaded;
    int32_t value;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << "list " << c.list << " \"" << c.loaded << '"'; }

class OptionListRead : public testing::TestWithParam<ReadCase> {};

TEST_P(OptionListRead, LoadedTextGivesTheValue) {
    const ReadCase& c = GetParam();
    Model model;
    PEnum* e = make_enum(model, c.list);
    EXPECT_EQ(e->ParseValueText(0, c.loaded), c.value);
    // For an unknown text only the parsing is checked, not what storing such a setting would do to
    // the parameter.
    if (c.value == kEnumUnknownValue) return;
    // A setting that names an option selects it.
    ASSERT_TRUE(e->SetFromSettingText(0, c.loaded) || e->value.load() == c.value);
    // The condition above also accepts a false return when the parameter already holds the value.
    // That happens for 87.5 in list 18, whose value 0 is also the start value given by make_enum.
    EXPECT_EQ(e->value.load(), c.value);
}

// In list 18 the text 153 stands at the values 205 and 215, and the later one wins. The other
// rules covered are that matching respects case, that leading blanks count while trailing ones do
// not, and that a number in the text is not the value: in list 29 the text 1 gives 4 and the text
// 0 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Rules, OptionListRead,
    testing::Values(ReadCase{18, "153", 215},         // last match wins
                    ReadCase{19, "153", 215}, ReadCase{18, "234", 224}, ReadCase{18, "0", -1},
                    ReadCase{18, "87.5", 0}, ReadCase{18, "107.9", 204}, ReadCase{18, "1602", 349},
                    ReadCase{19, "1720", 349}, ReadCase{19, "1602", kEnumUnknownValue},
                    ReadCase{29, "Pi 4 ", 3},          // trailing blanks go
                    ReadCase{29, "1", 4}, ReadCase{29, "0", 1}, ReadCase{29, " Pi 4", kEnumUnknownValue},
                    ReadCase{29, "pi 4", kEnumUnknownValue}, ReadCase{52, "", 0},
                    ReadCase{88, "44.1 kHz", kEnumUnknownValue},  // labels are not option texts
                    ReadCase{88, "44100", 44100}, ReadCase{45, "Symmetrical RMS", 9},
                    ReadCase{46, "Symmetrical RMS", 9}, ReadCase{63, "Before Multibands", 0},
                    ReadCase{63, "Between Multibands", 1}));

struct WriteCase {
    int list;
    int32_t value;
    const char* written;
    const char* shown;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << "list " << c.list << " value " << c.value; }

class OptionListWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(OptionListWrite, ValueIsWrittenAsTextAndShownAsLabel) {
    const WriteCase& c = GetParam();
    Model model;
    PEnum* e = make_enum(model, c.list, false, c.value);
    // Checked first so that the texts below are known to belong to the wanted option and not to
    // some other value the constructor settled on.
    ASSERT_EQ(e->value.load(), c.value);
    EXPECT_EQ(e->GetSettingValueText(0), c.written);
    EXPECT_EQ(e->GetDisplayText(), c.shown);
}

// List 63 shows why text and label must not be mixed up: value 1 is written as Between Multibands
// but shown as Before Multibands, and that label is also the stored text of value 0. Writing the
// label to a file would load the other placement.
INSTANTIATE_TEST_SUITE_P(Rules, OptionListWrite,
                         testing::Values(WriteCase{63, 1, "Between Multibands", "Before Multibands"},
                                         WriteCase{18, -1, "0", "--.-"}, WriteCase{19, -1, "0", "--.-"},
                                         WriteCase{18, 0, "87.5", "87.5 (unsupported)"},
                                         WriteCase{52, 0, "", "Orlavex"}, WriteCase{21, 9, "9", "Top 40"},
                                         WriteCase{20, 9, "9", "Varied Speech (Varied)"},
                                         WriteCase{29, 3, "Pi 4", "Low (Pi 4)"},
                                         WriteCase{88, 44100, "44100", "44.1 kHz"}));

TEST(OptionListRoundTrip, LongWaveRowsWithRepeatedTextsComeBackAsTheLaterRows) {
    // Values 205 to 214 are written with the texts of 215 to 224 and read back as those
    // (the same frequencies): stored files rely on the last match.
    for (int list : {18, 19}) {
        Model model;
        PEnum* writer = make_enum(model, list, false, 205);
        PEnum* reader = make_enum(model, list, false, 1);
        // The range covers the ten repeated rows and fifteen rows from 215 on, which come back
        // unchanged. So 205 becomes 215 on the first load and stays 215 on later ones, and saving
        // repeatedly does not shift a value further.
        for (int32_t v = 205; v <= 229; ++v) {
            // The second condition is for the first pass, where the writer was built with 205 and
            // SetValue has nothing to change.
            ASSERT_TRUE(writer->SetValue(v) || writer->value.load() == v);
            const std::string text = writer->GetSettingValueText(0);
            reader->SetFromSettingText(0, text.c_str());
            EXPECT_EQ(reader->value.load(), v <= 214 ? v + 10 : v) << "list " << list << " value " << v;
        }
    }
}

TEST(OptionListSwitch, DetectionTypeKeepsItsValueAndCountAcrossTheTwoLists) {
    Model model;
    PEnum* e = make_enum(model, 45);
    ASSERT_TRUE(e->SetFromSettingText(0, "Symmetrical RMS"));
    ASSERT_EQ(e->value.load(), 9);
    // The parameter starts on list 45 and this order moves it to 46, back to 45 and to 46 again,
    // so the switch is tested in both directions.
    for (int type : {0, 2, 1}) {
        e->SetOptions(detection_type_list(type).options);
        EXPECT_EQ(e->value.load(), 9) << type;
        EXPECT_EQ(e->OptionCount(), 7) << type;
        // Value 9 has to sit in row 1 of both lists. The caption is taken from the list now
        // selected, which shows that the display follows the new table while value and count stay
        // as they were.
        EXPECT_EQ(e->GetDisplayText(), detection_type_list(type).options[1].caption) << type;
    }
}

// Lists 20 and 21 give the same number different meanings. The file holds the number 9 in both
// modes, so a stored setting survives a mode change and only the displayed text differs.
TEST(OptionListSwitch, ProgrammeTypeNineIsStoredAlikeAndShownPerMode) {
    Model model;
    PEnum* e = make_enum(model, 20, false, 9);
    EXPECT_EQ(e->GetDisplayText(), "Varied Speech (Varied)");
    e->SetOptions(programme_type_list(true).options);
    EXPECT_EQ(e->value.load(), 9);
    EXPECT_EQ(e->GetDisplayText(), "Top 40");
    EXPECT_EQ(e->GetSettingValueText(0), "9");
    e->SetOptions(programme_type_list(false).options);
    EXPECT_EQ(e->GetSettingValueText(0), "9");
    EXPECT_EQ(e->GetDisplayText(), "Varied Speech (Varied)");
}

}  // namespace

namespace {

// Declaration rows name a fixed list by number; a count takes the list's first entries.
TEST(OptionListDeclaration, RowsPointIntoTheFixedLists) {
    // The first row gives a count and gets only that many entries from the start of list 18. The
    // second gives none and gets list 29 in full, which is five options.
    static const SectionRow rows[] = {
        {.cls = RowClass::Enum, .id = PARAM_FM_RDS_AFB_TUNINGFREQ, .key = "Tuning", .name = "Tuning",
         .labels = {"Tuning|%s"}, .payload = {.optionCount = kTuningFrequencyOptionCount, .optionList = 18},
         .initValue = 204},
        {.cls = RowClass::Enum, .id = PARAM_block_heavy_processing, .key = "Heavy", .name = "Heavy",
         .labels = {"Heavy|%s"}, .payload = {.optionList = 29}, .initValue = 3},
    };
    const SectionTable table{"lists", rows, static_cast<int>(std::size(rows))};
    Model model;
    ParSet& set = *model.GetParSet();
    uint32_t index = 0;
    ParamNames group;
    make_param_names(group, "Section", nullptr);
    set.DeclareSection(table, index, group);
    auto* tuning = static_cast<PEnum*>(set.GetParam(PARAM_FM_RDS_AFB_TUNINGFREQ));
    auto* heavy = static_cast<PEnum*>(set.GetParam(PARAM_block_heavy_processing));
    // Both pointers are checked before use because a row that was not declared has no parameter to
    // find. The static casts above rely on both rows being of class Enum.
    ASSERT_NE(tuning, nullptr);
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(tuning->Options(), option_list(18).options);
    EXPECT_EQ(tuning->OptionCount(), kTuningFrequencyOptionCount);
    EXPECT_EQ(tuning->GetSettingValueText(0), "107.9");
    // The text 153 belongs to the values 205 and 215, both behind 204, the last value of the short
    // form. The full list gives 215 for the same text.
    EXPECT_EQ(tuning->ParseValueText(0, "153"), kEnumUnknownValue) << "the long-wave rows are cut off";
    EXPECT_EQ(heavy->Options(), option_list(29).options);
    EXPECT_EQ(heavy->OptionCount(), 5);
    EXPECT_EQ(heavy->GetSettingValueText(0), "Pi 4");
}

}  // namespace
