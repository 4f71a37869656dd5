// The wideband compressor's block step: the analysis of a block (framing, side-chain weights,
// detection flags, scratch rows, the static gain curve and the drive compensation) and the
// order of the steps over the channels.
#include <algorithm>
#include <cmath>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/peq_curve.h"
#include "dsp/equalizer/peq_data.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/assert_log.h"

namespace cf = compressor_fields;

namespace {

// A piecewise linear weight: from f0 on, w = (f - f0) x slope + w0.
struct WeightRow {
    float f0, slope, w0;
};

// Side-chain weight of the low frequencies (1 from 300 Hz up).
float bass_weight(float f) {
    static constexpr WeightRow kRows[] = {{10.0f, 0.016100002f, 0.063f},  {20.0f, 0.0176f, 0.224f},
                                          {30.0f, 0.012999997f, 0.4f},    {40.0f, 0.0101000015f, 0.53f},
                                          {50.0f, 0.0093f, 0.631f},       {60.0f, 0.0035000027f, 0.724f},
                                          {80.0f, 0.0033499987f, 0.794f}, {100.0f, 0.0010500002f, 0.861f},
                                          {200.0f, 0.0003399998f, 0.966f}};
    if (f < 10.0f) return 0.0043f * f + 0.02f;
    if (f >= 300.0f) return 1.0f;
    const WeightRow* row = &kRows[0];
    for (const WeightRow& r : kRows)
        if (f >= r.f0) row = &r;
    return (f - row->f0) * row->slope + row->w0;
}

// Side-chain weight of the head shelf, for f from 400 Hz up (1.57 from 4 kHz up).
float head_weight(float f) {
    static constexpr WeightRow kRows[] = {{400.0f, 0.00029999999f, 1.0f},  {500.0f, 0.00028f, 1.03f},
                                          {750.0f, 0.00052f, 1.1f},        {1000.0f, 0.00024000001f, 1.23f},
                                          {1500.0f, 0.00016000001f, 1.35f}, {2000.0f, 8.0000005e-05f, 1.43f},
                                          {3000.0f, 6.0000002e-05f, 1.51f}};
    if (f >= 4000.0f) return 1.57f;
    const WeightRow* row = &kRows[0];
    for (const WeightRow& r : kRows)
        if (f >= r.f0) row = &r;
    return (f - row->f0) * row->slope + row->w0;
}

// The knee's shape: b^(1 - b / sqrt 2).
float knee_shape(float b) { return std::pow(b, 1.0f - 0.70710677f * b); }

// Buffers of the pool that are free now.
int free_buffers(const ScratchPool& pool) {
    int n = 0;
    for (uint8_t used : pool.in_use) n += used ? 0 : 1;
    return n;
}

// Every channel loop: reads the direction byte, stores it flipped, and visits the channels from
// the last one down when it was set.
template <class F>
void channel_loop(uint8_t& direction, int count, F f) {
    const bool down = direction != 0;
    direction = down ? 0 : 1;
    if (down) {
        for (int c = count - 1; c >= 0; --c) f(c);
    } else {
        for (int c = 0; c < count; ++c) f(c);
    }
}

}  // namespace

void Compressor::ReleaseRows() {
    auto* pool = static_cast<ScratchPool*>(rowPool);
    float** rows[3] = {&levelRows, &auxRows, &envelopeRows};
    for (float** row : rows) {
        if (*row && pool) release_ss(pool, *row);
        *row = nullptr;
    }
    rowPool = nullptr;
}

