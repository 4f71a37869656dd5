/*
 * Lays out, measures and draws one piece of text. New text runs through ShapeText: Tokenise splits
 * it into units, reserves room and measures the natural size, then ArrangeChildren lays out the
 * glyphs and UpdateFloater follows. MeasureChildren turns the natural size and the unit widths
 * into minimum and preferred sizes, and ArrangeChildren compares its result with the preferred one
 * to decide whether another layout pass is needed. Highlights and the selection share one vector,
 * in which currentRange is the selection's index. While that vector holds a range or the box is
 * being edited, the text is laid out plain.
 */
#include "gui/controls/text_box.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "gui/controls/text_floater.h"
#include "gui/pages/interface_base.h"
#include "gui/pages/visual_sources.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_message.h"
#include "gui/widgets/gui_metrics.h"
#include "gui/widgets/theme.h"
#include "gui/widgets/widget_window.h"

namespace {

constexpr size_t kMaxTextBytes = 8192;
// Marks a range end that is not set; real character indexes start at 0, so the value cannot clash
// with one.
constexpr int32_t kUnset = -1000;

// Character classes in a fixed UTF-8 locale, whatever the process locale is.
locale_t classification_locale() {
    // Built on the first call and kept for the life of the process, so classifying a character
    // costs no locale lookup.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l) l = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

// 0 blank, 1 control, 2 alphanumeric, 3 other.
int char_class(uint32_t c) {
    const locale_t loc = classification_locale();
    const auto w = static_cast<wint_t>(c);
    // Blanks are tested before control characters because a tab is both, and it has to count as a
    // blank. A newline is not a blank, so it falls through to class 1.
    if (c == '\t' || c == ' ' || iswblank_l(w, loc)) return 0;
    if (iswcntrl_l(w, loc)) return 1;
    if (iswalnum_l(w, loc)) return 2;
    return 3;
}

}  // namespace

TextBox::TextBox(VisualSources* sources, int fontVariant, const CodePoints& text, TextLayoutMode mode, bool hide,
                 int32_t minVisible, int32_t reserved)
    : interface(sources->interface),
      theme(sources->theme),
      layoutMode(mode),
      hideWhenEmpty(hide),
      codepoints(text),
      minVisibleChars(minVisible),
      reservedChars(reserved) {
    // wasEmpty starts out matching the text, so the first CountVisibleChildren call does not
    // report a change that never happened.
    if (hideWhenEmpty) wasEmpty = hidden = text.empty();
    content = new Text(sources->metrics->Font(fontVariant), text, reserved);
    content->font->AddListener(this);
    // Tokenise calls the virtual ReserveCapacity, but during construction that reaches only
    // TextBox's own version. A derived class that reserves more has to call it again in its own
    // constructor.
    Tokenise();
    // Wrapped boxes and those with a negative minimum never show the floater, as UpdateFloater
    // leaves early for them, so they get no pointer handler.
    if (layoutMode != TEXT_WRAP && minVisibleChars >= 0) {
        floaterHandler = new ControlFunctionW<TextBox>(this, &TextBox::OnHoverMove);
        SetMessageHandler(MSG_POINTER_MOVE, floaterHandler);
    }
}

TextBox::~TextBox() {
    if (servedFloater) servedFloater->ForgetOwner(this);
    // The face is reached through content, so the box has to leave its listener list before
    // content is deleted.
    content->font->RemoveListener(this);
    delete content;
    content = nullptr;
    delete units;
    delete floaterHandler;
}

// The units hold character indexes and do not depend on glyph widths, so only the sizes are
// measured again, among them the widest unit.
void TextBox::OnTextChanged() {
    MeasureNatural();
    RequestRelayout();
    UpdateFloater();
}

// Tokenise has to come first, since ArrangeChildren wraps by the units it builds. The preferred
// size is still that of the old text at this point; ArrangeChildren notices the difference and
// asks for the pass that updates it.
void TextBox::ShapeText() {
    Tokenise();
    ArrangeChildren(false);
    UpdateFloater();
}

bool TextBox::SetText(const char* utf8, bool newlineToSpace) {
    if (!assign_utf8_codepoints(codepoints, utf8, kMaxTextBytes, newlineToSpace)) return false;
    ShapeText();
    AfterSetText();
    return true;
}

bool TextBox::SetCodepoints(const CodePoints& text) {
    if (text == codepoints) return false;
    codepoints = text;
    ShapeText();
    AfterSetText();
    return true;
}

void TextBox::SetFont(FontFace* face) {
    if (content->font != face) content->SetFont(face, this);
}

// Only wrapped and single-line boxes get units; in the other modes units stays null, and its users
// have to test for that. Clearing the vectors keeps their capacity for the refill.
void TextBox::Tokenise() {
    if (layoutMode == TEXT_WRAP || layoutMode == TEXT_SINGLE_LINE) {
        if (!units) units = new TextUnits;
        units->wrapUnits.clear();
        units->wordRuns.clear();
        const auto n = static_cast<int32_t>(codepoints.size());
        // Word runs: one class, a control character alone; blank runs are not kept.
        int32_t runStart = 0;
        int runClass = -1;
        for (int32_t i = 0; i < n; ++i) {
            const int k = char_class(codepoints[i]);
            // A run ends where the class changes, and a control character also ends the run before
            // it, so two newlines in a row give two runs. For "ab  c" the runs are (0, 2) and (4,
            // 5).
            if (i > 0 && (k != runClass || k == 1)) {
                if (runClass != 0) units->wordRuns.push_back(CharRange{runStart, i});
                runStart = i;
            }
            runClass = k;
        }
        // The last run is added whatever its class, and empty text gets the single run (0, 0),
        // which WordRight has to step around.
        units->wordRuns.push_back(CharRange{runStart, n});
        // Wrap units.
        CharRange open{kUnset, kUnset};
        // Adds the open unit only when both of its ends are known, then marks it unset for the
        // next one.
        auto flush = [&] {
            if (open.x != kUnset && open.y != kUnset) units->wrapUnits.push_back(open);
            open = CharRange{kUnset, kUnset};
        };
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t c = codepoints[i];
            const int k = char_class(c);
            if (open.y != kUnset && c != '-') flush();  // a unit ended by a hyphen goes before the next character
            if (k == 0) {
                if (open.x != kUnset) {
                    open.y = i;
                    flush();
                }
            } else if (k == 1) {
                // The control character goes into the unit it ends, while a blank stays outside:
                // "ab\ncd" gives (0, 3) and (3, 5).
                if (open.x != kUnset) {
                    open.y = i + 1;
                    flush();
                }
            } else {
                if (open.x == kUnset) open.x = i;
                // The end is noted but the unit stays open, so that further hyphens can join it.
                // "well-known word" gives (0, 5), (5, 10) and (11, 15).
                if (c == '-') open.y = i + 1;
            }
        }
        if (open.x != kUnset) {
            if (open.y == kUnset) open.y = n;
            flush();
        }
    }
    // Follows the splitting because the room needed for wrapped text depends on the number of
    // units.
    ReserveCapacity();
    MeasureNatural();
}

