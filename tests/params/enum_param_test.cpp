// Enumerations: options that vanish and come back, name matching, fallbacks, the action
// enumeration, web input and the web update record.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "params/p_enum.h"
#include "params/p_structural.h"
#include "params/param_ids.h"

using namespace numtest;

namespace {

// Exercises enumerations declared over small option tables, where an option has a value, a name
// for the settings and a caption for display. Selection by text goes through the name, and a name
// the list lacks can be kept as an unknown entry if the parameter allows it. Other tests send
// values as two 16-bit halves, read back the web record, run the action enumeration and count the
// overrun messages. Option pointer and option count are set separately, so a test that replaces
// the list has to give both.
PEnum* make_enum(Model& model, int32_t id, const EnumOption* options, int count, bool unknownAllowed, int32_t value,
                 int32_t typeCode = TYPE_ENUM, const char* label = "Device|%s") {
    return declare<PEnum>(model, pool(model), id, typeCode, options, unknownAllowed, count, 1, value, key_of(),
                          names_of("Section"), names_of("Device"), labels(label), false);
}

// The tests that write a record give the client and the state the same scope, 3.
WebUpdateState state_for(int scope) {
    WebUpdateState s;
    s.viewScope = scope;
    return s;
}

// Name and caption differ on purpose, so a test can tell which of the two a method returned.
const EnumOption kTwoCards[] = {{10, "Card A", "Card A (2 ch)"}, {11, "Card B", "Card B (8 ch)"}};

TEST(EnumTest, VanishedOptionIsKeptAsNotDetectedAndSelectedAgainByName) {
    Model model;
    std::vector<EnumOption> list(std::begin(kTwoCards), std::end(kTwoCards));
    PEnum* e = make_enum(model, 100, list.data(), 2, true, 10);

    // The settings text is compared with the name, "Card B", and not with the longer caption.
    ASSERT_TRUE(e->SetFromSettingText(0, "Card B"));
    EXPECT_EQ(e->value.load(), 11);
    EXPECT_EQ(e->GetDisplayText(), "Card B (8 ch)");

    // Only the first card is left: the stored name is kept as unknown.
    e->SetOptionCount(1);
    EXPECT_EQ(e->value.load(), kEnumUnknownValue);
    EXPECT_TRUE(e->IsUnknownActive());
    EXPECT_EQ(e->NameText(), "Card B");
    EXPECT_EQ(e->CaptionText(), "Card B (not detected)");
    EXPECT_STREQ(e->GetLabelText(0, 0), "Device|Card B (not detected)");
    // The three texts differ while the option is missing: the display shows dashes, the label
    // shows the caption with its note, and the settings text keeps the bare name, so that saving
    // now does not lose the selection.
    EXPECT_EQ(e->GetDisplayText(), "---");
    EXPECT_EQ(e->GetSettingValueText(0), "Card B");

    // The list is rebuilt with Card B first: the selection follows the name.
    std::vector<EnumOption> rebuilt = {{20, "Card B", "Card B (8 ch)"}, {21, "Card A", "Card A (2 ch)"}};
    e->SetOptions(rebuilt.data());
    e->SetOptionCount(2);
    // The value moves from 11 to 20 because the kept name is looked up, not the old number.
    EXPECT_EQ(e->value.load(), 20);
    EXPECT_FALSE(e->IsUnknownActive());
    EXPECT_EQ(e->GetDisplayText(), "Card B (8 ch)");
}

struct ParseCase {
    const char* text;
    int32_t expected;
};

class EnumParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(EnumParseTest, MatchesNamesExactlyIgnoringTrailingSpaces) {
    // "320" is a name with the value 1, so a result of 1 shows that digits are not taken as a
    // value. "Twin" occurs twice and the later option wins, giving 4. Case and leading spaces
    // count, trailing spaces do not.
    static const EnumOption options[] = {{1, "320", "320 kbit/s"}, {2, "Mono", "Mono"}, {3, "Twin", "Twin 1"},
                                         {4, "Twin", "Twin 2"}};
    Model model;
    PEnum* e = make_enum(model, 101, options, 4, true, 1);
    EXPECT_EQ(e->ParseValueText(0, GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, EnumParseTest,
                         testing::Values(ParseCase{"320", 1}, ParseCase{"320   ", 1}, ParseCase{"mono", kEnumUnknownValue},
                                         ParseCase{"Twin", 4}, ParseCase{" 320", kEnumUnknownValue},
                                         ParseCase{"", kEnumUnknownValue}));

TEST(EnumTest, LongUnknownNameIsCutInNameAndCaption) {
    Model model;
    PEnum* e = make_enum(model, 102, kTwoCards, 2, true, 10);
    // The name is cut to 128 characters. The caption has the same limit including its note: " (not
    // detected)" takes 15, which leaves 113 for the name.
    const std::string name(200, 'x');
    e->SetFromSettingText(0, name.c_str());
    EXPECT_EQ(e->NameText(), std::string(128, 'x'));
    std::string caption(113, 'x');
    caption += " (not detected)";
    EXPECT_EQ(e->CaptionText(), caption);
}

TEST(EnumTest, ValueOutsideTheListFallsBackOrIsIgnoredByType) {
    Model model;
    PEnum* plain = make_enum(model, 103, kTwoCards, 2, false, 10);
    // Moving away from the default first makes the fallback visible, since 10 is also the starting
    // value.
    plain->SetValue(11);
    // The condition only rules out that 55 was accepted and stored; the return value by itself is
    // left open.
    EXPECT_FALSE(plain->SetValue(55) && plain->value.load() == 55);
    EXPECT_EQ(plain->value.load(), 10);  // the factory default
    EXPECT_EQ(plain->NameText(), "");

    PEnum* action2 = make_enum(model, 104, kTwoCards, 2, false, 10, TYPE_ENUMACTION2);
    action2->SetValue(11);
    // This type code has no fallback: the foreign value is refused and the current 11 stays.
    EXPECT_FALSE(action2->SetValue(55));
    EXPECT_EQ(action2->value.load(), 11);
}

TEST(EnumTest, HeadingOptionShowsAnEmptyCaptionInLabels) {
    static const EnumOption options[] = {EnumOptionEx(1, "Pci", "PCI cards", 1, false, 0),
                                         EnumOptionEx(2, "Card", "Card", 0, true, 0)};
    Model model;
    PEnum* e = make_enum(model, 105, options, 2, false, 2, TYPE_ENUM, "Device|[%s] %d");
    // The number in the label is the index, not the value: "Card" has the value 2 and stands at
    // index 1.
    EXPECT_STREQ(e->GetLabelText(0, 0), "Device|[Card] 1");
    // Value 1 is the heading at index 0. It cannot be selected, so its caption is left out while
    // its index is still printed.
    EXPECT_STREQ(e->FormatLabel(0, 0, 1), "Device|[] 0");
}

TEST(EnumTest, WithoutOptionsAndUnknownItIsNeverSaved) {
    Model model;
    PEnum* none = make_enum(model, 106, nullptr, 0, false, 0);
    // With no options and no unknown entry there is no name that could be written. Allowing the
    // unknown entry is enough to make the parameter savable.
    EXPECT_FALSE(none->IsSavedInScope(-1));
    PEnum* unknown = make_enum(model, 107, nullptr, 0, true, 0);
    EXPECT_TRUE(unknown->IsSavedInScope(-1));
}

TEST(EnumWebTest, UpdateListsTheUnknownEntryLast) {
    static const EnumOption options[] = {{1, "a", "A"}, {2, "b", "B"}, {3, "c", "C"}};
    Model model;
    // 77 is not among the options, so the parameter starts with its unknown entry active, but the
    // record still sends 77 as the value.
    PEnum* e = make_enum(model, 108, options, 3, true, 77);
    ASSERT_TRUE(e->IsUnknownActive());
    WebClient client{3, nullptr};
    WebUpdateState state = state_for(3);
    uint16_t out[256] = {};
    int pos = 0;
    e->WriteWebUpdate(client, state, out, pos);
    EXPECT_EQ(out[0], 1);   // value follows
    EXPECT_EQ(out[1], 77);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 4);   // three options and the unknown entry
    // Per entry: value (2), level, selectable, caption length and packed bytes.
    int at = 4;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[at], i + 1);
        // Skips the two value halves, the level and the selectable word to reach the caption
        // length.
        at += 4;
        EXPECT_EQ(out[at], 1);  // caption length
        // Characters are packed with the first one in the high byte, so "A" alone becomes 0x4100
        // and fills one word.
        EXPECT_EQ(out[at + 1], static_cast<uint16_t>(('A' + i) << 8));
        at += 2;
    }
    // 55537 and 65535 are the low and high halves of the 32-bit value -9999.
    EXPECT_EQ(out[at], 55537);
    EXPECT_EQ(out[at + 1], 65535);
    EXPECT_EQ(out[at + 2], 65535);  // level -1
    EXPECT_EQ(out[at + 3], 1);
    // Nothing is due the second time.
    pos = 0;
    e->WriteWebUpdate(client, state, out, pos);
    // The state remembers the value and the list as sent, so only a single 0 word is written.
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(out[0], 0);
}

