// The generator's driver: construction and reset, the block geometry (sub-block tables,
// band windows, bins), the shape collection that measures the block's own response with noise,
// and the hand-off of the channels to the slices.
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/exciter/exciter_blocks.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/kernels/hann_window.h"
#include "dsp/zivirazid/declip_job.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_registry.h"

namespace {

constexpr int kCh = kGeneratorChannelFloats;

// A flat window for contexts without a window set.
struct UnitWindow {
    alignas(64) float v[kGeneratorChannelFloats];
    UnitWindow() { std::fill(std::begin(v), std::end(v), 1.0f); }
};
const UnitWindow kUnit;

inline float bin_magnitude(const float* X, int b) { return std::sqrt(X[2 * b] * X[2 * b] + X[2 * b + 1] * X[2 * b + 1]); }

}  // namespace

HighInYourFace::HighInYourFace(void* settings_record, int jobCode, SpectrumHistory* ring_history)
    : settings(settings_record), job_code(jobCode), own_record_(HighInYourFaceSettings::ForJobCode(jobCode)) {
    record_ = settings ? static_cast<const HighInYourFaceSettings*>(settings) : &own_record_;
    if (!settings) settings = &own_record_;
    carry = &own_carry_;
    history = ring_history;
    SetFftOrder(12);
    sample_rate = 0.0f;
    HighInYourFace::Reset();
}

GeneratorCarry::GeneratorCarry() { SeedNoise(1); }

void GeneratorCarry::SeedNoise(unsigned seed) {
    std::memset(&noise_, 0, sizeof noise_);
    initstate_r(seed, noise_state_, sizeof noise_state_, &noise_);
}

int GeneratorCarry::NoiseValue() {
    int32_t r = 0;
    random_r(&noise_, &r);
    return int(r & 32767);
}

void HighInYourFace::ShareCarry(GeneratorCarry* shared) { carry = shared ? shared : &own_carry_; }

void HighInYourFace::PassStageGate() {
    if (!gate_) return;
    if (gate_arrivals_.fetch_add(1, std::memory_order_acq_rel) + 1 >= gate_slices_) gate_->WaitStage(worker_, stage_);
    else gate_->WaitPredecessor(worker_, stage_);
}

void HighInYourFace::Reset() {
    Audio::Reset();
    chain_flag = 1;
    level_state[0] = level_state[1] = 1.0f;
    speech_level = 0.0f;
    upper_limit = 1000000.0f;
    top_frequency = published_top_frequency = detected_cutoff = -1.0f;
    slice_top[0] = slice_top[1] = -1.0f;
    detection = -1.0f;
    // The drop statistics of the frame loop (one set per channel).
    for (SliceTonality& t : carry->tonality) t = SliceTonality{};
}

void HighInYourFace::SeedNoise(unsigned seed) { carry->SeedNoise(seed); }

void HighInYourFace::BandMask(float* X, int a, int b, int start, int end) const {
    const int H = half_size;
    auto scale = [X](int i, float g) {
        X[2 * i] *= g;
        X[2 * i + 1] *= g;
    };
    for (int i = 0; i < std::min(a, H + 1); ++i) scale(i, 0.0f);
    for (int i = std::max(a, 0); i < std::min(b, H + 1); ++i) scale(i, float(i - a) / float(b - a));
    for (int i = std::max(start, 0); i < std::min(end, H + 1); ++i) scale(i, 1.0f - float(i - start) / float(end - start));
    if (end <= H)
        for (int i = std::max(end, 0); i <= H; ++i) scale(i, 0.0f);
}

void HighInYourFace::RunJob(void* block, int32_t, int32_t channel) {
    if (block && (channel == 0 || channel == 1)) static_cast<HighInYourFace*>(block)->ProcessSlice(channel);
}

