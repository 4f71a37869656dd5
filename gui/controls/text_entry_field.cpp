/*
 * Turns pointer, keyboard and clipboard messages into changes of a text box's text, caret and
 * selection. PressAt opens an edit, and the key handlers then work only while caretIndex is not
 * negative. A change alters codepoints first, reshapes next and moves the caret last, because the
 * caret's place is read from the glyph records. EndEdit puts committedText back, so a path that
 * keeps the user's changes has to call CommitEdit before it. Disabling the field blocks changes to
 * the text but not caret moves, selecting or copying.
 */
#include "gui/controls/text_entry_field.h"

#include <algorithm>

#include "gui/controls/context_menu.h"
#include "gui/controls/keypad.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/size_style.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace {

// Has the same value as the unset mark in TextBox, so passing it to SetSelection removes the
// selection.
constexpr int32_t kNoIndex = -1000;
constexpr uint32_t kNewline = 10;

// These modes lay text out differently at rest than during an edit, so both the start and the end
// of an edit need a new layout.
bool reshapes_whole(TextLayoutMode m) { return m == TEXT_WRAP || m == TEXT_ELIDE || m == TEXT_ELIDE_SHRINK; }

// The pen position before character i: that stored with glyph i - 1, (0, 0) for i = 0.
Point caret_position(const Text& t, int32_t i) {
    if (i <= 0 || t.records.empty()) return Point{0, 0};
    const auto n = static_cast<int32_t>(t.records.size());
    // An index beyond the records is held to the last one, which puts the caret after the last
    // glyph.
    const GlyphRecord& r = t.records[static_cast<size_t>(std::min(i, n) - 1)];
    return Point{r.x, r.y};
}

}  // namespace

TextEntryField::TextEntryField(VisualSources* sources, bool fixed, bool multi)
    : TextBox(sources, 8, CodePoints{}, multi ? TEXT_WRAP : TEXT_SINGLE_LINE, false, -1, 0),
      fixedLength(fixed),
      multiLine(multi),
      contextMenu(sources->contextMenu) {
    cmPasteAvailable = [this] { return inputEnabled; };
    cmCopyAvailable = [this] { return HasSelection(); };
    SetSizeStyle(&sources->metrics->entryField);
    SetColourStyle(&sources->theme->textEntry);
    SetStretch(4, 3);
    // The base class is given a negative minimum and so installs no pointer-move handler of its
    // own; this one does not replace another.
    SetMessageHandler(MSG_POINTER_MOVE, &moveHandler);
    SetMessageHandler(MSG_LEFT_DOWN, &leftDown);
    SetMessageHandler(MSG_LEFT_UP, &leftUp);
    SetMessageHandler(MSG_ACTIVATE, &activate);
    SetMessageHandler(MSG_LEFT_DRAG, &drag);
    SetMessageHandler(MSG_CHARACTER, &character);
    SetMessageHandler(MSG_BACKSPACE, &backspace);
    SetMessageHandler(MSG_DELETE, &del);
    SetMessageHandler(MSG_KEY_LEFT, &left);
    SetMessageHandler(MSG_KEY_RIGHT, &right);
    SetMessageHandler(MSG_KEY_UP, &up);
    SetMessageHandler(MSG_KEY_DOWN, &down);
    SetMessageHandler(MSG_HOME, &home);
    SetMessageHandler(MSG_END, &end);
    SetMessageHandler(MSG_SELECT_ALL, &selectAll);
    SetMessageHandler(MSG_COPY, &copy);
    SetMessageHandler(MSG_CUT, &cut);
    SetMessageHandler(MSG_PASTE_READY, &pasteReady);
    SetMessageHandler(MSG_ESCAPE, &escape);
    SetMessageHandler(MSG_RETURN, &returnKey);
    SetCursorShape(CURSOR_TEXT);
    AddContextAction(sources, CA_PASTE, &pasteAction, &cmPasteAvailable, nullptr, 0);
    AddContextAction(sources, CA_COPY, &copyAction, &cmCopyAvailable, nullptr, 0);
    // The base constructor could reach only TextBox's version; this call also sizes committedText.
    ReserveCapacity();
}

