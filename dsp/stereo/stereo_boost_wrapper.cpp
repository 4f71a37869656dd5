#include "dsp/stereo/stereo_boost_wrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/stereo/stereo_band_process.h"
#include "dsp/stereo/stereo_boost2.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

// The sub-objects are part of the block; without one of them the block cannot exist, and the
// allocation has printed its message. The process ends at once: the engine's other threads may be
// running, so no exit handlers run.
template <class T>
std::unique_ptr<T> required(std::unique_ptr<T> p) {
    if (!p) std::_Exit(1);
    return p;
}

}  // namespace

StereoBoostWrapper::StereoBoostWrapper(const uint8_t* reverbProtection) : settings(reverbProtection) {
    bandProcessor = required(std::make_unique<StereoBoost2>());
    bands.reset(new (std::nothrow) BoostBandSettings());
    if (!bands) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", int(sizeof(BoostBandSettings)));
        std::_Exit(1);
    }
    bands->three[2] = 0.0007f;  // until the reset below
    splitter = required(std::make_unique<Splitter>(nullptr));
    splitter->settings2 = bands.get();
    splitter->markerValue = -1.0f;
    StereoBoostWrapper::Reset();
}

StereoBoostWrapper::~StereoBoostWrapper() {
    bandProcessor.reset();
    splitter.reset();
    bands.reset();
}

void StereoBoostWrapper::Reset() {
    Audio::Reset();
    if (bands) bands->SetDefaults();
}

bool StereoBoostWrapper::LayoutCurrent(float rate, const float gains[5]) const {
    const Splitter& sp = *splitter;
    if (sp.markerValue != rate) return false;
    for (int j = 1; j <= 5; ++j)
        if (sp.markerRow[j] != gains[j - 1]) return false;
    for (int j = 0; j < 5; ++j)
        if (sp.crossoverMarkers[j] != bands->layoutValues[j]) return false;
    return true;
}

