/*
 * A table of one angle per bin turns the phase of each spectrum bin, either directly on a frame
 * (PhaseRotation) or through a short FIR cut from the rotated unit impulse (PhaseRotationIIR).
 * UpdateResponse compares the settings with the key of the last build and rebuilds the table only
 * on a difference; ProcessSpectrum applies it. Both hold busy_ while they touch the table, since
 * two chain threads may share one object. PhaseRotationIIR borrows a PhaseRotation for its angles,
 * caches the taps under its own key and evens out the magnitude error of the shortened impulse
 * with one real gain per bin.
 */
#include "dsp/phase/phase_rotation.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/impulse_iir.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {
// Floats from one channel to the next. The transforms run in place, and a 4,096-point spectrum
// needs 4,098 floats.
constexpr int kRow = 4224;
}

PhaseRotation::PhaseRotation(void* s) : settings(static_cast<PhaseRotationSettings*>(s)) {
    key_rate = -1.0f;
    sample_rate = 0.0f;
    SetFftOrder(12);
    PhaseRotation::Reset();
    table_ready = 0;
    // The rate is still 0 here, so the first table is built for 44,100 Hz and order 12. The key
    // rate of -1 guarantees that this build takes place.
    UpdateResponse();
}

void PhaseRotation::Reset() { Audio::Reset(); }

void PhaseRotation::SetInputs(float rate, int size, float amount) {
    sample_rate = rate;
    // Finds the smallest order whose size holds the request, up to 16: 3,000 gives order 12.
    int order = 1;
    while ((1 << order) < size && order < 16) ++order;
    SetFftOrder(order);
    ownRotations = amount;
    UpdateResponse();
}

void PhaseRotation::UpdateResponse() {
    // The key stays untouched on this return, so a later call still sees the change and builds
    // then.
    if (busy_.test_and_set(std::memory_order_acquire)) return;  // a build or rotation is running
    const PhaseRotationSettings defaults;
    const PhaseRotationSettings& s = settings ? *settings : defaults;
    // With both values at least 1 and smoothness between 0 and 1, the divisor b - a + m in the
    // table cannot fall below b.
    const float a = std::max(s.startFreq, 1.0f), b = std::max(s.startSpeed, 1.0f), f = s.smoothness;
    const float g = settings ? s.rotations : ownRotations;
    const float r = sample_rate;
    const int n = fft_size;
    // Written as a negated equality so that a value that is not a number counts as a change.
    if (!(r == key_rate && n == key_size && a == key_start && b == key_speed && f == key_smooth && g == key_rotations)) {
        key_rate = r;
        key_size = n;
        key_start = a;
        key_speed = b;
        key_smooth = f;
        key_rotations = g;
        Build(r == 0.0f ? 44100.0f : r, n, a, b, f, g);
        PublishKey();
        // Set after the key is published, so a reader that sees the flag finds values at least as
        // new as this build.
        changed.store(1);
    }
    busy_.clear(std::memory_order_release);
}

