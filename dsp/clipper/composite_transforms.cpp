// The stereo clipper's composite clip transforms at 4, 8 and 16 sub-samples per frame position:
// both channels to four times the rate, the composite formed by the block's multiplex, further
// oversampling of the composite, the clip, decimation, the composite back into the two
// channels and the low-pass back to the block rate. Half 1 uses the first buffer group and the
// positions [0, N/2), half 2 the second group and [N/2, N), so both halves can run at once.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dsp/clipper/composite_clips.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/clipper/phase_resample.h"
#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/rf_mask.h"
#include "dsp/clipper/slope_kernels.h"
#include "dsp/clipper/stereo_clipper.h"
#include "platform/aligned.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr size_t kOversampledFloats = 16 * size_t(Clip2Ch::kMaxFrame) + 16;
constexpr size_t kDecimateFloats = 16 * size_t(Clip2Ch::kMaxFrame) + 8;
constexpr size_t kBandWorkFloats = size_t(slope_lane_work_floats(16 * Clip2Ch::kMaxFrame + 64));
constexpr size_t kTwiddleRowFloats = phase_turn_row_floats(4 * Clip2Ch::kMaxFrame);
constexpr size_t kFrameTwiddleRowFloats = phase_turn_row_floats(Clip2Ch::kMaxFrame);
constexpr size_t kTwiddleFloats = 3 * kTwiddleRowFloats + 3 * kFrameTwiddleRowFloats;

const FftSpec* plan(int order) { return order >= kFftMinOrder && order <= kFftMaxOrder ? fft_specs[order - 1] : nullptr; }

}  // namespace

void Clip2Ch::AllocateComposite() {
    const size_t total = kOversampledFloats + size_t(kExcessRecord) + 2 * size_t(kOvershoot) +
                         2 * size_t(kTransferRows) + 2 * kDecimateFloats + 2 * kBandWorkFloats + kTwiddleFloats;
    composite_store_ = static_cast<float*>(aligned_alloc_or_report(int32_t(total * sizeof(float)), 64));
    if (composite_store_) {
        std::memset(composite_store_, 0, total * sizeof(float));
        float* p = composite_store_;
        oversampled = p, p += kOversampledFloats;
        excess_record = p, p += kExcessRecord;
        for (float*& o : rf_overshoot) o = p, p += kOvershoot;
        transfer_curve = p, p += 2 * kTransferRows;
        for (float*& d : decimate_bins) d = p, p += kDecimateFloats;
        for (float*& w : band_work) w = p, p += kBandWorkFloats;
        phase_twiddles = p;
    }
    phase_twiddle_n = 0;
    rf_store = mask ? mask->AnalysisStore() : nullptr;
    if (rf_store)
        for (int i = 0; i < 2; ++i)
            if (!rf_store->fft_work[i]) rf_store->fft_work[i] = rf_work[i];
}

void Clip2Ch::FreeComposite() {
    std::free(composite_store_);
    composite_store_ = nullptr;
    oversampled = excess_record = transfer_curve = phase_twiddles = nullptr;
    phase_twiddle_n = 0;
    rf_overshoot[0] = rf_overshoot[1] = decimate_bins[0] = decimate_bins[1] = band_work[0] = band_work[1] = nullptr;
}

void Clip2Ch::CompositeForm(int half, float* const pair[2], bool) {
    PrepareInput(half, pair, transform_buffers);
    if (composite) composite->CombineFrame(half, transform_buffers[0], transform_buffers[1], frame_n, false);
}

void Clip2Ch::CompositeBack(int half, bool spectra_out, float* const pair[2], bool keep_record, bool skip_output) {
    if (composite)
        composite->FramePost(half, transform_buffers[0], transform_buffers[1], frame_n, keep_record,
                             composite_settings.composite_post_value, skip_output);
    if (skip_output) return;
    // Base-rate bins are a whole frame's: halves always come back as time signals.
    PostProcess(half, transform_buffers, pair, spectra_out && half == 3);
}

void Clip2Ch::Oversample(int half, int f) {
    if (half == 3 && (f == 1 || f == 2) && OversampleByPhases(f)) return;
    if (f == 2) {
        InterpolateOutput(half, transform_buffers[0], oversampled);
        return;
    }
    const int N = frame_n;
    const int M = half == 3 ? 4 * N : 2 * N;
    const int from = half == 3 ? order + 2 : order + 1;
    const int group = half == 2 ? 1 : 0;
    float* bins = interpolate_bins[group];
    fft_forward(plan(from), transform_buffers[0] + (half == 2 ? 2 * N : 0), bins, nullptr);
    ClearBand(4 + group, bins, M + 2, M + 2, (M << f) + 1);
    fft_inverse(plan(from + f), bins, oversampled + (half == 2 ? (2 * N) << f : 0), nullptr);
}

void Clip2Ch::Decimate(int half, int f) {
    if (half == 3 && (f == 1 || f == 2) && DecimateByPhases(f)) return;
    const int N = frame_n;
    const int to = half == 3 ? order + 2 : order + 1;
    float* bins = decimate_bins[half == 2 ? 1 : 0];
    fft_forward(plan(to + f), oversampled + (half == 2 ? (2 * N) << f : 0), bins, nullptr);
    fft_inverse(plan(to), bins, transform_buffers[0] + (half == 2 ? 2 * N : 0), nullptr);
}