void StereoBoostWrapper::Process(const ScratchRecord* work, float* large, const ChainContext* context,
                                 float* signal) {
    if (!context || !signal || !splitter || !bands || !bandProcessor) return;
    Splitter& sp = *splitter;
    auto& st = sp.split;
    const int order = context->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    const float rate = context->sampleRate;
    if (!plan || !(rate > 0.0f)) return;

    // 1. Frame geometry.
    if (sp.fft_order != order) {
        sp.SetFftOrderWithHop(order);
        sp.markerValue = -1.0f;
    }
    bandProcessor->sample_rate = rate;
    const int N = sp.fft_size;
    const int n = std::clamp(context->frameSize, 0, N);
    const int h = std::clamp(context->overlap, 0, n);
    const int hop = n - h;

    // 2. The copy for the post-process, only while the claim succeeds.
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    const bool protect = settings && *settings != 0;
    float* copy = nullptr;
    if (protect && pool) {
        copy = claim_ss(pool);
        if (copy) {
            for (int d = 0; d < n; ++d) {
                copy[d] = kCopyScale * signal[d];
                copy[kChannelStride + d] = kCopyScale * signal[kChannelStride + d];
            }
        }
    }

    // 3. Scratch and windows.
    sp.AttachScratch(work);
    sp.sample_rate = rate;
    const float* W = nullptr;
    if (context->chainWindows && context->chainWindows->capacity >= n) W = context->chainWindows->analysis;
    else if (context->spectral && context->spectral->capacity >= n) W = context->spectral->analysis;

    // 4. Band layout, only on a change of rate, gain or layout values.
    float gains[5];
    for (int j = 1; j <= 5; ++j) gains[j - 1] = bands->gainsFromTable ? bands->bandGains[j] : 1.0f;
    if (!LayoutCurrent(rate, gains)) {
        multiband2_build_boost_layout(st, order, rate, gains);
        sp.markerValue = rate;
        for (int j = 1; j <= 5; ++j) sp.markerRow[j] = gains[j - 1];
        for (int j = 0; j < 5; ++j) sp.crossoverMarkers[j] = bands->layoutValues[j];
    }

    // 6. Forward transforms; bins past N/2 up to the padded end are zero.
    const int rowFloats = N + 16;
    float* binsL = sp.spectrumRowsA[0];
    float* binsR = sp.spectrumRowsA[1];
    fft_forward(plan, signal, binsL, sp.fft_work);
    fft_forward(plan, signal + kChannelStride, binsR, sp.fft_work);
    std::memset(binsL + N + 2, 0, sizeof(float) * 14);
    std::memset(binsR + N + 2, 0, sizeof(float) * 14);
    const bool vector = sse2_enabled.load(std::memory_order_relaxed);
    float* bandL = sp.spectrumRowsB[0];
    float* bandR = sp.spectrumRowsB[1];
    for (int j = 1; j <= 5; ++j) {
        const int start = st.ranges[j - 1][0];
        const int end = std::min(st.ranges[j - 1][1], rowFloats / 2);
        const float* shape = st.shapes[j - 1];
        std::memset(bandL, 0, sizeof(float) * 2 * start);
        std::memset(bandR, 0, sizeof(float) * 2 * start);
        std::memset(bandL + 2 * end, 0, sizeof(float) * (rowFloats - 2 * end));
        std::memset(bandR + 2 * end, 0, sizeof(float) * (rowFloats - 2 * end));
        if (vector) multiband2_apply_gains(start, end, shape, binsL, binsR, bandL, bandR);
        else multiband2_split_bands(start, end, shape, binsL, binsR, bandL, bandR);
        fft_inverse_inplace(plan, bandL, sp.fft_work);
        fft_inverse_inplace(plan, bandR, sp.fft_work);
        float* B = sp.bandSignalA[j];
        for (int d = 0; d < N; ++d) {
            B[2 * d] = bandL[d];
            B[2 * d + 1] = bandR[d];
        }
        // Analysis region of the boosted bands: this frame's band signal under the synthesis
        // window, plus what the previous frame left for the samples both frames share.
        if (j == 1 || !bands->active) continue;
        float* R = sp.bandSignalB[j];
        for (int d = 0; d < n; ++d) {
            const float w = W ? W[d] : 1.0f;
            float l = w * B[2 * d], r = w * B[2 * d + 1];
            if (d < h && hop + d < n) {
                l += R[2 * (hop + d)];
                r += R[2 * (hop + d) + 1];
            }
            R[2 * d] = l;
            R[2 * d + 1] = r;
        }
    }

    // 7. Side followers of bands 2 .. 5, continuing the history saved at the previous frame's hop.
    double sumLevel = 0.0, sumSide = 0.0, sumOut = 0.0;
    int32_t counted = 0;
    if (bands->active) {
        const float S = std::max(bands->strength, 0.001f);
        const float X = bands->maxIncrease, Y = bands->multiply;
        const bool notBelow = bands->notBelowOriginal != 0;
        for (int j = 2; j <= 5; ++j) {
            const float F = bands->floor[j], D = bands->decay[j], C = bands->attack[j];
            float peak = sp.gainShadowB[j][0];
            float gM = sp.gainShadowA[j][0], gS = sp.gainShadowA[j][1];
            float rM = sp.unitRowB[2 * j], rS = sp.unitRowB[2 * j + 1];
            float* B = sp.bandSignalA[j];
            const float* R = sp.bandSignalB[j];
            for (int d = 0; d < n; ++d) {
                if (d == hop) {
                    sp.gainShadowB[j][0] = peak;
                    sp.gainShadowA[j][0] = gM;
                    sp.gainShadowA[j][1] = gS;
                    sp.unitRowB[2 * j] = rM;
                    sp.unitRowB[2 * j + 1] = rS;
                }
                const float aL = R[2 * d], aR = R[2 * d + 1];
                const float L = B[2 * d], Rs = B[2 * d + 1];
                const float a = 0.5f * (std::fabs(aL) + std::fabs(aR));
                const float s = 0.5f * (L - Rs);
                peak = std::max(std::max((1.0f - D) * peak, 1e-7f), a);
                const float z = 32768.0f / peak;
                const float m = (std::fabs(a * S * z) + F) * gM;
                if (F < m) {
                    gM *= 1.0f - C + C * F / m;
                    rM = 0.0f;
                }
                rM = std::min(rM + 4.0f * D, 1.0f);
                gM = rM * D + (1.0f - rM * D) * gM;
                const float q = (std::fabs(0.5f * S * (aL - aR) * z) + F) * gS;
                if (F < q) {
                    gS *= 1.0f - C + C * F / q;
                    rS = 0.0f;
                }
                rS = std::min(rS + 4.0f * D, 1.0f);
                gS = rS * D + (1.0f - rS * D) * gS;
                float p = gS / std::max(gM, 1e-30f);
                if (X >= 0.0f) p = std::min(p, X);
                p = p * Y * s;
                if (notBelow && std::fabs(s) > std::fabs(p)) p = s;
                const float mid = 0.5f * (L + Rs);
                B[2 * d] = mid + p;
                B[2 * d + 1] = mid - p;
                sumLevel += a;
                sumSide += std::fabs(s);
                sumOut += std::fabs(p);
                ++counted;
            }
            if (hop >= n) {
                sp.gainShadowB[j][0] = peak;
                sp.gainShadowA[j][0] = gM;
                sp.gainShadowA[j][1] = gS;
                sp.unitRowB[2 * j] = rM;
                sp.unitRowB[2 * j + 1] = rS;
            }
            sp.gainMemoryB[j][0] = peak;
            sp.gainMemoryA[j][0] = gM;
            sp.gainMemoryA[j][1] = gS;
            sp.unitRowA[2 * j] = rM;
            sp.unitRowA[2 * j + 1] = rS;
        }
        ++sp.blockCounter;
    }

    // 8. The bands summed again.
    for (int d = 0; d < n; ++d) {
        float l = 0.0f, r = 0.0f;
        for (int j = 1; j <= 5; ++j) {
            l += sp.bandSignalA[j][2 * d];
            r += sp.bandSignalA[j][2 * d + 1];
        }
        signal[d] = l;
        signal[kChannelStride + d] = r;
    }
    sp.stateByte1 = 1;

    // Statistics: a reader's restart replaces a set by this call's sums.
    if (counted > 0) {
        auto& stats = st.statistics;
        for (int k = 0; k < 2; ++k) {
            const bool restart = stats.restart[k].exchange(0, std::memory_order_relaxed) != 0;
            const double keep = restart ? 0.0 : 1.0;
            stats.level[k].store(keep * stats.level[k].load(std::memory_order_relaxed) + sumLevel,
                                 std::memory_order_relaxed);
            stats.side[k].store(keep * stats.side[k].load(std::memory_order_relaxed) + sumSide,
                                std::memory_order_relaxed);
            stats.output[k].store(keep * stats.output[k].load(std::memory_order_relaxed) + sumOut,
                                  std::memory_order_relaxed);
            const int32_t before = restart ? 0 : stats.count[k].load(std::memory_order_relaxed);
            stats.count[k].store(before > INT32_MAX - counted ? INT32_MAX : before + counted,
                                 std::memory_order_relaxed);
        }
    }

    // 9. Post-process against the copy.
    if (copy) {
        bandProcessor->boost = 1;
        stereo_band_process(bandProcessor.get(), work, large, pool, signal, copy, order, h, context->tail, 0);
        bandProcessor->boost = 0;
        release_ss(pool, copy);
    }
}
