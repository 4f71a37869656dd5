// The looks of the forms as drawn: push buttons idle, pressed (held down) and disabled, and
// parameter entry fields idle, disabled and editing, painted into the memory draw buffer and
// kept as PNGs. The reference paints each face (inside its border) in the background colour its
// look selects from the theme, blended over the window; glyph rectangles are taken from the
// drawing, and in each of them some pixel must carry the look's text colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/button.h"
#include "gui/controls/control_rig.h"
#include "gui/controls/param_text_field.h"
#include "gui/png_golden.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/pixels.h"
#include "gui/widgets/size_style.h"
#include "params/numbers_test_support.h"

using namespace controltest;
using namespace numtest;

namespace {

struct FormPictures : ControlRig {
    struct Picture {
        int W = 0, H = 0;
        std::vector<uint32_t> actual, expected;
        uint32_t At(int64_t x, int64_t y) const { return actual[static_cast<size_t>(y * W + x)]; }
        // The part of r that lies in the picture.
        Rect Inside(const Rect& r) const {
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= W && r.bottom <= H)
                << r.left << " " << r.right << " " << r.top << " " << r.bottom;
            return Rect{std::max<int64_t>(r.left, 0), std::min<int64_t>(r.right, W), std::max<int64_t>(r.top, 0),
                        std::min<int64_t>(r.bottom, H)};
        }
    };
    Picture Take() {
        Picture p;
        p.W = static_cast<int>(buffer.width);
        p.H = static_cast<int>(buffer.height);
        p.actual.assign(buffer.pixels.begin(), buffer.pixels.begin() + p.W * p.H);
        p.expected = p.actual;
        return p;
    }
    // The face of box inside its border, in the background its look's state bits select.
    static void Face(Picture& p, Box& box, uint64_t bits) {
        const Insets border = box.sizeStyle ? Insets{box.sizeStyle->borderLeft, box.sizeStyle->borderRight,
                                                     box.sizeStyle->borderTop, box.sizeStyle->borderBottom}
                                            : Insets{};
        const uint32_t colour = blend_over(0xFF000000u, resolve_state_colour(box.colourStyle->background, bits));
        const Rect r = p.Inside(box.clipRect);
        for (int64_t y = r.top + border.top; y < r.bottom - border.bottom; ++y)
            for (int64_t x = r.left + border.left; x < r.right - border.right; ++x)
                p.expected[static_cast<size_t>(y * p.W + x)] = colour;
    }
    // A glyph rectangle: as drawn, with at least one pixel in the look's text colour.
    static void Glyphs(Picture& p, Box& box, uint32_t textColour) {
        const Rect r = p.Inside(box.clipRect);
        bool found = false;
        for (int64_t y = r.top; y < r.bottom; ++y)
            for (int64_t x = r.left; x < r.right; ++x) {
                p.expected[static_cast<size_t>(y * p.W + x)] = p.At(x, y);
                found |= (p.At(x, y) & 0xFFFFFFu) == (textColour & 0xFFFFFFu);
            }
        EXPECT_TRUE(found) << "no pixel of the text colour " << std::hex << textColour;
    }
    static uint32_t Text(Box& box, uint64_t bits, uint32_t under) {
        return blend_over(under, resolve_state_colour(box.colourStyle->content, bits));
    }
    Model model;
};

