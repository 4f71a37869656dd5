// The widget factory over the type codes 0 to 60 and a null parameter, on the parameters of a
// declared tree (one of each code it declares; plain parameters for codes it does not): the
// class of each widget and its default stretch, the caller's stretch, the error widget's text
// and its inactive state without an accepted parameter, the codes without a widget, the holder
// form's header style, the dual meter's scale rule, the preset browser and the switch icons.
#include "gui/pages/widget_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/controls/drop_down_box.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_switch.h"
#include "gui/controls/param_text_field.h"
#include "gui/controls/slider.h"
#include "gui/controls/tree_box.h"
#include "gui/displays/boxes/box_rig.h"
#include "gui/displays/boxes/display_boxes.h"
#include "gui/displays/boxes/text_readouts.h"
#include "gui/displays/meters/level_meters.h"
#include "gui/pages/navigation/page.h"
#include "gui/pages/navigation/page_selector.h"
#include "gui/pages/preset_selector.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/p_int.h"
#include "params/p_meter.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_labels.h"

namespace {

using boxtest::first_of_type;

// A parameter with a freely chosen type code and no class beyond Param. A widget that casts its
// parameter to a typed class must get a real one instead.
class PlainParam : public Param {
public:
    PlainParam(ParamOwner* model, char* pool, int32_t id, int32_t code, const char* label)
        : Param(model, pool, id, code, labels_of(label)) {}
    // Static because it runs while the base constructor's arguments are evaluated, before the
    // object exists. A null label turns into empty text.
    static ParamLabels labels_of(const char* label) {
        ParamLabels r;
        make_param_labels_cleared(r, label ? label : "");
        return r;
    }
};

// A marker box the frame's builders return.
class FrameWidget : public Box {
public:
    explicit FrameWidget(int32_t c) : code(c) {}
    int32_t code;
};

// Records each AddWidget call in order, so a test can see what the factory handed over, or that it
// handed over nothing.
class Holder : public WidgetHolderTarget {
public:
    bool HasHeaderStyle() const override { return header; }
    void AddWidget(Box* w, bool advanced, Param* p, float stretch) override { added.push_back({w, advanced, p, stretch}); }
    struct Entry {
        Box* widget;
        bool advanced;
        Param* param;
        float stretch;
    };
    bool header = false;
    std::vector<Entry> added;
};

// Tests the dynamic class, so a derived class passes as well. A null box gives false, which is why
// checks for a missing widget compare with nullptr instead.
template <class T>
bool is(Box* b) {
    return dynamic_cast<T*>(b) != nullptr;
}

// Keeps the factory together with the parameters its widgets are bound to. The factory has to go
// first: TearDown drops it, and it is also declared after the owner and the parameters, so the
// reverse destruction order agrees.
class Factory : public boxtest::BoxRig {
protected:
    void SetUp() override {
        BoxRig::SetUp();
        factory = std::make_unique<WidgetFactory>(sources);
        // Makes a frame builder for one code: it notes the code and parameter in frameCalls and
        // returns a marker box. The inner lambda copies code, because it is called after build has
        // returned.
        auto build = [this](int32_t code) {
            return [this, code](Param* p, const WidgetPlacement&) -> Box* {
                frameCalls.push_back({code, p});
                return new FrameWidget(code);
            };
        };
        factory->frame.resampleRate = build(TYPE_RESAMPLE);
        factory->frame.warning = build(TYPE_WARNING);
        factory->frame.warningBar = build(TYPE_WARNINGMINI);
        factory->frame.question = build(TYPE_QUESTION);
    }
    void TearDown() override {
        factory.reset();
        BoxRig::TearDown();
    }
    ParamOwner* owner() { return &own; }
    char* pool() { return own.GetParSet()->TextPool(); }
    Model own;  // the owner of the parameters made here (declared before them)
    // Makes a plain parameter that lives as long as the fixture. The vector holds pointers, so the
    // returned address stays valid when later calls make it grow.
    Param* Plain(int32_t id, int32_t code, const char* label) {
        plain.push_back(std::make_unique<PlainParam>(owner(), pool(), id, code, label));
        return plain.back().get();
    }

