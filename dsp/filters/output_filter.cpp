#include "dsp/filters/output_filter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/common/scratch_record.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kChannelStride = 4224;
constexpr int kSaveBufferFloats = 16392;  // 65,568 bytes
constexpr double kBinLimit = 16777216.0;  // 2^24: far outside every spectrum, still an exact int

// A frequency in bins as a finite value the int conversions can take (NaN counts as 0).
double finite_bins(double x) {
    if (std::isnan(x)) return 0.0;
    return std::clamp(x, -kBinLimit, kBinLimit);
}

size_t round16(size_t f) { return (f + 15) / 16 * 16; }

}  // namespace

OutputFilter::OutputFilter(int order, int cut_buffer_count, int row_count, OutputFilterSettings* s,
                           bool with_save_buffer) {
    cutBufferCount = std::clamp(cut_buffer_count, 0, 1);
    rowCount = std::clamp(row_count, 0, 3);
    settings = s;
    if (!settings) {
        own_settings_ = std::make_unique<OutputFilterSettings>();
        settings = own_settings_.get();
        owns_settings = 1;
    }
    overlap_shift = 0;
    const int magnitude = std::min(std::abs(order), 16);
    const size_t N = magnitude > 0 ? size_t(1) << magnitude : 0;
    // One block: spectrum, previous_overlap, previous_tail (order > 0), the rows and the cut
    // buffer (order != 0), the save buffer (when asked).
    size_t sizes[7] = {};
    if (order > 0) {
        sizes[0] = 4 * N + 8;
        sizes[1] = N + 8;
        sizes[2] = 2 * N + 8;
    }
    if (N > 0) {
        for (int r = 0; r < rowCount; ++r) sizes[3 + r] = 4 * N + 8;
        if (cutBufferCount > 0) sizes[6] = 4 * N + 8;
    }
    size_t total = 0;
    for (size_t f : sizes) total += round16(f);
    const size_t save = with_save_buffer ? round16(kSaveBufferFloats) : 0;
    if (total + save > 0) {
        owned_ = static_cast<float*>(aligned_alloc_or_report_large((total + save) * sizeof(float), 64));
        if (owned_) {
            std::memset(owned_, 0, (total + save) * sizeof(float));
            float* p = owned_;
            float* starts[7];
            for (int i = 0; i < 7; ++i) {
                starts[i] = sizes[i] ? p : nullptr;
                p += round16(sizes[i]);
            }
            spectrum = starts[0];
            previous_overlap = starts[1];
            previous_tail = starts[2];
            if (rowCount > 0 && starts[3]) {
                rowSpectrum = starts[3];
                rowFloats = int32_t(4 * N + 8);
            }
            cutBuffer = starts[6];
            if (with_save_buffer) save_buffer = p;
        }
    }
    if (order > 0 && owned_ && AllocateStreamBuffers(magnitude)) built_order_ = magnitude;
    if (order > 0 && built_order_ == 0) {
        // Without its buffers the filter cannot stream; it then passes nothing through.
        spectrum = previous_overlap = previous_tail = nullptr;
    }
    if (!owned_) {
        rowCount = 0;
        cutBufferCount = 0;
    }
    Configure(11, 0, 8);
    Reset();
}

OutputFilter::OutputFilter(int order, bool with_save_buffer) {
    own_settings_ = std::make_unique<OutputFilterSettings>();
    settings = own_settings_.get();
    owns_settings = 1;
    overlap_shift = 0;
    if (order > 0) {
        const size_t S = size_t(1) << std::min(order, 16);
        // Each work buffer alone, in this order (sizes in bytes): the stereo spectrum, the kept
        // overlap input, three full pair buffers (kept output, frame input, output ring), a
        // second stereo spectrum, the crossfade window, the crossfade tail, a second half buffer.
        const size_t bytes[kTableBuffers - 1] = {(S + 2) * 16, S / 2 * 8 + 32, S * 8 + 32, S * 8 + 32, S * 8 + 32,
                                                 (S + 2) * 16, S / 2 * 4 + 32, S * 8 + 32, S / 2 * 8 + 32};
        bool all = true;
        for (int i = 0; i < kTableBuffers - 1; ++i) {
            table_[i] = static_cast<float*>(aligned_alloc_or_report_large(bytes[i], 64));
            if (table_[i])
                std::memset(table_[i], 0, bytes[i]);
            else
                all = false;
        }
        spectrum = table_[0];
        previous_overlap = table_[1];
        previous_tail = table_[2];
        frame_in = table_[3];
        out_ring = table_[4];
        second_spectrum = table_[5];
        crossfade_window = table_[6];
        crossfade_tail = table_[7];
        second_half = table_[8];
        if (frame_in && out_ring) stream_capacity = int32_t(2 * S + 8);
        if (all) built_order_ = std::min(order, 16);
    }
    if (with_save_buffer) {
        const size_t bytes = size_t(kSaveBufferFloats) * sizeof(float);
        table_[kTableBuffers - 1] = static_cast<float*>(aligned_alloc_or_report_large(bytes, 64));
        if (table_[kTableBuffers - 1]) std::memset(table_[kTableBuffers - 1], 0, bytes);
        save_buffer = table_[kTableBuffers - 1];
    }
    // Order 11, or the order the buffers were built for when that is smaller: a filter is never
    // left on an order its buffers cannot hold.
    Configure(built_order_ > 0 ? std::min(11, int(built_order_)) : 11, 0, 8);
    Reset();
}

