/*
 * Carries the window's 32-bit pixels to the X server. Changes of size and colour depth go to the
 * base class first or last as needed, and both end by copying the new measures into the X image,
 * so image and pixels agree when Present runs. At depths below 24 Present packs the pixels into a
 * 16-bit copy and sends that; from 24 up it sends the pixels themselves.
 */
#include "window/x11/draw_buffer_x11.h"

#include <X11/Xutil.h>
#include <emmintrin.h>

#include "window/x11/kz_window.h"

// Eight pixels per round, the rest one by one: n = 19 takes two rounds and three single pixels.
// Depth 15 packs 5-5-5; other values of depth pack 5-6-5.
void convert_pixels_16(const uint32_t* in, uint16_t* out, int64_t n, int depth) {
    int64_t i = 0;
    const __m128i blueMask = _mm_set1_epi32(0x1F);
    if (depth == 15) {
        const __m128i greenMask = _mm_set1_epi32(0x03E0), redMask = _mm_set1_epi32(0x7C00);
        for (; i + 8 <= n; i += 8) {
            __m128i r[2];
            for (int k = 0; k < 2; ++k) {
                const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4 * k));
                r[k] = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 9), redMask),
                                                 _mm_and_si128(_mm_srli_epi32(p, 6), greenMask)),
                                    _mm_and_si128(_mm_srli_epi32(p, 3), blueMask));
            }
            // The values fit in 15 bits: the signed pack keeps them.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(r[0], r[1]));
        }
        for (; i < n; ++i) out[i] = to_rgb555(in[i]);
        return;
    }
    const __m128i greenMask = _mm_set1_epi32(0x07E0), redMask = _mm_set1_epi32(0xF800);
    // The signed pack clamps at 0x7FFF, so full red, 0xF800, would come out wrong. Less 0x8000 it
    // is 0x7800, which passes, and the 16-bit addition brings 0xF800 back.
    const __m128i bias = _mm_set1_epi32(0x8000);
    const __m128i unbias = _mm_set1_epi16(static_cast<short>(0x8000));
    for (; i + 8 <= n; i += 8) {
        __m128i r[2];
        for (int k = 0; k < 2; ++k) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4 * k));
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 8), redMask),
                                                        _mm_and_si128(_mm_srli_epi32(p, 5), greenMask)),
                                           _mm_and_si128(_mm_srli_epi32(p, 3), blueMask));
            // 16-bit values through the signed pack: shifted down by 0x8000 and back.
            r[k] = _mm_sub_epi32(v, bias);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(_mm_packs_epi32(r[0], r[1]), unbias));
    }
    for (; i < n; ++i) out[i] = to_rgb565(in[i]);
}

DrawBuffer::~DrawBuffer() {
    if (image) {
        // XDestroyImage frees the data along with the image, but that memory belongs to the pixel
        // containers.
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
    }
}

void DrawBuffer::UpdateImageGeometry() {
    if (!image) return;
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    // Rows are packed without padding: 101 pixels take 202 bytes at depth 16 and 404 at depth 24.
    image->bytes_per_line = static_cast<int>(colourDepth <= 16 ? width * 2 : width * 4);
}

void DrawBuffer::Resize(Point size) {
    DrawBufferBase::Resize(size);
    if (colourDepth < 24 && shadow16.size() < pixels.size()) shadow16.resize(pixels.size());
    UpdateImageGeometry();
}

void DrawBuffer::SetColorDepth(int32_t depth) {
    // Compared before the base call, while colourDepth still holds the old depth; the geometry
    // follows that call because it reads the new one.
    if (depth != colourDepth) {
        shadow16.clear();
        shadow16.shrink_to_fit();
        if (depth < 24) shadow16.assign(pixels.size(), 0);
    }
    DrawBufferBase::SetColorDepth(depth);
    UpdateImageGeometry();
}

void DrawBuffer::CreateImage(Display* display, Visual* visual, int depth) {
    // Created without data as 1 by 1; the real size is filled in next.
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, 1, 1, depth <= 16 ? 16 : 32, 0);
    UpdateImageGeometry();
}

void DrawBuffer::Present(Display* display, Drawable target, GC gc) {
    if (!image || width <= 0 || height <= 0) return;
    if (colourDepth >= 24) {
        // Set at each call, since a resize may have moved the storage.
        image->data = reinterpret_cast<char*>(pixels.data());
    } else {
        if (shadow16.size() < pixels.size()) shadow16.resize(pixels.size());
        convert_pixels_16(pixels.data(), shadow16.data(), static_cast<int64_t>(pixels.size()), colourDepth);
        image->data = reinterpret_cast<char*>(shadow16.data());
    }
    XPutImage(display, target, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
}
