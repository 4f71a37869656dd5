/*
 * Builds the menu hidden, with its entries and separators fixed from the start, and reuses them
 * for each opening. Widgets enter themselves per kind through SetItemWidth; OpenFor then binds the
 * entries that box registered, shows the available ones and records the box as target, which is
 * what IsOpen tests. A click runs the bound action and closes the menu, and Close drops target and
 * actions. Boxes are held as plain pointers, so ForgetBox must be called before one goes away.
 */
#include "gui/controls/context_menu.h"

#include "gui/controls/text_box.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/message_handlers.h"
#include "gui/widgets/text.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"
#include "params/param_widget.h"

namespace {

constexpr int kMenuIconFont = 14;

TextBox* make_item_text(VisualSources* s, const char* utf8) {
    auto* t = new TextBox(s, 2, make_codepoints(utf8 ? utf8 : ""), TEXT_WRAP, false, 0, -1);
    t->SetColourStyle(&s->theme->contextMenuText);
    return t;
}

}  // namespace

// ---- ContextMenuItem ----

ContextMenuItem::ContextMenuItem(ContextMenu* menu_, int32_t kind_, int32_t group_, int64_t iconCode,
                                 const char* utf8Text)
    : Button(menu_->sources, nullptr, nullptr, 1, true, 0),
      kind(kind_),
      group(group_),
      menu(menu_),
      text(make_item_text(menu_->sources, utf8Text)),
      labelText(make_item_text(menu_->sources, "")) {
    callback = &clickHandler;
    SetMessageHandler(MSG_RIGHT_DOWN, &pressHandler);
    SetMessageHandler(MSG_RIGHT_UP, &releaseHandler);
    GuiMetrics* m = sources->metrics;
    text->SetStretch(4, 3);
    labelText->SetStretch(2, 3);
    innerRow.SetSizeStyle(&m->itemSpacing);
    innerRow.SetColourStyle(&sources->theme->contextMenuItem);
    innerRow.SetStretch(4, 3);
    innerRow.SetAlignment(DISTRIBUTE_FROM_FIRST);
    // A code whose upper 32 bits are zero sets no icon: a bare 0xf0e2 shifts to 0. The cast keeps
    // a negative code from shifting in sign bits.
    if (static_cast<uint64_t>(iconCode) >> 32) SetIcon(iconCode, true);
    innerRow.AddChild(text);
    innerRow.AddChild(labelText);
    SetSizeStyle(&m->itemRow);
    Box::AddChild(&innerRow);
}

ContextMenuItem::~ContextMenuItem() {
    registeredBoxes.clear();
    delete labelText;
    delete text;
}

void ContextMenuItem::UpdateHover(WidgetWindow* window) {
    Button::UpdateHover(window);
    const bool lit = enabled && hovered;
    // The inner row carries the entry's hover shade: the pointer rests on the entry, never on the
    // row itself, so the row is lit with the texts (their lit colour is meant for that shade).
    innerRow.SetStateBits(STATE_HOVER, lit);
    text->SetStateBits(STATE_HOVER, lit);
    labelText->SetStateBits(STATE_HOVER, lit);
}

void ContextMenuItem::BindTo(Box* box) {
    boundAction = box->GetContextAction(kind);
    labelText->SetText(box->GetContextActionLabel(kind), false);
}

void ContextMenuItem::ReserveLabelChars(int32_t characters) {
    // The reserve only grows: after 8, a request for 5 changes nothing and one for 12 widens the
    // label.
    if (characters <= reservedLabelChars) return;
    reservedLabelChars = characters;
    labelText->SetReservedChars(characters);
}

bool ContextMenuItem::OnClick(WidgetWindow* window) {
    // The action runs before Close, which clears boundAction. It may close the menu itself, hence
    // the second test, but must not delete the menu, since this entry is used afterwards.
    if (boundAction) boundAction->Invoke(window);
    if (menu->IsOpen()) menu->Close();
    return true;
}

// ---- ContextMenu ----

