// Buttons that open a modal page: hidden while the page has nothing to show, opening the page
// in its selector, their text and icon, and the inactive look that follows their parameter.
#include <gtest/gtest.h>

#include <string>

#include "gui/controls/text_box.h"
#include "gui/pages/navigation/modal_page_button.h"
#include "gui/pages/navigation/page_rig.h"
#include "gui/pages/popup_page.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/text.h"
#include "params/p_bool.h"

using namespace pagetest;
using namespace numtest;

namespace {

struct ModalButtonRig : PageRig {
    void SetUp() override {
        PageRig::SetUp();
        ShowPopupLayer();
    }
    void TearDown() override {
        for (Box* b : placed) root.RemoveChild(b);
        PageRig::TearDown();
    }
    PBool* Flag(int32_t id, const char* caption) {
        return declare<PBool>(model, pool(model), id, true, PBool::kCheckBox, key_of("K"), names_of("Section"),
                              names_of(caption), labels(caption), true);
    }
    void Place(Box* b) {
        root.AddChild(b);
        placed.push_back(b);
    }
    std::vector<Box*> placed;
};

TEST_F(ModalButtonRig, AModalPageButtonHidesWhileItsPageIsEmpty) {
    ModalPageButton button(make_icon_spec(14, 0xF013), make_codepoints("Details"), popups.get(), 0);
    Place(&button);
    ASSERT_NE(button.page, nullptr);
    EXPECT_EQ(static_cast<ModalPage*>(button.page)->openers, (std::vector<FlatButton*>{&button}));
    Open(Point{500, 400});
    // Nothing on the page yet: the button takes no room.
    EXPECT_TRUE(button.wantsHidden);
    EXPECT_TRUE(button.hidden);
    // The page gets content: the button appears.
    Box* part = Fill(button.page);
    Paint();
    EXPECT_FALSE(button.wantsHidden);
    EXPECT_FALSE(button.hidden);
    // And goes again when all of it is hidden.
    part->SetHiddenByModel(true);
    Paint();
    EXPECT_TRUE(button.hidden);
    part->SetHiddenByModel(false);
    Paint();
    EXPECT_FALSE(button.hidden);
    // A page that is a filler hides the button too.
    button.page->MarkAsFiller();
    button.UpdateHiddenState(true);
    EXPECT_TRUE(button.wantsHidden);
}

TEST_F(ModalButtonRig, PressingTheButtonOpensItsPageInTheSelector) {
    ModalPageButton button(make_icon_spec(14, 0xF013), make_codepoints("Details"), popups.get(), 0);
    Fill(button.page);
    Place(&button);
    Open(Point{500, 400});
    ASSERT_FALSE(button.hidden);
    EXPECT_EQ(popups->CurrentPage(), nullptr);
    PressAt(centre(&button));
    Paint();
    EXPECT_EQ(popups->CurrentPage(), button.page);
}

TEST_F(ModalButtonRig, ParameterFormTakesCaptionPageAndMoreIcon) {
    PBool* toggle = Flag(1601, "Advanced");
    PSubLevel* pageParam = PageParam(1602, "Advanced settings");
    ModalPageButton button(toggle, pageParam, popups.get(), nullptr, 2, true);
    ASSERT_NE(button.caption, nullptr);
    EXPECT_EQ(controltest::utf8_of(button.caption->codepoints), "Advanced...");
    ASSERT_NE(button.icon, nullptr);
    EXPECT_EQ(button.icon->content->codePoint, 0xF0AE);
    ASSERT_NE(button.page->controller, nullptr);
    EXPECT_EQ(button.page->controller->param, pageParam);
    EXPECT_EQ(button.paramControl, button.controller);
    EXPECT_EQ(button.controller->param, toggle);
    // The icon styles by button style; styles beyond the table take the first.
    const int32_t expected[] = {14, 14, 20, 17, 18, 14, 14, 14};
    for (int16_t style = 0; style < 8; ++style)
        EXPECT_EQ(ModalPageButton::IconStyleFor(style), expected[style]) << "style " << style;
}

TEST_F(ModalButtonRig, InactiveParametersGiveTheInactiveLook) {
    struct Case {
        bool withSecond, paramActive, secondActive;
        bool buttonInactive, iconInactive;
    };
    const Case cases[] = {
        {false, true, true, false, false},
        {false, false, true, true, true},
        {true, true, false, false, true},
        {true, false, true, true, false},
    };
    int32_t id = 1610;
    for (const Case& c : cases) {
        PBool* toggle = Flag(id++, "Toggle");
        PBool* second = c.withSecond ? Flag(id++, "Second") : nullptr;
        ModalPageButton button(toggle, PageParam(id++, "Page"), popups.get(), second, 0, true);
        toggle->active.store(c.paramActive);
        if (second) second->active.store(c.secondActive);
        button.UpdateActiveState();
        SCOPED_TRACE(testing::Message() << "second " << c.withSecond << " active " << c.paramActive << "/"
                                        << c.secondActive);
        EXPECT_EQ((button.stateBits & STATE_INACTIVE) != 0, c.buttonInactive);
        EXPECT_EQ((button.caption->stateBits & STATE_INACTIVE) != 0, c.buttonInactive);
        EXPECT_EQ((button.icon->stateBits & STATE_INACTIVE) != 0, c.iconInactive);
        // The enabled state is not the parameter's to set: the button still presses.
        button.SetEnabled(false);
        EXPECT_TRUE(button.CanPress(&window));
    }
}

}  // namespace
