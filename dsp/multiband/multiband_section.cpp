/*
 * Builds, resets and frees the per-band records of a section, and holds the tables for its band
 * layouts. Init and InitVizuror first store the selector bytes and flags, then allocate the band
 * records, then the detector or compressor records that point to them, and finish in SetDefaults.
 * SetDefaults reads those selectors back, so they must be set before it runs. It works in layers
 * on the same BandRecord fields: the per-band presets come first, then the layout's thresholds and
 * speeds, then the natural tuning, and a later layer overwrites an earlier one. FreeBands uses the
 * flags to decide which records to delete.
 */
#include "dsp/multiband/multiband_section.h"

#include "dsp/multiband/compressor2_settings.h"

namespace {
// The band record values that a detector preset sets, by band kind and alternative flag.
void apply_band_kind(BandRecord* b, int32_t kind, bool alt) {
    // These three values are the same for every kind; the other seven start from the locals below
    // and are stored after the switch.
    b->amplification_out = 1.0f;
    b->knee = 1.0f;
    b->downspeed = 10.0f;
    float threshold = 16384.0f, ratio = 3.0f, upspeed = 250.0f, clip = 2050000.0f;
    int32_t detection = alt ? 1 : 0;
    float feedback = alt ? 0.0f : 1.0f;
    float separation = alt ? 0.5f : 0.0f;
    // A case changes only what differs from the starting values. Kind 2 without the alternative
    // flag gives threshold 8192, ratio 3, upspeed 250 and feedback 1. Kind 1 forces feedback to 0,
    // and kind 3 forces detection and separation to 0, whatever the flag says. A kind outside 0 to
    // 3, such as the -1 from InitVizuror, keeps the starting values.
    switch (kind) {
        case 0:
            ratio = 6.0f;
            break;
        case 1:
            threshold = 1.5f;
            upspeed = 50.0f;
            feedback = 0.0f;
            break;
        case 2:
            threshold = 8192.0f;
            break;
        case 3:
            ratio = 1.0f;
            clip = 24525.0f;
            detection = 0;
            separation = 0.0f;
            break;
        default:
            break;
    }
    b->threshold = threshold;
    b->ratio = ratio;
    b->upspeed = upspeed;
    b->clip = clip;
    b->DetectionType = detection;
    b->feedback = feedback;
    b->channel_separation = separation;
}
}  // namespace

// The kind affects only the attached band record; among the detector's own values just the
// lookahead depends on the alternative flag. Values tuned by hand are overwritten here, so callers
// apply their own changes afterwards. thresholdScale is left as it was.
void BandDynamicsSettings::ApplyPreset() {
    const bool alt = alternative != 0;
    shortValue = 0;
    byteValue = 0;
    brake = 25.0f;
    dynamic_rise = 1.0f;
    constant_to_1 = 0.0f;
    fast_attack_on = 0;
    fast_attack_ratio = 2.0f;
    fast_attack_faster = 1.5f;
    fast_release_faster = 1.0f;
    fast_enable_minimum_drop = 4.0f;
    lookahead = alt ? 1.0f : 0.0f;
    attack_gamma = 1.0f;
    release_gamma = 1.0f;
    up_travel_factor = 0.0f;
    limiter_attack_distortion = 0.03f;
    RMS_block_size = 10.0f;
    PEAK_base_value = 1.5678f;
    PEAK_bass_sensitivity = 160.0f;
    PEAK_bass_pow = 3;
    clip_release = 70.0f;
    continuous_release = 0.0f;
    releasePair[0] = 1.0f;
    releasePair[1] = 1.0f;
    releaseSwitch = 1;
    DynamicsDetection = 0.0f;
    detectionPair[0] = 1.25f;
    detectionPair[1] = 1.5f;
    Multiplier = 1.0f;
    PunchOn = 1;
    PunchMultiply = 1.0f;
    PunchSubtract = 0.5f;
    PunchRiseTime = 0.0166f;
    PunchSpreadTime = 2.0f;
    SmoothLeft = 1.0f;
    SmoothRight = 0.05f;
    NewMul = 0.4f;
    NewSub = 0.1f;
    NewMax = 1.0f;
    FollowSpeed = 0.00001f;
    BigSpikeRemoval = 1.0f;
    lastValue = 1.0f;
    // The pointer is null when the band's allocation failed; the detector values above are then
    // still filled.
    if (band) apply_band_kind(band, kind, alt);
}

