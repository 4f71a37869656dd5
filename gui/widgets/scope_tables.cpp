/*
 * Holds the sample arrays and lookup tables that the scope renderers share through one draw
 * buffer. A renderer acquires the scratch, fetches the array pointers through the accessors and
 * releases it after the render; the range arrays are reset column by column, and the tables are
 * filled by the ColourTables constructor. Growing an array frees the old block first, so a pointer
 * fetched before an acquire or a reset may dangle afterwards and has to be fetched again.
 */
#include "gui/widgets/scope_tables.h"

#include <algorithm>
#include <cmath>

#include "gui/widgets/draw_buffer.h"
#include "platform/aligned.h"

namespace {

// Reallocates one array when it holds fewer than n floats; the capacity records only what an
// allocation gave.
bool grow_floats(float*& array, int32_t& capacity, int32_t n, int32_t wanted) {
    // The pointer test matters for n = 0: after a failure the capacity is 0 too, and the size test
    // alone would report success with no array.
    if (n <= capacity && array) return true;
    aligned_free(array);
    array = static_cast<float*>(aligned_alloc_or_report_large(size_t(wanted) * sizeof(float), 64));
    capacity = array ? wanted : 0;
    return array != nullptr;
}

int32_t ramp_base(double x) {
    if (x < 0.0) return 0;
    // Truncates after adding 0.75: x = 100 gives 123.94 and so 123; from 207 up the result stays
    // at 255.
    return std::clamp(static_cast<int32_t>(x * 1.231884 + 0.75), 0, 255);
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

}  // namespace

ScopeScratch::~ScopeScratch() {
    aligned_free(first);
    aligned_free(second);
}

ColourTables::ColourTables() {
    for (int k = 0; k < 128; ++k) {
        const double f = double(k) / 128.0;
        // Squaring f doubles the logarithm, so the factor is 20 / 90; k = 64 gives -0.1338. The
        // floor keeps log10 away from 0 and is reached only at k = 0.
        levelTable[k] = float(0.22222222 * std::log10(std::max(f * f, 1e-8)));
    }
    levelTable[128] = 0.0f;
    levelTable[129] = 0.0015021069f;
    FillInitialRamps();
    for (int fy = 0; fy < 8; ++fy) {
        for (int fx = 0; fx < 8; ++fx) {
            const double wx[2] = {1.0 - fx / 8.0, fx / 8.0};
            const double wy[2] = {1.0 - fy / 8.0, fy / 8.0};
            // Dividing by the 0.75 power of the largest weight product lifts the spread-out
            // stamps: at fx = fy = 4 each pixel gets 56 / 0.3536 = 158 instead of 56. At 0, 0 the
            // first pixel's 224 is cut to 207 and the others are 0.
            const double norm = std::pow(std::max(wx[0], wx[1]) * std::max(wy[0], wy[1]), 0.75);
            for (int j = 0; j < 4; ++j) {
                const double v = wx[j & 1] * wy[j >> 1] * 224.0 / norm;
                dotStamps[fx + 8 * fy][j] = static_cast<uint8_t>(std::min(static_cast<int>(v), 207));
            }
        }
    }
}

ColourTables::~ColourTables() {
    aligned_free(points);
    aligned_free(negative);
    aligned_free(positive);
}

void ColourTables::FillInitialRamps() {
    for (int i = 0; i < 256; ++i) {
        const uint32_t b = uint32_t(ramp_base(i));
        const uint32_t g = uint32_t(ramp_base(0.91015625 * std::max(i - 20, 0)));
        // Red climbs to 50 at i = 160 and falls again; from 192 on the argument is negative, which
        // ramp_base turns into 0.
        const uint32_t r = uint32_t(ramp_base(0.66796875 * std::max(i - 100, 0) - 1.953125 * std::max(i - 160, 0)));
        rampOpaque[i] = 0xFF000000u | rgb(r, g, b);
        rampAlpha[i] = (uint32_t(std::max(i, 1) - 1) << 24) | rgb(r, g, b);
        paletteRed[i] = 0xFF000000u | rgb(b, 0, 0);
        rampHighlight[i] = (uint32_t(i) << 24) | rgb(b, 0, 0);
        rampWhiten[i] = rgb(b > r ? b - r : 0, (b > g ? b - g : 0) / 2, 0);
        paletteGreen[i] = rgb(0, uint32_t(std::min(i, 128)), 0);
    }
}

bool scope_scratch_acquire(IDrawBufferBase* buffer, int32_t n, bool second) {
    ScopeScratch& s = buffer->GetScopeScratch();
    // Counted before the checks, so a failed acquire needs its release as well.
    ++s.users;
    if (n < 0 || n > kScopeScratchMax) return false;
    // Head room saves reallocations: 100000 asks for 132768, 1000000 for 1125000.
    int64_t wanted = n < 262152 ? int64_t{n} + 32768 : int64_t{n} + n / 8;
    // Never below the request: the cap bounds only the head room.
    wanted = std::max<int64_t>(std::min<int64_t>(wanted, kScopeScratchMax), n);
    const bool a = grow_floats(s.first, s.capacityFirst, n, int32_t(wanted));
    if (!second) return a;
    const bool b = grow_floats(s.second, s.capacitySecond, n, int32_t(wanted));
    return a && b;
}

void scope_scratch_release(IDrawBufferBase* buffer) {
    ScopeScratch& s = buffer->GetScopeScratch();
    if (s.users > 0) --s.users;
}

float* scope_scratch_first(IDrawBufferBase* buffer) { return buffer->GetScopeScratch().first; }
float* scope_scratch_second(IDrawBufferBase* buffer) { return buffer->GetScopeScratch().second; }

bool scope_minmax_reset(IDrawBufferBase* buffer, int64_t c, int64_t m, bool flags) {
    ColourTables& t = buffer->GetColourTables();
    const int64_t need = 4 * std::max<int64_t>(m, 0) + 8;
    if (need > t.rangeCapacity || !t.points) {
        aligned_free(t.points);
        aligned_free(t.negative);
        aligned_free(t.positive);
        const size_t bytes = size_t(need) * sizeof(MinMax);
        t.points = static_cast<MinMax*>(aligned_alloc_or_report_large(bytes, 64));
        t.negative = static_cast<MinMax*>(aligned_alloc_or_report_large(bytes, 64));
        t.positive = static_cast<MinMax*>(aligned_alloc_or_report_large(bytes, 64));
        // The three arrays share one capacity, so one failure drops them all; capacity 0 makes the
        // next call try again.
        if (!t.points || !t.negative || !t.positive) {
            aligned_free(t.points);
            aligned_free(t.negative);
            aligned_free(t.positive);
            t.points = t.negative = t.positive = nullptr;
            t.rangeCapacity = 0;
            return false;
        }
        t.rangeCapacity = need;
    }
    // With m = 100 the capacity is at least 408, so columns up to 100 fit; a column outside is
    // skipped without an error.
    if (c < 0 || 4 * c + 5 > t.rangeCapacity) return true;
    // The fifth pair is also the first one of column c + 1, whose own reset empties it again.
    for (int64_t k = 4 * c; k < 4 * c + 5; ++k) {
        t.points[k] = MinMax{1e7f, -1e7f};
        if (flags) t.negative[k] = t.positive[k] = MinMax{1e7f, -1e7f};
    }
    return true;
}

MinMax* scope_minmax_points(IDrawBufferBase* buffer) { return buffer->GetColourTables().points; }
MinMax* scope_minmax_negative(IDrawBufferBase* buffer) { return buffer->GetColourTables().negative; }
MinMax* scope_minmax_positive(IDrawBufferBase* buffer) { return buffer->GetColourTables().positive; }

float scope_level_table(IDrawBufferBase* buffer, int index) {
    return buffer->GetColourTables().levelTable[std::clamp(index, 0, 129)];
}
uint32_t* scope_ramp_opaque(IDrawBufferBase* buffer) { return buffer->GetColourTables().rampOpaque; }
uint32_t* scope_ramp_alpha(IDrawBufferBase* buffer) { return buffer->GetColourTables().rampAlpha; }
uint32_t* scope_ramp_highlight(IDrawBufferBase* buffer) { return buffer->GetColourTables().rampHighlight; }
uint32_t* scope_ramp_whiten(IDrawBufferBase* buffer) { return buffer->GetColourTables().rampWhiten; }
uint32_t* scope_palette_red(IDrawBufferBase* buffer) { return buffer->GetColourTables().paletteRed; }
uint32_t* scope_palette_green(IDrawBufferBase* buffer) { return buffer->GetColourTables().paletteGreen; }
const uint8_t (*scope_dot_stamps(IDrawBufferBase* buffer))[4] { return buffer->GetColourTables().dotStamps; }
