// Colour arithmetic and the pixel loops: exact values where the arithmetic fixes them, an
// independent "over" for blended fills, and the vector loops against the single-pixel loops and
// against a per-pixel definition of what each operation covers.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "gui/widgets/pixels.h"

namespace {

TEST(ColourTest, BlendOverTable) {
    struct Case {
        uint32_t lower, upper, expected;
    } cases[] = {
        {0xFF000000, 0x80FFFFFF, 0xFF808080},  // au = 128/255: each channel 128, alpha 255
        {0xFF123456, 0x00ABCDEF, 0xFF123456},  // a transparent upper leaves the opaque lower
        {0x00123456, 0x00ABCDEF, 0x00000000},  // nothing at all
        {0xFF123456, 0xFFABCDEF, 0xFFABCDEF},  // an opaque upper replaces
        {0x00123456, 0x80ABCDEF, 0x80ABCDEF},  // over nothing: the upper as it is
    };
    for (const Case& c : cases) EXPECT_EQ(blend_over(c.lower, c.upper), c.expected) << std::hex << c.lower;
}

TEST(ColourTest, PremultiplyAndBlendPixel) {
    EXPECT_EQ(premultiply(0xFFFFFF, 255), 0xFFFFFFFFu);
    EXPECT_EQ(premultiply(0xFFFFFF, 0), 0x00000000u);
    EXPECT_EQ(premultiply(0xFF8040, 128), 0x80804020u);
    // An opaque premultiplied colour replaces the pixel; a transparent one leaves it.
    uint32_t p = 0x12345678;
    blend_pixel(&p, 0xFFABCDEF);
    EXPECT_EQ(p, 0xFFABCDEFu);
    blend_pixel(&p, 0x00000000);
    EXPECT_EQ(p, 0xFFABCDEFu);
}

// The blended fill's weights (A + 1)/256 and (256 - A)/256 exceed A/255 and (255 - A)/255 by at
// most 255 x 255 / 65280 < 1 in sum over one channel, and its two truncations lose less than 2:
// the result lies within (exact - 2, exact + 1), so within one of the truncated exact "over".
TEST(ColourTest, BlendedFillAgreesWithAnIndependentOver) {
    std::mt19937 rng(7);
    constexpr int kCount = 4096;
    std::vector<uint32_t> dst(kCount);
    for (int round = 0; round < 64; ++round) {
        uint32_t colour = rng();
        if (round == 0) colour |= 0xFF000000u;
        if (round == 1) colour &= 0x00FFFFFFu;
        for (uint32_t& d : dst) d = rng();
        const std::vector<uint32_t> before = dst;
        fill_rect_blended(PixelView{dst.data(), kCount, 1}, 0, kCount, 0, 1, colour);
        const uint32_t a = colour >> 24;
        for (int i = 0; i < kCount; ++i) {
            if (a == 255) {
                ASSERT_EQ(dst[i], colour);
                continue;
            }
            if (a == 0) {
                ASSERT_EQ(dst[i], before[i]);
                continue;
            }
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = static_cast<int>((before[i] >> shift) & 0xFF);
                const int s = shift == 24 ? 255 : static_cast<int>((colour >> shift) & 0xFF);
                const int exact = (s * static_cast<int>(a) + d * (255 - static_cast<int>(a))) / 255;
                const int got = static_cast<int>((dst[i] >> shift) & 0xFF);
                ASSERT_LE(std::abs(got - exact), 1) << "colour " << std::hex << colour << " over " << before[i];
            }
        }
    }
}

TEST(FrameTest, PlainFrameWritesTheBorderOnly) {
    std::vector<uint32_t> px(16, 0x11111111);
    const PixelView v{px.data(), 4, 4};
    const Rect all{0, 4, 0, 4};
    fill_frame(v, all, all, Insets{1, 1, 1, 1}, 0xFF0000FF);
    int written = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool border = x == 0 || x == 3 || y == 0 || y == 3;
            EXPECT_EQ(px[y * 4 + x], border ? 0xFF0000FFu : 0x11111111u) << x << "," << y;
            written += border;
        }
    EXPECT_EQ(written, 12);
    // Alpha 0 or no width: nothing.
    std::vector<uint32_t> untouched(16, 0x22222222);
    fill_frame(PixelView{untouched.data(), 4, 4}, all, all, Insets{1, 1, 1, 1}, 0x00FFFFFF);
    fill_frame_blended(PixelView{untouched.data(), 4, 4}, all, all, Insets{}, 0xFFFFFFFF);
    fill_frame_fading(PixelView{untouched.data(), 4, 4}, all, all, Insets{}, 0xFFFFFFFF);
    EXPECT_EQ(untouched, std::vector<uint32_t>(16, 0x22222222));
}

