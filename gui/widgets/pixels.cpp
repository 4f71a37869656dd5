/*
 * Draws fills, frames, images and coverage masks by cutting the target rectangle to the clip and
 * the view once, then working row by row without further bounds checks. The fills, plain frames
 * and copies hand their rows to the row helpers, whose template flag V selects four-pixel vector
 * steps with a single-pixel tail, or single pixels alone; the public functions pass true and those
 * in scalar_pixels false. Straight colours are premultiplied before they reach a blending loop.
 * The fading frame and the coverage mask work out an alpha for each pixel and blend one pixel at a
 * time. No state is kept between calls.
 */
#include "gui/widgets/pixels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr float kInv255 = 0.003921569f;

// rect cut to the view's pixels (possibly empty).
Rect cut_to_view(const PixelView& v, Rect r) {
    // A rectangle that lies outside the view can come out with its edges crossed, so callers test
    // IsEmpty before they form a row pointer or a run length from the result.
    r.left = std::max<int64_t>(r.left, 0);
    r.top = std::max<int64_t>(r.top, 0);
    r.right = std::min(r.right, v.width);
    r.bottom = std::min(r.bottom, v.height);
    return r;
}

// The overlap of a and b by their edges (possibly empty).
Rect overlap(const Rect& a, const Rect& b) {
    // Rect's members are ordered left, right, top, bottom, so both horizontal edges come before
    // the vertical ones.
    return Rect{std::max(a.left, b.left), std::min(a.right, b.right), std::max(a.top, b.top),
                std::min(a.bottom, b.bottom)};
}

// Checks nothing: row and col must come from a rectangle already cut to the view. The per-pixel
// loops pass column 0 and index the row by the view's x.
uint32_t* row_at(const PixelView& v, int64_t row, int64_t col) { return v.pixels + row * v.width + col; }

// Eight 16-bit lanes of the four pixels' channels times the per-channel factors, shifted down 8,
// packed back and added to c as 32-bit words: blend_pixel on four pixels at once (each product
// is at most 255 x 256, so the 16-bit lanes hold it exactly).
inline __m128i blend4(__m128i p, __m128i c, __m128i invLo, __m128i invHi) {
    const __m128i zero = _mm_setzero_si128();
    // The low half holds pixels 0 and 1, the high half pixels 2 and 3, so invLo and invHi must
    // carry the factors in that order. After the shift each lane is at most 255, so the packing
    // never saturates.
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), invLo), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), invHi), 8);
    return _mm_add_epi32(c, _mm_packus_epi16(lo, hi));
}

template <bool V>
void row_fill(uint32_t* p, int64_t n, uint32_t colour) {
    // The vector loop leaves i at the first pixel it did not write and the single-pixel loop goes
    // on from there; with V false that loop does the whole run.
    int64_t i = 0;
    if constexpr (V) {
        const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
        for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), c);
    }
    for (; i < n; ++i) p[i] = colour;
}

// blend_pixel with the premultiplied colour pm, whose alpha gives inv = 256 - alpha.
template <bool V>
void row_blend(uint32_t* p, int64_t n, uint32_t pm) {
    int64_t i = 0;
    if constexpr (V) {
        const __m128i c = _mm_set1_epi32(static_cast<int>(pm));
        // An alpha of 255 gives the factor 1, which shifts every old channel down to 0 and leaves
        // exactly pm; an alpha of 0 gives 256, which keeps the old pixel. With alpha 128 an old
        // channel of 200 adds 200 x 128 >> 8 = 100.
        const __m128i inv = _mm_set1_epi16(static_cast<short>(256 - (pm >> 24)));
        for (; i + 4 <= n; i += 4) {
            auto* q = reinterpret_cast<__m128i*>(p + i);
            _mm_storeu_si128(q, blend4(_mm_loadu_si128(q), c, inv, inv));
        }
    }
    for (; i < n; ++i) blend_pixel(p + i, pm);
}

// Runs that overlap within 16 bytes take single pixels: a four-pixel load would read pixels
// that the copy has already written.
bool near_overlap(const uint32_t* d, const uint32_t* s) {
    // Both pointers advance by the same step, so the distance measured at the start holds for the
    // whole run. From 16 bytes upwards a block of four reads the same values as the single-pixel
    // loop would, which keeps both variants equal.
    const auto a = reinterpret_cast<uintptr_t>(d);
    const auto b = reinterpret_cast<uintptr_t>(s);
    return (a > b ? a - b : b - a) < 16;
}

