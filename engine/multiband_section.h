#pragma once
// Multiband section records: the settings of one band-split process with nine bands.
#include <cstdint>

#include "dsp/equalizer/peq_data.h"
#include "engine/aligned.h"

struct Compressor2Settings;

// Band settings followed by the band's equalizer curve.
struct BandRecord : AlignedNew<BandRecord> {
    int32_t ints[3] = {65536, 2, 2};
    float gains[7] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 8192.0f;
    float ratio = 0.5f;
    float attack = 30.0f;
    float release = 75.0f;
    float zeros[2] = {0.0f, 0.0f};
    float frequency = 1000.0f;
    float level = 1.0f;
    float offset = 0.0f;
    float maxRate = 2050000.0f;
    float window = 512.0f;
    // The part that a section with per-band dynamics records sets (zero otherwise).
    struct Dynamics {
        float gain = 0.0f;
        float scale = 0.0f;
        float gain2 = 0.0f;
        float range[2] = {0.0f, 0.0f};
        float pair[2] = {0.0f, 0.0f};
        int32_t count = 0;
        float steps = 0.0f;
        float offset = 0.0f;
        float maxRate = 0.0f;
    } dynamics;
    float rest[16] = {};
    peq_data peq;
};

// Per-band dynamics settings of a section band or of a single-band compressor.
struct BandDynamicsSettings : AlignedNew<BandDynamicsSettings> {
    BandRecord* band = nullptr;
    int32_t mode = 0;
    int16_t shortValue = 0;
    uint8_t byteValue = 0;
    float level = 0.0f;
    float pair[2] = {0.0f, 0.0f};
    uint8_t byte2 = 0;
    float group1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float group2[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float group3[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    float frequency = 0.0f;
    float pair2[2] = {0.0f, 0.0f};
    float level2 = 0.0f;
    uint8_t flags[2] = {0, 0};
    float dynamicsDetection = 0.0f;
    float values3[2] = {0.0f, 0.0f};
    float multiplier = 0.0f;
    uint8_t punchOn = 0;
    float punchMultiply = 0.0f;
    float punchSubtract = 0.0f;
    float punchRiseTime = 0.0f;
    float punchSpreadTime = 0.0f;
    float smoothRise = 0.0f;
    float smoothFall = 0.0f;
    float newMul = 0.0f;
    float newSub = 0.0f;
    float newMax = 0.0f;
    float followSpeed = 0.0f;
    float values2[2] = {0.0f, 0.0f};
    uint8_t lastFlag = 0;

    // Section band values (mode 2); the Vizuror Idiravev form differs in a few fields.
    void SetSectionValues(bool vizuror);
    // Fills the defaults of the mode; keeps the mode and the band record.
    void Reset();
};

struct MultibandSection {
    static constexpr int kBands = 9;
    static constexpr int kFlagDynamics = 1;
    static constexpr int kFlagCompressor2 = 2;

    int32_t flags = 0;
    int32_t value = 0;
    int32_t value2 = 0;
    uint8_t option = 0;
    uint8_t byteBefore = 0;
    uint8_t optionA = 0;
    uint8_t optionB = 0;
    uint8_t optionZero = 0;
    uint8_t optionC = 0;
    BandRecord* bands[kBands] = {};
    BandDynamicsSettings* dynamics[kBands] = {};
    Compressor2Settings* compressors[kBands] = {};
    uint8_t ready = 0;
    // The section's own settings.
    float crossovers[kBands - 1] = {};
    float bandLimits[kBands] = {};

    MultibandSection() = default;
    ~MultibandSection() { FreeBands(); }
    MultibandSection(const MultibandSection&) = delete;
    MultibandSection& operator=(const MultibandSection&) = delete;

    // Allocates and initialises the band records and, as flags ask, the per-band records.
    // Returns false when an allocation failed (the message is printed; the records made so far
    // stay and are freed by FreeBands).
    bool Init(int value, int flags, bool option, bool optionA, bool optionB, bool optionC);
    // Vizuror Idiravev: nine band records and nine dynamics records with its own values.
    bool InitVizuror();
    // Releases the per-band records and the band records; leaves the pointers null.
    void FreeBands();
    // Gives the section's own settings their defaults.
    void Reset();
};
