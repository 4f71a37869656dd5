// Slider stepping: step sizes by position count, steps and drags snapped to the grid, the
// ends of the travel, and sliders without positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numbers_test_support.h"

using namespace numtest;

namespace {

// A float whose position count is n: range 0..n with no decimals.
PFloat* counted(Model& model, float n, float value = 0.0f) {
    // With a minimum of 0, no decimals and a step of 1, the slider position equals the value, so
    // the tests can check positions by reading the value.
    return make_float(model, -1, {.decimals = 0, .minimum = 0.0f, .maximum = n, .step = 1.0f, .value = value,
                                  .label = "Value|%.0f"});
}

TEST(StepSizeTest, FloatTableByPositionCount) {
    struct Case {
        float count;
        int normal, drag, fast;
    };
    // The counts sit on both sides of each limit, so a limit moved by one fails: 63 still steps by
    // 1, while 64 steps by 2. Note that 50000 belongs to the lower row and 50001 to the next.
    const Case cases[] = {
        {10, 1, 1, 1},          {63, 1, 1, 1},         {64, 2, 1, 5},         {99, 2, 1, 5},
        {100, 5, 1, 10},        {499, 5, 1, 10},       {500, 5, 5, 10},       {999, 5, 5, 10},
        {1000, 10, 10, 100},    {4999, 10, 10, 100},   {5000, 10, 50, 100},   {14999, 10, 50, 100},
        {15000, 50, 100, 500},  {50000, 50, 100, 500}, {50001, 50, 500, 500},
    };
    Model model;
    for (const Case& c : cases) {
        PFloat* p = counted(model, c.count);
        ASSERT_TRUE(p->UpdateSteps());
        EXPECT_EQ(p->steps_normal.load(), c.normal) << c.count;
        EXPECT_EQ(p->steps_normal_drag.load(), c.drag) << c.count;
        EXPECT_EQ(p->steps_fast.load(), c.fast) << c.count;
    }
    // Fine steps override the table: the sizes are the same for all three counts.
    for (float n : {10.0f, 500.0f, 12345.0f}) {
        PFloat* fine = counted(model, n);
        fine->fineSteps = true;
        fine->UpdateSteps();
        EXPECT_EQ(fine->steps_normal.load(), 1);
        EXPECT_EQ(fine->steps_normal_drag.load(), 1);
        EXPECT_EQ(fine->steps_fast.load(), 100) << n;
    }
    // A float with 100000 positions would step by 50 and 500. Integers keep 1 and 10 whatever
    // their range.
    PInt* integer = make_int(model, -1, 0, 100000, 0);
    integer->UpdateSteps();
    EXPECT_EQ(integer->steps_normal.load(), 1);
    EXPECT_EQ(integer->steps_fast.load(), 10);
}

TEST(StepSizeTest, StepsFollowAChangedCount) {
    Model model;
    PFloat* p = counted(model, 1000);
    p->UpdateSteps();
    EXPECT_EQ(p->steps_normal.load(), 10);
    // The count falls from 1000 to 50. UpdateSteps is not called again here, so writing the slider
    // state has to bring the step sizes up to date by itself.
    p->SetMaximum(50.0f);
    uint16_t words[9];
    int n = 0;
    p->WriteSliderState(words, n);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(words[0], 1);
    EXPECT_EQ(words[2], 1);
    EXPECT_EQ(words[3], p->GetMaxLen());
    EXPECT_EQ(words[7], 0xFFFF);  // no hash partner: -1 as two halves
    EXPECT_EQ(words[8], 0xFFFF);
}

struct MoveCase {
    float start;     // slider position
    int kind;        // Step kind
    float amount;
    float expected;  // slider position
};

class StepTest : public testing::TestWithParam<MoveCase> {};

TEST_P(StepTest, LandsOnTheGrid) {
    const MoveCase& c = GetParam();
    Model model;
    PFloat* p = counted(model, 1000, c.start);
    // With 1000 positions the grids are 10 for kind 0, 1 for kind 1 and 100 for kind 2. A start
    // off the grid counts from the grid point behind it: 503 goes up from 500 to 510, and down
    // from 510 to 500. Results beyond the travel stop at 0 or 1000.
    p->Step(c.kind, c.amount);
    EXPECT_FLOAT_EQ(p->value.load(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Count1000, StepTest,
    testing::Values(MoveCase{500, 0, 1, 510}, MoveCase{500, 0, -1, 490}, MoveCase{503, 0, 1, 510},
                    MoveCase{503, 0, -1, 500}, MoveCase{500, 0, 3, 530}, MoveCase{507, 0, -2, 490},
                    MoveCase{503, 1, 3, 506}, MoveCase{503, 1, -3, 500}, MoveCase{503, 2, 1, 600},
                    MoveCase{503, 2, -1, 500}, MoveCase{500, 2, -1, 400}, MoveCase{5, 0, -1, 0},
                    MoveCase{5, 2, -3, 0}, MoveCase{995, 0, 1, 1000}, MoveCase{990, 2, 5, 1000},
                    MoveCase{500, 0, 0.4f, 500}));

TEST(StepTest, MovesSmallerThanTheGridFromAGridPointDoNothing) {
    Model model;
    PFloat* p = counted(model, 1000, 500);
    paramtest::LinkedWidget widget(p);
    // Cleared so that only the move below could set a flag.
    p->changed.Clear();
    // 504 falls back to 500, which is where the slider already stands, so neither a change flag
    // nor the settings mark may be set.
    p->MoveBy(10, 4.0f);
    EXPECT_EQ(p->value.load(), 500.0f);
    EXPECT_FALSE(p->changed.Get(0));
    EXPECT_FALSE(model.IsSettingsChanged());
    p->MoveBy(10, 6.0f);  // rounds to 506, below the next grid point
    EXPECT_EQ(p->value.load(), 500.0f);
    p->MoveBy(10, -6.0f);  // less than a grid step below: the grid point at or below
    EXPECT_EQ(p->value.load(), 490.0f);
    EXPECT_TRUE(model.IsSettingsChanged());
}

TEST(StepTest, DragsInTheThreeModes) {
    Model model;
    PFloat* p = counted(model, 1000, 0);  // drag grid 10, fast 100
    p->SetPositionFromWeb(1, 1.0f);      // fine: the whole travel moves steps_normal_drag positions
    EXPECT_EQ(p->value.load(), 10.0f);
    // 0.4567 of 1000 positions is 456.7, which goes down to the grid point 450.
    p->SetPositionFromWeb(0, 0.4567f);   // normal: on the drag grid
    EXPECT_EQ(p->value.load(), 450.0f);
    p->SetPositionFromWeb(2, 0.8f);      // fast grid
    EXPECT_EQ(p->value.load(), 800.0f);
    p->SetPositionFromWeb(7, 0.1234f);   // any other mode: every position
    EXPECT_EQ(p->value.load(), 123.0f);
    p->SetPositionFromWeb(0, 2.0f);      // beyond the end stops at the end
    EXPECT_EQ(p->value.load(), 1000.0f);
}

TEST(StepTest, SlidersWithoutPositionsAndNonFiniteInputAreIgnored) {
    Model model;
    // Equal ends leave no positions to move over, so UpdateSteps reports false and the value must
    // stay at 3.
    PFloat* empty = make_float(model, -1, {.decimals = 0, .minimum = 3.0f, .maximum = 3.0f, .value = 3.0f});
    EXPECT_FALSE(empty->UpdateSteps());
    empty->Step(0, 1.0f);
    empty->SetPositionFromWeb(0, 1.0f);
    EXPECT_EQ(empty->value.load(), 3.0f);

    PFloat* p = counted(model, 1000, 500);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    p->Step(0, nan);
    p->SetPositionFromWeb(0, nan);
    p->MoveBy(1, nan);
    EXPECT_EQ(p->value.load(), 500.0f);
    // Infinity is ignored like NaN and does not run to the end of the travel, unlike the huge
    // finite steps that follow.
    p->Step(0, inf);
    EXPECT_EQ(p->value.load(), 500.0f);
    p->Step(0, 1e30f);  // a huge finite step stops at the end
    EXPECT_EQ(p->value.load(), 1000.0f);
    p->Step(0, -1e30f);
    EXPECT_EQ(p->value.load(), 0.0f);
}

TEST(StepTest, IntegersStepByOneAndTenAndSnapToThem) {
    Model model;
    // The value 5 is position 55. The single step leads to 56, and the fast step to 66, which
    // snaps down to 60, the value 10.
    PInt* p = make_int(model, -1, -50, 50, 5);
    p->Step(0, 1.0f);
    EXPECT_EQ(p->value.load(), 6);
    p->Step(2, 1.0f);
    EXPECT_EQ(p->value.load(), 10);  // the fast grid counts from the minimum: position 60
    p->Step(2, -1.0f);
    EXPECT_EQ(p->value.load(), 0);
    p->Step(0, -100.0f);
    EXPECT_EQ(p->value.load(), -50);
}

TEST(StepTest, RatioAndDecibelSlidersStepThroughTheirOwnMapping) {
    Model model;
    // In ratio mode the positions below 1 count in the reciprocal: 0.25 is 1:4, so there are 30
    // positions on either side of 1.
    PFloat* ratio = make_float(model, -1, {.decimals = 1, .minimum = 0.25f, .maximum = 4.0f, .value = 1.0f,
                                           .ratio = true});
    EXPECT_EQ(ratio->GetNumberSliderPos(), 60.0f);  // 10 x (4 + 4 - 2)
    ratio->Step(1, 10.0f);
    EXPECT_FLOAT_EQ(ratio->value.load(), 2.0f);
    // From 2.0, ten positions lead back to 1.0 and ten more to 1:2, which is 0.5.
    ratio->Step(1, -20.0f);
    EXPECT_FLOAT_EQ(ratio->value.load(), 0.5f);

    // The minimum 0.001 is -60 dB, so one decimal gives 600 positions, and the table's step for
    // 500 to 999 positions is 5.
    auto* db = declare<PFloatDb>(model, pool(model), -1, 1, key_of(), 0.001f, 1.0f, 0.01f, 1.0f, 1.0f, 1.0f, 1.0f,
                                 names_of("Section"), names_of("Gain"), labels("Gain|%.1f dB"));
    db->Step(0, -1.0f);  // 5 tenths of a decibel per step
    EXPECT_NEAR(20.0f * std::log10(db->value.load()), -0.5f, 1e-3f);
}

}  // namespace
