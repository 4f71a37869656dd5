#pragma once
// Colour arithmetic and the pixel loops behind every drawing operation: opaque and blended
// fills, plain, blended and fading frames, opaque and premultiplied copies of images and glyph
// coverage masks. Pixels are 32-bit 0xAARRGGBB words; colours passed in are straight ARGB,
// blit_premultiplied's images and premultiply's results premultiplied. The display renderers use
// the same loops on pixel arrays of their own.
//
// Every loop writes only inside the view's pixels, the clip and (for copies) the image, whatever
// rectangles its caller passes. The fill, frame and copy loops take four pixels at a time with
// 128-bit vector operations and finish each run with single pixels; scalar_pixels holds the
// same operations with single pixels only, with results equal bit for bit.
#include <cstdint>

#include "gui/widgets/geometry.h"

// A pixel array: width x height words, row after row; the row stride is the width.
struct PixelView {
    uint32_t* pixels = nullptr;
    int64_t width = 0;
    int64_t height = 0;
};

// upper composited over lower (straight ARGB), in single precision.
uint32_t blend_over(uint32_t lower, uint32_t upper);
// The premultiplied colour c composited over the pixel.
inline void blend_pixel(uint32_t* p, uint32_t c) {
    const uint32_t inv = 256 - (c >> 24);
    const uint32_t v = *p;
    *p = c + (((v & 0xFF00FFu) * inv >> 8) & 0xFF00FFu) +
         static_cast<uint32_t>(((static_cast<uint64_t>(v & 0xFF00FF00u) * inv) >> 8) & 0xFF00FF00u);
}
// The RGB of colour premultiplied by alpha (0..255), with that alpha.
inline uint32_t premultiply(uint32_t colour, uint32_t alpha) {
    const uint32_t m = alpha + 1;
    return ((((colour & 0xFF00u) * m) >> 8) & 0xFF00u) | ((((colour & 0xFF00FFu) * m) >> 8) & 0xFF00FFu) |
           (alpha << 24);
}

// Columns left..right-1 of rows top..bottom-1 (cut to the view).
void fill_rect(const PixelView& view, int64_t left, int64_t right, int64_t top, int64_t bottom, uint32_t colour);
void fill_rect_blended(const PixelView& view, int64_t left, int64_t right, int64_t top, int64_t bottom,
                       uint32_t colour);
// The same on rect cut to clip.
void fill_rect_clipped(const PixelView& view, const Rect& clip, const Rect& rect, uint32_t colour);
void fill_rect_blended_clipped(const PixelView& view, const Rect& clip, const Rect& rect, uint32_t colour);
// Frames of the given side widths inside rect, cut to clip: opaque, blended, and fading (full
// strength at the outer edge of the top and left sides, falling inwards; rising outwards on
// the bottom and right sides).
void fill_frame(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& widths, uint32_t colour);
void fill_frame_blended(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& widths,
                        uint32_t colour);
void fill_frame_fading(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& widths,
                       uint32_t colour);
// Copies an image of size (its stride is its width) with its top-left corner at position, cut to
// clip: opaque (alpha byte included) or composited (premultiplied image).
void blit_opaque(const PixelView& view, const Rect& clip, const uint32_t* image, Point size, Point position);
void blit_premultiplied(const PixelView& view, const Rect& clip, const uint32_t* image, Point size, Point position);
// Blends colour through a mask of size floats (0..1, row after row) at position, cut to clip.
void draw_coverage(const PixelView& view, const Rect& clip, const float* coverage, Point size, Point position,
                   uint32_t colour);

namespace scalar_pixels {
void fill_rect(const PixelView& view, int64_t left, int64_t right, int64_t top, int64_t bottom, uint32_t colour);
void fill_rect_blended(const PixelView& view, int64_t left, int64_t right, int64_t top, int64_t bottom,
                       uint32_t colour);
void fill_frame(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& widths, uint32_t colour);
void fill_frame_blended(const PixelView& view, const Rect& clip, const Rect& rect, const Insets& widths,
                        uint32_t colour);
void blit_opaque(const PixelView& view, const Rect& clip, const uint32_t* image, Point size, Point position);
void blit_premultiplied(const PixelView& view, const Rect& clip, const uint32_t* image, Point size, Point position);
}  // namespace scalar_pixels
