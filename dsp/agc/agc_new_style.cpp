// The multiband AGC's new-style bass and highs stage: three Agc objects ride the full band, a
// bass-weighted and a highs-weighted copy of the block; where the bass or highs copy would get
// more gain than the full band, that extra (less an offset, up to a maximum) is added as bass or
// highs to the block, rising by at most a set factor per frame and falling at once.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/agc/agc_crossover.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"

namespace {

constexpr float kGuard = 4e27f;
constexpr float kGuardFloor = -3.9e27f;

// A carried state that is not finite or beyond the guard starts at 1.
float guarded(float v) {
    if (!(v > -kGuard && v < kGuard)) return 1.0f;
    return v < kGuardFloor ? kGuardFloor : v;
}

// Every float of stereo bins [0, count) times that bin's weight.
void weight_bins(float* spectrum, const float* weights, int count) {
    for (int k = 0; k < count; ++k) {
        float* b = spectrum + 4 * k;
        const float w = weights[k];
        b[0] *= w;
        b[1] *= w;
        b[2] *= w;
        b[3] *= w;
    }
}

// Bass shelf: bin k0 + m (m = 1, 2, .. up to bin H) times base^((phase + m - 1) x exponent).
void bass_shelf(float* spectrum, int k0, int H, double phase, double base, double exponent) {
    const int first = std::max(k0 + 1, 0);
    if (first > H) return;
    const double step = std::pow(base, exponent);
    double w = std::pow(base, (phase + double(first - k0) - 1.0) * exponent);
    for (int k = first; k <= H; ++k) {
        float* b = spectrum + 4 * k;
        const float f = float(w);
        b[0] *= f;
        b[1] *= f;
        b[2] *= f;
        b[3] *= f;
        w *= step;
    }
}

}  // namespace

void AgcMultiband::BuildHighsWeights(int edge, float base, float p1, float p2) {
    highs_weight_key_bin = edge;
    highs_weight_key[0] = p1;
    highs_weight_key[1] = p2;
    ++highs_weight_builds;
    for (int k = 0; k < kWeightBins; ++k) highs_weight_half[k] = highs_weight_full[k] = 1.0f;
    // From the edge bin down to bin 0, bin k takes base^(0.5 (1/(k+1) + .. + 1/(edge+1))) and
    // base^(1/(k+1) + .. + 1/(edge+1)).
    double v = 1.0, w = 1.0;
    const double b = base;
    for (int k = edge; k >= 0; --k) {
        const double n = double(k + 1);
        v *= std::pow(b, 0.5 / n);
        w *= std::pow(b, 1.0 / n);
        highs_weight_half[k] = float(v);
        highs_weight_full[k] = float(w);
    }
}

