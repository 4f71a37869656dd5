// Compressor2 settings analysis: the per-block step that turns the settings record, its band
// record and the chain context into the tables and coefficients of the block's other steps.
// Every table is kept with the inputs it was built from and rebuilt only when one of them
// changed, so the usual block compares and claims its buffers.
//
// Names. The settings analysis reads these fields of the built records:
//   detector sub-record = *settings->band (BandRecord): detector mode DetectionType, ratio r1
//   ratio, attack downspeed (ms), release upspeed (ms), threshold (linear, 32768 = 0 dB),
//   limit level clip, PEQ record peq; the weighting switches are the stage record's
//   weightDefault / weightPresence / weightLowFrequency / weightPeq.
//   stage record: override byte (forced symmetric mode 9) flagAfter; look-ahead count D
//   rms_size (ms); look-ahead switch pair (variant2, switch7), the agc defaults byte and its
//   "sudden jump protection"; second ratio r2 ratio_max reached at ratio_max_at dB (the knee);
//   linear-knee switch ratio_progressive; variant number legacy_limiter with its settings value
//   tailValues4[0] (the limit level of the bins); look-ahead ramp time limit_speed (ms); stop level
//   threshold_stop; power table exponent 2 with feedback_pow2.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband_section.h"

namespace {

constexpr float kLn10 = 2.3025851f;
constexpr double kPi = 3.14159265358979323846;

// Offsets into the band record: the analysis copies and compares everything before its PEQ
// record (the PEQ record has its own change tracking) and reads its detector fields from the copy.
struct BandLayout {
    size_t head, ratio, downspeed, upspeed, threshold, knee, clip, detectionType, channelSeparation;
    size_t gains, amplificationOut, feedback, gate, limitBeforeCompress;
};
const BandLayout& Layout() {
    static const BandLayout layout = [] {
        static BandRecord probe;
        const auto at = [](const void* field) {
            return static_cast<size_t>(static_cast<const char*>(field) - reinterpret_cast<const char*>(&probe));
        };
        return BandLayout{at(&probe.peq),     at(&probe.ratio),     at(&probe.downspeed), at(&probe.upspeed),
                          at(&probe.threshold), at(&probe.knee),    at(&probe.clip),      at(&probe.DetectionType),
                          at(&probe.channel_separation), at(&probe.gains[0]), at(&probe.amplification_out),
                          at(&probe.feedback), at(&probe.gate), at(&probe.limit_before_compress)};
    }();
    return layout;
}
template <class T>
T FieldAt(const uint8_t* bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// Piecewise linear through break points (x ascending), value y0 + slope (x - x0) inside an
// interval.
struct Break {
    float x, y, slope;
};

float LowFrequencyWeight(float f) {
    static constexpr Break kPoints[] = {{10, 0.225f, 0.0075f},  {20, 0.3f, 0.01f},     {30, 0.4f, 0.013f},
                                        {40, 0.53f, 0.0101f},   {50, 0.631f, 0.0093f}, {60, 0.724f, 0.0035f},
                                        {80, 0.794f, 0.00335f}, {100, 0.861f, 0.00105f}, {200, 0.966f, 0.00034f}};
    if (f >= 300.0f) return 1.0f;
    if (f < 10.0f) return 0.175f + 0.005f * f;
    const Break* b = kPoints;
    for (const Break& p : kPoints)
        if (f >= p.x) b = &p;
    return b->y + b->slope * (f - b->x);
}

float PresenceWeight(float f) {
    static constexpr Break kPoints[] = {{500, 1.0f, 0.00013333333f}, {800, 1.04f, 0.0002f},
                                        {1000, 1.08f, 0.00045f},     {1400, 1.26f, 0.00023333334f},
                                        {2000, 1.42f, 0.00011f},     {3000, 1.53f, 0.00002745f}};
    if (f < 500.0f) return 1.0f;
    if (f >= 5000.0f) return 1.5849f;
    const Break* b = kPoints;
    for (const Break& p : kPoints)
        if (f >= p.x) b = &p;
    return b->y + b->slope * (f - b->x);
}

// Per-curve-position factor of a time t (ms) at curve rate r: growth of 6 dB per t ms. Taken as
// exp(x) - 1 without the cancellation of the subtraction, which would cost long times most of
// their digits.
float TimeFactor(float t, float r) {
    const double x = 690.77551 / (std::max(static_cast<double>(t), 0.001) * std::max(static_cast<double>(r), 1.0));
    const double c = std::expm1(x);
    return c + 1.0 > 1.999 ? 0.999f : static_cast<float>(c);
}

}  // namespace

float Compressor2CurveTimeFactor(float ms, float curveRate) { return TimeFactor(ms, curveRate); }
float Compressor2LowFrequencyWeight(float f) { return LowFrequencyWeight(f); }
float Compressor2PresenceWeight(float f) { return PresenceWeight(f); }

int Compressor2::CurveCode(const Compressor2Settings& s, int lowLatency) {
    const int ll = lowLatency ? 1 : 0;
    if (s.variant1) return 162 + ll;
    if (s.variant2) return 164 + ll;
    if (s.variant3) return 166 + ll;
    if (s.variant4) return 168 + ll;
    if (s.flagAfter) return 170 + ll;
    return ll ? 21 : 14;
}

bool Compressor2::FoldDecision(const Compressor2Settings& s, int mode, int lookaheadCount) {
    if (s.flagAfter) return !(s.foldBlock[0] || s.foldBlock[1]);
    if (mode == 7) return true;
    if (s.foldPreference && (mode == 1 || mode == 4 || mode == 5 || mode == 6 || mode == 8 || mode == 9)) return true;
    return lookaheadCount != 0 && s.variant2 && !s.switch7;
}

void Compressor2::Analyze(const ScratchRecord* work, ChainContext* ctx) {
    // 1. Work context and the window set.
    AttachContext(work);
    AttachScratch(work);
    scratchPool = ctx ? ctx->scratchPool : nullptr;
    const ChainWindows* set = ctx ? ctx->chainWindows : nullptr;
    ctxWindow = set ? set->window : nullptr;
    ctxAnalysis = set ? set->analysis : nullptr;
    ctxInverse = set ? set->inverse : nullptr;
    ctxSoft = set ? set->soft : nullptr;
    ctxTailH = set ? set->tail_h : nullptr;
    ctxOutputWindow = set ? set->output_window : nullptr;
    ctxOutputRms = set ? set->output_rms : 0.0f;
    ctxOutputTailRms = set ? set->output_tail_rms : 0.0f;

    if (ctx) {
        // 2. Frame geometry.
        const int frame = std::clamp(ctx->frameSize, 0, static_cast<int>(kRow));
        const int ov = std::clamp(ctx->overlap, 0, frame);
        frameChanged = frame != cache.frameSize || ov != cache.overlap || ctx->sampleRate != cache.sampleRate ||
                       ctx->fftOrder != cache.fftOrder;
        cache.frameSize = frame;
        cache.overlap = ov;
        cache.sampleRate = ctx->sampleRate;
        cache.fftOrder = ctx->fftOrder;
        blockFrameSize = frame;
        overlap = ov;
        sample_rate = ctx->sampleRate;
        if (ctx->fftOrder != fft_order && ctx->fftOrder >= 1) SetFftOrder(ctx->fftOrder);
    }

    // The records, copied once for the whole block. A copy that a writer overlapped is not
    // used: the block keeps the last whole copy.
    static_assert(sizeof(Compressor2Settings) <= sizeof(cache.settingsBytes), "settings copy");
    static_assert(alignof(BandRecord) >= alignof(uint32_t), "word copy of the band record");
    BandRecord* band = settings ? settings->band : nullptr;
    const size_t bandBytes = band ? Layout().head : 0;
    bool recordsChanged = false;
    if (settings) {
        alignas(16) uint8_t bandTmp[sizeof(cache.bandBytes)];
        Compressor2Settings fresh;
        if (bandBytes <= sizeof(cache.bandBytes) && settings->ReadConsistent(&fresh, band, bandTmp, bandBytes)) {
            const size_t n = Compressor2Settings::PublishedBytes();
            if (!cache.haveRecords || std::memcmp(&fresh, cache.settingsBytes, n) != 0 ||
                std::memcmp(bandTmp, cache.bandBytes, bandBytes) != 0) {
                std::memcpy(cache.settingsBytes, static_cast<const void*>(&fresh), n);
                std::memcpy(cache.bandBytes, bandTmp, bandBytes);
                std::memcpy(static_cast<void*>(&settingsCopy), static_cast<const void*>(&fresh), n);
                recordsChanged = true;
            }
            cache.haveRecords = 1;
        }
    }
    const Compressor2Settings& s = settingsCopy;

    const float rate = sample_rate > 0.0f ? sample_rate : 48000.0f;
    const int N = fft_size;

    // 3. Detector weighting.
    if (cache.haveRecords && ctx && N >= 2 && N / 2 + 1 <= kMaxWeightBins) {
        const uint8_t presence = s.weightPresence ? s.weightPresence : s.weightDefault;
        const uint8_t lowFrequency = s.weightLowFrequency ? s.weightLowFrequency : s.weightDefault;
        const uint8_t peqOn = s.weightPeq;
        const uint8_t code = static_cast<uint8_t>(CurveCode(s, lowLatency));
        const int32_t counter = band ? band->peq.changeCounter : -1;
        const bool sizeChanged = rate != cache.weightRate || N != cache.weightN;
        if (cache.weightsStale || sizeChanged || presence != cache.presence || lowFrequency != cache.lowFrequency ||
            peqOn != cache.peq || code != cache.curveCode || (peqOn && counter != cache.peqCounter)) {
            bool curveOk = true;
            if (peqOn && band) {
                const bool written = peq_update_curve(&band->peq, N, peqCurve, 0, code,
                                                      sizeChanged || code != cache.curveCode, rate);
                // A curve that could not be made for a new size or code (the editor held the
                // record) is tried again next block; the weights leave the PEQ out meanwhile.
                curveOk = written || (!sizeChanged && code == cache.curveCode && cache.peq);
            }
            const bool usePeq = peqOn && band && curveOk;
            const int bins = N / 2;
            for (int k = 0; k <= bins; ++k) {
                const float f = static_cast<float>(k) * rate / static_cast<float>(N);
                float w = 1.0f;
                if (lowFrequency && f < 300.0f) w = LowFrequencyWeight(f);
                if (presence && f >= 500.0f) w = PresenceWeight(f);
                if (usePeq) w *= std::exp(0.05f * kLn10 * peqCurve[k]);
                frequencyWeights[k] = w;
            }
            weightBins = bins + 1;
            cache.weightsStale = (peqOn && band && !curveOk) ? 1 : 0;
            cache.weightRate = rate;
            cache.weightN = N;
            cache.presence = presence;
            cache.lowFrequency = lowFrequency;
            cache.peq = peqOn;
            cache.curveCode = code;
            cache.peqCounter = band ? band->peq.changeCounter : -1;
            ++builds.weights;
        }
    }

    // 4. Nothing else depends on anything that changed: claim and return.
    const bool engineChanged = cache.curvePoints != curvePoints || cache.lowLatency != lowLatency;
    if (cache.haveRecords && ctx && (frameChanged || recordsChanged || engineChanged)) {
        cache.curvePoints = curvePoints;
        cache.lowLatency = lowLatency;
        Detector d;
        d.present = band != nullptr;
        if (band) {
            const BandLayout& l = Layout();
            const uint8_t* bytes = cache.bandBytes;
            d.ratio = FieldAt<float>(bytes, l.ratio);
            d.attackMs = FieldAt<float>(bytes, l.downspeed);
            d.releaseMs = FieldAt<float>(bytes, l.upspeed);
            d.threshold = FieldAt<float>(bytes, l.threshold);
            d.kneeDb = FieldAt<float>(bytes, l.knee);
            d.limitLevel = FieldAt<float>(bytes, l.clip);
            d.mode = FieldAt<int32_t>(bytes, l.detectionType);
            d.channelSeparation = FieldAt<float>(bytes, l.channelSeparation);
            // gains[0], [4] and [6]: density drive, input drive and output scale.
            d.densityDrive = FieldAt<float>(bytes, l.gains);
            d.amplification = FieldAt<float>(bytes, l.gains + 4 * sizeof(float));
            d.outputScale = FieldAt<float>(bytes, l.gains + 6 * sizeof(float));
            d.attackTrim = FieldAt<float>(bytes, l.gains + 2 * sizeof(float));
            d.amplificationOut = FieldAt<float>(bytes, l.amplificationOut);
            d.feedback = FieldAt<float>(bytes, l.feedback);
            d.gate = FieldAt<float>(bytes, l.gate);
            d.limitBeforeCompress = FieldAt<uint8_t>(bytes, l.limitBeforeCompress);
        }
        RebuildTables(s, d, rate);
    }

    // Per-block rows and the per-channel values of the level step.
    PrepareBlockRows(ctx);

    // 12. The run's buffers: all nine or none.
    ClaimAnalysisScratch();
}

void Compressor2::RebuildTables(const Compressor2Settings& s, const Detector& b, float rate) {
    const bool haveBand = b.present;
    const int N = fft_size;
    // 5. Look-ahead-capable flag.
    lookaheadCapable = s.legacy_limiter == 3 ? (s.tailValues4[0] < 1024.0f) : (haveBand && b.limitLevel < 2050000.0f);

    // 6. Detector mode, look-ahead count, fold.
    detectorMode = s.flagAfter ? 9 : (haveBand ? b.mode : 0);
    channelSeparation = b.channelSeparation;
    lookaheadCount = std::max(s.rms_size, 0);
    if (s.flagAfter) lookaheadCount = std::max(lookaheadCount, 1);
    const bool fold = FoldDecision(s, detectorMode, lookaheadCount);

    // 7. Resolution.
    if (fold) {
        decimated = 1;
        decimationFactor = 16;
        decimationShift = 4;
        decimationScale = 0.0625f;
        const float* ow = ctxOutputWindow;
        const int groups = std::min(blockFrameSize, static_cast<int>(kRow)) / 16;
        const float last = ow && groups > 0 ? ow[groups * 16 - 1] : 0.0f;
        if (ow && (last != cache.foldWindowLast || builds.foldWindow == 0)) {
            for (int g = 0; g < groups; ++g) {
                float sum = 0.0f;
                for (int j = 0; j < 16; ++j) sum += ow[16 * g + j];
                foldedWindow[g] = sum * 0.0625f;
            }
            cache.foldWindowLast = last;
            ++builds.foldWindow;
        }
        curveWindow = ow ? foldedWindow : nullptr;
    } else {
        decimated = 0;
        decimationFactor = 1;
        decimationShift = 0;
        decimationScale = 1.0f;
        curveWindow = ctxOutputWindow;
    }
    const int shift = decimationShift;
    const int positions = std::max(blockFrameSize, 0) >> shift;
    splitIndex = (blockFrameSize - overlap) >> shift;

    // 8. Envelope normalisation.
    const bool heavy = overlap > blockFrameSize / 2;
    if (blockFrameSize != cache.envelopeKey[0] || overlap != cache.envelopeKey[1] || shift != cache.envelopeKey[2] ||
        (ctxWindow != nullptr) != (cache.envelopeKey[3] == 1)) {
        int ones = positions - (overlap >> shift);
        if (heavy) ones = std::max(ones, overlap >> shift);
        ones = std::clamp(ones, 0, positions);
        for (int i = 0; i < positions; ++i)
            envelopeNorm[i] = (i < ones || !ctxWindow) ? 1.0f : ctxWindow[i << shift];
        cache.envelopeKey[0] = blockFrameSize;
        cache.envelopeKey[1] = overlap;
        cache.envelopeKey[2] = shift;
        cache.envelopeKey[3] = ctxWindow ? 1 : 0;
        cache.kernelKey[4] = -1;  // the normalisers follow the envelope
        ++builds.envelope;
    }

    // 9. Smoothing kernel and its normalisers.
    const bool kernelMode = (detectorMode == 5 || detectorMode == 6 || detectorMode == 9) && !(s.variant2 && s.switch7);
    int K = 0, S = 0;
    if (kernelMode && lookaheadCount > 0) {
        const float T = std::min(rate * static_cast<float>(lookaheadCount) * 0.0005f, static_cast<float>(N));
        S = static_cast<int>(1.5f * T) + (1 << shift) / 2;
        K = S > 0 ? std::min((S - 1) >> shift, static_cast<int>(kMaxKernelHalf)) : 0;
    }
    if (K != cache.kernelKey[0] || S != cache.kernelKey[1] || shift != cache.kernelKey[2] ||
        positions != cache.kernelKey[3] || cache.kernelKey[4] != builds.envelope) {
        kernelHalf = K;
        if (K == 0) {
            smoothingKernel[0] = 1.0f;
        } else {
            const double d = static_cast<double>(1 << shift) / S;
            for (int j = -K; j <= K; ++j) {
                const double v = std::sin((j * d * 0.5 + 0.5) * kPi);
                smoothingKernel[j + K] = static_cast<float>(v * v);
            }
            for (int i = 0; i < positions; ++i) {
                const int lo = std::max(-K, -i), hi = std::min(K, positions - 1 - i);
                double sum = 0.0;
                for (int j = lo; j <= hi; ++j) sum += smoothingKernel[j + K] * envelopeNorm[i + j];
                // A position with no support has nothing to normalise: 0, never infinity.
                kernelNorm[i] = sum > 0.0 ? static_cast<float>(1.0 / sum) : 0.0f;
            }
        }
        cache.kernelKey[0] = K;
        cache.kernelKey[1] = S;
        cache.kernelKey[2] = shift;
        cache.kernelKey[3] = positions;
        cache.kernelKey[4] = builds.envelope;
        ++builds.kernel;
    }

    // 10. Static curve, coefficients, ramp.
    const float curveRate = rate * decimationScale;
    const float r1 = haveBand ? b.ratio : 1.0f;
    const float r2 = s.ratio_max;
    const float kneeDb = s.ratio_max_at;
    const float linear = s.ratio_progressive ? 1.0f : 0.0f;
    const float power = s.feedback_pow2 ? 2.0f : 1.0f;
    if (r1 != cache.curveKey[0] || r2 != cache.curveKey[1] || kneeDb != cache.curveKey[2] ||
        linear != cache.curveKey[3] || power != cache.curveKey[4] || builds.curve == 0) {
        BuildStaticCurve(r1, r2, kneeDb, linear != 0.0f, power);
        cache.curveKey[0] = r1;
        cache.curveKey[1] = r2;
        cache.curveKey[2] = kneeDb;
        cache.curveKey[3] = linear;
        cache.curveKey[4] = power;
        ++builds.curve;
    }

    int L = static_cast<int>(rate * 0.001f * s.limit_speed);
    L = std::min(std::max(L, 0), static_cast<int>(kMaxRamp));
    L = (L + 7) & ~7;
    if (L != cache.rampKey[0] || N != cache.rampKey[1]) {
        const int ones = std::min(N + 32, static_cast<int>(kRampLength) - L);
        for (int i = 0; i < L; ++i) limitReleaseRamp[i] = static_cast<float>(i) / static_cast<float>(L);
        for (int i = L; i < L + ones; ++i) limitReleaseRamp[i] = 1.0f;
        for (int i = 0; i < L + ones; ++i) limitRampReversed[i] = limitReleaseRamp[L + ones - 1 - i];
        rampLength = L;
        rampOnes = ones;
        cache.rampKey[0] = L;
        cache.rampKey[1] = N;
        ++builds.ramp;
    }

    // Band coefficients: the stage's band record drives slot 0.
    float threshold = haveBand ? b.threshold : 32768.0f;
    // The low level boost's two stages level towards the level at which their gain, raised by
    // the boost's largest gain b, comes back to unity at "Boost audio below" S: above the
    // threshold T a stage of ratio r gains (T / x)^(1 - 1/r), so b times that is 1 at
    // x = T b^(r / (r - 1)). The boost (b times their gain, never below 1) then ends at S and
    // louder audio passes unchanged. No item sets their band record's own threshold, whose
    // construction value (-12 dBFS) let the boost's whole gain reach every level up to full scale.
    if (s.variant4 && s.threshold_stop > 0.0f && s.threshold_max_boost >= 1.0f) {
        const float r = haveBand ? b.ratio : 2.0f;
        const float e = r > 1.0f && r < 1000.0f ? r / (r - 1.0f) : 1.0f;
        threshold = s.threshold_stop / std::pow(s.threshold_max_boost, e);
    }
    float attack = TimeFactor(haveBand ? b.attackMs : 0.001f, curveRate);
    float release = TimeFactor(haveBand ? b.releaseMs : 0.001f, curveRate);
    if (attack > 0.0f && release > 0.0f) {
        const float q = attack / release;
        if (q > 2000.0f) {
            const float e = std::sqrt(q / 2000.0f);
            attack /= e;
            release *= e;
        } else if (q < 1.0f / 25.0f) {
            const float e = std::sqrt((1.0f / 25.0f) / q);
            attack *= e;
            release /= e;
        }
    }
    for (int k = 0; k < kSlots; ++k) bandThreshold[k] = bandKneeFactor[k] = bandAttack[k] = bandRelease[k] = 0.0f;
    bandThreshold[0] = std::max(threshold, 0.01f);
    bandKneeFactor[0] = std::exp(0.05f * kLn10 * (haveBand ? b.kneeDb : 0.0f));
    bandAttack[0] = attack;
    bandRelease[0] = release;
    mainBandCount = 1;

    // 11. Mode factors and the stop level.
    modeLevelFactor = detectorMode == 1 ? 1.3f : detectorMode == 6 ? 1.2222222f : 1.0f;
    stopLevel = (s.threshold_stop >= 130072.0f || s.flagAfter) ? 130072.0f : s.threshold_stop;
    SetLoopCoefficients(s, b, rate);
    ++builds.coefficients;
}

void Compressor2::BuildStaticCurve(float r1, float r2, float kneeDb, bool linearKnee, float power) {
    const int M = std::clamp(curvePoints, 1, static_cast<int>(kMaxCurvePoints));
    const float P = static_cast<float>(M);
    const float a = r1 >= 1000.0f ? 1.0f : 1.0f - 1.0f / std::max(r1, 1.0f);
    const float bExp = r2 >= 1000.0f ? 1.0f : 1.0f - 1.0f / std::max(std::max(r1, r2), 1.0f);
    curveExponentA = a;
    curveExponentB = bExp;
    staticGain[M] = staticGain[M + 1] = 1.0f;
    staticMix[M] = staticMix[M + 1] = a;
    const float knee = std::max(kneeDb, 0.1f);
    for (int i = M - 1; i >= 0; --i) {
        float mix;
        if (linearKnee) {
            const float t = static_cast<float>(i) / P;
            mix = t * a + (1.0f - t) * bExp;
        } else {
            const float x = std::max(2.0f * staticGain[i + 1] - staticGain[i + 2], 0.01f);
            const float y = std::clamp(-8.685889f * std::log(x) / knee, 0.0f, 1.0f);
            mix = (1.0f - y) * a + y * bExp;
        }
        staticMix[i] = mix;
        staticGain[i] = staticGain[i + 1] * std::pow(static_cast<float>(i) / static_cast<float>(i + 1), mix);
    }
    // The band loop's tables: entry j at ratio j / P, 4M + 2 entries, then ones up to the
    // table's end; a zero gain is stored as 0.0001 with its power.
    const int entries = std::min(4 * M + 2, static_cast<int>(kGainTable));
    for (int j = 0; j < kGainTable; ++j) {
        float g = j <= M + 1 ? staticGain[j] : 1.0f;
        if (j >= entries) g = 1.0f;
        if (g <= 0.0f) {
            feedbackGainTable[j] = 0.0001f;
            gainTable[j] = std::exp(-9.2103405f * power);
        } else {
            feedbackGainTable[j] = g;
            gainTable[j] = std::pow(g, power);
        }
    }
}

void Compressor2::ClaimAnalysisScratch() {
    float** rows[kAnalysisClaims] = {&gainRows[0],     &gainRows[1],    &coupledGainRows,
                                     &abruptRows,      &linkSourceRows, &linkedGainRows,
                                     &detectRowsA,     &detectRowsB,    &bandOutput};
    // Buffers still held from a block that did not give them back go back first.
    ReleaseScratchRows();
    scratchReady = 0;
    auto* pool = static_cast<ScratchPool*>(scratchPool);
    if (!pool) return;
    for (int i = 0; i < kAnalysisClaims; ++i) {
        *rows[i] = claim_ss(pool);
        if (!*rows[i]) {
            ReleaseScratchRows();
            return;
        }
    }
    scratchReady = 1;
}

void Compressor2::ReleaseScratchRows() {
    float** rows[kAnalysisClaims] = {&gainRows[0],     &gainRows[1],    &coupledGainRows,
                                     &abruptRows,      &linkSourceRows, &linkedGainRows,
                                     &detectRowsA,     &detectRowsB,    &bandOutput};
    auto* pool = static_cast<ScratchPool*>(scratchPool);
    for (int i = 0; i < kAnalysisClaims; ++i) {
        if (*rows[i] && pool) release_ss(pool, *rows[i]);
        *rows[i] = nullptr;
    }
    scratchReady = 0;
}
