#pragma once
// What the draw buffer keeps for the scope renderers (waveform, DC waveform, goniometer, MPX):
// - ScopeScratch: two growable 64-byte aligned float arrays for fetched samples (and flags or
//   the second channel), shared by every renderer of one window, taken and released around one
//   render and never shrunk;
// - ColourTables: the table record: the level table, the six 256-entry scope ramps, the dot
//   stamps, and the three per-quarter-column range arrays.
// Both are owned by the draw buffer and used on the window's thread only.
#include <cstdint>

class IDrawBufferBase;

// The largest request the sample scratch accepts: the longest window a wave shows plus the two
// values the in-place spectrum transform writes past it.
constexpr int32_t kScopeScratchMax = 7680000 + 2;

struct ScopeScratch {
    ScopeScratch() = default;
    ~ScopeScratch();
    ScopeScratch(const ScopeScratch&) = delete;
    ScopeScratch& operator=(const ScopeScratch&) = delete;

    int32_t capacityFirst = 0;
    int32_t capacitySecond = 0;
    int32_t users = 0;
    float* first = nullptr;
    float* second = nullptr;
};

struct MinMax {
    float min;
    float max;
};

struct ColourTables {
    ColourTables();
    ~ColourTables();
    ColourTables(const ColourTables&) = delete;
    ColourTables& operator=(const ColourTables&) = delete;

    // Range scratch: (min, max) per quarter column of all samples, and of the flagged negative
    // and non-negative ones.
    int64_t rangeCapacity = 0;
    MinMax* points = nullptr;
    MinMax* negative = nullptr;
    MinMax* positive = nullptr;
    // T[k] = 20 log10(k / 128) / 45 for k = 0..127 (floored at -160 dB), T[128] = 0 and
    // T[129] = 0.0015021069, so that T[a + 1] exists for a = 128.
    float levelTable[130];
    uint32_t rampOpaque[256];
    uint32_t paletteRed[256];
    uint32_t paletteGreen[256];
    uint32_t rampAlpha[256];
    uint32_t rampHighlight[256];
    uint32_t rampWhiten[256];
    // Entry fx + 8 fy: the intensities of pixels (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
    // of a dot at sub-pixel eighths fx, fy.
    uint8_t dotStamps[64][4];

    // The initial ramps, as the window builds them.
    void FillInitialRamps();
};

// Counts one user more and makes the first array (and, when second is set, the second) hold at
// least n floats. A request for more than kScopeScratchMax (or a negative one) fails, and so does
// an allocation ("Memory allocation of size %d failed.\n" on standard error). True when the
// arrays asked for hold n floats.
bool scope_scratch_acquire(IDrawBufferBase* buffer, int32_t n, bool second);
void scope_scratch_release(IDrawBufferBase* buffer);
float* scope_scratch_first(IDrawBufferBase* buffer);
float* scope_scratch_second(IDrawBufferBase* buffer);

// Makes each range array hold at least 4 m + 8 pairs (growing all three, contents dropped) and
// sets pairs 4c .. 4c + 4 of points (and with flags of negative and positive) to the empty range
// (1e7, -1e7). False when the arrays could not be grown.
bool scope_minmax_reset(IDrawBufferBase* buffer, int64_t c, int64_t m, bool flags);
MinMax* scope_minmax_points(IDrawBufferBase* buffer);
MinMax* scope_minmax_negative(IDrawBufferBase* buffer);
MinMax* scope_minmax_positive(IDrawBufferBase* buffer);

float scope_level_table(IDrawBufferBase* buffer, int index);
uint32_t* scope_ramp_opaque(IDrawBufferBase* buffer);
uint32_t* scope_ramp_alpha(IDrawBufferBase* buffer);
uint32_t* scope_ramp_highlight(IDrawBufferBase* buffer);
uint32_t* scope_ramp_whiten(IDrawBufferBase* buffer);
uint32_t* scope_palette_red(IDrawBufferBase* buffer);
uint32_t* scope_palette_green(IDrawBufferBase* buffer);
const uint8_t (*scope_dot_stamps(IDrawBufferBase* buffer))[4];
