// Headings, copies, links and buttons.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "params/p_structural.h"

using namespace numtest;

namespace {

TEST(StructuralTest, HeadingReadsAsCaptionWithEmptyValuePart) {
    Model model;
    auto* hr = declare<PHr>(model, pool(model), 600, "Limiter", true, 2, 1, 0);
    // The heading adds the bar to its text itself, and GetCaption splits there, which leaves an
    // empty value part. The value pointer starts as null, so the empty string must have come from
    // the call. PBegin, further down, keeps its text without a bar.
    EXPECT_STREQ(hr->GetLabelText(0, 0), "Limiter|");
    const char* value = nullptr;
    EXPECT_STREQ(hr->GetCaption(0, 0, &value), "Limiter");
    EXPECT_STREQ(value, "");
    EXPECT_EQ(hr->WebWidgetType(), HEADER);
    auto* br = declare<PBr>(model, pool(model), 601, labels("ignored"), true, true, 3);
    EXPECT_STREQ(br->GetLabelText(0, 0), "");
    EXPECT_TRUE(br->IsCompact());
    EXPECT_EQ(br->GetLevel(), 3);
    auto* begin = declare<PBegin>(model, pool(model), 602, "---AUDIO END---");
    EXPECT_STREQ(begin->GetLabelText(0, 0), "---AUDIO END---");
}

// A copy has the id -1, so looking up 603 still finds the number declared before it. It can be
// reached through the parameter list alone.
TEST(StructuralTest, CopyIsListedButNeverInTheIdentifierTable) {
    Model model;
    make_int(model, 603, 0, 10, 1);
    auto* copy = declare<PCopy>(model, pool(model));
    EXPECT_EQ(copy->id, -1);
    EXPECT_EQ(model.GetParSet()->Params().back(), copy);
    EXPECT_NE(model.GetParSet()->GetParam(603), copy);
    EXPECT_TRUE(copy->IsIncluded(7));
    copy->SetIncluded(false);
    EXPECT_FALSE(copy->IsIncluded(7));
    EXPECT_TRUE(copy->TakeValueChanged(30));
}

TEST(StructuralTest, ButtonIgnoresPressesFromScopesItIsNotIncludedIn) {
    Model model;
    auto* button = declare<PButton>(model, pool(model), 604, &Model::SignalChange, labels("Restart|now"));
    EXPECT_EQ(button->text, "Restart");
    int32_t inclusion[kScopeCount];
    int32_t rights[kScopeCount];
    for (int s = 0; s < kScopeCount; ++s) {
        rights[s] = -1;
        inclusion[s] = s == 5 ? 0 : -1;  // scope 5's bit is clear
    }
    // A scope includes the button when its inclusion word shares a bit with the third argument.
    // With -1 each nonzero word matches, so only scope 5 with its 0 is shut out.
    button->UpdateViewMembership(0, 0, -1, rights, inclusion);
    EXPECT_FALSE(button->IsIncluded(5));
    EXPECT_TRUE(button->IsIncluded(6));
    EXPECT_TRUE(button->TakeValueChanged(5));
    // A locked-down scope whose word still grants the button's category (a login button under
    // password protection) may press it; a word without that category may not.
    for (int s = 0; s < kScopeCount; ++s) inclusion[s] = s == 4 ? 0x001 : 0x002;
    // The category is now 0x002: scope 4 has only 0x001 and loses the button, while scope 5 gains
    // it.
    button->UpdateViewMembership(0, 0, 0x002, rights, inclusion);
    EXPECT_TRUE(button->IsIncluded(3));
    EXPECT_TRUE(button->IsIncluded(5));
    EXPECT_FALSE(button->IsIncluded(4));
    for (int s = 0; s < kScopeCount; ++s) inclusion[s] = s == 5 ? 0 : -1;
    // Scope 5 was let in by the update before, so it has to be shut out again before the presses
    // below.
    button->UpdateViewMembership(0, 0, -1, rights, inclusion);

    WebClient excluded{5, nullptr};
    WebClient included{6, nullptr};
    WebUpdateState state;
    auto press = numtest::request(604, {1});
    // A refused press must not reach the model function given at construction; the signal count
    // shows whether it ran.
    EXPECT_FALSE(button->HandleWebInput(excluded, press.data(), 1, state));
    EXPECT_EQ(model.ChangeSignalCount(), 0u);
    EXPECT_TRUE(button->HandleWebInput(included, press.data(), 1, state));
    EXPECT_EQ(model.ChangeSignalCount(), 1u);
    auto empty = numtest::request(604, {});
    EXPECT_FALSE(button->HandleWebInput(included, empty.data(), 0, state));
    button->SetEnabled(true);
    button->enabled.store(false);
    // A disabled button ignores a direct press too, although scope 6 includes it, and the count
    // stays at 1.
    button->Press(6);
    EXPECT_EQ(model.ChangeSignalCount(), 1u);
}

TEST(StructuralTest, LinkSetupPadsAnOddTargetBeforeTheUploadWord) {
    Model model;
    auto* link = declare<PLink>(model, pool(model), 605, "/log", 1, labels("Log"));
    uint16_t out[16] = {};
    int pos = 0;
    link->WriteWebSetup(out, pos);
    ASSERT_EQ(pos, 4);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], ('/' << 8) | 'l');
    EXPECT_EQ(out[2], ('o' << 8) | 'g');
    EXPECT_EQ(out[3], 1);
    auto* odd = declare<PLink>(model, pool(model), 606, "/up", 0, labels("Upload"));
    pos = 0;
    odd->WriteWebSetup(out, pos);
    // Three characters take two words just as four do, so the upload word stays at out[3]. Without
    // the padding byte it would not start on a word of its own.
    ASSERT_EQ(pos, 4);
    EXPECT_EQ(out[2], 'p' << 8);  // zero byte after the last character
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(odd->GetUrl(), "/up");
}

}  // namespace