    std::vector<std::unique_ptr<PlainParam>> plain;
    std::unique_ptr<PAsioBufferInfo> info;
    std::unique_ptr<PEnum> action;
    std::unique_ptr<WidgetFactory> factory;
    std::vector<std::pair<int32_t, Param*>> frameCalls;
};

// The class a code's widget has, as a check of the result, with the default stretch.
struct Expected {
    std::function<bool(Box*, Param*)> check;
    float stretch;
};

// Starts with an error widget and stretch 0 for each code from 0 to 60, then overwrites the codes
// that expect something else. Codes left alone keep the error widget, and at() finds an entry for
// each code the test walks.
std::map<int32_t, Expected> expected_widgets() {
    auto error = Expected{[](Box* b, Param*) { return is<ErrorWidget>(b); }, 0};
    std::map<int32_t, Expected> m;
    for (int32_t c = 0; c <= 60; ++c) m[c] = error;
    auto slider = Expected{[](Box* b, Param*) { return is<Slider>(b); }, 0};
    for (int32_t c : {3, 4, 5, 6, 7, 8}) m[c] = slider;
    // Style 2 expects a ParamStatus, 0 and 1 a switch, 3 and up no widget. The parameter found for
    // the code decides which branch runs here; styles 0, 1 and 3 are also tested on their own
    // below.
    m[TYPE_BOOL] = {[](Box* b, Param* p) {
                        const int s = static_cast<PBool*>(p)->style;
                        return s == 2 ? is<ParamStatus>(b) : s <= 1 ? is<ParamSwitch<PBool>>(b) : b == nullptr;
                    },
                    0};
    m[TYPE_HEX] = {[](Box* b, Param* p) {
                       return static_cast<PHex*>(p)->colorReference.load() ? is<ColorSelector>(b) : is<TextField<PHex>>(b);
                   },
                   0};
    m[TYPE_DEC] = {[](Box* b, Param*) { return is<TextField<PDec>>(b); }, 0};
    m[TYPE_PRESETS] = {[](Box* b, Param*) { return is<PresetSelector>(b); }, 0};
    m[TYPE_ENUM] = {[](Box* b, Param* p) {
                        return static_cast<PEnum*>(p)->treeOptions ? is<DropDownBox<TreeNode>>(b)
                                                                   : is<DropDownBox<SimpleOption>>(b);
                    },
                    0};
    m[TYPE_ENUMACTION] = {[](Box* b, Param*) { return is<ParamDropDownButton>(b); }, 0};
    m[TYPE_ENUMACTION2] = {[](Box* b, Param*) { return is<DropDownBox<SimpleOption>>(b); }, 0};
    m[TYPE_STRING] = {[](Box* b, Param*) { return is<TextField<PString>>(b); }, 0};
    m[TYPE_PEQ] = {[](Box* b, Param*) { return is<ParametricEQ>(b); }, 15};
    // A nonzero scaleType expects a meter with the same parameter type for level and scale, so
    // unlike the dual meter it needs no second parameter.
    m[TYPE_DISPLAYONE] = {[](Box* b, Param* p) {
                              return static_cast<PDisplayOne*>(p)->scaleType != 0
                                         ? is<ScaledMeter<PDisplayOne, PDisplayOne>>(b)
                                         : is<CompoundMeter<PDisplayOne>>(b);
                          },
                          1};
    // Expects the unscaled form because the walk below sets no placement.watched; the scaled form
    // has its own test.
    m[TYPE_DISPLAYTWO] = {[](Box* b, Param*) { return is<CompoundMeter<PDisplayTwo>>(b); }, 1};
    m[TYPE_DISPLAYDBS] = {[](Box* b, Param*) { return is<Scale<PDisplayDbs>>(b); }, 0};
    m[TYPE_WAVE] = {[](Box* b, Param*) { return is<WaveBox>(b); }, 15};
    m[TYPE_DCWAVE] = {[](Box* b, Param*) { return is<DcWaveBox>(b); }, 15};
    m[TYPE_MPX] = {[](Box* b, Param*) { return is<MpxBox>(b); }, 15};
    m[TYPE_PHASEROTATOR] = {[](Box* b, Param*) { return is<PhaseRotatorBox>(b); }, 3};
    m[TYPE_AZIMUTH] = {[](Box* b, Param*) { return is<AzimuthBox>(b); }, 3};
    m[TYPE_MBBANDS] = {[](Box* b, Param*) { return is<MultiBands>(b); }, 15};
    m[TYPE_BS412] = {[](Box* b, Param*) { return is<Bs412Box>(b); }, 15};
    m[TYPE_RDS] = {[](Box* b, Param*) { return is<RdsBox>(b) && !static_cast<RdsBox*>(b)->compact; }, 0};
    m[TYPE_ASIOBUFFERINFO] = {[](Box* b, Param*) { return is<AsioInfo>(b); }, 0};
    m[TYPE_BUTTON] = {[](Box* b, Param*) { return is<ThickParamButton>(b); }, 0};
    // Each check captures its own code, so a box from the wrong frame builder fails although its
    // class is the same.
    for (int32_t c : {32, 33, 34, 35})
        m[c] = {[c](Box* b, Param*) { return is<FrameWidget>(b) && static_cast<FrameWidget*>(b)->code == c; }, 0};
    m[TYPE_BANDPASSMINI] = {[](Box* b, Param*) { return is<BandpassInfo>(b); }, 0};
    m[TYPE_RF] = {[](Box* b, Param*) { return is<RfBox>(b); }, 15};
    m[TYPE_DISPLAYTEXT] = {[](Box* b, Param* p) {
                               return label_has_empty_format(p) ? is<ParamLabel>(b) : is<TextField<PDisplayText>>(b);
                           },
                           0};
    m[TYPE_SPECTRUM] = {[](Box* b, Param*) { return is<SpectrumBox>(b); }, 10};
    m[TYPE_GONIO] = {[](Box* b, Param*) { return is<GonioBox>(b); }, 0};
    m[TYPE_LINK] = {[](Box* b, Param*) { return b == nullptr; }, 0};
    return m;
}

ORLAVEX_LABELS("threads");
TEST_F(Factory, EveryTypeCodeGetsItsWidgetAndDefaultStretch) {
    WidgetPlacement none;
    EXPECT_EQ(factory->CreateParamWidget(nullptr, none), nullptr);
    EXPECT_TRUE(factory->Owned().empty());  // a null parameter appends nothing

    // Codes whose widget casts the parameter to its class need a declared one.
    const std::vector<int32_t> typed = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21,
                                        22, 23, 24, 25, 26, 27, 28, 30, 36, 45, 46, 48, 51};
    const auto table = expected_widgets();
    std::vector<int32_t> missing;
    size_t made = 0;
    for (int32_t code = 0; code <= 60; ++code) {
        SCOPED_TRACE(code);
        Param* p = code <= TYPE_LISTMANAGER ? first_of_type(code) : nullptr;
        if (!p && code == TYPE_ASIOBUFFERINFO) {
            info = std::make_unique<PAsioBufferInfo>(owner(), pool(), 13980);
            p = info.get();
        }
        if (!p && code == TYPE_ENUMACTION2) {
            // Static, so the options outlive this block along with the parameter, which stays in
            // the fixture until the test ends.
            static const EnumOption options[] = {EnumOption(0, "a", "First"), EnumOption(1, "b", "Second")};
            ParamKey key;
            make_param_key(key, "Act", "");
            ParamNames names;
            make_param_names(names, "Action", "");
            ParamLabels labels;
            make_param_labels_cleared(labels, "Action");
            action = std::make_unique<PEnum>(owner(), pool(), 13981, TYPE_ENUMACTION2, options, false, 2, 1, 0, key,
                                             names, names, labels, false);
            p = action.get();
        }
        if (!p) {
            // A plain parameter under one of the typed codes would be cast to a class it does not
            // have, which is undefined behaviour. Such codes are collected and skipped, then
            // reported together after the loop.
            if (std::find(typed.begin(), typed.end(), code) != typed.end()) {
                missing.push_back(code);
                continue;
            }
            p = Plain(14100 + code, code, "Item");
        }
        // A new placement for each code: the factory writes its default stretch here but keeps one
        // the caller has set, so a reused placement could carry the 15 of one code into the next.
        WidgetPlacement placement;
        placement.popupHost = &layer;
        Box* w = factory->CreateParamWidget(p, placement);
        // Counts calls, not widgets: TYPE_LINK gives null yet still adds an entry, while skipped
        // codes do not get here.
        ++made;
        const Expected& e = table.at(code);
        EXPECT_TRUE(e.check(w, p)) << (w ? typeid(*w).name() : "null") << " for " << type_code_name(code);
        EXPECT_EQ(placement.stretch, e.stretch);
        ASSERT_EQ(factory->Owned().size(), made);
        EXPECT_EQ(factory->Owned().back(), w);  // null results are appended as well
    }
    EXPECT_TRUE(missing.empty()) << "codes without a declared parameter: " << ::testing::PrintToString(missing);
    // The frame's builders got their parameters.
    EXPECT_EQ(frameCalls.size(), 4u - std::count_if(missing.begin(), missing.end(), [](int32_t c) {
                                          return c >= 32 && c <= 35;
                                      }));
}

