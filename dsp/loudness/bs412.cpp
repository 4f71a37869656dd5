/*
 * Holds the power of the output, averaged over sixty seconds, near a target. AddSample collects
 * output samples and hands each group of 256 to Step, which keeps running sums over rings.
 * ApplyPowerLimit combines those sums with the power of the current block into a slow gain, and
 * Process sets its bass, treble and wideband limiters from that gain. The gain is published to
 * Step, which divides it out again to know the level before limiting. Meter and chain run on
 * separate threads and exchange values through atomics; the chain only requests a reset, and the
 * next Step carries it out.
 */
#include "dsp/loudness/bs412.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <emmintrin.h>

#include "dsp/agc/agc.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor2.h"

namespace {

// Value of entry 0 of the history arrays; later entries are set when Process reaches them. Arrays
// 3, 5 and 7 collect minima, so they start at 100, above the values expected there.
constexpr float kHistoryInitial[BS412::kHistoryArrays] = {-1.0f, -1.0f, -1.0f, 100.0f, -1.0f,
                                                           100.0f, -1.0f, 100.0f, -1.0f, -1.0f};

// A NaN fails both comparisons and comes back unchanged, so callers must filter it first, as
// AddSample does.
inline float limit_sample(float x) { return x < -32768.0f ? -32768.0f : (x > 32767.0f ? 32767.0f : x); }
inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }
// 1 + (r - 1)(1 - r)^2: the slower speed of the second limiter of a pair.
inline float derived_speed(float r) { return 1.0f + (r - 1.0f) * (1.0f - r) * (1.0f - r); }

}  // namespace

// Six units of a level setting double the amplitude. Headroom acts on power: 1.9 gives h =
// sqrt(0.81) = 0.9, and 10 or more gives 0, which silences the derived targets. Must run again
// after a change to any setting it reads.
void bs412_derive(Bs412Settings& s) {
    const float h = std::sqrt(std::max(1.0f - 0.1f * s.headroom, 0.0f));
    const float push = std::exp2(s.power_push / 6.0f);
    s.target_amplitude = 5869.854f * std::exp2(s.target_level / 6.0f);
    s.gate_amplitude = s.target_amplitude * h;
    s.power_budget = s.gate_amplitude * push * (s.hot_compressor_on ? s.hot_extra_dynamics : 1.0f);
    // Process multiplies these two factors by power_budget, so dividing by push cancels the push
    // there: bass and treble targets do not rise with it. The headroom factor then counts twice,
    // 0.9 becoming 0.81.
    s.treble_factor = std::exp2(s.smart_deesser / 6.0f) / push * h;
    s.bass_factor = std::exp2(s.smart_debasser / 6.0f) / push * h;
}

BS412::BS412(Bs412Settings* record) : settings(record) {
    if (!settings) {
        own_settings_.reset(new (std::nothrow) Bs412Settings());
        settings = own_settings_.get();
    }
    // Everything both threads touch is allocated here, once, at its largest size. The memory comes
    // zeroed from the system and is touched only as it comes into use: the history's entries as the
    // history reaches them, the rings up to their present length.
    const size_t historyFloats = size_t(kHistoryArrays) * kHistoryLength;
    // One allocation holds both meter rings, the history and the block ring. The 64-bit rings come
    // first, so they keep their alignment.
    const size_t bytes = historyFloats * sizeof(float) + 2 * sizeof(int64_t) * kMeterRingCapacity +
                         sizeof(float) * kBlockRingCapacity;
    void* store = std::calloc(1, bytes);
    if (!store) {
        std::fprintf(stderr, "Memory allocation of size %d failed.\n", int(bytes));
    } else {
        char* p = static_cast<char*>(store);
        raw_ring_ = reinterpret_cast<int64_t*>(p);
        p += sizeof(int64_t) * kMeterRingCapacity;
        scaled_ring_ = reinterpret_cast<int64_t*>(p);
        p += sizeof(int64_t) * kMeterRingCapacity;
        history_store_ = reinterpret_cast<float*>(p);
        // Only the first entry is written, so the remaining pages of the history stay untouched.
        for (int a = 0; a < kHistoryArrays; ++a) {
            history[a] = history_store_ + size_t(a) * kHistoryLength;
            history[a][0] = kHistoryInitial[a];
        }
        p += historyFloats * sizeof(float);
        block_ring = reinterpret_cast<float*>(p);
        history_ready.store(1, std::memory_order_relaxed);
    }
    for (auto& l : limiters) {
        l = std::make_unique<Agc>();
        if (!l) continue;
        l->gate_level = 0.0f;
        l->channel_link = 1.0f;
        l->soft_knee = 0;
        l->extended_range = 1;
    }
    bass_filter = std::make_unique<OutputFilter>(0, false);
    weighting = std::make_unique<Emphasis<false, false>>(false, nullptr);
    compressor = std::make_unique<Compressor2>(settings ? settings->compressor : nullptr, 0, 64);
    inner = compressor.get();
    // ApplyPowerLimit and Process return at once while this is false, leaving the block as it is.
    // They rely on it instead of testing the parts one by one.
    usable_ = store && settings && bass_filter && weighting && compressor;
    for (const auto& l : limiters) usable_ = usable_ && l;
    // Raises the reset request, so the first Step sizes the rings before it uses them.
    Reset();
}

