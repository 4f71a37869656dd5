// The looks of the forms as drawn: push buttons idle, pressed (held down) and disabled; parameter
// entry fields idle, disabled and editing (a caret and a selection inside the text); and the
// context menu open over the editing field with its entries and separators, the entry under the
// pointer lit. Each is painted into the memory draw buffer, kept as a PNG and compared pixel for
// pixel with a reference.
//
// The reference is painted here from the styles' description and the theme's and metrics' values:
// every box's face in the background colour its state bits select (composited over what it
// inherits), its border ring of the size style's widths in the border colour and alpha; the
// selection as one blended rectangle from the pen position before its first character to that
// after its last, a text height tall; the caret as the caret width (the size style's extent) left
// of the pen position before the caret character; the menu's children stacked from its content top
// with its spacing, a one-pixel separator line wherever two shown groups meet. The rectangles of
// the boxes themselves come from the layout (tested on its own). Glyph pixels alone come from the
// font renderer: the reference shapes each text afresh and draws it through it at the text box's
// origin, so it also fixes where the pen positions of the caret and selection lie. The fills go
// through the draw buffer's own primitives (tested with the pixel loops).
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

constexpr uint32_t kWindow = 0xFF3A5F7D;  // not black, so that black borders show

Rect frame_of(const Box& b) {
    return Rect{b.position.x, b.position.x + b.size.x, b.position.y, b.position.y + b.size.y};
}
Rect cut(Rect r, const Rect& by) {
    r.Intersect(by);
    return r;
}

// The reference picture and the painting steps the Parts describe.
struct Reference {
    Reference(int64_t w, int64_t h) {
        buffer.Resize(Point{w, h});
        Fill(Rect{0, w, 0, h}, kWindow);
    }
    void Fill(const Rect& r, uint32_t colour) {
        const Rect old = buffer.SetClip(r);
        if ((colour >> 24) == 255) buffer.Fill(colour);
        else if (colour >> 24) buffer.FillBlended(colour);
        buffer.SetClip(old);
    }
    // A box's face and border; returns the face colour (what its children inherit).
    static uint32_t FaceColour(const ColourStyle& c, uint64_t bits, uint32_t under) {
        return (blend_over(under, resolve_state_colour(c.background, bits)) & 0x00FFFFFFu) |
               (static_cast<uint32_t>(c.backgroundAlpha) << 24);
    }
    uint32_t Surface(const Rect& r, const SizeStyle& s, const ColourStyle& c, uint64_t bits, uint32_t under) {
        const uint32_t face = FaceColour(c, bits, under);
        Fill(r, face);
        const uint32_t border = (resolve_state_colour(c.border, bits) & 0x00FFFFFFu) |
                                (static_cast<uint32_t>(c.borderAlpha) << 24);
        Fill(Rect{r.left, r.right, r.top, r.top + s.borderTop}, border);
        Fill(Rect{r.left, r.right, r.bottom - s.borderBottom, r.bottom}, border);
        Fill(Rect{r.left, r.left + s.borderLeft, r.top + s.borderTop, r.bottom - s.borderBottom}, border);
        Fill(Rect{r.right - s.borderRight, r.right, r.top + s.borderTop, r.bottom - s.borderBottom}, border);
        return (face >> 24) == 255 ? face : blend_over(under, face);
    }
    // The text shaped afresh and drawn through the font renderer, inside clip.
    void Glyphs(FontFace* font, const CodePoints& text, Point origin, uint32_t colour, const Rect& clip) {
        Text t(font, text, -1);
        const Rect old = buffer.SetClip(clip);
        t.Draw(&buffer, origin, colour);
        buffer.SetClip(old);
    }
    void Icon(GuiMetrics* metrics, int64_t code, Point origin, uint32_t colour, const Rect& clip) {
        ::Icon icon(metrics, code);
        const Rect old = buffer.SetClip(clip);
        icon.Draw(&buffer, origin, colour);
        buffer.SetClip(old);
    }
    // A text box's own face (its style has no border) and its text in the style's content colour.
    uint32_t Label(TextBox& box, const CodePoints& text, uint64_t bits, uint32_t under) {
        static const SizeStyle none;  // a text without size style has no border
        const uint32_t face =
            Surface(frame_of(box), box.sizeStyle ? *box.sizeStyle : none, *box.colourStyle, bits, under);
        Glyphs(box.content->font, text, box.contentOrigin, resolve_state_colour(box.colourStyle->content, bits),
               box.childrenRect);
        return face;
    }
    DrawBufferBase buffer;
};

