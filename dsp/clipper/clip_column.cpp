// The channel's column step: analysis, final-stage modes, low-band passes and the final clip;
// the band gains of the bounds; the job-thread entry of column 1.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/common/inline_minmax.h"

namespace {

// Adding 7 and clearing the low three bits rounds up to a multiple of 8: 16 stays 16, 17 becomes
// 24. The result can pass a cap put on the argument, so an index built from it needs its own
// bound.
inline int ceil8(int v) { return (v + 7) & ~7; }

// Per-bin gain of the three bands at frequency f.
float band_gain_at(float f, float lo, float mid, float hi) {
    if (f < 250.0f) return lo;
    if (f < 500.0f) {
        // The factor is 1/250, so l is 1 at 250 Hz, 0.5 at 375 Hz and 0 at 500 Hz; the gain joins
        // both neighbouring bands without a step.
        const float l = (500.0f - f) * 0.004f;
        return l * lo + (1.0f - l) * mid;
    }
    if (f < 4000.0f) return mid;
    if (f < 6000.0f) {
        const float m = (6000.0f - f) * 0.0005f;
        return m * mid + (1.0f - m) * hi;
    }
    return hi;
}

inline void scale_pair(float* row, int k, float g) {
    row[2 * k] *= g;
    row[2 * k + 1] *= g;
}

}  // namespace

// Scales the three bound tables in place, so a second call on the same bounds would apply the
// gains twice. ColumnStep calls it once, after the analysis and before the first ClipIterations.
// With all gains at exactly 1 the tables stay untouched.
void Clip1Ch::ApplyBandGains(int short_overlap, int long_overlap) {
    if (gain_low == 1.0f && gain_mid == 1.0f && gain_high == 1.0f) return;
    const int N = frame_length, Hn = N / 2;
    const float fs = std::max(sample_rate, 1.0f);

    // 1. Short-block rows.
    {
        const int B = std::clamp(block_length, 2, 256);
        // h is the bin of 6,000 Hz rounded up to a multiple of 8; from there on gain_high applies
        // without a frequency test. At 48,000 Hz and B = 256 it is bin 32.
        const int h = ceil8(std::min(B / 2, static_cast<int>(6000.0f * float(B) / fs + 0.5f)));
        // The floor of 1 keeps the loop advancing when the overlap reaches the block length.
        const int step = std::max(B - short_overlap, 1);
        int row = 0;
        for (int s = 0; s <= N - B && row < block_rows; s += step, ++row) {
            float* r = block_envelopes + row * kBlockRowFloats;
            for (int k = 0; k <= B / 2; ++k) {
                const float g = k == 0 ? gain_low
                                       : (k < h ? band_gain_at(float(k) * fs / float(B), gain_low, gain_mid, gain_high)
                                                : gain_high);
                scale_pair(r, k, g);
            }
        }
    }
    // 2. 1,024-point rows.
    if (N > 1023) {
        // 6144000 is 6,000 x 1,024, so u is the 6,000 Hz bin of a 1,024-point row: 128 at 48,000
        // Hz.
        const int u = std::min(ceil8(static_cast<int>(6144000.0f / fs + 0.5f)), 512);
        const int step = std::max(1024 - long_overlap, 1);
        int row = 0;
        for (int s = 0; s <= N - 1024 && row < long_rows; s += step, ++row) {
            float* r = long_block_bounds + row * kLongRowFloats;
            for (int k = 0; k <= 512; ++k) {
                const float g = k == 0 ? gain_low
                                       : (k < u ? band_gain_at(float(k) * fs / 1024.0f, gain_low, gain_mid, gain_high)
                                                : gain_high);
                scale_pair(r, k, g);
            }
        }
    }
    // 3. bin_limit.
    auto edge = [&](float f) {
        return std::clamp(static_cast<int>(std::lround(double(f) * N / fs)), 0, Hn);
    };
    // The edges are forced into the order b250 <= b500 <= b4000 <= b6000 <= Hn, so the five loops
    // below scale each bin from 0 to Hn exactly once. At low sample rates the upper bands just
    // become empty.
    const int b250 = edge(250.0f), b500 = std::max(edge(500.0f), b250);
    const int b4000 = std::clamp(ceil8(edge(4000.0f)), b500, Hn), b6000 = std::clamp(ceil8(edge(6000.0f)), b4000, Hn);
    for (int k = 0; k < b250; ++k) scale_pair(bin_limit, k, gain_low);
    {
        // The + 1 keeps F finite when the fade has no bins. With edges 11 and 21, F is 1/11 and w
        // falls from about 0.95 to 0.14.
        const float F = 1.0f / float(b500 - b250 + 1);
        float w = 1.0f - F / 2.0f;
        for (int k = b250; k < b500; ++k, w -= F) scale_pair(bin_limit, k, w * gain_low + (1.0f - w) * gain_mid);
    }
    for (int k = b500; k < b4000; ++k) scale_pair(bin_limit, k, gain_mid);
    {
        const float F = 1.0f / float(b6000 - b4000 + 1);
        float w = 1.0f - F / 2.0f;
        for (int k = b4000; k < b6000; ++k, w -= F) scale_pair(bin_limit, k, w * gain_mid + (1.0f - w) * gain_high);
    }
    for (int k = b6000; k <= Hn; ++k) scale_pair(bin_limit, k, gain_high);
}

