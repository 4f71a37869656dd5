// The wideband compressor's side chain: the detector signal of a block (optionally weighted in
// the frequency domain, windowed and overlapped with the previous block, times the input drive)
// and its level: a centred RMS, or a peak envelope that runs backwards through the block with a
// release that slows down for steady low-frequency content.
#include <algorithm>
#include <cmath>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor_settings_view.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace cf = compressor_fields;

namespace {

// Signed sum, magnitude sum and peak of eight samples.
inline void group_of_8(const float* q, float& sum, float& mag, float& peak) {
    sum = mag = peak = 0.0f;
    for (int j = 0; j < 8; ++j) {
        const float a = std::fabs(q[j]);
        sum += q[j];
        mag += a;
        peak = std::max(peak, a);
    }
}

// Steadiness of the side chain: a signed and a magnitude sum that decay together. A steady tone
// far below the bass frequency keeps the signed sum near the magnitude sum (q near 0); content
// far above it averages the signed sum away (q near 1).
struct Steadiness {
    float signedSum = 1.0f;
    float absSum = 1.0f;
    void Feed(float decay, float value, float magnitude) {
        signedSum = signedSum * decay + value;
        absSum = absSum * decay + magnitude;
    }
    float Q() const { return 1.0f - std::fabs(signedSum) * rcp_estimate(absSum); }
};

// limit0 x q^power.
inline float coefficient_limit(float limit0, float q, int power) {
    float l = limit0;
    for (int k = 0; k < power; ++k) l *= q;
    return l;
}

}  // namespace

