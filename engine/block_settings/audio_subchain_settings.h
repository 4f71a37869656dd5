#pragma once
// The settings of every processing block of the chains, one record per engine. The blocks read
// it directly; the synchronisation passes write single fields into it.
#include <cstdint>

#include "codec/control/quillex_settings_area.h"
#include "dsp/agc/agc_settings.h"
#include "dsp/agc/singleband_settings.h"
#include "dsp/bass/bass_settings.h"
#include "dsp/dadiruzadud/dadiruzadud_settings.h"
#include "dsp/calibrate/fm_calibration_settings.h"
#include "dsp/clipper/bass_clipper.h"
#include "dsp/clipper/clip_settings.h"
#include "dsp/clipper/final_clipper.h"
#include "dsp/equalizer/equalizer_settings.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/exciter/generator_settings.h"
#include "dsp/exciter/highs_exciter.h"
#include "dsp/loudness/bass_protection.h"
#include "dsp/loudness/bs412.h"
#include "dsp/phase/phase_settings.h"
#include "dsp/fmhiss/fm_hiss_settings.h"
#include "dsp/noise/pnr_settings.h"
#include "dsp/reverb/dereverb_settings.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband2_settings.h"
#include "dsp/zivirazid/declip_settings.h"
#include "platform/aligned.h"
#include "engine/block_settings/audio_subchain_extra.h"
#include "engine/block_settings/single_choice_flags.h"
#include "dsp/multiband/multiband_section.h"
#include "dsp/stereo/stereo_settings.h"
#include "dsp/voice/voice_detection.h"
#include "dsp/stereo/stereo_delay_settings.h"
#include "dsp/reverb/reverb_settings.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_dynamics.h"

struct AudioSubchainSettings : AlignedNew<AudioSubchainSettings> {
    AudioSubchainSettings();
    ~AudioSubchainSettings();
    AudioSubchainSettings(const AudioSubchainSettings&) = delete;
    AudioSubchainSettings& operator=(const AudioSubchainSettings&) = delete;

    // Factory state of every setting (see engine/block_settings/subchain_defaults.cpp); without full the FM and
    // AM transmitter settings stay, except that both are switched off.
    void SetDefaults(bool full);
    // The clipper record's factory values (its listed settings and the composite values without
    // a row of their own); the record's fields without a parameter keep their own defaults.
    void SetClipperDefaults();
    // The Hot Sound compressor's factory values (its band record's switch, density, drive,
    // threshold, knee, limit, speeds and ratio; the stage's limit times, exponential release and
    // progressive ratio).
    void SetHotSoundDefaults();
    // A wideband compressor's settings record (singleband1 or singleband2) from its preset,
    // which is the one of the alternative flag; the flag is also the gain-shape mode, and both
    // wideband compressors start outside it (their gain kernels at work), so it is cleared
    // after the preset.
    static void PresetWidebandCompressor(BandDynamicsSettings& record);
    // The wideband compressor's engine type (the record's kind: 1 "Digital", 2 "Analog", 3
    // "Adaptive") sets the gain-shape mode and the threshold factor of its Compressor block: the
    // gain-shape mode is the adaptive type's (gains of 1 or more that follow onsets and the
    // level's spread), the digital type compresses with its gain kernels, and the analog type
    // runs Compressor2, which leaves the record as the digital type has it. Every type keeps the
    // threshold where the operator set it (factor 1): both engines read the one band record's
    // threshold, so a change of type never moves the level where compression starts. Pass 4
    // calls it after storing the type.
    static void TakeWidebandCompressorType(BandDynamicsSettings& record);
    static constexpr int32_t kAnalogCompressorType = 2;
    static constexpr int32_t kAdaptiveCompressorType = 3;