TextEntryField::~TextEntryField() {
    if (keypad) keypad->Forget(this);
    // editingField is shared by all fields, so it is cleared only when it points at this one.
    if (WidgetWindow::editingField == this) WidgetWindow::editingField = nullptr;
}

// ---- Box and TextBox ----

void TextEntryField::SetEnabled(bool flag) {
    inputEnabled = flag;
    SetStateBits(STATE_DISABLED, !flag);
}

// The hover look is for enabled fields only, but hovered itself is kept in both cases because
// UpdateFloater reads it.
void TextEntryField::UpdateHover(WidgetWindow* window) {
    hovered = IsHoveredOrCursorBox(window);
    SetStateBits(STATE_HOVER, hovered && inputEnabled);
}

void TextEntryField::ShapeText() {
    // Every reshaping counts as a change, even one not caused by the user. PressAt and EndEdit
    // therefore clear the flag after their own.
    modified = true;
    TextBox::ShapeText();
}

void TextEntryField::ReserveCapacity() {
    // Room for maxChars is held from the start, so typing up to the limit does not make the
    // buffers grow. The maximum only ever raises reservedChars here.
    reservedChars = std::max(reservedChars, maxChars);
    TextBox::ReserveCapacity();
    committedText.reserve(static_cast<size_t>(std::max(reservedChars, 0)));
}

void TextEntryField::DrawOverlay(IDrawBufferBase* buffer) {
    if (caretIndex < 0 || contentAlpha == 0) return;
    const Rect saved = buffer->IntersectClip(caretRect);
    if (!buffer->GetClip().IsEmpty()) {
        if (contentAlpha == 255) buffer->Fill(contentColour);
        else buffer->FillBlended(contentColour);
    }
    buffer->SetClip(saved);
}

void TextEntryField::UpdateCaretView() {
    if (!hidden) ScrollToCaret();
}

// ---- own operations ----

bool TextEntryField::RevertEdit() {
    // The result tells EndEdit whether the text was reshaped here, or whether it still has to ask
    // for a layout itself.
    if (codepoints == committedText) return false;
    codepoints = committedText;
    ShapeText();
    return true;
}

bool TextEntryField::SetMaxChars(int32_t reserved, int32_t max) {
    const bool maxChanged = max != maxChars;
    // Has to be stored before SetReservedChars, which calls ReserveCapacity and so reads the new
    // limit. When the reserve is unchanged that call does nothing, and the block below does the
    // work.
    maxChars = max;
    const bool changed = TextBox::SetReservedChars(reserved);
    if (!changed && maxChanged) {
        ReserveCapacity();
        UpdateFloater();
        return true;
    }
    return changed;
}

// Keeps two flags: the field's own makes OnCopy refuse, the one in content makes the text measure
// and show as bullets. The bullets have other widths, hence the reshaping.
void TextEntryField::SetMasked(bool flag) {
    masked = flag;
    if (content->masked == flag) return;
    content->masked = flag;
    ShapeText();
}

void TextEntryField::SetActiveLook(bool flag) {
    if (flag == activeLook) return;
    activeLook = flag;
    if (theme) SetColourStyle(flag ? &theme->textEntryAlert : &theme->textEntry);
}

void TextEntryField::SetKeypad(Keypad* k) {
    if (keypad == k) return;
    if (keypad) keypad->Forget(this);
    keypad = k;
    if (keypad) keypad->Remember(this);
}

bool TextEntryField::IsKeypadShown() const { return keypad && keypad->parent; }

