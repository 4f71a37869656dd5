#pragma once
// The window's one context menu: six fixed entries, one per kind of context action, in groups
// divided by separators. Opened for the widget under the pointer, it shows the entries that
// widget registered and whose availability check passes; choosing one runs the widget's action
// and closes the menu.
#include <cstdint>
#include <set>
#include <vector>

#include "gui/controls/button.h"
#include "gui/widgets/containers.h"
#include "gui/widgets/control_functions.h"

class ContextMenu;
class TextBox;

class ContextMenuItem : public Button {
public:
    ContextMenuItem(ContextMenu* menu, int32_t kind, int32_t group, int64_t icon, const char* utf8Text);
    ~ContextMenuItem() override;

    void UpdateHover(WidgetWindow* window) override;
    // Takes the box's action and label for this entry's kind.
    void BindTo(Box* box);
    void ReserveLabelChars(int32_t characters);
    bool OnClick(WidgetWindow* window);

    int32_t kind;
    int32_t group;
    ContextMenu* menu;
    ControlFunctionW<ContextMenuItem> clickHandler{this, &ContextMenuItem::OnClick};
    ControlFunctionBase* boundAction = nullptr;  // not owned
    int32_t reservedLabelChars = 0;
    TextBox* text;
    TextBox* labelText;
    OrderedMultiBox innerRow{0};
    // Every live box that registered this kind.
    std::set<Box*> registeredBoxes;
};

class ContextMenu : public OrderedMultiBox {
public:
    explicit ContextMenu(VisualSources* sources);
    ~ContextMenu() override;

    // Nothing: only the menu adds its items and separators.
    void AddChild(Box* child) override;
    void AddItem(int32_t kind, int64_t icon, const char* utf8Text, bool sameGroup);
    // A registration of Box::AddContextAction: widens the kind's label to characters at least and
    // enters box among those that offer it.
    void SetItemWidth(int kind, Box* box, int32_t characters);
    void OpenFor(Box* box, Point position);
    void Close();
    bool IsOpen() const { return target != nullptr; }
    bool IsRegistered(int kind, const Box* box) const;
    // A box going away: it leaves every entry's registrations, and an open menu for it closes.
    void ForgetBox(Box* box);

    bool OnEscape();
    bool OnPress(WidgetWindow* window);

    VisualSources* sources;
    std::vector<ContextMenuItem*> items;
    int32_t groupCounter = -1;
    std::vector<Box*> separators;
    Box* target = nullptr;
    ControlFunction<ContextMenu> escapeHandler{this, &ContextMenu::OnEscape};
    ControlFunctionW<ContextMenu> pressHandler{this, &ContextMenu::OnPress};
};