OutputFilter::~OutputFilter() {
    aligned_free(owned_);
    for (float* b : table_) aligned_free(b);
    own_settings_.reset();
}

void OutputFilter::Configure(int order, int /*decimation*/, int /*guard*/) {
    if (order < kFftMinOrder || order > kFftMaxOrder || (built_order_ > 0 && order > built_order_)) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            assert_log(false, "OutputFilter::Configure: order outside the filter's buffers refused");
        return;
    }
    SetFftOrder(order);
    overlap = half_size >> overlap_shift;
    latency = 2 * fft_size;
    frame_length = 2 * (fft_size - overlap);
    pass_offset = frame_length - 2 * overlap;
    ring_length = frame_length + 2;
    frame_fill = 0;
    ring_write = 0;
    ring_step = 0;
    ring_read = ring_length - 1;
    if (previous_overlap) BuildCrossfadeWindow();
}

void OutputFilter::Reset() { Audio::Reset(); }

void OutputFilter::Respond(float* bins, int stride, bool process, bool precise, bool interleaved, bool high_band) {
    const OutputFilterSettings& s = *settings;
    const int H2 = half_size;
    const double B = double(fft_size) / double(sample_rate);
    // Interleaved layout: audio bin k of both channels sits in bins k and F - k of the transform
    // of the 2F interleaved samples; both take the same gain.
    auto scale = [&](int k, double g) {
        float* b = bins + size_t(k) * size_t(stride);
        for (int p = 0; p < stride; ++p) b[p] = float(b[p] * g);
        if (interleaved && fft_size - k != k) {
            float* m = bins + size_t(fft_size - k) * size_t(stride);
            for (int p = 0; p < stride; ++p) m[p] = float(m[p] * g);
        }
    };
    auto clear = [&](int k) {
        std::memset(bins + size_t(k) * size_t(stride), 0, sizeof(float) * size_t(stride));
        if (interleaved && fft_size - k != k)
            std::memset(bins + size_t(fft_size - k) * size_t(stride), 0, sizeof(float) * size_t(stride));
    };
    if (!(sample_rate > 0.0f)) return;  // no rate: no bin positions; the spectrum stays as it is

    if (s.highpass_on && !high_band) {
        const double ratio = std::min(102.4 / double(std::max(overlap, 1)), 0.5);
        const double f = std::max(0.0, finite_bins(double(s.highpass_freq) * B));
        int k;
        double g;
        if (process && precise) {
            if (f < 0.5) {
                k = 0;
                g = 1.0;
            } else {
                k = int(f - 0.5);
                g = std::min(1.0, 1.1 + ((f - 0.5) - k) * (ratio - 1.0));
            }
        } else {
            k = int(f);
            g = k + (1.0 - f);
            if (!s.highpass_sharp) {
                g = std::min(g, 0.7);
                if (g < 0.25) {
                    k += 1;
                    g = g < 0.1875 ? 0.75 : std::min(4.0 * g, 1.0);
                }
            } else if (s.highpass_lower) {
                k -= 1;
            }
        }
        k = std::min(k, H2);
        double dc = 1.0;  // the high-pass's gain at DC
        for (; k >= 0; --k) {
            scale(k, g);
            if (k == 0) dc = g;
            g *= ratio;
        }
        // The streaming step takes the frame means out before the transform and adds them back
        // after it: they are DC and get the high-pass's DC gain, or a band-pass would pass every
        // frame's mean (low-frequency content shaped by the crossfade windows).
        mean_left = float(mean_left * dc);
        mean_right = float(mean_right * dc);
    }

    const double e = finite_bins(double(s.lowpass_end) * B);
    double st;
    if (s.lowpass_start >= 0.0f) {
        st = finite_bins(double(s.lowpass_start) * B);
    } else {
        const double W = 10 * fft_size > 4095 ? double((10 * fft_size) >> 11) : 2.0;
        st = finite_bins(e - (44100.0 / double(sample_rate)) * W);
    }
    int kE = int(e), kS = int(st);
    double step;
    if (s.lowpass_hard) {
        step = 100000.0;
        kS = kE;
    } else {
        step = 1.0 / (double(kE - kS) + 0.00001);
    }
    double g = 1.0;
    if (kS < 1) {
        const float m = float(1.0 - double(-kS) * step);
        mean_left *= m;
        mean_right *= m;
        g = 1.0 + kS * step;
        kS = 0;
    }
    kE = std::clamp(kE, 0, H2);
    // The high band is the complement of the low-pass: 0 below the ramp, 1 - the low-pass gain
    // on it, untouched from its end on; only the Nyquist bin is cleared in both.
    if (high_band) {
        for (int k = 0; k < std::min(kS, H2 + 1); ++k) clear(k);
        for (int k = kS; k < kE; ++k) {
            scale(k, 1.0 - g);
            g -= step;
        }
        clear(H2);
        return;
    }
    for (int k = kS; k < kE; ++k) {
        scale(k, g);
        g -= step;
    }
    // Interleaved: bins m .. F - m, which holds the Nyquist bin F/2.
    const int last = interleaved ? fft_size - std::max(kE, 0) : process ? H2 : H2 - 1;
    // The bins cleared lie one after another: one clear over all of them.
    const int first = std::max(kE, 0);
    if (last >= first)
        std::memset(bins + size_t(first) * size_t(stride), 0, sizeof(float) * size_t(stride) * size_t(last - first + 1));
}

