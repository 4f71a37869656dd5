// Text fields bound to real parameters: typed values land exactly or are refused with the old
// text shown again, a secret string stays secret, a refresh during an edit keeps the typed
// text, and the colour selector's swatch follows its theme colour.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_text_field.h"
#include "params/numbers_test_support.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "support/test_engine.h"

using namespace controltest;
using namespace numtest;

namespace {

PString* make_string(Model& model, int32_t id, int len, const char* initial = "", const char* label = "Name|") {
    return declare<PString>(model, pool(model), id, len, initial, key_of(), names_of("Section"), names_of("Text"),
                            labels(label));
}

struct ParamFieldRig : ControlRig {
    template <class P>
    std::unique_ptr<TextField<P>> Make(P* param) {
        auto row = std::make_unique<TextField<P>>(&sources, param, false, true, nullptr);
        root.AddChild(row.get());
        Open();
        return row;
    }
    // Press into the entry, select everything, type the text and press Return.
    void Enter(ParamTextEntryField& f, const char* text) {
        PointAt(f, 0);
        Press();
        ASSERT_TRUE(f.editing);
        Send(MSG_SELECT_ALL);
        if (*text) Type(text);
        else Send(MSG_BACKSPACE);
        EXPECT_TRUE(Send(MSG_RETURN));
        EXPECT_FALSE(f.editing);
    }
    Model model;
};

TEST_F(ParamFieldRig, HexFieldTakesItsDigitsAndRefusesOtherText) {
    PHex* p = make_hex(model, 100, 4, 0x12);
    auto row = Make(p);
    ParamTextEntryField& f = row->valueEntry;
    ASSERT_NE(row->captionBox, nullptr);
    EXPECT_EQ(utf8_of(row->captionBox->codepoints), "Code");
    struct HexCase {
        const char* typed;
        int64_t value;
    };
    const HexCase cases[] = {{"x1f", 0x1F}, {"7", 0x7}, {"0x1F", 0x1F}, {"0Xab", 0xAB}, {"zz", 0xAB}, {"12345", 0x1234}};  // four digits at most
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(f, c.typed);
        EXPECT_EQ(p->value.load(), c.value);
        EXPECT_EQ(utf8_of(f.codepoints), p->GetFieldText(0));  // a refused text is replaced by the value
    }
    // The edit begins with the raw digits.
    PointAt(f, 0);
    Press();
    EXPECT_EQ(utf8_of(f.codepoints), "1234");
}

TEST_F(ParamFieldRig, IntFieldRefusesValuesOutsideItsLimits) {
    PInt* p = make_int(model, 101, -10, 100, 5);
    auto row = Make(p);
    struct IntCase {
        const char* typed;
        int64_t value;
    };
    const IntCase cases[] = {{"42", 42}, {"101", 42}, {"-11", 42}, {"-10", -10}, {"", -10}, {"100", 100}};
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(row->valueEntry, c.typed);
        EXPECT_EQ(p->value.load(), c.value);
        EXPECT_EQ(utf8_of(row->valueEntry.codepoints), p->GetFieldText(0));
    }
}

TEST_F(ParamFieldRig, ARefreshDuringAnEditKeepsTheTypedText) {
    PInt* p = make_int(model, 102, 0, 1000, 5);
    auto row = Make(p);
    ParamTextEntryField& f = row->valueEntry;
    PointAt(f, 0);
    Press();
    Type("77");
    p->SetValue(300);  // a web client changes the value meanwhile
    row->UpdateValue();
    EXPECT_TRUE(f.editing);
    EXPECT_EQ(utf8_of(f.codepoints), "77");
    EXPECT_EQ(f.caretIndex, 2);
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_EQ(p->value.load(), 77);
    // Escape after a refresh shows the value as it now is.
    PointAt(f, 0);
    Press();
    Type("9");
    p->SetValue(400);
    row->UpdateValue();
    Send(MSG_ESCAPE);
    EXPECT_EQ(p->value.load(), 400);
    EXPECT_EQ(utf8_of(f.codepoints), p->GetFieldText(0));
}

TEST_F(ParamFieldRig, APasswordStartsEmptyShowsBulletsAndStoresTheDigest) {
    PString* user = make_string(model, 400, 64, "operator");
    PString* password = make_string(model, 401, 64);
    password->password.store(true);
    ASSERT_TRUE(password->SetSource(user));
    password->SetFieldText("old", false);
    auto row = Make(password);
    ParamTextEntryField& f = row->valueEntry;
    EXPECT_TRUE(f.masked);
    EXPECT_TRUE(f.content->masked);
    EXPECT_EQ(utf8_of(f.codepoints), "***");
    PointAt(f, 0);
    Press();
    EXPECT_TRUE(f.codepoints.empty());  // nothing of the stored value comes into the edit
    Type("s3cret");
    for (const GlyphRecord& r : f.content->records) EXPECT_EQ(r.codePoint, BULLET_CODE_POINT);
    Send(MSG_SELECT_ALL);
    EXPECT_FALSE(Send(MSG_COPY));
    EXPECT_FALSE(Send(MSG_CUT));
    EXPECT_TRUE(window.clipboard.empty());
    EXPECT_TRUE(Send(MSG_RETURN));
    EXPECT_EQ(password->Current(), password->HashPassword("s3cret"));
    EXPECT_EQ(utf8_of(f.codepoints), "******");
}

