#pragma once
// Equalizer curve record: 13 bands of parametric settings, the shared response curve of 256
// points on a logarithmic frequency axis (point k stands for 10 x 2400^(k/256) Hz), a change
// counter, and a per-consumer cache that lets many consumers derive their own per-bin response
// from the one curve (peq_update_curve, dsp/equalizer/peq_curve.h).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/published_record.h"

// The band settings a curve follows. Bands 0 to 9 are peaking bands, band 10 a low shelf, band
// 11 a high shelf and band 12 a second low shelf whose steepness is the LF slope.
struct PeqSettings {
    static constexpr int kBands = 13;
    uint32_t mode = 0;   // 0 "Draw by hand" (the curve is never recomputed), 1 from the bands
    uint8_t legacy = 0;  // the legacy band shape
    float gains[kBands] = {};        // dB
    float frequencies[10];           // Hz of bands 0 to 9
    float lowFrequency;              // band 10
    float highFrequency;             // band 11
    float slopeFrequency;            // band 12
    float q[10];                     // Q of bands 0 to 9
    float group[4];                  // Q of bands 10, 11 and 12, then the LF slope (dB per octave)
    // The settings' sequence count: the engine transfer writes the fields above between Begin and
    // End, a curve update copies them whole (platform/published_record.h). Last, so that the
    // copy covers the bytes before it.
    PublishedSequence sequence;

    float Frequency(int band) const {
        return band < 10 ? frequencies[band] : band == 10 ? lowFrequency : band == 11 ? highFrequency : slopeFrequency;
    }
    float Q(int band) const { return band < 10 ? q[band] : group[band - 10]; }
    float LfSlope() const { return group[3]; }
};

// What a record's curve is for; it sets the editor's range, the combine mode and the point count.
enum class PeqUse {
    kOther,            // the mean, range 12, 256 points
    kEqualizer,        // the equalizers (main, sub-bass boost, reverb): maximum, range 9
    kEmphasis,         // the pre-emphasis curves: minimum, range 12
    kDistortionCurve,  // the clipper's "Maximum distortion per frequency": minimum, range 12, 64 points
    kPhaseEqualizer,   // the phase equalizer's delay curve: the mean, range 60
};

struct peq_data : AlignedNew<peq_data> {
    peq_data();
    explicit peq_data(PeqUse use) : peq_data() { SetUse(use); }
    void SetUse(PeqUse use);
    peq_data(const peq_data&) = delete;
    peq_data& operator=(const peq_data&) = delete;

    static constexpr int kValues = 256;
    static constexpr int kSlots = 236;
    static constexpr int kCurveCache = kSlots;

    // The shared response in dB, one value per point.
    float values[kValues];
    int32_t intA = 1;
    int32_t intB = 0;   // the key word: enters every slot's key together with the change counter
    int32_t intC = 12;  // the editor's graph range (dB above and below 0)
    uint8_t flag = 0;
    int32_t valueCount = kValues;  // points the per-bin lookup uses
    int32_t marker = -1;
    float slope = 6.0f;
    float floorLevel = 0.0f;  // dB floor of the "floor" post-processing (the curve offset)
    int32_t markers[64];
    // Per consumer slot: the sample rate of its last output (-1 until then).
    float curveCache[kCurveCache];
    // Raised by the editor on every change of a point or the floor and by every recomputation of
    // the curve from the bands; consumers compare it to detect edits.
    int32_t changeCounter = 1;
    // How a bin's value is chosen from the weighted mean and the point value: -1 minimum,
    // 1 maximum, anything else the mean. Copied together with the values.
    int32_t combineMode = -2;
    float work[512];
    // The record's own band settings; `table` (copied together with the values) is the settings
    // the curve follows.
    PeqSettings bandTable;
    PeqSettings* table = nullptr;

    // Cache of the curve update: the band settings at the last update.
    uint32_t cachedMode = 1;
    int32_t cachedCounter = 0;
    float cachedBands[3 * PeqSettings::kBands + 1] = {};
    uint8_t cachedLegacy = 0;
    // Per consumer slot: FFT size, change counter, owning record and key word of its last output.
    int32_t slotSize[kSlots];
    int32_t slotCounter[kSlots];
    const peq_data* slotOwner[kSlots];
    int32_t slotKey[kSlots];
    // The curve's lock. A consumer (peq_update_curve, on processing threads) takes it with one try
    // and never waits: when another thread holds it the call writes nothing and the slot tries
    // again at its next call. Writers of the curve points, the floor or the change counter on
    // other threads (the editor: peq_write_curve, peq_set_floor) wait for it, so a consumer
    // always reads one whole curve. Clear as constructed.
    std::atomic_flag busy;
};
