/*
 * Does the edge arithmetic of half-open rectangles and decodes UTF-8 into code-point vectors. The
 * combining operations deal with empty rectangles first, since the edges of an empty one may hold
 * any values. Decoding from a std::string ends in the pointer-and-length overload, which rewrites
 * the target in place and reports whether it changed.
 */
#include "gui/widgets/geometry.h"

#include <algorithm>
#include <cstring>

bool Rect::Contains(const Rect& o) const {
    if (o.IsEmpty()) return true;
    return left <= o.left && o.right <= right && top <= o.top && o.bottom <= bottom;
}

bool Rect::Intersects(const Rect& o) const {
    if (o.IsEmpty()) return false;
    // The comparisons are strict, so rectangles that only share an edge, such as columns 0 to 10
    // and 10 to 20, do not intersect.
    return left < o.right && right > o.left && top < o.bottom && bottom > o.top;
}

void Rect::Unite(const Rect& o) {
    if (IsEmpty()) {
        *this = o;
        return;
    }
    if (o.IsEmpty()) return;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

void Rect::Intersect(const Rect& o) {
    if (IsEmpty()) return;
    if (!Intersects(o)) {
        *this = Rect{};
        return;
    }
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::min(right, o.right);
    bottom = std::min(bottom, o.bottom);
}

bool Rect::TryUnite(const Rect& o) {
    if (o.IsEmpty()) return true;
    if (IsEmpty()) {
        *this = o;
        return true;
    }
    if (!(o.right > left && o.left < right && o.top < bottom && o.bottom > top)) return false;
    const bool hIn = o.left >= left && o.right <= right;
    const bool hCover = o.left <= left && o.right >= right;
    const bool vIn = o.top >= top && o.bottom <= bottom;
    const bool vCover = o.top <= top && o.bottom >= bottom;
    // What passes is one rectangle inside the other, or both having the same extent on one axis.
    // Given 0 to 10 on both axes, adding columns 5 to 20 works for rows 0 to 10 but not for rows 0
    // to 5, where the bounding box would cover a corner that neither has.
    if (!(hIn || vCover) || !(vIn || hCover)) return false;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return true;
}

Rect Rect::Offset(const Rect& r, Point by) { return Rect{r.left + by.x, r.right + by.x, r.top + by.y, r.bottom + by.y}; }

bool point_in_rect(const Rect& r, Point p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

bool assign_utf8_codepoints(CodePoints& text, const char* bytes, size_t maxBytes, bool newlineToSpace) {
    const size_t n = bytes ? strnlen(bytes, maxBytes) : 0;
    if (text.capacity() < n) text.reserve(n);
    const size_t old = text.size();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    // The most code points the remaining bytes can still give. It starts at one per byte and drops
    // for each byte that completes none: for C3 A9 it goes from 2 to 1, and the loop ends after
    // one code point, 0xE9.
    size_t limit = n;
    size_t j = 0;
    size_t pos = 0;
    uint32_t acc = 0;
    // The number of continuation bytes still due after the next one, which also sets the shift. E2
    // 82 AC starts with 0x2000 and pending 1, adds 0x80, then 0x2C, giving 0x20AC.
    int pending = 0;
    bool changed = false;
    // Every byte either completes a code point (j grows) or lowers limit, so this reads exactly
    // the n bytes.
    while (j < limit) {
        const uint32_t b = in[pos++];
        if (b >= 0xF0) {
            acc += (b & 0x07) << 18;
            pending = 2;
            --limit;
        } else if (b >= 0xE0) {
            acc += (b & 0x0F) << 12;
            pending = 1;
            --limit;
        } else if (b >= 0xC0) {
            acc += (b & 0x1F) << 6;
            pending = 0;
            --limit;
        } else {
            acc += (b >= 0x80 ? (b & 0x3F) : b) << (6 * pending);
            if (pending > 0) {
                --pending;
                --limit;
                continue;
            }
            uint32_t cp = acc;
            if (cp == 10 && newlineToSpace) cp = 32;
            if (j < old) {
                if (text[j] != cp) {
                    text[j] = cp;
                    changed = true;
                }
            } else {
                text.push_back(cp);
                changed = true;
            }
            acc = 0;
            ++j;
        }
    }
    // The new text is shorter, so cutting the tail is a change even if every code point before it
    // matched.
    if (j < old) {
        text.resize(j);
        return true;
    }
    return changed;
}

bool assign_utf8_codepoints(CodePoints& text, const std::string& bytes, bool newlineToSpace) {
    // A zero byte inside the string ends the text here too, since the length is taken with
    // strnlen.
    return assign_utf8_codepoints(text, bytes.data(), bytes.size(), newlineToSpace);
}

CodePoints make_codepoints(const std::string& bytes) {
    CodePoints text;
    assign_utf8_codepoints(text, bytes, false);
    return text;
}