bool Compressor::Analyze(const ScratchRecord* work, ChainContext* ctx, float* x, int count) {
    // Rows that a caller did not give back go back first.
    ReleaseRows();
    AttachScratch(work);
    if (ctx) {
        const ChainWindows* set = ctx->chainWindows;
        windowA = set ? set->window : nullptr;
        windowB = set ? set->analysis : nullptr;
        windowC = set ? set->inverse : nullptr;
        windowD = set ? set->tail_t : nullptr;
        window5 = set ? set->soft : nullptr;
        overlapLength = ctx->tail;
        blockLength = ctx->frameSize;
        overlapMode = ctx->halfOverlap;
        // Rows hold at most 4096 samples of a block.
        const int order = std::min(ctx->fftOrder, 12);
        if (order >= 1 && order != fft_order) SetFftOrder(order);
        sample_rate = ctx->sampleRate;
    }
    samples = x;
    channelCount = std::clamp(count, 0, 2);
    BandRecord* band = settings ? settings->band : nullptr;
    if (!band || !ctx || !x) return false;
    // The channel step reads the window rows over the whole frame.
    const ChainWindows* set = ctx->chainWindows;
    if (!set || set->capacity < std::min(fft_size, 4096) || !windowA || !windowB || !windowC || !windowD || !window5)
        return false;

    // Side-chain weights.
    const int N = fft_size;
    const int half = N / 2;
    const float binHz = sample_rate / float(N);
    const uint8_t head = band->itu1770_head, bass = band->itu1770_bass, peqOn = band->peq_on;
    const int32_t version0 = band->peq.intB, version1 = band->peq.changeCounter;
    const bool rebuild = sample_rate != cachedSampleRate || head != cachedHeadShelf || bass != cachedBassShelf ||
                         peqOn != cachedPeqOn ||
                         (peqOn && (version0 != cachedPeqVersion[0] || version1 != cachedPeqVersion[1])) ||
                         N != cachedFftSize;
    if (rebuild && half + 1 <= int(sizeof(weightingCurve) / sizeof(float))) {
        cachedSampleRate = sample_rate;
        cachedHeadShelf = head;
        cachedBassShelf = bass;
        cachedPeqOn = peqOn;
        cachedPeqVersion[0] = version0;
        cachedPeqVersion[1] = version1;
        cachedFftSize = N;
        // Forced: the curve belongs to this block, and a reset set it to 1.0 while the record's
        // own cache of the slot still holds the last output.
        const bool written = peq_update_curve(&band->peq, N, peqCurve, 0, lowLatency ? 7 : 0, true, sample_rate);
        // The editor held the record: the weights are made again next block.
        if (!written && peqOn) cachedSampleRate = -1.0f;
        for (int i = 0; i <= half; ++i) {
            const float f = float(i) * binHz;
            float w = 1.0f;
            if (bass) w = bass_weight(f);
            if (head && f >= 400.0f) w = head_weight(f);
            if (peqOn) w = w * std::exp(0.05f * peqCurve[i] * 2.3025851f);
            weightingCurve[i] = w;
        }
    }

    // Detection type.
    const int32_t d = band->DetectionType;
    peakDetection = d == 0 ? 1 : 0;
    if (uint32_t(d) > 9u) {
        rmsDetection = 0;
        detectorScale = 1.0f;
    } else {
        rmsDetection = uint8_t((786u >> d) & 1u);
        detectorScale = d == 1 ? 1.3f : 1.0f;
    }

    // Scratch rows: all three or none. A pool that cannot give them is reported once.
    auto* pool = static_cast<ScratchPool*>(ctx->scratchPool);
    if (!pool || free_buffers(*pool) < 3) {
        if (!claimFailureLogged) {
            assert_log(false, "claim_ss: result != NULL");
            claimFailureLogged = 1;
        }
        return false;
    }
    rowPool = pool;
    levelRows = claim_ss(pool);
    auxRows = claim_ss(pool);
    envelopeRows = claim_ss(pool);
    if (!levelRows || !auxRows || !envelopeRows) {
        ReleaseRows();
        return false;
    }

    // The static gain curve.
    const float knee = band->knee;
    const float t = std::exp(-(0.05f * knee) * 2.3025851f);
    const float u = std::max(band->ratio, 1.0f);
    const float power = 1.0f - 1.0f / u;
    const float v = band->threshold * (thresholdScale * detectorScale);
    if (t != cachedKneeFactor || power != cachedRatioExponent || v != cachedThreshold) {
        cachedKneeFactor = t;
        cachedRatioExponent = power;
        cachedThreshold = v;
        for (int j = 0; j < 128; ++j) ratioPowTable[j] = std::pow(float(j) * 0.0078125f, power);
        ratioPowTable[128] = 1.0f;
        ratioPowTable[129] = std::exp(power * 0.0077821403f);
        ratioStep = ratioPowTable[129];
        float C, B, A;
        if (t <= 0.0f) {
            C = v * 1000000.0f;
            B = 0.0f;
            A = 0.6388519f;
        } else {
            C = v / t;
            if (t == 1.0f) {
                B = -1000000.0f;
                A = 0.0f;
            } else {
                B = 8.685889f / knee;
                A = knee_shape(std::max(std::min(1.0f - (-1000000.0f * B), 2.0f), 0.0f) * 0.5f);
            }
        }
        const float vInverse = 1.0f / v;
        float D = A, E = 0.0f;
        for (int k = 0; k <= 129; ++k) {
            const float F = E != 0.0f ? t / E : 1.0f;
            const float G = (1.0f - D) * t + D;
            kneeTable[k] = std::pow(std::min(G, F), power);
            if (k == 129) break;
            E = float(k + 1) * 0.0078125f;
            if (C * E != 0.0f) {
                float b = std::min(1.0f - std::log((C * E) * vInverse) * B, 2.0f);
                b = std::max(b, 0.0f) * 0.5f;
                D = knee_shape(b);
            } else {
                D = A;
            }
        }
    }

    // Drive compensation: the density drive in dB, less by the share that the ratio and the
    // feedback take back.
    const float drive = cf::densityDrive(*band);
    const float W = 8.685889f * std::log(std::max(0.01f, drive));
    const float a = band->ratio;
    float c;
    if (a < 2.0f)
        c = (a - 1.0f) * 0.16666667f;
    else if (a < 4.0f)
        c = ((a - 2.0f) * 0.5f + 1.0f) * 0.16666667f;
    else if (a < 8.0f)
        c = 0.025f * (a - 4.0f) + 0.33333334f;
    else
        c = 0.5f - 0.5f / a;
    const float fb = band->feedback;
    const float e = ((c * (fb * fb)) * W + W / u) * 0.05f;
    makeupGain = std::exp(-e * 2.3025851f);
    outputGain = std::max(
        ((band->amplification_out * cf::outputScale(*band)) * (drive * cf::amplification(*band))) * makeupGain, 1e-6f);
    return true;
}