// A wave box gets 15 by default, so the 5 that survives shows that the caller's value wins. The
// rest covers the error widget's text and its inactive bit.
ORLAVEX_LABELS("threads");
TEST_F(Factory, CallersStretchStaysAndErrorWidgetsNameTheParameter) {
    Param* wave = first_of_type(TYPE_WAVE);
    ASSERT_NE(wave, nullptr);
    WidgetPlacement given;
    given.stretch = 5.0f;
    EXPECT_TRUE(is<WaveBox>(factory->CreateParamWidget(wave, given)));
    EXPECT_EQ(given.stretch, 5.0f);

    // The text is built from the parameter's id and label, 7 and Foo here, not from the type code.
    Param* foo = Plain(7, TYPE_LISTMANAGER, "Foo");
    WidgetPlacement p1;
    auto* e1 = dynamic_cast<ErrorWidget*>(factory->CreateParamWidget(foo, p1));
    ASSERT_NE(e1, nullptr);
    EXPECT_EQ(ErrorWidget::TextFor(foo), "<Unimplemented widget #7: Foo>");
    EXPECT_EQ(e1->codepoints, make_codepoints("<Unimplemented widget #7: Foo>"));

    // Codes no link accepts (0 and 54 up) keep their text and count as inactive.
    for (int32_t code : {0, 54, 60}) {
        // The null label becomes empty text, and the message then falls back on the type's name:
        // TYPE_DUMMY for 0, UNKNOWN for 54 and 60.
        Param* q = Plain(14090 + code % 10, code, nullptr);
        WidgetPlacement p;
        auto* e = dynamic_cast<ErrorWidget*>(factory->CreateParamWidget(q, p));
        ASSERT_NE(e, nullptr) << code;
        // The bit with value 2 marks the inactive state. It has to be set once both the update and
        // the controller's refresh have run.
        e->UpdateActiveState();
        e->controller->Refresh();
        EXPECT_TRUE(e->stateBits & 2) << code;
        const std::string name = code == 60 ? "UNKNOWN" : code == 0 ? "TYPE_DUMMY" : "UNKNOWN";
        EXPECT_EQ(ErrorWidget::TextFor(q), "<Unimplemented widget #" + std::to_string(q->id) + ": " + name + ">");
    }
    // An accepted parameter follows its enabled flag.
    Param* item = Plain(14089, TYPE_HR, "Line");
    WidgetPlacement p2;
    auto* e2 = static_cast<ErrorWidget*>(factory->CreateParamWidget(item, p2));
    EXPECT_FALSE(e2->stateBits & 2);
    item->enabled.store(false);
    e2->UpdateActiveState();
    EXPECT_TRUE(e2->stateBits & 2);
}

