/*
 * Fills the eight-band record with starting values, derives the limits of bands 1 to 7 from the
 * noise values, and copies the record out for readers. Changing noise_level or noise_band does not
 * update max_volume by itself: DeriveLimits has to run afterwards, as it does at the end of
 * SetDefaults.
 */
#include "dsp/multiband/multiband2_settings.h"

#include <algorithm>
#include <cstring>

void Multiband2Settings::SetDefaults() {
    static constexpr float kUp[kEntries] = {0.0f, 0.0000125f, 0.000075f, 0.00015f, 0.00015f, 0.00015f, 0.00015f, 0.00015f};
    static constexpr float kDown[kEntries] = {0.0f, 0.025f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    static constexpr float kLabels[kEntries] = {0.0f, 175.0f, 350.0f, 700.0f, 1400.0f, 2750.0f, 5500.0f, 11000.0f};
    enabled = 0;
    difference = 0;
    for (int b = 0; b < kEntries; ++b) {
        upspeed[b] = kUp[b];
        downspeed[b] = kDown[b];
        clip_position[b] = b == 0 ? 0.0f : b == 1 ? 20.0f : 1.5f;
        band_label_hz[b] = kLabels[b];
        band_gain[b] = 1.0f;
        noise_band[b] = 0.0f;
        max_volume[b] = 0.0f;
    }
    equalize = 0;
    equalize_after = 0;
    limit_offset = 1.0f;
    clip_enabled = 1;
    always_reband = 0;
    lowpass_enabled = 0;
    lowpass_hz = 24000.0f;
    flat_response = 1;
    noise_level = 0.0f;
    // Comes last because it reads noise_level and noise_band. With both at 0, bands 1 to 7 get the
    // floor of 0.1, while entry 0 keeps its 0.
    DeriveLimits();
}

float noise_gate_band_threshold(float level, float band) {
    const float t = 327.68f * level * band * 0.125f;
    // Level 10 with band value 1 gives 409.6. With 0.1f as first argument, a NaN product also
    // yields 0.1.
    return std::max(0.1f, t);
}

void Multiband2Settings::DeriveLimits() {
    for (int b = 1; b < kEntries; ++b) max_volume[b] = DerivedLimit(b);
}

float Multiband2Settings::DerivedLimit(int b) const {
    return noise_gate_band_threshold(noise_level, noise_band[b]);
}

// A field declared after sequence would not be copied.
size_t Multiband2Settings::PublishedBytes() { return offsetof(Multiband2Settings, sequence); }

// The record is read word by word with atomic loads (a writer stores its fields atomically), so
// a copy that overlaps a write is a torn copy, detected by the count, never a data race.
static_assert(alignof(Multiband2Settings) >= alignof(uint32_t), "word copy of the settings record");
static_assert(alignof(Multiband2WideSettings) >= alignof(uint32_t), "word copy of the settings record");
bool Multiband2Settings::ReadConsistent(Multiband2Settings* out) const {
    return read_published_record(this, out, PublishedBytes(), sequence.value);
}
