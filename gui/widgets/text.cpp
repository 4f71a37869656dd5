/*
 * Shapes code points into records with pen positions, measures and draws them, and shows texts or
 * icons in boxes. Layout runs on a TextLayoutCursor: Shape, WrapSegment and LayoutElided feed
 * PlaceGlyph, which compares each glyph with the record already there, and FinishLayout then
 * stores the size, trims surplus records and reports whether anything changed. Copies of the
 * cursor marked measureOnly try a placement without touching the records. Texts and icon boxes
 * register with their font and leave it when they are destroyed.
 */
#include "gui/widgets/text.h"

#include <algorithm>
#include <stdexcept>

#include "gui/widgets/colour_style.h"
#include "gui/widgets/draw_buffer.h"
#include "gui/widgets/font_face.h"
#include "gui/widgets/gui_metrics.h"

namespace {

const CodePoints kEllipsis{46, 46, 46};

bool is_blank(uint32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

const CodePoints& ellipsis_text() { return kEllipsis; }

// ---- TextBase ----

TextBase::~TextBase() {
    if (font) font->RemoveText(this);
}

void TextBase::SetFont(FontFace* newFont, Box* owner) {
    // The new font must not be null, and an unchanged font returns before the owner is looked at,
    // so this call cannot add an owner to the font already in use.
    if (newFont == font) return;
    if (font) {
        font->RemoveText(this);
        if (owner) font->RemoveListener(owner);
    }
    font = newFont;
    font->AddText(this);
    if (owner) font->AddListener(owner);
}

int64_t TextBase::GetTextHeight() const { return font->textHeight; }
int64_t TextBase::GetEllipsisWidth() const { return font->ellipsisWidth; }

void draw_glyph(IDrawBufferBase* buffer, const Glyph* g, Point at, uint32_t colour) {
    const GlyphBitmap& bm = g->bitmap;
    if (bm.coverage.empty()) return;
    const Rect area{at.x, at.x + bm.width, at.y, at.y + bm.rows};
    // IntersectClip hands back the former clip, which is restored below even when the glyph lies
    // wholly outside.
    const Rect saved = buffer->IntersectClip(area);
    if (!buffer->GetClip().IsEmpty()) buffer->DrawCoverage(bm.coverage.data(), Point{bm.width, bm.rows}, at, colour);
    buffer->SetClip(saved);
}

// ---- Text ----

Text::Text(FontFace* f, const CodePoints& text, int32_t r) : TextBase(f) {
    if (r >= 0) {
        reserve = r;
        if (r > 0) records.reserve(static_cast<size_t>(r));
    }
    TextLayoutCursor c = MakeCursor(false);
    Shape(text, c, text.size());
    size = text.empty() ? Point{0, font->textHeight} : GetRunSize(c);
    font->AddText(this);
}

// Walks the existing records with the current font. Line breaks put in by wrapping are records too
// and stay where they were; nothing is wrapped anew.
void Text::Measure() {
    int64_t x = 0, y = 0, widest = 0;
    int32_t previous = -1;
    for (GlyphRecord& r : records) {
        if (r.codePoint == 10) {
            widest = std::max(widest, x);
            x = 0;
            y += font->lineHeight;
            previous = -1;
            r.x = 0;
        } else {
            const Glyph* g = font->GetGlyph(static_cast<int32_t>(r.codePoint));
            if (previous >= 0) x += g->GetKerning(previous);
            x += g->advance;
            previous = static_cast<int32_t>(r.codePoint);
            // The stored x is the pen after the glyph, not its left edge: advances 8 and 6 with
            // kerning -1 give 8 and 13.
            r.x = x;
        }
        r.y = y;
    }
    // The last line counts with textHeight, the ones before it with lineHeight: three lines at 16
    // and 20 give 56.
    size = Point{std::max(widest, x), y + font->textHeight};
}

void Text::Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) {
    if ((colour >> 24) == 0) return;
    int64_t pen = 0, top = 0;
    int32_t previous = -1;
    for (const GlyphRecord& r : records) {
        uint32_t c = r.codePoint;
        if (masked) {
            // Kerning and advance below are then the bullet's, not those of the character it
            // stands for.
            c = BULLET_CODE_POINT;
        } else if (c == 10) {
            top += font->lineHeight;
            pen = 0;
            previous = -1;
            continue;
        }
        const Glyph* g = font->GetGlyph(static_cast<int32_t>(c));
        if (previous >= 0) pen += g->GetKerning(previous);
        // The bitmap hangs from the baseline: with baselineOffset 12 and a bitmap top of 9 it
        // starts 3 pixels below the top of the line.
        draw_glyph(buffer, g,
                   Point{position.x + pen + g->bitmap.left, position.y + top + font->baselineOffset - g->bitmap.top},
                   colour);
        pen += g->advance;
        previous = static_cast<int32_t>(c);
    }
}

// Places one code point at the cursor and reuses what an earlier layout left. Going from "abc" to
// "abd" keeps the records of a and b, cuts the list at index 2 and appends d; from there on each
// glyph counts as changed. With measureOnly the cursor moves in the same way but the records stay
// as they are.
void Text::PlaceGlyph(uint32_t c, TextLayoutCursor& cur) {
    const size_t i = static_cast<size_t>(cur.count);
    const bool changed = !(i < records.size() && records[i].codePoint == c);
    if (changed && !cur.measureOnly && i < records.size()) records.resize(i);
    if (c == 10) {
        cur.widest = std::max(cur.widest, cur.x);
        cur.x = 0;
        cur.previous = -1;
        cur.y += cur.font->lineHeight;
    } else {
        const Glyph* g = cur.font->GetGlyph(static_cast<int32_t>(c));
        if (cur.previous >= 0) cur.x += g->GetKerning(cur.previous);
        cur.x += g->advance;
        cur.previous = static_cast<int32_t>(c);
    }
    ++cur.count;
    if (changed && !cur.measureOnly) records.push_back(GlyphRecord{c, c == 10 ? 0 : cur.x, cur.y});
    cur.changed = cur.changed || changed;
}

void Text::Shape(const CodePoints& text, TextLayoutCursor& cur, size_t count) {
    count = std::min(count, text.size());
    for (size_t i = 0; i < count; ++i) PlaceGlyph(Shown(text[i]), cur);
}

void Text::WrapSegment(const CodePoints& text, size_t begin, size_t end, TextLayoutCursor& cur, int64_t maxWidth) {
    // An empty piece (before the first range, between touching ones, after the last) places
    // nothing, and so never breaks a line: a text ending on a full line gets no empty line.
    if (begin == end) return;
    for (;;) {
        TextLayoutCursor probe = cur;
        probe.measureOnly = true;
        for (size_t i = begin; i < end; ++i) PlaceGlyph(Shown(text[i]), probe);
        // A piece at the start of a line is placed even when it is too wide, since another break
        // would not help and the loop would never end. Otherwise, with a maximum of 100, a piece
        // of 40 at x 70 would reach 110, so a break goes in and the next round places it at 0.
        if (cur.x == 0 || (probe.x <= maxWidth && probe.widest <= maxWidth)) {
            for (size_t i = begin; i < end; ++i) PlaceGlyph(text[i], cur);
            return;
        }
        PlaceGlyph(10, cur);
        if (begin < end && is_blank(text[begin])) return;  // a blank piece is dropped at the wrap
    }
}

// The text between ranges is laid out as pieces of its own: ranges 0 to 5 and 6 to 11 give the
// pieces 0-5, 5-6 and 6-11. Ranges must ascend without overlapping; ends outside the text are
// limited to it. Only the width of maximum is used.
void Text::LayoutSegments(const CodePoints& text, TextLayoutCursor& cur, Point maximum,
                          const std::vector<Point32>& ranges) {
    size_t at = 0;
    for (const Point32& r : ranges) {
        const size_t s = std::min(static_cast<size_t>(std::max(r.x, 0)), text.size());
        const size_t e = std::min(static_cast<size_t>(std::max(r.y, 0)), text.size());
        if (s > at) WrapSegment(text, at, s, cur, maximum.x);
        if (e > s) WrapSegment(text, s, e, cur, maximum.x);
        at = std::max(at, e);
    }
    WrapSegment(text, at, text.size(), cur, maximum.x);
}

void Text::LayoutElided(const CodePoints& text, TextLayoutCursor& cur, Point maximum, int32_t keep) {
    // Room for the ellipsis is held back from the start: with a maximum of 100 and an ellipsis of
    // 12, glyphs may reach 88.
    const int64_t available = maximum.x - font->ellipsisWidth;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const uint32_t c = Shown(text[i]);
        // The first keep code points are placed without a check, even if they do not fit. Later
        // ones are tried on a copy first, so the glyph that fails leaves no trace in the cursor or
        // the records.
        if (static_cast<int64_t>(i) >= keep) {
            TextLayoutCursor probe = cur;
            probe.measureOnly = true;
            PlaceGlyph(c, probe);
            if (probe.y + font->textHeight > maximum.y || std::max(probe.x, probe.widest) > available) break;
        }
        PlaceGlyph(c, cur);
    }
    // The loop ran to the end, so nothing was left out and no ellipsis is due.
    if (i == text.size()) return;
    for (uint32_t dot : kEllipsis) PlaceGlyph(dot, cur);
}