void Compressor::ChannelStep(int c) {
    if (!settings || !settings->band || !samples || !levelRows || !envelopeRows || c < 0 || c > 1) return;
    const BandRecord& s = *settings->band;
    const BandDynamicsSettings& r = *settings;
    const float* src = samples + c * kRow;
    const int N = std::min(fft_size, 4096);
    const int L = std::clamp(blockLength, 0, 4096);
    const int H = std::clamp(overlapLength, 0, L);
    const int D = L - H;
    const int T = std::max(H, D);
    const float g = cf::amplification(s) * cf::densityDrive(s);
    const float rate = sample_rate;
    float* p = detectorFrame[c];
    float* o = detectorOverlap[c];
    float* lvl = levelRows + c * kRow;
    float* env = envelopeRows + c * kRow;

    // Step 1: frequency weighting of the side chain, in place in the detector frame.
    const float* x = src;
    if (cf::weighted(s) && fft_order >= 1 && fft_order <= kFftSpecCount) {
        const FftSpec* plan = fft_specs[fft_order - 1];
        if (plan && fft_forward(plan, src, p, fft_work) == kFftOk) {
            for (int k = 0; k <= N / 2; ++k) {
                p[2 * k] *= weightingCurve[k];
                p[2 * k + 1] *= weightingCurve[k];
            }
            fft_inverse_inplace(plan, p, fft_work);
            x = p;
        }
    }

    // Step 2: windowing and overlap. The carried row holds values for D + i < L only; a shorter
    // overlap than half the block reads zeros past them.
    if (overlapMode) {
        for (int i = 0; i < T; ++i) {
            const float a = windowB[i] * x[i] + (D + i < L ? o[D + i] : 0.0f);
            o[i] = a;
            p[i] = a * windowD[i] * g;
        }
        for (int i = T; i < L; ++i) {
            const float a = windowB[i] * x[i];
            o[i] = a;
            p[i] = a * windowD[i] * g;
        }
    } else {
        for (int i = 0; i < H; ++i) p[i] = (windowB[i] * x[i] + o[i]) * g;
        for (int i = H; i < D; ++i) p[i] = x[i] * g;
        for (int i = D; i < L; ++i) {
            o[i - D] = windowB[i] * x[i];
            p[i] = windowC[i] * x[i] * g;
        }
    }

    // Step 3: level.
    if (rmsDetection) {
        int P = int(rate * 0.0005f * r.RMS_block_size);
        if (P < 1) P = 1;
        P = (P + 7) & ~7;
        P = std::min(P, L / 2);
        if (P < 1) {
            for (int i = 0; i < L; ++i) lvl[i] = env[i] = std::fabs(p[i]);
            return;
        }
        float sum = 0.0f;
        for (int j = 0; j < P; ++j) sum += p[j] * p[j];
        for (int i = 0; i < P; ++i) {
            sum += p[P + i] * p[P + i];
            lvl[i] = env[i] = std::sqrt(sum / float(P + i));
        }
        const float norm = 0.5f / float(P);
        for (int i = P; i < L - P; ++i) {
            sum = std::max(0.0f, sum - p[i - P] * p[i - P]);
            lvl[i] = env[i] = std::sqrt(sum * norm);
            sum += p[i + P] * p[i + P];
        }
        for (int i = L - P; i < L; ++i) {
            sum = std::max(0.0f, sum - p[i - P] * p[i - P]);
            lvl[i] = env[i] = std::sqrt(sum / float(L + P - i));
        }
        return;
    }

    // Peak envelope. Its power is 0 .. 5 by its parameter; a larger stored value is taken as 5
    // (the walk must write the rows that the kernels read).
    const int power = std::clamp(int(r.PEAK_bass_pow), 0, 5);
    const float limit0 = float(1.0 - std::exp(-346.5736 / (double(rate) * double(r.PEAK_base_value))));
    const float step = 0.005f * limit0;
    const float step8 = 8.0f * step;
    const float b = 4.0f * r.PEAK_bass_sensitivity / rate;
    const float d1 = std::exp(-0.34657362f * b);
    const float d8 = std::exp(-2.7725889f * b);
    Steadiness st;
    float e = 0.0f;
    float v = 0.0f;
    const int groups = N / 8;
    float* gp = groupPeak[c];
    float* gs = groupSignedSum[c];
    float* ga = groupAbsSum[c];

    if (cf::gainShapeMode(r)) {
        // One envelope value per group, backwards then forwards.
        for (int k = groups - 1; k >= 0; --k) {
            float sum, mag, peak;
            group_of_8(p + 8 * k, sum, mag, peak);
            gs[k] = sum;
            ga[k] = mag;
            gp[k] = peak;
            st.Feed(d8, sum, mag);
            e = std::min(e + step8, coefficient_limit(limit0, st.Q(), power));
            const float u = 1.0f - e, u2 = u * u, u4 = u2 * u2, w = u4 * u4;
            v = std::max(w * v + (1.0f - w) * peak, peak);
            env[k] = v;
        }
        v = 0.0f;
        for (int k = 0; k < groups; ++k) {
            const float peak = gp[k];
            st.Feed(d8, gs[k], ga[k]);
            e = std::min(e + step8, coefficient_limit(limit0, st.Q(), power));
            const float u = 1.0f - e, u2 = u * u, u4 = u2 * u2, w = u4 * u4;
            v = std::max(w * v + (1.0f - w) * env[k], peak);
            env[k] = std::max(env[k], v);
        }
        return;
    }

    if (cf::sampleAccurate(r)) {
        for (int i = N - 1; i >= 0; --i) {
            const float a = std::fabs(p[i]);
            lvl[i] = a;
            st.Feed(d1, p[i], a);
            e = std::min(e + step, coefficient_limit(limit0, st.Q(), power));
            v = std::max((1.0f - e) * v + e * a, a);
            env[i] = v;
        }
        return;
    }

    // By groups of 8, the envelope interpolated in between.
    for (int k = groups - 1; k >= 0; --k) {
        float sum, mag, peak;
        group_of_8(p + 8 * k, sum, mag, peak);
        gs[k] = sum;
        ga[k] = mag;
        gp[k] = peak;
        st.Feed(d8, sum, mag);
        e = std::min(e + step8, coefficient_limit(limit0, st.Q(), power));
        if (e >= 0.0032500029f)
            v = std::max(e * peak + (1.0f - e) * v, peak);
        else
            v = std::max(0.0032500029f * peak + 0.99675f * v, peak);
        env[8 * k] = v;
    }
    for (int i = 0; i < 8 * groups; ++i) lvl[i] = std::fabs(p[i]);
    for (int k = 0; k + 1 < groups; ++k) {
        const float a = env[8 * k], bnext = env[8 * k + 8];
        for (int j = 1; j < 8; ++j) env[8 * k + j] = a * (1.0f - 0.125f * j) + bnext * (0.125f * j);
    }
    if (groups > 0)
        for (int j = 1; j < 8; ++j) env[8 * (groups - 1) + j] = env[8 * (groups - 1)];
}
