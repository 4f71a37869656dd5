// Declaration records, registration by identifier and the identifier table.
#include <gtest/gtest.h>

#include "params/param_ids.h"
#include "test_params.h"

using namespace paramtest;

namespace {

// Keys that agree in their first eight characters become the same key: "LoEnabFMX2" ends up as
// "LoEnabFM". A null legacy key is stored as an empty text.
TEST(RecordsTest, KeysAreCutToEightCharacters) {
    ParamKey k;
    make_param_key(k, "LoEnabFM", nullptr);
    EXPECT_STREQ(k.key, "LoEnabFM");
    EXPECT_STREQ(k.legacyKey, "");
    make_param_key(k, "LoEnabFMX2", "OldKeyLonger");
    EXPECT_STREQ(k.key, "LoEnabFM");
    EXPECT_STREQ(k.legacyKey, "OldKeyLo");
}

// Null and empty differ for the second name: null leaves the count at 1, while an empty text
// counts as a name. Chosen still falls back to the first name when the second is empty.
TEST(RecordsTest, NamesCountAndChosenName) {
    ParamNames n;
    make_param_names(n, "Name zero", nullptr);
    EXPECT_EQ(n.count, 1);
    EXPECT_STREQ(n.names[1], "");
    EXPECT_STREQ(n.Chosen(), "Name zero");
    make_param_names(n, "Name zero", "Name one");
    EXPECT_EQ(n.count, 2);
    EXPECT_STREQ(n.Chosen(), "Name one");
    make_param_names(n, "Name zero", "");
    EXPECT_EQ(n.count, 2);
    EXPECT_STREQ(n.Chosen(), "Name zero");
}

// A label is cut to 100 characters, and a null first label leaves a count of 0 with the earlier
// text gone, even though the record was in use before.
TEST(RecordsTest, LabelsAreBoundedAndCounted) {
    const std::string long_label(120, 'x');
    ParamLabels l;
    make_param_labels(l, long_label.c_str(), "Short|%s");
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(std::string(l.labels[0]), std::string(100, 'x'));
    EXPECT_STREQ(l.labels[1], "Short|%s");
    make_param_labels_cleared(l, nullptr);
    EXPECT_EQ(l.count, 0);
    EXPECT_STREQ(l.labels[0], "");
}

TEST(RegistryTest, FirstDeclarationOfAnIdentifierWinsAndTheSecondIsReported) {
    Model model;
    ParSet& set = *model.GetParSet();
    // Capturing has to start before the declarations, since the duplicate is reported on stderr
    // while the second one is being declared.
    testing::internal::CaptureStderr();
    auto* first = declare<PlainParam>(model, 500, TYPE_HR, "First");
    auto* second = declare<PlainParam>(model, 500, TYPE_HR, "Second");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(set.GetParam(500), first);
    EXPECT_EQ(set.GetIndex(500), 0);
    ASSERT_EQ(set.Params().size(), 2u);
    // The second item stays in the list in the order of declaration; it is just not reachable by
    // identifier.
    EXPECT_EQ(set.Params()[1], second);
    EXPECT_EQ(set.DuplicateCount(), 1);
    EXPECT_NE(err.find("500"), std::string::npos) << err;
}

// Identifiers 0 to 14648 can be registered. The cases lie outside that range, except 600, which is
// kept out of the table by its type TYPE_COPY. All four are still listed, and none counts as a
// duplicate.
TEST(RegistryTest, ListedOnlyItemsLeaveTheTableUnchanged) {
    struct Case {
        int32_t id;
        int32_t type;
    };
    const Case cases[] = {{-1, TYPE_HR}, {600, TYPE_COPY}, {14649, TYPE_HR}, {-7, TYPE_HR}};
    Model model;
    ParSet& set = *model.GetParSet();
    for (const Case& c : cases) declare<PlainParam>(model, c.id, c.type, "Item");
    EXPECT_EQ(set.Params().size(), 4u);
    EXPECT_EQ(set.GetParam(600), nullptr);
    EXPECT_EQ(set.GetParam(14649), nullptr);
    EXPECT_EQ(set.GetParam(-1), nullptr);
    EXPECT_EQ(set.DuplicateCount(), 0);
    // The edges of the registrable range are taken.
    auto* low = declare<PlainParam>(model, 0, TYPE_HR, "Low");
    auto* high = declare<PlainParam>(model, 14648, TYPE_HR, "High");
    EXPECT_EQ(set.GetParam(0), low);
    EXPECT_EQ(set.GetParam(14648), high);
}

// The markers -1 and 14649 have names although no parameter can be registered under them. A number
// inside the range without a row, such as 2, gives the same text as one outside.
TEST(IdentifierTableTest, NamesByNumber) {
    EXPECT_STREQ(param_id_name(ID_ENUMACTION_RESET), "ID_ENUMACTION_RESET");
    EXPECT_EQ(ID_ENUMACTION_RESET, 10371);
    EXPECT_STREQ(param_id_name(237), "PARAM_Bypass");
    EXPECT_STREQ(param_id_name(-1), "ID_NONE");
    EXPECT_STREQ(param_id_name(14649), "ID_IDCOUNT");
    EXPECT_STREQ(param_id_name(14650), "Unknown ID");
    EXPECT_STREQ(param_id_name(-2), "Unknown ID");
    EXPECT_STREQ(param_id_name(1), "PARAM_ScreenUpdate");
    EXPECT_STREQ(param_id_name(2), "Unknown ID");
}

// Rows may hold -1 to 14649, in any order, and a repeat is found even when the rows are not
// adjacent, as with the two 10s. The static_asserts need the check to remain usable in constant
// expressions; otherwise the test no longer compiles.
TEST(IdentifierTableTest, UniquenessCheckCatchesRepeatsAndRange) {
    EXPECT_TRUE(param_id_numbers_unique(kParamIdRows, kParamIdRowCount));
    constexpr ParamIdRow repeated[] = {{10, "A"}, {11, "B"}, {10, "C"}};
    static_assert(!param_id_numbers_unique(repeated, 3));
    constexpr ParamIdRow outside[] = {{14650, "A"}};
    static_assert(!param_id_numbers_unique(outside, 1));
    constexpr ParamIdRow edges[] = {{-1, "A"}, {14649, "B"}, {0, "C"}};
    static_assert(param_id_numbers_unique(edges, 3));
}

// Several codes may share one web kind, such as 12 and 13, so a kind cannot be turned back into a
// code. The code -1 gives kind 0, like the code 0.
TEST(TypeCodeTest, WebKindsOfTheBaseTable) {
    struct Case {
        int32_t code;
        int32_t kind;
    };
    const Case cases[] = {{0, 0},   {1, 0},   {2, 0},   {3, 7},   {7, 7},   {8, 7},   {9, 9},   {10, 10},
                          {11, 18}, {12, 12}, {13, 12}, {14, 0},  {15, 21}, {16, 11}, {17, 4},  {21, 1},
                          {22, 26}, {23, 2},  {26, 15}, {30, 16}, {34, 11}, {40, 21}, {45, 3},  {46, 11},
                          {48, 17}, {49, 19}, {50, 20}, {51, 0},  {52, 23}, {53, 25}, {54, 0},  {-1, 0}};
    Model model;
    for (const Case& c : cases) {
        PlainParam p(&model, 1, c.code);
        EXPECT_EQ(p.WebWidgetType(), c.kind) << "code " << c.code;
    }
    EXPECT_STREQ(type_code_name(43), "TYPE_COPY");
    EXPECT_STREQ(type_code_name(53), "TYPE_LISTMANAGER");
}

}  // namespace