template <bool V>
void row_copy(uint32_t* d, const uint32_t* s, int64_t n) {
    int64_t i = 0;
    if constexpr (V) {
        if (!near_overlap(d, s))
            for (; i + 4 <= n; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
    }
    for (; i < n; ++i) d[i] = s[i];
}

template <bool V>
void row_blend_image(uint32_t* d, const uint32_t* s, int64_t n) {
    int64_t i = 0;
    if constexpr (V) {
        if (!near_overlap(d, s)) {
            const __m128i k256 = _mm_set1_epi32(256);
            for (; i + 4 <= n; i += 4) {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                // Unlike row_blend, each source pixel brings its own alpha, so the factors are
                // worked out again for every block.
                const __m128i inv = _mm_sub_epi32(k256, _mm_srli_epi32(c, 24));
                // The factor, at most 256, is copied into both 16-bit halves of its pixel's word;
                // the unpacking below doubles that word, so that all four channels of a pixel meet
                // the same factor.
                const __m128i pair = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
                auto* q = reinterpret_cast<__m128i*>(d + i);
                _mm_storeu_si128(q, blend4(_mm_loadu_si128(q), c, _mm_unpacklo_epi32(pair, pair),
                                           _mm_unpackhi_epi32(pair, pair)));
            }
        }
    }
    for (; i < n; ++i) blend_pixel(d + i, s[i]);
}

// The colour premultiplied by its own alpha for the blended loops: premultiply with m = A + 1,
// carrying A itself as alpha, so that A = 255 writes the colour exactly and A = 0 nothing.
uint32_t blend_colour(uint32_t colour) { return premultiply(colour, colour >> 24); }

template <bool V>
void fill_area(const PixelView& view, Rect r, uint32_t colour, bool blended) {
    r = cut_to_view(view, r);
    if (r.IsEmpty()) return;
    const int64_t n = r.right - r.left;
    // The opaque fill stores the colour word as it is, so a colour with alpha 0 overwrites the
    // pixels here, while the blended fill returns early for it.
    if (!blended) {
        for (int64_t y = r.top; y < r.bottom; ++y) row_fill<V>(row_at(view, y, r.left), n, colour);
        return;
    }
    if ((colour >> 24) == 0) return;
    const uint32_t pm = blend_colour(colour);
    for (int64_t y = r.top; y < r.bottom; ++y) row_blend<V>(row_at(view, y, r.left), n, pm);
}

template <bool V>
void frame(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& w, uint32_t colour,
           bool blended) {
    // Here alpha 0 draws nothing in the opaque variant either, unlike in fill_area.
    if ((colour >> 24) == 0) return;
    if (w.left == 0 && w.right == 0 && w.top == 0 && w.bottom == 0) return;
    const Rect r = cut_to_view(view, overlap(clip, rect));
    if (r.IsEmpty()) return;
    const uint32_t value = blended ? blend_colour(colour) : colour;
    // Empty or crossed ranges are dropped here, so the band code below may pass a side that the
    // clip has cut away.
    auto run = [&](int64_t y, int64_t from, int64_t to) {
        if (from >= to) return;
        if (blended) row_blend<V>(row_at(view, y, from), to - from, value);
        else row_fill<V>(row_at(view, y, from), to - from, value);
    };
    // The inner edges come from the uncut rect, so a clip hides part of the frame without moving
    // its bands.
    const int64_t topEnd = rect.top + w.top;
    const int64_t bottomStart = rect.bottom - w.bottom;
    const int64_t leftEnd = std::min(r.right, rect.left + w.left);
    const int64_t rightStart = std::max(r.left, rect.right - w.right);
    for (int64_t y = r.top; y < r.bottom; ++y) {
        // Top and bottom bands take the whole width, corners included, and the side bands are
        // drawn only in the rows between. No pixel is blended twice, which would darken or thicken
        // a translucent frame at its corners.
        if (y < topEnd || y >= bottomStart) {
            run(y, r.left, r.right);
        } else if (leftEnd > r.left && rightStart < r.right && leftEnd >= rightStart) {
            run(y, r.left, r.right);  // the side bands meet: one run, each pixel once
        } else {
            run(y, r.left, leftEnd);
            run(y, rightStart, r.right);
        }
    }
}

template <bool V>
void blit(const PixelView& view, const Rect& clip, const uint32_t* image, Point size, Point pos, bool composite) {
    if (!image || size.x <= 0 || size.y <= 0) return;
    const Rect r = cut_to_view(view, overlap(clip, Rect{pos.x, pos.x + size.x, pos.y, pos.y + size.y}));
    if (r.IsEmpty()) return;
    const int64_t n = r.right - r.left;
    for (int64_t y = r.top; y < r.bottom; ++y) {
        uint32_t* d = row_at(view, y, r.left);
        // The source starts as far into the image as the cut moved the target: with pos.x = -3 and
        // a visible left edge of 0, each row starts at image column 3.
        const uint32_t* s = image + (y - pos.y) * size.x + (r.left - pos.x);
        if (composite) row_blend_image<V>(d, s, n);
        else row_copy<V>(d, s, n);
    }
}

}  // namespace