    // The four records of the stereo image blocks, their record types (preset modes) fixed by
    // the constructor: input correction (azimuth, phase limit, polarity fix) 0, stereo image 0,
    // multipath stereo 2, streaming stereo 3.
    StereoSettings azimuth;
    StereoSettings stereoImage;
    StereoSettings multipathStereo;
    StereoSettings streamingStereo;
    // Old multiband compressor (11 bands), with the stereo boost values the stereo section copies
    // from it (enhancer_strength, enhancer_max_increase, enhancer_multiply,
    // enhancer_not_below_input).
    Multiband2WideSettings oldMultiband;
    // Phase rotator.
    // The phase rotator's record (both forms of the block read it).
    PhaseRotationSettings phaseRotator;
    // Old wideband compressor: the single-band gain rider's record.
    SinglebandSettings oldSingleband;
    // Auto EQ and Bass EQ.
    MultibandSection autoEq;
    MultibandSection bassEq;
    // AGC.
    struct {
        uint8_t on = 0, dualbandOn = 0, multibandAgcOn = 0;
        Compressor2Settings preAgc;
        peq_data* peq = nullptr;  // allocated
    } agc;
    // The AGC's records: the core record that both AGC generations read (switch, type, drive,
    // target, ratio, window), the legacy multiband AGC's record (its core pointer is agcCore)
    // and the bass AGC's. The chain's AgcMultiband and AgcBass blocks are built on them.
    AgcCoreSettings agcCore;
    AgcMultibandSettings agcMultiband;
    AgcBassSettings agcBass;
    // Dual-band AGC (the current AGC: Multiband3 #110).
    MultibandSection dualbandAgc;
    // Channel delay.
    struct {
        uint8_t on = 0;
        float leftDelay = 0.0f;
    } channelDelay;
    // Filters (the second record is addressed by no parameter).
    struct Filters {
        float lowpassFrequency = 20000.0f;
        float fmLowpassFrequency = 16400.0f;
        uint8_t fmLowpassOn = 1;
        float amLowpassFrequency = 4500.0f;
        uint8_t amLowpassOn = 1;
        float value = -1.0f;
        float highpassFrequency = 30.0f;
        uint8_t highpassDiff = 1, lowpassDiff = 1;
    } filters, filters2;
    peq_data peqA, peqB;
    // Noise gate, and the eight-band stage of the per-output jobs (no parameters of its own).
    Multiband2Settings noiseGate;
    Multiband2Settings outputBands;
    // The bass protection's record (the chain's protection block is built on it).
    BassProtectionSettings bassProtection;
    // Final AGC (RMS style) of the old wideband compressor: its block's record.
    SinglebandFinalAgcSettings finalAgc;
    // FM stereo hiss removal.
    FmHissSettings fmHiss;
    // Low-latency impulse history of the phase rotation.
    PhaseRotationIIRSettings phaseRotationImpulse;
    // Zivirazid and dequantizer (dsp/zivirazid/declip_settings.h).
    ZivirazidSettings zivirazid;
    DequantizerSettings dequantizer;
    // The simple clipper's record (the chain's final clipper is built on it), the smart
    // de-esser's slope and the AGC de-esser's limit (the records those blocks read).
    FinalClipperSettings simpleClipper;
    float deesserSlope = 0.25f;
    float deesserLimit = 200000.0f;
    // Clipper and composite clipping.
    struct {
        uint8_t normalAlso = 0, addQuadrature = 0;
        // The level demodulated peaks are clipped at (1: 0 dB).
        float normalAlsoLevel = 1.0f;
        int32_t quadratureSteps = 3;
        float quadratureClipLevel = 0.1f;
        // Tirvane mask: its movement, strictness (0 to 3), use area and sides level.
        float maskMove = 0.0f;
        int32_t maskAudioQuality = 3;
        float maskUseArea = 0.9f, maskSidesLevel = 40.0f;
        uint8_t maskLegacy = 0, maskStrictPostFilter = 1;
    } composite;
    // The clipper blocks' settings record (with the composite clipping values it holds); its
    // distortion curve is clipperPeq.
    ClipSettings clipper;
    peq_data clipperPeq;
    // Single-band compressor 2 (band record shared with compressor 3).
    BandRecord singleband2Band;
    // Multiband compressors 1 and 2.
    MultibandSection multiband1;
    MultibandSection multiband2;
    // The main equalizer's record (its four blocks in each chain read it) and the phase
    // equalizer's.
    EqualizerSettings equalizer;
    PhaseEqualizerSettings phaseEqualizer;
    // Single-band compressor 1 (band record shared with compressor 1A).
    BandRecord singleband1Band;
    BandDynamicsSettings singleband1;
    BandDynamicsSettings singleband2;
    // Vizuror Idiravev.
    MultibandSection vizuror;
    float vizurorMultiplierTotal = 1.0f;
    // Dadiruzadud and dehummer.
    DaDiruzadudSettings dadiruzadud;
    // The noise-print reduction (the "Devovodi" record of Pnr, with its learned prints).
    using Dehummer = PnrSettings;
    Dehummer dehummer;
    // Compressor stages.
    Compressor2Settings singleband3;
    peq_data stagePeq;
    Compressor2Settings singleband1A;
    // Bass effects: the blocks' own records (dsp/bass/bass_settings.h). The bass boost's record
    // also gives the Veze Vode pair its Difference switch and its placement.
    BassBoostSettings bassBoost;
    // The six Vidodevez Eded instances read the first, the Veze Vode pair the second.
    BassEffectSettings vidodevezEded;
    BassEffectSettings vudadororeza;
    // The bass clipper's record (the chain's bass clipper is built on it).
    BassClipperSettings bassClipper;
    struct {
        uint8_t on = 0, diff = 0;
        float faster = 50.0f;
    } hardLimit;
    // Stereo enhancers.
    uint8_t reverbProtection = 0;
    StereoDelaySettings stereoDelay;
    // Voza Ziri: the record of the chain's three BassInYourFace blocks, with the Sub Bass
    // Boost's equalizer record (its curve, switch and Difference; the chain's three sub-bass
    // equalizers read it) and compressor records.
    struct VozaZiri : BassInYourFaceSettings {
        // The Sub Bass Boost's effect strength (the boost the compressor leaves is added
        // strength - 1 times over) and its minimum remaining level.
        float equalizerStrength = 1.0f;
        float equalizerReduction = 1.0f;
        // Quick adjust's deep bass synthesis factor for the sub-bass equalizer (written by the
        // settings passes with relaxed atomic stores; the bands take theirs in quick_amount).
        float equalizerQuick = 1.0f;
        EqualizerSettings equalizer;
        Compressor2Settings compressor;
        BandRecord compressorBand;
    } vozaZiri;
    // Highs enhancer (Dezedere Rediv), highs exciter, spectral hole filler, bass exciter. The
    // chains' three highs enhancers (jobs 70 to 72) are built on the first record.
    HighInYourFaceSettings highsEnhancer = HighInYourFaceSettings::Highs();
    // The highs exciter's record (the chains' highs exciters are built on it).
    HighsExciterSettings highsExciter;
    // The spectral hole filler (job 75) reads the generator's own record.
    HighInYourFaceSettings spectralHoleFiller = HighInYourFaceSettings::HoleFiller();
    // The bass exciter (job 120) reads the generator's own record too.
    HighInYourFaceSettings bassExciter = HighInYourFaceSettings::BassExciter();
    // BS.412: the limiter's record (the main chain's BS412 block is built on it; its derived
    // fields are written by the rate plan, its sample rate by the collect loop). Its compressor
    // is the Hot Sound compressor's record, allocated with its own band record (compressor->band).
    Bs412Settings bs412;
    struct CalibrationRecord {
        float level = 1.0f;
        float toneFrequency = 400.0f;
        uint8_t toneOn = 0;
    } calibration;
    // The transmitter calibration's points, test switches and test tone (the settings record
    // of the engine's calibration block). The output stage reads it whole: the settings passes
    // publish it behind its sequence count (platform/published_record.h).
    FmCalibrationSettings fmCalibration;
    PublishedSequence fmCalibrationSequence;
    float fmCalibrationPhaseShift[2] = {0.0f, 0.0f};
    peq_data emphasisPeq;
    uint8_t fmOutputTiltToneOn = 0;
    float fmOutputTiltToneFreq = 30.0f;
    // FM signal.
    struct {
        uint8_t enabled = 0, preemphasisEnabled = 1, preemphasizeOutput = 0, nonLinearDeemphasis = 0;
        uint8_t stereoEncoder = 0, stereoEncoderPolar = 0, rdsEncoder = 0;
        uint8_t compositeClipperOn = 1, tirvane = 0;
        float tirvaneAmplification = 0.91f;
        uint8_t bs412On = 0;
        float rdsVolume = 4.5f, pilotVolume = 9.0f;
        uint8_t ssbOn = 0, multipathClipperOn = 0;
        float multipathClipper = 1.0f;
        uint8_t forceTirvane = 0;
        // The composite output's rate in Hz, written by the engine's sample-rate plan (0 until
        // the first plan).
        float compositeOutputRate = 0.0f;
    } fm;
    // AM signal.
    struct {
        uint8_t enabled = 0, asymmetryEnabled = 0;
        float asymmetryStrength = 1.25f;
        uint8_t preemphasis = 0, preemphasizeOutput = 1, stereo = 1, downmix = 1;
    } am;
    peq_data amPeq;
    // Low-level boost.
    Compressor2Settings llb;
    BandRecord llbBand;
    // Stereo reverb.
    ReverbSettings stereoReverb;
    // DeReverb.
    using DeReverb = DeReverbSettings;
    DeReverb deReverb;
    // Microphone dehummer.
    Dehummer micDehummer;
    // Microphone DeReverb.
    DeReverb micDeReverb;
    // Microphone noise gate.
    Multiband2Settings micNoiseGate;
    // Microphone AGC.
    Compressor2Settings micAgc;
    BandRecord micAgcBand;
    // Microphone multiband compressor.
    MultibandSection micMultiband;
    // Microphone single-band compressor 3.
    Compressor2Settings micSingleband3;
    BandRecord micSingleband3Band;
    // Microphone mixer.
    MicMixerSettings micMixer;
    // Speech detection: the record its block reads.
    VoiceDetectionSettings voiceDetection;
    // Composite codec.
    QuillexSettingsArea codec;
    // Difference switches of blocks whose own records do not carry them yet: the pre-AGC's, the
    // post-AGC compressor's and the bass exciter's. (The Hear switches are flags of singleChoice.)
    struct {
        uint8_t dualbandPre = 0, singleband1 = 0, bassExciter = 0;
    } difference;
    // The Hear flags by chain position and the one elected from them.
    SingleChoiceFlags singleChoice;
    // Settings that no block reads yet.
    AudioSubchainExtra extra;
};