BS412::~BS412() {
    for (auto& l : limiters) l.reset();
    bass_filter.reset();
    weighting.reset();
    compressor.reset();
    // raw_ring_ is the start of the single allocation, so this also releases the scaled ring, the
    // history and the block ring. None of them may be freed separately.
    std::free(raw_ring_);
    own_settings_.reset();
}

void BS412::Reset() {
    Audio::Reset();
    ResetMeasurement();
    reference = 32768.0f;
    rise_velocity = 0.0f;
    spare_int = 0;
}

// Runs on the chain side and clears only what the chain owns. The applied gain is kept, so the
// sound does not jump on a reset.
void BS412::ResetMeasurement() {
    // The meter's part (sums, rings, position, step counter) is carried out by the meter itself
    // at its next step; until then the chain thread reads the measurement as empty.
    reset_request_.store(1, std::memory_order_release);
    window_levels[0] = window_levels[1] = window_levels[2] = window_levels[3] = 0.0f;
    window_levels[4] = window_levels[5] = window_levels[6] = window_levels[7] = 0.0f;
    weighted_level = weighted_output_level = predicted_level = 0.0f;
    // No real length equals -1, so the next ApplyPowerLimit sets the length anew. The stored block
    // powers are not cleared here.
    block_ring_length = -1;
    block_index = 0;
    // The block power stays: the next call takes it, so nothing the meter added is lost.
    smoothed_gain = smoothed_gain_copy = 1.0f;
    // ApplyPowerLimit compares these keys with the present rates. Without storing them here, one
    // rate change would cause a reset on each later call.
    settings_rate_key = settings ? settings->sample_rate.load(std::memory_order_relaxed) : 0.0f;
    block_rate_key = block_rate;
    spare_float = 1.0f;
    spare_int = 0;
    gain_ceiling = gain_envelope = drop_state = 1.0f;
}

void BS412::SetFftOrder(int order) {
    Audio::SetFftOrder(order);
    if (bass_filter) bass_filter->Configure(fft_order, 0, 8);
    if (weighting) weighting->SetFftOrder(fft_order);
}

namespace {
// The rings are plain memory written by the meter and read by the chain, so access goes through
// atomic_ref to avoid torn values. Relaxed order suffices for single entries but does not make a
// ring and its sum one consistent snapshot.
inline int64_t load(int64_t* a, int i) { return std::atomic_ref<int64_t>(a[i]).load(std::memory_order_relaxed); }
inline void store(int64_t* a, int i, int64_t v) { std::atomic_ref<int64_t>(a[i]).store(v, std::memory_order_relaxed); }
}  // namespace

// Called from Step only, so the meter thread alone changes ring length and position. Entries past
// n may hold old values; a later, longer ring comes through here again and clears them.
void BS412::MeterReset(int n) {
    ring_length_.store(n, std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        store(raw_ring_, i, 0);
        store(scaled_ring_, i, 0);
    }
    // The sums go with the rings: sums kept over zeroed rings would never drain.
    raw_sum_.store(0, std::memory_order_relaxed);
    for (auto& w : window_sums_) w.store(0, std::memory_order_relaxed);
    ring_position_.Move(0);
    steps_.store(0, std::memory_order_relaxed);
}

void BS412::AddSample(float l, float r) {
    // Anything that is not a finite number counts as silence; a left sample of 4e8 or more too.
    const float rr = std::isfinite(r) ? limit_sample(r) : 0.0f;
    const float ll = (std::isfinite(l) && std::fabs(l) < 4e8f) ? limit_sample(l) : 0.0f;
    // Power is that of the half sum plus half that of the half difference. Equal channels of 1000
    // give 1000000, opposite ones of 1000 give 500000. ApplyPowerLimit uses the same formula for
    // its block, and the two must stay alike to be comparable.
    const float m = (ll + rr) * 0.5f;
    const float s = (ll - rr) * 0.35355338f;
    sample_accumulator_ += m * m + s * s;
    step_peak_ = std::max(step_peak_, std::max(std::fabs(ll), std::fabs(rr)));
    if (++sample_counter_ >= 256) {
        sample_counter_ = 0;
        Step();
    }
}

