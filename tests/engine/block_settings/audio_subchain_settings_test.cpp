/*
 * Checks what a newly constructed audio settings object holds, and what a defaults reset and a
 * change of wideband compressor type leave in it. The fixture builds a new object for each test,
 * so a test may write to it without disturbing the next. One long table compares plain numbers and
 * flags with literals. The other tests cover what such a table cannot express: pointers shared
 * between stages, equalizer records reached by address, flag bits that decide which band arrays
 * are filled, and values looked up by parameter id. A deliberate change of a default therefore
 * needs its literal changed here as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/equalizer/peq_data.h"
#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/block_settings/subchain_defaults.h"

namespace {

// One row of the value table. Both sides are widened to double so that flags, integers and floats
// can sit in one list and go through one comparison; widening a float or a 32-bit integer to
// double loses nothing.
struct Field {
    const char* name;
    double actual;
    // The literal must have the precision of the field. A float field set to 0.2f equals 0.2f
    // widened to double, about 0.200000003, but not the double 0.2, so fractional values are
    // written with the f suffix.
    double expected;
};

// Gives each test its own settings object. Several tests change fields, reset defaults or write
// through shared pointers, which is harmless because googletest constructs a new fixture for each
// TEST_F.
class AudioSubchainSettingsTest : public ::testing::Test {
protected:
    // Runs before the body of each test. Because nothing but the constructor has touched the
    // object at that point, a test that reads it first sees pure construction values.
    void SetUp() override {
        s.reset(new AudioSubchainSettings());
        // A fatal failure in SetUp makes googletest skip the test body, so the bodies can use s
        // without checking it again.
        ASSERT_NE(s, nullptr);
    }
    // Owns the object for the length of one test. The tables below keep raw addresses of records
    // inside it, or of records it points to, and these must not outlive it.
    std::unique_ptr<AudioSubchainSettings> s;
};

// Builds a row from a member path: the path becomes the name printed on failure, and s-> is put in
// front of it to read the value. F(azimuth.maxAngle, 1.0f) gives the name "azimuth.maxAngle",
// s->azimuth.maxAngle and 1.0f, both as double. The cast encloses the whole expression, so a path
// ending in "& 0xff" is masked before it is converted. It works only where s names the settings
// object.
#define F(expr, value) Field{#expr, static_cast<double>(s->expr), static_cast<double>(value)}

// Compares the fields one by one with their construction values. Long arrays are sampled at chosen
// positions, such as slotPort[0] and slotPort[99], so an element that is not listed is not
// covered. Building the table already reads through bs412.compressor and its band, so the
// constructor must have set both pointers before any comparison takes place.
TEST_F(AudioSubchainSettingsTest, ConstructorValues) {
    const std::vector<Field> fields = {
        F(azimuth.presetMode, 0), F(azimuth.azimuthEnabled, 0), F(azimuth.fixPhaseOn, 0),
        F(azimuth.maxAngle, 1.0f), F(azimuth.strength, 1.0f), F(azimuth.limitAzimuth, 60),
        F(azimuth.azimuthChangeSpeed, 0.2f), F(azimuth.phaseFixEnabled, 0), F(azimuth.phaseFixBadThreshold, 155),
        F(stereoImage.presetMode, 0), F(stereoImage.enabled, 0), F(stereoImage.amplifier, 1.0f),
        F(stereoImage.width, 1.0f), F(stereoImage.shift, 0), F(stereoImage.maxAngle, 1.0f),
        F(stereoImage.stereoOnly, 0), F(stereoImage.lminRPhase, 0.25f),
        F(multipathStereo.presetMode, 2), F(multipathStereo.enabled, 0), F(multipathStereo.amplifier, 1.0f),
        F(multipathStereo.width, 1.0f), F(multipathStereo.maxAngle, 0.5f), F(multipathStereo.filterStart, 0),
        F(multipathStereo.filterEnd, 0), F(multipathStereo.centerBassFrequency, 70),
        F(streamingStereo.presetMode, 3), F(streamingStereo.enabled, 0),
        F(streamingStereo.amplifier, 0.5f), F(streamingStereo.width, 0.5f),
        F(streamingStereo.maxAngle, 0.888889f), F(streamingStereo.centerBassAtFrequency, 0),
        F(streamingStereo.centerBassFrequency, 70), F(streamingStereo.filterStart, 1000),
        F(streamingStereo.filterEnd, 1400),
        F(oldMultiband.enabled, 0), F(oldMultiband.max_volume[0], 1000), F(oldMultiband.max_volume[1], 6270),
        F(oldMultiband.max_volume[6], 6780), F(oldMultiband.max_volume[10], 1190),
        F(oldMultiband.upspeed[0], 0.00005f), F(oldMultiband.upspeed[10], 0.00005f),
        F(oldMultiband.downspeed[5], 0.0004f), F(oldMultiband.clip_position[1], 1.5f),
        F(oldMultiband.clip_position[4], 2.5f), F(oldMultiband.clip_position[10], 2), F(oldMultiband.equalize, 0),
        F(oldMultiband.limit_offset, 1.0f), F(oldMultiband.final_limit, 1.0f),
        F(oldMultiband.final_limit_decay, 0.0007f), F(oldMultiband.clip_enabled, 1),
        F(oldMultiband.always_reband, 0), F(oldMultiband.flat_response, 1), F(oldMultiband.steepness_enabled, 1),
        F(oldMultiband.steepness, 0.3f), F(oldMultiband.lock_band_1_2, 0),
        F(oldMultiband.voice_first_band, 4), F(oldMultiband.voice_last_band, 7),
        F(oldMultiband.enhancer_strength, 1.0f), F(oldMultiband.enhancer_max_increase, 3.0f), F(oldMultiband.enhancer_multiply, 1.0f),
        F(oldMultiband.enhancer_not_below_input, 1), F(phaseRotator.enabled, 0), F(phaseRotator.startFreq, 700),
        F(phaseRotator.startSpeed, 1400), F(phaseRotator.rotations, 4), F(phaseRotator.smoothness, 0.98f),
        F(oldSingleband.on, 0), F(oldSingleband.minGain, 0), F(oldSingleband.target, 32767),
        F(oldSingleband.maxVolume, 1.5f), F(oldSingleband.upSpeed, 0.004095f),
        F(oldSingleband.downSpeed, 0.000539601f), F(oldSingleband.limiter, 0),
        F(channelDelay.on, 0), F(channelDelay.leftDelay, 0), F(filters.lowpassFrequency, 20000),
        F(filters.fmLowpassFrequency, 16400), F(filters.fmLowpassOn, 1), F(filters.amLowpassFrequency, 4500),
        F(filters.amLowpassOn, 1), F(filters.value, -1.0f), F(filters.highpassFrequency, 30),
        F(filters.highpassDiff, 1), F(filters.lowpassDiff, 1), F(filters2.lowpassFrequency, 20000),
        F(filters2.highpassFrequency, 30), F(filters2.value, -1.0f),
        F(noiseGate.enabled, 0), F(bassProtection.enabled, 0), F(bassProtection.two_steps, 0),
        F(bassProtection.clip_level, 140), F(bassProtection.deep_bass_boost, 0), F(finalAgc.rise_speed, 0.000007f),
        F(finalAgc.fall_speed, 0.000241506f), F(finalAgc.peak_allowance, 1.5f), F(fmHiss.on, 0),
        F(fmHiss.medianPosition, 25), F(fmHiss.maxMultiplier, 2.0f), F(fmHiss.reduction, 150),
        F(fmHiss.delay, 2.5f), F(fmHiss.medianDelay, 7.5f), F(agcBass.on, 0),
        F(agcBass.rise_speed, 0.000050304f), F(agcBass.fall_speed, 0.00214576f),
        F(agcBass.peak_allowance, 1.0f), F(phaseRotationImpulse.lookAhead, 32),
        F(phaseRotationImpulse.lookBack, 128),
        F(zivirazid.on, 0), F(zivirazid.analogInput, 0), F(zivirazid.quality, 25), F(zivirazid.stepReduction, 0.87f),
        F(zivirazid.maxDistortion, 0.11f), F(zivirazid.marginDefinitely, 0.97f), F(zivirazid.marginLikely, 0.8f),
        F(zivirazid.marginMaybe, 0.67f), F(zivirazid.onlyIfTiltFound, 1), F(zivirazid.straightLineMargin, 0.45f),
        F(zivirazid.clippedIfBelowShortTermMargin, 0.27f), F(zivirazid.clippedIfBelowShortTermOn, 1),
        F(zivirazid.doNotAllowPeaksLower, 0), F(zivirazid.notIfNotNeededStrength, 1.0f),
        F(zivirazid.notIfNotNeededStrengthMore, 1.0f), F(zivirazid.percentageToRemove, 0.31f),
        F(zivirazid.percentageToRemoveShort, 0.62f), F(zivirazid.defaultCenterTilt, 0),
        F(zivirazid.tiltMaximumMotion, 0.0277778f), F(zivirazid.tiltLevelDetection, 1),
        F(zivirazid.tiltMinimumLevel, -0.25f), F(zivirazid.tiltMaximumLevel, 0.25f),
        F(zivirazid.histogramSymmetrical, 0), F(zivirazid.adjustLikely, 1), F(zivirazid.adjustMaybe, 1),
        F(zivirazid.allowAddDynamics, 1.0f), F(zivirazid.veilNormalDownspeed, 0.44f),
        F(zivirazid.veilAfterSpikeDownspeed, 1.16f), F(zivirazid.veilReductionTime, 1.62f), F(zivirazid.mp3, 1),
        F(zivirazid.mp3MarginSamples, 1),
        F(dequantizer.on, 0), F(dequantizer.quality, 0.8f), F(dequantizer.stepReduction, 0.71f),
        F(dequantizer.bits, 16), F(dequantizer.maxReductionMultiplier, 2.0f),
        F(dequantizer.reductionStartMultiplier, 1.0f), F(simpleClipper.enabled, 0), F(simpleClipper.lowCpu, 0),
        F(simpleClipper.drive, 1.0f), F(simpleClipper.preLimitLevel, 1.75f), F(deesserSlope, 0.25f),
        F(composite.normalAlso, 0), F(composite.normalAlsoLevel, 1), F(clipper.preclip_oversample_x16, 0), F(composite.addQuadrature, 0),
        F(composite.quadratureSteps, 3), F(composite.quadratureClipLevel, 0.1f), F(clipper.clipper_quality_composite, 15),
        F(clipper.composite_low_frequencies_traditional_method, 0),
        F(clipper.composite_high_frequencies_traditional_method, 1), F(clipper.override_optimize_for_lossy_codec, 1),
        F(composite.maskMove, 0), F(composite.maskAudioQuality, 3), F(composite.maskUseArea, 0.9f),
        F(composite.maskSidesLevel, 40), F(composite.maskLegacy, 0), F(composite.maskStrictPostFilter, 1),
        F(clipper.clipper_quality, 6), F(clipper.Loudness_reflection_strength, 0.1f), F(clipper.clipper_small_overlap_lq_mode, 0),
        F(clipper.clipper_oversample_lq_mode, 1), F(clipper.Loudness_allow_more_distortion, 0), F(clipper.disable_distortion_on_tones, 1),
        F(clipper.disable_distortion_on_little_highs, 0), F(clipper.bass_clip_enabled, 1),
        F(clipper.stage1_clipper_lowbass_on, 0), F(clipper.stage1_clipper_lowbass_static_clip_stopfreq_1, 0), F(clipper.stage1_clipper_lowbass_static_clip_stopfreq_2, 55),
        F(clipper.stage1_clipper_bass_strict_clipping_reps, 1), F(clipper.stage1_bol, 1), F(clipper.stage3_clipper_lowbass_static_clip_stopfreq_1, 100),
        F(clipper.stage3_clipper_lowbass_static_clip_stopfreq_2, 300), F(clipper.clipper_lowbass_static_clip_stopfreq_1, 80), F(clipper.clipper_lowbass_static_clip_stopfreq_2, 220),
        F(clipper.clipper_bass_nonconstant_tone_sensitivity, 1.5f), F(clipper.clipper_bass_nonconstant_tone_sensitivity_highs, 1.0f),
        F(clipper.clipper_smoothe_mids_width, 4), F(clipper.clipper_smoothe_peak_detection_steepness, 0.278639f),
        F(clipper.clipper_bass_allowed_highs_distortion, 0.01f), F(clipper.clipper_bass_allowed_highs_distortion_add_tone_threshold, 0.25f),
        F(clipper.tone_purity_vs_punch, 0.25f), F(clipper.big_filter_highs_distortion, 70),
        F(clipper.sparkling_highs_on, 1), F(clipper.sparkling_highs_multiplier, 1.5f),
        F(clipper.clipper_reduce_asymmetric_bass, 1), F(clipper.bass_clipping_smooth_slope, 1), F(clipper.bass_clipping_delay, 0.033f),
        F(clipper.bass_clipping_delay_response_speed, 20), F(clipper.bass_clipping_delay_strength, 0.5f),
        F(clipper.clipper_bassshape_maxharmfreq, 160), F(clipper.clipper_bassshape_badness, 1.0f),
        F(clipper.clipper_max_audio_time_spread_short, 0.2f), F(clipper.clipper_max_audio_time_spread_medium, 0.2f), F(clipper.clipper_hiss_local_distortion_multiplier, 2.0f),
        F(clipper.clipper_hiss_longterm_distortion_multiplier, 0), F(clipper.clipper_hiss_local_distortion_multiplier_beepsens, 0.5f), F(clipper.clipper_highs_gap_protection_preemphasized_hq, 0),
        F(clipper.clipper_new_highs_gap_protection, 5), F(clipper.clipper_new_bass_gap_protection_on, 0),
        F(clipper.clipper_new_bass_gap_protection_total_stages, 2), F(clipper.clipper_new_bass_gap_protection_bassfreq, 40),
        F(clipper.new_highs_gap_protection_threshold, 2.25f), F(clipper.clipper_new_highs_gap_protection_preclip_on, 1),
        F(clipper.loudHighsGapProtection_highs_offset, 3500), F(clipper.clipper_bass_high_imd_reduction_strength, 1.0f), F(clipper.clipper_bass_high_imd_reduction_start, 60),
        F(clipper.clipper_bass_strict_clipping_reps, 1), F(clipper.clipper_highs_protection_reps, 3), F(clipper.clipper_mids_strict_clipping_reps, 1),
        F(clipper.clipper_protect_voice_vibrations, 1), F(clipper.ControlledDistortion, 0),
        F(clipper.ControlledDistortion_sensitivity, 15), F(clipper.ControlledDistortion_threshold, 3.5f),
        F(clipper.ControlledDistortion_controlled_distortion_sand_filter_width, 4000), F(clipper.Loudness_PreLimiter_On, 0), F(clipper.Loudness_PreLimiter_Smother, 1.0f),
        F(clipper.Loudness_PreLimiter_Tones_Only_Threshold, 0.5f), F(clipper.clipper_smallfilter, 1), F(clipper.clipper_upsampled_highs_clipping, 0),
        F(clipper.new_clip_method_mirror_vantor, 1), F(clipper.clipper_quality_composite_vantor, 8),
        F(clipper.clipper_quality_composite_vantor_reps_upsampled, 3), F(clipper.clipper_run_as_limiter, 0), F(clipper.clipper_limit_instead_attack_time_ms, 2),
        F(clipper.clipper_limit_instead_release_time_ms, 1000), F(clipper.clipper_limit_instead_bass_sensitivity, 0.5f),
        F(clipper.clipper_limit_instead_bass_size_hz, 150), F(clipper.clipper_limit_instead_maximum_relative_time, 0.1f),
        F(clipper.clipper_limit_instead_smooth_to_right_time, 250), F(clipper.bass_legacy_855_bass_clipper, 1),
        F(clipper.bass_new_900_bass_clipper_steps, 2), F(clipper.loudHighsGapProtection_high_frequency_priority, 0.7f),
        F(clipper.Clipper_even_harmonics_on, 1), F(clipper.Clipper_even_upto_start, 400), F(clipper.Clipper_even_upto_end, 800),
        F(clipper.Clipper_even_multiply, 0.5f), F(clipper.Clipper_even_limit, 2.0f),
        F(equalizer.on, 0), F(phaseEqualizer.on, 0), F(phaseEqualizer.forceTraditional, 0),
        F(phaseEqualizer.lookaheadQuality, 1.0f), F(phaseEqualizer.lookaheadSlope, 0.5f),
        F(dadiruzadud.enabled, 0), F(dadiruzadud.preringingKillerOn, 1), F(dadiruzadud.preringingKillerDiff, 0),
        F(dadiruzadud.testLeftOnly, 0), F(dadiruzadud.volumeEffectStrength, 1.5f), F(dehummer.on, 0),
        F(dehummer.medianPosition, 0.1f), F(dehummer.ignoreLowest, 0.1f), F(dehummer.ignoreHighest, 0.1f),
        F(dehummer.sigmaMultiplier, 3.0f), F(dehummer.sigmaSteepness, 0.5f), F(dehummer.continuousLearning, 0),
        F(dehummer.learningTime, 0.3f),
        // The wideband compressors' output level (their detector presets': a 0 would zero T and
        // the post-AGC Difference factor).
        F(singleband1Band.amplification_out, 1.0f), F(singleband2Band.amplification_out, 1.0f),
        // The stand-alone compressor stages' band records keep their construction output level and
        // limit (no preset writes them; 0 played silence).
        F(llbBand.amplification_out, 1.0f), F(llbBand.clip, 2050000.0f), F(micAgcBand.amplification_out, 1.0f),
        F(micSingleband3Band.amplification_out, 1.0f), F(micSingleband3Band.clip, 2050000.0f),
        F(vozaZiri.compressorBand.amplification_out, 1.0f), F(vozaZiri.compressorBand.clip, 2050000.0f),
        F(bassBoost.enabled, 0), F(bassBoost.strength, 1.0f), F(bassBoost.drive, 0.5f), F(bassBoost.input_start, 0),
        F(bassBoost.input_end, 120), F(bassBoost.harmonics_start, 120), F(bassBoost.harmonics_end, 250),
        F(bassBoost.clip_factor, 1.5f), F(bassBoost.clip_relative, 1), F(bassBoost.preserve_louder_peaks, 1),
        F(bassBoost.difference, 0), F(bassBoost.quick_amount, 1.0f), F(bassBoost.location, 0),
        F(vidodevezEded.enabled, 0), F(vidodevezEded.lowpass_freq, 60), F(vidodevezEded.lowpass_slope, 12),
        F(vidodevezEded.output_highpass_freq, 30), F(vidodevezEded.output_highpass_slope, 18),
        F(vidodevezEded.output_lowpass_freq, 80), F(vidodevezEded.output_lowpass_slope, 12),
        F(vidodevezEded.multiply_effect, 0.3548f), F(vidodevezEded.even_min_amp, 0.5f),
        F(vidodevezEded.even_max_amp, 4.0f), F(vidodevezEded.place, 1), F(vidodevezEded.remove_harmonics, 0),
        F(vidodevezEded.harmonic_max_level[2], 0), F(vidodevezEded.harmonic_max_level[4], -25),
        F(vidodevezEded.harmonic_max_level[18], -80), F(vidodevezEded.bypass_artifact_cleanup_filter, 0),
        F(vidodevezEded.remove_all_harmonics_offset, 0),
        F(vudadororeza.on, 0), F(vudadororeza.lookahead, 10), F(vudadororeza.headroom, 1.0f),
        F(vudadororeza.lowpass_freq, 60), F(vudadororeza.lowpass_slope, 12), F(vudadororeza.output_lowpass_freq, 80),
        F(vudadororeza.output_lowpass_slope, 12), F(vudadororeza.multiply_effect, 0.3548f),
        F(vudadororeza.quick_amount, 1.0f), F(bassClipper.enabled, 0), F(bassClipper.lowpassFreq, 70),
        F(bassClipper.outputLowpassFreq, 125), F(bassClipper.reduceValleys, 1), F(bassClipper.softness, 2.0f),
        F(bassClipper.postClip, 0), F(bassClipper.deformFactor, 1.13f), F(bassClipper.bypassCleanup, 0),
        F(bassClipper.postClipAfterHarmonics, 0), F(hardLimit.on, 0), F(hardLimit.faster, 50),
        F(reverbProtection, 0), F(stereoDelay.on, 0), F(stereoDelay.delayMs, 10), F(stereoDelay.level, 1.0f),
        F(stereoDelay.stopIfWider, 0.66f), F(stereoDelay.nothingBelow, 0.02f), F(stereoDelay.lookAheadMs, 2),
        F(stereoDelay.flipPhase, 1), F(stereoDelay.switchOffSpeed, 0.000014f), F(stereoDelay.peakAttack, 0.1f),
        F(stereoDelay.peakRelease, 0.00005f), F(stereoDelay.attenuationAttack, 0.01f),
        F(stereoDelay.attenuationRelease, 0.001f), F(stereoDelay.secondarySpeedUp, 16),
        F(stereoDelay.highpassFrom, 40), F(stereoDelay.highpassTo, 200), F(stereoDelay.lowpassFrom, 10000),
        F(stereoDelay.lowpassTo, 20000), F(stereoDelay.peakDrop, 0.001f), F(stereoDelay.attack, 0.02f),
        F(stereoDelay.release, 0.0008f), F(stereoDelay.relativeRelease, 0.5f), F(stereoDelay.speedUp, 1.0f),
        F(stereoDelay.volumeEffect, 0.75f), F(stereoDelay.contrastSum, 1.3f), F(stereoDelay.contrastDiff, 2.5f),
        F(stereoDelay.method1Release, 0.00004f),
        F(vozaZiri.on, 0), F(vozaZiri.relative_hpf_frequency, 0.67f), F(vozaZiri.voice_effect, 1.0f), F(vozaZiri.band1_settings.on, 1),
        F(vozaZiri.band1_settings.volume, 1.0f), F(vozaZiri.band1_settings.drop_steepness, 1.5f), F(vozaZiri.band1_settings.lowpass_freq, 50),
        F(vozaZiri.band1_settings.drop_per_oct, 48), F(vozaZiri.band1_settings.lpf_pre_filter, 6), F(vozaZiri.band1_settings.prering_clip_level, 0.3f),
        F(vozaZiri.band1_settings.voice_start_freq, 160), F(vozaZiri.band1_settings.lows_vs_voice_multiplier, 1.0f), F(vozaZiri.band2_settings.on, 1),
        F(vozaZiri.band2_settings.volume, 0.5f), F(vozaZiri.band2_settings.lowpass_freq, 85), F(vozaZiri.band2_settings.drop_per_oct, 96),
        F(vozaZiri.band2_settings.lpf_pre_filter, 4), F(vozaZiri.legacy_incoming_copy, 0), F(vozaZiri.equalizerReduction, 1.0f),
        F(vozaZiri.compressor.release_hold, 50), F(vozaZiri.compressor.ratio_max, 1.0f),
        F(vozaZiri.compressor.jumpValue, 30), F(vozaZiri.compressor.rms_size, 20),
        F(vozaZiri.compressor.jump_protection_threshold, 2),
        F(vozaZiri.compressor.flagAfter, 1),
        F(highsEnhancer.volume, 1.0f), F(highsEnhancer.wideband, 0), F(highsEnhancer.x4, 0),
        F(highsEnhancer.shape_width, 32), F(highsEnhancer.shape_distance, 0.5f),
        F(highsEnhancer.collect_immediately, 0), F(highsEnhancer.start_at_freq_1, 11025),
        F(highsEnhancer.start_at_freq_2, 9200), F(highsEnhancer.follow_dadiruzadud, 1),
        F(highsEnhancer.auto_highpass, 0), F(highsEnhancer.peak_distance_multiplier, 2.5f),
        F(highsEnhancer.peak_distance_maximum, 1000), F(highsExciter.on, 0), F(highsExciter.start_freq, 3500), F(highsExciter.end_freq, 8000),
        F(highsExciter.invert, 0), F(highsExciter.swap_channels, 0), F(highsExciter.percentage_of_peak, 0.25f),
        F(highsExciter.percentage_of_adjustment, 0.01f), F(highsExciter.use_climbing_offset, 0), F(spectralHoleFiller.on, 1),
        F(spectralHoleFiller.volume, 1.41f), F(spectralHoleFiller.start_at_freq_2, 600),
        F(spectralHoleFiller.threshold, 5), F(spectralHoleFiller.slow_up, 1),
        F(spectralHoleFiller.flutter, 1), F(spectralHoleFiller.stronger_flutter, 0),
        F(spectralHoleFiller.detect_mpeg, 1), F(spectralHoleFiller.max_gap_size, 0.3f),
        F(spectralHoleFiller.show_histograms, 0), F(bassExciter.on, 0), F(bassExciter.volume, 1.0f),
        F(bassExciter.start_at_freq_1, 0), F(bassExciter.start_at_freq_2, 0), F(extra.exciter_swap_channels, 0),
        F(bassExciter.voice_effect, 1.0f),
        F(bs412.headroom, 0.15f), F(bs412.max_deviation, 75), F(bs412.amplification_autoadjust, 1), F(bs412.target_level, 0),
        F(bs412.power_push, 2.75f), F(bs412.smart_deesser, 1.0f), F(bs412.smart_debasser, 1.0f),
        F(bs412.debasser_pump, 0.5f), F(bs412.drop_power, 3.0f), F(bs412.upspeed, 0.000022565f),
        F(bs412.downspeed, 0.000252777f), F(bs412.remove_remaining_peaks_above, 1.5f), F(bs412.no_itu1770_for_bass, 0),
        F(bs412.legacy_mode, 0), F(bs412.extra_pw_multiplier, 4.0f),
        F(bs412.test_forced_drop_on_high_output_levels, 1), F(bs412.drop_mix_strength, 0.5f), F(bs412.drop_down_multiplier, 2.5f),
        F(bs412.drop_up_multiplier, 0.5f), F(bs412.hot_extra_dynamics, 1.12202f), F(bs412.window_weights[0], 1),
        F(bs412.window_weights[7], 1), F(bs412.compressor->band->ints[0] & 0xff, 0), F(bs412.compressor->band->gains[0], 1),
        F(bs412.compressor->band->threshold, 7770.516f), F(bs412.compressor->band->knee, 6),
        F(bs412.compressor->band->clip, 32768), F(bs412.compressor->band->downspeed, 50),
        F(bs412.compressor->band->upspeed, 500), F(bs412.compressor->band->ratio, 4), F(bs412.compressor->limit_speed, 4),
        F(bs412.compressor->limit_speed_right, 1), F(highsEnhancer.place, 2), F(fmOutputTiltToneOn, 0), F(fmOutputTiltToneFreq, 30),
        F(fm.enabled, 0), F(fm.preemphasisEnabled, 1), F(fm.preemphasizeOutput, 0), F(fm.nonLinearDeemphasis, 0),
        F(fm.stereoEncoder, 0), F(fm.stereoEncoderPolar, 0), F(fm.rdsEncoder, 0), F(fm.compositeClipperOn, 1),
        F(fm.tirvane, 0), F(fm.tirvaneAmplification, 0.91f), F(fm.bs412On, 0), F(fm.rdsVolume, 4.5f),
        F(fm.pilotVolume, 9), F(fm.ssbOn, 0), F(fm.multipathClipperOn, 0), F(fm.multipathClipper, 1.0f),
        F(fm.forceTirvane, 0), F(am.enabled, 0), F(am.asymmetryEnabled, 0), F(am.asymmetryStrength, 1.25f),
        F(am.preemphasis, 0), F(am.preemphasizeOutput, 1), F(am.stereo, 1), F(am.downmix, 1),
        F(stereoReverb.on, 0), F(stereoReverb.micDistance, 0.5f), F(stereoReverb.room[0], 15),
        F(stereoReverb.room[1], 10), F(stereoReverb.room[2], 2.5f), F(stereoReverb.source[0], 0.75f),
        F(stereoReverb.source[1], 0.5f), F(stereoReverb.microphone[0], 0.5f),
        F(stereoReverb.wallReflectiveness, 0.7f), F(stereoReverb.wallRoughness, 0.0001f),
        F(stereoReverb.equalizerOn, 0), F(deReverb.enabled, 0), F(deReverb.fadeMs, 300),
        F(micDehummer.sigmaMultiplier, 3.0f), F(micDehummer.learningTime, 0.3f), F(micDeReverb.enabled, 0),
        F(micDeReverb.fadeMs, 300), F(micNoiseGate.enabled, 0),
        F(micAgc.variant2, 1), F(micAgc.variant1, 0), F(micSingleband3.limit_speed, 10), F(voiceDetection.on, 0),
        F(voiceDetection.sibilanceDetection, 1), F(voiceDetection.monoDetection, 1),
        F(voiceDetection.monoAdjustTime, 3), F(voiceDetection.stereoVoiceBelow, -25),
        F(voiceDetection.stereoMusicAbove, -8), F(voiceDetection.vowelsFrom, 100), F(voiceDetection.vowelsTo, 1500),
        F(voiceDetection.sibilantsFrom, 5000), F(voiceDetection.sibilantsTo, 10000),
        F(voiceDetection.vowelThreshold, 0.8f), F(voiceDetection.sibilantThreshold, 0.8f),
        F(voiceDetection.sibilantMultiplier, 1.5f), F(voiceDetection.topSliderTime, 0.3f),
        F(voiceDetection.voiceThreshold, 0.6f), F(voiceDetection.musicThreshold, 0.8f),
        F(voiceDetection.decisionSpeed, 1),
        F(codec.encoderEnabled, 0), F(codec.slotEnabled[0], 1), F(codec.slotPort[0], 8854), F(codec.slotEnabled[1], 0),
        F(codec.plusEnabled, 0), F(codec.variableBitrate, 0), F(codec.resetInterval, 0.5f),
        F(codec.passwordProtect, 0), F(codec.redundancyPacketDelay, 64), F(codec.redundancyPacketOverhead, 4),
        F(codec.maxKbitPerSecond, 100), F(codec.gpsStamping, 0), F(codec.gpsStampingDelay, 0.05f),
        F(codec.gpsClockOffset, 0), F(codec.streamFormat, 3), F(codec.slotPort[99], 8854), F(codec.vbrBits, 32),
        F(codec.vbrQuality, 0), F(codec.bitrateV0, 320), F(codec.bitrateV1, 320), F(codec.bitratePlus, 256),
        F(codec.hostSampleRate, 192000), F(codec.rateLimiterOn, 1), F(codec.totalBitrate, 0),
        F(codec.gpsDevice, -1), F(codec.gpsBaudRate, 9600), F(codec.keyPresent, 0), F(codec.displayOffset, 0),
        F(codec.slotInterface[0], 0),
        F(difference.dualbandPre, 0), F(difference.singleband1, 0), F(vozaZiri.equalizer.difference, 0),
        F(difference.bassExciter, 0),
    };
    // The comparison is exact, with no tolerance, so a value the constructor computes must round
    // to the same float as the literal. For example 0.888889f lies about 1.1e-7 above 8/9, roughly
    // two float steps, and a field computed as 8/9 would fail. EXPECT rather than ASSERT lets one
    // run report all the wrong fields by name.
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    // A pointer has no conversion to double, so it is compared outside the table.
    EXPECT_EQ(s->codec.hostSettings, nullptr);
    // All 64 bits must be set. This is compared as an integer because the table's double has 53
    // bits of precision: 2^64-1 and 2^64-2 both round to 2^64 there, and a mask lacking its lowest
    // bit would pass.
    EXPECT_EQ(s->codec.cpuMask, ~0ull);
    // Every text of the codec area starts empty.
    for (const char* t : {s->codec.slotHost[0], s->codec.slotHost[99], s->codec.slotInterfaceText[0],
                          s->codec.slotName[99], s->codec.gpsDevicePath, s->codec.key, s->codec.password, s->codec.hash})
        EXPECT_STREQ(t, "");
}

// Checks the ten centre frequencies as literals, not by a doubling rule, because the rule does not
// hold to the end of the list.
TEST_F(AudioSubchainSettingsTest, OldMultibandCentreFrequenciesDouble) {
    // The first eight values double from 43.06640625, which is 44100/1024, up to 5512.5 =
    // 43.06640625 * 128. The last two leave the series: the next doubling would be 11025, but the
    // list continues with 10000 and 15000. All ten are exact in binary, so it makes no difference
    // whether they are held as float or double.
    const double expected[10] = {43.06640625, 86.1328125, 172.265625, 344.53125, 689.0625,
                                 1378.125,    2756.25,    5512.5,     10000.0,    15000.0};
    // EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place, unlike the
    // exact comparison of the value table. The index is printed to tell which band differs.
    for (int k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(s->oldMultiband.band_freq_hz[k], expected[k]) << k;
}

// Checks the part of an equalizer record that does not depend on where it is used; the range,
// combine mode and point count that do depend on it are checked in the next test. The list is
// written by hand, so a record added to the settings is covered only once it is entered here.
TEST_F(AudioSubchainSettingsTest, EveryEqualizerRecordStartsTheSame) {
    // The entries with & are records stored inside the object or inside one of its stages. agc.peq
    // is entered without & because it already yields an address, and it gets its own alignment
    // check after the loop. The position in this list is the index that a failure prints.
    std::vector<const peq_data*> records = {&s->peqA, &s->peqB, &s->clipperPeq, &s->equalizer.peq,
                                            &s->phaseEqualizer.peq, &s->vozaZiri.equalizer.peq, &s->emphasisPeq,
                                            &s->amPeq, &s->stereoReverb.peq, &s->deReverb.peq,
                                            &s->micDeReverb.peq, s->agc.peq, &s->singleband1Band.peq,
                                            &s->singleband2Band.peq, &s->llbBand.peq, &s->vozaZiri.compressorBand.peq,
                                            &s->micAgcBand.peq, &s->micSingleband3Band.peq, &s->stagePeq};
    for (size_t i = 0; i < records.size(); ++i) {
        const peq_data* p = records[i];
        // Matters for agc.peq, since the address of a member cannot be null. ASSERT ends the test
        // before the reads below go through a null pointer.
        ASSERT_NE(p, nullptr) << i;

        // The expected content is -1 in each cell, not 0, so a record that was merely zeroed would
        // fail. ASSERT stops at the first wrong cell; EXPECT would print a message for each cell
        // of the array.
        for (float c : p->curveCache) ASSERT_EQ(c, -1.0f) << i;
        // The values are the opposite case to the cache: here zero is the required start. A record
        // therefore cannot be prepared by filling it with a single number.
        for (float v : p->values) ASSERT_EQ(v, 0.0f) << i;
        EXPECT_EQ(p->intA, 1) << i;
        EXPECT_EQ(p->marker, -1) << i;
        EXPECT_EQ(p->slope, 6.0f) << i;
        EXPECT_EQ(p->bandTable.lowFrequency, 16.0f) << i;
        EXPECT_EQ(p->bandTable.highFrequency, 16000.0f) << i;
        // One element of the group array stands as a sample, together with the two frequency
        // limits above.
        EXPECT_EQ(p->bandTable.group[3], 6.0f) << i;
        // The record points into itself: table must be the address of its own bandTable. A plain
        // member-wise copy of a record would carry over the address of the source's table, so code
        // that copies or moves one has to set this pointer again.
        EXPECT_EQ(p->table, &p->bandTable) << i;
    }
    // The address must be a multiple of 64. An address such as 0x1010, which is 4112, leaves a
    // remainder of 16 and fails.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->agc.peq) % 64, 0u);
}

// Each record's editor range, combine mode and point count follow its use.
TEST_F(AudioSubchainSettingsTest, CurveRecordsByUse) {
    // Pairs a record with the three values that depend on its use: range is compared with intC,
    // combine with combineMode and points with valueCount.
    struct Case {
        const peq_data* record;
        int range, combine, points;
    };
    // The values fall into groups: 9 and 1 for the three ordinary equalizers, 12 and -1 for the
    // emphasis, AM and clipper curves, 60 and 0 for the phase equalizer, 12 and -2 for the
    // de-reverb and AGC records. The clipper curve alone has 64 points; the others have 256. A new
    // use needs its own row, as no value follows from another.
    const Case cases[] = {
        {&s->equalizer.peq, 9, 1, 256},      {&s->vozaZiri.equalizer.peq, 9, 1, 256},   {&s->stereoReverb.peq, 9, 1, 256},
        {&s->emphasisPeq, 12, -1, 256},      {&s->amPeq, 12, -1, 256},        {&s->clipperPeq, 12, -1, 64},
        {&s->phaseEqualizer.peq, 60, 0, 256}, {&s->deReverb.peq, 12, -2, 256}, {s->agc.peq, 12, -2, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record->intC, c.range);
        EXPECT_EQ(c.record->combineMode, c.combine);
        EXPECT_EQ(c.record->valueCount, c.points);
    }
}

// Checks which band record each compressor stage works on and which of its mode flags are set.
// Some stages share a record on purpose, so an edit for one of them also changes the other.
TEST_F(AudioSubchainSettingsTest, SharedBandRecordsAndStageModes) {
    // Compares addresses, not contents. Two separate records with equal values would look the same
    // until one of them was changed, so only the address proves that singleband1 and singleband1A
    // share theirs. The same holds for singleband2 and singleband3 below.
    EXPECT_EQ(s->singleband1.band, &s->singleband1Band);
    EXPECT_EQ(s->singleband1A.band, &s->singleband1Band);
    // The first wideband stage starts with type 1 and the second with type 2, so the two cannot be
    // treated as copies of one default.
    EXPECT_EQ(s->singleband1.kind, 1);
    EXPECT_EQ(s->singleband2.band, &s->singleband2Band);
    EXPECT_EQ(s->singleband3.band, &s->singleband2Band);
    // The wideband compressor's type is one of its item's options: "New" (2), whose engine its
    // preset's type 0 ran; the preset's values stay (threshold -6 dBFS, ratio 6).
    EXPECT_EQ(s->singleband2.kind, 2);
    // 16384 is exactly half of 32768, which is -6.02 dB. A threshold computed from exactly -6 dB
    // would be 32768 * 10^(-6/20), about 16423, and would fail this comparison.
    EXPECT_EQ(s->singleband2Band.threshold, 16384.0f);
    EXPECT_EQ(s->singleband2Band.ratio, 6.0f);
    // A change through one stage is seen by the other.
    s->singleband1A.band->attack = 12.0f;
    // The value was written through singleband1A and is read back through singleband1. This fails
    // if either stage worked on a copy of the band record.
    EXPECT_EQ(s->singleband1.band->attack, 12.0f);
    // Expected mode flags of one stage. The columns do not follow the numbering of the fields: m1
    // and m2 are variant1 and variant2, but m3 is variant4, and variant3 is the column called
    // between. The last column, after, is flagAfter.
    struct Stage {
        const char* name;
        const Compressor2Settings* cs;
        int m1, m2, m3, between, after;
    };
    // Read with the column order above, the preAgc row 0, 1, 0, 1, 0 means variant2 and variant3
    // set and the rest clear. No row sets more than one of variant1, variant2 and variant4, and
    // vozaZiri is the one stage here with flagAfter. bs412.compressor stands without & because it
    // is itself a pointer.
    const Stage stages[] = {
        {"1A", &s->singleband1A, 0, 0, 0, 0, 0},    {"3", &s->singleband3, 0, 0, 0, 0, 0},
        {"llb", &s->llb, 0, 0, 1, 0, 0},            {"preAgc", &s->agc.preAgc, 0, 1, 0, 1, 0},
        {"micAgc", &s->micAgc, 0, 1, 0, 0, 0},      {"micSc3", &s->micSingleband3, 0, 0, 0, 0, 0},
        {"vozaZiri", &s->vozaZiri.compressor, 0, 0, 0, 0, 1}, {"bs412", s->bs412.compressor, 0, 0, 0, 0, 0},
    };
    for (const auto& st : stages) {
        // Guards the reads below for the bs412 row, whose compressor is reached through a pointer;
        // the other rows hold addresses of members.
        ASSERT_NE(st.cs, nullptr) << st.name;
        EXPECT_EQ(st.cs->firstFlag, 1) << st.name;
        EXPECT_EQ(st.cs->variant1, st.m1) << st.name;
        EXPECT_EQ(st.cs->variant2, st.m2) << st.name;
        EXPECT_EQ(st.cs->variant4, st.m3) << st.name;
        EXPECT_EQ(st.cs->variant3, st.between) << st.name;
        EXPECT_EQ(st.cs->flagAfter, st.after) << st.name;
        // Here it is enough that a stage has some band record. Which record it is gets checked by
        // address after the loop, for four of the stages.
        EXPECT_NE(st.cs->band, nullptr) << st.name;
    }
    EXPECT_EQ(s->llb.band, &s->llbBand);
    // This stage uses the first band record of the dualbandAgc section, so changing that band also
    // changes what preAgc works with, and the other way round. The stages around it point to
    // records of their own.
    EXPECT_EQ(s->agc.preAgc.band, s->dualbandAgc.bands[0]);
    EXPECT_EQ(s->micAgc.band, &s->micAgcBand);
    EXPECT_EQ(s->vozaZiri.compressor.band, &s->vozaZiri.compressorBand);
}

// Both wideband compressors start outside the gain-shape mode (their gain kernels run), with the
// presets of the alternative flag: the look-ahead of the factory defaults. A defaults reset after
// a change keeps both.
TEST_F(AudioSubchainSettingsTest, WidebandCompressorsStartOutsideTheGainShapeModeWithTheirPresets) {
    // Ties a parameter id to the stage it should address. The pointer is not const because the
    // loop further down alters the records before each reset.
    struct Record {
        const char* lookaheadId;
        BandDynamicsSettings* record;
    } const records[] = {{"PARAM_Singleband1_lookahead", &s->singleband1},
                         {"PARAM_Singleband2_lookahead", &s->singleband2}};
    // The same check serves for three moments: after construction and after each kind of reset.
    // The text in when goes into the trace, since a line number alone would not tell which of the
    // three failed.
    const auto check = [&](const char* when) {
        for (const Record& r : records) {
            SCOPED_TRACE(std::string(when) + " " + r.lookaheadId);
            EXPECT_FALSE(compressor_fields::gainShapeMode(*r.record));
            // Looks the parameter up by its id, which gives both the address of its field and its
            // factory value. The expected look-ahead thus comes from the defaults themselves, and
            // changing it there needs no change in this test.
            const SubchainFieldRef ref = subchain_field(*s, r.lookaheadId);
            // Proves that the id leads to this very record; otherwise the next comparison would
            // set the factory value of one field against the content of another. ASSERT leaves the
            // lambda here, not the whole test, which it may do because the lambda returns nothing.
            ASSERT_EQ(ref.field, &r.record->lookahead);
            // The factory value is narrowed to float before the comparison, as it is when stored.
            // A factory value such as 0.1, held in higher precision, would otherwise differ from
            // its own stored copy.
            EXPECT_EQ(r.record->lookahead, float(ref.factory));
            // Equality alone would also pass if the factory value and the field were both 0, so a
            // real look-ahead is required separately.
            EXPECT_GT(r.record->lookahead, 0.0f);
        }
    };
    check("construction");
    // Both forms of the reset must restore these fields, so the check runs once with full set and
    // once without.
    for (bool full : {true, false}) {
        for (const Record& r : records) {
            // The records are altered again inside the loop, before each reset. If this were done
            // once ahead of the loop, the second reset would start from values the first had
            // already restored and would prove nothing.
            r.record->alternative = 1;
            r.record->lookahead = 3.0f;
        }
        s->SetDefaults(full);
        check(full ? "full defaults" : "defaults");
    }
}

// The wideband compressor's engine type sets its Compressor block's gain-shape mode (the
// adaptive type's alone) and a threshold factor of 1 for every type, whatever the record held
// before; the defaults leave the record as its factory type gives it.
TEST_F(AudioSubchainSettingsTest, WidebandCompressorTypeSetsTheGainShapeModeAndThresholdFactor) {
    // A reference to the live stage, so the type change and the later SetDefaults work on the same
    // record that is read here.
    BandDynamicsSettings& r = s->singleband2;
    // Goes through the types 0 to 4 and a negative one. The record is not rebuilt between the
    // rounds, so each type also has to cope with what the previous one left.
    for (int32_t type : {0, 1, 2, 3, 4, -1}) {
        SCOPED_TRACE(type);
        const bool adaptive = type == AudioSubchainSettings::kAdaptiveCompressorType;
        r.kind = type;
        // Seeds the flag with 0 for the adaptive type and 1 for the others, the reverse of the
        // mode expected after the call, so a call that left things alone could not pass by luck.
        r.alternative = adaptive ? 0 : 1;
        // Any value other than 1 would do here: the check after the call expects 1, which then has
        // to be written by the call.
        r.thresholdScale = 0.25f;
        // Takes its decision from the kind already in the record and changes the record in place,
        // so kind must be assigned before the call.
        AudioSubchainSettings::TakeWidebandCompressorType(r);
        EXPECT_EQ(compressor_fields::gainShapeMode(r), adaptive);
        EXPECT_EQ(compressor_fields::thresholdScale(r), 1.0f);
        // The type itself must come through unchanged, even -1: the call neither clamps it nor
        // replaces it by a valid type.
        EXPECT_EQ(r.kind, type);
    }
    // At this point the record still has type -1 from the last round. The factor is moved away
    // from 1 once more so that the reset has to restore it.
    r.thresholdScale = 0.25f;
    s->SetDefaults(true);
    EXPECT_EQ(r.thresholdScale, 1.0f);
    // Since the loop ended on a non-adaptive type, the mode was already off before the reset; this
    // checks that the defaults do not switch it on.
    EXPECT_FALSE(compressor_fields::gainShapeMode(r));
}

// Checks the multiband sections: their numbers and options, and that the band arrays are filled as
// the flags say.
TEST_F(AudioSubchainSettingsTest, SectionRecords) {
    // The member s is the section under test and is read as sec.s, while a bare s in this test is
    // still the fixture's settings object. The columns a, b and c are optionA, optionB and
    // optionC.
    struct Sec {
        const char* name;
        const MultibandSection* s;
        int value, flags, option, a, b, c;
    };
    // The value column is separate from flags, as multiband1 shows with value 1 and flags 3. In
    // flags, bit 1 goes with the dynamics array and bit 2 with the compressors array, so
    // multiband1 has both, vizuror has dynamics alone and the other five have compressors alone.
    const Sec secs[] = {
        {"dualbandAgc", &s->dualbandAgc, 2, 2, 0, 0, 0, 1}, {"multiband1", &s->multiband1, 1, 3, 0, 0, 0, 0},
        {"multiband2", &s->multiband2, 2, 2, 1, 0, 0, 0},   {"autoEq", &s->autoEq, 2, 2, 0, 1, 0, 0},
        {"bassEq", &s->bassEq, 2, 2, 0, 1, 1, 0},           {"mic", &s->micMultiband, 2, 2, 0, 0, 0, 0},
        {"vizuror", &s->vizuror, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& sec : secs) {
        EXPECT_EQ(sec.s->value, sec.value) << sec.name;
        EXPECT_EQ(sec.s->flags, sec.flags) << sec.name;
        EXPECT_EQ(sec.s->option, sec.option) << sec.name;
        EXPECT_EQ(sec.s->optionA, sec.a) << sec.name;
        EXPECT_EQ(sec.s->optionB, sec.b) << sec.name;
        EXPECT_EQ(sec.s->optionC, sec.c) << sec.name;
        EXPECT_EQ(sec.s->ready, 1) << sec.name;
        // All nine slots are checked whatever the section's value is, so code may index any of
        // them without asking how many bands are in use.
        for (int i = 0; i < 9; ++i) {
            EXPECT_NE(sec.s->bands[i], nullptr) << sec.name;
            // Works in both directions: with the bit set the pointer must exist, with the bit
            // clear it must be null. For flags 2, 2 & 1 is 0 and dynamics[i] has to be null, while
            // 2 & 2 is nonzero and compressors[i] must be set.
            EXPECT_EQ(sec.s->dynamics[i] != nullptr, (sec.flags & 1) != 0) << sec.name;
            EXPECT_EQ(sec.s->compressors[i] != nullptr, (sec.flags & 2) != 0) << sec.name;
        }
    }
    // Eight crossovers separate the nine bands, in rising order. These are checked for the
    // microphone section alone, as whole numbers that a float holds exactly.
    const float crossovers[8] = {355, 1160, 8800, 15000, 16000, 17000, 18000, 19000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s->micMultiband.Freq_band[i], crossovers[i]);
}

// Keeps the restoration switches in one place, although the value table has them too: a stage that
// starts switched on by mistake then fails under a name that says so.
TEST_F(AudioSubchainSettingsTest, RestorationStagesStartOffButHoleFillerAndPreringingKiller) {
    EXPECT_EQ(s->spectralHoleFiller.on, 1);
    // The pre-ringing killer has a switch of its own, which starts at 1 although
    // dadiruzadud.enabled starts at 0. Neither can be derived from the other.
    EXPECT_EQ(s->dadiruzadud.preringingKillerOn, 1);
    EXPECT_EQ(s->zivirazid.on, 0);
    EXPECT_EQ(s->dequantizer.on, 0);
    EXPECT_EQ(s->dadiruzadud.enabled, 0);
    EXPECT_EQ(s->dehummer.on, 0);
    EXPECT_EQ(s->deReverb.enabled, 0);
    EXPECT_EQ(s->noiseGate.enabled, 0);
    EXPECT_EQ(s->micNoiseGate.enabled, 0);
    // The object has to start on a 64-byte boundary, though it comes from a plain new. The
    // language guarantees that for an over-aligned type from C++17 on; a custom allocation of this
    // object has to provide the same alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.get()) % 64, 0u);
}

}  // namespace
