/*
 * Turns the engine's settings into one consistent set of rates, block lengths, gains and
 * latencies. plan_sample_rates works in a fixed order, because later stages read what earlier ones
 * wrote: mode flags, upsampling, decimation, internal rate, overlap, headroom, latency. The
 * RatePlan also carries state between calls: kept inputs decide what is recomputed, and the
 * clipper hold and injection headroom of one plan feed the next, so the caller must pass the same
 * object again. plan_low_latency stands apart and keeps nothing.
 */
#include "engine/instance/rate_plan.h"

#include <algorithm>
#include <cmath>

int rate_plan_decimation(float x, float& processingRate) {
    if (x >= 63000.0f) {
        processingRate = x / 2.0f;
        // Reached from 126000 Hz up: 96000 gives factor 2 and 192000 gives 4, both processed at
        // 48000. There is no factor above 4, so 384000 is processed at 96000.
        if (processingRate >= 63000.0f) {
            processingRate = x / 4.0f;
            return 4;
        }
        return 2;
    }
    processingRate = x;
    return 1;
}

int rate_plan_upsampling(float x, bool fmUpsampling) {
    // Rejecting zero and negative rates also keeps the doubling loop below from running without
    // end. 48000 yields 4 and 96000 yields 2, both reaching 192000.
    if (!fmUpsampling || !(x > 0.0f) || !(x < 120000.0f)) return 1;
    int o = 2;
    while (float(o) * x < 120000.0f) o *= 2;
    // An input below 30 kHz would need more than four times: it is not upsampled.
    return (o == 2 || o == 4) ? o : 1;
}

float rate_plan_internal_rate(float C, int order, bool at38K, float e, bool codecEncoder, int32_t& internalBlock) {
    const int64_t M = int64_t(1) << order;
    if (!at38K || !(C > 0.0f)) {
        internalBlock = int32_t(M);
        return C;
    }
    const int64_t J = int64_t(C);
    // Needs 64 bits: 48000 * 65536 is already beyond int32.
    const int64_t I = J * M;
    // Searches upwards for the first rate that divides C * M exactly and leaves a multiple of 32.
    // With C = 48000, order 12 and target 38000 the search stops at 38400, and the block becomes
    // 4096 * 48000 / 38400 = 5120.
    int64_t i = int64_t(std::max(e, C / 1.5f));
    if (i < 1) i = 1;
    for (; i <= J; ++i) {
        if (I % i != 0 || (I / i) % 32 != 0) continue;
        if (codecEncoder && i != 38400 && i != 44100 && i != 48000) continue;
        break;
    }
    // When the search finds nothing, or the target lies above C, i ends above C; the minimum then
    // gives C itself, and the block stays M.
    const float H = std::min(float(i), C);
    internalBlock = int32_t(double(M) * double(C) / double(H) + 0.5);
    return H;
}

int rate_plan_overlap(int M, int internalBlock, float overlapFactor, int order) {
    // Factor 1 means half a block: M = 4096 gives 128 * 16 = 2048, and factor 1.5 gives 3072.
    // Blocks shorter than 32 get no overlap.
    int overlap = int(float(M / 32) * overlapFactor) * 16;
    if (overlap < 0) overlap = 0;
    // Divisibility by 8 * M makes the internal overlap a whole multiple of 8. For internal block
    // 5120, an overlap of 2064 fails and is raised to 2080, which gives 2600.
    const int64_t unit = int64_t(8) << order;
    // Raised in steps of 16 until the overlap is whole at the internal rate as well; never to a
    // full block.
    while (overlap + 16 < M && (int64_t(internalBlock) * overlap) % unit != 0) overlap += 16;
    return overlap;
}

void rate_plan_band_flags(const RatePlanInputs& in, bool& releaseThreshold, bool& option, bool& active) {
    releaseThreshold = option = active = false;
    for (const RatePlanInputs::BandSection& s : in.bandSections) {
        if (!s.on || s.type == 1 || s.bands <= 0) continue;
        // The cap matches the length of the per-band flag arrays.
        const int n = std::min(s.bands, 9);
        for (int k = 0; k < n; ++k) {
            releaseThreshold |= s.releaseThreshold[k];
            option |= s.option[k];
            active |= s.active[k];
        }
    }
}