// Closes one group of 256 samples. The accumulator is a sum, not a mean, so readers divide by
// sample counts.
void BS412::Step() {
    if (!raw_ring_) return;
    const float a = sample_accumulator_;
    sample_accumulator_ = 0.0f;
    const float g = applied_gain.load(std::memory_order_relaxed);
    // Undoes the gain to estimate the power before limiting: with g = 0.5, a sum of 1000000 is
    // stored as 4000000. The floor of 0.001 on the squared gain bounds the division when the gain
    // is below about 0.032.
    const int64_t t = int64_t(double(a) / double(std::max(g * g, 0.001f)));
    const float rate = std::min(settings->sample_rate.load(std::memory_order_relaxed), kMaxMeterRate);
    // Steps in sixty seconds, rounded by the added 128: at 48000 samples a second, 2880128 / 256 =
    // 11250.5 gives 11250.
    int n = int((60.0f * rate + 128.0f) * 0.00390625f);
    n = std::clamp(n, 1, kMeterRingCapacity);
    // The exchange stands first so that it always runs: a pending request is consumed even when
    // the length changes in the same step.
    if (reset_request_.exchange(0, std::memory_order_acq_rel) || n != ring_length_.load(std::memory_order_relaxed))
        MeterReset(n);
    const int pos = ring_position_.Peek();
    for (int k = 0; k < 8; ++k) {
        // Window k spans the latest n >> k steps, halving from 60 s to about 0.47 s; the entry
        // found here is the one leaving it. For k = 0 that is the slot at pos itself, so its old
        // value must be subtracted before the store below overwrites it.
        int i = (pos - (n >> k)) % n;
        if (i < 0) i += n;
        window_sums_[k].fetch_sub(load(scaled_ring_, i), std::memory_order_relaxed);
        store(scaled_ring_, pos, t);
        window_sums_[k].fetch_add(t, std::memory_order_relaxed);
    }
    // Whole numbers are stored and summed, so the subtraction later removes exactly what was added
    // and the sum does not drift as a float sum would.
    const int64_t raw = int64_t(a);
    raw_sum_.fetch_add(raw - load(raw_ring_, pos), std::memory_order_relaxed);
    store(raw_ring_, pos, raw);
    ring_position_.Move(pos + 1 >= n ? 0 : pos + 1);
    steps_.fetch_add(1, std::memory_order_release);
    // Adds up until ApplyPowerLimit takes the value with an exchange, so no step is lost or
    // counted twice even when blocks and steps do not line up.
    block_power.fetch_add(a, std::memory_order_relaxed);
    if (history[9] && history_ready.load(std::memory_order_relaxed)) {
        std::atomic_ref<float> h(history[9][history_index.load(std::memory_order_relaxed)]);
        const float peak = step_peak_ * 0.000030517578f;  // 2^-15
        if (peak > h.load(std::memory_order_relaxed)) h.store(peak, std::memory_order_relaxed);
    }
    step_peak_ = 0.0f;
}

// Root mean square over sixty seconds relative to reference_amplitude. The divisor is the full
// minute even while the ring is filling: thirty seconds of a steady signal after a reset read
// about 0.707 of its final level.
float BS412::MeasuredLevel(float reference_amplitude) const {
    if (!settings || reset_request_.load(std::memory_order_acquire) || steps_.load(std::memory_order_acquire) == 0)
        return 0.0f;
    const double rate = settings->sample_rate.load(std::memory_order_relaxed);
    const double raw = double(raw_sum_.load(std::memory_order_relaxed));
    if (rate <= 0.0 || reference_amplitude <= 0.0f) return 0.0f;
    return float(std::sqrt(std::max(raw, 0.0) / 60.0 / rate) / reference_amplitude);
}

