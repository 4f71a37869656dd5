// The boolean parameter: styles, settings texts, labels, slider positions, resets and web input.
#include <gtest/gtest.h>

#include "numbers_test_support.h"

using namespace numtest;

namespace {

// Checks boolean parameters declared on a fresh model through one helper, whose style and label
// arguments let the tests vary what they need. Values go in as settings text, slider positions or
// web words, and come out as text, flags and web records. The web tests depend on the update
// state, which remembers what a client has already been sent.
PBool* make_bool(Model& model, int32_t id, bool value, int32_t style = PBool::kCheckBox,
                 const char* label = "Enabled|%s") {
    return declare<PBool>(model, pool(model), id, value, style, key_of("Enab"), names_of("Section"),
                          names_of("Enabled"), labels(label), true);
}

TEST(BoolTest, StatusLampIsNeitherSavedNorIncluded) {
    Model model;
    PBool* lamp = make_bool(model, 100, false, PBool::kStatus);
    EXPECT_FALSE(lamp->IsSaved());
    EXPECT_FALSE(lamp->IsSavedInScope(-1));
    EXPECT_FALSE(lamp->IsIncluded(0));
    EXPECT_EQ(lamp->WebWidgetType(), BOOL_STATUS);
    WebClient client{0, nullptr};
    WebUpdateState state;
    // The request would switch an ordinary boolean on; the lamp refuses it and keeps its value.
    const auto on = request(100, {1});
    EXPECT_FALSE(lamp->HandleWebInput(client, on.data(), 1, state));
    EXPECT_FALSE(lamp->value.load());

    EXPECT_EQ(make_bool(model, 101, false, PBool::kCheckBox)->WebWidgetType(), BOOL_CHECK);
    EXPECT_EQ(make_bool(model, 102, false, PBool::kSwitch)->WebWidgetType(), BOOL_SWITCH);
}

TEST(BoolTest, SettingTexts) {
    Model model;
    PBool* p = make_bool(model, 100, false);
    struct Case {
        const char* text;
        bool value;
    };
    // The results are those of an integer read and cut to 32 bits, then tested for non-zero.
    // 4294967296 is 2^32 and leaves 0, while 4294967297 leaves 1. A leading space is skipped, and
    // text without digits counts as 0.
    const Case cases[] = {{"1", true}, {"2", true}, {"0", false}, {"abc", false}, {" -1", true}, {"4294967296", false},
                          {"4294967297", true}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(p->ParseValueText(0, c.text), c.value) << c.text;
    p->SetValue(true);
    EXPECT_EQ(p->GetSettingValueText(0), "1");
    EXPECT_EQ(p->GetDisplayText(), "YES");
    p->SetValue(false);
    EXPECT_EQ(p->GetSettingValueText(0), "0");
    EXPECT_EQ(p->GetDisplayText(), "NO");
}

TEST(BoolTest, LabelsAndSliderPositions) {
    Model model;
    PBool* p = make_bool(model, 100, true);
    EXPECT_STREQ(p->GetLabelText(0, 0), "Enabled|YES");
    EXPECT_EQ(p->GetLabelText(0, 1), nullptr);
    // The value starts true, so both calls really change it; 0.5 itself already counts as on.
    EXPECT_TRUE(p->SetSliderPosition(0.49f));
    EXPECT_FALSE(p->value.load());
    EXPECT_TRUE(p->SetSliderPosition(0.5f));
    EXPECT_TRUE(p->value.load());
    EXPECT_EQ(p->GetSliderPosition(), 1.0f);
}

TEST(BoolTest, FactoryResetLeavesTheReference) {
    Model model;
    PBool* p = make_bool(model, 100, false);
    p->SetFromSettingText(0, "1");  // value and reference true
    EXPECT_TRUE(p->referenceValue.load());
    EXPECT_TRUE(p->ResetValue(kValueFactoryReset, false));
    EXPECT_FALSE(p->value.load());
    EXPECT_TRUE(p->referenceValue.load());
    // The value is back at the declared false, yet the parameter does not count as being at its
    // default, because the reference is still true.
    EXPECT_FALSE(p->IsAtDefault());
}

TEST(BoolTest, WebInputAndRecords) {
    Model model;
    PBool* p = make_bool(model, 100, false);
    WebClient client{0, nullptr};
    WebUpdateState state;
    const auto off = request(100, {0});
    // Sending the value it already has reports no change and raises no signal.
    EXPECT_FALSE(p->HandleWebInput(client, off.data(), 1, state));
    EXPECT_EQ(model.ChangeSignalCount(), 0u);
    const auto none = request(100, {});
    // With a count of 0 there is no value word to read, so the request is ignored.
    EXPECT_FALSE(p->HandleWebInput(client, none.data(), 0, state));
    // A non-zero word other than 1 also means on.
    const auto on = request(100, {7});
    EXPECT_TRUE(p->HandleWebInput(client, on.data(), 1, state));
    EXPECT_TRUE(p->value.load());
    EXPECT_EQ(model.ChangeSignalCount(), 1u);

    uint16_t words[4];
    int n = 0;
    // Both writers append at n and advance it, so the set-up flag lands in word 0 and the value in
    // word 1.
    p->WriteWebSetup(words, n);
    p->WriteWebUpdate(client, state, words, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(words[0], 1);  // the set-up flag
    EXPECT_EQ(words[1], 1);  // the value
    n = 0;
    // The state has recorded the value as sent, so nothing is written until forced asks for it
    // again.
    p->WriteWebUpdate(client, state, words, n);
    EXPECT_EQ(n, 0);
    state.forced = true;
    p->WriteWebUpdate(client, state, words, n);
    EXPECT_EQ(n, 1);
}

}  // namespace