// Call it on a new section or after FreeBands, because the record pointers are overwritten without
// deleting what they held. A failed allocation clears the result but does not stop the loops, and
// SetDefaults skips null records.
bool MultibandSection::Init(int v, int f, bool opt, bool a, bool b, bool c) {
    ready = 1;
    byteBefore = 0;
    optionA = a;
    optionB = b;
    optionZero = 0;
    optionC = c;
    value = v;
    value2 = v;
    flags = f;
    option = opt;
    levelMode = a ? 1 : 0;
    // The condition is the whole of a && b, so the last band is left out only when both selectors
    // are set.
    lastBandOff = a && b ? 1 : 0;
    // A single band counts as an AGC only without the equaliser selector. With c set and a clear,
    // linkBase becomes 2.81, the same number SetDefaults gives link_1_0 under that condition;
    // otherwise it is 32.
    agcRecord = c && !a ? 1 : 0;
    linkBase = agcRecord ? 2.81f : 32.0f;
    for (int i = 0; i < kBands; ++i)
        for (int j = 0; j < kBands; ++j) couplingMatrixStored[i][j] = i == j ? 1.0f : 0.0f;
    bool ok = true;
    for (int i = 0; i < kBands; ++i) {
        bands[i] = new BandRecord();
        if (!bands[i]) ok = false;
    }
    if (flags & kFlagDynamics) {
        for (int i = 0; i < kBands; ++i) {
            auto* d = new BandDynamicsSettings();
            dynamics[i] = d;
            if (!d) {
                ok = false;
                continue;
            }
            d->kind = 2;
            d->alternative = 0;
            d->band = bands[i];
            d->ApplyPreset();
        }
    }
    if (flags & kFlagCompressor2) {
        for (int i = 0; i < kBands; ++i) {
            auto* cs = new Compressor2Settings();
            compressors[i] = cs;
            if (!cs) {
                ok = false;
                continue;
            }
            cs->Clear();
            cs->band = bands[i];
            cs->firstFlag = 1;
            // At most one of these three is set: a alone gives variant1, c alone variant2, both
            // together variant4. With neither, all stay 0.
            cs->variant1 = a && !c;
            cs->variant2 = c && !a;
            cs->variant4 = a && c;
            cs->variant3 = 0;
            cs->flagAfter = 0;
            cs->ApplyPreset();
        }
    }
    SetDefaults();
    return ok;
}

// Takes no selectors: it sets byteBefore, which makes SetDefaults use the natural layout, and
// leaves the option bytes as they are. On a new section these are 0, so SetDefaults first lays out
// five bands and then replaces them with the nine natural ones.
bool MultibandSection::InitVizuror() {
    value = 1;
    value2 = 1;
    flags = kFlagDynamics;
    byteBefore = 1;
    for (int i = 0; i < kBands; ++i)
        for (int j = 0; j < kBands; ++j) couplingMatrixStored[i][j] = i == j ? 1.0f : 0.0f;
    ready = 1;
    bool ok = true;
    for (int i = 0; i < kBands; ++i) {
        bands[i] = new BandRecord();
        if (!bands[i]) ok = false;
    }
    for (int i = 0; i < kBands; ++i) {
        auto* d = new BandDynamicsSettings();
        dynamics[i] = d;
        if (!d) {
            ok = false;
            continue;
        }
        d->kind = -1;
        d->alternative = 1;
        d->band = bands[i];
        d->ApplyPreset();
    }
    SetDefaults();
    return ok;
}