TEST_F(FormPictures, ButtonsIdlePressedAndDisabled) {
    std::vector<std::unique_ptr<FlatButton>> buttons;
    for (const char* name : {"Idle", "Pressed", "Disabled"}) {
        buttons.push_back(std::make_unique<FlatButton>(&sources, cps(name), nullptr, 0));
        root.AddChild(buttons.back().get());
    }
    Open(Point{160, 120});
    buttons[2]->SetEnabled(false);
    FlatButton& pressed = *buttons[1];
    window.pointerPosition = Point{(pressed.clipRect.left + pressed.clipRect.right) / 2,
                                   (pressed.clipRect.top + pressed.clipRect.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_TRUE(window.DispatchMessage(MSG_LEFT_DOWN));  // held down while the picture is taken
    Paint();
    ASSERT_TRUE(pressed.pressed);
    Picture p = Take();
    const uint64_t faceBits[3] = {0, STATE_PRESSED, 0};  // a disabled button greys its caption only
    const uint64_t textBits[3] = {0, STATE_PRESSED, STATE_DISABLED};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FlatButton& b = *buttons[static_cast<size_t>(i)];
        const uint64_t hover = b.stateBits & STATE_HOVER;  // the pointer rests on the pressed one
        Face(p, b, faceBits[i] | hover);
        const uint32_t face = blend_over(0xFF000000u, resolve_state_colour(b.colourStyle->background, faceBits[i] | hover));
        ASSERT_NE(b.caption, nullptr);
        Glyphs(p, *b.caption, Text(*b.caption, textBits[i] | (b.caption->stateBits & STATE_HOVER), face));
    }
    // The disabled caption is drawn in another colour than the idle one.
    EXPECT_NE(resolve_state_colour(buttons[2]->caption->colourStyle->content, 0),
              resolve_state_colour(buttons[2]->caption->colourStyle->content, STATE_DISABLED));
    EXPECT_TRUE(golden::pictures_match("buttons", p.expected.data(), p.actual.data(), p.W, p.H));
    ASSERT_TRUE(golden::write_png("buttons.png", p.actual.data(), p.W, p.H));
    window.DispatchMessage(MSG_LEFT_UP);
    for (auto& b : buttons) root.RemoveChild(b.get());
}

TEST_F(FormPictures, EntryFieldsIdleDisabledAndEditing) {
    std::vector<std::unique_ptr<ParamTextEntryField>> fields;
    for (int i = 0; i < 3; ++i) {
        PInt* param = make_int(model, 700 + i, 0, 99999, 1234 * (i + 1));
        fields.push_back(std::make_unique<ParamTextEntryField>(&sources, param, false));
        fields.back()->UpdateValue();
        root.AddChild(fields.back().get());
    }
    Open(Point{160, 120});
    fields[1]->SetEnabled(false);
    ParamTextEntryField& editing = *fields[2];
    window.pointerPosition = Point{editing.clipRect.left + 2, (editing.clipRect.top + editing.clipRect.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_TRUE(editing.OnActivate(&window));
    Paint();
    ASSERT_TRUE(editing.editing);
    Picture p = Take();
    const uint64_t bits[3] = {0, STATE_DISABLED, STATE_PRESSED};  // an edit shows the pressed look
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ParamTextEntryField& f = *fields[static_cast<size_t>(i)];
        const uint64_t hover = f.stateBits & STATE_HOVER;
        Face(p, f, bits[i] | hover);
        const uint32_t face = blend_over(0xFF000000u, resolve_state_colour(f.colourStyle->background, bits[i] | hover));
        // The text lies over the content rectangle (the editing field's selection too).
        Box glyphs;
        glyphs.clipRect = f.childrenRect;
        if (i < 2) {
            Glyphs(p, glyphs, Text(f, bits[i] | hover, face));
        } else {
            // The whole text is selected: the selection is drawn over part of the face.
            int differing = 0;
            const Rect r = p.Inside(f.childrenRect);
            for (int64_t y = r.top; y < r.bottom; ++y)
                for (int64_t x = r.left; x < r.right; ++x) differing += p.At(x, y) != face;
            EXPECT_GT(differing, (r.right - r.left) * (r.bottom - r.top) / 4);
            Glyphs(p, glyphs, p.At(r.left, r.top));
        }
    }
    const ColourStyle* style = fields[0]->colourStyle;
    EXPECT_TRUE(resolve_state_colour(style->background, 0) != resolve_state_colour(style->background, STATE_DISABLED) ||
                resolve_state_colour(style->content, 0) != resolve_state_colour(style->content, STATE_DISABLED));
    EXPECT_TRUE(golden::pictures_match("entry_fields", p.expected.data(), p.actual.data(), p.W, p.H));
    ASSERT_TRUE(golden::write_png("entry_fields.png", p.actual.data(), p.W, p.H));
    Send(MSG_ESCAPE);
    for (auto& f : fields) root.RemoveChild(f.get());
}

}  // namespace
