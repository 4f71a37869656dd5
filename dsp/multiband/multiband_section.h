#pragma once
// Multiband section records: the settings of one band-split process with nine bands.
#include <atomic>
#include <cstdint>

#include "dsp/equalizer/peq_data.h"
#include "platform/aligned.h"
#include "platform/published_record.h"

struct Compressor2Settings;

// Band settings followed by the band's equalizer curve.
struct BandRecord : AlignedNew<BandRecord> {
    int32_t ints[3] = {65536, 2, 2};
    float gains[7] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float scale = 8192.0f;
    float curveRatio = 0.5f;
    float attack = 30.0f;
    float release = 75.0f;
    float zeros[2] = {0.0f, 0.0f};
    float frequency = 1000.0f;
    float level = 1.0f;
    float offset = 0.0f;
    float maxRate = 2050000.0f;
    float window = 512.0f;
    // The band's dynamics settings (threshold, speeds, ratio ...), named by the parameter suffix.
    // Their construction values are those of the band settings above (unit output level,
    // threshold 8192, knee 0.5, speeds 30 and 75, ratio 1000, separation 1.0, limit 2,050,000,
    // gate 512): a record that no preset reaches (the stand-alone compressor stages, the bands
    // of the sections without detector records) passes its band at unit level.
    uint8_t limit_before_compress = 0;
    float amplification_out = 1.0f;
    float threshold = 8192.0f;
    float knee = 0.5f;
    float downspeed = 30.0f;
    float upspeed = 75.0f;
    int32_t DetectionType = 0;
    float feedback = 0.0f;
    float ratio = 1000.0f;
    float channel_separation = 1.0f;
    uint8_t itu1770_bass = 0;
    uint8_t itu1770_head = 0;
    uint8_t peq_on = 0;
    float clip = 2050000.0f;
    float gate = 512.0f;  // gate_threshold_soft
    float rest[16] = {};
    peq_data peq;
};

// Per-band detector settings of a section band or of a single-band compressor, named by the
// parameter suffix (PARAM_Singleband2_<name>, PARAM_Expander_<name>_band0 ...).
struct BandDynamicsSettings : AlignedNew<BandDynamicsSettings> {
    BandRecord* band = nullptr;
    int32_t kind = 0;  // preset selector: 0, 1, 2, 3 or other
    uint16_t shortValue = 0;
    uint8_t byteValue = 0;
    float brake = 0.0f;
    float dynamic_rise = 0.0f;
    float constant_to_1 = 0.0f;
    uint8_t fast_attack_on = 0;
    float fast_attack_ratio = 0.0f;
    float fast_attack_faster = 0.0f;
    float fast_release_faster = 0.0f;
    float fast_enable_minimum_drop = 0.0f;
    float lookahead = 0.0f;
    float attack_gamma = 0.0f;
    float release_gamma = 0.0f;
    float up_travel_factor = 0.0f;
    float limiter_attack_distortion = 0.0f;
    float RMS_block_size = 0.0f;
    float PEAK_base_value = 0.0f;
    float PEAK_bass_sensitivity = 0.0f;
    int32_t PEAK_bass_pow = 0;
    float clip_release = 0.0f;
    float continuous_release = 0.0f;
    float releasePair[2] = {0.0f, 0.0f};
    uint8_t releaseSwitch = 0;
    uint8_t alternative = 0;  // preset selector; a compressor's gain-shape mode
    // The threshold factor that the chain runs store into a stand-alone compressor before each
    // of its blocks; the wideband compressor's type gives it (the presets keep it).
    float thresholdScale = 1.0f;
    float DynamicsDetection = 0.0f;
    float detectionPair[2] = {0.0f, 0.0f};
    float Multiplier = 0.0f;
    uint8_t PunchOn = 0;
    float PunchMultiply = 0.0f;
    float PunchSubtract = 0.0f;
    float PunchRiseTime = 0.0f;
    float PunchSpreadTime = 0.0f;
    float SmoothLeft = 0.0f;
    float SmoothRight = 0.0f;
    float NewMul = 0.0f;
    float NewSub = 0.0f;
    float NewMax = 0.0f;
    float FollowSpeed = 0.0f;
    float BigSpikeRemoval = 0.0f;
    float lastValue = 0.0f;

    // Fills the preset of the band kind and the alternative flag and ten values of the band
    // record (when there is one). Keeps the kind, the flag and the band pointer.
    void ApplyPreset();
};