// The flags must still be those the records were made with, since a bit cleared in between would
// leave its records allocated. Detector records only point to their band record, which is deleted
// here once. Nulling the pointers leaves nothing to delete when the destructor calls this again.
void MultibandSection::FreeBands() {
    for (int i = 0; i < kBands; ++i) {
        if (flags & kFlagDynamics) {
            delete dynamics[i];
            dynamics[i] = nullptr;
        }
        if (flags & kFlagCompressor2) {
            delete compressors[i];
            compressors[i] = nullptr;
        }
        delete bands[i];
        bands[i] = nullptr;
    }
}

namespace {
// The array reference makes the compiler reject a table that does not have exactly nine entries.
void set_frequencies(float* out, const float (&f)[MultibandSection::kBands]) {
    for (int i = 0; i < MultibandSection::kBands; ++i) out[i] = f[i];
}

// The tables have nine entries even where a layout uses fewer. With kBassEqFreqs and Bands at 3,
// the bands in use have 59, 96 and 250 Hz.
constexpr float kAutoEqFreqs[9] = {68, 350, 1410, 4530, 10000, 12000, 15000, 20000, 22000};
constexpr float kBassEqFreqs[9] = {59, 96, 250, 500, 750, 1000, 1250, 1500, 1750};
constexpr float kHighFreqs[9] = {4000, 8000, 12000, 13000, 14000, 15000, 16000, 17000, 18000};
constexpr float kMultibandFreqs[9] = {60, 150, 500, 2000, 10000, 12000, 15000, 20000, 22000};
constexpr float kWideFreqs[9] = {40, 130, 330, 860, 2240, 5800, 15000, 20000, 22000};
constexpr float kNaturalFreqs[9] = {26, 59, 131, 296, 677, 1575, 3471, 7388, 14765};
constexpr float kSingleFreqs[9] = {30, 2000, 0, 0, 0, 0, 0, 0, 0};

// One row per band of the natural layout, lowest first. From the first row to the last, riseTime
// falls from 0.0157 to 0.0018 and lookahead from 4.0 to 0.5.
struct NaturalBand {
    float multiplier, riseTime, spreadTime, newSub, smoothLeft, smoothRight, lookahead;
};
constexpr NaturalBand kNatural[9] = {
    {0.88f, 0.0157f, 2.5f, 0.15f, 0.15f, 0.01f, 4.0f}, {0.88f, 0.0078f, 2.6f, 0.15f, 0.3f, 0.02f, 3.0f},
    {0.88f, 0.0062f, 2.7f, 0.13f, 0.4f, 0.03f, 2.5f},  {0.88f, 0.0044f, 2.5f, 0.1f, 0.5f, 0.04f, 2.0f},
    {0.88f, 0.004f, 2.4f, 0.1f, 0.6f, 0.05f, 1.5f},    {0.86f, 0.0032f, 2.3f, 0.1f, 0.7f, 0.06f, 1.2f},
    {0.84f, 0.0028f, 2.1f, 0.13f, 0.8f, 0.07f, 0.9f},  {0.82f, 0.0024f, 1.9f, 0.33f, 0.85f, 0.08f, 0.7f},
    {0.80f, 0.0018f, 1.7f, 0.5f, 0.9f, 0.09f, 0.5f},
};
}  // namespace