void HighInYourFace::CopySliceSettings() {
    const HighInYourFaceSettings& R = *record_;
    SliceSettings& s = slice_settings;
    s.limit_scale = R.volume;
    s.scale_reduction = 0.0f;
    s.smoothing_scale = R.peak_distance_multiplier;
    s.smoothing_limit_hz = R.peak_distance_maximum;
    s.band_step_mode = R.hole_mode;
    s.tonality_enabled = R.detect_mpeg;
    s.target_density = R.max_gap_size;
    s.tonality_reference = 1.0f;
    s.sort_spectra = R.show_histograms;
    for (int c = 0; c < 2; ++c) {
        SliceChannelSettings& k = s.channel[c];
        for (int i = 0; i < 4; ++i) k.curve_level[i] = R.bass_curve[2 * i + c];
        for (int i = 0; i < 3; ++i) k.curve_freq[i] = R.bass_curve[8 + 2 * i + c];
        k.curve_freq[3] = std::max(R.bass_limits[c], k.curve_freq[2]);
        k.peak_suppress = R.peak_suppress;
        k.peak_ratio = R.peak_ratio;
        k.peak_mix_low = R.peak_mix_low;
        k.peak_mix_high = R.peak_mix_high;
        k.peak_mix_start_hz = R.peak_mix_start_hz;
        k.peak_mix_end_hz = R.peak_mix_end_hz;
    }
    rate = sample_rate;
    analysis_limit_hz = generation_start;
    frame_size = fft_size;
    history_margin = overlap;
}

