// The stereo image block: construction, reset, the per-bin tables and the frame step. The azimuth
// search is in stereo_azimuth.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_blocks.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTiny = 1e-23f;

inline float magnitude(float re, float im) { return std::sqrt(re * re + im * im + kTiny); }

// Forward or inverse transforms of both channels; toggle picks the channel done first and flips.
void transform_pair(const FftSpec* plan, float* signal, void* work, uint8_t& toggle, bool forward) {
    float* first = signal + (toggle ? Stereo::kChannelStride : 0);
    float* second = signal + (toggle ? 0 : Stereo::kChannelStride);
    toggle = toggle ? 0 : 1;
    if (forward) {
        fft_forward_inplace(plan, first, work);
        fft_forward_inplace(plan, second, work);
    } else {
        fft_inverse_inplace(plan, first, work);
        fft_inverse_inplace(plan, second, work);
    }
}

}  // namespace

Stereo::Stereo(StereoSettings* s) : settings(s) {
    SetFftOrderWithHop(11);
    for (int i = 0; i < kHistory; ++i) {
        estimateHistory[i].store(0.0f, std::memory_order_relaxed);
        foundHistory[i].store(0, std::memory_order_relaxed);
        appliedHistory[i].store(kEmptyCorrection, std::memory_order_relaxed);
    }
    Stereo::Reset();
    bandProcessor = std::make_unique<StereoBoost2>();
    if (!bandProcessor) std::_Exit(1);  // the allocation message is out; the block cannot exist
}

Stereo::~Stereo() {
    bandProcessor.reset();
}

void Stereo::Reset() {
    Audio::Reset();
    phaseBefore.store(0.0f, std::memory_order_relaxed);
    phaseAfter.store(0.0f, std::memory_order_relaxed);
    widthBefore.store(0.0f, std::memory_order_relaxed);
    widthAfter.store(0.0f, std::memory_order_relaxed);
    searchScale = 3.0f;
    for (int i = 0; i < kHistory; ++i) {
        estimateHistory[i].store(0.0f, std::memory_order_relaxed);
        foundHistory[i].store(0, std::memory_order_relaxed);
        appliedHistory[i].store(kEmptyCorrection, std::memory_order_relaxed);
    }
    historyUpdated.store(0, std::memory_order_relaxed);
    phaseFixState = 0.0f;
    goodTime = 0.0f;
    badTime = 0.0f;
}

bool Stereo::Refuse(const ChainContext* context) {
    const int order = context ? context->fftOrder : 0;
    if (order > kMaxOrder) {
        // The tables and the channel rows hold at most 4096 samples: the frame passes as it is.
        if (!refusedLogged_) assert_log(false, "Stereo: FFT order above 12 refused");
        refusedLogged_ = 1;
        return true;
    }
    refusedLogged_ = 0;
    return order < 1;
}

void Stereo::BuildTables(float A, float w, float width, float amplifier, int nb, float rate, float start,
                         float end) {
    cached = {A, w, amplifier, width, nb, start, end, rate};
    ++tableBuilds;
    const int i1 = int(2.0f * start * float(nb) / rate);
    const int i2 = int(2.0f * end * float(nb) / rate);
    if (i1 < 1 && i2 < 1) {
        const float inverse = width < 0.00999999f ? 100.0f : 1.0f / width;
        for (int k = 0; k < nb; ++k) {
            angleTable[k] = A;
            widthTable[k][0] = width;
            widthTable[k][1] = inverse;
            amplifierTable[k] = amplifier;
        }
        return;
    }
    const float d = float(std::max(1, i2 - i1));
    for (int k = 0; k < nb; ++k) {
        const float x = std::clamp(float(k - i1) / d, 0.0f, 1.0f);
        angleTable[k] = 1.0f + x * (A - 1.0f);
        const float wk = 1.0f + x * (width - 1.0f);
        widthTable[k][0] = wk;
        widthTable[k][1] = x * (width - 1.0f) < -0.99f ? 100.0f : 1.0f / wk;
        amplifierTable[k] = 1.0f + x * (amplifier - 1.0f);
    }
}

