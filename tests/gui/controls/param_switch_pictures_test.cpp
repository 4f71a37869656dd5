// The switches and lamps as drawn in every state: check-box switches off, on, inactive and
// disabled, an icon-only power switch, and status lamps with and without caption for each value
// and active state, painted into the memory draw buffer and compared with a reference painted
// here. The reference gives every box the state bits the widgets' rules assign (pressed for a
// true value on switch, toggle, icons and caption; inactive for a parameter without effect;
// disabled on the toggle and caption alone) and paints each face and border from its styles;
// the glyphs (captions and icons) are left to the font renderer: the comparison masks their
// rectangles and checks that the shown icon drew something there.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/controls/control_rig.h"
#include "gui/controls/param_switch.h"
#include "gui/controls/text_box.h"
#include "gui/picture_reference.h"
#include "params/numbers_test_support.h"

using namespace controltest;
using namespace numtest;

namespace {

constexpr uint32_t kWindow = 0xFF3A5F7D;

struct SwitchPictures : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        background.SetBackgroundColour(kWindow);
    }
    void TearDown() override {
        for (Box* b : added) root.RemoveChild(b);
        ControlRig::TearDown();
    }
    PBool* Flag(bool value, int32_t style = PBool::kCheckBox) {
        return declare<PBool>(model, pool(model), nextId++, value, style, key_of("K"), names_of("Section"),
                              names_of("Flag"), labels("Limiter|%s"), true);
    }
    void Add(Box* b) {
        root.AddChild(b);
        added.push_back(b);
    }
    // Paints one icon box (the shown one of a switcher) and masks its glyph.
    void Icon(picref::Reference& ref, IconSwitcher& s, uint64_t bits, uint32_t under, const char* what) {
        IconBox* shown = s.icons[static_cast<size_t>(s.shownIndex)];
        for (IconBox* i : s.icons) EXPECT_EQ(i->hidden, i != shown) << what;
        ref.Face(*shown, bits, under);
        ref.MaskContent(*shown);
        shownIcons.push_back(shown);
    }
    void Caption(picref::Reference& ref, TextBox* caption, uint64_t bits, uint32_t under) {
        ASSERT_NE(caption, nullptr);
        ref.Face(*caption, bits, under);
        ref.MaskContent(*caption);
    }

    Model model;
    int32_t nextId = 900;
    std::vector<Box*> added;
    std::vector<IconBox*> shownIcons;
};

TEST_F(SwitchPictures, SwitchesAndLampsInEveryState) {
    struct SwitchCase {
        bool value, active, enabled, iconOnly;
    };
    const SwitchCase switchCases[] = {{false, true, true, false},
                                      {true, true, true, false},
                                      {false, false, true, false},
                                      {true, true, false, false},
                                      {true, true, true, true}};
    std::vector<std::unique_ptr<ParamSwitch<PBool>>> switches;
    for (const SwitchCase& c : switchCases) {
        PBool* p = Flag(c.value);
        p->active.store(c.active);
        const SwitchIconOptions icons = c.iconOnly ? SwitchIconOptions{14, true, 0xf011, 0xf011} : SwitchIconOptions{};
        switches.push_back(std::make_unique<ParamSwitch<PBool>>(&sources, p, ParamPlacement{c.iconOnly, 0, nullptr},
                                                                icons));
        if (!c.enabled) switches.back()->SetEnabled(false);
        // The model hides the widgets of a parameter without effect; shown anyway, they grey.
        if (!c.active) switches.back()->SetHiddenByModel(false);
        Add(switches.back().get());
    }
    struct LampCase {
        bool value, active;
    };
    const LampCase lampCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    std::vector<std::unique_ptr<ParamStatus>> lamps;
    for (bool noLabel : {false, true}) {
        for (const LampCase& c : lampCases) {
            PBool* p = Flag(c.value, PBool::kStatus);
            p->active.store(c.active);
            lamps.push_back(std::make_unique<ParamStatus>(&sources, p, ParamPlacement{noLabel, 0, nullptr}));
            if (!c.active) lamps.back()->SetHiddenByModel(false);
            Add(lamps.back().get());
        }
    }
    Open(Point{220, 480});

    picref::Reference ref(buffer.width, buffer.height, kWindow);
    for (size_t i = 0; i < switches.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "switch " << i);
        const SwitchCase& c = switchCases[i];
        ParamSwitch<PBool>& s = *switches[i];
        ASSERT_FALSE(s.hidden);
        ASSERT_TRUE(s.framed);
        const uint64_t pressed = c.value ? STATE_PRESSED : 0;
        const uint64_t inactive = c.active ? 0 : STATE_INACTIVE;
        const uint64_t disabled = c.enabled ? 0 : STATE_DISABLED;
        // A true value shows icon A.
        EXPECT_EQ(s.toggle.shownIndex, c.value ? 1 : 0);
        const uint32_t face = ref.Face(s, pressed | inactive, kWindow);
        const uint32_t toggleFace = ref.Face(s.toggle, pressed | inactive | disabled, face);
        Icon(ref, s.toggle, pressed | inactive | disabled, toggleFace, "toggle");
        if (!c.iconOnly) Caption(ref, s.caption, pressed | inactive | disabled, face);
    }
    for (size_t i = 0; i < lamps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "lamp " << i);
        const LampCase& c = lampCases[i % 4];
        ParamStatus& s = *lamps[i];
        const bool withCaption = i < 4;
        const uint64_t pressed = c.value ? STATE_PRESSED : 0;
        const uint64_t inactive = c.active ? 0 : STATE_INACTIVE;
        // Value and active state pick one of the four icons.
        EXPECT_EQ(s.lamp.shownIndex, (c.value ? 1 : 0) + (c.active ? 2 : 0));
        const uint32_t face = ref.Face(s, pressed | inactive, kWindow);
        const uint64_t lampBits = (withCaption ? pressed : 0) | inactive;
        const uint32_t lampFace = ref.Face(s.lamp, lampBits, face);
        Icon(ref, s.lamp, lampBits, lampFace, "lamp");
        if (withCaption) Caption(ref, s.caption, pressed | inactive, face);
    }
    EXPECT_TRUE(ref.Compare("switches_and_lamps", buffer));
    // Each shown icon drew its glyph: some pixel of its rectangle differs from the reference's
    // face there.
    for (IconBox* icon : shownIcons) {
        const Rect r = Rect{icon->contentOrigin.x, icon->contentOrigin.x + icon->content->size.x, icon->contentOrigin.y,
                            icon->contentOrigin.y + icon->content->size.y};
        bool inked = false;
        for (int64_t y = r.top; y < r.bottom && !inked; ++y)
            for (int64_t x = r.left; x < r.right && !inked; ++x) {
                const size_t k = static_cast<size_t>(y * buffer.width + x);
                inked = buffer.pixels[k] != ref.buffer.pixels[k];
            }
        EXPECT_TRUE(inked) << icon->content->codePoint;
    }
}

}  // namespace