struct FormPictures : ControlRig {
    void SetUp() override {
        ControlRig::SetUp();
        background.SetBackgroundColour(kWindow);
        // The menu floats over the form, as in the interface's overlay layer.
        layers.SetColourStyle(&background);
        layers.AddChildAndSelect(&root, true);
        layers.AddChild(menu.get());
        window.SetRoot(&layers);
    }
    void TearDown() override {
        layers.RemoveChild(menu.get());
        ControlRig::TearDown();
    }
    // Compares with the reference and keeps the drawing as name.png.
    void Compare(const std::string& name, Reference& ref) {
        const int w = static_cast<int>(buffer.width), h = static_cast<int>(buffer.height);
        ASSERT_EQ(ref.buffer.width, w);
        EXPECT_TRUE(golden::pictures_match(name, ref.buffer.pixels.data(), buffer.pixels.data(), w, h));
        ASSERT_TRUE(golden::write_png(name + ".png", buffer.pixels.data(), w, h));
    }

    struct NoAction : ControlFunctionBase {
        bool Invoke(WidgetWindow*) override { return true; }
    };
    FloatingRoot layers;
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
    Reference ref(buffer.width, buffer.height);
    // The pointer rests on the pressed button, which is lit; a disabled button greys its caption only.
    const uint64_t faceBits[3] = {0, STATE_PRESSED | STATE_HOVER, 0};
    const uint64_t textBits[3] = {0, STATE_PRESSED | STATE_HOVER, STATE_DISABLED};
    const char* names[3] = {"Idle", "Pressed", "Disabled"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        FlatButton& b = *buttons[static_cast<size_t>(i)];
        const uint32_t face =
            ref.Surface(frame_of(b), metrics.statusRow, theme.fieldFrame, faceBits[i], kWindow);
        ASSERT_NE(b.caption, nullptr);
        EXPECT_EQ(b.caption->sizeStyle, &metrics.sidePadding);
        EXPECT_EQ(b.caption->colourStyle, &theme.blockItemText);
        ref.Label(*b.caption, cps(names[i]), textBits[i], face);
    }
    // The border is drawn, and the disabled caption in another colour than the idle one.
    EXPECT_GT(metrics.statusRow.borderTop, 0);
    EXPECT_NE(resolve_state_colour(theme.blockItemText.content, 0),
              resolve_state_colour(theme.blockItemText.content, STATE_DISABLED));
    Compare("buttons", ref);
    window.DispatchMessage(MSG_LEFT_UP);
    for (auto& b : buttons) root.RemoveChild(b.get());
}

