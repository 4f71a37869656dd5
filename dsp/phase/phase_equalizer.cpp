#include "dsp/phase/phase_equalizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/peq_curve.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/vecmath.h"

namespace {

int32_t read_relaxed(const int32_t& v) { return std::atomic_ref<const int32_t>(v).load(std::memory_order_relaxed); }

}  // namespace

PhaseEqualizer::PhaseEqualizer(PhaseEqualizerSettings* s) : settings(s) {
    Audio::Reset();
    fir = std::make_unique<ImpulseFIR<14>>();  // null when memory is short (the allocator prints the message)
    SetFftOrder(12);
    latency = 0;
    sample_rate = 0.0f;
    Audio::Reset();
}

PhaseEqualizer::PhaseEqualizer(void* s, void** /*chainField*/) : PhaseEqualizer(static_cast<PhaseEqualizerSettings*>(s)) {}

PhaseEqualizer::~PhaseEqualizer() { fir.reset(); }

void PhaseEqualizer::Reset() { Audio::Reset(); }

void PhaseEqualizer::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                             uint8_t* toggle) {
    AttachScratch(scratch);
    if (!context || !settings || !fir || !channels) return;
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    const PhaseEqualizerSettings& s = *settings;
    const float quality = s.lookaheadQuality, slope = s.lookaheadSlope;
    if (sample_rate != key_rate || read_relaxed(s.peq.changeCounter) != key_counter ||
        read_relaxed(s.peq.intB) != key_word || key_size != kGrid || quality != key_quality || slope != key_slope) {
        if (sample_rate > 0.0f && fft_work && fft_specs[kOrder - 1]) Build();
    }
    fir->Process(scratch, context, channels, count, toggle, s.forceTraditional, quality);
}

void PhaseEqualizer::Build() {
    if (!settings || !fir) return;
    peq_data& curve = settings->peq;
    const float rate = sample_rate;
    const float q = settings->lookaheadQuality, sl = settings->lookaheadSlope;
    key_counter = read_relaxed(curve.changeCounter);
    key_word = read_relaxed(curve.intB);
    key_rate = rate;
    key_size = kGrid;
    key_quality = q;
    key_slope = sl;
    // Both chains' blocks share the record and its cache slot: the curve is always written out
    // (forced). A record that another thread is writing right now gives nothing; the key is then
    // left stale so that the next frame builds again.
    if (!peq_update_curve(&curve, kGrid, delay_curve, 0, kCurveSlot, true, rate)) key_rate = -1.0f;

    const FftSpec* plan = fft_specs[kOrder - 1];
    float* w = impulse_work;
    std::memset(w, 0, sizeof(float) * (kGrid + 2));
    w[kGrid / 2] = 1.0f;
    fft_forward_inplace(plan, w, fft_work);

    const float* c = delay_curve;
    // Phase anchor: the phase is 0 at the first bin of smallest delay.
    const float h = 1.2203853e-7f * rate;
    float anchor = 0.0f, running_min = c[0], sum = -h * c[0];
    for (int k = 1; k < kBins; ++k) {
        sum -= h * c[k];
        if (c[k] < running_min) {
            running_min = c[k];
            anchor = sum;
        }
    }
    // Rotation: bin k turned by e^(-j pi p_k); the phase's slope is the drawn delay.
    // The extremes start from bin 0: a curve that lies wholly above (or below) any fixed start
    // value still gets its own smallest and largest delay.
    float p = anchor, cmin = c[0], cmax = c[0];
    for (int k = 0; k < kBins; ++k) {
        cmin = std::min(cmin, c[k]);
        cmax = std::max(cmax, c[k]);
        p += h * c[k];
        const float theta = 3.1415927f * p;
        const float cs = std::cos(theta), sn = std::sin(theta);
        const float re = w[2 * k], im = w[2 * k + 1];
        w[2 * k] = cs * re + sn * im;
        w[2 * k + 1] = cs * im - sn * re;
    }
    fft_inverse_inplace(plan, w, fft_work);

    // Window, indices counted back from 16,383. The early end sits L samples before the shortest
    // delay's arrival; the far end a tail of K samples plus a quarter of the spread beyond the
    // longest. Only the spread carries the 1.25 margin: the shortest arrival itself always lies
    // inside the window, however long it is.
    const float per_ms = rate / 1000.0f;
    const float shortest = cmin * per_ms, spread = (cmax - cmin) * per_ms;
    const int o = int(8192.0f - shortest);
    const int t = int(8192.0f - shortest - 1.25f * spread);
    const int J = (o - t) / 4;
    const int K = J + 16;
    const int L = int(float(K) * q + 0.5f);
    const int E = t - K;
    const int o2 = o + L;
    const int n = int(float(L) * sl + 0.5f);
    lookahead = L;
    latency = L + 1;  // the shortest arrival leaves L + 1 samples late

    if (E >= 0) {  // the far end falls linearly to 1/U
        const int U = K / 2;
        const float step = 1.0f / float(std::max(U, 1));
        for (int j = 0; j < U; ++j) {
            const int i = kGrid - 1 - E - j;
            if (i >= 0 && i < kGrid) w[i] *= float(j + 1) * step;
        }
    }
    if (o2 <= kGrid - 1 && n >= 1) {  // the look-ahead rises from about 1/n to 1
        const float r = rcp_estimate(float(n));
        for (int j = 0; j < n; ++j) {
            const int i = kGrid - 1 - o2 + j;
            if (i >= 0 && i < kGrid) w[i] *= float(j + 1) * r;
        }
    }

    // Taps: tap i (weighting the input count - i samples back) = w[16,383 - A - i]. The segment is
    // reversed in place into tap order; LoadTaps keeps the early arrivals when the window is
    // longer than the FIR holds and clears the zero-delay tap.
    const int A = E > 0 ? E : 1;
    const int full = std::min(o2, kGrid - 1) - A;
    if (full > 0) {
        const int lo = kGrid - A - full, hi = kGrid - 1 - A;
        std::reverse(w + lo, w + hi + 1);
        fir->LoadTaps(w + lo, full);
    } else {
        fir->LoadTaps(nullptr, 0);
    }
    tap_count = std::min(std::max(full, 0), kMaxTaps);
}
