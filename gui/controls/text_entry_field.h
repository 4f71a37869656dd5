#pragma once
// TextEntryField: the editable text field. It keeps two texts apart, the shown text that the
// editing operations change and the committed text the field stands for. An edit begins with a
// press, an activation or Return (the whole text selected, the caret at its end) and ends by
// committing (Return, a press elsewhere after a change) or by reverting (Escape, a press
// elsewhere without a change); derived fields decide what committing means. Keys, the mouse,
// the clipboard (through the window) and the on-screen keypad edit it; no insertion ever makes
// the text longer than maxChars.
#include <cstdint>

#include "gui/controls/text_box.h"
#include "gui/widgets/control_functions.h"

class ContextMenu;
class Keypad;

enum ClickMode : int32_t { CLICK_CHARACTERS = 0, CLICK_WORDS = 1, CLICK_LINES = 2 };

class TextEntryField : public TextBox {
public:
    TextEntryField(VisualSources* sources, bool fixedLength, bool multiLine);
    // Leaves the keypad and the window's editing field when they still name it.
    ~TextEntryField() override;

    bool HasCaret() const { return caretIndex >= 0; }

    // ---- Box and TextBox ----
    void SetEnabled(bool flag) override;
    void OnContentMoved() override { GetCaretRect(); }
    void OnExtentChanged() override { UpdateCaretView(); }
    void UpdateHover(WidgetWindow* window) override;
    bool CountVisibleChildren() override { return false; }
    void ShapeText() override;
    Point GetTextOrigin() override { return Point{contentOrigin.x + scrollOffset.x, contentOrigin.y + scrollOffset.y}; }
    bool SetReservedChars(int32_t n) override { return SetMaxChars(n, n); }
    void ReserveCapacity() override;
    void DrawOverlay(IDrawBufferBase* buffer) override;
    void UpdateCaretView() override;
    bool IsEditing() override { return editing; }
    void AfterSetText() override { committedText = codepoints; }

    // ---- own operations ----
    virtual bool RevertEdit();
    virtual bool LoadEditText() { return RevertEdit(); }
    virtual void CommitEdit() { AfterSetText(); }
    // Called whenever Escape, Return or a press elsewhere ends an edit (a slider's value field
    // returns its slider to the normal row here).
    virtual void OnEditEnded(WidgetWindow*) {}
    // A press on a box that acts on the edit (a commit or cancel button beside the field) does
    // not end it as a press elsewhere would.
    virtual bool PressActsOnEdit() { return false; }
    // After every change the user makes to the text being edited (typing, deleting, pasting).
    virtual void OnEdited() {}

    bool SetMaxChars(int32_t reserved, int32_t max);
    void SetMasked(bool flag);
    void SetActiveLook(bool flag);
    // The field serves this keypad while editing (the keypad learns of the field, so either
    // may go first).
    void SetKeypad(Keypad* k);
    void SetCaret(int32_t index, bool setColumn);
    int32_t HitTest(Point windowPoint);
    void GetCaretRect();
    void ScrollToCaret();
    void PressAt();
    void EndEdit();
    void FinishEdit();
    bool IsKeypadShown() const;

    // ---- message handlers ----
    bool OnLeftDown(WidgetWindow* window);
    bool OnLeftUp(WidgetWindow* window);
    bool OnActivate(WidgetWindow* window);
    bool OnDrag(WidgetWindow* window);
    bool OnCharacter(WidgetWindow* window);
    bool OnBackspace(WidgetWindow* window);
    bool OnDelete(WidgetWindow* window);
    bool OnLeft(WidgetWindow* window);
    bool OnRight(WidgetWindow* window);
    bool OnUp(WidgetWindow* window);
    bool OnDown(WidgetWindow* window);
    bool OnHome(WidgetWindow* window);
    bool OnEnd(WidgetWindow* window);
    bool OnSelectAll(WidgetWindow* window);
    bool OnCopy(WidgetWindow* window);
    bool OnCut(WidgetWindow* window);
    bool OnPasteReady(WidgetWindow* window);
    bool OnPasteAction(WidgetWindow* window);
    bool OnEscape(WidgetWindow* window);
    bool OnReturn(WidgetWindow* window);
    // The Return and Escape handler objects, for buttons that commit or cancel the edit.
    ControlFunctionBase* ReturnHandler() { return &returnKey; }
    ControlFunctionBase* EscapeHandler() { return &escape; }