// A negative index takes the caret away. Passing false for setColumn leaves columnAnchor alone,
// which is how moves up and down remember their column across shorter lines.
void TextEntryField::SetCaret(int32_t index, bool setColumn) {
    if (setColumn) columnAnchor = index;
    const bool wasLocked = editing || !highlightRanges.empty();
    if (caretIndex >= 0) InvalidateRect(caretRect, DAMAGE_FULL);
    caretIndex = index;
    // Scrolling comes before GetCaretRect, which adds scrollOffset to the caret's position.
    UpdateCaretView();
    GetCaretRect();
    SetStateBits(STATE_PRESSED, index >= 0);
    if (index < 0) {
        ReleaseScrollIntoView();
    } else {
        WidgetWindow::editingField = this;
        ScrollIntoView();
    }
    if ((editing || !highlightRanges.empty()) != wasLocked) RequestRelayout();
}

// Returns nothing; it updates caretRect and marks both the old and the new place for redrawing.
// Without a caret, or while hidden, the rectangle is empty.
void TextEntryField::GetCaretRect() {
    Rect r{0, 0, 0, 0};
    if (!hidden && caretIndex >= 0) {
        const int64_t w = sizeStyle ? sizeStyle->extent : 0;
        const Point p = caret_position(*content, caretIndex);
        // The caret stands to the left of the pen position where there is room for it: with a
        // width of 2, position 50 gives 48 and position 0 stays 0.
        const int64_t x = p.x >= w ? p.x - w : p.x;
        const int64_t left = contentOrigin.x + scrollOffset.x + x;
        const int64_t top = contentOrigin.y + scrollOffset.y + p.y;
        r = Rect{left, left + w, top, top + content->font->textHeight};
        r.Intersect(outerRect);
    }
    if (r == caretRect) return;
    InvalidateRect(caretRect, DAMAGE_FULL);
    InvalidateRect(r, DAMAGE_FULL);
    caretRect = r;
}

void TextEntryField::ScrollToCaret() {
    Point target = scrollOffset;
    // With the caret at the start, or with none, the text returns to its unscrolled place.
    if (caretIndex < 1) {
        target = Point{0, 0};
    } else {
        const int64_t w = sizeStyle ? sizeStyle->extent : 0;
        const Point p = caret_position(*content, caretIndex);
        const Insets in = GetInsets();
        const int64_t caretEnd[2] = {p.x + w, p.y + content->font->textHeight};
        const int64_t inner[2] = {allocatedSize.x - in.left - in.right, allocatedSize.y - in.top - in.bottom};
        const int64_t lowest[2] = {contentSize.x - content->size.x + contentOffset.x,
                                   contentSize.y - content->size.y + contentOffset.y};
        int64_t* offset[2] = {&target.x, &target.y};
        for (int axis = 0; axis < 2; ++axis) {
            int64_t& o = *offset[axis];
            // After text has been deleted, the old offset could leave a gap at the end, so it is
            // brought back to the lowest useful value, or to 0 when all the text fits.
            if (o < lowest[axis]) o = lowest[axis] < 1 ? lowest[axis] : 0;
            // Scrolls just far enough to show the caret's end: with 100 inside and the caret
            // ending at 130, the offset becomes -30. In the other direction, on the x axis with a
            // width of 2, an offset of -50 and a caret end at 20 give -16, so that the caret ends
            // 4 from the edge.
            if (inner[axis] - caretEnd[axis] < o) o = inner[axis] - caretEnd[axis];
            else if (o + caretEnd[axis] < 0) o = 2 * w - caretEnd[axis];
        }
    }
    if (!(target == scrollOffset)) {
        scrollOffset = target;
        InvalidateRect(childrenRect, DAMAGE_FULL);
    }
    OnContentMoved();
}

