// The generator's slice: generation of new content from one channel (band loop or one
// wide band, rectified; the bass exciter's octave and third components), the shape correction,
// the bin stage against the input, the final band limit and the output mix.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/exciter/magnitude_lists.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kCh = kGeneratorChannelFloats;

inline float bin_magnitude(const float* X, int b) { return std::sqrt(X[2 * b] * X[2 * b] + X[2 * b + 1] * X[2 * b + 1]); }

inline void add_bin(float* dst, const float* src, int j, float g) {
    dst[2 * j] += src[2 * j] * g;
    dst[2 * j + 1] += src[2 * j + 1] * g;
}

void rectify(float* x, int n) {
    for (int i = 0; i < n; ++i) x[i] = std::fabs(x[i]);
}

// What an inverse transform and a forward one in turn leave of a packed spectrum of n points (the
// same in exact arithmetic): the imaginary parts of bins 0 and n / 2, which the inverse does not
// read, become 0. The slice keeps its generated signal as a spectrum between the stages that work
// on bins, so that it is not transformed to the time signal and straight back.
void drop_edges(float* X, int n) {
    X[1] = 0.0f;
    X[n + 1] = 0.0f;
}

// Turns bins 0 .. count - 1 by phi half turns.
void turn(float* X, int count, float phi) {
    float s, c;
    // A positive phi turns clockwise, as a product with e^(-i pi phi) would: phi = 0.5 takes the
    // bin (1, 0) to (0, -1).
    sincosf(phi * 3.1415927f, &s, &c);
    for (int j = 0; j < count; ++j) {
        const float re = X[2 * j], im = X[2 * j + 1];
        X[2 * j] = re * c + im * s;
        X[2 * j + 1] = im * c - re * s;
    }
}

// The level state handed to the kernels: finite values within +-4e27 (held above -3.9e27), else 1.
float sanitise_level(float v) {
    // A not-a-number fails both comparisons and so ends as 1, like the infinities.
    if (v > -4e27f && v < 4e27f) return std::max(v, -3.9e27f);
    return 1.0f;
}

}  // namespace