// Measures the whole text unwrapped, then each wrap unit with a cursor of its own, so that widths
// do not add up from one unit to the next. A masked text is measured with the bullet in place of
// each character. The widest unit later becomes the minimum width of a wrapped box.
void TextBox::MeasureNatural() {
    TextLayoutCursor cur = content->MakeCursor(true);
    content->Shape(codepoints, cur, codepoints.size());
    naturalSize = content->GetRunSize(cur);
    if (units && (layoutMode == TEXT_WRAP || layoutMode == TEXT_SINGLE_LINE)) {
        int64_t widest = 0;
        for (const CharRange& u : units->wrapUnits) {
            TextLayoutCursor one = content->MakeCursor(true);
            for (int32_t i = u.x; i < u.y; ++i) content->PlaceGlyph(content->masked ? BULLET_CODE_POINT : codepoints[i], one);
            widest = std::max(widest, content->GetRunSize(one).x);
        }
        units->widestUnit = widest;
    }
}

void TextBox::ReserveCapacity() {
    auto n = static_cast<int32_t>(codepoints.size());
    // Allows one more glyph between each pair of neighbouring units: 15 characters in 3 units need
    // 17. The elided modes below add the ellipsis less one character instead.
    if (layoutMode == TEXT_WRAP && units && !units->wrapUnits.empty())
        n += static_cast<int32_t>(units->wrapUnits.size()) - 1;
    if ((layoutMode == TEXT_ELIDE || layoutMode == TEXT_ELIDE_SHRINK) && minVisibleChars < n)
        n += static_cast<int32_t>(ellipsis_text().size()) - 1;
    int32_t count = std::max(reservedChars, n);
    // A reserve of -1 means "whatever the first text needs"; that count is stored here once and
    // then acts as an ordinary minimum. Longer text still gets its room through the maximum above.
    if (reservedChars == -1) reservedChars = count;
    // The count handed back, not the one asked for, sizes the vectors below, so that they keep
    // step with the glyph buffer.
    count = content->ReserveGlyphs(count);
    codepoints.reserve(static_cast<size_t>(count));
    if (units && (layoutMode == TEXT_WRAP || layoutMode == TEXT_SINGLE_LINE)) {
        units->wrapUnits.reserve(static_cast<size_t>(count));
        units->wordRuns.reserve(static_cast<size_t>(count));
    }
}