// Finds how far the gain may go without the sixty-second power passing the target. It walks back
// from the newest block and asks how loud the rest of the window could be once only the blocks
// seen so far remain in it. The tightest answer counts. Ten rounds repeat this for targets rising
// to ref, and later rounds may pull the ceiling down faster. The caller must have stored the
// current block at index.
BS412::CeilingSearch BS412::SearchCeiling(const float* ring, int count, int index, int ay, double az, double C,
                                          double A60, float h, double ref, int s, float R, double ceiling,
                                          bool legacyMode, bool linearDownSpeeds) {
    CeilingSearch out;
    double e1 = (1.0 - 0.045 * h) * ref, e2 = (1.0 - 0.09 * h) * ref;
    double M = 1.0, QA = 1.0, QB = 1.0;
    for (int j = 0; j < 10; ++j) {
        double sumA = 0.0, sumB = 0.0;
        // The first round averages ten trials, t = 0 to 9, each starting with t * C of extra
        // power. Later rounds average only the two extremes, which is why scale is 0.1 and then
        // 0.5.
        const int trials = j == 0 ? 10 : 2;
        // Each step's bound is sqrt(max(y, 1)) / e with y = (e^2 A60 - X) / rem, and a trial keeps
        // the least. For e > 0 the bound does not decrease with y (every operation is rounded
        // correctly, so each is monotonic), so the least bound is the bound of the least y: the
        // same double, with one square root and division a trial instead of one a step. A y that
        // is not a number is passed over, as the running minimum of the bounds passes over its
        // bound. Both targets' y are made in the two lanes of one register.
        const bool least = e1 > 0.0 && e2 > 0.0;
        const __m128d E = _mm_set_pd(e2 * e2 * A60, e1 * e1 * A60);
        for (int ti = 0; ti < trials; ++ti) {
            const int t = j == 0 ? ti : (ti == 0 ? 0 : 9);
            double X = t * C + az, gA = 1.0, gB = 1.0;
            __m128d ymin = _mm_set1_pd(HUGE_VAL);
            int taken = 0;
            // Newest first: the current index down to 0, then count - 1 down past the index.
            const int parts[2][2] = {{index, 0}, {count - 1, index + 1}};
            for (const auto& part : parts) {
                int at = part[0];
                int left = part[0] - part[1] + 1;
                while (left > 0) {
                    // Steps grow with age to save time: with s = 10 the newest 1024 blocks are
                    // tested singly and the next ones in pairs. Limiting to left keeps the walk
                    // inside the ring.
                    const int chunk = std::min((taken >> s) + 1, left);
                    // Samples the window still has room for. If half the window has used three
                    // quarters of the power budget, y is 0.25 / 0.5 = half of e squared, and the
                    // bound is about 0.707.
                    const double rem = std::max(double(ay) * double(count - taken), 1.0);
                    if (least) {
                        // minpd keeps its second operand where the comparison fails: a y that is
                        // not a number leaves the minimum as it was.
                        ymin = _mm_min_pd(_mm_div_pd(_mm_sub_pd(E, _mm_set1_pd(X)), _mm_set1_pd(rem)), ymin);
                    } else {
                        gA = std::min(gA, std::sqrt(std::max((e1 * e1 * A60 - X) / rem, 1.0)) / e1);
                        gB = std::min(gB, std::sqrt(std::max((e2 * e2 * A60 - X) / rem, 1.0)) / e2);
                    }
                    // Added after the test, so the first bound rests only on the expected power of
                    // the current block and the trial's extra.
                    for (int c = 0; c < chunk; ++c) X += ring[at - c];
                    at -= chunk;
                    taken += chunk;
                    left -= chunk;
                }
            }
            if (least) {
                alignas(16) double y[2];
                _mm_store_pd(y, ymin);
                // An overspent budget makes y negative; the floor of 1 keeps the root real.
                // Starting from 1, the result can tighten the gain but never raise it above unity.
                gA = std::min(gA, std::sqrt(std::max(y[0], 1.0)) / e1);
                gB = std::min(gB, std::sqrt(std::max(y[1], 1.0)) / e2);
            }
            sumA += gA;
            sumB += gB;
        }
        const double scale = j == 0 ? 0.1 : 0.5;
        QA = std::clamp(sumA * scale, 0.01, 1.0);
        QB = std::clamp(sumB * scale, 0.01, 1.0);
        const double jj = double(j + 1);
        if (legacyMode) {
            out.legacy = true;
            // The ceiling falls by a limited share per call, from 3e-6 in the first round to 3e-4
            // in the tenth, unless the bound itself lies higher. It can rise back at once.
            M = std::min(M, std::max(QB, (1.0 - jj * jj * 3e-6) * ceiling));
        } else {
            double a = 1.0, Wt = jj * jj;
            // Before the last round the first bound is squared, hence stricter, and its permitted
            // fall is ten times larger. The last round leaves QA unsquared, and that value is the
            // one returned for the cap.
            if (j != 9) {
                a = 10.0;
                QA = QA * QA;
                Wt = 10.0 * jj * jj;
            }
            double Ut = jj * jj;
            if (linearDownSpeeds) {
                Wt = 10.0 * a * jj;
                Ut = 10.0 * jj;
            }
            M = std::min({M, std::max(QA, (1.0 - 3e-6 * R * Wt) * ceiling),
                          std::max(QB, (1.0 - 3e-6 * R * Ut) * ceiling)});
        }
        // Targets for the next round. With h = 1, e1 climbs from 0.955 to 1.0 of ref and e2 from
        // 0.91 to 1.0, both arriving at ref in the tenth round.
        e1 = (1.0 - 0.045 * h + 0.005 * h * jj) * ref;
        e2 = (1.0 - 0.09 * h + 0.01 * h * jj) * ref;
    }
    out.M = M;
    out.QA = QA;
    return out;
}