// Gives the caret index, from 0 to the number of glyphs, nearest to a point. The line is chosen
// first, then the place along it.
int32_t TextEntryField::HitTest(Point windowPoint) {
    const Point origin = GetTextOrigin();
    const Point p{windowPoint.x - origin.x, windowPoint.y - origin.y};
    const auto& rec = content->records;
    const auto n = static_cast<int32_t>(rec.size());
    if (n == 0) return 0;
    const int64_t h = content->font->textHeight;
    // Starts as the last line, so a point below the text falls there; a point above it takes the
    // first line.
    int64_t lineY = rec.back().y;
    for (const GlyphRecord& r : rec) {
        if (r.y + h > p.y) {
            lineY = r.y;
            break;
        }
    }
    bool onLine = false;
    for (int32_t i = 0; i < n; ++i) {
        if (rec[i].y < lineY) continue;
        if (rec[i].y > lineY) return i;  // the point lies right of its line's end
        // The newline that ended the line above is stored at the start of this one.
        if (!onLine && rec[i].codePoint == kNewline) continue;
        // Record x values are right edges, so a glyph begins where the one before it ends, or at 0
        // when it is the first on its line.
        const int64_t start = onLine ? rec[i - 1].x : 0;
        onLine = true;
        // Picks the nearer edge: for a glyph from 10 to 20, a point at 16 gives i + 1 and one at
        // 14 gives i. The exact middle gives i.
        if (rec[i].x >= p.x) return (rec[i].x - p.x < p.x - start) ? i + 1 : i;
    }
    return n;
}

void TextEntryField::PressAt() {
    if (!editing) {
        editing = true;
        // editing is already true here, so ShapeText lays the text out plain. It is needed when
        // LoadEditText returns false and the resting layout was wrapped or elided.
        if (!LoadEditText() && reshapes_whole(layoutMode)) ShapeText();
        const int32_t n = Count();
        if (n == 0) {
            MoveCaret(0);
        } else {
            MoveCaret(n);
            SetSelection(0, n);
        }
        // The reshaping above may have set the flag, though the user has changed nothing yet.
        modified = false;
        return;
    }
    const int32_t count = Count();
    Point pointer;
    get_pointer_position(pointer);
    const int32_t i = HitTest(pointer);
    if (i == pressIndex) {
        // A press at a new place just sets the caret. Repeated presses at one place widen the
        // selection from word to line to whole text and then drop it; steps that would select the
        // same range are skipped. In the one-line text "foo bar", pressing at 5 selects (4, 7),
        // then (0, 7), then nothing.
        if (i != columnAnchor || count == 0) {
            SetSelection(kNoIndex, kNoIndex);
            SetCaret(i, false);
        } else {
            // At the end of the text or just before a newline, the word is looked up from the
            // character before. The test against count comes first, since codepoints has no
            // element at that index.
            const bool fromBefore = i > 0 && (i == count || codepoints[static_cast<size_t>(i)] == kNewline);
            const int32_t ws = WordLeft(fromBefore ? i - 1 : i);
            const int32_t we = WordRight(ws + 1);
            const CharRange sel = Selection();
            const bool allSelected = sel == CharRange{0, count};
            // Where no word is found the whole text is selected, unless it is selected already; in
            // that case the branches below drop the selection.
            if (we > ws || allSelected) {
                if (!HasSelection()) {
                    clickMode = CLICK_WORDS;
                    SetCaret(we, false);
                    SetSelection(ws, we);
                } else if (!allSelected) {
                    const int32_t ls = LineStart(columnAnchor);
                    const int32_t le = LineEnd(columnAnchor);
                    if (sel == CharRange{ls, le} || ls == le) {
                        SetCaret(count, false);
                        SetSelection(0, count);
                    } else if (sel == CharRange{ws, we}) {
                        clickMode = CLICK_LINES;
                        SetCaret(le, false);
                        SetSelection(ls, le);
                    } else {
                        SetSelection(kNoIndex, kNoIndex);
                        SetCaret(columnAnchor, false);
                    }
                } else {
                    SetSelection(kNoIndex, kNoIndex);
                    SetCaret(columnAnchor, false);
                }
            } else {
                SetCaret(count, false);
                SetSelection(0, count);
            }
        }
    }
    // Remembered so that the next press can tell whether it hit the same place.
    columnAnchor = i;
}