uint32_t blend_over(uint32_t lower, uint32_t upper) {
    const float au = static_cast<float>(upper >> 24) * kInv255;
    const float al = static_cast<float>(lower >> 24) * kInv255;
    // The lower colour counts only as far as the upper one lets it through. The weighted sum is
    // divided by the resulting alpha, because the result is straight ARGB again: 0x80FFFFFF over
    // 0xFF000000 gives 0xFF808080.
    const float d = (1.0f - au) * al;
    const float ao = au + d;
    // Both colours are fully transparent; this also keeps the division below from dividing by
    // zero.
    if (ao == 0.0f) return 0;
    const float scale = 1.0f / ao;
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float u = static_cast<float>((upper >> shift) & 0xFF);
        const float l = static_cast<float>((lower >> shift) & 0xFF);
        const auto c = static_cast<uint32_t>((u * au + l * d) * scale + 0.5f);
        result |= (c & 0xFF) << shift;
    }
    const auto a = static_cast<uint32_t>(ao * 255.0f + 0.5f);
    return result | (a << 24);
}

void fill_rect(const PixelView& v, int64_t l, int64_t r, int64_t t, int64_t b, uint32_t c) {
    fill_area<true>(v, Rect{l, r, t, b}, c, false);
}
void fill_rect_blended(const PixelView& v, int64_t l, int64_t r, int64_t t, int64_t b, uint32_t c) {
    fill_area<true>(v, Rect{l, r, t, b}, c, true);
}
void fill_rect_clipped(const PixelView& v, const Rect& clip, const Rect& rect, uint32_t c) {
    fill_area<true>(v, overlap(clip, rect), c, false);
}
void fill_rect_blended_clipped(const PixelView& v, const Rect& clip, const Rect& rect, uint32_t c) {
    fill_area<true>(v, overlap(clip, rect), c, true);
}
void fill_frame(const PixelView& v, const Rect& clip, const Rect& rect, const Insets& w, uint32_t c) {
    frame<true>(v, clip, rect, w, c, false);
}
void fill_frame_blended(const PixelView& v, const Rect& clip, const Rect& rect, const Insets& w, uint32_t c) {
    frame<true>(v, clip, rect, w, c, true);
}
void blit_opaque(const PixelView& v, const Rect& clip, const uint32_t* image, Point size, Point pos) {
    blit<true>(v, clip, image, size, pos, false);
}
void blit_premultiplied(const PixelView& v, const Rect& clip, const uint32_t* image, Point size, Point pos) {
    blit<true>(v, clip, image, size, pos, true);
}