// Fills angle and, where given, the cosine and sine tables, and returns the bins written. The last
// bin at half the rate is not among them.
int phase_rotation_table(const PhaseRotationKey& key, float* angle, float* cosOut, float* sinOut) {
    const int n = std::clamp(int(key.fftSize), 2, 65536);
    const float r = key.rate == 0.0f ? 44100.0f : key.rate;
    const float a = key.start, b = key.speed, f = key.smooth, g = key.rotations;
    const int half = n / 2;
    const int bins = std::min(half, PhaseRotation::kTable);
    // o works out to f: 0 follows the bin frequency at once, values near 1 lag far behind it.
    const float o = 1.0f - (1.0f - f);
    const float scale = 4096.0f / float(n);
    const bool wobble = n >= 2048;  // order 11 and above
    float m = a, s = 0.0f;
    for (int k = 0; k < bins; ++k) {
        const float nu = float(k) / float(half) * r * 0.5f;
        m = std::max(nu, a) * (1.0f - o) + m * o;  // the frequency smoothed across bins
        // t is the rotation in half turns: 0 at the start frequency, g when m lies b above it, and
        // towards 2g far beyond. With a = 100, b = 1,000 and g = 1, m = 1,100 gives t = 1, half a
        // turn.
        const float t = 2.0f * g - 2.0f * b / (b - a + m) * g;
        float w = 0.0f;
        if (wobble) {
            const float nu2 = std::max(nu - 200.0f, 0.0f);
            const float v = std::min(nu2 * 1.75f / 20000.0f, 1.0f);
            // The step is scaled by bin width, so the wobble follows frequency rather than
            // transform size: 2,048 points take half as many steps, each twice as large. Its depth
            // v is 0 up to 200 Hz and reaches 1 near 11,629 Hz.
            s += scale * 0.01f / (nu2 / 2000.0f + 0.2f);
            w = std::sin(6.2831855f * s) * v;
        }
        const float theta = 3.1415927f * (t + w);
        if (cosOut) cosOut[k] = std::cos(theta);
        if (sinOut) sinOut[k] = std::sin(theta);
        // The angle output is divided by scale and folded into -1 to 1, so 1.7 becomes -0.3. The
        // cosine and sine above use the undivided value.
        float folded = (t + w) / scale;
        // A folding of a value that is not finite would never end.
        if (!std::isfinite(folded)) folded = 0.0f;
        if (std::fabs(folded) > 64.0f) folded = std::remainder(folded, 2.0f);  // subtracting 2 may never end
        while (folded > 1.0f) folded -= 2.0f;
        while (folded < -1.0f) folded += 2.0f;
        angle[k] = folded;
    }
    return bins;
}

int phase_rotation_display_count(const PhaseRotationKey& key) {
    const int n = std::clamp(int(key.fftSize), 2, 65536);
    const float r = key.rate == 0.0f ? 44100.0f : key.rate;
    const float bins = 10000.0f / r * float(n);
    const int half = std::min(n / 2, PhaseRotation::kTable);
    if (!(bins > 0.0f)) return 0;  // a negative or not-a-number rate
    // The comparison comes before the conversion because a tiny rate gives a value too large for
    // an int. At 48,000 Hz and 4,096 points the result is 853.
    return bins >= float(half) ? half : int(bins);
}

void PhaseRotation::Build(float r, int n, float a, float b, float f, float g) {
    const PhaseRotationKey key{r, n, a, b, f, g};
    count = phase_rotation_table(key, angle, cos_table, sin_table);
    table_ready = 1;
    // The bin at 10 kHz, 928 for 44,100 Hz and 4,096 points. PhaseRotationIIR has it in its
    // rebuild key, which holds no rate of its own.
    limit_bin = std::min(n / 2, int(std::floor(10000.0f / r * float(n))));
}

void PhaseRotation::PublishKey() {
    constexpr auto o = std::memory_order_relaxed;
    shownRate.store(key_rate, o);
    shownFftSize.store(key_size, o);
    shownStart.store(key_start, o);
    shownSpeed.store(key_speed, o);
    shownSmooth.store(key_smooth, o);
    shownRotations.store(key_rotations, o);
}

// Each field is atomic by itself, but the six are not one snapshot: a call during PublishKey can
// return old and new values together.
PhaseRotationKey PhaseRotation::ShownKey() const {
    constexpr auto o = std::memory_order_relaxed;
    return PhaseRotationKey{shownRate.load(o),   shownFftSize.load(o), shownStart.load(o),
                            shownSpeed.load(o),  shownSmooth.load(o),  shownRotations.load(o)};
}