void TextEntryField::EndEdit() {
    const bool wasEditing = editing;
    // Cleared before RevertEdit, and the selection is removed before it too, so that the restored
    // text is laid out in its resting mode and not under the edit lock.
    editing = false;
    modified = false;
    if (caretIndex != kNoIndex) SetCaret(kNoIndex, true);
    SetSelection(kNoIndex, kNoIndex);
    // When there was nothing to put back, the text still has its plain editing layout, so a mode
    // that wraps or elides needs a new pass.
    if (!RevertEdit() && wasEditing && reshapes_whole(layoutMode)) RequestRelayout();
    // RevertEdit reshapes, which sets the flag again.
    modified = false;
    if (keypad && keypad->target == this) keypad->SetTarget(nullptr);
}

void TextEntryField::FinishEdit() {
    CommitEdit();
    EndEdit();
}

// ---- helpers ----

CharRange TextEntryField::Selection() const {
    // No selection is reported as (-1, -1), so callers test for x < 0.
    if (currentRange < 0 || static_cast<size_t>(currentRange) >= highlightRanges.size()) return CharRange{-1, -1};
    return highlightRanges[static_cast<size_t>(currentRange)];
}

// Walks the runs backwards to the start of the one that holds b, or of the nearest one before it.
// In "foo  bar", 6 gives 5 and 4, which lies among the blanks, gives 0. A newline run answers with
// its end, the start of the following line.
int32_t TextEntryField::WordLeft(int32_t b) const {
    if (!units) return b;
    const auto& runs = units->wordRuns;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        const CharRange r = *it;
        if (r.x > b) continue;
        const bool contains = r.x <= b && b <= r.y;
        if (r.y < b || (contains && r.y - r.x == 1)) {
            if (r.y > 0 && codepoints[static_cast<size_t>(r.y - 1)] == kNewline) return r.y;
            return r.x;
        }
        if (contains) return r.x;
    }
    return b;
}

// Gives the end of the run that reaches e, or of the next run when e lies between two. In "foo
// bar", 2 gives 3 and 4 gives 8. When the next run is a newline, the answer is the place before
// it.
int32_t TextEntryField::WordRight(int32_t e) const {
    if (units) {
        for (const CharRange& r : units->wordRuns) {
            // Stops at the (0, 0) run of empty text, whose start is not a valid index.
            if (r.x >= Count()) break;
            if (r.x > e) return codepoints[static_cast<size_t>(r.x)] == kNewline ? r.x : r.y;
            if (r.y >= e) return r.y;
        }
    }
    return std::min(e, Count());
}

// A newline belongs to the line it ends: in "ab\ncd", positions 0 to 2 start at 0 and positions 3
// to 5 start at 3.
int32_t TextEntryField::LineStart(int32_t i) const {
    for (int32_t j = std::min(i, Count()) - 1; j >= 0; --j)
        if (codepoints[static_cast<size_t>(j)] == kNewline) return j + 1;
    return 0;
}

int32_t TextEntryField::LineEnd(int32_t i) const {
    const int32_t n = Count();
    for (int32_t j = std::max(i, 0); j < n; ++j)
        if (codepoints[static_cast<size_t>(j)] == kNewline) return j;
    return n;
}

// Lines are split at newlines, and the column is counted in characters from columnAnchor. In
// "abcd\nx\nefgh", going down from 3 stops at 6, the end of the short line, and going down again
// reaches 10, back in column 3. With no line above or below, the caret's own index comes back.
int32_t TextEntryField::MoveVertically(bool downwards) const {
    const int32_t column = columnAnchor - LineStart(columnAnchor);
    const int32_t n = Count();
    if (downwards) {
        const int32_t nl = LineEnd(caretIndex);
        if (nl >= n) return caretIndex;
        const int32_t next = nl + 1;
        return std::min({next + column, LineEnd(next), n});
    }
    const int32_t ls = LineStart(caretIndex);
    if (ls == 0) return caretIndex;
    // ls - 1 is the newline that ends the line above, so it is also the furthest place the caret
    // may take there.
    return std::min(LineStart(ls - 1) + column, ls - 1);
}

bool TextEntryField::Shift(WidgetWindow* window) const {
    WidgetWindow* w = window ? window : WidgetWindow::Current();
    return w && (w->modifierState[2] || w->modifierState[3]);
}