TEST(EnumWebTest, InputIsTakenFromTwoHalvesAndCheckedAgainstTheCount) {
    Model model;
    static const EnumOption options[] = {{-2, "neg", "Negative"}, {70000, "big", "Big"}, {5, "five", "Five"}};
    PEnum* e = make_enum(model, 109, options, 3, false, 5);
    WebClient client{3, nullptr};
    WebUpdateState state;
    // The low half comes first: 70000 is sent as 4464 and 1, because 65536 + 4464 = 70000.
    auto big = request(109, {70000 & 0xFFFF, 70000 >> 16});
    EXPECT_TRUE(e->HandleWebInput(client, big.data(), 2, state));
    EXPECT_EQ(e->value.load(), 70000);
    EXPECT_TRUE(model.IsSettingsChanged());
    // 0xFFFE and 0xFFFF join to 0xFFFFFFFE, which is -2 as a signed number.
    auto negative = request(109, {0xFFFE, 0xFFFF});
    EXPECT_TRUE(e->HandleWebInput(client, negative.data(), 2, state));
    EXPECT_EQ(e->value.load(), -2);
    // Only one word sent: the high half is not read and nothing changes.
    auto shortRequest = request(109, {5});
    // 5 is a valid option, so it is the missing half and not the value that gets the request
    // refused.
    EXPECT_FALSE(e->HandleWebInput(client, shortRequest.data(), 1, state));
    EXPECT_EQ(e->value.load(), -2);
    // A value no option has is not applied.
    auto invalid = request(109, {6, 0});
    EXPECT_FALSE(e->HandleWebInput(client, invalid.data(), 2, state));
    EXPECT_EQ(e->value.load(), -2);
}