// The label shows the caption part of the parameter's label (newlines kept, the value part
// left out), reserves room for the caption and an ellipsis, follows a changed caption and the
// active flag at each refresh, and stays bound to its first parameter.
TEST_F(ParamFieldRig, TheLabelShowsTheCaptionAndFollowsItsParameter) {
    PInt* p = declare<PInt>(model, pool(model), 104, TYPE_INT, int64_t{0}, int64_t{100}, uint64_t{1}, int64_t{7}, key_of(),
                            names_of("Section"), names_of("Int value"), labels("Input\ngain|%d dB"));
    PInt* other = make_int(model, 105, 0, 100, 3, "Other|%d");
    ParamLabel label(&sources, 2, true, TEXT_ELIDE);
    EXPECT_EQ(label.colourStyle, &theme.paramLabelText);
    EXPECT_EQ(label.sizeStyle, &metrics.paramLabel);
    EXPECT_TRUE(label.codepoints.empty());
    label.BindParam(p);
    ASSERT_NE(label.paramControl, nullptr);
    EXPECT_EQ(label.codepoints, cps("Input\ngain"));
    EXPECT_EQ(label.reservedChars, 10 + static_cast<int32_t>(ellipsis_text().size()) - 1);
    EXPECT_EQ(label.stateBits & STATE_INACTIVE, 0u);

    // A translated caption and a cleared active flag reach the label at the next refresh.
    p->ApplyTranslation(TranslationMap{{"Input\ngain", "Eingang"}});
    p->active.store(false);
    label.paramControl->Refresh();
    EXPECT_EQ(label.codepoints, cps("Eingang"));
    EXPECT_NE(label.stateBits & STATE_INACTIVE, 0u);
    p->active.store(true);
    label.paramControl->Refresh();
    EXPECT_EQ(label.stateBits & STATE_INACTIVE, 0u);

    // A second bind is ignored: the label keeps its parameter.
    ParamControlBase* const link = label.paramControl;
    label.BindParam(other);
    EXPECT_EQ(label.paramControl, link);
    EXPECT_EQ(label.paramControl->GetParam(), p);
    EXPECT_EQ(label.codepoints, cps("Eingang"));

    // With the flag clear the label takes the icon square's size.
    ParamLabel small(&sources, 2, false, TEXT_FIXED);
    EXPECT_EQ(small.sizeStyle, &metrics.iconSquare);
}

// The field's own reset entries in the context menu do what the parameter's resets do: the
// factory entry brings back the factory value and leaves the reference, the last-loaded entry
// brings back the reference; both flag the settings as changed, and the shown text follows.
// A parameter its user may not change keeps its value, and the settings stay unflagged.
TEST_F(ParamFieldRig, TheResetEntriesResetTheValueAsTheParameterDoes) {
    auto click = [&](ParamTextEntryField& f, int kind) {
        menu->OpenFor(&f, Point{0, 0});
        bool found = false;
        for (ContextMenuItem* item : menu->items)
            if (item->kind == kind && !item->hiddenByCode) {
                found = true;
                EXPECT_TRUE(item->Click(&window));
            }
        EXPECT_TRUE(found) << "no shown entry of kind " << kind;
    };
    struct ResetCase {
        const char* name;
        int kind;
        bool changeable;
        int64_t valueAfter;
    };
    const ResetCase cases[] = {
        {"factory", CA_RESET_FACTORY, true, 5},
        {"last loaded", CA_RESET_LAST_LOADED, true, 20},
        {"factory, not changeable", CA_RESET_FACTORY, false, 42},
        {"last loaded, not changeable", CA_RESET_LAST_LOADED, false, 42},
    };
    int32_t id = 110;
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Model m;
        PInt* p = make_int(m, id++, 0, 100, 5);
        auto row = Make(p);
        p->referenceValue.store(20);
        p->loadedValue.store(20);
        p->SetValue(42);
        row->UpdateValue();
        ASSERT_EQ(utf8_of(row->valueEntry.codepoints), p->GetFieldText(0));
        p->changeable.store(c.changeable);
        click(row->valueEntry, c.kind);
        EXPECT_EQ(p->value.load(), c.valueAfter);
        EXPECT_EQ(p->referenceValue.load(), 20);  // neither entry moves the reference
        EXPECT_EQ(m.IsSettingsChanged(), c.changeable);
        row->UpdateValue();
        EXPECT_EQ(utf8_of(row->valueEntry.codepoints), p->GetFieldText(0));
        root.RemoveChild(row.get());
    }
}

