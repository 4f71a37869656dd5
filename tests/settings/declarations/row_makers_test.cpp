// The shared row makers: each maker and column call gives the row its designated form would, the
// engine binding's initial-value rule, the rows' build-time check with its exemption, and the
// shown condition a walked copy gives the rows without their own.
#include <gtest/gtest.h>

#include <array>
#include <iterator>

#include "params/param_ids.h"
#include "settings/declarations/pass_rules.h"
#include "settings/declarations/row_checks.h"
#include "settings/declarations/row_makers.h"

namespace row_makers_test {

float g_value = 0.0f;
void* value_field(Common&) { return &g_value; }
void* band_field(Common&, int) { return &g_value; }
double read_two(Common&, int) { return 2.0; }
bool shown_a(ParSet&, Param&) { return true; }
bool shown_b(ParSet&, Param&) { return false; }
bool available_a(ParSet&, Param&) { return true; }
void hook_a(ParSet&, Param&, int, int) {}
const ParamNames kSection{};

struct MakerCase {
    const char* what;
    SectionRow made;
    SectionRow designated;
};

// Each maker against the row written out; every column the maker or a call names, and the ones
// it must leave at their defaults.
const MakerCase kMakerCases[] = {
    {"a number with its range, curve, multiplier and binding",
     float_row(PARAM_PreAmp, "Key", "Name", "Label|%.1f", "Short|%.1f")
         .decimals(1).range(0.5, 10, 100).curve(3).times(100).field(value_field),
     {.cls = RowClass::Float, .id = PARAM_PreAmp, .key = "Key", .name = "Name", .labels = {"Label|%.1f", "Short|%.1f"},
      .payload = {.decimals = 1, .minimum = 0.5, .maximum = 10, .resolution = 100, .curve = 3, .multiplier = 100},
      .init = InitSource::Engine, .engine = value_field}},
    {"a level in dB with its reference",
     db_row(PARAM_PostAmp, "K", "N", "L|%s").range(0, 2).ref(1.0),
     {.cls = RowClass::FloatDb, .id = PARAM_PostAmp, .key = "K", .name = "N", .labels = {"L|%s"},
      .payload = {.minimum = 0, .maximum = 2, .resolution = 1, .reference = 1.0}}},
    {"a switch has no trailing flag, a heading one column",
     switch_row(PARAM_Loudness, "S", "Switch", "S|%s").style(1),
     {.cls = RowClass::Bool, .id = PARAM_Loudness, .key = "S", .name = "Switch", .labels = {"S|%s"},
      .payload = {.style = 1, .flag = false}}},
    {"a heading", heading_row(ID_SUBLEVEL_GLOBAL, "Head").level(100).category(8),
     {.cls = RowClass::Heading, .id = ID_SUBLEVEL_GLOBAL, .labels = {"Head"}, .payload = {.style = 1},
      .requiredLevel = 100, .category = 8}},
    {"a page with depth, title and section", page_row(ID_SUBLEVEL_GLOBAL_CPU, "CPU").depth(2).title("T").in(kSection),
     {.cls = RowClass::Page, .id = ID_SUBLEVEL_GLOBAL_CPU, .labels = {"CPU"}, .payload = {.level = 2, .title = "T"},
      .section = &kSection}},
    {"a display's source takes no initial value from it",
     row_of(RowClass::DisplayOne, ID_SUBLEVEL_GLOBAL_WEB, "M|").source(value_field).meter(1, -24, 0, 6, 1),
     {.cls = RowClass::DisplayOne, .id = ID_SUBLEVEL_GLOBAL_WEB, .labels = {"M|"},
      .payload = {.meter = {1, -24, 0, 6, 1}}, .engine = value_field}},
    {"a banded item bound in records of its own, numbered from zero",
     int_row(PARAM_Loudness_Normal, "B%d", "Band %d", "Band|%d").fieldAt(band_field).fixedLabels().textBase(0).repeat(3),
     {.cls = RowClass::Int, .id = PARAM_Loudness_Normal, .key = "B%d", .name = "Band %d", .labels = {"Band|%d"},
      .fixedLabels = true, .repeat = 3, .textBase = 0, .init = InitSource::Engine, .engineAt = band_field}},
    {"an initial value read from the engine", enum_row(PARAM_LoudnessRemoveDC, "E", "Enum", "E|%s").read(read_two),
     {.cls = RowClass::Enum, .id = PARAM_LoudnessRemoveDC, .key = "E", .name = "Enum", .labels = {"E|%s"},
      .init = InitSource::Read, .initRead = read_two}},
    {"a bound item whose initial value is a constant all the same",
     text_row(PARAM_PreAmp, "T", "Text", "T|%s").textLength(8).text("").field(value_field).value(3)
         .init(InitSource::Constant),
     {.cls = RowClass::String, .id = PARAM_PreAmp, .key = "T", .name = "Text", .labels = {"T|%s"},
      .payload = {.textLength = 8, .text = ""}, .initValue = 3, .engine = value_field}},
    {"conditions, posts, hook and web box",
     marker_row(PARAM_PostAmp, "X").post(kPostNotSaved).post(kPostHidden).shownWhen(shown_a)
         .availableWhen(available_a).declareEnabled(band_in_use).hook(hook_a, kDeclareOnly).web(50, 20).deprecated(),
     {.cls = RowClass::Marker, .id = PARAM_PostAmp, .labels = {"X"}, .post = kPostNotSaved | kPostHidden,
      .webWidth = 50, .webHeight = 20, .shownWhen = shown_a, .availableWhen = available_a, .deprecated = true,
      .declareEnabled = band_in_use, .hook = hook_a, .hookModes = kDeclareOnly}},
};

TEST(RowMakers, EachMakerGivesTheRowItsDesignatedFormWould) {
    for (const MakerCase& c : kMakerCases) EXPECT_TRUE(c.made == c.designated) << c.what;
}

// The two rows differ only in their keys' tails after the 8 characters a preset key keeps.
constexpr SectionRow kAgreeingKeys[] = {
    switch_row(PARAM_PreAmp, "SameKey1A", "First", "A|%s"),
    switch_row(PARAM_PostAmp, "SameKey1B", "Second", "B|%s"),
};
constexpr RowSpan kAgreeingSpans[] = {row_span(kAgreeingKeys)};
static_assert(!row_keys_unique(kAgreeingSpans));
static_assert(section_rows_sound(kAgreeingSpans, kKeysMayAgree));
static_assert(row_span(kAgreeingKeys).count == 2 && row_span(kAgreeingKeys).rows == kAgreeingKeys);

TEST(RowMakers, FlagSetReadsItsOneFlag) {
    BuildContext c;
    c.SetFlag(1u << 3, true);
    EXPECT_TRUE(flag_set<(1u << 3)>(c, 0, 0));
    EXPECT_FALSE(flag_set<(1u << 4)>(c, 0, 0));
}

// The walked copy: a row with its own shown condition keeps it, the others take the section's,
// or, by page, the condition of the page they follow (the first ones before any named page).
const SectionRow kWalkRows[] = {
    heading_row(ID_SUBLEVEL_GLOBAL_WEB, "Before"),
    page_row(ID_SUBLEVEL_GLOBAL, "Page"),
    heading_row(ID_SUBLEVEL_GLOBAL_CPU, "Own").shownWhen(shown_a),
    switch_row(PARAM_PreAmp, "A", "A", "A|%s"),
};
const PageShown kWalkPages[] = {{ID_SUBLEVEL_GLOBAL, shown_b}};

TEST(RowMakers, WalkedRowsWithoutAShownConditionTakeTheSectionsOrTheirPages) {
    const auto plain = with_shown_fallback(kWalkRows, shown_b);
    const ConditionFn expected[] = {shown_b, shown_b, shown_a, shown_b};
    for (size_t i = 0; i < std::size(kWalkRows); ++i) EXPECT_EQ(plain[i].shownWhen, expected[i]) << i;

    const auto paged = with_shown_fallback_by_page(kWalkRows, shown_a, kWalkPages);
    const ConditionFn expectedByPage[] = {shown_a, shown_b, shown_a, shown_b};
    for (size_t i = 0; i < std::size(kWalkRows); ++i) EXPECT_EQ(paged[i].shownWhen, expectedByPage[i]) << i;
    // Everything but the shown condition is the row as written.
    SectionRow copy = paged[3];
    copy.shownWhen = nullptr;
    EXPECT_TRUE(copy == kWalkRows[3]);
}

}  // namespace row_makers_test
