#pragma once
// The display renderers' colour tables (meters, scopes, spectra): 35 colour ramps of 256 entries,
// each with a dark and a background variant, six ramps with alpha, the display level table and
// the anti-aliasing weights of thin lines. The draw buffer builds them once, when it is made, and
// they never change afterwards; the renderers only read them through the buffer.
#include <cstdint>
#include <vector>

constexpr int kDisplayRampCount = 35;
constexpr int kDisplayAlphaRampCount = 6;

// The variants of a ramp: the ramp itself, its dark form, its background colour.
enum DisplayRampVariant { RAMP_PLAIN = 0, RAMP_DARK = 1, RAMP_BACKGROUND = 2 };

struct alignas(64) DisplayColourTables {
    uint64_t reserved = 0;
    // Free for the renderers; empty when built, freed with the tables.
    std::vector<uint32_t> spare;
    // Entry n: the level of n/128 in decibels divided by 45, i.e. (2/9) log10(max((n/128)^2, 1e-8)).
    float levels[128];
    int32_t levelPairInt = 0;
    float levelPairFloat = 0.0015021069f;
    // 0x00RRGGBB.
    uint32_t ramps[kDisplayRampCount][3][256];
    // 0xAARRGGBB.
    uint32_t alphaRamps[kDisplayAlphaRampCount][256];
    // Row k: the weights for a line at sub-pixel offset k/8 for five slopes (see the builder).
    uint8_t lineWeights[8][32];
};

// Fills every table.
void build_display_colour_tables(DisplayColourTables& tables);

// A new set of tables, built. When the memory cannot be had the program prints
// "Memory allocation of size 114560 failed." and stops: no window can draw without them.
DisplayColourTables* new_display_colour_tables();
void delete_display_colour_tables(DisplayColourTables* tables);
