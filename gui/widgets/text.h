#pragma once
// Drawable contents of boxes: Content, the texts (TextBase, Text) and icons (Icon) drawn from
// the interface's font faces, with the text layout that text boxes build on (shaping with
// kerning, word wrap between given segments, elision with "..."); ContentBox, the box that owns
// one content and draws it in its content colour; IconBox, the box that shows one icon glyph.
#include <cstdint>
#include <vector>

#include "gui/widgets/box.h"
#include "gui/widgets/geometry.h"

class FontFace;
class IDrawBufferBase;
class GuiMetrics;

class Content {
public:
    virtual ~Content() = default;
    virtual void Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) = 0;
    virtual void SetSize(Point s) { size = s; }
    // Renderers: whether they have data to show.
    virtual bool IsReady() { return true; }

    Point size;
};

class TextBase : public Content {
public:
    explicit TextBase(FontFace* f) : font(f) {}
    // Leaves the font's text list.
    ~TextBase() override;
    // Recomputes the size from the font.
    virtual void Measure() = 0;
    // Leaves the old font's lists (text and owner box), joins the new one's (which measures the
    // text and tells the box).
    void SetFont(FontFace* newFont, Box* owner);
    int64_t GetTextHeight() const;
    int64_t GetEllipsisWidth() const;

    FontFace* font;
};

// One laid-out glyph: the pen position after it on its line and the top of its line.
struct GlyphRecord {
    uint32_t codePoint = 0;
    int64_t x = 0;
    int64_t y = 0;
};

// The state of one layout pass.
struct TextLayoutCursor {
    int32_t previous = -1;  // previous code point on the line, -1 at a line start
    int32_t count = 0;      // code points placed so far
    int64_t x = 0;
    int64_t y = 0;
    int64_t widest = 0;     // widest finished line
    bool changed = false;   // a placed code point differed from the stored record
    bool measureOnly = false;
    FontFace* font = nullptr;
};

constexpr uint32_t BULLET_CODE_POINT = 0x2022;

class Text : public TextBase {
public:
    // Places the code points (storing), sizes the text and joins the font's text list.
    // reserve >= 0 is stored, and records are allocated ahead when it is positive.
    Text(FontFace* font, const CodePoints& text, int32_t reserve);
    ~Text() override = default;

    void Measure() override;
    void Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) override;

    TextLayoutCursor MakeCursor(bool measureOnly) const {
        TextLayoutCursor c;
        c.measureOnly = measureOnly;
        c.font = font;
        return c;
    }
    void PlaceGlyph(uint32_t codePoint, TextLayoutCursor& cursor);
    // The first count code points (bullets when masked).
    void Shape(const CodePoints& text, TextLayoutCursor& cursor, size_t count);
    // Word wrap into maximum.x: the pieces between and around the ranges wrapped in turn.
    void LayoutSegments(const CodePoints& text, TextLayoutCursor& cursor, Point maximum,
                        const std::vector<Point32>& ranges);
    // Elision into maximum, keeping the first keep code points whatever their width.
    void LayoutElided(const CodePoints& text, TextLayoutCursor& cursor, Point maximum, int32_t keep);
    // Sizes the text from the cursor and cuts the records beyond it; whether the layout changed.
    bool FinishLayout(const TextLayoutCursor& cursor);
    Point GetRunSize(const TextLayoutCursor& cursor) const;
    // Raises the reserve (and the records' capacity) to count; returns the reserve.
    int32_t ReserveGlyphs(int32_t count);

    bool masked = false;
    std::vector<GlyphRecord> records;
    int32_t reserve = -1;

private:
    void WrapSegment(const CodePoints& text, size_t begin, size_t end, TextLayoutCursor& cursor, int64_t maxWidth);
    uint32_t Shown(uint32_t c) const { return masked ? BULLET_CODE_POINT : c; }
};

// The ellipsis "...".
const CodePoints& ellipsis_text();

// An icon specification: the font variant in the low 32 bits, the code point in the high 32.
constexpr int64_t make_icon_spec(int32_t fontVariant, int32_t codePoint) {
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(codePoint)) << 32 |
                                static_cast<uint32_t>(fontVariant));
}

class Icon : public TextBase {
public:
    // The font from the metrics' table at the specification's index, the glyph fetched once.
    Icon(GuiMetrics* metrics, int64_t iconCode);
    void Measure() override;
    // The glyph's coverage with its top-left corner at position (no bearing, no baseline).
    void Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) override;

    int32_t codePoint;
};

// Draws a glyph's coverage at position, inside the clip narrowed to the glyph's area.
struct Glyph;
void draw_glyph(IDrawBufferBase* buffer, const Glyph* glyph, Point position, uint32_t colour);

// The content-drawing members that every box owning one Content shares.
class ContentBoxBase : public Box {
public:
    bool UpdateContentRect(bool tellParent) override;
    bool HasSurface() override;
    void LayoutChildren() override;
    void UpdateContentColour(bool damage) override;
    bool IsEmpty() override { return false; }
    void DrawContent(IDrawBufferBase* buffer) override;

    virtual Content* GetContent() const = 0;

    uint8_t contentAlpha = 255;  // 255: the colour style's alpha
    uint32_t contentColour = 0;
};

// A box that owns one content of class C (deleted with the box).
template <class C>
class ContentBox : public ContentBoxBase {
public:
    ~ContentBox() override { delete content; }
    Content* GetContent() const override { return content; }

    C* content = nullptr;
};

class IconBox : public ContentBox<Icon> {
public:
    IconBox(GuiMetrics* metrics, int64_t iconCode, bool keepSquare);
    ~IconBox() override;

    void ArrangeChildren(bool) override {}
    Point GetMinContentSize() override { return content->size; }
    Point GetPreferredContentSize() override { return content->size; }
    void OnTextChanged() override { RequestRelayout(); }
    Point ApplySize(Point proposed, bool relayout) override;

    bool keepSquare;
};