// A section's band layout selectors: the constructor fixes them, the defaults follow them.
struct MultibandSection {
    static constexpr int kBands = 9;
    static constexpr int kFlagDynamics = 1;
    static constexpr int kFlagCompressor2 = 2;

    int32_t flags = 0;
    int32_t value = 0;   // the type that Type12 takes without compressor records
    int32_t value2 = 0;
    uint8_t option = 0;      // wide: seven bands
    uint8_t byteBefore = 0;  // natural: nine bands with the expander tables (Vizuror Idiravev)
    uint8_t optionA = 0;     // equaliser (Auto EQ) layout
    uint8_t optionB = 0;     // with optionA: the three-band bass layout
    uint8_t optionZero = 0;  // with optionA: three bands from 4 kHz up (no section uses it)
    uint8_t optionC = 0;     // single band
    BandRecord* bands[kBands] = {};
    // Quick adjust's factors for the section's compressors: speed, density and per range density
    // and gain (written by the settings passes with relaxed atomic stores).
    struct QuickAdjust {
        float aggressiveness = 1.0f, density = 1.0f;
        float bass_density = 1.0f, bass_bandmix = 1.0f, mids_density = 1.0f, mids_bandmix = 1.0f;
        float presence_density = 1.0f, presence_bandmix = 1.0f, highs_density = 1.0f, highs_bandmix = 1.0f;
    } quick;
    BandDynamicsSettings* dynamics[kBands] = {};
    Compressor2Settings* compressors[kBands] = {};
    uint8_t ready = 0;
    // The section's own settings, named by the parameter suffix (PARAM_Multiband3_<name> ...).
    uint8_t on = 0;
    uint8_t Diff = 0;
    uint8_t compensate_for_band_distance = 0;
    int32_t Type12 = 0;
    int32_t Bands = 0;
    int32_t UseTwoBands = 0;
    float Drive = 0.0f;
    float DensityDrive = 0.0f;
    float Amplification = 0.0f;
    float flat_frequency_response = 0.0f;
    float perBand[18] = {};  // internal per-band values after the drive settings
    float Freq_band[kBands] = {};  // band frequencies in Hz, ascending
    uint8_t monitor[kBands] = {};
    float TotalMultiplier = 0.0f;
    float AttackMultiplier = 0.0f;
    float ReleaseMultiplier = 0.0f;
    float ReleaseHoldMultiplier = 0.0f;
    float band_coupling = 0.0f;
    uint8_t band_coupling_only_pull_down = 0;
    float loosen_lowest = 0.0f;
    float loosen_highest = 0.0f;
    float link_1_0 = 0.0f;
    float voice_link = 0.0f;
    float link_2_1 = 0.0f;
    float link_Nm2_Nm1 = 0.0f;
    float link_Nm1_N = 0.0f;
    float bass_link_max[2] = {0.0f, 0.0f};
    float bass_link_min[2] = {0.0f, 0.0f};
    int32_t link_method = 0;
    uint8_t wavessquared = 0;
    float wavessquaredvalue[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};  // flat band tops value per band
    uint8_t protect_weird_shapes = 0;
    uint8_t clip_soft[kBands] = {};  // soft band clipper per band
    int32_t forceAllBands = 0;       // non-zero: every band below the band count is processed
    float Expander_Multiplier_total = 0.0f;
    uint8_t bass_mode = 0;
    uint8_t after_mb1 = 0;
    uint8_t no_symmetry = 0;
    int32_t rms_size = 0;
    float gate_speed = 0.0f;
    float gate_threshold_hard = 0.0f;
    float gate = 0.0f;
    uint8_t skip_flat_frequency = 0;  // compatibility switch
    uint8_t spectral_balance_on = 0;
    // Spectral balance per band: threshold, slope and power of the release factor.
    float spectral_balance_threshold[kBands] = {};
    float spectral_balance_slope[kBands] = {};
    float spectral_balance_power[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t smooth_start = 0;
    float voice_effect_allbands = 0.0f;
    uint8_t sudden_jump_protection_on = 0;
    float sudden_jump_level_boost = 0.0f;
    uint8_t allow_SPEEDUP = 0;
    float Preemphasis = 0.0f;  // microseconds; 0: no emphasis pair around the block
    float Preemphasis_upto = 0.0f;
    uint8_t symmetric_release_threshold_autopow2 = 0;
    uint8_t immediate_attack = 0;
    uint8_t agc_band_link_legacy_mode = 0;
    float DualbandVol0 = 0.0f;
    float DualbandVol1 = 0.0f;
    // The current AGC's bands 2 and 3 (bands 0 and 1 have DualbandVol0/1 and bass_link_max/min):
    // the relative thresholds and the limits against the wideband level.
    float DualbandVolUpper[2] = {0.0f, 0.0f};
    float link_max_upper[2] = {0.0f, 0.0f};
    float link_min_upper[2] = {0.0f, 0.0f};
    // Per-band limits of the microphone section.
    float bandLimits[kBands] = {};
    // The nine-band block's own fields (read by Multiband3::Process). The construction switches
    // follow the layout selectors (Init): levelMode the Auto EQ level path (equaliser layouts),
    // lastBandOff the last band left out (the bass equaliser), agcRecord the AGC linking rules
    // (single-band layout). tiltGainA / tiltGainB are written by the block every block.
    float tiltGainA[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float tiltGainB[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float holdTrim = 1.0f, timeTrim = 1.0f, driveTrim = 1.0f;
    float cornerGains[8] = {1, 1, 1, 1, 1, 1, 1, 1};  // (A, B) at 35, 330, 2200 and 10000 Hz
    float linkBase = 32.0f;
    float linkThresholds[4] = {32.0f, 32.0f, 32.0f, 32.0f};
    uint8_t levelMode = 0, lastBandOff = 0, firstBandOff = 0, agcRecord = 0;
    // Band coupling matrix as stored and shown (row = receiving band), its automatic and
    // normalised rows, and the flag the block sets when it rewrites the stored matrix.
    float couplingMatrixStored[kBands][kBands] = {};
    uint8_t matrixAuto[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint8_t matrixNorm[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::atomic<uint8_t> matrixTouched{0};
    // Set by the processing chain at each block start while a band in use keeps its level near
    // the wideband level (its link above over 0.25 or its link below under 4); the current
    // AGC's wideband meter reads it.
    std::atomic<uint8_t> widebandTracking{0};
    // The block rewrites the cells of its automatic rows while the settings passes read them and
    // write the others: one atomic access per cell or row switch on both sides.
    float MatrixCell(int r, int k) const { return PublishedAccess::Load(couplingMatrixStored[r][k]); }
    void SetMatrixCell(int r, int k, float v) { PublishedAccess::Store(couplingMatrixStored[r][k], v); }
    uint8_t MatrixAuto(int r) const { return PublishedAccess::Load(matrixAuto[r]); }
    uint8_t MatrixNorm(int r) const { return PublishedAccess::Load(matrixNorm[r]); }
    // The block marks a rewritten matrix after its cells (release); the passes take the mark
    // (read and cleared in one step, so that a matrix written meanwhile marks it again).
    void MarkMatrixTouched() { matrixTouched.store(1, std::memory_order_release); }
    bool TakeMatrixTouched() { return matrixTouched.exchange(0, std::memory_order_acq_rel) != 0; }
    // Auto EQ per band: effect strength, floor and ceiling (dB), voice effect, hard gate
    // threshold, gate recovery speed (dB/s) and gate pull speed.
    float effectStrength[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    float minimumLevel[kBands] = {-12, -12, -12, -12, -12, -12, -12, -12, -12};
    float maximumLevel[kBands] = {12, 12, 12, 12, 12, 12, 12, 12, 12};
    float voiceEffect[kBands] = {};
    float gateThresholdHardBand[kBands] = {};
    float gateRecoverySpeed[kBands] = {};
    float gatePullSpeed[kBands] = {};
    // Per-band activity values a[k] and c[k] that the section's band work keeps (written by the
    // chain's band block, read by the engine's sample-rate plan on another thread). A band is
    // active when a[k] > 0.25 or c[k] < 4.0, the rule the AGC uses for its extra band.
    std::atomic<float> activityA[kBands] = {};
    std::atomic<float> activityC[kBands] = {4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f};
    bool BandActive(int band) const {
        if (band < 0 || band >= kBands) return false;
        return activityA[band].load(std::memory_order_relaxed) > 0.25f ||
               activityC[band].load(std::memory_order_relaxed) < 4.0f;
    }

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
    // Factory state of the section and of its band records, by flags and layout selectors.
    void SetDefaults();
};