TEST_F(FormPictures, EntryFieldsAndTheContextMenuOpenOverTheEditingOne) {
    std::vector<std::unique_ptr<ParamTextEntryField>> fields;
    for (int i = 0; i < 3; ++i) {
        PInt* param = make_int(model, 700 + i, 0, 99999, 1234 * (i + 1));
        fields.push_back(std::make_unique<ParamTextEntryField>(&sources, param, false));
        fields.back()->UpdateValue();
        root.AddChild(fields.back().get());
    }
    // The editing field also offers help, as a parameter with a help text does.
    NoAction help;
    ParamTextEntryField& editing = *fields[2];
    editing.AddContextAction(&sources, CA_WHAT_IS_THIS, &help);
    Open(Point{320, 400});
    fields[1]->SetEnabled(false);
    window.pointerPosition = Point{editing.clipRect.left + 2, (editing.clipRect.top + editing.clipRect.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    ASSERT_TRUE(editing.OnActivate(&window));
    // "3702" with "70" selected from its left, so the caret stands between "0" and "2".
    const CodePoints edited = cps("3702");
    ASSERT_EQ(editing.codepoints, edited);
    Send(MSG_KEY_LEFT);
    Send(MSG_KEY_RIGHT);
    Send(MSG_KEY_RIGHT, true);
    Send(MSG_KEY_RIGHT, true);
    ASSERT_EQ(editing.caretIndex, 3);
    const Point menuAt{editing.childrenRect.left + 60, editing.clipRect.top + 3};
    menu->OpenFor(&editing, menuAt);
    Paint();
    // The pointer rests on "Copy to clipboard": that entry alone is lit.
    ContextMenuItem* copy = nullptr;
    for (ContextMenuItem* item : menu->items)
        if (item->kind == CA_COPY) copy = item;
    ASSERT_NE(copy, nullptr);
    window.pointerPosition =
        Point{(copy->clipRect.left + copy->clipRect.right) / 2, (copy->clipRect.top + copy->clipRect.bottom) / 2};
    window.DispatchMessage(MSG_POINTER_MOVE);
    Paint();
    ASSERT_TRUE(editing.editing);
    ASSERT_TRUE(menu->IsOpen());

    Reference ref(buffer.width, buffer.height);
    // The fields.
    const int64_t textHeight = editing.content->font->textHeight;
    const uint64_t bits[3] = {0, STATE_DISABLED, STATE_PRESSED};  // an edit shows the pressed look
    const CodePoints texts[3] = {cps("1234"), cps("2468"), edited};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ParamTextEntryField& f = *fields[static_cast<size_t>(i)];
        const SizeStyle& s = metrics.entryField;
        const uint64_t b = bits[i];  // none is lit: the pointer rests on the menu
        ref.Surface(frame_of(f), s, theme.textEntry, b, kWindow);
        // The text starts at the left inset (it fits, so nothing scrolls).
        const Point origin = f.GetTextOrigin();
        EXPECT_EQ(origin.x, f.position.x + s.borderLeft + s.paddingLeft);
        if (i == 2) {
            Text shaped(f.content->font, edited, -1);
            auto pen = [&](int32_t k) { return k == 0 ? int64_t{0} : shaped.records[static_cast<size_t>(k - 1)].x; };
            const Rect clip = f.childrenRect;
            const Rect selection{origin.x + pen(1), origin.x + pen(3), origin.y, origin.y + textHeight};
            ref.Fill(cut(selection, clip), theme.displayColours[DISPLAY_COLOUR_COUNT - 1]);
            const uint32_t ink = resolve_state_colour(theme.textEntry.content, b);
            ref.Glyphs(f.content->font, edited, origin, ink, clip);
            const int64_t w = s.extent, x = pen(3);
            const int64_t left = origin.x + (x >= w ? x - w : x);
            ASSERT_EQ(ink >> 24, 255u);  // the caret is filled opaquely
            ref.Fill(cut(Rect{left, left + w, origin.y, origin.y + textHeight}, clip), ink);
        } else {
            ref.Glyphs(f.content->font, texts[i], origin, resolve_state_colour(theme.textEntry.content, b),
                       f.childrenRect);
        }
    }
    EXPECT_GT(metrics.entryField.borderLeft, 0);
    EXPECT_GT(metrics.entryField.extent, 0);

    // The menu where it was opened, its children stacked from its content top.
    const SizeStyle& ms = metrics.contextMenu;
    EXPECT_EQ(menu->position, menuAt);
    const uint32_t panel = ref.Surface(frame_of(*menu), ms, theme.contextMenuPanel, 0, kWindow);
    const int64_t left = menu->position.x + ms.borderLeft + ms.paddingLeft;
    const int64_t right = menu->position.x + menu->size.x - ms.borderRight - ms.paddingRight;
    int64_t y = menu->position.y + ms.borderTop + ms.paddingTop;
    struct Row {
        int32_t kind;  // -1: a separator
        const char* text;
        int32_t icon;
    };
    const std::vector<Row> rows = {{CA_RESET_LAST_LOADED, "Reset to last loaded value", 0xf0e2},
                                   {CA_RESET_FACTORY, "Reset to factory default", 0xf0e2},
                                   {-1, nullptr, 0},
                                   {CA_PASTE, "Paste from clipboard", 0xf0ea},
                                   {CA_COPY, "Copy to clipboard", 0xf0c5},
                                   {-1, nullptr, 0},
                                   {CA_WHAT_IS_THIS, "What is this?", 0xf059}};
    size_t next = 0;  // the next shown item
    std::vector<ContextMenuItem*> shown;
    for (ContextMenuItem* item : menu->items)
        if (!item->hiddenByCode) shown.push_back(item);
    ASSERT_EQ(shown.size(), 5u);
    for (const Row& row : rows) {
        if (row.kind < 0) {
            const int64_t h = metrics.hairline.minHeight;
            ASSERT_GT(h, 0);
            ref.Surface(Rect{left, right, y, y + h}, metrics.hairline, theme.contextMenuSeparator, 0, panel);
            y += h + ms.spacingY;
            continue;
        }
        SCOPED_TRACE(row.text);
        ContextMenuItem& item = *shown[next++];
        ASSERT_EQ(item.kind, row.kind);
        EXPECT_EQ(item.position, (Point{left, y}));
        EXPECT_EQ(item.size.x, right - left);
        const Rect r{left, right, y, y + item.size.y};
        // The entry button (variant 1) has no colours of its own: it shows the panel.
        EXPECT_EQ(item.colourStyle, nullptr);
        ASSERT_NE(item.icon, nullptr);
        ref.Icon(&metrics, make_icon_spec(14, row.icon), item.icon->contentOrigin,
                 resolve_state_colour(theme.accentText.content, 0), item.icon->childrenRect);
        // The entry under the pointer is lit: its row shaded, its texts in their hover colour.
        const uint64_t lit = &item == copy ? STATE_HOVER : 0;
        const uint32_t rowFace =
            ref.Surface(frame_of(item.innerRow), metrics.itemSpacing, theme.contextMenuItem, lit, panel);
        ref.Label(*item.text, cps(row.text), lit, rowFace);
        y = r.bottom + ms.spacingY;
    }
    EXPECT_EQ(next, shown.size());
    EXPECT_EQ(y - ms.spacingY + ms.paddingBottom + ms.borderBottom, menu->position.y + menu->size.y);
    EXPECT_GT(ms.borderTop, 0);
    Compare("form_with_menu", ref);
    menu->Close();
    Send(MSG_ESCAPE);
    for (auto& f : fields) root.RemoveChild(f.get());
}

}  // namespace