// Computes the gain for one block of interleaved stereo frames and applies it in place. It
// advances the block ring and the envelopes, so it must run once per block; a repeated call would
// count time twice.
void BS412::ApplyPowerLimit(const ChainContext* context, float* block) {
    // 1. Nothing measured yet: the block keeps its gain.
    if (!context || !block || !usable_ || ring_length_.load(std::memory_order_acquire) < 1) return;
    const Bs412Settings& st = *settings;
    // 2. Rates and order.
    block_rate = context->sampleRate;
    if (context->fftOrder >= 1 && context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    const float rate = st.sample_rate.load(std::memory_order_relaxed);
    if (rate != settings_rate_key || block_rate_key != block_rate) ResetMeasurement();
    if (rate <= 0.0f || block_rate <= 0.0f) return;
    const double ref = reference;
    const float h = st.headroom;
    const float g = applied_gain.load(std::memory_order_relaxed);
    // 3. Block ring.
    const int N = fft_size;
    // Only the frames that are new in a block advance time. An overlap as long as the block or
    // longer falls back to the full size.
    int hop = N - std::max(context->overlap, 0);
    if (hop < 1) hop = N;
    // Time scale of the per-block speeds: 1 at a hop of 2048 and 0.5 at 1024, so the rates below
    // do not depend on the block size.
    const float R = float(hop) * 0.00048828125f;
    // Blocks in sixty seconds: 48000 * 60 / 2048 = 1406.25 gives 1406.
    int count = std::clamp(int(block_rate * 60.0f / float(hop)), 1, kBlockRingCapacity);
    if (count != block_ring_length) {
        if (count > block_ring_capacity) {
            std::fill(block_ring, block_ring + count, 0.0f);
            block_ring_capacity = count;
        }
        block_ring_length = count;
        if (block_index >= count) block_index = 0;
    }
    // 4. Levels from the meter (empty while a reset waits for the meter).
    const bool pending = reset_request_.load(std::memory_order_acquire) != 0;
    const int n = pending ? 0 : ring_length_.load(std::memory_order_relaxed);
    double S[8];
    for (int k = 0; k < 8; ++k) S[k] = pending ? 0.0 : double(window_sums_[k].load(std::memory_order_relaxed));
    const int64_t raw = pending ? 0 : raw_sum_.load(std::memory_order_relaxed);
    // Levels before the gain, since the scaled ring has it divided out. Window 3 is averaged over
    // 60 / 8 = 7.5 s.
    for (int k = 0; k < 8; ++k)
        window_levels[k] = float(std::sqrt(std::max(S[k], 0.0) / (60.0 / double(1 << k)) / rate) / ref);
    const float out_level = float(std::sqrt(std::max(double(raw), 0.0) / 60.0 / rate) / ref);
    output_level.store(out_level, std::memory_order_relaxed);
    const float* w = st.window_weights;
    const float* lv = window_levels;
    const float m = std::max({std::max(w[2] * lv[2], w[3] * lv[3]), std::max(w[0] * lv[0], w[1] * lv[1]),
                              std::max({w[4] * lv[4], w[5] * lv[5], 0.0f}), std::max(w[6] * lv[6], w[7] * lv[7])});
    weighted_level = m;
    weighted_output_level = g * m;
    double Gd = 0.0;
    if (n >= 1)
        for (int k = 0; k < 8; ++k) {
            const double wg = double(w[k]) * g;
            // Mean power per step of the window, with weight and present gain applied. The largest
            // becomes G, the power assumed for coming steps in the prediction below.
            Gd = std::max(Gd, S[k] * double(1 << k) / n * wg * wg);
        }
    const int64_t G = std::max<int64_t>(int64_t(Gd), 0);
    // 5. Power of this block before its gain.
    double I = 0.0;
    for (int i = 0; i < N; ++i) {
        const float a = (block[2 * i] + block[2 * i + 1]) * 0.5f;
        const float b = (block[2 * i] - block[2 * i + 1]) * 0.35355338f;
        I += double(a * a + b * b);
    }
    // 6. What the meter measured since the last call.
    block_ring[block_index] = block_power.exchange(0.0f, std::memory_order_relaxed);
    // 7. Expected power of this block at the meter's rate.
    const int ay = int(double(hop) * rate / block_rate);
    // Safety factor on the expected power: 1.25 up to an output level of 0.96, growing to 2.0 at
    // the target.
    const float f = clampf((out_level - 0.96f) * 25.0f, 0.0f, 1.0f);
    double Ws = double(N);
    if (context->chainWindows && context->chainWindows->window_sum > 0.0f) Ws = context->chainWindows->window_sum;
    const double P = (0.75 * f + 1.25) * I / Ws;
    const double az = double(ay) * P;
    // 8. Search over the last 60 s of block powers.
    const double K0 = smoothed_gain;
    const double C = double(count) * (K0 * ref) * (K0 * ref);
    const double A60 = double(count) * ay;
    const double E2 = (1.0 - 0.09 * h) * ref;
    const CeilingSearch found = SearchCeiling(block_ring, count, block_index, ay, az, C, A60, h, ref,
                                              std::max(fft_order, 7) - 2, R, gain_ceiling, st.legacy_mode,
                                              st.test_linear_down_speeds);
    const double M = found.M, QA = found.QA;
    const bool legacy = found.legacy;
    gain_ceiling = float(M);
    last_qa = float(QA);
    // 9. Cube-root cap from this block's power.
    const double B = (1.0 - double(raw) * (1.0 / 60.0) / (double(rate) * ref * ref)) * rate;
    const double Ip = B < 1.6666666e-11 ? I / (ref * ref * 1e-9) : I / (ref * ref * 60.0 * B);
    const double x = std::sqrt(std::max(std::min(double(N) * (K0 * ref) * (K0 * ref) / (I + 1.0), Ip), 0.0));
    const double cube = std::cbrt(std::min(x, 1.0));
    // 10. Distance of this block below the target.
    const double D = std::max(0.0, (E2 - std::sqrt(P) * (legacy ? 1.0 : g)) / E2);
    // 11. Smoothed gain.
    double K = K0 + (0.999 * D + 0.001) * (1.0 - K0) * 0.02;
    K = std::min(K, M);
    smoothed_gain = smoothed_gain_copy = float(K);
    // Moved only after the search, which needs the index of the current block.
    block_index = (block_index + 1) % count;
    // 12. Cap.
    const double capBase = std::max(std::min(QA, M), cube);
    const double cap = capBase * capBase * capBase;
    // 13. Rise drive and predicted level.
    double W = legacy ? 1.0 : (D <= 0.74 ? 2.0 * D + 0.02 : 1.5);
    double V = 0.0;
    if (n >= 1) {
        // The position names the slot to be overwritten next, which is the oldest step. The loop
        // replaces the k oldest steps by k steps of G and keeps the highest sum met on the way, so
        // a peak in the coming minute is seen before it happens.
        const int pos = ring_position_.Peek();
        double best = double(raw), oldest = 0.0;
        for (int k = 1; k <= n; ++k) {
            int i = pos + k - 1;
            if (i >= n) i -= n;
            oldest += double(load(raw_ring_, i));
            best = std::max(best, double(raw) - oldest + double(k) * double(G));
        }
        V = std::sqrt(std::max(best, 0.0) / 60.0 / rate) / ref;
    }
    predicted_level = float(V);
    double Over = 0.0;
    if (!legacy) {
        const double y = V <= 1.0 ? std::min(1.0 - V, 1.0) : 0.0;
        double z;
        if (st.test_linear_rise_speed) {
            z = 1.5 * y;
        } else {
            const double y2 = y * y, y3 = y2 * y;
            // Grows steeply with distance below the target: at y = 0.1 the sum gives about 0.214,
            // where the linear form gives 0.15.
            z = 1.5 * (y + 3 * y2 + 9 * y3 + 27 * y2 * y2 + 81 * y3 * y2 + 243 * y3 * y3);
        }
        W = st.extra_pw_multiplier * (st.test_combine_multiplier_methods ? std::min(z, W) : z);
        Over = V > 1.0 ? (double(m) * g - 1.0) * R * 4e-4 : 0.0;
    }
    // 14. Headroom.
    if (h > 0.0f) {
        const double y2 = 1.0 - 0.1 * h - V;
        // Fades the rise out as the prediction nears 1 - 0.1 * h. With h = 2 and V = 0.7 the
        // factor is 0.5; from V = 0.8 on, the gain no longer rises.
        W *= std::clamp(10.0 * y2 / h, 0.0, 1.0);
        if (st.test_forced_drop_on_high_output_levels) {
            double z2 = R * 0.004 * y2;
            z2 *= z2 < 0.0 ? st.drop_down_multiplier : st.drop_up_multiplier;
            drop_state = float(std::clamp(drop_state + z2, 0.0, 1.0));
        }
    }
    // 15. Rise.
    W *= R;
    const double v = rise_velocity;
    // The base lies between 1.0005 at rest and 1.0002 at full velocity, so a long rise slows
    // itself down.
    const double rise = std::pow(1.0005 - 0.0003 * v * v, W);
    const double S0 = gain_envelope;
    const double Y = std::max(std::min(rise * S0, cap), 0.001);
    // The envelope falls by at most 0.2% per 2048 frames while Y may drop at once. A single loud
    // block thus dips the gain briefly, and the next can return close to the old level.
    double S1 = std::max((1.0 - 0.002 * R) * S0, Y);
    const double v1 = v + 0.00125 * W;
    // 16. Envelope and rise velocity.
    if (legacy) {
        rise_velocity = float(std::clamp(16.0 * (S1 - S0) + v1, 0.0, 1.0));
        gain_envelope = float(S1);
    } else {
        // Over can be negative although V is above 1, because it uses the measured level; only a
        // real excess may pull the envelope down.
        if (Over > 0.0) S1 = std::min(S1, S0 - Over);
        rise_velocity = float(std::clamp(16.0 * (S1 - S0) + v1, 0.0, 1.0));
        if (st.test_rise_faster_if_deep && g < Y)
            S1 += W * (out_level < 0.9f ? 1.0 : std::max(10.0 * (1.0 - out_level), 0.0)) * 0.00046875 * (1.0 - g);
        const double mix = st.drop_mix_strength;
        // Both states take the blend. With a mix of 0, drop_state is set to S1 and the forced drop
        // has no effect.
        gain_envelope = drop_state = float(S1 * (1.0 - mix) + mix * drop_state);
    }
    // 17. The gain.
    const float Yf = float(Y);
    // Step reads this value to undo the gain, so it must be the factor used on the block below.
    applied_gain.store(Yf, std::memory_order_relaxed);
    for (int i = 0; i < 2 * N; ++i) block[i] *= Yf;
}

// Runs the limiter stages in place on F interleaved frames, using the gains the latest
// ApplyPowerLimit left behind. Bass and treble stages and the compressor borrow pool buffers and
// are skipped when the pool has none.
void BS412::Process(const ScratchRecord* scratch, float* spectrum, const ChainContext* context, float* work,
                    float* block, Emphasis<false, false>* first, Emphasis<false, false>* second) {
    (void)work;
    if (!context || !block || !usable_) return;
    const Bs412Settings& st = *settings;
    const int F = context->frameSize;
    if (F < 1 || F > Agc::kOverlapLineFrames) return;
    ScratchPool* pool = static_cast<ScratchPool*>(context->scratchPool);
    // 1. Input gain and framing.
    const float T2 = std::exp2(0.16666667f * st.target_level);
    float A = st.input_amplification;
    if (st.amplification_autoadjust) A *= st.peak_factor * T2;
    block_rate = context->sampleRate;
    if (context->fftOrder >= 1 && context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    sample_rate = block_rate;
    bass_filter->sample_rate = block_rate;
    weighting->sample_rate = block_rate;
    // 2. Limiter speeds.
    for (int i = 0; i < 6; ++i) {
        Agc* l = limiters[i].get();
        l->rise_speed = st.upspeed;
        l->fall_speed = st.downspeed;
        l->peak_allowance[0] = st.remove_remaining_peaks_above;
        if (i == 0 || i == 1 || i == 4 || i == 5) l->peak_allowance[1] = st.remove_remaining_peaks_above;
        l->mpx_power_cap = 1;
    }
    // 4. Input gain.
    for (int i = 0; i < 2 * F; ++i) block[i] *= 2.0f * A;
    const float g = applied_gain.load(std::memory_order_relaxed);
    const float out_level = output_level.load(std::memory_order_relaxed);
    // 5. Drop shape.
    const float DS = std::max(std::pow(smoothed_gain, 2.0f * st.drop_power) -
                                  0.02f * clampf((out_level - 0.95f) * 20.0f, 0.0f, 1.0f),
                              0.0001f);
    // 6. Hot Compressor.
    if (st.hot_compressor_on && compressor) {
        ScratchClaim claim(pool);
        float* ch = nullptr;
        if (claim.Take(ch)) {
            // Dividing by target and gain before the compressor and multiplying afterwards keeps
            // its working point independent of both.
            const float j = T2 * g;
            const float inv = j > 0.0f ? 1.0f / j : 1.0f;
            for (int i = 0; i < F; ++i) {
                // The compressor takes separate channels; the right one starts at 4224 in the same
                // buffer.
                ch[i] = block[2 * i] * inv;
                ch[4224 + i] = block[2 * i + 1] * inv;
            }
            uint8_t flag = 0;
            compressor->Process(scratch, const_cast<ChainContext*>(context), ch, 2, &flag);
            for (int i = 0; i < F; ++i) {
                block[2 * i] = ch[i] * j;
                block[2 * i + 1] = ch[4224 + i] * j;
            }
        }
    }
    // 7. History, four entries a second.
    {
        // Uses the wideband limiter's gain from the previous block, as that limiter runs last.
        // Gains of 0.005 and above count as 1 before g is applied.
        const float u = std::min(limiters[0]->combined_gain[0], 0.005f) * 200.0f * g;
        int idx = history_index.load(std::memory_order_relaxed);
        if (history_clock >= 0.0f) {
            history_fold_min(3, idx, u);
            history_fold_max(4, idx, u);
        }
        history_clock += float(F - std::max(context->overlap, 0));
        if (history_clock >= 0.25f * block_rate) {
            // Subtracting instead of zeroing carries the remainder over, so entries keep to four a
            // second on average. At 48000 with a hop of 2048, the sixth block reaches 12288 and
            // leaves 288.
            history_clock -= 0.25f * block_rate;
            idx = idx + 1 >= kHistoryLength ? 0 : idx + 1;
            history_store(0, idx, DS);
            history_store(1, idx, std::max(out_level, 1e-11f));
            history_store(2, idx, g);
            history_store(3, idx, u);
            history_store(4, idx, u);
            // Minimum arrays restart at 100 and maximum arrays at 0, so the first value folded in
            // replaces them.
            history_store(5, idx, 100.0f);
            history_store(6, idx, 0.0f);
            history_store(7, idx, 100.0f);
            history_store(8, idx, 0.0f);
            history_store(9, idx, 0.0f);
            history_index.store(idx, std::memory_order_relaxed);
            if (history_filled.load(std::memory_order_relaxed) < kHistoryLength)
                history_filled.fetch_add(1, std::memory_order_relaxed);
        }
        history_fold_min(0, idx, DS);
        history_fold_max(1, idx, out_level);
        history_fold_min(2, idx, g);
        history_fold_min(3, idx, u);
        history_fold_max(4, idx, u);
    }
    const int idx = history_index.load(std::memory_order_relaxed);
    // 8. Targets.
    branch_bytes[0] = branch_bytes[1] = 1;
    Agc* L1 = limiters[0].get();
    // DS is smoothed_gain to the power of twice drop_power: 0.9 with drop_power 1 gives 0.81, less
    // up to 0.02 near the target level.
    const float T = DS * 3.012f * st.power_budget;
    L1->rise_speed = st.upspeed;
    L1->fall_speed = std::max(st.downspeed, 0.0f);
    L1->target_level[0] = L1->target_level[1] = T;
    for (int i : {4, 5}) {
        Agc* l = limiters[i].get();
        l->target_level[0] = l->target_level[1] = T * st.bass_factor;
        // The speed is drawn towards 1: 1.5 becomes 1 + 0.5 cubed = 1.125.
        l->rise_speed = derived_speed(st.upspeed);
        l->fall_speed = derived_speed(std::max(st.downspeed, 0.0f));
    }
    // Stays 1 when the bass stage is skipped, so the gate level below is then unscaled.
    float o = 1.0f;
    // 9 - 11. Bass limiting; without the three buffers it is left out for this block.
    {
        ScratchClaim claim(pool);
        float *d = nullptr, *c = nullptr, *H = nullptr;
        if (claim.Take(d, c, H)) {
            OutputFilterSettings* fs = bass_filter->settings;
            fs->lowpass_end = 300.0f;
            fs->lowpass_start = 0.0f;
            if (st.no_itu1770_for_bass) {
                bass_filter->CrossoverPath(scratch, d, spectrum, block, H, F, 3);
            } else {
                weighting->ProcessBlock(scratch, context, spectrum, block, H, nullptr);
            }
            agc_process(limiters[4].get(), scratch, context, block, block, d, 0.0f, F, 0);
            agc_process(limiters[5].get(), scratch, context, H, block, c, 0.0f, F, 0);
            const float k = st.debasser_pump;
            float q = 1.0f;
            for (int i = 0; i < 2 * F; ++i) {
                // A quiet c would make the ratio meaningless, so samples of magnitude 1 or less
                // keep the last q, which starts at 1 in each block.
                if (std::fabs(c[i]) > 1.0f) q = std::fabs(d[i]) / std::fabs(c[i]);
                const float b = std::min(q, 1.0f);
                // k blends two ways of reducing. With a sample of 1000, H = 400 and b = 0.5, k = 0
                // scales only the part outside H and gives 700, while k = 1 scales everything and
                // gives 500.
                block[i] = ((block[i] - H[i]) * b + H[i]) * (1.0f - k) + block[i] * k * b;
                // One value from the middle of the block stands for it in the history and in the
                // gate level.
                if (i == F) {
                    history_fold_min(7, idx, q);
                    history_fold_max(8, idx, q);
                    o = q;
                }
            }
            o = o * o;
        }
    }
    // 12. Treble branch.
    if (treble_switch && first) {
        ScratchClaim claim(pool);
        float *w = nullptr, *b = nullptr, *a = nullptr, *v = nullptr, *u = nullptr;
        if (claim.Take(w, b, a, v, u)) {
            Agc* L2 = limiters[1].get();
            L2->rise_speed = st.upspeed;
            L2->fall_speed = st.downspeed;
            // Must equal the wideband target, so that the treble pair judges the signal as the
            // last limiter would leave it.
            L2->target_level[0] = L2->target_level[1] = L1->target_level[0];
            agc_process(L2, scratch, context, block, block, w, 0.0f, F, 0);
            for (int i : {2, 3}) {
                Agc* l = limiters[i].get();
                l->target_level[0] = l->target_level[1] = st.treble_factor * L1->target_level[0] * 0.5f;
                l->rise_speed = derived_speed(L1->rise_speed);
                l->fall_speed = derived_speed(L1->fall_speed);
            }
            first->ProcessBlock(scratch, context, spectrum, w, v, nullptr);
            agc_process(limiters[2].get(), scratch, context, w, w, b, 0.0f, F, 0);
            agc_process(limiters[3].get(), scratch, context, v, w, a, 0.0f, F, 0);
            // Filters the block itself, whereas the call above filtered the limited copy w, which
            // serves only to find mm.
            first->ProcessBlock(scratch, context, spectrum, block, u, nullptr);
            float mm = 1.0f;
            for (int i = 0; i < 2 * F; ++i) {
                if (std::fabs(b[i]) > 1.0f) mm = std::fabs(a[i]) / std::fabs(b[i]);
                // Moves the block towards its filtered form u: mm = 0 leaves it alone, mm = 1
                // replaces it by u.
                block[i] += (u[i] - block[i]) * mm;
            }
            history_fold_min(5, idx, mm);
            history_fold_max(6, idx, mm);
        }
    }
    // 13. The wideband limiter.
    L1->ceiling_hold = st.switch_byte;
    // The squared bass ratio lowers the gate when bass was reduced: q = 0.8 gives 0.64 of the
    // normal level.
    L1->gate_level = 3.012f * st.gate_amplitude * o;
    agc_process(L1, scratch, context, block, block, block, 0.0f, F, 0);
    if (treble_switch && second) second->ProcessBlock(scratch, context, spectrum, block, block, nullptr);
    // Set after the folds above, with release order, so a reader that acquires the flag sees this
    // block's history values.
    history_changed[kHistoryPower].store(1, std::memory_order_release);
    history_changed[kHistoryPeak].store(1, std::memory_order_release);
}