// Can be called again at any time after the records exist to return to the factory state; the
// selectors and flags are only read.
void MultibandSection::SetDefaults() {
    const bool equaliser = optionA != 0;
    const bool single = optionC != 0;
    const bool wide = option != 0;
    const bool natural = byteBefore != 0;
    const bool bassVariant = optionB != 0;
    const bool highVariant = optionZero != 0;
    const bool withDetectors = (flags & kFlagDynamics) != 0;
    const bool withCompressors = (flags & kFlagCompressor2) != 0;

    on = 0;
    Diff = 0;
    compensate_for_band_distance = 0;
    UseTwoBands = 1;
    for (float& f : Freq_band) f = 0.0f;
    Type12 = withCompressors ? 2 : value;

    // Per-band presets.
    for (int i = 0; i < kBands; ++i) {
        // Init has already applied these presets, but a later reset needs them again, and they
        // must come before the layout code or they would undo its thresholds, ratios and speeds.
        if (withDetectors && dynamics[i]) dynamics[i]->ApplyPreset();
        if (withCompressors && compressors[i]) compressors[i]->ApplyPreset();
    }
    if (withCompressors) {
        // Only the three lowest bands get their own limit speed; the others keep what their preset
        // gave.
        const float speeds[3] = {16.0f, 8.0f, 6.0f};
        for (int i = 0; i < 3; ++i)
            if (compressors[i]) compressors[i]->limit_speed = speeds[i];
    }
    // The AGC's band windows start "off" (0 dB): the preset's 100 dB lies outside their setting.
    if (withCompressors && agcRecord)
        for (Compressor2Settings* cs : compressors)
            if (cs) cs->window = 0.0f;

    auto set_threshold = [this](int i, float t) {
        if (bands[i]) bands[i]->threshold = t;
    };
    // Shared by the equaliser and the other branch. The band values go to all nine records
    // although seven bands are in use.
    auto wide_layout = [&]() {
        Bands = 7;
        set_frequencies(Freq_band, kWideFreqs);
        for (int i = 0; i < kBands; ++i) {
            BandRecord* b = bands[i];
            if (!b) continue;
            b->ratio = 1000.0f;
            b->channel_separation = 1.0f;
            b->feedback = 1.0f;
            b->downspeed = i == 0 ? 1.8f : i == 1 ? 1.2f : 1.0f;
            // The lowest two bands are faster: 5.625 is three times and 3.75 twice the 1.875 of
            // the rest. The preset's threshold is not touched here.
            b->upspeed = i == 0 ? 5.625f : i == 1 ? 3.75f : 1.875f;
        }
    };

    // Layout: the first matching mode wins.
    if (equaliser) {
        gate_speed = 0.0f;
        gate = 0.0f;
        if (single) {
            Bands = 1;
            set_frequencies(Freq_band, kSingleFreqs);
        } else if (wide) {
            wide_layout();
        } else if (bassVariant) {
            Bands = 3;
            set_frequencies(Freq_band, kBassEqFreqs);
            // Only bands 0 and 1 are changed; band 2 keeps the threshold from its preset.
            set_threshold(0, 33140.0f);
            set_threshold(1, 32768.0f);
        } else if (highVariant) {
            Bands = 3;
            set_frequencies(Freq_band, kHighFreqs);
        } else {
            Bands = 5;
            set_frequencies(Freq_band, kAutoEqFreqs);
            const float thresholds[5] = {33140.0f, 32768.0f, 27260.0f, 14980.0f, 8520.0f};
            for (int i = 0; i < 5; ++i) set_threshold(i, thresholds[i]);
        }
    } else {
        gate_speed = 4.0f;
        gate_threshold_hard = 0.0f;
        if (single) {
            gate = 0.0f;
            Bands = 1;
            set_frequencies(Freq_band, kSingleFreqs);
        } else {
            // The base gate is 512 only with several bands outside the equaliser; the single band
            // and the equaliser layouts use 0.
            gate = 512.0f;
            if (wide) {
                wide_layout();
            } else {
                Bands = 5;
                set_frequencies(Freq_band, kMultibandFreqs);
            }
        }
    }

    // Section-level defaults.
    Drive = equaliser ? 16384.0f : 1.0f;
    DensityDrive = 1.0f;
    // The equaliser value is exactly 1/4096, so together with the drive of 16384 the product is 4;
    // elsewhere both are 1.
    Amplification = equaliser ? 0.000244140625f : 1.0f;
    flat_frequency_response = (equaliser || single) ? 0.0f : natural ? 0.44f : 0.54f;
    for (float& v : perBand) v = (!equaliser && single) ? 6.0f : 12.0f;
    for (uint8_t& m : monitor) m = 0;
    TotalMultiplier = 1.0f;
    AttackMultiplier = 1.0f;
    ReleaseMultiplier = equaliser ? 1000.0f : 1.0f;
    ReleaseHoldMultiplier = 1.0f;
    wavessquared = equaliser ? 1 : 0;
    protect_weird_shapes = 1;
    bass_mode = 1;
    after_mb1 = 0;
    no_symmetry = 0;
    rms_size = 20;
    // The tests run in order: an equaliser gets 0.4 even with a single band, and a natural section
    // gets 0.2 only when neither of those is set.
    band_coupling = equaliser ? 0.4f : single ? 0.0f : natural ? 0.2f : 0.4f;
    band_coupling_only_pull_down = 0;
    loosen_lowest = 0.71f;
    loosen_highest = 0.71f;
    const bool singleLinks = !equaliser && single;
    link_1_0 = singleLinks ? 2.81f : 0.0f;
    voice_link = singleLinks ? 1.0f : 0.0f;
    link_2_1 = 0.0f;
    link_Nm2_Nm1 = 0.0f;
    link_Nm1_N = 0.0f;
    // BandActive compares its activity values with the same 0.25 and 4.0 using strict signs, so a
    // value exactly at either number does not count as active.
    bass_link_max[0] = bass_link_max[1] = 0.25f;
    bass_link_min[0] = bass_link_min[1] = 4.0f;
    link_method = 0;
    skip_flat_frequency = 0;
    spectral_balance_on = 0;
    // The lowest threshold the setting offers; with the slope at 0 the balance leaves every band as it is.
    for (float& t : spectral_balance_threshold) t = 1.0f;
    smooth_start = 1;
    // This tests the selectors and not the layout chosen above: an equaliser with both the wide
    // and the bass selector gets seven bands and still 1.0 here.
    voice_effect_allbands = equaliser ? ((bassVariant || highVariant) ? 1.0f : 0.0f) : 1.0f;
    sudden_jump_protection_on = 1;
    sudden_jump_level_boost = 3.0f;
    allow_SPEEDUP = 1;
    Preemphasis = 0;
    Preemphasis_upto = 15000.0f;
    symmetric_release_threshold_autopow2 = 1;
    immediate_attack = 1;
    agc_band_link_legacy_mode = 0;
    DualbandVol0 = 0.71f;
    DualbandVol1 = 0.71f;
    DualbandVolUpper[0] = DualbandVolUpper[1] = 0.71f;
    link_max_upper[0] = link_max_upper[1] = 0.25f;
    link_min_upper[0] = link_min_upper[1] = 4.0f;

    // The natural layout with its expander table.
    if (natural) {
        // Runs last because it replaces the band count, frequencies and loosen values set above,
        // as well as part of the detector presets.
        Bands = 9;
        set_frequencies(Freq_band, kNaturalFreqs);
        loosen_lowest = 0.61f;
        loosen_highest = 0.61f;
        Expander_Multiplier_total = 1.0f;
        for (int i = 0; i < kBands; ++i) {
            if (withDetectors && dynamics[i]) {
                BandDynamicsSettings* d = dynamics[i];
                d->Multiplier = kNatural[i].multiplier;
                d->PunchRiseTime = kNatural[i].riseTime;
                d->PunchSpreadTime = kNatural[i].spreadTime;
                d->NewSub = kNatural[i].newSub;
                d->SmoothLeft = kNatural[i].smoothLeft;
                d->SmoothRight = kNatural[i].smoothRight;
                d->lookahead = kNatural[i].lookahead;
                d->DynamicsDetection = 0.2f;
                d->PunchSubtract = 0.0f;
            }
            if (bands[i]) {
                // InitVizuror's alternative preset has just stored detection 1 and separation 0.5;
                // both return to 0 here, while its feedback of 0 stays.
                bands[i]->DetectionType = 0;
                bands[i]->channel_separation = 0.0f;
            }
        }
    }
}