void AgcMultiband::ProcessNewStyle(const ScratchRecord* scratch, const ChainContext* context, float* Q,
                                   const float* input, const float* reference, float* output) {
    TakePresetRequest();
    if (!input || !reference || !output || !context) return;
    const int O = context->frameSize;
    if (O < 1 || O > agc_crossover::kMaxPassFrames) return;
    const AgcMultibandSettings& s = *settings;
    const bool bass = s.separate_bass != 0;
    const bool highs = s.separate_highs != 0;
    auto finish = [&] {
        // With the difference switch the output keeps only what the stage added.
        if (s.separate_difference)
            for (int i = 0; i < 2 * O; ++i) output[i] -= input[i];
    };
    auto pass = [&] {
        if (output != reference) std::memcpy(output, reference, sizeof(float) * 2 * size_t(O));
    };

    // 1. Scratch, rate and order.
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    if (!bass && !highs) {
        for (float& m : new_style_meter) m = 0.0f;
        pass();
        finish();
        return;
    }
    if (!Ready() || !agc_crossover::Usable(scratch) || !Q || O != fft_size || O > kMaxFrames ||
        fft_order != context->fftOrder) {
        pass();
        return;
    }
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *X = nullptr, *B = nullptr, *BF = nullptr, *Hs = nullptr, *HF = nullptr;
    const bool claimed = bass && highs ? claim.Take(X, B, BF, Hs, HF) : bass ? claim.Take(X, B, BF) : claim.Take(X, Hs, HF);
    if (!claimed) {
        pass();
        return;
    }
    const AgcCoreSettings& core = Core();
    const int N = fft_size, H = half_size;

    // 2. Gating level and rate.
    const float gate = s.gating_level * (s.gating_before_preamp ? preamp_factor : 1.0f) * core.drive;
    const double r = std::max(double(sample_rate), 1.0);
    // 3. Bass edge (bins) and base of its shelf.
    const double o = double(N) * double(s.bass_freq) / r;
    const double oClamped = std::clamp(o, -1.0, double(H) + 1.0);
    const int k0 = int(oClamped);
    const double phi = oClamped - double(k0);
    const double a = std::max(oClamped, 0.1);
    const double beta = 1.0 / std::max(std::pow(10.0, 0.05 * double(s.bass_steepness)), 1.0);
    // 4. Highs edge and base; the tables reach bin kWeightBins - 1.
    const double tRaw = double(N) * double(s.highs_freq) / r + 0.5;
    const int t = int(std::clamp(tRaw, 0.0, double(kWeightBins - 1)));
    const double eta = 1.0 / std::max(std::pow(10.0, 0.05 * double(s.highs_steepness)), 1.0);
    const float p1 = float(std::pow(eta, 1.0 / std::max(t, 1)));
    const float p2 = float(std::pow(eta, 0.5 / std::max(t, 1)));
    // 5. The highs tables, rebuilt only when their key changes.
    if (t != highs_weight_key_bin || p1 != highs_weight_key[0] || p2 != highs_weight_key[1])
        BuildHighsWeights(t, float(eta), p1, p2);
    const int u = std::min(H, (t + 7) / 8 * 8);
    const size_t spectrumFloats = 2 * size_t(N) + 4;

    // 6 .. 8. The measuring copies: highs half-weighted, bass half-shelved.
    ForwardFftStereo(Q, fft_order, input);
    if (highs) {
        std::memcpy(Hs, Q, sizeof(float) * spectrumFloats);
        weight_bins(Hs, highs_weight_half, u);
        InverseFftStereo(Hs, fft_order, Hs);
    }
    if (bass) {
        bass_shelf(Q, k0, H, phi, beta, 0.5 / a);
        InverseFftStereo(Q, fft_order, B);
    }

    // 9. The three Agc objects.
    const bool matrixMode = s.matrix != 0;
    for (int i = 4; i < 7; ++i) {
        Agc* g = band_agc[i].get();
        ConfigureCommon(g, matrixMode);
        g->rise_speed = s.rise_speed[0];
        g->fall_speed = s.fall_speed[0];
        g->peak_allowance[0] = g->peak_allowance[1] = s.peak_allowance[0];
        g->speed_scale = 1.0f;
        g->gate_level = gate;
        g->target_level[0] = g->target_level[1] = core.target_level;
        if (i > 4) {
            g->peak_cap_on = 0;
            g->link_cap = 0;
            g->peak_cap_factor = 1.0f;
        }
    }
    // 10. The input under the full-band, bass and highs gains.
    agc_process(band_agc[4].get(), scratch, context, input, input, X, 0.0f, O, 0);
    if (bass) agc_process(band_agc[5].get(), scratch, context, B, input, B, 0.0f, O, 0);
    if (highs) agc_process(band_agc[6].get(), scratch, context, Hs, input, Hs, 0.0f, O, 0);

    // 11. The signals the extra gains act on: the reference highs full-weighted, bass full-shelved.
    ForwardFftStereo(Q, fft_order, reference);
    if (highs) {
        std::memcpy(HF, Q, sizeof(float) * spectrumFloats);
        weight_bins(HF, highs_weight_full, u);
        InverseFftStereo(HF, fft_order, HF);
    }
    if (bass) {
        bass_shelf(Q, k0, H, phi, beta, 1.0 / a);
        InverseFftStereo(Q, fft_order, BF);
    }

    // 12. Per-frame extra gains.
    const float rho = float(44100.0 / r) * s.rise_speed[0];
    const float sb = 1.0f + rho * s.bass_release_boost;
    const float sh = 1.0f + rho * s.highs_release_boost;
    const float bassMax = std::max(s.bass_extra, 1.0f);
    const float highsMax = std::max(s.highs_extra, 1.0f);
    float n[2] = {guarded(new_style_state[0]), guarded(new_style_state[1])};
    float h[2] = {guarded(new_style_state[2]), guarded(new_style_state[3])};
    float nMax[2] = {0.0f, 0.0f}, hMax[2] = {0.0f, 0.0f};
    const int store = std::clamp(O - std::max(context->overlap, 0), 0, O);
    auto keep = [&] {
        if (bass) new_style_state[0] = n[0], new_style_state[1] = n[1];
        if (highs) new_style_state[2] = h[0], new_style_state[3] = h[1];
    };
    for (int j = 0; j < O; ++j) {
        if (j == store) keep();
        for (int c = 0; c < 2; ++c) {
            const int i = 2 * j + c;
            const float x = std::fabs(X[i]);
            float y = reference[i];
            if (bass) {
                if (x > 1.0f) {
                    float v = (std::fabs(B[i]) + n[c]) / x - s.bass_offset;
                    if (!(v >= 1.0f)) v = 1.0f;
                    v = std::min(v, bassMax);
                    n[c] = std::min(n[c] * sb, v);
                }
                y += (n[c] - 1.0f) * BF[i];
                nMax[c] = std::max(nMax[c], n[c]);
            }
            if (highs) {
                if (x > 1.0f) {
                    float w = (std::fabs(Hs[i]) + h[c]) / x - s.highs_offset;
                    if (!(w >= 1.0f)) w = 1.0f;
                    w = std::min(w, highsMax);
                    h[c] = std::min(h[c] * sh, w);
                }
                y += (h[c] - 1.0f) * HF[i];
                hMax[c] = std::max(hMax[c], h[c]);
            }
            output[i] = y;
        }
    }
    if (store >= O) keep();

    // 13. Meters: the largest extra gains of the block; 0 for a part that is off.
    new_style_meter[0] = new_style_meter[2] = nMax[0];
    new_style_meter[1] = new_style_meter[3] = nMax[1];
    new_style_meter[4] = new_style_meter[6] = hMax[0];
    new_style_meter[5] = new_style_meter[7] = hMax[1];
    // The same for the analysis collector's bass and highs meters (1: no extra gain).
    const float figures[4] = {nMax[0], nMax[1], hMax[0], hMax[1]};
    for (int i = 0; i < 4; ++i) gainFigures[i].store(figures[i] > 0.0f ? figures[i] : 1.0f, std::memory_order_relaxed);
    // 14.
    finish();
}