// Covers two ways to get no widget: a type code that has none, and a switch with style 3. For a
// null result the holder's AddWidget must not be called, while the factory's own list still takes
// the null entry.
TEST_F(Factory, CodesWithoutAWidgetGiveNullAndTheHolderAddsNothing) {
    Holder holder;
    WidgetPlacement p;
    WidgetOptions o;
    factory->CreateHolderWidgetWithIcons(Plain(14088, TYPE_LINK, "Link"), &holder, false, p, o);
    EXPECT_TRUE(holder.added.empty());
    ASSERT_EQ(factory->Owned().size(), 1u);
    EXPECT_EQ(factory->Owned()[0], nullptr);

    ParamKey key;
    make_param_key(key, "Odd", "");
    ParamNames names;
    make_param_names(names, "Odd", "");
    ParamLabels labels;
    make_param_labels_cleared(labels, "Odd switch");
    // The fifth argument is the style. This local dies before the fixture's factory, which works
    // because the null result leaves no widget bound to it.
    PBool odd(owner(), pool(), 14087, false, 3, key, names, names, labels, false);
    WidgetPlacement q;
    EXPECT_EQ(factory->CreateParamWidget(&odd, q), nullptr);
}

// The flag travels from HasHeaderStyle through the placement's noLabel to the slider, which then
// has no caption. The advanced flag, the parameter and the float's default stretch of 0 must reach
// the holder as well.
ORLAVEX_LABELS("threads");
TEST_F(Factory, HeaderStyleHolderMakesSlidersWithoutLabels) {
    Param* f = first_of_type(TYPE_FLOAT);
    ASSERT_NE(f, nullptr);
    for (const bool header : {false, true}) {
        Holder holder;
        holder.header = header;
        WidgetPlacement p;
        WidgetOptions o;
        factory->CreateHolderWidgetWithIcons(f, &holder, true, p, o);
        EXPECT_EQ(p.noLabel, header);
        ASSERT_EQ(holder.added.size(), 1u);
        auto* s = dynamic_cast<Slider*>(holder.added[0].widget);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->caption == nullptr, header);
        EXPECT_TRUE(holder.added[0].advanced);
        EXPECT_EQ(holder.added[0].param, f);
        EXPECT_EQ(holder.added[0].stretch, 0.0f);
    }
}