TEST(EnumActionTest, ResetActionResetsTheSelectedSectionInTheScope) {
    Model model;
    ParamNames names = names_of("Page");
    // The order of declaration decides membership: a parameter belongs to the section declared
    // before it, so the next section must not be declared until "inside" exists.
    auto* top = declare<PSubLevel>(model, pool(model), ID_SUBLEVEL_TOP1, 0, "Processing", names, labels("Processing"));
    PInt* inside = make_int(model, 200, 0, 100, 10);
    auto* other = declare<PSubLevel>(model, pool(model), ID_SUBLEVEL_GLOBAL, 0, "Global", names, labels("Global"));
    PInt* outside = make_int(model, 201, 0, 100, 10);
    (void)top;
    (void)other;
    // Both values differ from the default of 10, so a reset of either one would show.
    inside->SetValue(42);
    outside->SetValue(43);

    static const EnumOption sections[] = {{ID_SUBLEVEL_TOP1, "top", "Processing"}, {ID_SUBLEVEL_GLOBAL, "glob", "Global"}};
    auto* reset = declare<PEnumAction>(model, pool(model), ID_ENUMACTION_RESET, TYPE_ENUMACTION, sections, 2,
                                       names_of("Reset"), labels("Reset|%s"), false);
    // An action enumeration rests on the unknown value, as no section is chosen until a request
    // arrives.
    EXPECT_EQ(reset->value.load(), kEnumUnknownValue);
    WebClient client{3, nullptr};
    WebUpdateState state;
    auto press = request(ID_ENUMACTION_RESET, {ID_SUBLEVEL_TOP1 & 0xFFFF, ID_SUBLEVEL_TOP1 >> 16});
    // The input runs the action at once: "inside" drops from 42 to 10, while "outside" in the
    // other section keeps 43.
    reset->HandleWebInput(client, press.data(), 2, state);
    EXPECT_EQ(inside->value.load(), 10);
    EXPECT_EQ(outside->value.load(), 43);

    reset->AfterExecute();
    EXPECT_EQ(model.SectionCatalogueBuilds(), 1);
}

