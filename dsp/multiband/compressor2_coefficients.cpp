// Compressor2 band loop coefficients and the per-block rows of the level and output steps, made
// by the settings analysis.
//
// The stage has one band (slot 0) driven by its band record; the other slots carry slot 0's
// coefficients so that a walk over more slots never reads unset values. Levels are linear
// magnitudes (32768 = full scale) at the curve rate (the sample rate, or 1/16 of it when the
// rows are folded); every per-element factor below is at that rate.
//
// Names of the stage record read here (the record keeps its built spelling): "Max attack speed"
// attackSpeedThreshold and "Max release speed" releaseSpeedThreshold (dB/s, 49 and above
// unlimited), their let-through and rise values, "Exponential Release" nonlinearRelease,
// "Peak mode" peak_mode with peak_mode_attack_speedup, "RMS^2 release compensation" covfefe,
// "RMS^2 attack slowdown above" rms_allow_fast_s_db_band0, "Release Gate Stop"
// gate_threshold_hard with gate_speed, the relative release distance max_release_speedup.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "dsp/common/chain_context.h"
#include "dsp/multiband/compressor2.h"

namespace {

constexpr float kLn10 = 2.3025851f;

// Relative level change per element of a speed in dB/s at a curve rate.
float StepOfSpeed(float dbPerSecond, float curveRate) {
    return static_cast<float>(
        std::expm1(static_cast<double>(dbPerSecond) / 20.0 * 2.302585092994046 / std::max(curveRate, 1.0f)));
}

}  // namespace

void Compressor2::SetLoopCoefficients(const Compressor2Settings& s, const Detector& d, float rate) {
    const float curveRate = rate * decimationScale;

    // Loop mode and its switches; the forced symmetric mode (flagAfter) is mode 9 with the band
    // loops replaced by the symmetric pre-pass.
    loopMode = detectorMode;
    capInhibit = s.flagAfter ? 1 : 0;
    rmsSize = std::max(s.rms_size, s.flagAfter ? 1 : 0);
    symmetricDetection = (loopMode == 8 || loopMode == 9 || loopMode == 10) ? 1 : 0;
    legacyLimiter = s.legacy_limiter;
    // No setting of this stage asks for the level step's ceiling: off.
    levelCeiling = 130072.0f;
    levelCapEnable = d.limitLevel < 2050000.0f ? 1 : 0;
    // The band loop's level ceiling: the band record's limit level (how the feedback of the
    // record shapes it is not fixed yet).
    limitBeforeCompress = d.limitBeforeCompress;
    levelCap = d.limitLevel;
    extraBandCount = 0;
    topBandEnabled = 0;
    gateMiddleBandOnly = 0;

    // Values of the band record for the level and output steps.
    inputDrive = d.amplification;
    outputLevel = d.amplificationOut;
    outputScaleValue = d.outputScale;
    densityDriveValue = d.densityDrive;
    limitLevelValue = d.limitLevel;
    bandGate = d.gate;
    detectorFilter = (s.weightPresence || s.weightLowFrequency || s.weightPeq || s.weightDefault) ? 1 : 0;

    // Copies and block-wide coefficients.
    attackSpeedLetThrough = s.attackSpeedLetThrough;
    releaseSpeedLetThrough = s.releaseSpeedLetThrough;
    attackOilRiseSpeed = s.attack_oil_temperature_rise_speed;
    attackOilRiseSpeedSq = attackOilRiseSpeed * attackOilRiseSpeed;
    releaseOilRiseSpeed = s.release_oil_temperature_rise_speed;
    releaseOilRiseSpeedSq = releaseOilRiseSpeed * releaseOilRiseSpeed;
    loopFlags = 0;
    peakMode = s.peak_mode;
    peakAttackSpeedup = s.peak_mode_attack_speedup;
    peakShrink = 1.0f - 1.0f / std::max(0.1f, peakMode);
    peakRestore = 1.0f - peakMode;
    feedbackMix = std::clamp(d.feedback, 0.0f, 1.0f);
    curveSlope = std::max(1.0f - s.nonlinearRelease, 0.0f);
    attackSlowdownRatio = std::exp(0.05f * kLn10 * s.rms_allow_fast_s_db_band0);
    releaseCompensation = std::max(0.70710677f * s.covfefe, 0.0f);
    if (s.covfefe > 3.5355339f) releaseCompensation = 2.5f;
    gateThreshold = s.gate_threshold_hard;
    gateSlope = std::max(s.gate_speed, 0.0f) / std::max(s.gate_threshold_hard, 1.0f);
    idleStepLimit = idleRate = idleWeightRate = 0.0f;
    idleDrift = 0;

    // Symmetric pre-pass values of the record's tail (see compressor2_symmetric.cpp for the map).
    symmetricRowsBLevel = static_cast<uint8_t>(s.tailWord1 >> 8);
    symmetricOddStages = static_cast<uint8_t>(s.tailWord2 & 0xff);
    symmetricTableScale = curvePointsF;
    {
        const float fallScale = s.tailPair[1], knee = s.tailPair[0], exponent = s.tailValues2[0];
        const float den = std::max(s.variant3Pair[0], 1.0f) * fallScale * std::pow(knee, exponent);
        const float boost = den > 0.0f ? d.attackMs * d.attackTrim * 0.25f / den : 1.0f;
        symmetricFallBoost = std::max(boost, 1.0f);
    }

    // Slot 0: the static curve's position is curveScale / level with curveScale = threshold x
    // points, so a level at the threshold reads the curve's point 1.0 (no reduction).
    const float attack = bandAttack[0], release = bandRelease[0];
    const float attackStep = StepOfSpeed(s.attackSpeedThreshold, curveRate);
    const float releaseStep = -StepOfSpeed(-s.releaseSpeedThreshold, curveRate);
    attackSpeedStep = attack > 0.0f ? attackStep / attack : 0.0f;
    releaseSpeedStep = release > 0.0f ? releaseStep / release : 0.0f;
    const float fallLimit =
        static_cast<float>(std::expm1(std::log(std::max(1e-7, static_cast<double>(s.max_release_speedup))) * release));
    for (int k = 0; k < kSlots; ++k) {
        // The band loops' level floor; the symmetric pre-pass takes the floor as its target level.
        envelopeFloor[k] = capInhibit ? bandThreshold[0] : 1.0f;
        envelopeFloorPower[k] = envelopeFloor[k] * envelopeFloor[k];
        gainIndexScale[k] = bandThreshold[0] * curvePointsF;
        holdHigh[k] = holdLow[k] = 1.0f;
        attackCoef[k] = attack;
        attackScale[k] = 1.0f;
        attackLimitScale[k] = 1.0f;
        momentumUp[k] = momentumDown[k] = 0.0f;
        curveOffset[k] = std::max(bandThreshold[0] * s.nonlinearRelease, 1e-6f);
        // The pre-pass reads its rise speed from releaseScale alone.
        releaseCoef[k] = capInhibit ? 1.0f : release;
        releaseScale[k] = capInhibit ? release : 1.0f;
        gateSmoothing[k] = 1.0f - 1.0f / std::max(0.01f * curveRate, 1.0f);
        differenceSmoothing[k] = 1.0f;
        releaseBlendFloor[k] = 1.0f;
        allowanceRecovery[k] = 1.0f;
        idleTarget[k] = 0.0f;
        releaseSpeedScale[k] = 1.0f;
        symmetricFallRate[k] = release;
        symmetricRiseRate[k] = attack;
        // The largest relative fall per element of the table law: the relative release distance
        // per release time.
        symmetricFallLimit[k] = fallLimit;
        symmetricTableFloor[k] = release > 0.0f ? fallLimit / release : -1.0f;
        for (float& v : releaseShapeTable[k]) v = 0.0f;
        // Log-rate row: 64 entries per octave from x = 1 (entry 0 at 1 + 2^-23).
        for (int i = 0; i <= kChangeTable; ++i) {
            const int j = std::min(i, kChangeTable - 1);
            float v;
            if (j >= 448) {
                v = 2.423191785812378f;
            } else {
                const float x = j == 0 ? 1.0f + 0x1p-23f : std::bit_cast<float>(0x3F800000u + (static_cast<uint32_t>(j) << 17));
                v = 0.5002266764640808f * std::log(x - 1.0f);
            }
            symmetricChangeTable[k][i] = v;
        }
    }

    // The limit curve of "Follow RMS/Ratio of Compressor": y = level / curve scale + 1 is read
    // by the exponent and the top four mantissa bits of y, 16 entries per octave (entry j at
    // y = 2^(j / 16, truncated) x (1 + (j mod 16) / 16)); the gain that brings the level to the
    // limit level: min(1, 1 / (y - 1)).
    limitCurveScale = std::max(limitLevelValue, 1e-3f);
    for (int j = 0; j <= 512; ++j) {
        const double y = std::ldexp(1.0 + (j & 15) / 16.0, j >> 4);
        limitCurve[j] = static_cast<float>(std::min(1.0, 1.0 / std::max(y - 1.0, 1e-30)));
    }
}