void PhaseRotation::ProcessSpectrum(const ScratchRecord* scratch, float* channels, int channelCount,
                                    uint8_t* toggle) {
    uint8_t local = 0;
    uint8_t& t = toggle ? *toggle : local;
    const bool down = t != 0;
    // The toggle flips before the checks below, so the alternation goes on even when a frame is
    // left as it is.
    t = down ? 0 : 1;
    AttachScratch(scratch);
    // The table holds the bins of order 12; a larger frame is left as it is.
    assert_log(fft_order <= kMaxOrder, "PhaseRotation::ProcessSpectrum: FFT order above 12, frame left unrotated");
    if (!channels || channelCount < 1 || fft_order < 1 || fft_order > kMaxOrder || !fft_work) return;
    const FftSpec* plan = fft_specs[fft_order - 1];
    if (!plan) return;
    // The other chain thread may be rebuilding the tables this instant (a bounded loop of sines).
    while (busy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
    const int bins = std::min(fft_size / 2, count);
    for (int i = 0; i < channelCount; ++i) {
        float* x = channels + size_t(down ? channelCount - 1 - i : i) * kRow;
        fft_forward_inplace(plan, x, fft_work);
        for (int k = 0; k < bins; ++k) {
            const float re = x[2 * k], im = x[2 * k + 1], c = cos_table[k], sn = sin_table[k];
            // Multiplies the bin by cos - j sin, which turns its phase back by theta and keeps its
            // magnitude: at a quarter turn (1, 0) becomes (0, -1).
            x[2 * k] = re * c + im * sn;
            x[2 * k + 1] = im * c - re * sn;
        }
        fft_inverse_inplace(plan, x, fft_work);
    }
    busy_.clear(std::memory_order_release);
}

// ---------------------------------------------------------------- PhaseRotationIIR

PhaseRotationIIR::PhaseRotationIIR(void* s) : settings(static_cast<PhaseRotationIIRSettings*>(s)) {
    impulse = std::make_unique<ImpulseIIR>();  // null when memory is short (the allocator prints the message)
    latency = 0;
    PhaseRotationIIR::Reset();
}

PhaseRotationIIR::~PhaseRotationIIR() { impulse.reset(); }

void PhaseRotationIIR::Reset() {
    Audio::Reset();
    key_start = key_speed = key_smooth = key_rotations = 0.0f;
    // Look-ahead and look-back are clamped to 0 or more, so -1 cannot match and the next frame
    // builds again.
    key_limit_bin = key_ahead = key_back = -1;
}

// This overload leaves the samples alone and only flips the toggle; the filtering is in the one
// that takes a PhaseRotation.
void PhaseRotationIIR::Process(ChainContext*, float*, int, uint8_t& toggle) { toggle ^= 1; }

bool PhaseRotationIIR::Build(const ScratchRecord* scratch, const ChainContext* context, PhaseRotation* rot,
                             uint8_t* toggle, int La, int Lb) {
    auto* pool = static_cast<ScratchPool*>(context->scratchPool);
    ScratchClaim claim(pool);
    float *h = nullptr, *d = nullptr;
    // A return here leaves the present taps and the key alone, so the next frame tries again.
    if (!claim.Take(h, d)) return false;
    const FftSpec* plan = fft_specs[11];
    if (!plan || !fft_work) return false;
    ++builds;
    impulse->pre_taps = La;
    impulse->post_taps = Lb;
    // The rotated unit impulse, at order 12 whatever the chain's order.
    const int chainOrder = rot->fft_order;
    std::fill(h, h + 4096 + 2, 0.0f);
    h[2048] = 1.0f;
    rot->SetFftOrder(12);
    rot->UpdateResponse();
    rot->ProcessSpectrum(scratch, h, 1, toggle);
    rot->SetFftOrder(chainOrder);
    rot->UpdateResponse();
    // Taps: from La samples before the centre to Lb after it, in the FIR's order.
    float* taps = impulse->taps;
    for (int i = 0; i < ImpulseIIR::kTaps; ++i) {
        // Taps run backwards in time: with La = 100 and Lb = 500, taps[0] is h[2548], taps[500]
        // the centre h[2048] and taps[600] is h[1948].
        const int k = 2048 + Lb - i;
        taps[i] = k >= 0 && k < 4096 ? h[k] : 0.0f;
    }
    latency = La;
    // Magnitude correction: the taps the FIR runs against a unit impulse, the magnitude sums taken
    // over 2G + 1 bins of a 4,096-point transform. (Measured on a copy tapered at both ends the
    // correction no longer fits the FIR: 0.9 dB off at 9.2 kHz with the default settings.)
    const int T = La + Lb;
    // h is free for reuse now that the taps are copied out. T is at most 4,094, so the T + 1 taps
    // fit the transform.
    float* c = h;
    std::fill(c, c + 4096 + 2, 0.0f);
    std::copy(taps, taps + T + 1, c);
    std::fill(d, d + 4096 + 2, 0.0f);
    d[0] = 1.0f;
    fft_forward_inplace(plan, c, fft_work);
    fft_forward_inplace(plan, d, fft_work);
    // For a 1,024-point chain G is 4, so bin j takes bins 4j - 4 to 4j + 4 of the fine spectrum.
    // At the ends both sums lose the same bins, which keeps the ratio fair.
    const int N = 1 << context->fftOrder, G = 4096 / N;
    for (int j = 0; j <= N / 2; ++j) {
        double sd = 0.0, sc = 0.0;
        for (int k = std::max(j * G - G, 0); k <= std::min(j * G + G, 2048); ++k) {
            sd += std::hypot(d[2 * k], d[2 * k + 1]);
            sc += std::hypot(c[2 * k], c[2 * k + 1]);
        }
        const double ratio = sc > 0.0 ? sd / sc : 2.0;
        correction[j] = float(std::clamp(ratio, 0.5, 2.0));
    }
    correction[0] = 1.0f;
    // Eases from the fixed 1 at bin 0 into the measured values: 1.6 becomes 1.3.
    correction[1] = 0.5f * (1.0f + correction[1]);
    return true;
}

int PhaseRotationIIR::LookAhead() const {
    return std::clamp(settings ? settings->lookAhead : PhaseRotationIIRSettings{}.lookAhead, 0, 2047);
}

void PhaseRotationIIR::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                               PhaseRotation* rot, uint8_t* toggle) {
    AttachScratch(scratch);
    if (!impulse || !context || !channels || !rot || count < 1) return;
    const int order = context->fftOrder;
    if (order < 1 || order > PhaseRotation::kMaxOrder || !fft_work) return;
    const PhaseRotationIIRSettings defaults;
    const PhaseRotationIIRSettings& s = settings ? *settings : defaults;
    const int La = LookAhead(), Lb = std::clamp(s.lookBack, 0, 2047);
    const int N = 1 << order;
    rot->sample_rate = context->sampleRate;
    if (rot->fft_order != order) rot->SetFftOrder(order);
    rot->UpdateResponse();
    if (rot->key_start != key_start || rot->key_speed != key_speed || rot->key_smooth != key_smooth ||
        rot->limit_bin != key_limit_bin || rot->key_rotations != key_rotations || N != key_n || La != key_ahead ||
        Lb != key_back) {
        if (!Build(scratch, context, rot, toggle, La, Lb)) return;
        // The key is stored only after a successful build, and read from rot after Build has
        // returned it to the chain's order.
        key_start = rot->key_start;
        key_speed = rot->key_speed;
        key_smooth = rot->key_smooth;
        key_limit_bin = rot->limit_bin;
        key_rotations = rot->key_rotations;
        key_n = N;
        key_ahead = La;
        key_back = Lb;
    }
    impulse->FilterFrame(context, channels, count, toggle);
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) return;
    uint8_t local = 0;
    uint8_t& t = toggle ? *toggle : local;
    const bool down = t != 0;
    t = down ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        float* x = channels + size_t(down ? count - 1 - i : i) * kRow;
        fft_forward_inplace(plan, x, fft_work);
        for (int k = 0; k < N / 2; ++k) {
            // The factors are real and positive, so they change the magnitude and keep the phase
            // the FIR produced.
            x[2 * k] *= correction[k];
            x[2 * k + 1] *= correction[k];
        }
        fft_inverse_inplace(plan, x, fft_work);
    }
}