namespace {

void mode_decision(const RatePlanInputs& in, RatePlan& p) {
    RatePlanFlags& f = p.flags;
    f.amPath = in.amEnabled && !in.fmEnabled;
    f.codecEncoder = in.fmEnabled && in.codecEncoder;
    f.highRateComposite = in.fmEnabled && (f.codecEncoder || in.alwaysEncodeHighRate);
    // DSO alone also turns upsampling on, except with I/O rate mode 1 at input rates up to 120000
    // Hz.
    f.fmUpsampling = f.highRateComposite || (in.dsoEnabled && !(in.inputRate <= 120000.0f && in.ioRateMode == 1));
    f.stereoEncoder = in.fmEnabled && in.stereoEncoder;
    f.polar = in.polar;
    f.rdsOn = in.rdsEncoder && (!f.stereoEncoder || !in.polar);
    f.amAsymmetry = in.amAsymmetry && (in.amEnabled || (in.fmEnabled && in.amAsymmetryAlsoForFm));
    f.lowpassActive = in.lowpassEnabled;
    f.lowpassBefore = in.lowpassEnabled && in.lowpassBefore;
    f.highpassActive = in.lowpassEnabled && in.highpassFrequency > 1.0f;
    // Mode 0 decides by block size, linear above order 10; mode 1 forces linear, and other values
    // force it off.
    f.highpassPhaseLinear = in.highpassPhaseLinearMode != 0 ? in.highpassPhaseLinearMode == 1 : in.order > 10;
    rate_plan_band_flags(in, f.bandReleaseThreshold, f.bandOption, f.bandActive);
    f.fmOutput = in.fmEnabled;
}

void bs412_and_balance(const RatePlanInputs& in, RatePlan& p) {
    RatePlanBs412& b = p.bs412;
    float T = 5869.854f * std::exp2(in.bs412TargetLevel / 6.0f);
    // Kept before RDS and pilot are taken out of T below. Each 6 units of a level setting double
    // its factor.
    b.levelTarget = T;
    b.pushFactor = std::exp2(in.bs412PowerPush / 6.0f);
    b.deesserFactor = std::exp2(in.bs412SmartDeesser / 6.0f);
    b.debasserFactor = std::exp2(in.bs412SmartDebasser / 6.0f);
    const RatePlanFlags& f = p.flags;
    if (in.fmEnabled && (f.stereoEncoder || f.rdsOn)) {
        const float r = f.rdsOn ? in.rdsVolume : 0.0f;
        const float pv = (f.stereoEncoder && !in.noPilot) ? in.pilotVolume : 0.0f;
        // RDS and pilot are subtracted as powers, hence the squares: volumes 4.5 and 9 lower a
        // target of about 5870 to about 5387. The clamp keeps the root real when they exceed the
        // target.
        const float sq = T * T - (231.70474f * r) * (231.70474f * r) - (231.70474f * pv) * (231.70474f * pv);
        T = std::sqrt(std::max(sq, 0.0f));
        const float u = 0.0070710676f * r + 0.01f * pv;
        if (p.compositeClipperHold) {
            // Falls as the injected signals grow: 1.1 with none, about 1.0 at RDS 4.5 and pilot 9.
            b.multiplexFactor = 1.1f - 0.1f * (8.208846f * u) * (8.208846f * u);
        } else {
            const float q = 11.111111f * 0.01f * pv;
            b.multiplexFactor = 1.09f * (1.055f - 0.055f * q * q);
            // Before the first plan the headroom is its initial 1.0, so the division has no effect
            // then.
            if (p.injectionHeadroom > 0.0f) T = T / p.injectionHeadroom;
        }
    } else {
        b.multiplexFactor = 1.1218199f;
    }
    const float h = std::sqrt(std::max(1.0f - 0.1f * in.bs412Headroom, 0.0f));
    b.audioTarget = T * h;
    b.pushTarget = b.audioTarget * b.pushFactor * (in.singleband412On ? in.singleband412ExtraDynamics : 1.0f);
    b.debasserRatio = b.pushFactor > 0.0f ? b.debasserFactor / b.pushFactor * h : 0.0f;
    b.deesserRatio = b.pushFactor > 0.0f ? b.deesserFactor / b.pushFactor * h : 0.0f;
    // Input balance.
    p.inputGain[0] = p.inputGain[1] = in.input1Gain;
    // Balance only raises one channel, by at most a factor of 2: 1.5 multiplies channel 1 by 1.5,
    // while 0.8 multiplies channel 0 by 1.25.
    if (in.input1Balance > 1.0f)
        p.inputGain[1] = std::min(in.input1Balance, 2.0f) * in.input1Gain;
    else if (in.input1Balance < 1.0f)
        p.inputGain[0] = in.input1Gain / std::max(in.input1Balance, 0.5f);
}

}  // namespace