bool TextEntryField::Control(WidgetWindow* window) const {
    WidgetWindow* w = window ? window : WidgetWindow::Current();
    return w && (w->modifierState[4] || w->modifierState[5]);
}

// Expects 0 <= from <= to <= Count(), and leaves moving the caret to the caller.
void TextEntryField::DeleteRange(int32_t from, int32_t to) {
    codepoints.erase(codepoints.begin() + from, codepoints.begin() + to);
    Reshape();
}

bool TextEntryField::DeleteSelection() {
    const CharRange sel = Selection();
    if (sel.x < 0) return false;
    // Dropped before the characters go, so that the selection does not point past the shortened
    // text.
    SetSelection(kNoIndex, kNoIndex);
    DeleteRange(sel.x, sel.y);
    // The caret moves back by the deleted characters that stood before it. With (3, 6) deleted, 8
    // becomes 5 and 6 becomes 3.
    if (caretIndex > sel.x) MoveCaret(caretIndex - (std::min(caretIndex, sel.y) - sel.x));
    return true;
}

// Needs a caret between 0 and Count(). A selection is replaced, since it is deleted before the
// room is checked.
bool TextEntryField::InsertTyped(uint32_t c) {
    DeleteSelection();
    const int32_t count = Count();
    if (count >= maxChars) {
        // A full fixed-length field makes room by pushing its last character out, but only when
        // that room takes the new one; otherwise the key is refused and nothing is lost.
        if (!fixedLength || caretIndex >= count || count != maxChars || maxChars <= 0) return false;
        codepoints.pop_back();
        Reshape();
    }
    codepoints.insert(codepoints.begin() + caretIndex, c);
    Reshape();
    MoveCaret(caretIndex + 1);
    return true;
}

void TextEntryField::AttachKeypad() {
    if (keypad && keypad->target != this) keypad->SetTarget(this);
}

void TextEntryField::TellEditEnded(WidgetWindow* window) {
    OnEditEnded(window);
}

void TextEntryField::MoveWithShift(int32_t t, bool shift, bool setColumn, bool collapseToEnd) {
    const CharRange sel = Selection();
    if (shift) {
        // The anchor is the end of the selection where the caret is not. With (2, 5) and the caret
        // at 5, a shifted step left gives (2, 4); coming back to the anchor removes the selection.
        const int32_t anchor = sel.x < 0 ? caretIndex : (caretIndex == sel.x ? sel.y : sel.x);
        SetSelection(anchor, t);
    } else if (sel.x >= 0) {
        // Without shift the first move only collapses the selection to one of its edges, and the
        // target passed in is ignored.
        t = collapseToEnd ? sel.y : sel.x;
        SetSelection(kNoIndex, kNoIndex);
    }
    if (t != caretIndex) SetCaret(t, setColumn);
}

// ---- message handlers ----

bool TextEntryField::OnLeftDown(WidgetWindow* window) {
    if (AcquirePointerGrab(window)) {
        // PressAt compares against pressIndex, so during an edit it is set first. A press that
        // opens the edit may change the layout, so its hit test can wait until after PressAt.
        if (editing) {
            get_pointer_position(pressPosition);
            pressIndex = HitTest(pressPosition);
        }
        clickMode = CLICK_CHARACTERS;
        if (inputEnabled) AttachKeypad();
        PressAt();
        if (!point_is_set(pressPosition)) {
            get_pointer_position(pressPosition);
            pressIndex = HitTest(pressPosition);
        }
        return true;
    }
    if (editing) {
        const bool keypadHere = keypad && keypad->target == this && keypad->IsUnderPointer();
        const bool menuHere = contextMenu && contextMenu->target == this;
        // A press on the keypad or the context menu serving this field is part of the edit. Any
        // other press outside ends it, keeping the text only if the field is enabled and was
        // changed.
        if (!keypadHere && !menuHere && !PressActsOnEdit()) {
            if (inputEnabled && modified) CommitEdit();
            EndEdit();
            TellEditEnded(window);
        }
    }
    return false;
}