// Makes one channel's output from its input. s1 carries the generated main signal through all the
// steps and s2 the third component, while s3 to s5 are work space. The flag spectrum tells which
// form s1 is in, and a step that changes the form has to keep it true, because the next transform
// depends on it. An early return leaves the output as it was.
void HighInYourFace::ProcessSlice(int k) {
    if (k < 0 || k > 1 || !scratch_[0] || !input_ || !output_ || !channel_data_[k]) return;
    const HighInYourFaceSettings& R = *record_;
    const int n = fft_order, N = fft_size, H = half_size;
    const FftSpec* plan = fft_plan_of_order(n);
    if (!plan) return;
    const bool BM = R.bass_mode != 0;
    const bool OV = R.x4 && !BM;
    const bool WB = R.wideband != 0;
    const bool MEAS = measuring_ != 0;
    const int len = OV ? 4 * N : N;
    // Two orders more give a transform of 4 N points.
    const FftSpec* plan_len = OV ? fft_plan_of_order(n + 2) : plan;
    if (!plan_len) return;
    float* s1 = scratch_[0] + k * kCh;
    float* s2 = scratch_[1] + k * kCh;
    float* s3 = scratch_[2] + k * kCh;
    float* s4 = scratch_[3] + k * kCh;
    float* s5 = scratch_[4] + k * kCh;
    const float* in = input_ + k * kCh;
    float* out = output_ + k * kCh;
    float* aux = aux_output_ ? aux_output_ + k * kCh : nullptr;
    float* cd = channel_data_[k];
    float* bsig = band_signal[k];
    float* bbins = band_bins[k];
    const float rate1 = std::max(sample_rate, 1.0f);
    // Truncates to a bin and holds it within 0 .. H: 3,000 Hz at 48 kHz with N = 4,096 is bin 256.
    auto bin_of = [&](float f) { return std::clamp(int(f / rate1 * float(N)), 0, H); };
    // The bin of half the frequency, 128 in that example. Rectifying a sine makes its strongest
    // new component at twice its frequency, so the source band lies an octave below the wanted
    // one.
    auto half_of = [&](float f) { return std::clamp(int(f * 0.5f / rate1 * float(N)), 0, H); };
    const float f2 = R.start_at_freq_2, f1 = R.start_at_freq_1;
    const float p = R.bass_shape_weights[0], q = R.bass_shape_weights[1];
    const int W = band_length, W3 = band_length_3;
    const float* row0 = band_windows[0];
    const float* row1 = band_windows[1];
    const float* row2 = band_windows[2];
    const bool third_on = BM && q > 0.0f && !WB;
    bool spectrum = false;  // s1 holds the generated signal's spectrum (not the signal)

    // Step 1: generation.
    if (WB) {
        fft_forward(plan, in, s3, nullptr);
        BandMask(s3, half_of(f2), half_of(f1), bin_of(f2), bin_of(f1));
        fft_inverse_inplace(plan, s3, nullptr);
        std::memcpy(bsig, s3, sizeof(float) * size_t(N));
        if (!OV) {
            rectify(bsig, N);
        } else {
            // The oversampled detour: the spectrum is padded to 4 N points, rectified as a longer
            // signal and cut back by the N-point inverse, which takes just bins 0 .. H. Harmonics
            // between H and 2 N are thus dropped instead of folding down. The length factors of
            // the four transforms cancel, as a forward and an inverse of one length undo each
            // other and rectifying passes a positive factor through.
            fft_forward_inplace(plan, bsig, nullptr);
            std::fill(bsig + N + 2, bsig + 4 * N + 2, 0.0f);
            fft_inverse_inplace(plan_len, bsig, nullptr);
            rectify(bsig, 4 * N);
            fft_forward_inplace(plan_len, bsig, nullptr);
            fft_inverse_inplace(plan, bsig, nullptr);
        }
        std::memcpy(s1, bsig, sizeof(float) * size_t(N));
        // One wide band has no third component, but measuring still copies s2 to the second
        // output, so it must be silence.
        std::fill(s2, s2 + N + 2, 0.0f);
    } else {
        std::fill(s1, s1 + N + 2, 0.0f);
        // Cleared over the long length: the bins above H stay 0 through the loop and serve as the
        // zero padding when oversampling.
        std::fill(bbins, bbins + len + 2, 0.0f);
        std::fill(s2, s2 + N + 2, 0.0f);
        // Bins from one band to the next. A width of 10 at distance 0.5 gives int(5.9) = 5. The
        // lower bound of 1 keeps the loop advancing.
        const int nb = std::max(1, int(float(W) * geo_distance + 0.9f));
        // Bass starts one step lower, so u may be negative in the first pass, and the code below
        // has to allow for that.
        const int u0 = BM ? start_bin - nb : start_bin;
        fft_forward(plan, in, s3, nullptr);
        int prev = -1;
        bool first = true;
        for (int u = u0; u <= top_bin; u += nb) {
            // The band: bins u .. u + W of the input under the first window row.
            if (!first)
                for (int j = std::max(prev, 0); j < u; ++j) bbins[2 * j] = bbins[2 * j + 1] = 0.0f;
            first = false;
            // Clearing prev .. u - 1 is enough, since the new band overwrites the rest of the old
            // one: with W = 10, prev = 20 and u = 25, bins 20 .. 24 are zeroed and 25 .. 35
            // written.
            prev = u;
            // For a negative u the window entries that would fall below bin 0 are skipped, so the
            // window stays aligned: u = -3 starts with bin 0 under row0[3].
            for (int i = std::max(0, -u); i <= W; ++i) {
                const int j = u + i;
                if (j > H) break;
                bbins[2 * j] = s3[2 * j] * row0[i];
                bbins[2 * j + 1] = s3[2 * j + 1] * row0[i];
            }
            fft_inverse(plan_len, bbins, bsig, nullptr);
            if (!BM) {
                rectify(bsig, len);
                fft_forward_inplace(plan_len, bsig, nullptr);
                // The doubled band with a margin of 2 W, then ramps of 2 W bins on both sides. For
                // u = 100 and W = 10 bins 180 .. 239 are taken whole, bin 170 on the way up and
                // bin 250 on the way down at one half.
                const int lo = std::max(0, 2 * (u - W)), hi = std::min(H, 2 * (u + 2 * W));
                const int rs = std::max(0, lo - 2 * W), re = std::min(H, hi + 2 * W);
                // At least 1, so that a ramp cut off at an end of the spectrum does not divide by
                // 0.
                const float rise = float(std::max(1, lo - rs)), fall = float(std::max(1, re - hi));
                for (int j = rs; j < lo; ++j) add_bin(s1, bsig, j, float(j - rs) / rise);
                for (int j = lo; j < hi; ++j) add_bin(s1, bsig, j, 1.0f);
                for (int j = hi; j < re; ++j) add_bin(s1, bsig, j, 1.0f - float(j - hi) / fall);
                continue;
            }
            // Bass: the octave component, and with the third the signed root of octave times
            // fundamental.
            const int m3 = std::min(6, 3 * bass_width_extra);
            // The tripled band, narrowed by m3 bins at both ends: u = 10, W = 8 and m3 = 3 give 33
            // .. 51.
            const int lo3 = 3 * std::max(u, 0) + m3;
            const int hi3 = std::min(H, 3 * (u + W)) - m3;
            const bool third = third_on && u <= bass_top_bin && lo3 - W3 < H;
            // The fundamental has to be saved here, as rectifying overwrites bsig.
            if (third) std::memcpy(s5, bsig, sizeof(float) * size_t(N));
            rectify(bsig, N);
            fft_forward_inplace(plan, bsig, nullptr);
            if (third) std::fill(s4, s4 + N + 2, 0.0f);
            // The octave band runs from e to hi2 with W bins of fade on both sides. For u = 10 and
            // W = 8 it is 20 .. 36: bins 12 .. 19 rise through row1[0 .. 7] and bins 37 .. 44 fall
            // through row1[9 .. 16], the window's middle entry belonging to the flat part.
            const int e = 2 * std::max(u, 0);
            const int hi2 = std::min(H, 2 * (u + W)), re2 = std::min(H, hi2 + W);
            // s1 sums the octaves of the bands, while s4 holds this band's alone for the third.
            // Each bin is visited once per band, so s4 can be set rather than added to.
            auto octave = [&](int j, float g) {
                add_bin(s1, bsig, j, g);
                if (third) {
                    s4[2 * j] = bsig[2 * j] * g;
                    s4[2 * j + 1] = bsig[2 * j + 1] * g;
                }
            };
            if (u >= 0)
                for (int j = std::max(0, e - W); j < e; ++j) octave(j, row1[j - (e - W)]);
            for (int j = e; j <= hi2; ++j) octave(j, 1.0f);
            for (int j = hi2 + 1; j <= re2; ++j) octave(j, row1[j - (hi2 - W)]);
            if (third) {
                fft_inverse_inplace(plan, s4, nullptr);
                // A sine at f times one at 2 f holds f and 3 f, and the fades below pick out the
                // latter. The root makes the result follow the input level: doubling both factors
                // doubles it instead of making it four times as large.
                for (int i = 0; i < N; ++i) {
                    const float x = s4[i] * s5[i];
                    s4[i] = std::copysign(std::sqrt(std::fabs(x)), x);
                }
                fft_forward_inplace(plan, s4, nullptr);
                // Same layout as the octave's fades, with W3 bins on each side and row2 as the
                // window.
                for (int j = std::max(0, lo3 - W3); j < std::min(lo3, H + 1); ++j) add_bin(s2, s4, j, row2[j - (lo3 - W3)]);
                for (int j = std::max(lo3, 0); j <= hi3; ++j) add_bin(s2, s4, j, 1.0f);
                for (int j = std::max(hi3 + 1, 0); j <= std::min(H, hi3 + W3); ++j) add_bin(s2, s4, j, row2[j - (hi3 - W3)]);
            }
        }
        // Measuring skips the weights, the phase turns and the shape correction, so it sees the
        // components as generated.
        if (BM && (p != 1.0f || q != 1.0f) && !MEAS) {
            for (int i = 0; i < N + 2; ++i) {
                s1[i] *= p;
                s2[i] *= q;
            }
        }
        // Without a frame the turn reaches bin H; with one it stops before bin frameSize / 2.
        const int frame_half = frame_ ? std::min(frame_->frameSize / 2, H + 1) : H + 1;
        if (!MEAS && R.octave_phase != 0.0f) turn(s1, frame_half, R.octave_phase);
        // Measuring hands the signal on; the shape correction works on the spectrum.
        if (MEAS) fft_inverse_inplace(plan, s1, nullptr);
        else spectrum = true;
        if (third_on) {
            if (!MEAS) {
                if (R.third_phase != 0.0f) turn(s2, frame_half, R.third_phase);
                // The third is reduced where the input already holds it.
                fft_forward(plan, in, s4, nullptr);
                for (int j = 0; j < H; ++j) {
                    const float sr = s2[2 * j], si = s2[2 * j + 1];
                    const float xm = bin_magnitude(s4, j);
                    const float dr = s4[2 * j] - sr, di = s4[2 * j + 1] - si;
                    const float dm = std::sqrt(dr * dr + di * di);
                    // The share of the third by which taking it out would make the input smaller,
                    // over the third's own size. With a third of (1, 0), an input of (1, 0) gives
                    // about 1 and the third goes, while (-1, 0) gives 0 and it stays whole. The
                    // 1e-9 avoids 0 / 0 in a silent bin.
                    float g = float(double(std::max(0.0f, xm - dm)) / (double(std::sqrt(sr * sr + si * si)) + 1e-9));
                    if (g >= 1.0f) g = 1.0f;
                    s2[2 * j] = sr * (1.0f - g);
                    s2[2 * j + 1] = si * (1.0f - g);
                }
            }
            // Needed with and without measuring: the second output and the shape correction both
            // start from the signal.
            fft_inverse_inplace(plan, s2, nullptr);
        }
        // Step 2: shape correction.
        if (!MEAS) {
            drop_edges(s1, N);
            // The gains are indexed by float, not by bin, so a bin's real and imaginary parts each
            // have an entry.
            for (int i = 0; i < N + 2; ++i) s1[i] *= carry->shape_gain_a[i];
            if (third_on) {
                fft_forward_inplace(plan, s2, nullptr);
                for (int i = 0; i < N + 2; ++i) s2[i] *= carry->shape_gain_b[i];
                fft_inverse_inplace(plan, s2, nullptr);
            }
        }
    }

    // When measuring, s1 is already a signal here and goes straight to the output.
    if (!MEAS) {
        // Step 3: the bin stage.
        spectrum = BinStage(k, s1, s2, s3, s4, cd, in, spectrum);
        // Step 4: the final band limit.
        if (spectrum) drop_edges(s1, N);
        else fft_forward_inplace(plan, s1, nullptr);
        if (WB) {
            BandMask(s1, bin_of(f2), bin_of(f1), H, H);
        } else {
            const int lo = bin_of(generation_floor), hi = bin_of(slope_limit);
            for (int j = 0; j < lo; ++j) s1[2 * j] = s1[2 * j + 1] = 0.0f;
            for (int j = lo; j < hi; ++j) {
                // A linear rise from 0: lo = 10 and hi = 13 give 0, 0.25 and 0.5, and bin 13 on is
                // whole. With hi at or below lo there is a hard edge at lo.
                const float g = float(j - lo) / float(hi - lo + 1);
                s1[2 * j] *= g;
                s1[2 * j + 1] *= g;
            }
        }
        fft_inverse_inplace(plan, s1, nullptr);
    }

    // Step 5: output.
    float g = 1.0f;
    // Speech lowers the bass: a voice effect of 0.5 at a speech level of 0.8 leaves 0.6 of the
    // volume. Outside bass mode, or while the counter is 0 or more, the gain is 1.
    if (BM && carry->shape_counter < 0) g = (1.0f - R.voice_effect * speech_level) * R.volume;
    if (MEAS) {
        std::memcpy(out, s1, sizeof(float) * size_t(N));
        if (aux) std::memcpy(aux, s2, sizeof(float) * size_t(N));
    } else if (difference_) {
        // The signal that the normal mix subtracts, so the two outputs add up to the input.
        for (int i = 0; i < N; ++i) out[i] = g * s1[i];
    } else {
        for (int i = 0; i < N; ++i) out[i] = in[i] - g * s1[i];
    }
}