void Compressor2::PrepareBlockRows(const ChainContext* context) {
    for (int k = 0; k < kSlots; ++k)
        for (int c = 0; c < 2; ++c) {
            channelAttackFactor[k][c] = 1.0f;
            channelReleaseSpeed[k][c] = 1.0f;
            channelQuietOverride[k][c] = 0;
        }
    levelCopyWritten[0] = levelCopyWritten[1] = preRmsWritten[0] = preRmsWritten[1] = 0;
    stepScaleRow = decimated ? stepScaleDecimated : stepScaleFull;
    rmsWeightRow = unitWeightRow;
    if (!context) return;
    const int frame = std::max(blockFrameSize, 0), ov = std::max(overlap, 0);
    const int half = context->halfOverlap ? 1 : 0;
    if (frame != levelWindowKey[0] || ov != levelWindowKey[1] || half != levelWindowKey[2]) {
        const int hop = frame - ov;
        // Normal arrangement: the block's first `overlap` elements fade in while the previous
        // block's last ones (its hop + i) fade out, so the overlap-added signal is the signal.
        for (int i = 0; i < kRow; ++i) levelFade[i] = 1.0f;
        if (!half) {
            for (int i = 0; i < ov && i < kRow; ++i) {
                const float r = (static_cast<float>(i) + 0.5f) / static_cast<float>(ov);
                levelFade[i] = r;
                if (hop + i < kRow) levelFade[hop + i] = 1.0f - r;
            }
        }
        // Half-overlap arrangement: unit weights are added up over every block that holds an
        // element; the normaliser divides by that count.
        for (int i = 0; i < kRow; ++i) {
            const int count = (hop > 0 && i < frame) ? (frame - 1 - i) / hop + 1 : 1;
            levelHalfNorm[i] = 1.0f / static_cast<float>(count);
        }
        levelWindowKey[0] = frame;
        levelWindowKey[1] = ov;
        levelWindowKey[2] = half;
    }
    for (auto& r : windowRows) r = unitWeightRow;
    windowRows[4] = levelHalfNorm;
    windowRows[5] = half ? unitWeightRow : levelFade;
}