bool TextEntryField::OnLeftUp(WidgetWindow*) {
    end_hidden_pointer_drag(pressPosition);
    return false;
}

bool TextEntryField::OnActivate(WidgetWindow* window) {
    if (!AcquirePointerGrab(window)) return false;
    clickMode = CLICK_CHARACTERS;
    if (inputEnabled) AttachKeypad();
    PressAt();
    return true;
}

bool TextEntryField::OnDrag(WidgetWindow*) {
    if (!point_is_set(pressPosition)) return false;
    Point pointer;
    get_pointer_position(pointer);
    int32_t i = HitTest(pointer);
    int32_t a = pressIndex;
    // Dragging keeps the unit chosen by the presses. In "foo bar baz", pressing in word mode at 5
    // and dragging to 9 selects (4, 11).
    if (clickMode == CLICK_WORDS) {
        a = WordLeft(a);
        i = WordRight(i);
    } else if (clickMode == CLICK_LINES) {
        a = LineStart(a);
        i = LineEnd(i);
    }
    SetCaret(i, true);
    SetSelection(a, i);
    return true;
}

bool TextEntryField::OnCharacter(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    WidgetWindow* w = window ? window : WidgetWindow::Current();
    // A disabled field with a caret still returns true, although it inserts nothing.
    if (inputEnabled && w) InsertTyped(w->typedCharacter);
    return true;
}

bool TextEntryField::OnBackspace(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    // The order counts: a disabled field must not reach DeleteSelection, and a deleted selection
    // is the whole effect of the key.
    if (!inputEnabled || DeleteSelection() || caretIndex == 0) return true;
    const int32_t from = Control(window) ? WordLeft(caretIndex - 1) : caretIndex - 1;
    // WordLeft may answer with the caret's own place; this keeps an empty or reversed range away
    // from DeleteRange.
    if (from >= caretIndex) return true;
    DeleteRange(from, caretIndex);
    MoveCaret(from);
    return true;
}

bool TextEntryField::OnDelete(WidgetWindow*) {
    if (caretIndex < 0) return false;
    if (!inputEnabled || DeleteSelection() || caretIndex >= Count()) return true;
    DeleteRange(caretIndex, caretIndex + 1);
    MoveCaret(caretIndex);
    return true;
}

bool TextEntryField::OnLeft(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const bool shift = Shift(window);
    if (caretIndex == 0 && (shift || !HasSelection())) return true;
    // With the caret at 0 and a selection, this can be -1, but MoveWithShift then uses the
    // selection's start instead. OnRight relies on the same rule at the end of the text.
    int32_t from = caretIndex - 1;
    const CharRange sel = Selection();
    if (shift && sel.x >= 0 && caretIndex == sel.y) from = sel.y - 1;
    const int32_t t = Control(window) ? std::max(0, WordLeft(from)) : from;
    MoveWithShift(t, shift, true, false);
    return true;
}

bool TextEntryField::OnRight(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const bool shift = Shift(window);
    const int32_t n = Count();
    if (caretIndex >= n && (shift || !HasSelection())) return true;
    int32_t from = caretIndex + 1;
    const CharRange sel = Selection();
    if (shift && sel.x >= 0 && caretIndex == sel.x) from = sel.x + 1;
    const int32_t t = Control(window) ? std::min(n, WordRight(from)) : from;
    MoveWithShift(t, shift, true, true);
    return true;
}

bool TextEntryField::OnUp(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const bool shift = Shift(window);
    if (caretIndex == 0 && (shift || !HasSelection())) return true;
    // The column is not set, so columnAnchor keeps the place that the following moves up or down
    // aim for.
    MoveWithShift(MoveVertically(false), shift, false, false);
    return true;
}

bool TextEntryField::OnDown(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const bool shift = Shift(window);
    if (caretIndex >= Count() && (shift || !HasSelection())) return true;
    MoveWithShift(MoveVertically(true), shift, false, true);
    return true;
}