bool TextBox::SetReservedChars(int32_t count) {
    if (count == reservedChars) return false;
    reservedChars = count;
    ReserveCapacity();
    UpdateFloater();
    return true;
}

bool TextBox::ComputeHidden() {
    if (hideWhenEmpty && codepoints.empty()) return true;
    if (hiddenByCode || hiddenByModel) return true;
    return LacksSurface() && IsEmpty();
}

// Counts nothing: it reports whether the text went from empty to not empty, or back, since the
// last call. Each call stores the new state, so a second call without a text change returns false.
bool TextBox::CountVisibleChildren() {
    if (!hideWhenEmpty) return false;
    const bool empty = codepoints.empty();
    const bool changed = empty != wasEmpty;
    wasEmpty = empty;
    return changed;
}

Point TextBox::RunSizeOfFirst(int32_t count) {
    TextLayoutCursor cur = content->MakeCursor(true);
    // The minimum may be -1, which would become a huge size without the clamp; it measures as no
    // characters.
    content->Shape(codepoints, cur, static_cast<size_t>(std::max(count, 0)));
    return content->GetRunSize(cur);
}

// Starts from the natural size and lowers the minimum as far as the mode allows. Edited,
// single-line and highlighted text leaves before the switch because ArrangeChildren lays it out
// plain, so a wrapped or elided size would not match.
void TextBox::MeasureChildren() {
    minContentSize = preferredContentSize = naturalSize;
    const auto length = static_cast<int32_t>(codepoints.size());
    if (IsEditing() || layoutMode == TEXT_SINGLE_LINE) {
        if (minVisibleChars < length) minContentSize = RunSizeOfFirst(minVisibleChars);
        return;
    }
    if (!highlightRanges.empty()) return;
    switch (layoutMode) {
        case TEXT_FIXED: break;
        case TEXT_WRAP: {
            minContentSize.x = units ? units->widestUnit : 0;
            // The wrapped height depends on the width, so until a size has been allocated the
            // natural height stands. Afterwards both heights come from a trial layout in the
            // allocated space, while the preferred width stays the unwrapped one.
            if (allocatedSize.x != 0 || allocatedSize.y != 0) {
                const Insets in = GetInsets();
                TextLayoutCursor cur = content->MakeCursor(true);
                content->LayoutSegments(codepoints, cur,
                                        Point{allocatedSize.x - in.left - in.right, allocatedSize.y - in.top - in.bottom},
                                        units ? units->wrapUnits : std::vector<CharRange>{});
                minContentSize.y = preferredContentSize.y = content->GetRunSize(cur).y;
            }
            break;
        }
        case TEXT_ELIDE:
        case TEXT_ELIDE_SHRINK:
            if (minVisibleChars < length) {
                TextLayoutCursor cur = content->MakeCursor(true);
                content->LayoutElided(codepoints, cur, Point{0, 0}, minVisibleChars);
                minContentSize = content->GetRunSize(cur);
            }
            break;
        default: minContentSize = Point{}; break;
    }
}

Point TextBox::ApplySize(Point proposed, bool relayout) {
    if (hidden) return proposed;
    if (layoutMode == TEXT_WRAP && !LayoutLocked() && (layoutLevel == 2 || !(proposed == allocatedSize))) {
        if (SetSize(proposed, relayout)) RequestRelayout();  // the wrapped height follows the width
    }
    UpdateCaretView();
    return Box::ApplySize(proposed, relayout);
}