void fill_frame_fading(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& w, uint32_t colour) {
    if ((colour >> 24) == 0) return;
    if (w.left == 0 && w.right == 0 && w.top == 0 && w.bottom == 0) return;
    const Rect r = cut_to_view(view, overlap(clip, rect));
    if (r.IsEmpty()) return;
    // The edges of the inner area, which stays untouched. They come from the uncut rect, so
    // clipping does not change the gradient.
    const int64_t li = rect.left + w.left;
    const int64_t ri = rect.right - w.right;
    const int64_t ti = rect.top + w.top;
    const int64_t bi = rect.bottom - w.bottom;
    const float strength = static_cast<float>(colour >> 24) * kInv255;
    for (int64_t y = r.top; y < r.bottom; ++y) {
        // With a top width of 4 the rows get 1, 0.75, 0.5 and 0.25 from the outside in. The bottom
        // band counts from its inner edge and gets 0, 0.25, 0.5 and 0.75, so its outermost row
        // stays below full strength.
        const float g = (w.top > 0 && y < ti) ? static_cast<float>(ti - y) / static_cast<float>(w.top) : 0.0f;
        float rowCoverage;
        if (y >= bi && w.bottom > 0) {
            const float hb = static_cast<float>(y - bi) / static_cast<float>(w.bottom);
            rowCoverage = std::max(hb, g);
        } else {
            rowCoverage = std::max(g, 0.0f);
        }
        const bool between = y >= ti && y < bi;
        if (between) rowCoverage = 0.0f;
        uint32_t* p = row_at(view, y, 0);
        for (int64_t x = r.left; x < r.right; ++x) {
            if (between && x >= li && x < ri) continue;
            const float k = (w.left > 0 && x < li) ? static_cast<float>(li - x) / static_cast<float>(w.left) : 0.0f;
            const float f = (w.right > 0 && x >= ri) ? static_cast<float>(x - ri) / static_cast<float>(w.right) : 0.0f;
            // Where bands cross, the strongest one counts rather than their sum, so a corner is
            // blended once and does not exceed the colour's own alpha.
            float cover = std::max(std::max(k, rowCoverage), f) * strength;
            cover = cover > 1.0f ? 1.0f : (cover > 0.0f ? cover : 0.0f);
            const uint32_t n = static_cast<uint32_t>(cover * 255.0f) & 0xFF;
            // An n of 0 premultiplies to the word 0, and blending that leaves the pixel unchanged,
            // so no test is needed.
            blend_pixel(p + x, premultiply(colour, n));
        }
    }
}

void draw_coverage(const PixelView& view, const Rect& clip, const float* coverage, Point size, Point pos,
                   uint32_t colour) {
    if (!coverage || size.x <= 0 || size.y <= 0) return;
    const Rect r = cut_to_view(view, overlap(clip, Rect{pos.x, pos.x + size.x, pos.y, pos.y + size.y}));
    if (r.IsEmpty()) return;
    const float strength = static_cast<float>(colour >> 24) * kInv255;
    const uint32_t rgb = colour & 0xFFFFFFu;
    for (int64_t y = r.top; y < r.bottom; ++y) {
        uint32_t* p = row_at(view, y, 0);
        // The mask row is indexed by x - pos.x, so columns cut off on the left are skipped in the
        // mask as well.
        const float* m = coverage + (y - pos.y) * size.x;
        for (int64_t x = r.left; x < r.right; ++x) {
            float v = strength * m[x - pos.x];
            // Brings mask values outside 0..1 into range before the conversion to an integer; a
            // NaN fails both comparisons and becomes 0.
            v = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
            // The fraction is cut off, not rounded: an opaque colour at coverage 0.5 gives 127.
            const auto c = static_cast<uint32_t>(v * 255.0f);
            if (c != 0) blend_pixel(p + x, premultiply(rgb, c));
        }
    }
}

namespace scalar_pixels {
// These share the cutting and band logic with the public functions, and only the row loops differ.
// A change to a vector loop has to keep its results equal to the single-pixel tail.
void fill_rect(const PixelView& v, int64_t l, int64_t r, int64_t t, int64_t b, uint32_t c) {
    fill_area<false>(v, Rect{l, r, t, b}, c, false);
}
void fill_rect_blended(const PixelView& v, int64_t l, int64_t r, int64_t t, int64_t b, uint32_t c) {
    fill_area<false>(v, Rect{l, r, t, b}, c, true);
}
void fill_frame(const PixelView& v, const Rect& clip, const Rect& rect, const Insets& w, uint32_t c) {
    frame<false>(v, clip, rect, w, c, false);
}
void fill_frame_blended(const PixelView& v, const Rect& clip, const Rect& rect, const Insets& w, uint32_t c) {
    frame<false>(v, clip, rect, w, c, true);
}
void blit_opaque(const PixelView& v, const Rect& clip, const uint32_t* image, Point size, Point pos) {
    blit<false>(v, clip, image, size, pos, false);
}
void blit_premultiplied(const PixelView& v, const Rect& clip, const uint32_t* image, Point size, Point pos) {
    blit<false>(v, clip, image, size, pos, true);
}
}  // namespace scalar_pixels