void HighInYourFace::Process(void* context, float* channel_data, DeclipJobSlot* job, ChainContext* frame,
                             const float* input, float* output, float* aux_output, uint8_t difference,
                             int channel_count, uint8_t& toggle, uint8_t measuring, uint8_t regular,
                             GeneratorStageGate* gate, int worker, int stage) {
    if (!frame || !input || !output || !channel_data) return;
    const int nc = std::clamp(channel_count, 0, 2);
    auto pass_through = [&] {
        if (output == input) return;
        for (int c = 0; c < nc; ++c) std::memcpy(output + c * kCh, input + c * kCh, sizeof(float) * size_t(fft_size));
    };
    // 1. Hand-off and geometry.
    job_ = job;
    gate_ = gate;
    worker_ = worker;
    stage_ = stage;
    frame_ = frame;
    context_ = context;
    const int order = frame->fftOrder;
    if (order < 5 || order > kGeneratorMaxOrder) {
        pass_through();
        return;
    }
    sample_rate = frame->sampleRate;
    if (order != fft_order) SetFftOrder(order);
    const int N = fft_size, H = half_size;
    const HighInYourFaceSettings& R = *record_;
    const float f2 = R.start_at_freq_2, f1 = R.start_at_freq_1;
    // 3. The history's ring: this call's slots follow the ones published so far.
    if (!R.bass_mode && history)
        ring_slot = history->written[0].load(std::memory_order_acquire) & (SpectrumHistory::kSlots - 1);
    // The 1,024-point crossfade window of the frame loops; its square root where analysis and
    // synthesis both apply it (all but the hole-filling mode).
    if (sub_window_mode_ != R.hole_mode) {
        sub_window_mode_ = R.hole_mode;
        make_hann_window(sub_window, 1024, 512, false);
        if (!R.hole_mode)
            for (float& v : sub_window) v = std::sqrt(v);
        norm_tag = -1;
    }
    // 4, 5. Context, windows.
    if (!measuring && context) AttachContext(static_cast<const ScratchRecord*>(context));
    regular_call = regular;
    if (frame->overlap > 0) overlap = frame->overlap;
    const ChainWindows* ws = frame->chainWindows;
    const bool windowed = ws && ws->window && ws->inverse && ws->capacity >= N;
    analysis_ = windowed ? ws->window : kUnit.v;
    inverse_analysis_ = windowed ? ws->inverse : kUnit.v;
    const float* A = analysis_;
    const float* B = inverse_analysis_;

    // 6. Sub-block tables of the 1,024-point frame loops.
    if (order != norm_order || overlap != norm_overlap || norm_tag != 10) {
        norm_order = order;
        norm_overlap = overlap;
        norm_tag = 10;
        if (order > 10) {
            float* t = channel_data;
            const float* s = sub_window;
            if (R.hole_mode) {
                for (int j = 0; j <= N - 1024; j += 256) {
                    double e = 0.0;
                    for (int m = 0; m < 1024; ++m) {
                        t[m] = B[j + m] * s[m];
                        const double v = double(A[j + m]) * t[m];
                        e += v * v;
                    }
                    sub_energy[j / 256] = e > 0.0 ? float(1.0 / std::sqrt(e)) : 1.0f;
                    for (int m = 0; m < 1024; ++m) {
                        const float v = s[m] * t[m] * A[j + m];
                        if (j > 0 && m < 768) sub_norm[j + m] += v;
                        else sub_norm[j + m] = v;
                        // Plain overlap-add gain of the window pair, for the pass between the
                        // two frame walks.
                        if (j > 0 && m < 768) sub_ola[j + m] += s[m] * s[m];
                        else sub_ola[j + m] = s[m] * s[m];
                    }
                }
                for (int n = 0; n < N; ++n) {
                    sub_norm[n] = sub_norm[n] > 0.0f ? std::min(A[n] / sub_norm[n], 1.0f) : 1.0f;
                    sub_ola[n] = 1.0f / std::max(sub_ola[n], 1e-3f);
                }
            } else {
                for (int j = 0; j <= N - 1024; j += 512) {
                    const bool last = j == N - 1024;
                    for (int m = 0; m < 512; ++m) {
                        t[m] = j == 0 ? A[j + m] : A[j + m] * s[m];
                        t[512 + m] = last ? A[j + 512 + m] : A[j + 512 + m] * s[512 + m];
                    }
                    double e = 0.0;
                    for (int m = 0; m < 1024; ++m) e += double(t[m]) * t[m];
                    sub_energy[j / 512] = e > 0.0 ? float(1.0 / std::sqrt(e)) : 1.0f;
                }
            }
        }
    }

    // 7. Band width and distance.
    int width;
    float distance;
    if (!R.bass_mode) {
        width = R.shape_width;
        distance = std::clamp(R.shape_distance, 0.0f, 1.0f);
    } else {
        const float x = frame->hop > 0 ? float(frame->frameSize) / float(frame->hop) * 0.25f : 1.0f;
        const float p = R.bass_shape_weights[0], q = R.bass_shape_weights[1];
        const float s = (p > 0.0f || q > 0.0f) ? 8.0f * (1.5f * p + 2.0f * q) / (p + q) : 12.0f;
        bass_width_extra = int((1.0f - x) * (1.0f - x) * s + 0.5f);
        width = bass_width_extra + R.quality;
        distance = 0.5f;
    }

    // 8. Band windows: raised-cosine rows of 2k + 1, 4k + 1 and 6k + 1 values. k is held to
    // what the rows fit.
    if (width != window_width || order != window_order) {
        window_width = width;
        window_order = order;
        int k = std::min(N / 4, int(float(width) * float(N) * 0.000244140625f + 0.5f));
        k = std::clamp(k, 0, kGeneratorMaxHalfBand);
        band_length = 2 * k;
        band_length_3 = 3 * k;
        for (int r = 0; r < 3; ++r) {
            float* row = band_windows[r];
            std::fill(row, row + H + 1, 0.0f);
            const int L = 2 * k * (r + 1);
            for (int i = 0; i <= L; ++i)
                row[i] = 0.5f * (1.0f + std::cos(3.1415927f * (2.0f * float(i + 1) / float(L + 2) - 1.0f)));
        }
    }
    const int k = band_length / 2;

    // 9. Bins.
    const float rate1 = std::max(sample_rate, 1.0f);
    const int sb = int(std::clamp(f2 * 0.5f / rate1 * float(N), 0.0f, float(H)));
    float ua = upper_limit, ub = upper_limit;
    if (R.bass_mode && R.bass_limit_flag) {
        ua = std::min(upper_limit, R.bass_limits[0]);
        ub = std::min(upper_limit, R.bass_limits[1]);
    }
    int tb = std::min(H / 2 - 2 * k, int(std::clamp((ua + 1.0f) * 0.5f / rate1 * float(N), -1.0f, float(N))));
    int btb = 0;
    if (R.bass_mode && R.bass_shape_weights[1] != 0.0f)
        btb = std::min(H / 3 - 2 * k, int(std::clamp((ub + 2.0f) * 0.33333334f / rate1 * float(N), -1.0f, float(N))));
    tb = std::max(tb, btb);
    geo_overlap = overlap;
    geo_order = order;
    geo_distance = distance;
    start_bin = sb;
    top_bin = tb;
    bass_top_bin = btb;
    // A geometry other than the one the carried shape was collected for (the band windows,
    // rebuilt on a change of width or order, count by their width) starts a new collection.
    GeneratorCarry& K = *carry;
    if (overlap != K.key_overlap || order != K.key_order || width != K.key_width || distance != K.key_distance ||
        sb != K.key_start || tb != K.key_top || btb != K.key_bass_top) {
        K.key_overlap = overlap;
        K.key_order = order;
        K.key_width = width;
        K.key_distance = distance;
        K.key_start = sb;
        K.key_top = tb;
        K.key_bass_top = btb;
        K.shape_counter = 0;
    }

    // 10. Shape collection: the block passes its input through until it is complete, unless it
    // is to be collected at once.
    if (!measuring && K.shape_counter >= 0) {
        if (R.collect_immediately) {
            while (K.shape_counter >= 0)
                if (!CollectShape(context, channel_data, job, frame, nc, toggle)) {
                    pass_through();
                    return;
                }
        } else {
            CollectShape(context, channel_data, job, frame, nc, toggle);
            for (int i = 0; i < nc; ++i) {
                const int c = toggle ? nc - 1 - i : i;
                if (output != input) std::memcpy(output + c * kCh, input + c * kCh, sizeof(float) * size_t(N));
            }
            toggle ^= 1;
            return;
        }
    }

    // 11. Slice scratch; a failed claim passes the block through.
    ScratchClaim claim(static_cast<ScratchPool*>(frame->scratchPool));
    if (!claim.Take(scratch_[0], scratch_[1], scratch_[2], scratch_[3], scratch_[4])) {
        pass_through();
        return;
    }

    // 12. Frequencies.
    generation_start = f2;
    slope_limit = R.hole_mode ? f2 * 1.25f : f1;
    generation_floor = f2;
    if (detected_cutoff > 0.0f && R.follow_dadiruzadud) {
        generation_floor = std::max(detected_cutoff, f2);
        slope_limit = std::max(0.9f * detected_cutoff, slope_limit);
    }

    // 13. Hand-off.
    blocks_produced = 0;
    measuring_ = measuring;
    input_ = input;
    output_ = output;
    aux_output_ = aux_output;
    difference_ = difference;
    CopySliceSettings();
    // The history only feeds the spectrum displays: with a record attached that no display has
    // read lately, the slices neither fill nor publish it.
    history_on = regular && history && !R.bass_mode && (!display || display->watch.Watched());
    slice_top[0] = slice_top[1] = -1.0f;

    // 14. Slices: the second channel on the job thread when threaded; a job thread that has
    // failed is not handed anything, its slice runs here.
    const bool threaded = chain_flag && nc > 1;
    gate_arrivals_.store(0, std::memory_order_relaxed);
    gate_slices_ = nc;
    if (threaded) {
        channel_data_[1] = channel_data + kCh;
        const bool use_job = job && !job->Failed();
        if (use_job) {
            if (const pthread_t t = job->Thread()) copy_thread_priority(pthread_self(), t);
            job->Post(job_code);
        }
        channel_data_[0] = channel_data;
        ProcessSlice(0);
        if (use_job) job->Wait();
        else ProcessSlice(1);
    } else {
        for (int i = 0; i < nc; ++i) {
            const int c = toggle ? nc - 1 - i : i;
            channel_data_[c] = channel_data + c * kCh;
            ProcessSlice(c);
        }
        toggle ^= 1;
    }

    // Both slices have finished: the block's top frequency is the lower of theirs (-1: none).
    if (!R.bass_mode && !measuring) {
        float top = -1.0f;
        for (int c = 0; c < nc; ++c)
            if (slice_top[c] >= 0.0f && (top < 0.0f || slice_top[c] < top)) top = slice_top[c];
        top_frequency = published_top_frequency = top;
        detection = top;
    }
    // The slots of this call are complete: publish them.
    if (history_on && blocks_produced > 0) {
        const int next = (ring_slot + blocks_produced) & (SpectrumHistory::kSlots - 1);
        for (int c = 0; c < std::min(nc, 2); ++c) history->written[c].store(next, std::memory_order_release);
        PublishDisplayFrames(ring_slot, blocks_produced, nc);
    }
    // 15. The claim's buffers go back when it ends.
}