TEST(FrameTest, FadingFrameCoverage) {
    // Widths 2 on a 6 x 6 rectangle in white over black: coverage N of each pixel (255 full,
    // 127 half, 0 none; the four inner pixels are skipped). Top and left fade from full
    // strength outside, bottom and right rise from 0 inside to half outside.
    const int n[6][6] = {
        {255, 255, 255, 255, 255, 255}, {255, 127, 127, 127, 127, 127}, {255, 127, -1, -1, 0, 127},
        {255, 127, -1, -1, 0, 127},     {255, 127, 0, 0, 0, 127},         {255, 127, 127, 127, 127, 127},
    };
    std::vector<uint32_t> px(36, 0xFF000000);
    const Rect all{0, 6, 0, 6};
    fill_frame_fading(PixelView{px.data(), 6, 6}, all, all, Insets{2, 2, 2, 2}, 0xFFFFFFFF);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            uint32_t expected = 0xFF000000;
            if (n[y][x] >= 0) blend_pixel(&expected, premultiply(0xFFFFFFFF, static_cast<uint32_t>(n[y][x])));
            EXPECT_EQ(px[y * 6 + x], expected) << x << "," << y;
        }
    // A half-strength colour halves the coverage: the outermost top row gets 127.
    std::vector<uint32_t> half(36, 0xFF000000);
    fill_frame_fading(PixelView{half.data(), 6, 6}, all, all, Insets{0, 0, 2, 0}, 0x80FFFFFF);
    uint32_t expected = 0xFF000000;
    blend_pixel(&expected, premultiply(0xFFFFFF, static_cast<uint32_t>(128 * 0.003921569f * 255.0f)));
    EXPECT_EQ(half[0], expected);
}

// ---- The vector loops against the single-pixel loops and a per-pixel definition ----

constexpr uint32_t kGuard = 0xDEADBEEF;
constexpr int kGuardWords = 61;  // not a multiple of four: the rows start unaligned

struct Canvas {
    Canvas(int w, int h, std::mt19937& rng) : width(w), height(h), storage(kGuardWords * 2 + w * h, kGuard) {
        for (int i = 0; i < w * h; ++i) storage[kGuardWords + i] = rng();
    }
    PixelView View() { return PixelView{storage.data() + kGuardWords, width, height}; }
    uint32_t& At(int x, int y) { return storage[kGuardWords + y * width + x]; }
    bool GuardsIntact() const {
        for (int i = 0; i < kGuardWords; ++i)
            if (storage[i] != kGuard || storage[storage.size() - 1 - i] != kGuard) return false;
        return true;
    }
    int width, height;
    std::vector<uint32_t> storage;
};

Rect random_rect(std::mt19937& rng, int w, int h) {
    auto coord = [&rng](int extent) { return static_cast<int64_t>(rng() % (extent + 12)) - 6; };
    return Rect{coord(w), coord(w), coord(h), coord(h)};  // may be empty, inverted or outside
}

bool in(const Rect& r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

// Whether a pixel inside the frame's rectangle lies in one of its bands.
bool in_band(const Rect& r, const Insets& w, int x, int y) {
    return y < r.top + w.top || y >= r.bottom - w.bottom || x < r.left + w.left || x >= r.right - w.right;
}

// Runs op with the vector and with the single-pixel loop on two copies of one canvas and checks
// both against the definition: a pixel takes expect(x, y, old) where covers(x, y) holds and keeps
// its value elsewhere; nothing outside the buffer is written.
void check_loop(const char* what, Canvas& canvas, const std::function<void(const PixelView&)>& vectorOp,
                const std::function<void(const PixelView&)>& scalarOp, const std::function<bool(int, int)>& covers,
                const std::function<uint32_t(int, int, uint32_t)>& expect) {
    Canvas vec = canvas;
    Canvas one = canvas;
    vectorOp(vec.View());
    scalarOp(one.View());
    ASSERT_TRUE(vec.GuardsIntact()) << what << ": the vector loop wrote outside the buffer";
    ASSERT_TRUE(one.GuardsIntact()) << what << ": the single-pixel loop wrote outside the buffer";
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            const uint32_t old = canvas.At(x, y);
            const uint32_t want = covers(x, y) ? expect(x, y, old) : old;
            ASSERT_EQ(vec.At(x, y), one.At(x, y)) << what << " at " << x << "," << y << " width " << canvas.width;
            ASSERT_EQ(one.At(x, y), want) << what << " at " << x << "," << y << " width " << canvas.width;
        }
}

uint32_t blended(uint32_t old, uint32_t colour) {
    blend_pixel(&old, premultiply(colour, colour >> 24));
    return old;
}