bool Text::FinishLayout(const TextLayoutCursor& cur) {
    size = GetRunSize(cur);
    bool cut = false;
    // When "abc" becomes "ab" no placed glyph differs, so the surplus record is the only sign of a
    // change and has to be reported separately.
    if (records.size() > static_cast<size_t>(cur.count)) {
        records.resize(static_cast<size_t>(cur.count));
        cut = true;
    }
    return cut || cur.changed;
}

Point Text::GetRunSize(const TextLayoutCursor& cur) const {
    // The last line has not been folded into widest, which happens only at a line break, so its x
    // is compared here.
    return Point{std::max(cur.x, cur.widest), cur.y + font->textHeight};
}

int32_t Text::ReserveGlyphs(int32_t count) {
    if (count < 0) throw std::length_error("Text::ReserveGlyphs");
    // The reserve only grows; a smaller count returns the larger reserve already held.
    if (count > reserve) {
        reserve = count;
        records.reserve(static_cast<size_t>(count));
    }
    return reserve;
}

// ---- Icon ----

Icon::Icon(GuiMetrics* metrics, int64_t iconCode)
    : TextBase(metrics->Font(static_cast<int32_t>(iconCode & 0xFFFFFFFF))),
      codePoint(static_cast<int32_t>(static_cast<uint64_t>(iconCode) >> 32)) {
    // The icon code packs two numbers: the low 32 bits choose the font, the high 32 bits are the
    // code point. 0x0000004100000002 means font 2, code point 0x41.
    font->GetGlyph(codePoint);
    font->AddText(this);
}