TEST(EnumActionTest, UnknownActionSaysSo) {
    Model model;
    static const EnumOption options[] = {{1, "x", "X"}};
    auto* action = declare<PEnumAction>(model, pool(model), 300, TYPE_ENUMACTION, options, 1, names_of("Act"),
                                        labels("Act|%s"), false);
    testing::internal::CaptureStdout();
    // Identifier 300 belongs to no known action, so Execute reports failure and prints to standard
    // output, unlike the overrun message, which goes to standard error.
    EXPECT_FALSE(action->Execute(0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trying to execute an unknown PEnumAction\n");
}

TEST(EnumTest, IndexOverrunIsReportedForPlainEnumerations) {
    Model model;
    PEnum* e = make_enum(model, ID_ENUMACTION_LOAD, kTwoCards, 2, false, 10);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(e->IsIndexInvalid(5));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Enum ID_ENUMACTION_LOAD index is 5/2 while unknown is not active\n");
    // Widgets ask at every refresh: the overrun is printed once for the parameter, and still
    // reported each time; another parameter prints its own.
    PEnum* other = make_enum(model, ID_ENUMACTION_SAVE, kTwoCards, 2, false, 10);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(e->IsIndexInvalid(2 + i));
    // The first overrun of this parameter is the one printed, so the message names -1 and the
    // following 3 stays silent.
    EXPECT_TRUE(other->IsIndexInvalid(-1));
    EXPECT_TRUE(other->IsIndexInvalid(3));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Enum ID_ENUMACTION_SAVE index is -1/2 while unknown is not active\n");
    EXPECT_FALSE(e->IsIndexInvalid(1));
    EXPECT_EQ(e->IndexOfValue(11), 1);
    // A value that is not found gives the option count, here 2, which is itself an invalid index.
    EXPECT_EQ(e->IndexOfValue(99), 2);
}

// An item whose factory value its list lacks (the normal output's signal selection starts at the
// engine's 1, "no separate signal", which none of its options is) shows that value with no text
// and no overrun; any other value outside the list is still an overrun, said once.
TEST(EnumTest, TheOwnFactoryValueOutsideTheListIsNoOverrun) {
    Model model;
    PEnum* e = make_enum(model, ID_ENUMACTION_LOAD, kTwoCards, 2, false, 1);
    ASSERT_EQ(e->value.load(), 1);
    testing::internal::CaptureStderr();
    const char* shown = e->GetLabelText(0, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown).find("Card"), std::string::npos) << shown;
    // A drop-down built over it asks which option is selected: none.
    EXPECT_EQ(e->SelectedOptionKey(), kEnumUnknownValue);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The direct store goes around SetValue, which would have replaced 7 with the factory value.
    e->value.store(7);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) e->GetLabelText(0, 0);
    EXPECT_EQ(e->SelectedOptionKey(), kEnumUnknownValue);
    // Index 2 of 2 is the not-found result for 7. Three label requests and one key request
    // together print a single line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Enum ID_ENUMACTION_LOAD index is 2/2 while unknown is not active\n");
}

}  // namespace
