/*
 * Computes the lookup tables of a DisplayColourTables from formulas: a logarithmic level table,
 * colour ramps of 256 entries in three variants, ramps with a top byte, and line weights. The
 * plain ramps come first, because the dark variants are halved from them, and the ramps with a top
 * byte copy the finished spectrum ramp. Allocation and filling go together in
 * new_display_colour_tables, which ends the process when memory runs out, so its callers get a
 * filled table.
 */
#include "gui/widgets/display_colour_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
constexpr uint32_t red_of(uint32_t c) { return (c >> 16) & 255u; }
constexpr uint32_t green_of(uint32_t c) { return (c >> 8) & 255u; }
constexpr uint32_t blue_of(uint32_t c) { return c & 255u; }

// trunc(x) & 255 (truncation toward zero, then the low byte).
uint32_t low_byte(double x) { return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(x))) & 255u; }
// trunc(x) limited to 0..255.
uint32_t clamped_byte(double x) {
    // Limits where low_byte wraps: 314.9 becomes 255 here, but 58 there.
    const double t = std::trunc(x);
    return t <= 0 ? 0u : t >= 255 ? 255u : static_cast<uint32_t>(t);
}

// The shared curve of the level ramps: its three components for entry j.
struct CurveA {
    double t, o, m;
};
// The two pieces meet halfway, where both give 175, 75 and 225, so the ramp has no jump between
// entries 127 and 128. Changing a constant in one piece means adjusting the other.
CurveA curve_a(int j) {
    if (j <= 127) {
        const double u = 2.0 * j / 255.0;
        return {225.0 - 50.0 * u, 90.0 - 15.0 * u, 50.0 + 175.0 * std::sin(kPi * u / 2.0)};
    }
    const double v = 2.0 * j / 255.0 - 1.0;
    return {175.0 + 100.0 * (std::sin(kPi * (1.0 - v) / 2.0) - 1.0), 75.0 + 50.0 * v, 225.0 + 25.0 * v};
}
uint32_t curve_a_colour(int j) {
    const CurveA c = curve_a(j);
    constexpr double f = 0.9090909;
    // Entry 0 has t = 225, o = 90 and m = 50, which gives red 61, green 220 and blue 97. The
    // largest component stays below 256 after scaling, so low_byte does not wrap.
    return rgb(low_byte(c.m * f + 16.0), low_byte(c.t * f + 16.0), low_byte(c.o * f + 16.0));
}