void TextBox::ArrangeChildren(bool) {
    const Insets in = GetInsets();
    const Point available{allocatedSize.x - in.left - in.right, allocatedSize.y - in.top - in.bottom};
    Point target = preferredContentSize;
    if (layoutMode != TEXT_FIXED) {
        if (target.x > available.x) target.x = available.x;
        if (target.y > available.y) target.y = available.y;
    }
    TextLayoutCursor cur = content->MakeCursor(false);
    // Plain shaping is used when nothing is cut off, when there is no room to lay out in, or when
    // the layout is locked. The lock matters because the caret and the highlights look glyphs up
    // by character index, and wrapping or eliding may add glyphs or drop them. With 120 preferred
    // and 80 available, an unlocked box that wraps or elides takes one of the other branches.
    const bool plain = target.x <= 0 || target.y <= 0 ||
                       (target.x >= preferredContentSize.x && target.y >= preferredContentSize.y) || hidden ||
                       LayoutLocked() || layoutMode == TEXT_FIXED || layoutMode == TEXT_SINGLE_LINE;
    if (plain)
        content->Shape(codepoints, cur, codepoints.size());
    else if (layoutMode == TEXT_WRAP)
        content->LayoutSegments(codepoints, cur, target, units ? units->wrapUnits : std::vector<CharRange>{});
    else
        content->LayoutElided(codepoints, cur, target, minVisibleChars);
    if (content->FinishLayout(cur)) {
        // A layout that differs from the measured size means the text has changed since, or has
        // been cut; the new pass measures it again.
        if (!(content->size == preferredContentSize)) RequestRelayout();
        InvalidateRect(childrenRect, DAMAGE_FULL);
    }
}

void TextBox::DrawContent(IDrawBufferBase* buffer) {
    const Rect saved = buffer->IntersectClip(childrenRect);
    if (!buffer->GetClip().IsEmpty()) {
        // The highlights are blended in before the glyphs so that they lie behind the text, and
        // the overlay comes last so that it lies on top.
        DrawHighlights(buffer);
        content->Draw(buffer, GetTextOrigin(), contentColour);
        DrawOverlay(buffer);
    }
    buffer->SetClip(saved);
}

void TextBox::DrawHighlights(IDrawBufferBase* buffer) {
    if (highlightRanges.empty()) return;
    const uint32_t colour = theme ? theme->displayColours[DISPLAY_COLOUR_COUNT - 1] : 0xCC999999;
    const Point origin = GetTextOrigin();
    const auto& rec = content->records;
    const auto count = static_cast<int32_t>(rec.size());
    const int64_t minWidth = content->font->ellipsisWidth / 3;
    const int64_t height = content->font->textHeight;
    // A glyph record holds the pen position after its glyph, so the left edge of character i comes
    // from record i - 1.
    auto before = [&](int32_t i) { return i <= 0 ? Point{0, 0} : Point{rec[i - 1].x, rec[i - 1].y}; };
    for (const CharRange& r : highlightRanges) {
        // Ranges are not adjusted when the text shrinks, so the ends are held within the records.
        // An unset range becomes (0, 0) and draws nothing.
        const int32_t start = std::clamp(r.x, 0, count);
        const int32_t end = std::clamp(r.y, 0, count);
        int32_t i = start;
        while (i < end) {
            const Point first = before(i);
            int32_t j = i;
            while (j + 1 < end && rec[j + 1].y == rec[i].y) ++j;
            const int64_t width = std::max(rec[j].x - first.x, minWidth);
            const Rect box{origin.x + first.x, origin.x + first.x + width, origin.y + first.y, origin.y + first.y + height};
            const Rect saved = buffer->IntersectClip(box);
            if (!buffer->GetClip().IsEmpty()) buffer->FillBlended(colour);
            buffer->SetClip(saved);
            i = j + 1;
        }
    }
}