// Returns 1 when the pre-limiter's monitor or difference signal is the output, otherwise 0. S
// stays an alias of work buffer 0 throughout, and each stage rewrites it for the next.
int Clip1Ch::ColumnStep(float* spectrum, const float* frame, const float* reference, float* output,
                        bool oversampled) {
    const int N = frame_length, H = N / 2;
    const float fs = std::max(sample_rate, 1.0f);
    const float* t = frame_window;

    // 1. Analysis (copies the frame into work buffer 0).
    limit_call_index = 0;
    limiter_stage = false;
    int32_t o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    float o5 = 1.0f;
    // o2 and o1 later serve as the short and long overlaps, o3 and o4 steer the final clip, and o5
    // is the energy that the output is measured against.
    Analyze(spectrum, frame, reference, &o1, &o2, &o3, &o4, &o5);
    float* S = work_buffers[0];

    auto finish = [&](const float* src) {
        std::memcpy(output, src, sizeof(float) * static_cast<size_t>(N));
        // The ratio is a root of energies, hence an amplitude ratio: output energy 3 with o5 = 1
        // gives 2. The added 1 and the floor keep silence from giving zero or a division by zero.
        output_level_ratio = static_cast<float>(std::sqrt((1.0 + squares_sum(output, N)) / std::max(double(o5), 1e-30)));
    };

    // 2, 3. Intermodulation protection before or after the pre-limiter; the pre-limiter's monitor
    // and difference outputs end the step. Until the pre-limiter changes it, the analysis has left
    // the frame's transform in imd_transform.
    bool transformed = imd_protection;
    if (imd_protection && prelimiter_after_imd) ImdProtection(imd_transform, S, oversampled, transformed);
    if (prelimiter_on && !run_as_limiter && !split_clip_mode && !(imd_only && imd_protection && prelimiter_after_imd)) {
        PreLimit(S);
        // S no longer matches imd_transform, so a later ImdProtection must not be told that the
        // transform is current.
        transformed = false;
        if (prelimiter_monitor || prelimiter_diff) {
            // Runs before the subtraction, so output_level_ratio describes the limited signal even
            // when the difference is output.
            finish(S);
            if (prelimiter_diff)
                for (int i = 0; i < N; ++i) output[i] -= saved_input[i];
            return 1;
        }
    }
    if (imd_protection && !prelimiter_after_imd) ImdProtection(imd_transform, S, oversampled, transformed);

    // 4. Final stage.
    limiter_stage = true;
    if (bass_only) {
        finish(S);
        limiter_stage = false;
        return 0;
    }
    // Clips the low band and the remainder apart, so a bass peak doesn't use up the remainder's
    // headroom. With t = 1, S = 60000 and b = 20000, the remainder 40000 is cut to 30000 and the
    // sum is 50000. Spectrum is overwritten on the way.
    if (split_clip_mode) {
        Forward(S, spectrum);
        BandToTime(spectrum, band_full, 0.0f, 0.0f, 125.0f, 300.0f);
        for (int i = 0; i < N; ++i) {
            const float b = band_full[i], x = S[i] - b;
            const float ht = 30000.0f * t[i], lt = 24000.0f * t[i];
            S[i] = std::clamp(x, -ht, ht) + std::clamp(b, -lt, lt);
        }
    }
    if (imd_only) return 0;

    // 5. Low-band passes.
    ApplyBandGains(o2, o1);
    const int P = ceil8(N / 64);
    const float fade = 1.0f / float(std::max(P, 1));
    // Q is where the low-pass fade starts and R, below, where the merge of the two clips starts.
    // For N = 2048 at 48,000 Hz, P = 32, Q = 208 and R = 104.
    const int Q = ceil8(std::clamp(static_cast<int>(4800.0f * float(N) / fs), 0, N - P));
    const int R = ceil8(std::min(static_cast<int>(2400.0f * float(N) / fs), N - 1));
    const int Qb = std::min(Q, H), Rb = std::min(R, Qb);
    auto low_pass = [&](float* X) {
        for (int m = 0; m < P && Q + m <= H; ++m) {
            const float g = 1.0f - fade / 2.0f - float(m) * fade;
            X[2 * (Q + m)] *= g;
            X[2 * (Q + m) + 1] *= g;
        }
        for (int i = 2 * (P + Q); i < N; ++i) X[i] = 0.0f;
    };
    float Z = 0.0f;
    bool passed = false;
    const int passes = std::clamp(lowband_passes, 0, 3);
    for (int j = 0; j < passes; ++j) {
        // The transform and low-pass work in place on S, so the full signal is kept here for the
        // second clip and for the later blend.
        std::memcpy(pass_saved, S, sizeof(float) * static_cast<size_t>(N));
        Forward(S, S);
        low_pass(S);
        Inverse(S, S);
        int W = ClipIterations(spectrum, false, o2, o1, 3, 0.0f, 0, 0, true);
        // W is the index of the work buffer holding the result; it is copied out before the next
        // ClipIterations can reuse the buffers.
        std::memcpy(pass_low, work_buffers[W], sizeof(float) * static_cast<size_t>(N));
        std::memcpy(S, pass_saved, sizeof(float) * static_cast<size_t>(N));
        W = ClipIterations(spectrum, oversampled, o2, o1, 3, 0.0f, 1, 0, true);
        float* w = work_buffers[W];
        Forward(w, w);
        if (j == 0) {
            // N + 2 floats cover the N/2 + 1 complex bins. The low-pass runs on this copy because
            // w must keep its full spectrum for the merge.
            std::memcpy(pass_check, w, sizeof(float) * static_cast<size_t>(N + 2));
            low_pass(pass_check);
            Inverse(pass_check, pass_check);
            const double rho = std::sqrt((1.0 + squares_sum(pass_check, N)) / (1.0 + squares_sum(pass_low, N)));
            const double r = rho * std::pow(rho, 0.25);
            // Z measures how much low-band level survives the full clip compared with clipping the
            // low band alone. It is 0 up to r = 11/12, 0.5 at r = 0.95 and 1 from about 0.983,
            // with no jump at the branch.
            Z = r < 11.0 / 12.0 ? 0.0f : static_cast<float>(1.0 - fmax_inline(15.0 * (1.0 - r) - 0.25, 0.0));
        }
        Forward(pass_low, pass_low);
        // Bins below R come wholly from the low-band clip; between R and Q the weight g hands over
        // to the full clip.
        for (int k = 0; k < Rb; ++k) {
            w[2 * k] = pass_low[2 * k];
            w[2 * k + 1] = pass_low[2 * k + 1];
        }
        for (int k = Rb; k < Qb; ++k) {
            const float g = (float(k - R) + 0.5f) / float(Q - R + 1);
            w[2 * k] = (1.0f - g) * pass_low[2 * k] + g * w[2 * k];
            w[2 * k + 1] = (1.0f - g) * pass_low[2 * k + 1] + g * w[2 * k + 1];
        }
        if (j == 0) {
            Inverse(w, S);
        } else {
            Inverse(w, w);
            // Z from the first pass decides how far later passes count: at Z = 1 they leave S as
            // it was, at Z = 0 they replace it.
            for (int i = 0; i < N; ++i) S[i] = (1.0f - Z) * w[i] + Z * pass_saved[i];
        }
        passed = true;
    }

    pass_weight = passed ? Z : 0.0f;

    // 6. Final clip.
    const int W = ClipIterations(spectrum, oversampled, o2, o1, o3, passed ? 1.0f - Z : 0.0f, o4, o3, false);
    finish(work_buffers[W]);
    limiter_stage = false;
    return 0;
}

void Clip1Ch::RunJob(void* columns, int32_t code, int32_t channel) {
    auto* c = static_cast<ClipColumns*>(columns);
    if (!c || (code != 40 && code != 42) || channel < 0 || channel > 1) return;
    // The acquire load makes fields written before a matching release store visible here. On a
    // mismatch the job returns and leaves result unchanged.
    if (c->job_code.load(std::memory_order_acquire) != code) return;
    Clip1Ch* ch = c->channels[channel];
    if (!ch) return;
    // Column 1 starts at float 4,224 of each array, so the two channels work on separate slices.
    const int off = ClipColumns::kColumnFloats * channel;
    c->result[channel] = ch->ColumnStep(c->spectrum + off, c->frames + off, c->references + off, c->outputs + off,
                                        c->oversampled != 0);
}
