#pragma once
// The on-screen numeric keypad: while a text entry field edits with it, each key sends that
// field exactly what the matching keyboard key would (a character, Backspace, Return, Escape).
#include <cstdint>
#include <functional>
#include <vector>

#include "gui/controls/button.h"

class Key;
class TextEntryField;

using KeyAction = std::function<void(Key*)>;

class Key : public ThickButton {
public:
    // A raised, icon-only key; digits give their icon the digit colour.
    Key(VisualSources* sources, int64_t icon, const KeyAction* action, bool useDigitColour);
    bool OnClick();
    // The glyph the key shows (the typed character of a digit or sign key).
    uint32_t Glyph() const;

    const KeyAction* keyAction;
    ControlFunction<Key> clickHandler{this, &Key::OnClick};
};

class Keypad : public OrderedMultiBox {
public:
    explicit Keypad(VisualSources* sources);
    // The fields that were given this keypad forget it.
    ~Keypad() override;

    // No change (false) for the current target; else stores it and shows the keypad for a field,
    // hides it for none.
    bool SetTarget(TextEntryField* field);
    // The fields record themselves so that either side may go first.
    void Remember(TextEntryField* field);
    void Forget(TextEntryField* field);

    TextEntryField* target = nullptr;
    std::vector<Key*> keys;
    std::vector<OrderedMultiBox*> rows;
    KeyAction typeAction;
    KeyAction backspaceAction;
    KeyAction acceptAction;
    KeyAction cancelAction;
    // A press on the keypad itself (between the keys) goes no further.
    bool GuardPress(WidgetWindow* window) { return IsHoveredOrCursorBox(window); }
    ControlFunctionWC<Keypad> pressGuard{this, &Keypad::GuardPress};
    Key* cancelKey = nullptr;
    Key* acceptKey = nullptr;

private:
    std::vector<TextEntryField*> users;
};