void Compressor::Process(const ScratchRecord* work, ChainContext* ctx, float* x, int count, uint8_t* direction) {
    uint8_t local = 0;
    uint8_t& dir = direction ? *direction : local;
    const bool shape = settings && cf::gainShapeMode(*settings);
    if (!Analyze(work, ctx, x, count)) {
        // The block passes through; the direction byte leaves as a whole block would leave it.
        if (shape) dir ^= 1;
        return;
    }
    if (channelCount == 2) {
        // The channels' side chains are independent: one call steps both, the direction byte
        // flipped as the channel loop would leave it.
        dir = dir != 0 ? 0 : 1;
        ChannelStepBoth();
    } else {
        channel_loop(dir, channelCount, [this](int c) { ChannelStep(c); });
    }
    if (!shape) CombineChannels();
    PrepareGains();
    if (channelCount == 2) {
        // The channels are independent here: one pass steps both (the loop's flip of the
        // direction byte as the channel loop would leave it).
        dir = dir != 0 ? 0 : 1;
        ApplyGainsBoth(0);
    } else {
        channel_loop(dir, channelCount, [this](int c) { ApplyGains(c, 0); });
    }
    if (shape) {
        SmoothGains();
        const int n = std::min(fft_size, 4096);
        channel_loop(dir, channelCount, [&](int c) {
            float* y = samples + c * kRow;
            const float* g = gainRow[c];
            for (int i = 0; i < n; ++i) y[i] *= g[i];
        });
    }
    ReleaseRows();
}