void OutputFilter::Process(const ScratchRecord* scratch, float* channels, int count, uint8_t* toggle) {
    if (scratch) AttachScratch(scratch);
    const bool descending = toggle && *toggle != 0;
    if (toggle) *toggle = descending ? 0 : 1;
    if (!channels || count < 1) return;
    const FftSpec* plan = fft_order >= kFftMinOrder && fft_order <= kFftMaxOrder ? fft_specs[fft_order - 1] : nullptr;
    if (!plan || !fft_work) return;
    for (int j = 0; j < count; ++j) {
        const int c = descending ? count - 1 - j : j;
        float* x = channels + size_t(c) * kChannelStride;
        if (fft_forward_inplace(plan, x, fft_work) != kFftOk) continue;
        Respond(x, 2, true, settings->highpass_precise != 0);
        fft_inverse_inplace(plan, x, fft_work);
    }
}

void OutputFilter::ApplyToSpectrum(float* stereo_spectrum) {
    if (stereo_spectrum) Respond(stereo_spectrum, 4, false, false);
}

void OutputFilter::ApplyInterleaved(const float* input, float* output) {
    if (!input || !output) return;
    if (input != output) std::memcpy(output, input, sizeof(float) * size_t(2 * fft_size));
    ApplyInterleavedInPlace(output);
}

void OutputFilter::ApplyInterleavedInPlace(float* data) {
    // One real transform of the 2F interleaved samples (order + 1) filters both channels.
    const int order = fft_order + 1;
    if (!data || !settings || order < kFftMinOrder || order > kFftMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) assert_log(false, "OutputFilter::ApplyInterleaved: no transform for the frame");
        return;  // the frame passes through
    }
    if (fft_forward_inplace(plan, data, fft_work) != kFftOk) return;
    Respond(data, 2, false, false, true);
    fft_inverse_inplace(plan, data, fft_work);
}

void OutputFilter::InterleavedHighBand(const float* input, float* output) {
    const int order = fft_order + 1;
    if (!input || !output || !settings || order < kFftMinOrder || order > kFftMaxOrder) return;
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    if (fft_forward(plan, input, output, fft_work) != kFftOk) return;
    Respond(output, 2, false, false, true, true);
    fft_inverse_inplace(plan, output, fft_work);
}