TEST(PixelLoopTest, VectorLoopsEqualSinglePixelLoopsUnderRandomClips) {
    std::mt19937 rng(2024);
    for (int width = 1; width <= 67; ++width) {
        for (int trial = 0; trial < 12; ++trial) {
            const int height = 1 + static_cast<int>(rng() % 6);
            Canvas canvas(width, height, rng);
            const Rect clip = random_rect(rng, width, height);
            const Rect rect = random_rect(rng, width, height);
            const Rect both{std::max(clip.left, rect.left), std::min(clip.right, rect.right),
                            std::max(clip.top, rect.top), std::min(clip.bottom, rect.bottom)};
            uint32_t colour = rng();
            if (trial == 0) colour |= 0xFF000000u;
            if (trial == 1) colour &= 0x00FFFFFFu;
            const Insets widths{static_cast<int64_t>(rng() % 4), static_cast<int64_t>(rng() % 4),
                                static_cast<int64_t>(rng() % 4), static_cast<int64_t>(rng() % 4)};
            const bool frameDraws = (colour >> 24) != 0 && !(widths == Insets{});

            check_loop(
                "fill", canvas, [&](const PixelView& v) { fill_rect(v, rect.left, rect.right, rect.top, rect.bottom, colour); },
                [&](const PixelView& v) { scalar_pixels::fill_rect(v, rect.left, rect.right, rect.top, rect.bottom, colour); },
                [&](int x, int y) { return in(rect, x, y); }, [&](int, int, uint32_t) { return colour; });
            check_loop(
                "blended fill", canvas,
                [&](const PixelView& v) { fill_rect_blended(v, rect.left, rect.right, rect.top, rect.bottom, colour); },
                [&](const PixelView& v) {
                    scalar_pixels::fill_rect_blended(v, rect.left, rect.right, rect.top, rect.bottom, colour);
                },
                [&](int x, int y) { return in(rect, x, y); }, [&](int, int, uint32_t old) { return blended(old, colour); });
            check_loop(
                "frame", canvas, [&](const PixelView& v) { fill_frame(v, clip, rect, widths, colour); },
                [&](const PixelView& v) { scalar_pixels::fill_frame(v, clip, rect, widths, colour); },
                [&](int x, int y) { return frameDraws && in(both, x, y) && in_band(rect, widths, x, y); },
                [&](int, int, uint32_t) { return colour; });
            check_loop(
                "blended frame", canvas, [&](const PixelView& v) { fill_frame_blended(v, clip, rect, widths, colour); },
                [&](const PixelView& v) { scalar_pixels::fill_frame_blended(v, clip, rect, widths, colour); },
                [&](int x, int y) { return frameDraws && in(both, x, y) && in_band(rect, widths, x, y); },
                [&](int, int, uint32_t old) { return blended(old, colour); });

            // An image of its own size at a random place, partly outside the clip and the buffer.
            const Point isize{1 + static_cast<int64_t>(rng() % (width + 4)), 1 + static_cast<int64_t>(rng() % 7)};
            const Point ipos{static_cast<int64_t>(rng() % (width + 8)) - 6, static_cast<int64_t>(rng() % 10) - 4};
            std::vector<uint32_t> image(static_cast<size_t>(isize.x * isize.y));
            for (uint32_t& p : image) p = rng();
            std::vector<uint32_t> premultiplied(image.size());
            for (size_t i = 0; i < image.size(); ++i) premultiplied[i] = premultiply(image[i], image[i] >> 24);
            const Rect irect{ipos.x, ipos.x + isize.x, ipos.y, ipos.y + isize.y};
            auto source = [&](const std::vector<uint32_t>& img, int x, int y) {
                return img[static_cast<size_t>((y - ipos.y) * isize.x + (x - ipos.x))];
            };
            check_loop(
                "opaque copy", canvas, [&](const PixelView& v) { blit_opaque(v, clip, image.data(), isize, ipos); },
                [&](const PixelView& v) { scalar_pixels::blit_opaque(v, clip, image.data(), isize, ipos); },
                [&](int x, int y) { return in(clip, x, y) && in(irect, x, y); },
                [&](int x, int y, uint32_t) { return source(image, x, y); });
            check_loop(
                "premultiplied copy", canvas,
                [&](const PixelView& v) { blit_premultiplied(v, clip, premultiplied.data(), isize, ipos); },
                [&](const PixelView& v) { scalar_pixels::blit_premultiplied(v, clip, premultiplied.data(), isize, ipos); },
                [&](int x, int y) { return in(clip, x, y) && in(irect, x, y); },
                [&](int x, int y, uint32_t old) {
                    blend_pixel(&old, source(premultiplied, x, y));
                    return old;
                });
        }
    }
}

}  // namespace