void plan_sample_rates(const RatePlanInputs& in, RatePlan& p) {
    const float x = in.inputRate;
    p.order = std::clamp(in.order, 1, 16);
    p.shortBlock = p.order < 12;

    // Bandwidth floor and target rate.
    float d = 16000.0f;
    if (p.compositeClipperHold && (in.tirvane || in.multipathClipper))
        d = (in.blockHeavyProcessing > 2 && in.reducedLoad) ? 16000.0f : 19200.0f;
    // Twice the audio bandwidth: a highest frequency of 15000 gives 32000, or 38400 under the
    // higher floor, and a manual target of 19000 gives 38000.
    float e = in.autoTarget ? 2.0f * std::max(d, 1000.0f + float(in.highestFrequency)) : 2.0f * float(in.target);
    const bool codecFlag = in.fmEnabled && in.codecEncoder;
    const bool highRate = in.fmEnabled && (codecFlag || in.alwaysEncodeHighRate);
    // A target above 38400 becomes the input rate, which is never below C, so the internal rate
    // search ends at C.
    if (highRate && codecFlag) e = e <= 38400.0f ? 38400.0f : x;
    p.targetRate = e;

    // Change detection.
    const int at38K = in.at38K ? 1 : 0;
    // Compared before the kept values are overwritten. The target counts only with at38K, because
    // the internal rate ignores it otherwise.
    p.changed = !p.planned || p.keptOverlapFactor != in.overlapFactor || p.keptOrder != p.order ||
                p.keptChannels != in.channels || p.kept38K != at38K || p.keptInputRate != x ||
                (in.at38K && p.keptTarget != e);
    p.keptOverlapFactor = in.overlapFactor;
    p.keptOrder = p.order;
    p.keptChannels = in.channels;
    p.kept38K = at38K;
    p.keptInputRate = x;
    p.keptTarget = e;

    // Must precede the upsampling step, which reads fmUpsampling; flags that need the composite
    // rate are set further down.
    mode_decision(in, p);
    RatePlanFlags& f = p.flags;
    f.multicore = in.processors > 1 && in.allowMulticore && p.order > 8;

    // FM upsampling and the rates that follow from it.
    p.upsampling = rate_plan_upsampling(x, f.fmUpsampling);
    f.ioUpsampling = in.syncFmOutput && in.ioUpsamplingMode == 1 && p.upsampling != 1;
    p.upsampledRate = float(p.upsampling) * x;
    p.inputStreamRate = in.ioRateMode == 1 ? x : p.upsampledRate;
    p.ioRates[0] = p.ioRates[1] = p.ioRates[2] = int32_t(x);
    p.historyRate = p.upsampledRate;
    p.historyRates[0] = p.historyRates[4] = p.historyRate;
    p.historyRates[1] = p.historyRates[2] = p.historyRates[3] = x;
    p.compositeRate = f.fmUpsampling ? p.upsampledRate : x;

    // Mode flags that depend on the composite rate.
    // The composite runs at the upsampled rate whenever FM upsampling is on, also when the input
    // already has that rate (factor 1: a 192 kHz input).
    f.compositeClipper = in.compositeClipper && f.stereoEncoder && in.loudnessOn && p.compositeRate >= 120000.0f &&
                         f.fmUpsampling;
    f.sca1 = f.fmUpsampling && in.sca1On && in.input2Mode == 4;
    f.sca2 = f.fmUpsampling && in.sca2On && in.input2Mode == 4;
    f.scaOn = f.sca1 || f.sca2;

    // Decimation.
    float C = 0.0f;
    p.decimation = rate_plan_decimation(x, C);
    p.processingRate = C;
    if (x > 0.0f) {
        p.inputRateReciprocal = 1.0f / x;
        p.compositeRateReciprocal = 1.0f / p.compositeRate;
    }
    // With FM upsampling, inputs of 48000 (1 * 4), 96000 (2 * 2) and 192000 (4 * 1) all arrive at
    // factor 4 and 192000 Hz.
    p.combinedFactor = std::min(p.decimation * p.upsampling, 4);
    p.combinedRate[0] = p.combinedRate[1] = float(p.combinedFactor) * C;

    // Internal rate, only when its inputs changed.
    if (!p.planned || p.internalKept38K != at38K || p.internalKeptOrder != p.order || p.internalKeptC != C ||
        p.internalKeptTarget != e) {
        p.internalRate = rate_plan_internal_rate(C, p.order, in.at38K, e, codecFlag, p.internalBlock);
        p.internalKept38K = at38K;
        p.internalKeptOrder = p.order;
        p.internalKeptC = C;
        p.internalKeptTarget = e;
        p.internalChanged = true;
    } else {
        p.internalChanged = false;
    }
    const float H = p.internalRate;
    p.rateRatio = C > 0.0f ? H / C : 1.0f;
    p.internalCompositeRate = p.rateRatio * p.compositeRate;

    // Stereo oversampling divisor and the composite output rate.
    const bool combinedPath = f.fmUpsampling && p.upsampling > 1;
    p.stereoDivisor = 1;
    if (combinedPath && in.fmPreemphasisEnabled && in.fmPreemphasisTime >= 0.0f)
        p.stereoDivisor = std::max(p.combinedFactor / p.decimation, 1);
    // With FM pre-emphasis the divisor undoes the upsampling: a 48000 input gives 192000 / 4 =
    // 48000.
    p.compositeOutputRate = (combinedPath ? p.combinedRate[0] : p.compositeRate) / float(p.stereoDivisor);

    // Block lengths.
    const int M = 1 << p.order;
    // The overlap before any raising, used only to detect a change; p.overlap holds the raised
    // value.
    const int N = int(float(M / 32) * in.overlapFactor) * 16;
    p.blocksChanged = N != p.keptN || p.internalBlock != p.keptInternalBlock || M != p.keptBlock;
    if (p.blocksChanged) {
        p.overlap = rate_plan_overlap(M, p.internalBlock, in.overlapFactor, p.order);
        p.keptN = N;
        p.keptInternalBlock = p.internalBlock;
        p.keptBlock = M;
    }
    p.block = M;
    p.hop = M - p.overlap;
    // Block 5120 with overlap 2048 of 4096 gives 2560, leaving an internal hop of 2560.
    p.internalOverlap = int(int64_t(p.internalBlock) * p.overlap / M);
    p.internalHop = p.internalBlock - p.internalOverlap;
    p.hopTotal = p.internalHop * in.channels;
    p.hopTotalDecimated = p.hopTotal * p.decimation;

    // The composite-clipper hold follows the flag whenever the plan starts over.
    if (p.changed || in.restartRequested || p.shortBlock != p.keptShortBlock) {
        p.keptShortBlock = p.shortBlock;
        // Switching the clipper alone does not move the hold. The target rate above used the old
        // hold, while the BS.412 step below reads the new one.
        p.compositeClipperHold = f.compositeClipper;
    }

    // BS.412 targets use the headroom of the previous plan.
    bs412_and_balance(in, p);

    // Injection headroom.
    if (in.fmEnabled) {
        float W = 0.0f;
        if (f.rdsOn && (p.compositeRate >= 120000.0f || f.highRateComposite)) W += in.rdsVolume * 0.01f;
        if (f.stereoEncoder && (p.compositeRate >= 38000.0f || f.highRateComposite) && !in.noPilot)
            W += in.pilotVolume * 0.01f;
        if (f.sca1 && (p.compositeRate >= 150000.0f || f.highRateComposite)) W += in.sca1Volume * 0.01f;
        if (f.sca2 && (p.compositeRate >= 150000.0f || f.highRateComposite)) W += in.sca2Volume * 0.01f;
        // RDS at 4.5 and pilot at 9 leave 0.865. Large volumes can bring this to zero or below, so
        // the BS.412 step tests it before dividing.
        p.injectionHeadroom = 1.0f - W;
    } else {
        p.injectionHeadroom = 1.0f;
    }

    // Latency.
    int base = 2 * p.internalBlock;
    int blockLatency = base;
    if (in.phaseRotatorEarly && p.order <= 10) blockLatency += in.earlyExtraDelay;
    // At order 11 or less the pair setting falls through to the second branch, where only
    // look-ahead 2 adds delay.
    if (in.lookAheadPair && p.order > 11) {
        if (!in.bypass) {
            blockLatency += 2 * in.lookAhead1Delay;
            if (in.lookAhead2On) blockLatency += 2 * in.lookAhead2Delay;
        }
    } else if (in.lookAhead2On && !in.bypass) {
        blockLatency += 2 * in.lookAhead2Delay;
    }
    // Each further thread adds two internal hops: block 5120, hop 2560 and three threads make
    // 20480, and decimation by 2 scales that to 40960 at the input rate.
    int total = blockLatency + std::max(0, in.cpuThreads - 1) * 2 * p.internalHop;
    if (p.decimation > 1) {
        base *= p.decimation;
        blockLatency *= p.decimation;
        total *= p.decimation;
    }
    p.latencyBase = base;
    p.latencyBlock = std::max(blockLatency, 2);
    p.latencyTotal = std::max(total, 2);

    f.forcedOutput = f.fmOutput && (in.syncNormalOutput || (in.dsoHostOutput >= 3 && in.dsoHostOutput <= 6) ||
                                    in.syncFurther);
    p.perOutputDivision = std::max(p.combinedFactor / p.decimation, 1);
    // Set last, since the change tests above read it to force a full first computation.
    p.planned = true;
}