void Stereo::Process(const ScratchRecord* work, float* side, const ChainContext* context, float* io, float* signal,
                     int bandFlag, uint8_t& toggle, int boostFlag) {
    if (!signal || Refuse(context) || !settings) return;
    const int order = context->fftOrder;
    const FftSpec* plan = fft_specs[order - 1];
    const float rate = context->sampleRate;
    if (!plan || !(rate > 0.0f)) return;

    // 1. Scratch, rate and the copy for the band post-process.
    AttachScratch(work);
    sideBuffer = side;
    sample_rate = rate;
    SetFftOrderIfChanged(order);
    const int N = fft_size;
    const int nb = N / 2;
    const int n = std::clamp(context->frameSize, 0, N);
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    float* copy = nullptr;
    if (bandFlag && pool) {
        copy = claim_ss(pool);  // a failed claim is logged there; the post-process is then skipped
        if (copy) {
            std::memcpy(copy, signal, sizeof(float) * size_t(n));
            std::memcpy(copy + kChannelStride, signal + kChannelStride, sizeof(float) * size_t(n));
        }
    }

    // 2. Both channels to the frequency domain.
    searchScale = 3.0f;
    transform_pair(plan, signal, fft_work, toggle, true);
    float* L = signal;
    float* R = signal + kChannelStride;

    // 3. Settings of this frame.
    const StereoSettings& s = *settings;
    const bool centreBass = s.centerBass || s.centerBassAtFrequency;
    const float shiftAngle = s.shift + phaseFixState;
    float A = 1.0f, w = 1.0f;
    if (s.enabled || s.fixPhaseOn) {
        A = s.maxAngle;
        w = s.strength < 0.0f ? 0.5f * (s.maxAngle + 1.0f) : s.strength;
    }
    const float w2 = w * w;
    const float r = 1.0f - w2;
    const float rotSin = std::sin(-kPi * shiftAngle), rotCos = std::cos(-kPi * shiftAngle);

    // 4. Per-bin tables, only when an input changed.
    if (A != cached.maxAngle || w != cached.strength || s.width != cached.width || s.amplifier != cached.amplifier ||
        nb != cached.bins || s.filterStart != cached.filterStart || s.filterEnd != cached.filterEnd ||
        rate != cached.rate)
        BuildTables(A, w, s.width, s.amplifier, nb, rate, s.filterStart, s.filterEnd);

    // 5. Stages.
    const bool rotate = std::fabs(shiftAngle) >= 0.01f;
    const bool phaseStage = s.amplifier <= 0.991f || s.amplifier >= 1.009f || A < 0.999f || w < 0.999f || centreBass;
    const bool widthStage = s.width <= 0.991f || s.width >= 1.009f;
    const bool stereoOnly = std::fabs(s.stereoOnly) >= 0.01f;
    const float binWidth = rate / float(N);

    // 6. Azimuth.
    const bool azimuthRan = s.azimuthEnabled && s.limitAzimuth > 0.0f;
    if (azimuthRan) Azimuth(L, R, N, rate);

    // 7. Centre-bass range.
    int lo = 6, hi = 12;
    if (s.centerBassAtFrequency) {
        lo = int(s.centerBassFrequency / binWidth);
        hi = int(1.5f * s.centerBassFrequency / binWidth);
    } else if (s.centerBass) {
        lo = std::max(6, int(200.0f / binWidth));
        hi = std::max(12, int(400.0f / binWidth));
    }
    const float slope = 1.0f / (float(hi - lo) + 0.5f);
    const float a = w2 < 1.0f ? 1.0f / r : 1.0f;

    // 8. Per bin below Nyquist.
    double phaseInSum = 0.0, phaseInWeight = 0.0, phaseOutSum = 0.0, phaseOutWeight = 0.0;
    double widthInSum = 0.0, widthOutSum = 0.0, widthWeight = 0.0;
    for (int k = 0; k < nb; ++k) {
        float lr = L[2 * k], li = L[2 * k + 1], rr = R[2 * k], ri = R[2 * k + 1];
        // 8.1 Mid, side turned by -90 degrees, and the phase reference P.
        const float mr = 0.5f * (lr + rr), mi = 0.5f * (li + ri);
        const float qr = 0.5f * (li - ri), qi = -0.5f * (lr - rr);
        const float magM = magnitude(mr, mi), magQ = magnitude(qr, qi);
        float pr = mr, pi = mi;
        const float share = magQ / (magM + magQ);
        if (share >= 0.5f) {
            const float u = 2.0f * (share - 0.5f);
            pr = (1.0f - u) * mr + u * qr;
            pi = (1.0f - u) * mi + u * qi;
        }
        float mL = magnitude(lr, li), mR = magnitude(rr, ri);
        const float avg = 0.5f * (mL + mR);
        phaseInWeight += avg;
        phaseInSum += (1.0f - magM / avg) * avg;

        // 8.2 Phase stage.
        if (phaseStage) {
            float amp = amplifierTable[k];
            if (centreBass) {
                if (k <= lo) amp = 0.0f;
                else if (k <= hi) amp = amplifierTable[k] * slope * float(k - lo);
            } else if (amp > 1.0f && k <= hi) {
                amp = k <= lo ? 1.0f : 1.0f + (amp - 1.0f) * slope * float(k - lo);
            }
            float f = 0.0f;
            if (A > 0.001f) {
                const float c = magM / avg;
                const float q = 1.0f - c * c;
                const float g = angleTable[k] < q ? angleTable[k] / q : 1.0f;
                const float e = std::max(0.0f, (r - c) * a);
                f = amp * (1.0f - e * e) * g;
            }
            const float magP = magnitude(pr, pi);
            const float toL = (1.0f - f) * mL / magP, toR = (1.0f - f) * mR / magP;
            const float nlr = f * lr + toL * pr, nli = f * li + toL * pi;
            const float nrr = f * rr + toR * pr, nri = f * ri + toR * pi;
            const float gl = mL / magnitude(nlr, nli), gr = mR / magnitude(nrr, nri);
            lr = nlr * gl;
            li = nli * gl;
            rr = nrr * gr;
            ri = nri * gr;
            mL = magnitude(lr, li);
            mR = magnitude(rr, ri);
        }
        // 8.3 Width before.
        widthInSum += std::fabs(mL - mR);
        widthWeight += mL + mR;
        // 8.4 Mono fold of the lowest bins.
        if (s.centerBassAtFrequency && k <= hi) {
            const float sr = 0.5f * (lr + rr), si = 0.5f * (li + ri);
            if (k <= lo) {
                lr = rr = sr;
                li = ri = si;
            } else {
                const float v = slope * float(k - lo);
                lr = v * lr + (1.0f - v) * sr;
                li = v * li + (1.0f - v) * si;
                rr = v * rr + (1.0f - v) * sr;
                ri = v * ri + (1.0f - v) * si;
            }
        }
        // 8.5 Width.
        if (widthStage) {
            const float sum = mL + mR;
            const float rho = sum > 0.0f ? std::fabs(mL - mR) / sum : 0.0f;
            float t = std::min(1.0f, rho * widthTable[k][0]);
            if (widthTable[k][0] > 1.0f) t = t * (widthTable[k][1] * (rho - 1.0f) + 2.0f - t);
            const float loud = (1.0f + t) * 0.5f * sum, quiet = (1.0f - t) * 0.5f * sum;
            const bool leftLouder = mL >= mR;
            const float gl = (leftLouder ? loud : quiet) / (mL + kTiny);
            const float gr = (leftLouder ? quiet : loud) / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        // 8.6 Equal levels.
        if (s.equalLevels) {
            const float top = std::max(mL, mR);
            const float gl = top / (mL + kTiny), gr = top / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        // 8.7 Width after.
        mL = magnitude(lr, li);
        mR = magnitude(rr, ri);
        widthOutSum += std::fabs(mL - mR);
        // 8.8 Rotation of the right channel.
        if (rotate) {
            const float nr = rr * rotCos - ri * rotSin;
            ri = rr * rotSin + ri * rotCos;
            rr = nr;
        }
        // 8.9 Phase after.
        const float avgOut = 0.5f * (mL + mR);
        phaseOutWeight += avgOut;
        phaseOutSum += (1.0f - magnitude(0.5f * (lr + rr), 0.5f * (li + ri)) / avgOut) * avgOut;
        // 8.10 Stereo only.
        if (stereoOnly) {
            const float x = s.stereoOnly;
            float tL, tR;
            if (x <= 0.0f) {
                const float loud = std::max(mL, mR), quiet = std::min(mL, mR);
                const float target = quiet + (loud - quiet) * (x + 1.0f);
                tL = mL >= mR ? target : mL;
                tR = mL >= mR ? mR : target;
            } else {
                const float common = x * std::min(mL, mR);
                tL = std::max(0.0f, mL - common);
                tR = std::max(0.0f, mR - common);
            }
            const float gl = tL / (mL + kTiny), gr = tR / (mR + kTiny);
            lr *= gl;
            li *= gl;
            rr *= gr;
            ri *= gr;
        }
        L[2 * k] = lr;
        L[2 * k + 1] = li;
        R[2 * k] = rr;
        R[2 * k + 1] = ri;
    }

    // 9. Meters.
    const float phaseIn = phaseInWeight > 0.0 ? float(phaseInSum / phaseInWeight) : 0.0f;
    phaseBefore.store(phaseIn, std::memory_order_relaxed);
    phaseAfter.store(phaseOutWeight > 0.0 ? float(phaseOutSum / phaseOutWeight) : 0.0f, std::memory_order_relaxed);
    widthBefore.store(widthWeight > 0.0 ? float(widthInSum / widthWeight) : 0.0f, std::memory_order_relaxed);
    widthAfter.store(widthWeight > 0.0 ? float(widthOutSum / widthWeight) : 0.0f, std::memory_order_relaxed);

    // 10. Polarity fix: engage after a long bad stretch, hold a full fix until the programme has
    // been good for the release time, otherwise fall back.
    if (s.phaseFixEnabled) {
        const float dt = float(N) / (2.0f * rate);
        goodTime = phaseIn < s.phaseFixGoodThreshold ? goodTime + dt : 0.0f;
        badTime = phaseIn > s.phaseFixBadThreshold / 180.0f ? badTime + dt : 0.0f;
    }
    if (s.phaseFixEnabled && badTime > s.phaseFixEngageTime)
        phaseFixState = std::min(1.0f, phaseFixState + s.phaseFixStep);
    else if (!(s.phaseFixEnabled && goodTime <= s.phaseFixReleaseTime && phaseFixState >= 1.0f))
        phaseFixState = std::max(0.0f, phaseFixState - s.phaseFixStep);

    // 11. Azimuth history, newest first.
    if (azimuthRan) {
        for (int i = kHistory - 1; i > 0; --i) {
            estimateHistory[i].store(estimateHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
            foundHistory[i].store(foundHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
            appliedHistory[i].store(appliedHistory[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        estimateHistory[0].store(frameEstimate_, std::memory_order_relaxed);
        foundHistory[0].store(estimateFound, std::memory_order_relaxed);
        appliedHistory[0].store(appliedCorrection, std::memory_order_relaxed);
        historyUpdated.store(1, std::memory_order_relaxed);
    }

    // 12. Back to samples.
    transform_pair(plan, signal, fft_work, toggle, false);

    // 13. Band post-process against the unprocessed copy.
    if (copy) {
        bandProcessor->boost = uint8_t(boostFlag ? 1 : 0);
        bandProcessor->sample_rate = rate;
        stereo_band_process(bandProcessor.get(), work, io, pool, signal, copy, order, context->overlap, context->tail,
                            s.equalLevels);
        bandProcessor->boost = 0;
        release_ss(pool, copy);
    }
}

void Stereo::RotateSpectrum(const ScratchRecord* work, float* S, const ChainContext* context, float* signal,
                            float phase, float boost) {
    if (!signal || !S || Refuse(context)) return;
    const int order = context->fftOrder;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    AttachScratch(work);
    const int N = 1 << order;
    const int n = std::clamp(context->frameSize, 0, N);
    float* L = signal;
    float* R = signal + kChannelStride;
    for (int i = 0; i < n; ++i) S[i] = L[i] - R[i];
    if (std::fabs(phase) > 0.05f) {
        // Samples past the frame do not belong to it.
        std::fill(S + n, S + N + 2, 0.0f);
        fft_forward_inplace(plan, S, fft_work);
        const float c = std::cos(-kPi * phase), sn = std::sin(-kPi * phase);
        for (int k = 0; k < n / 2; ++k) {
            const float re = S[2 * k], im = S[2 * k + 1];
            S[2 * k] = re * c - im * sn;
            S[2 * k + 1] = re * sn + im * c;
        }
        fft_inverse_inplace(plan, S, fft_work);
    }
    const float g = 0.5f * boost;
    for (int i = 0; i < n; ++i) {
        const float mid = 0.5f * (L[i] + R[i]);
        L[i] = mid + g * S[i];
        R[i] = mid - g * S[i];
    }
}