bool TextEntryField::OnHome(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const int32_t t = Control(window) ? 0 : LineStart(caretIndex);
    const bool shift = Shift(window);
    // Without this, MoveWithShift would collapse to the selection's edge and ignore the line
    // start. OnEnd does the same.
    if (!shift) SetSelection(kNoIndex, kNoIndex);
    MoveWithShift(t, shift, true, false);
    return true;
}

bool TextEntryField::OnEnd(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    const int32_t t = Control(window) ? Count() : LineEnd(caretIndex);
    const bool shift = Shift(window);
    if (!shift) SetSelection(kNoIndex, kNoIndex);
    MoveWithShift(t, shift, true, true);
    return true;
}

bool TextEntryField::OnSelectAll(WidgetWindow*) {
    if (caretIndex < 0) return false;
    const int32_t n = Count();
    MoveCaret(n);
    if (n > 0) SetSelection(0, n);
    return true;
}

bool TextEntryField::OnCopy(WidgetWindow* window) {
    // Masked text is not handed to the clipboard, and because OnCut begins with this call, it
    // cannot be cut either.
    if (caretIndex < 0 || masked) return false;
    const CharRange sel = Selection();
    if (sel.x < 0) return false;
    const CodePoints part(codepoints.begin() + sel.x, codepoints.begin() + sel.y);
    if (window) window->CopyToClipboard(part);
    else copy_to_clipboard(part);
    return true;
}

bool TextEntryField::OnCut(WidgetWindow* window) {
    if (!OnCopy(window)) return false;
    // A disabled field still copies, but keeps its text.
    if (inputEnabled) DeleteSelection();
    return true;
}

bool TextEntryField::OnPasteReady(WidgetWindow* window) {
    if (!inputEnabled || caretIndex < 0 || !window) return false;
    // Deleted before the limit is worked out, since this changes both the count and the caret.
    DeleteSelection();
    // The limit is the insertion position, which grows by one per character inserted, so the
    // text never grows beyond maxChars (a full fixed-length field takes nothing).
    const int64_t limit = int64_t{maxChars} + caretIndex - Count();
    // Inserts straight into codepoints, so reshaping and moving the caret are left to the lines
    // below. With a maximum of 10, 8 characters and the caret at 3, the limit is 5, which leaves
    // room for two.
    const int inserted = window->ReadPastedText(codepoints, limit, caretIndex);
    Reshape();
    MoveCaret(caretIndex + inserted);
    return true;
}

bool TextEntryField::OnPasteAction(WidgetWindow* window) {
    // Outside an edit everything is selected first, so the paste replaces the whole text. Placing
    // the caret is also what lets OnPasteReady accept the text.
    if (!editing) {
        const int32_t n = Count();
        MoveCaret(n);
        if (n > 0) SetSelection(0, n);
    }
    WidgetWindow* w = window ? window : WidgetWindow::Current();
    return w && w->RequestPaste();
}

bool TextEntryField::OnEscape(WidgetWindow* window) {
    if (caretIndex < 0) return false;
    // Nothing is committed first, so the text goes back to committedText.
    EndEdit();
    TellEditEnded(window);
    return true;
}

bool TextEntryField::OnReturn(WidgetWindow* window) {
    if (!editing) {
        // Outside an edit the key opens one, but not while another field is being edited.
        if ((WidgetWindow::editingField && WidgetWindow::editingField != this) || !window) return false;
        if (!AcquirePointerGrab(window)) return false;
        clickMode = CLICK_CHARACTERS;
        if (inputEnabled) AttachKeypad();
        PressAt();
        return true;
    }
    // A disabled field has nothing to commit, so the edit is simply closed.
    if (!inputEnabled) {
        EndEdit();
    } else if (multiLine && Shift(window)) {
        if (window) window->typedCharacter = kNewline;
        InsertTyped(kNewline);
    } else {
        CommitEdit();
        EndEdit();
    }
    TellEditEnded(window);
    return true;
}