ContextMenu::ContextMenu(VisualSources* sources_) : OrderedMultiBox(1), sources(sources_) {
    items.reserve(6);
    clampToParent = true;
    SetSizeStyle(&sources->metrics->contextMenu);
    SetColourStyle(&sources->theme->contextMenuPanel);
    SetStretch(0, 0);
    Hide();
    // The first entry must not join a group, because groupCounter starts at -1 and the group
    // number indexes separators. The flags below give the groups 0, 0, 1, 2, 2, 3.
    AddItem(CA_RESET_LAST_LOADED, make_icon_spec(kMenuIconFont, 0xf0e2), "Reset to last loaded value", false);
    AddItem(CA_RESET_FACTORY, make_icon_spec(kMenuIconFont, 0xf0e2), "Reset to factory default", true);
    AddItem(CA_TYPE_VALUE, make_icon_spec(kMenuIconFont, 0xf304), "Type a value", false);
    AddItem(CA_PASTE, make_icon_spec(kMenuIconFont, 0xf0ea), "Paste from clipboard", false);
    AddItem(CA_COPY, make_icon_spec(kMenuIconFont, 0xf0c5), "Copy to clipboard", true);
    AddItem(CA_WHAT_IS_THIS, make_icon_spec(kMenuIconFont, 0xf059), "What is this?", false);
    SetMessageHandler(MSG_ESCAPE, &escapeHandler);
    SetMessageHandler(MSG_LEFT_DOWN, &pressHandler);
    SetMessageHandler(MSG_RIGHT_DOWN, &pressHandler);
}

ContextMenu::~ContextMenu() {
    // The boxes still registered keep no link to a menu that is gone.
    for (ContextMenuItem* item : items)
        for (Box* b : item->registeredBoxes)
            if (b->contextActions && b->contextActions->menu == this) b->contextActions->menu = nullptr;
    for (Box* s : separators) delete s;
    for (ContextMenuItem* item : items) delete item;
}

void ContextMenu::AddChild(Box*) {}

void ContextMenu::AddItem(int32_t kind, int64_t icon, const char* utf8Text, bool sameGroup) {
    if (!sameGroup) {
        ++groupCounter;
        Box* separator = new Box;
        separator->SetSizeStyle(&sources->metrics->hairline);
        separator->SetColourStyle(&sources->theme->contextMenuSeparator);
        separator->SetStretch(4, 0);
        separator->Hide();
        separators.push_back(separator);
        // The base version is called by name because this class's AddChild does nothing. The
        // separator goes in before its group's first entry and so precedes it.
        Box::AddChild(separator);
    }
    auto* item = new ContextMenuItem(this, kind, groupCounter, icon, utf8Text);
    items.push_back(item);
    Box::AddChild(item);
}

void ContextMenu::SetItemWidth(int kind, Box* box, int32_t characters) {
    for (ContextMenuItem* item : items) {
        if (item->kind != kind) continue;
        item->ReserveLabelChars(characters);
        // A null box only widens the label; a kind with no entry is ignored.
        if (box) item->registeredBoxes.insert(box);
        return;
    }
}

bool ContextMenu::IsRegistered(int kind, const Box* box) const {
    for (const ContextMenuItem* item : items)
        if (item->kind == kind) return item->registeredBoxes.count(const_cast<Box*>(box)) != 0;
    return false;
}

void ContextMenu::ForgetBox(Box* box) {
    // Here box serves only as a pointer value to look up and compare, so nothing is read from it.
    for (ContextMenuItem* item : items) item->registeredBoxes.erase(box);
    if (target == box) Close();
}

void ContextMenu::OpenFor(Box* box, Point position) {
    target = box;
    int32_t lastShownGroup = -1;
    for (ContextMenuItem* item : items) {
        bool shown = false;
        if (item->registeredBoxes.count(box)) {
            item->BindTo(box);
            shown = box->IsContextActionAvailable(item->kind);
        }
        item->SetVisible(shown);
        if (!shown) continue;
        // The first shown group gets no separator, as lastShownGroup is still -1. With entries
        // shown from groups 0 and 2 only, separators[2] appears and separators[1] is not shown.
        if (lastShownGroup >= 0 && lastShownGroup != item->group)
            separators[static_cast<size_t>(item->group)]->Show();
        lastShownGroup = item->group;
    }
    Show();
    SetPosition(position);
}

void ContextMenu::Close() {
    target = nullptr;
    for (ContextMenuItem* item : items) item->boundAction = nullptr;
    Hide();
    // OpenFor only shows separators, so without this the next opening could keep some from the
    // last one.
    for (Box* s : separators) s->Hide();
}

bool ContextMenu::OnEscape() {
    if (!IsOpen()) return false;
    Close();
    return true;
}

bool ContextMenu::OnPress(WidgetWindow* window) {
    // The press is left alone while some box counts as hovered. Otherwise the menu takes the hover
    // even when closed, but returns true only when it was open.
    if (WidgetWindow::hoveredBoxCount != 0) return false;
    if (window) window->SetHoveredBox(this);
    if (!IsOpen()) return false;
    Close();
    return true;
}
