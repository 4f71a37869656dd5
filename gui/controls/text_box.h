#pragma once
// TextBox: the widget that shows a piece of text; every label, caption, value read-out and entry
// field is one or derives from one. It owns one Text, lays it out in one of five modes (fixed,
// word-wrapped, single line, elided with "..." asking for the natural or only the minimum size),
// draws highlighted character ranges behind it, reserves buffer room for a declared number of
// characters (so read-outs refreshed every frame do not allocate), and shows the window's text
// floater over it while the pointer rests on it and its text is cut off.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/widgets/control_functions.h"
#include "gui/widgets/text.h"

class InterfaceBase;
class TextFloater;
class Theme;
struct VisualSources;

enum TextLayoutMode : int32_t {
    TEXT_FIXED = 0,
    TEXT_WRAP = 1,
    TEXT_SINGLE_LINE = 2,
    TEXT_ELIDE = 3,
    TEXT_ELIDE_SHRINK = 4,
};

// A half-open range of character indexes; (-1000, -1000) is unset.
using CharRange = Point32;

struct TextUnits {
    std::vector<CharRange> wrapUnits;  // pieces that word wrap keeps together
    std::vector<CharRange> wordRuns;   // runs of one character class (word-wise caret moves)
    int64_t widestUnit = 0;
};

class TextBox : public ContentBox<Text> {
public:
    TextBox(VisualSources* sources, int fontVariant, const CodePoints& text, TextLayoutMode mode, bool hideWhenEmpty,
            int32_t minVisibleChars, int32_t reservedChars);
    ~TextBox() override;

    // ---- Box ----
    void OnMoved() override { UpdateFloater(); }
    void OnTextChanged() override;
    Point ApplySize(Point proposed, bool relayout) override;
    bool ComputeHidden() override;
    void ArrangeChildren(bool relayout) override;
    bool CountVisibleChildren() override;
    void MeasureChildren() override;
    Point GetMinContentSize() override { return minContentSize; }
    Point GetPreferredContentSize() override { return preferredContentSize; }
    Point QueryPreferredContentSize(Point) override {
        return layoutMode == TEXT_ELIDE_SHRINK ? minContentSize : preferredContentSize;
    }
    void LayoutChildren() override { InvalidateRect(childrenRect, DAMAGE_FULL); }
    void DrawContent(IDrawBufferBase* buffer) override;

    // ---- own virtual operations ----
    virtual void ShapeText();
    virtual Point GetTextOrigin() { return contentOrigin; }
    virtual bool SetReservedChars(int32_t count);
    virtual void ReserveCapacity();
    virtual void DrawOverlay(IDrawBufferBase*) {}
    virtual void UpdateCaretView() {}
    virtual bool IsEditing() { return false; }
    virtual void AfterSetText() {}

    // At most 8192 bytes of UTF-8; whether the text changed (nothing is redone when not).
    bool SetText(const char* utf8, bool newlineToSpace);
    bool SetText(const std::string& utf8, bool newlineToSpace) { return SetText(utf8.c_str(), newlineToSpace); }
    bool SetCodepoints(const CodePoints& text);
    // Moves the text and the box to another face's lists; callers set the text again after it.
    void SetFont(FontFace* face);
    void AddHighlightRange(CharRange range);
    void ClearHighlightRanges();
    void SetSelection(int32_t a, int32_t b);
    void UpdateFloater();
    bool OnHoverMove(WidgetWindow* window);

    void Tokenise();
    void MeasureNatural();

    InterfaceBase* interface;
    Theme* theme;
    TextLayoutMode layoutMode;
    bool hideWhenEmpty;
    Point minContentSize;
    Point preferredContentSize;
    Point naturalSize;
    CodePoints codepoints;
    bool wasEmpty = true;
    int32_t minVisibleChars;
    int32_t reservedChars;
    TextUnits* units = nullptr;
    ControlFunctionW<TextBox>* floaterHandler = nullptr;
    // The floater while it serves this box (it clears this when it moves on or goes).
    TextFloater* servedFloater = nullptr;
    int32_t currentRange = -1;
    std::vector<CharRange> highlightRanges;

private:
    bool LayoutLocked() { return IsEditing() || !highlightRanges.empty(); }
    void DrawHighlights(IDrawBufferBase* buffer);
    Point RunSizeOfFirst(int32_t count);
};