// Shapes the generated signal bin by bin and returns whether s1 is left as a spectrum. Bass mode
// runs the kernel over each component and mixes them; otherwise a short block is handled whole and
// a longer one in frames of 1,024 points, with a second walk in hole mode. The caller has already
// checked the transform of the block's order.
bool HighInYourFace::BinStage(int k, float* s1, float* s2, float* s3, float* s4, float* cd, const float* in,
                              bool spectrum) {
    const HighInYourFaceSettings& R = *record_;
    const int n = fft_order, N = fft_size, H = half_size;
    const FftSpec* plan = fft_plan_of_order(n);
    const float p = R.bass_shape_weights[0], q = R.bass_shape_weights[1];
    auto to_spectrum = [&] {
        if (spectrum) drop_edges(s1, N);
        else fft_forward_inplace(plan, s1, nullptr);
    };

    if (R.bass_mode) {
        to_spectrum();
        // Both channels use the settings of entry 0 for the octave and entry 1 for the third, but
        // each keeps its own state.
        SliceKernelOn(slice[k], slice_settings.channel[0], s1, n, H);
        fft_inverse_inplace(plan, s1, nullptr);
        if (q > 0.0f && !R.wideband) {
            fft_forward_inplace(plan, s2, nullptr);
            SliceKernelOn(bass_second[k], slice_settings.channel[1], s2, n, H);
            fft_inverse_inplace(plan, s2, nullptr);
            for (int i = 0; i < N; ++i) s1[i] = p * s1[i] + q * s2[i];
        } else if (p != 1.0f) {
            for (int i = 0; i < N; ++i) s1[i] *= p;
        }
        return false;
    }

    slice_top[k] = -1.0f;
    const bool record = regular_call && history_on && k <= 1;
    const bool sort = R.show_histograms != 0;
    SliceChannelState& st = slice[k];

    if (N <= 1024) {
        // Path W: the whole block at once; s1 is left as its spectrum for the band limit.
        to_spectrum();
        fft_forward(plan, in, s3, nullptr);
        // Taken with the input alone; the list of the sum follows after the step, and the slot's
        // peak is the larger of the two.
        if (record) history->peaks[k][ring_slot] = sort_magnitudes(s3, history->input[k][ring_slot], H, sort);
        level_state[k] = sanitise_level(level_state[k]);
        if (R.hole_mode) {
            int discarded = 0;
            BandStep(s3, s1, H, bin_arrays_a[k], bin_arrays_b[k], WholeBlockFloor(s3, k, H), level_state[k],
                     frame_table[k][0], k, &discarded);
        } else {
            SliceSpectrum(s3, s1, H, st.gain1, st.gain2, k);
        }
        if (record) {
            const float top = complex_magnitude_sum(s3, s1, history->output[k][ring_slot], H, sort);
            history->peaks[k][ring_slot] = std::max(history->peaks[k][ring_slot], top);
            if (k == 0) blocks_produced = 1;
        }
        return true;
    }

    // The frame loops below work on the signal.
    if (spectrum) fft_inverse_inplace(plan, s1, nullptr);
    const FftSpec* plan10 = fft_plan_of_order(10);
    if (!plan10) return false;
    if (!R.hole_mode) {
        // Path F: 1,024-point frames with a hop of 512.
        float* a = cd;
        // The two frame buffers share cd. Each needs 1,026 floats for its spectrum in place.
        float* b = cd + 2112;
        // First and last frame start that is recorded. With N = 4,096 and an overlap of 512 they
        // are 256 and 2,816, so the five frames at 512 .. 2,560 count.
        const int lo = std::min(overlap / 2, H), hi = std::max(H, std::min(N - overlap / 2 - 512, N - 1280));
        int recorded = 0;
        const float* rise = sub_window;
        const float* fall = sub_window + 512;
        for (int s = 0; s <= N - 1024; s += 512) {
            const int i = s / 512;
            const bool last = s == N - 1024;
            for (int m = 0; m < 512; ++m) {
                // The outer halves of the first and last frame have no partner to overlap with and
                // keep full weight. Elsewhere the window acts twice, here and when adding, so an
                // unchanged frame returns intact just where rise^2 + fall^2 is 1.
                const float w0 = s == 0 ? 1.0f : rise[m];
                const float w1 = last ? 1.0f : fall[m];
                a[m] = in[s + m] * w0;
                b[m] = s1[s + m] * w0;
                a[512 + m] = in[s + 512 + m] * w1;
                b[512 + m] = s1[s + 512 + m] * w1;
            }
            fft_forward_inplace(plan10, a, nullptr);
            fft_forward_inplace(plan10, b, nullptr);
            const float w = sub_energy[i];
            const bool keep = record && s >= lo && s <= hi;
            // The mask wraps the slot round the ring, which needs kSlots to be a power of two.
            const int slot = (recorded + ring_slot) & (SpectrumHistory::kSlots - 1);
            if (keep) {
                float* row = history->input[k][slot];
                // Unsorted at first: weighting comes before sorting, and a product that is not a
                // number becomes 0 so that the sort has a valid order.
                sort_magnitudes(a, row, kSliceBins, false);
                float top = 0.0f;
                for (int j = 0; j <= kSliceBins; ++j) {
                    row[j] = std::isnan(row[j] * w) ? 0.0f : row[j] * w;
                    top = std::max(top, row[j]);
                }
                if (sort) std::sort(row, row + kSliceBins + 1, [](float x, float y) { return x > y; });
                row[kMagnitudeCountEntry] = float(kSliceBins);
                history->peaks[k][slot] = top;
            }
            level_state[k] = sanitise_level(level_state[k]);
            SliceSpectrum(a, b, kSliceBins, st.gain1, st.gain2, k);
            if (keep) {
                history->peaks[k][slot] =
                    std::max(history->peaks[k][slot], WeightBins(a, b, history->output[k][slot], sort, w));
                // Counted after both lists are written, so a frame's input and output share a slot
                // and skipped frames leave no gap.
                ++recorded;
            }
            fft_inverse_inplace(plan10, b, nullptr);
            for (int m = 0; m < 512; ++m) {
                if (s == 0) s3[m] = b[m];
                else s3[s + m] += rise[m] * b[m];
                // Set, not added: this half of s3 is new, and the next frame adds to it. That is
                // why s3 needs no clearing.
                s3[s + 512 + m] = last ? b[512 + m] : fall[m] * b[512 + m];
            }
        }
        if (k == 0) blocks_produced = recorded;
        std::memcpy(s1, s3, sizeof(float) * size_t(N));
        return false;
    }

    // Path S: the hole-filling frame loop, in two walks over 1,024-point frames every 256
    // samples, on the signals with the chain's analysis window taken off.
    float* xa = s4;
    // s2 is free as work space here, as the third component exists in bass mode only.
    float* xb = s2;
    for (int i = 0; i < N; ++i) {
        xa[i] = in[i] * inverse_analysis_[i];
        xb[i] = s1[i] * inverse_analysis_[i];
    }
    // The first walk fills a row of the frame table per frame and sets row_count, both read below,
    // and leaves its signal in s3.
    SliceStep(cd, cd + 2112, xa, xb, sub_window, nullptr, sub_energy, s3, N, k, false, ring_slot);
    PassStageGate();
    // Hole maps smoothed over time: each value the larger of its own, its neighbours' and a peak
    // that halves from frame to frame, in both directions.
    const int rows = row_count[k];
    for (int r = 0; r < rows; ++r) frame_table[k][r][512] = 0.0f;
    if (rows > 1) {
        for (int c = 0; c <= 512; ++c) {
            // v is not reset between the two directions. A column 0, 1, 0, 0 becomes 1, 1, 0.5, 0
            // going down and 1, 1, 1, 0.5 coming back.
            float v = 0.0f;
            for (int r = 0; r <= rows - 2; ++r) {
                v = std::max({0.5f * v, frame_table[k][r][c], frame_table[k][r + 1][c]});
                frame_table[k][r][c] = v;
            }
            for (int r = rows - 1; r >= 1; --r) {
                v = std::max({0.5f * v, frame_table[k][r][c], frame_table[k][r - 1][c]});
                frame_table[k][r][c] = v;
            }
        }
    }
    // SliceStep windows each frame twice and sums the overlaps without evening them out, so its
    // result is scaled per sample before the second walk windows it again.
    for (int i = 0; i < N; ++i) s3[i] *= sub_ola[i];
    SliceStep(cd, cd + 2112, xa, s3, sub_window, nullptr, sub_energy, s1, N, k, true, ring_slot);
    for (int i = 0; i < N; ++i) s1[i] *= sub_norm[i];
    if (k == 0 && history_on) {
        // The acquire pairs with the release store at the end of SliceStep, so the lists are
        // complete once the count is seen. The stored value is ring_slot plus the frames recorded,
        // and the difference gives that number back.
        const int w = history->written[0].load(std::memory_order_acquire);
        blocks_produced = (w - ring_slot + SpectrumHistory::kSlots) & (SpectrumHistory::kSlots - 1);
    }
    return false;
}