void OutputFilter::CrossoverPath(const ScratchRecord* work, float* low_band, float* spectrum_scratch, const float* input,
                                 float* band_output, int frame_count, int path_type) {
    low_band_output = low_band;
    if (work) AttachScratch(work);
    if (!input || !settings) return;
    if (path_type == 2) {
        ApplyInterleaved(input, band_output);
        return;
    }
    if (path_type == 3 && !settings->highpass_on) {
        InterleavedHighBand(input, band_output);
        return;
    }
    if (!spectrum_scratch || !low_band) return;
    if (!ForwardFftStereo(spectrum_scratch, fft_order, input)) return;
    ApplyToSpectrum(spectrum_scratch);
    if (!InverseFftStereo(spectrum_scratch, fft_order, low_band)) return;
    if (path_type != 3 || !band_output) return;
    const int n = 2 * std::clamp(frame_count, 0, fft_size);
    for (int i = 0; i < n; ++i) band_output[i] = input[i] - low_band[i];
}

void OutputFilter::UpdateCurve(float* /*bin_records*/) {}

void OutputFilter::ProcessFrame() {
    const int N = fft_size, c = overlap, d = N - 2 * c;
    const int pairs = N - c;
    if (!spectrum || !previous_overlap || !previous_tail || !scratch_pairs || !crossfade_window ||
        fft_order > built_order_ || d < 0) {
        // Nothing to filter with (a buffer the constructor did not get, no arena): the frame
        // passes through unfiltered, at the filter's latency; reported once.
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true))
            assert_log(false, "OutputFilter: a work buffer is missing; frames pass through unfiltered");
        if (!frame_in || !out_ring) return;
        int pos = ring_write;
        for (int i = 0; i < 2 * pairs && ring_length > 0; ++i) {
            if (pos < 0 || pos >= ring_length) pos = 0;
            out_ring[pos++] = frame_in[i];
        }
        ring_write = pos >= ring_length ? 0 : pos;
        return;
    }
    const float* in = frame_in;
    const float* w = crossfade_window;
    double sumL = 0.0, sumR = 0.0;
    for (int k = 0; k < c; ++k) {
        sumL += previous_overlap[2 * k];
        sumR += previous_overlap[2 * k + 1];
    }
    for (int k = 0; k < pairs; ++k) {
        sumL += in[2 * k];
        sumR += in[2 * k + 1];
    }
    mean_left = float(sumL / N);
    mean_right = float(sumR / N);
    float* frame = scratch_pairs;
    for (int k = 0; k < c; ++k) {
        frame[2 * k] = (previous_overlap[2 * k] - mean_left) * w[k];
        frame[2 * k + 1] = (previous_overlap[2 * k + 1] - mean_right) * w[k];
        const int src = 2 * (d + k), dst = 2 * (N - c + k);
        frame[dst] = (in[src] - mean_left) * (1.0f - w[k]);
        frame[dst + 1] = (in[src + 1] - mean_right) * (1.0f - w[k]);
        previous_overlap[2 * k] = in[src];
        previous_overlap[2 * k + 1] = in[src + 1];
    }
    for (int k = 0; k < d; ++k) {
        frame[2 * (c + k)] = in[2 * k] - mean_left;
        frame[2 * (c + k) + 1] = in[2 * k + 1] - mean_right;
    }
    ForwardFftStereo(spectrum, fft_order, frame);
    ApplyToSpectrum(spectrum);
    CrossfadeToRing(spectrum, previous_tail, 0);
}

void OutputFilter::UpsampleByFft(void* arena, const float* source, int sourceOrder, float* destination,
                                 int destinationOrder, int row) {
    AttachScratch(arena, fft_work);
    if (row < 0 || row >= rowCount || row >= 3 || !rowSpectrum || !source || !destination) return;
    if (sourceOrder < kFftMinOrder || sourceOrder > kFftMaxOrder || destinationOrder < kFftMinOrder ||
        destinationOrder > kFftMaxOrder)
        return;
    const int64_t sourceFloats = (int64_t(1) << sourceOrder) + 2;
    const int64_t destinationFloats = (int64_t(1) << destinationOrder) + 2;
    if (sourceFloats > rowFloats || destinationFloats > rowFloats) return;
    float* bins = rowSpectrum + int64_t(row) * rowFloats;
    fft_forward(fft_specs[sourceOrder - 1], source, bins, fft_work);
    const int from = (1 << sourceOrder) / 2 - 1;
    const int to = (1 << destinationOrder) / 2;
    if (to >= from) std::memset(bins + 2 * from, 0, sizeof(float) * size_t(2 * (to - from + 1)));
    row_cut_start[row] = from;
    row_cut_end[row] = to;
    fft_inverse(fft_specs[destinationOrder - 1], bins, destination, fft_work);
}