// The scaled form needs both a watched TYPE_DISPLAYDBS parameter and noLabel left false. Of the
// four rows only the third meets both; the others watch nothing, watch a float, or set noLabel.
ORLAVEX_LABELS("threads");
TEST_F(Factory, DualMeterNeedsItsDecibelScaleToBeScaled) {
    Param* two = first_of_type(TYPE_DISPLAYTWO);
    Param* dbs = first_of_type(TYPE_DISPLAYDBS);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(dbs, nullptr);
    struct Case {
        Param* watched;
        bool noLabel;
        bool scaled;
    } cases[] = {{nullptr, false, false}, {first_of_type(TYPE_FLOAT), false, false}, {dbs, false, true}, {dbs, true, false}};
    for (const Case& c : cases) {
        WidgetPlacement p;
        p.watched = c.watched;
        p.noLabel = c.noLabel;
        Box* w = factory->CreateParamWidget(two, p);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        EXPECT_EQ((is<ScaledMeter<PDisplayTwo, PDisplayDbs>>(w)), c.scaled);
        EXPECT_EQ(is<CompoundMeter<PDisplayTwo>>(w), !c.scaled);
    }
}

ORLAVEX_LABELS("threads");
TEST_F(Factory, SecondPresetBrowserReplacesTheFirst) {
    Param* presets = first_of_type(TYPE_PRESETS);
    if (!presets) presets = Plain(14086, TYPE_PRESETS, "Presets");
    PopupPageSelector popups(&sources);
    factory->popupSelector = &popups;
    WidgetPlacement p1, p2;
    Box* a = factory->CreateParamWidget(presets, p1);
    EXPECT_EQ(factory->presetBrowser, a);
    // The factory sets noLabel itself here, so the next call needs a fresh placement: reusing p1
    // would ask for the icon-only form checked at the end.
    EXPECT_TRUE(p1.noLabel);
    Box* b = factory->CreateParamWidget(presets, p2);
    EXPECT_NE(a, b);
    EXPECT_EQ(factory->presetBrowser, b);
    EXPECT_EQ(static_cast<PresetSelector*>(b)->popupSelector, &popups);
    auto* s = static_cast<PresetSelector*>(b);
    EXPECT_FALSE(s->iconOnly);
    EXPECT_EQ(s->page->GetSelector(), &popups) << "the browser page opens in the interface's popup selector";
    ASSERT_NE(s->browser, nullptr);
    // Selecting 1 first gives the reset something to undo; without it, key 0 could just be the
    // starting value.
    s->browser->filterList.Select(1);
    s->ResetBuiltInFilter();
    EXPECT_EQ(s->browser->filterList.SelectedKey(), 0);
    // A compact place (frame widgets without captions) gets the icon-only form.
    WidgetPlacement compact;
    compact.noLabel = true;
    auto* c = static_cast<PresetSelector*>(factory->CreateParamWidget(presets, compact));
    EXPECT_TRUE(c->iconOnly);
}

// With no glyphs given, style 0 must get two different ones and style 1 the same one twice. The
// options are written in place, so the results are read from o and given after each call.
TEST_F(Factory, IconFormFillsTheSwitchGlyphs) {
    ParamKey key;
    make_param_key(key, "Sw", "");
    ParamNames names;
    make_param_names(names, "Sw", "");
    ParamLabels labels;
    make_param_labels_cleared(labels, "Power");
    for (const int style : {0, 1}) {
        PBool sw(owner(), pool(), 14085 - style, false, style, key, names, names, labels, false);
        WidgetPlacement p;
        WidgetOptions o;
        Box* w = factory->CreateParamWidgetWithIcons(&sw, p, o);
        EXPECT_TRUE(is<ParamSwitch<PBool>>(w));
        EXPECT_EQ(o.iconSpec.firstGlyph, style == 1 ? 0xF011 : 0xF14A);
        EXPECT_EQ(o.iconSpec.secondGlyph, style == 1 ? 0xF011 : 0xF0C8);
        // Given glyphs stay.
        WidgetOptions given;
        given.iconSpec.firstGlyph = 0xF00D;
        WidgetPlacement q;
        factory->CreateParamWidgetWithIcons(&sw, q, given);
        EXPECT_EQ(given.iconSpec.firstGlyph, 0xF00D);
        // The widgets go before their parameter.
        factory.reset();
        // A new factory serves the next round. It has no frame builders set, which is enough
        // because this test makes only switches.
        factory = std::make_unique<WidgetFactory>(sources);
    }
}

}  // namespace