bool HighInYourFace::CollectShape(void* context, float* channel_data, DeclipJobSlot* job, ChainContext* frame,
                                  int channel_count, uint8_t& toggle) {
    if (!frame) return false;
    const int order = frame->fftOrder;
    if (order < 5 || order > kGeneratorMaxOrder) return false;
    if (order != fft_order) SetFftOrder(order);
    const int N = fft_size, H = half_size;
    const int nc = std::clamp(channel_count, 1, 2);
    const FftSpec* plan = fft_plan_of_order(order);
    if (!plan) return false;
    // 1. Noise, output and auxiliary output.
    GeneratorCarry& K = *carry;
    float *v, *u, *a;
    ScratchClaim claim(static_cast<ScratchPool*>(frame->scratchPool));
    if (!claim.Take(v, u, a)) return false;
    // 2, 3.
    if (K.shape_counter == 0) {
        std::fill(K.sum_in, K.sum_in + H + 1, 0.0f);
        std::fill(K.sum_out, K.sum_out + H + 1, 0.0f);
        std::fill(K.sum_aux, K.sum_aux + H + 1, 0.0f);
    }
    if (pink_key != N) {
        pink[0] = pink[1] = 10.0f;
        for (int i = 2; i <= N; ++i) pink[i] = 10.0f / std::sqrt(float(i / 2));
        pink_key = N;
    }
    const float* A = analysis_ ? analysis_ : kUnit.v;
    // 4. Shaped noise per channel. The channels draw and add up in channel order whatever the
    // toggle byte, so that a threaded collection (which does not flip it in its measuring call)
    // sums exactly what an unthreaded one sums.
    for (int c = 0; c < nc; ++c) {
        float* x = v + c * kCh;
        for (int n = 0; n < N; ++n) x[n] = float(K.NoiseValue() - 16384) * A[n];
        fft_forward_inplace(plan, x, nullptr);
        for (int n = 0; n <= N; ++n) x[n] *= pink[n];
        x[N + 1] = 0.0f;
        for (int b = 0; b <= H; ++b) K.sum_in[b] += bin_magnitude(x, b);
        fft_inverse_inplace(plan, x, nullptr);
    }
    toggle ^= 1;
    // 5. The block's measuring pass.
    Process(context, channel_data, job, frame, v, u, a, 1, nc, toggle, 1, 0, gate_, worker_, stage_);
    // 6. Magnitudes of what came out.
    for (int c = 0; c < nc; ++c) {
        float* y = u + c * kCh;
        float* z = a + c * kCh;
        y[N] = y[N + 1] = z[N] = z[N + 1] = 0.0f;
        fft_forward_inplace(plan, y, nullptr);
        fft_forward_inplace(plan, z, nullptr);
        for (int b = 0; b <= H; ++b) {
            K.sum_out[b] += bin_magnitude(y, b);
            K.sum_aux[b] += bin_magnitude(z, b);
        }
    }
    toggle ^= 1;
    claim.Release();
    // 8. Passes so far.
    K.shape_counter += nc;
    if (K.shape_counter < kGeneratorShapePasses) return true;
    // 9. The shape gains: input over output per bin, smoothed, limited to twice the bin's own
    // ratio and to 8 times the smallest smoothed ratio.
    K.shape_counter = -1;
    const HighInYourFaceSettings& R = *record_;
    for (int b = 0; b <= H; ++b) {
        float r1 = K.sum_out[b] > 0.0f ? K.sum_in[b] / K.sum_out[b] : 1.0f;
        float r2 = K.sum_aux[b] > 0.0f ? K.sum_in[b] / K.sum_aux[b] : 1.0f;
        if (!std::isfinite(r1)) r1 = 1.0f;
        if (!std::isfinite(r2)) r2 = 1.0f;
        K.sum_out[b] = r1;
        K.sum_aux[b] = r2;
    }
    int h;
    if (!R.bass_mode) {
        const float d = std::max(geo_distance, 0.01f);
        const float m = std::max(1.0f, 0.5f / d);
        h = int(float(band_length) * 0.0625f / m);
    } else {
        h = int(float(band_length) * 0.33333334f * (1.0f - geo_distance) + 0.5f);
    }
    h = std::max(h, 0);
    float m1 = 10.0f, m2 = 10.0f;
    const double pi = 3.14159265358979323846;
    for (int b = 0; b <= H; ++b) {
        double g1 = 0.0, g2 = 0.0, gs = 0.0;
        for (int j = std::max(0, b - h); j <= std::min(H, b + h); ++j) {
            const double g = 0.5 * (1.0 + std::cos((j - b) * pi / (h + 1)));
            gs += g;
            g1 += g * K.sum_out[j];
            g2 += g * K.sum_aux[j];
        }
        const float c1 = std::min(float(g1 / gs), 2.0f * K.sum_out[b]);
        const float c2 = std::min(float(g2 / gs), 2.0f * K.sum_aux[b]);
        m1 = std::min(m1, c1);
        m2 = std::min(m2, c2);
        const float ga = R.wideband ? 1.0f : 0.5f * c1;
        const float gb = R.wideband ? 1.0f : 0.5f * c2;
        K.shape_gain_a[2 * b] = K.shape_gain_a[2 * b + 1] = ga;
        K.shape_gain_b[2 * b] = K.shape_gain_b[2 * b + 1] = gb;
    }
    for (int i = 0; i < 2 * (H + 1); ++i) {
        K.shape_gain_a[i] = std::min(K.shape_gain_a[i], 8.0f * m1);
        K.shape_gain_b[i] = std::min(K.shape_gain_b[i], 8.0f * m2);
    }
    return true;
}

void HighInYourFace::PublishDisplayFrames(int first, int count, int channels) {
    if (!display || !history) return;
    count = std::min(count, SpectrumHistory::kSlots);
    for (int k = 0; k < count; ++k) {
        const int slot = (first + k) & (SpectrumHistory::kSlots - 1);
        // Rings 0, 1: the input of channels 0 and 1; rings 2, 3: their output (channel 1 repeats
        // channel 0 on a mono block).
        const int second = channels > 1 ? 1 : 0;
        const float* const rows[SpectrumRecord::kRings] = {history->input[0][slot], history->input[second][slot],
                                                           history->output[0][slot], history->output[second][slot]};
        const float top = std::max(history->peaks[0][slot], history->peaks[second][slot]);
        const float peaks[SpectrumRecord::kGroups] = {top, top};
        display->WriteFrame(rows, peaks);
    }
}
