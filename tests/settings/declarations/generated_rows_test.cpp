// The test section generated from the declaration documents (class_rows.h: one row per item
// class, as the documents declare its first setting): declared into a registry, every item
// equals its row, and the decimals codes select their rounding modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_structural.h"
#include "params/param_ids.h"
#include "settings/declarations/section_rows.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/declared_rows.h"

#include "class_rows.h"

namespace {

ParamNames section_record(const char* name) {
    ParamNames n;
    make_param_names(n, name, nullptr);
    return n;
}
const ParamNames kSection = section_record("Generated");

// The generated rows behind a page of their own.
std::vector<SectionRow> generated_section() {
    std::vector<SectionRow> rows = {{.cls = RowClass::Page, .id = ID_SUBLEVEL_TOP1, .labels = {"Generated"},
                                     .payload = {.level = 1, .title = "Generated"}, .section = &kSection}};
    rows.insert(rows.end(), std::begin(generated_rows::kRows), std::end(generated_rows::kRows));
    return rows;
}
const std::vector<SectionRow> kGeneratedRows = generated_section();
const SectionTable kGeneratedTable{"generated", kGeneratedRows.data(), static_cast<int>(kGeneratedRows.size())};

TEST(GeneratedRows, EveryItemOfTheGeneratedSectionEqualsItsRow) {
    Model model;
    ParSet& set = *model.GetParSet();
    set.walkChecks = true;
    ParamNames group;
    uint32_t index = 0;
    set.DeclareSection(kGeneratedTable, index, group);
    ASSERT_EQ(set.WalkRecord().size(), kGeneratedRows.size());
    testsupport::expect_recorded_items_equal_rows(set);

    // The section holds one row of each of the classes the documents declare in this form.
    std::set<RowClass> classes;
    for (const SectionRow& row : kGeneratedRows) classes.insert(row.cls);
    for (RowClass c : {RowClass::Bool, RowClass::Float, RowClass::FloatDb, RowClass::FloatRev, RowClass::Int,
                       RowClass::Enum, RowClass::Peq, RowClass::Heading})
        EXPECT_EQ(classes.count(c), 1u) << static_cast<int>(c);
    // The generated page comes after the section's own.
    EXPECT_EQ(classes.count(RowClass::Page), 1u);
    EXPECT_EQ(std::count_if(kGeneratedRows.begin(), kGeneratedRows.end(),
                            [](const SectionRow& r) { return r.cls == RowClass::Page; }),
              2);
    // Headings keep their caption, style and flag.
    for (const WalkStep& step : set.WalkRecord())
        if (step.row->cls == RowClass::Heading) {
            auto* heading = static_cast<PHr*>(step.item);
            EXPECT_EQ(heading->GetStyle(), step.row->payload.style);
            EXPECT_EQ(heading->GetFlag(), step.row->payload.flag);
            EXPECT_STREQ(heading->GetCaption(0, 0), step.row->labels[0]);
        }
    // A decimals code of the stepped family keeps its rounding mode and its decimals.
    for (const WalkStep& step : set.WalkRecord())
        if (step.row->cls == RowClass::FloatRev) {
            auto* f = static_cast<PFloat*>(step.item);
            EXPECT_EQ(step.row->payload.decimals, 285212672);
            EXPECT_TRUE(f->roundStepped);
            EXPECT_EQ(f->decimals, 0);
        }
    // Walking the section in every mode stays in step with what was declared.
    for (int mode : {kWalkChanges, kWalkRights, kWalkVisibility, kWalkStore, kWalkLoad}) set.WalkTree(mode);
}

}  // namespace