void build_plain_ramps(uint32_t (&ramps)[kDisplayRampCount][3][256]) {
    for (int j = 0; j < 256; ++j) {
        const CurveA c = curve_a(j);
        const uint32_t M = low_byte((c.t + c.m) * 0.45454544 + 16.0);
        // The sum t + m stays below 404, which keeps N under 247 and M lower still; a larger
        // factor could wrap in low_byte.
        const uint32_t N = low_byte((c.t + c.m) * 0.5714286 + 16.0);
        // The factor takes entry 255 to a quarter turn, so S rises from 0 to 1 over the ramp.
        const double S = std::sin(j * 0.0061599859);
        const uint32_t u = static_cast<uint32_t>(j);
        const uint32_t a11 = curve_a_colour(j);
        // Flat at the curve's first colour for the lower half, then the whole curve at double
        // speed: entry 128 reads 0, entry 255 reads 254.
        const uint32_t a4 = j < 128 ? curve_a_colour(0) : curve_a_colour(2 * (j - 128));
        // Switches every 16 entries, giving the ramps that use it alternating bands.
        const bool bit4 = (u & 16u) != 0;
        auto set = [&](int ramp, uint32_t colour) { ramps[ramp][RAMP_PLAIN][j] = colour; };
        set(0, rgb(48, 32, 32));
        set(1, rgb(255, 32, 32));
        set(2, rgb(128 + u / 2, 192 + u / 4, u / 2));
        set(3, rgb(u / 2, 128 + u / 2, 192 + u / 4));
        set(4, a4);
        set(5, rgb(128, 128, 128));
        set(6, rgb(N, N / 3, 0));
        set(7, rgb(M, M, blue_of(a11)));
        set(8, rgb(61, low_byte(227.27272 * S + 16.0), 247));
        set(9, rgb(0, N, 0));
        set(10, rgb(N, N / 4, N / 4));
        set(11, a11);
        set(12, rgb(128 + u / 16, 64 + u / 8, u / 4));
        set(13, rgb(240, 240 - u / 2, 192));
        set(14, rgb(128 + u / 16, 64 + u / 8, u / 4));
        set(15, rgb(M, M, 0));
        set(16, rgb(M, 0, 0));
        set(17, rgb(u / 2, u, u / 2));
        set(18, rgb(N, N / 4, N / 4));
        set(19, a11);
        set(20, rgb(192 + u / 8, 255 - u / 4, 0));
        set(21, rgb(64, 64, 64));
        set(22, rgb(255, 255, 32));
        set(23, rgb(255, bit4 ? 64 : 192, 32));
        set(24, rgb(64, 64, 64));
        set(25, j < 62 ? rgb(240, static_cast<uint32_t>(240 - 5 * std::max(30 - j, 0)), 0) : rgb(0, 240, 0));
        set(27, rgb(32, 32, 32));
        set(28, rgb(green_of(a4), green_of(a4), blue_of(a4)));
        set(29, 0);
        set(30, rgb(0, 0, 255));
        set(31, rgb(255, 255, u));
        set(32, bit4 ? rgb(255, 64, 32) : rgb(255, 255, u));
        set(33, rgb(0, N / 2, 0));
        set(34, rgb(M, 0, 0));

        // The spectrum ramp (all three variants).
        const double Q = std::max(j - 100, 0) * 0.66796875 - std::max(j - 160, 0) * 1.953125;
        // Red climbs from entry 100 to 50 at entry 160, then falls; from entry 192 on Q is
        // negative and red is 0.
        const uint32_t rr = Q >= 0 ? clamped_byte(Q * 1.231884 + 0.75) : 0u;
        const uint32_t gg = clamped_byte(std::max(j - 20, 0) * 0.91015625 * 1.231884 + 0.75);
        // Reaches 255 at entry 207 and stays there, so the clamp matters.
        const uint32_t bb = clamped_byte(j * 1.231884 + 0.75);
        ramps[26][RAMP_PLAIN][j] = rgb(rr, gg, bb);
        ramps[26][RAMP_DARK][j] = rgb(bb, 0, 0);
        // The comparisons keep the unsigned differences from wrapping below 0. Entry 160 has red
        // 50, green 157 and blue 197, which gives 147, 20 and 0.
        ramps[26][RAMP_BACKGROUND][j] = rgb(bb > rr ? bb - rr : 0, (bb > gg ? bb - gg : 0) / 2, 0);
    }
}

uint32_t background_of(int ramp) {
    switch (ramp) {
        case 5: case 7: case 8: case 12: case 14: case 15: case 17: case 18: return rgb(192, 192, 192);
        case 21: return rgb(240, 240, 240);
        case 24: return rgb(0, 240, 0);
        default: return rgb(64, 64, 64);
    }
}

void build_variants(uint32_t (&ramps)[kDisplayRampCount][3][256]) {
    for (int ramp = 0; ramp < kDisplayRampCount; ++ramp) {
        // All three variants of this ramp were set along with the plain ones; the general rule
        // would overwrite them.
        if (ramp == 26) continue;
        for (int j = 0; j < 256; ++j) {
            // Halves the three channels in one shift; the mask drops the bit that each channel
            // pushes into its neighbour. 0xFF2020 shifts to 0x7F9010 and is masked to 0x7F1010.
            ramps[ramp][RAMP_DARK][j] = (ramps[ramp][RAMP_PLAIN][j] >> 1) & 0x7F7F7Fu;
            ramps[ramp][RAMP_BACKGROUND][j] = background_of(ramp);
        }
    }
    // These exceptions must follow the general loop, which would otherwise replace them.
    for (int j = 0; j < 256; ++j) {
        ramps[20][RAMP_DARK][j] = rgb(255, 64, 64);
        ramps[20][RAMP_BACKGROUND][j] = rgb(128, 128, 128);
        // A blue - grey - red scale.
        const uint32_t u = static_cast<uint32_t>(j);
        if (j < 128) {
            // Rises from 0 at entry 0 to 190 at entry 127, next to the grey of 192; the other half
            // falls from 189 at entry 129 to 0 at entry 255.
            const uint32_t x = u + u / 2;
            ramps[27][RAMP_DARK][j] = rgb(x, x, 255);
        } else if (j == 128) {
            ramps[27][RAMP_DARK][j] = rgb(192, 192, 192);
        } else {
            const uint32_t y = (255 - u) + (255 - u) / 2;
            ramps[27][RAMP_DARK][j] = rgb(255, y, y);
        }
        ramps[27][RAMP_BACKGROUND][j] = 0;
        ramps[29][RAMP_PLAIN][j] = 0;
        ramps[29][RAMP_DARK][j] = rgb(255, 128, 0);
        ramps[29][RAMP_BACKGROUND][j] = rgb(128, 255, 0);
    }
}