// The whole frame goes to four times the rate and back, and its composite to its sub-samples and
// back, by phases: transforms of the frame's or the composite's length in place of one two or
// four times as long (phase_resample.h).
namespace {

// ORLAVEX_CLIP_LONG_TRANSFORMS=1 in the environment keeps the longer transforms. Only the tests
// use it, to compare the program's sound by both routes; the program never sets it.
bool long_transforms_kept() {
    static const bool kept = [] {
        const char* v = std::getenv("ORLAVEX_CLIP_LONG_TRANSFORMS");
        return v != nullptr && v[0] != '\0' && v[0] != '0';
    }();
    return kept;
}

}  // namespace

PhaseResampler Clip2Ch::WholeFramePhases(int points) {
    PhaseResampler p;
    const int N = frame_n;
    if (long_transforms_kept() || !phase_twiddles || N < 8 || N > kMaxFrame || (points != N && points != 4 * N)) return p;
    const FftSpec* s = plan(points == N ? order : order + 2);
    if (!s) return p;
    if (phase_twiddle_n != N) {
        make_phase_turns(phase_twiddles, kTwiddleRowFloats, 4 * N);
        make_phase_turns(phase_twiddles + 3 * kTwiddleRowFloats, kFrameTwiddleRowFloats, N);
        phase_twiddle_n = N;
    }
    p.setup = s;
    p.n = points;
    p.turns = points == N ? phase_twiddles + 3 * kTwiddleRowFloats : phase_twiddles;
    p.row = points == N ? kFrameTwiddleRowFloats : kTwiddleRowFloats;
    return p;
}

namespace {

// The composite's phases work in the interpolation's bins (whose zero band is then forgotten)
// and the decimation's, which are free between the two.
void composite_work(Clip2Ch& e, PhaseResampler& p) {
    p.bins = e.interpolate_bins[0];
    p.turned = p.bins + p.n + 8;
    for (int r = 0; r < 3; ++r) p.phases[r] = e.decimate_bins[0] + size_t(r) * size_t(p.n + 8);
    e.zero_band[4][0] = e.zero_band[4][1] = -1;
}

}  // namespace

bool Clip2Ch::OversampleByPhases(int f) {
    PhaseResampler p = WholeFramePhases(4 * frame_n);
    if (!p.setup) return false;
    composite_work(*this, p);
    interpolate_by_phases(p, f, transform_buffers[0], oversampled);
    return true;
}

bool Clip2Ch::DecimateByPhases(int f) {
    PhaseResampler p = WholeFramePhases(4 * frame_n);
    if (!p.setup) return false;
    composite_work(*this, p);
    decimate_by_phases(p, f, oversampled, transform_buffers[0]);
    return true;
}

namespace {

bool usable(const Clip2Ch& e, int half, float* const pair[2], const float* T) {
    return e.frame_n >= 8 && half >= 1 && half <= 3 && pair && pair[0] && pair[1] && T && e.oversampled &&
           e.transform_buffers[0];
}

void positions(const Clip2Ch& e, int half, int& a, int& b) {
    a = half == 2 ? e.frame_n / 2 : 0;
    b = half == 1 ? e.frame_n / 2 : e.frame_n;
}

}  // namespace

void Clip2Ch::TransformFrame(int half, float* const pair[2], const float* T, bool keep_record, float x) {
    RecordStep(1, half, x);
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    composite_clip_plain(transform_buffers[0], T, a, b, 4, x);
    CompositeBack(half, false, pair, keep_record, false);
}

void Clip2Ch::TransformFrameScaled(int half, bool spectra_out, float* const pair[2], const float* T,
                                   bool keep_record, float x) {
    RecordStep(2, half, x);
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    Oversample(half, 2);
    composite_clip_plain(oversampled, T, a, b, 16, x);
    Decimate(half, 2);
    CompositeBack(half, spectra_out, pair, keep_record, false);
}

void Clip2Ch::TransformFrameShaped(int half, float* const pair[2], const float* T, int passes, bool keep_record,
                                   float x, float d, float w) {
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    composite_clip_by_rule(transform_buffers[0], excess_record, T, a, b, 4, x, shaped_pass != 0, passes, d, w);
    CompositeBack(half, false, pair, keep_record, false);
}

void Clip2Ch::TransformFrameWide(int half, bool spectra_out, float* const pair[2], const float* T, int passes,
                                 float x, float d, float w, bool keep_record, bool skip_output) {
    if (!usable(*this, half, pair, T)) return;
    int a, b;
    positions(*this, half, a, b);
    CompositeForm(half, pair, keep_record);
    Oversample(half, 1);
    composite_clip_by_rule(oversampled, excess_record, T, a, b, 8, x, shaped_pass != 0, passes, d, w);
    Decimate(half, 1);
    CompositeBack(half, spectra_out, pair, keep_record, skip_output);
}