LowLatencyPlan plan_low_latency(float rate, int blockSizeSetting, int quality) {
    LowLatencyPlan p;
    p.order = std::clamp(blockSizeSetting, 7, 8);
    const int V = 1 << p.order;
    p.frame = V;
    // The overlap factor is twice the overlap divided by the frame. For a frame of 128, qualities
    // 0, 2 and 3 overlap by 64, 80 and 88; other values take the largest, 96, with a hop of 32.
    switch (quality) {
    case 0:
        p.overlap = V / 2;
        p.overlapFactor = 1.0f;
        break;
    case 2:
        p.overlap = (V / 8) * 5;
        p.overlapFactor = 1.25f;
        break;
    case 3:
        p.overlap = (V / 16) * 11;
        p.overlapFactor = 1.375f;
        break;
    default:
        p.overlap = (V / 4) * 3;
        p.overlapFactor = 1.5f;
        break;
    }
    p.hop = V - p.overlap;
    p.halfOverlap = p.overlap > V / 2;
    // The limits are exclusive: 64000 is processed as it is and 128000 is halved, while 192000
    // runs at 48000.
    if (rate > 128000.0f) {
        p.oversampling = 4;
        p.processingRate = rate * 0.5f * 0.5f;
    } else if (rate > 64000.0f) {
        p.oversampling = 2;
        p.processingRate = rate * 0.5f;
    } else {
        p.oversampling = 1;
        p.processingRate = rate;
    }
    // Lengths at the input rate: oversampling 4 with frame 128 and overlap 96 gives 512 and 384.
    p.inputFrame = p.oversampling << p.order;
    p.inputOverlap = p.oversampling * p.overlap;
    return p;
}