void TextBox::AddHighlightRange(CharRange range) {
    const bool wasLocked = LayoutLocked();
    InvalidateRect(childrenRect, DAMAGE_FULL);
    highlightRanges.push_back(range);
    // Ranges that only meet also count as touching: (2, 5) and (5, 8) become (2, 8). The selection
    // is left out of merging, since it has to stay separately movable.
    auto touches = [](const CharRange& a, const CharRange& b) { return a.x <= b.y && b.x <= a.y; };
    for (size_t i = 0; i < highlightRanges.size(); ++i) {
        if (static_cast<int32_t>(i) == currentRange) continue;
        for (size_t j = i + 1; j < highlightRanges.size();) {
            if (static_cast<int32_t>(j) == currentRange || !touches(highlightRanges[i], highlightRanges[j])) {
                ++j;
                continue;
            }
            highlightRanges[i] = CharRange{std::min(highlightRanges[i].x, highlightRanges[j].x),
                                           std::max(highlightRanges[i].y, highlightRanges[j].y)};
            highlightRanges.erase(highlightRanges.begin() + static_cast<ptrdiff_t>(j));
            // Erasing an entry in front of the selection shifts it down, so its index has to
            // follow.
            if (currentRange > static_cast<int32_t>(j)) --currentRange;
            j = i + 1;  // the grown range is tested again
        }
    }
    // The first range switches the box to plain layout, which needs a new pass.
    if (LayoutLocked() != wasLocked) RequestRelayout();
}

void TextBox::ClearHighlightRanges() {
    if (highlightRanges.empty()) return;
    if (highlightRanges.size() == 1 && currentRange == 0) return;
    if (currentRange >= 0) {
        // Copied out first because assign replaces the elements. The selection outlives the
        // clearing and becomes entry 0.
        const CharRange keep = highlightRanges[static_cast<size_t>(currentRange)];
        highlightRanges.assign(1, keep);
        currentRange = 0;
    } else {
        highlightRanges.clear();
        if (!IsEditing()) RequestRelayout();
    }
    InvalidateRect(childrenRect, DAMAGE_FULL);
}

void TextBox::SetSelection(int32_t a, int32_t b) {
    if (a == b || a == kUnset || b == kUnset) {
        if (currentRange >= 0) highlightRanges.erase(highlightRanges.begin() + currentRange);
        currentRange = -1;
        InvalidateRect(childrenRect, DAMAGE_FULL);
        return;
    }
    const CharRange r{std::min(a, b), std::max(a, b)};
    if (currentRange < 0) {
        // The index is set before the range is added, so that AddHighlightRange recognises the
        // placeholder as the selection and does not merge it. The real ends are written just
        // below.
        currentRange = static_cast<int32_t>(highlightRanges.size());
        AddHighlightRange(CharRange{kUnset, kUnset});
    }
    if (!(highlightRanges[static_cast<size_t>(currentRange)] == r)) {
        highlightRanges[static_cast<size_t>(currentRange)] = r;
        InvalidateRect(childrenRect, DAMAGE_FULL);
    }
}

bool TextBox::OnHoverMove(WidgetWindow*) {
    UpdateFloater();
    return false;
}

void TextBox::UpdateFloater() {
    if (layoutMode == TEXT_WRAP || minVisibleChars < 0 || !interface) return;
    TextFloater* floater = interface->GetTextFloater();
    if (!floater) return;
    WidgetWindow* window = WidgetWindow::Current();
    Point pointer;
    get_pointer_position(pointer);
    bool cutOff = false;
    if ((hovered || !window || !window->hoveredBox) && point_in_rect(childrenRect, pointer)) {
        floater->SetOwner(this);
        cutOff = contentOrigin.x < childrenRect.left || contentOrigin.y < childrenRect.top ||
                 childrenRect.right - childrenRect.left < preferredContentSize.x ||
                 childrenRect.bottom - childrenRect.top < preferredContentSize.y ||
                 content->size.x < preferredContentSize.x || content->size.y < preferredContentSize.y;
    }
    // The floater is shared by the window, so a box that does not own it must not hide it. When
    // the pointer has left this box, cutOff is still false and the owner hides it below.
    if (floater->owner != this) return;
    const bool buttonHeld = window && (point_is_set(window->pressLeft) || point_is_set(window->pressMiddle) ||
                                       point_is_set(window->pressRight));
    if (!buttonHeld && cutOff) {
        const Point base = floater->parent ? floater->parent->contentOrigin : Point{};
        const Insets fi = floater->GetInsets();
        // Puts the floater's text exactly over the box's own text. With the text at x = 100, a
        // parent origin of 10 and a left inset of 4, the floater goes to 86.
        floater->SetPosition(Point{contentOrigin.x - base.x - fi.left, contentOrigin.y - base.y - fi.top});
        floater->SetFont(content->font);
        floater->SetCodepoints(codepoints);
        floater->SetVisible(true);
    } else {
        floater->SetVisible(false);
    }
}