TEST_F(ParamFieldRig, TheSwatchTakesTheThemeSetOfItsColourAndFollowsIt) {
    PHex* p = make_hex(model, 103, 6, 0x000000);
    p->colorReference.store(4);
    ColorSelector selector(&sources, p);
    ASSERT_EQ(selector.children.size(), 2u);
    EXPECT_EQ(selector.children[0], &selector.hexField);
    EXPECT_EQ(selector.children[1], &selector.swatch);
    EXPECT_EQ(selector.swatch.colourStyle, &theme.windowBackground);
    EXPECT_EQ(ColorSelector::SwatchStyle(&theme, 0), nullptr);
    EXPECT_EQ(ColorSelector::SwatchStyle(&theme, 6), nullptr);
    root.AddChild(&selector);
    Open();
    const uint32_t before = selector.swatch.backgroundColour;
    theme.backgroundColour = 0x3060A0;
    theme.Recompute(nullptr);
    Paint();
    EXPECT_NE(selector.swatch.backgroundColour, before);
    root.RemoveChild(&selector);
}

// The declared skin colours on an idle engine: the theme reads the model's real skin rows.
struct SkinFieldRig : ParamFieldRig {
    void SetUp() override {
        ParamFieldRig::SetUp();
        detect_cpu();
        init_fft_specs();
        engine = testsupport::make_test_engine(&skinModel);
        ParSet& set = *skinModel.GetParSet();
        set.AttachEngine(engine.get());
        build_parameter_tree(set);
        theme.RegisterWithModel(&skinModel);
        theme.Recompute(&skinModel);
    }
    void TearDown() override {
        theme.RegisterWithModel(nullptr);
        engine.reset();
        release_fft_specs();
        ParamFieldRig::TearDown();
    }
    Model skinModel;
    testsupport::TestEngine engine;
};

// The background colour typed into its selector is committed to the declared row, reaches the
// theme through the model, and the swatch shows it after the next paint (not before).
TEST_F(SkinFieldRig, ACommittedBackgroundColourRecoloursTheSwatchAtTheNextPaint) {
    PHex* background = skinModel.GetHexParam(PARAM_SKIN_BACKGROUND);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->colorReference.load(), 4);
    const uint32_t start = static_cast<uint32_t>(background->value.load()) & 0xFFFFFF;
    const uint32_t typed = start == 0x3060A0 ? 0x60A030 : 0x3060A0;
    ColorSelector selector(&sources, background);
    EXPECT_EQ(selector.swatch.colourStyle, &theme.windowBackground);
    root.AddChild(&selector);
    Open();
    EXPECT_EQ(selector.swatch.backgroundColour, 0xFF000000u | start);

    char text[8];
    std::snprintf(text, sizeof text, "%06X", typed);
    Enter(selector.hexField.valueEntry, text);
    EXPECT_EQ(static_cast<uint32_t>(background->value.load()), typed);
    EXPECT_EQ(selector.swatch.backgroundColour, 0xFF000000u | start) << "nothing changes before the paint";
    // The settings pass that carries the committed row marks the theme.
    skinModel.GetParSet()->StoreToEngine();
    Paint();
    EXPECT_EQ(theme.backgroundColour, typed);
    EXPECT_EQ(selector.swatch.backgroundColour, 0xFF000000u | typed);
    // A refused colour leaves the swatch as it is.
    Enter(selector.hexField.valueEntry, "zz");
    skinModel.GetParSet()->StoreToEngine();
    Paint();
    EXPECT_EQ(selector.swatch.backgroundColour, 0xFF000000u | typed);
    root.RemoveChild(&selector);
}

// Fonts, sizes and the block intensity typed into their rows reach the window's metrics (or the
// theme) through the store pass that carries them, at the next paint, not before.
TEST_F(SkinFieldRig, TypedFontsAndSizesReachTheStylesAtTheNextPaint) {
    metrics.RegisterWithModel(&skinModel);
    struct StyleCase {
        int32_t id;
        const char* typed;
        std::function<double()> read;  // the style value that follows the row
        double expected;
    };
    const std::vector<StyleCase> cases = {
        {PARAM_FONT_PT_NORMAL, "17", [&] { return metrics.fontPt[2]; }, 17.0},
        {PARAM_FONT_PT_TINY, "8.5", [&] { return metrics.fontPt[0]; }, 8.5},
        {PARAM_Zoom, "150", [&] { return metrics.zoom; }, 1.5},
        {PARAM_BlockSpacing, "4.5", [&] { return metrics.blockSpacingPt; }, 4.5},
        {PARAM_BlocksPerLine, "5", [&] { return metrics.blocksPerLine; }, 5.0},
        {PARAM_SKIN_BLOCKFADE, "40", [&] { return theme.blockFade; }, 0.4},
    };
    Paint();
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.typed);
        Param* p = skinModel.GetParam(c.id);
        auto* field = dynamic_cast<ParamTextfield*>(p);
        ASSERT_NE(field, nullptr);
        const double before = c.read();
        ASSERT_NE(before, c.expected);
        ASSERT_TRUE(field->SetFieldText(c.typed, false));
        Paint();
        EXPECT_EQ(c.read(), before) << "nothing changes before the store pass";
        skinModel.GetParSet()->StoreToEngine();
        Paint();
        EXPECT_NEAR(c.read(), c.expected, 1e-6);
    }
    metrics.RegisterWithModel(nullptr);
}

}  // namespace