    // ---- text helpers (character indexes) ----
    int32_t Count() const { return static_cast<int32_t>(codepoints.size()); }
    CharRange Selection() const;
    bool HasSelection() const { return Selection().x >= 0; }
    int32_t WordLeft(int32_t b) const;
    int32_t WordRight(int32_t e) const;
    int32_t LineStart(int32_t i) const;
    int32_t LineEnd(int32_t i) const;
    int32_t MoveVertically(bool down) const;

    bool fixedLength;
    bool multiLine;
    Point scrollOffset;
    int32_t maxChars = 0;
    bool inputEnabled = true;
    bool editing = false;
    bool modified = false;
    int32_t caretIndex = -1000;
    int32_t columnAnchor = -1000;
    int32_t pressIndex = -1000;
    Rect caretRect;
    int32_t clickMode = CLICK_CHARACTERS;
    Point pressPosition = kNoPoint;
    bool activeLook = false;
    Keypad* keypad = nullptr;
    ContextMenu* contextMenu = nullptr;  // the window's, not owned
    CodePoints committedText;
    bool masked = false;
    ContextAvailability cmPasteAvailable;
    ContextAvailability cmCopyAvailable;

private:
    bool Shift(WidgetWindow* window) const;
    bool Control(WidgetWindow* window) const;
    void DeleteRange(int32_t from, int32_t to);
    // Removes the selected characters and clears the selection; whether there was one.
    bool DeleteSelection();
    void Reshape() {
        ShapeText();
        OnEdited();
    }
    void MoveCaret(int32_t index) { SetCaret(index, true); }
    // The caret move of the arrow and Home/End keys: with Shift the selection runs from the end
    // that was not at the caret to t.
    void MoveWithShift(int32_t t, bool shift, bool setColumn, bool collapseToEnd);
    bool InsertTyped(uint32_t c);
    void AttachKeypad();
    void TellEditEnded(WidgetWindow* window);

    ControlFunctionW<Box> moveHandler{this, &Box::ApplyCursor};
    ControlFunctionW<TextEntryField> leftDown{this, &TextEntryField::OnLeftDown};
    ControlFunctionW<TextEntryField> leftUp{this, &TextEntryField::OnLeftUp};
    ControlFunctionW<TextEntryField> activate{this, &TextEntryField::OnActivate};
    ControlFunctionW<TextEntryField> drag{this, &TextEntryField::OnDrag};
    ControlFunctionW<TextEntryField> character{this, &TextEntryField::OnCharacter};
    ControlFunctionW<TextEntryField> backspace{this, &TextEntryField::OnBackspace};
    ControlFunctionW<TextEntryField> del{this, &TextEntryField::OnDelete};
    ControlFunctionW<TextEntryField> left{this, &TextEntryField::OnLeft};
    ControlFunctionW<TextEntryField> right{this, &TextEntryField::OnRight};
    ControlFunctionW<TextEntryField> up{this, &TextEntryField::OnUp};
    ControlFunctionW<TextEntryField> down{this, &TextEntryField::OnDown};
    ControlFunctionW<TextEntryField> home{this, &TextEntryField::OnHome};
    ControlFunctionW<TextEntryField> end{this, &TextEntryField::OnEnd};
    ControlFunctionW<TextEntryField> selectAll{this, &TextEntryField::OnSelectAll};
    ControlFunctionW<TextEntryField> copy{this, &TextEntryField::OnCopy};
    ControlFunctionW<TextEntryField> cut{this, &TextEntryField::OnCut};
    ControlFunctionW<TextEntryField> pasteReady{this, &TextEntryField::OnPasteReady};
    ControlFunctionW<TextEntryField> escape{this, &TextEntryField::OnEscape};
    ControlFunctionW<TextEntryField> returnKey{this, &TextEntryField::OnReturn};
    ControlFunctionW<TextEntryField> pasteAction{this, &TextEntryField::OnPasteAction};
    ControlFunctionW<TextEntryField> copyAction{this, &TextEntryField::OnCopy};
};
