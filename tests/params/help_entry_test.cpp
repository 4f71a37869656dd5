// The help entry of a widget's context menu, against the real help-text table: which widgets
// offer "What is this?", how far the help box is sized in advance, and that the box then shows
// the whole text, literally.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "numbers_test_support.h"
#include "params/p_popup.h"
#include "params/param_ids.h"
#include "settings/declarations/help_texts.h"

using namespace numtest;
using paramtest::RecordingBox;

namespace {

PWarning* declare_help_box(Model& model) {
    return declare<PWarning>(model, pool(model), ID_KzHelpBox, nullptr, "Help",
                             "Information about the requested setting should appear here", 0, 0, false);
}

struct HelpEntryCase {
    int32_t id;
    bool offered;
};

TEST(HelpEntry, OfferedExactlyForSettingsWithAText) {
    const HelpEntryCase cases[] = {
        {PARAM_Bypass, true},
        {PARAM_QLX_Enabled_0, true},
        {PARAM_QLX_Enabled_0 + 1, false},      // a later member of a numbered series
        {PARAM_NCME_threshold_band0, true},
        {PARAM_NCME_threshold_band1, false},
        {PARAM_NCME_protect_weird_shapes, true},  // the two-character text "- " is a text
        {PARAM_NCME_BASS_protect_weird_shapes, true},
        {0, false},
        {ID_IDCOUNT - 1, false},
    };
    for (const HelpEntryCase& c : cases) {
        Model model;
        declare_help_box(model);
        PInt* p = make_int(model, c.id, 0, 1, 0, "Setting|%d");
        RecordingBox box;
        auto* link = new ParamControlBase(p, &box);
        link->AttachHelpText(&box, nullptr);
        EXPECT_EQ(box.GetContextAction(CA_WHAT_IS_THIS) != nullptr, c.offered) << c.id;
        const HelpBoxRecord sized = model.GetHelpBox();
        EXPECT_EQ(sized.messageCapacity, c.offered ? static_cast<int>(std::strlen(help_text(c.id))) : 0) << c.id;
        EXPECT_EQ(sized.titleCapacity, c.offered ? 7 : 0) << c.id;
    }
}

// Points one identifier of the process-wide table at another text while a test runs.
class SwappedHelpText {
public:
    SwappedHelpText(int32_t id, const char* text) : id_(id), saved_(g_help_texts.texts[id]) {
        g_help_texts.texts[id] = text;
    }
    ~SwappedHelpText() { g_help_texts.texts[id_] = saved_; }

private:
    int32_t id_;
    const char* saved_;
};

// A text longer than the 8192 characters the box is sized for, full of printf conversions: the
// sizing stops at 8192, the box shows every character as written.
TEST(HelpEntry, BoxShowsALongTextWholeAndLiterally) {
    std::string longText;
    while (longText.size() < 10201) longText += "100 % of %s and %d, %n %%\n";
    longText.resize(10201);
    const SwappedHelpText swap(PARAM_Bypass, longText.c_str());

    Model model;
    PWarning* box = declare_help_box(model);
    PInt* p = make_int(model, PARAM_Bypass, 0, 1, 0, "Bypass|%d");
    RecordingBox widget;
    auto* link = new ParamControlBase(p, &widget);
    link->AttachHelpText(&widget, nullptr);
    ASSERT_NE(widget.GetContextAction(CA_WHAT_IS_THIS), nullptr);
    EXPECT_EQ(model.GetHelpBox().messageCapacity, 8192);
    EXPECT_EQ(box->GetMaxLen(), 8192);

    EXPECT_TRUE(widget.GetContextAction(CA_WHAT_IS_THIS)->Invoke(nullptr));
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->Title(), "Bypass");
    EXPECT_EQ(box->Message(), longText);
    EXPECT_EQ(model.GetHelpBox().message, longText);
}

}  // namespace