void build_alpha_ramps(DisplayColourTables& t) {
    for (int j = 0; j < 256; ++j) {
        const uint32_t u = static_cast<uint32_t>(j);
        t.alphaRamps[0][j] = t.ramps[26][RAMP_PLAIN][j] | 0xFF000000u;
        t.alphaRamps[1][j] = t.ramps[26][RAMP_DARK][j] | 0xFF000000u;
        t.alphaRamps[2][j] = rgb(0, std::min(u, 128u), 0);
        // The top byte lags one behind the index: entries 0 and 1 both get 0, and entry 255 gets
        // 254.
        t.alphaRamps[3][j] = t.ramps[26][RAMP_PLAIN][j] | (static_cast<uint32_t>(std::max(j - 1, 0)) << 24);
        t.alphaRamps[4][j] = t.ramps[26][RAMP_DARK][j] | (u << 24);
        t.alphaRamps[5][j] = t.ramps[26][RAMP_BACKGROUND][j];
    }
}

void build_line_weights(uint8_t (&rows)[8][32]) {
    // Each row stands for an offset of k eighths, split into the shares near and e.
    for (int k = 0; k < 8; ++k) {
        const double e = k / 8.0;
        const double far = std::max(e, 1.0 - e);
        auto w = [far](double s) {
            const double root = std::sqrt(s * far);
            // The product of the two roots is (s x far) to the power 0.75.
            return root * std::sqrt(root);
        };
        // Caps at 207: row 0 starts with 224 and stores 207, while row 4 splits evenly and stores
        // 188 at both 0 and 2.
        auto weight = [](double v) { return static_cast<uint8_t>(std::min<uint32_t>(low_byte(v), 207u)); };
        const double R = 224.0 / w(1.0), K = 224.0 / w(0.875), L = 224.0 / w(0.75), Mp = 224.0 / w(0.625),
                     H = 112.0 / w(0.5);
        uint8_t* b = rows[k];
        const double near = 1.0 - e;
        const double v[20] = {R * near,          0.0,               R * e,            0.0,
                              0.875 * K * near,  0.125 * K * near,  0.875 * K * e,    0.125 * K * e,
                              0.75 * L * near,   0.25 * L * near,   0.75 * L * e,     0.25 * L * e,
                              0.625 * Mp * near, 0.375 * Mp * near, 0.625 * Mp * e,   0.375 * Mp * e,
                              H * near,          H * near,          H * e,            H * e};
        for (int i = 0; i < 20; ++i) b[i] = weight(v[i]);
        // The steeper half mirrors the shallower one.
        const int mirror[12] = {13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6};
        // Reads entries 4 to 15, so it has to run after the loop that fills the first 20.
        for (int i = 0; i < 12; ++i) b[20 + i] = b[mirror[i]];
    }
}

}  // namespace

void build_display_colour_tables(DisplayColourTables& t) {
    t.reserved = 0;
    t.spare.clear();
    for (int n = 0; n < 128; ++n) {
        const double x = n / 128.0;
        // The floor matters for n = 0 alone, where it replaces the logarithm of 0 and gives about
        // -1.78; n = 64 gives about -0.134.
        t.levels[n] = static_cast<float>((2.0 / 9.0) * std::log10(std::max(x * x, 1e-8)));
    }
    t.levelPairInt = 0;
    t.levelPairFloat = 0.0015021069f;
    build_plain_ramps(t.ramps);
    build_variants(t.ramps);
    build_alpha_ramps(t);
    build_line_weights(t.lineWeights);
}

DisplayColourTables* new_display_colour_tables() {
    DisplayColourTables* t = new (std::nothrow) DisplayColourTables;
    if (t == nullptr) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", 114560);
        std::exit(1);
    }
    build_display_colour_tables(*t);
    return t;
}

void delete_display_colour_tables(DisplayColourTables* tables) {
    // Null is accepted and does nothing.
    if (!tables) return;
    tables->spare.clear();
    tables->spare.shrink_to_fit();
    delete tables;
}
