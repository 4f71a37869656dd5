// The final clipper's drive and pre-limiter.
#include "dsp/clipper/final_clipper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/common/chain_context.h"

namespace {

constexpr int kStride = 4224;  // floats per channel of the block buffers
constexpr int kMaxFrame = 4096;
constexpr float kReference = 32767.0f;
constexpr int kRingMask = PreLimiter::kPeakRing - 1;

// Lowers an accumulator shared with a reader that restarts it by exchange.
void atomic_min(std::atomic<float>& a, float v) {
    float current = a.load(std::memory_order_relaxed);
    while (v < current && !a.compare_exchange_weak(current, v, std::memory_order_relaxed)) {
    }
}

void atomic_max(std::atomic<float>& a, float v) {
    float current = a.load(std::memory_order_relaxed);
    while (v > current && !a.compare_exchange_weak(current, v, std::memory_order_relaxed)) {
    }
}

bool power_of_two(int n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

void PreLimiter::Configure(int lookahead_length, int step_length) {
    lookahead = lookahead_length;
    lookahead_copy = lookahead_length;
    step = step_length;
    inv_step = 1.0f / float(step);
    const int g = std::max(1, lookahead / step / 2);
    groups[0] = groups[1] = g;
    inv_groups[0] = inv_groups[1] = 1.0f / float(g);
    const int d = lookahead / 2;
    if (delay != d) {
        delay = d;
        delay_mask = d - 1;
        std::memset(line, 0, sizeof(line));
        std::memset(peaks, 0, sizeof(peaks));
        peak_index = 0;
        offset = 0.0f;
        increment = 0.0f;
        step_counter = -1;
        write_pos = 0;
    }
}

void PreLimiter::EvaluateStep() {
    // Peak of the step: the m values stored before the newest one.
    float hi = 0.0f, lo = 0.0f;
    for (int j = 1; j <= step; ++j) {
        const float v = line[(write_pos - j) & delay_mask];
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    }
    const float p = std::max({0.0f, hi * positive_scale, -lo * negative_scale});
    const int i = peak_index;
    const int G = groups[0];
    const float invG = inv_groups[0];
    float* P = peaks;
    P[i] = p;
    // Attack ramp: the entries before i are raised onto a line that reaches p at i.
    {
        float v = 0.0f, s = p * invG;
        float ceiling = kReference;
        const float ceilingStep = (p - kReference) * invG;
        for (int k = i - G + 1; k <= i - 1; ++k) {
            v += s;
            ceiling += ceilingStep;
            float& e = P[k & kRingMask];
            if (e <= v) {
                e = v;
            } else if (e < ceiling) {
                v = e;
                s = (p - e) / float(i - k);
            }
        }
    }
    // Release ramp: the entries after e = i - G are raised onto a line that falls from P[e].
    const int e = i - G;
    {
        const float pe = P[e & kRingMask];
        float v = 0.0f, s = pe * invG;
        float ceiling = kReference;
        const float ceilingStep = (pe - kReference) * invG;
        for (int k = G - 1; k >= 1; --k) {
            v += s;
            ceiling += ceilingStep;
            float& en = P[(e + k) & kRingMask];
            if (en <= v) {
                en = v;
            } else if (en < ceiling) {
                v = en;
                s = (pe - en) / float(k);
            }
        }
    }
    float C = std::max({P[(e + 1) & kRingMask], P[(e + 2) & kRingMask], 0.0f});
    if (G > 3) {
        const float cap = offset + kReference;
        for (int j = i - 1; j >= e + 3; --j) {
            const float entry = P[j & kRingMask];
            if (entry > C && C < cap) C = std::min(entry, cap);
        }
    }
    peak_index = (i + 1) & kRingMask;
    increment = (std::max(C - kReference, 0.0f) - offset) * inv_step;
}

float PreLimiter::LimitSample(float& gain, float value) {
    const float b = line[write_pos];
    line[write_pos] = value;
    if (++step_counter >= step) {
        step_counter = 0;
        EvaluateStep();
    }
    offset += increment;
    const float g = kReference / (offset + kReference);
    gain = g;
    write_pos = (write_pos + 1) & delay_mask;
    return difference ? (1.0f - g) * b : g * b;
}

FinalClipper::FinalClipper(void* s) : settings(static_cast<FinalClipperSettings*>(s)) {
    // A failed allocation prints its message (AlignedNew); the block then runs the gain path only.
    limiter = std::make_unique<PreLimiter>();
    for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 2; ++c) {
            minimum_gain[b][c].store(1.0f, std::memory_order_relaxed);
            peak[b][c].store(0.0f, std::memory_order_relaxed);
        }
    for (auto& row : peak_history)
        for (auto& v : row) v.store(0.0f, std::memory_order_relaxed);
    FinalClipper::Reset();
}

FinalClipper::~FinalClipper() {
    limiter.reset();
}

void FinalClipper::Reset() {
    Audio::Reset();
    active = 0;
    gain = 1.0f;
}

float FinalClipper::TakeMinimumGain(int bank, int channel) {
    if (bank < 0 || bank > 1 || channel < 0 || channel > 1) return 1.0f;
    return minimum_gain[bank][channel].exchange(1.0f, std::memory_order_relaxed);
}

float FinalClipper::TakePeak(int bank, int channel) {
    if (bank < 0 || bank > 1 || channel < 0 || channel > 1) return 0.0f;
    return peak[bank][channel].exchange(0.0f, std::memory_order_relaxed);
}

void FinalClipper::Meter(const float* y, int n, int channel) {
    float framePeak = 0.0f;
    for (int r = 0; r < n; ++r) {
        const float a = std::fabs(y[r]);
        framePeak = std::max(framePeak, a);
        std::atomic<float>& entry = peak_history[channel][history_index];
        if (a > entry.load(std::memory_order_relaxed)) entry.store(a, std::memory_order_relaxed);
        if (++history_step >= kHistoryStep) {
            history_step = 0;
            history_index = (history_index + 1) & (kHistory - 1);
            peak_history[0][history_index].store(0.0f, std::memory_order_relaxed);
            peak_history[1][history_index].store(0.0f, std::memory_order_relaxed);
        }
    }
    atomic_max(peak[0][channel], framePeak);
    atomic_max(peak[1][channel], framePeak);
}

// The limiter over one channel's frame of F samples (a power of two), in place: primed with the
// frame's last D samples and then its first D, so that the delay line holds the frame's start;
// the frame's own samples then come out in place, limited D samples ahead.
void FinalClipper::LimitChannel(float* x, int F, float h, float k, int channel, bool meters) {
    PreLimiter& lim = *limiter;
    // The limiter's own difference output stays off: the chain's snapshot forms the stage's
    // difference, once.
    lim.difference = 0;
    if (F >= 2048)
        lim.Configure(2048, 512);
    else
        lim.Configure(F, F / 4);
    const int D = lim.delay;
    const int E = 2 * D;
    const float invH = 1.0f / h;
    float g = 1.0f;
    for (int j = -E; j < 0; ++j) lim.LimitSample(g, x[(D + j) & (F - 1)] * invH);
    float H = 1.0f;
    for (int r = 0; r < F - D; ++r) {
        x[r] = lim.LimitSample(g, x[r + D] * invH) * k;
        H = std::min(H, g);
    }
    for (int r = F - D; r < F; ++r) x[r] = lim.LimitSample(g, 0.0f) * k;
    if (channel < 2) {
        atomic_min(minimum_gain[0][channel], H);
        atomic_min(minimum_gain[1][channel], H);
        if (meters) Meter(x, F, channel);
    }
}

void FinalClipper::Process(ChainContext* context, float* buffers, int channels, uint8_t& direction) {
    if (!context || !buffers || channels < 1 || !settings) return;
    sample_rate = context->sampleRate;
    if (context->fftOrder >= 1 && context->fftOrder <= 16) SetFftOrder(context->fftOrder);
    const FinalClipperSettings& s = *settings;
    const bool enabled = s.enabled != 0;
    const float d = s.drive;
    bool limiterPath;
    if (s.lowCpu && !bypass) {
        limiterPath = enabled;
        if (!enabled) active = 0;
    } else if (enabled && s.preLimit && !bypass) {
        limiterPath = true;
    } else {
        limiterPath = false;
        active = enabled ? 1 : 0;
    }
    const int F = context->frameSize;
    const int N = std::min(fft_size, kMaxFrame);
    // Without the limiter record, or on a frame the limiter cannot take, the stage applies its
    // drive only.
    if (limiterPath && (!limiter || !power_of_two(F) || F < 16 || F > kMaxFrame)) {
        limiterPath = false;
        active = 1;
    }
    const bool upward = direction == 0;
    direction = upward ? 1 : 0;
    gain = d;
    if (!limiterPath) {
        const float factor = unity_drive ? 1.0f : d;
        for (int i = 0; i < channels; ++i) {
            float* x = buffers + size_t(upward ? i : channels - 1 - i) * kStride;
            for (int r = 0; r < N; ++r) x[r] *= factor;
        }
        return;
    }
    active = 1;
    const float level = std::isfinite(s.preLimitLevel) ? std::max(s.preLimitLevel, 0.01f) : 1.0f;
    const float h = level / std::max(0.01f, d);
    const float k = unity_drive ? h : d * h;
    for (int i = 0; i < channels; ++i) {
        const int c = upward ? i : channels - 1 - i;
        LimitChannel(buffers + size_t(c) * kStride, F, h, k, c, meter_flag != 0);
    }
}