void Icon::Measure() {
    const Glyph* g = font->GetGlyph(codePoint);
    // The size is that of the bitmap alone, without advance or bearings, and Draw accordingly puts
    // the bitmap's top left corner right at the position.
    size = Point{g->bitmap.width, g->bitmap.rows};
}

void Icon::Draw(IDrawBufferBase* buffer, Point position, uint32_t colour) {
    if ((colour >> 24) == 0) return;
    draw_glyph(buffer, font->GetGlyph(codePoint), position, colour);
}

// ---- ContentBoxBase ----

bool ContentBoxBase::UpdateContentRect(bool tellParent) {
    const Rect old = childrenRect;
    childrenRect = clipRect;
    const bool changed = !(childrenRect == old);
    if (changed && tellParent && parent) parent->UpdateContentRect(true);
    return changed;
}

bool ContentBoxBase::HasSurface() {
    if (!LacksSurface()) return true;
    // The cheap tests come first, so the content is not asked for when nothing of it could show.
    if (contentAlpha == 0 || clipRect.IsEmpty()) return false;
    Content* c = GetContent();
    return c && c->IsReady();
}

void ContentBoxBase::LayoutChildren() { InvalidateRect(childrenRect, DAMAGE_FULL); }

void ContentBoxBase::UpdateContentColour(bool damage) {
    uint32_t c = colourStyle ? resolve_state_colour(colourStyle->content, stateBits) : 0;
    // The box's alpha replaces the style's instead of scaling it: 0xFF336699 with alpha 128
    // becomes 0x80336699. At 255 the style's own alpha stays.
    if (contentAlpha != 255) c = (c & 0x00FFFFFFu) | (static_cast<uint32_t>(contentAlpha) << 24);
    if (c == contentColour) return;
    contentColour = c;
    if (damage) InvalidateRect(childrenRect, DAMAGE_FULL);
}

void ContentBoxBase::DrawContent(IDrawBufferBase* buffer) {
    // A box whose content is not made (a meter kind without a renderer) draws nothing.
    Content* c = GetContent();
    if (!c) return;
    const Rect saved = buffer->IntersectClip(childrenRect);
    if (!buffer->GetClip().IsEmpty()) c->Draw(buffer, contentOrigin, contentColour);
    buffer->SetClip(saved);
}

// ---- IconBox ----

IconBox::IconBox(GuiMetrics* metrics, int64_t iconCode, bool square) : keepSquare(square) {
    SetStretch(3, 3);
    content = new Icon(metrics, iconCode);
    content->font->AddListener(this);
}

IconBox::~IconBox() {
    // The font is reached through the content, so the box must leave the font's listeners before
    // the content is deleted.
    content->font->RemoveListener(this);
    delete content;
    content = nullptr;
}

Point IconBox::ApplySize(Point proposed, bool relayout) {
    if (hidden) return proposed;
    if (keepSquare && (layoutLevel == 2 || !(proposed == allocatedSize))) {
        if (SetSize(proposed, relayout)) {
            const int64_t h = size.y;
            // The width follows the height, plus one when height and icon width differ in parity,
            // so that the space left over is even: height 20 and icon width 15 give 21, which
            // leaves 3 pixels on either side.
            const int64_t w = ((h ^ content->size.x) & 1) ? h + 1 : h;
            SetFixedSize(Point{w, fixedSize.y});
        }
    }
    return Box::ApplySize(proposed, relayout);
}
