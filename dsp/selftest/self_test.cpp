/*
 * Sends a repeating sequence of test signals and, on the receiving end, recognises each one,
 * measures it and reports the result. GenerateBlock walks a step table per stream: marker, step
 * tone, pause, test signal. Process runs Analyse for peak and spectrum, then Detect, which waits
 * for marker, tone and silence in that order before BeginStep opens a measurement; Measure then
 * evaluates each block until the step's duration is over. Neither side reads the other's progress,
 * so the step number k travels only as the frequency of its tone, k x 1,500 Hz.
 */
#include "dsp/selftest/self_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "dsp/common/chain_context.h"
#include "dsp/common/context_windows.h"
#include "dsp/selftest/self_test_settings.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Ascending order matters: MarkerTest checks the gaps between neighbouring tones from low to high.
// Each tone is sent at amplitude 4,096, so the five together peak at no more than 20,480 of
// 32,768.
constexpr float kMarkerTones[5] = {1234.0f, 2098.0f, 3333.0f, 4208.0f, 5319.0f};

// Indexed by the measure code, which is also the step number and the step tone's multiple of 1,500
// Hz. Code 2 titles the signal of action code 17, code 11 that of 26.
const char* const kStepNames[SelfTest::kNamedSteps] = {
    "OFF",
    "CLEARRESULTS",
    "Sweep -18 dB",
    "Sweep -12 dB",
    "Sweep -6 dB",
    "Sweep 0 dB",
    "Left sweep",
    "Right sweep",
    "Square wave sweep -18 dB",
    "Square wave sweep 0 dB",
    "Sine wave - FFT noise measurement ca. 5000 Hz",
    "Sine wave - FFT noise measurement ca. 5000 Hz",
    "EXPORTRESULTS",
};

const char kRule[] = "-------------------------------------------------------------------------------";  // 79

// Phases are in cycles: advance, then lose whole cycles.
inline double advance(double p, double increment) {
    // A loop, since one increment can exceed a cycle: the sweep's top of 60,000 Hz at a rate of
    // 48,000 adds 1.25 per frame.
    p += increment;
    while (p >= 1.0) p -= 1.0;
    return p;
}

// F frames of a sine of amplitude a on phase p (cycles), advancing by inc before every frame;
// the sine follows the phase by a rotation anchored on the block's first phase.
void sine_block(double& p, double inc, int F, double a, float* out0, float* out1) {
    // (re, im) turns by the fixed angle of one increment per frame, which replaces a sine call.
    // Rounding errors build up only within a block, because the next one starts again from p.
    double re = std::cos(kTwoPi * p), im = std::sin(kTwoPi * p);
    const double cr = std::cos(kTwoPi * inc), ci = std::sin(kTwoPi * inc);
    for (int i = 0; i < F; ++i) {
        const double r = re * cr - im * ci;
        im = re * ci + im * cr;
        re = r;
        const float v = float(a * im);
        out0[i] = v;
        if (out1) out1[i] = v;
    }
    // The phase moves by F increments at once, untouched by the loop's rounding, and keeps only
    // the fraction: 0.9 + 1,024 x 0.03125 = 32.9 becomes 0.9.
    const double q = p + double(F) * inc;
    p = q - std::floor(q);
}

// A swept square wave whose edges are sine-shaped over 5 % of the period.
inline float square_with_sine_edges(double p, double a) {
    // Ten times the phase makes the edge a quarter sine: at p = 0.025 the argument is 0.25 cycle
    // and the sine 1, so the edge meets the flat top without a jump. The edges around 0.5 and 1
    // join in the same way.
    if (p < 0.025) return float(a * std::sin(10.0 * kTwoPi * p));
    if (p > 0.475 && p < 0.525) return float(a * std::sin(10.0 * kTwoPi * (0.5 - p)));
    if (p > 0.975) return float(a * std::sin(10.0 * kTwoPi * (p - 1.0)));
    return float(p < 0.5 ? a : -a);
}

// Appends printf output to a fixed buffer, never past its end.
struct Text {
    char* data;
    int size;
    int used = 0;
    Text(char* d, int s) : data(d), size(s) { data[0] = '\0'; }
    template <class... A>
    void Add(const char* format, A... args) {
        if (used >= size - 1) return;
        const int n = std::snprintf(data + used, size_t(size - used), format, args...);
        // snprintf returns the untruncated length, so used is clamped: with size 512 and used 500,
        // a 20-character item leaves used at 511 and later calls add nothing.
        if (n > 0) used = used + n < size - 1 ? used + n : size - 1;
    }
};

}  // namespace

SelfTest::SelfTest(const SelfTestSettings* s) : settings(s) {
    tzset();  // the time zone is read here, not on the chain thread's first stamp
    test_block = static_cast<float*>(aligned_alloc_or_report(int32_t(2 * kPlaneFloats * sizeof(float)), 64));
    if (test_block) std::memset(test_block, 0, 2 * kPlaneFloats * sizeof(float));
    writer.reset(new (std::nothrow) SelfTestReportWriter(s));
    if (writer) writer->Start(0);
    Reset();
    // Replaces the idle state that Reset leaves, so the first GenerateBlock call can send the
    // marker of step 1 instead of returning false.
    for (int k = 0; k < kStreams; ++k) {
        step[k] = 1;
        action[k] = 0;
    }
}

SelfTest::~SelfTest() {
    writer.reset();
    aligned_free(test_block);
    test_block = nullptr;
}

void SelfTest::Reset() {
    Audio::Reset();
    // Each row holds its action count, then that many action codes: 13 is the marker, 1 to 12 are
    // step tones, 14 and 15 pauses, 17 to 26 test signals. Step 2 reads 13, 2, 14, 17, 15: marker,
    // 3,000 Hz, pause, first sweep, pause.
    std::memset(steps, 0, sizeof steps);
    steps[0][0] = 1;  // step 0: silence
    steps[1][0] = 3;
    steps[1][1] = 13;
    steps[1][2] = 1;
    steps[1][3] = 14;
    for (int k = 2; k <= 11; ++k) {
        const int32_t codes[6] = {5, 13, k, 14, 15 + k, 15};
        std::memcpy(steps[k], codes, sizeof codes);
    }
    steps[12][0] = 3;
    steps[12][1] = 13;
    steps[12][2] = 12;
    steps[12][3] = 14;
    // steps[13]: count 0, the end of the sequence.
    for (int k = 0; k < kActionCodes; ++k) durations[k] = 0.0f;
    // Seconds per action code. Codes 16 and 27 stay 0, and Measure relies on it: steps 1 and 12
    // look up code + 15 and so end in the block that begins them. One pass adds up to 272.5 s,
    // plus the rounding of each action up to whole blocks.
    for (int k = 1; k <= 13; ++k) durations[k] = 1.0f;
    durations[14] = 0.5f;
    durations[15] = 0.25f;
    for (int k = 17; k <= 22; ++k) durations[k] = 20.0f;
    for (int k = 23; k <= 26; ++k) durations[k] = 30.0f;
    for (int s = 0; s < kStreams; ++s) {
        step[s] = 0;
        action[s] = -1;
        elapsed[s] = 0.0f;
    }
    measuring = false;
    measure_time = 0.0f;
    measure_code = 0;
    measured = false;
    report_name[0] = '\0';
    if (writer) writer->StartReport("");  // no report: the held text and the path are let go
}

// ---- sending side -------------------------------------------------------------------------------

bool SelfTest::GenerateBlock(int s, int F, int B, int m, float rate, int channels) {
    if (s < 0 || s >= kStreams || F < 0 || F > kPlaneFloats || !test_block) return false;
    if (channels < 1 || channels > kChannels) {
        refused.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const double R = rate >= 1.0f ? double(rate) : 1.0;
    float* out0 = test_block;
    float* out1 = channels > 1 ? test_block + kPlaneFloats : nullptr;
    // An idle stream spends this one call on moving to step 1; the next call sends the marker. The
    // last step also ends in the idle state, so the sequence repeats with one unfilled block in
    // between.
    if (action[s] < 0) {
        step[s] = 1;
        action[s] = 0;
        return false;
    }
    const int32_t type = settings ? settings->test_type.load(std::memory_order_relaxed) : 0;
    double& p = phase[s];
    // Glitch mode bypasses the step table: step, action and elapsed stand still and only the phase
    // runs on, which keeps the tone continuous across blocks.
    if (type != 0) {
        sine_block(p, 1875.0 / R, F, 4096.0, out0, out1);
        return true;
    }
    if (step[s] < 0 || step[s] >= kSteps || action[s] >= steps[step[s]][0]) {  // not reachable from the tables
        step[s] = 0;
        action[s] = -1;
        return false;
    }
    const int k = steps[step[s]][1 + action[s]];
    const float T = durations[k];
    double t = elapsed[s];
    if (k >= 1 && k <= 12) {
        sine_block(p, k * 1500.0 / R, F, 4096.0, out0, out1);
    } else if (k == 13) {
        // Each tone's sine follows its phase by a rotation per frame, anchored on the phase at
        // the block's start (the same values as the sine of every new phase, to double rounding).
        double* mp = marker_phases[s];
        double re[5], im[5], cr[5], ci[5], inc[5];
        for (int o = 0; o < 5; ++o) {
            inc[o] = double(kMarkerTones[o]) / R;
            re[o] = std::cos(kTwoPi * mp[o]);
            im[o] = std::sin(kTwoPi * mp[o]);
            cr[o] = std::cos(kTwoPi * inc[o]);
            ci[o] = std::sin(kTwoPi * inc[o]);
        }
        for (int i = 0; i < F; ++i) {
            double sum = 0.0;
            for (int o = 0; o < 5; ++o) {
                const double r = re[o] * cr[o] - im[o] * ci[o];
                im[o] = re[o] * ci[o] + im[o] * cr[o];
                re[o] = r;
                sum += im[o];
            }
            const float v = float(4096.0 * sum);
            out0[i] = v;
            if (out1) out1[i] = v;
        }
        for (int o = 0; o < 5; ++o) {
            double q = mp[o] + double(F) * inc[o];
            mp[o] = q - std::floor(q);
        }
    } else if (k >= 17 && k <= 22) {
        // Codes 17 to 20 double the amplitude: 4,096, 8,192, 16,384, 32,768. Codes 21 and 22 would
        // come out higher and are capped to full scale; 21 then mutes the second channel and 22
        // the first.
        double a = 4096.0 * std::ldexp(1.0, k - 17);
        if (a > 28672.0) a = 32768.0;
        const double a0 = k == 22 ? 0.0 : a;
        const double a1 = k == 21 ? 0.0 : a;
        const double rate_t = 0.9975000023841858 / double(T);
        const auto increment = [&](double at) {
            // The frequency in Hz is exp(11.0021 x u^0.4), with u going from 0.0025 to 1 over T
            // seconds: about 2.7 Hz at the start and 60,000 Hz at the end.
            return std::exp(11.002099841204238 * std::pow(rate_t * at + 0.0024999999441206455, 0.4)) / R;
        };
        // The increment is exact every kStride frames and linear in between: the frequency
        // moves by far less than a millionth of itself from the curve.
        constexpr int kStride = 16;
        double from = increment(t), to = from;
        for (int i = 0; i < F; ++i) {
            const int j = i % kStride;
            if (j == 0) {
                from = to;
                to = increment(t + double(i + std::min(kStride, F - i)) / R);
            }
            // The last group may be shorter. With F = 100 it starts at frame 96 and its end value
            // belongs to frame 100, so j must be divided by 4, not 16, to keep the slope right.
            const int span = std::min(kStride, F - (i - j));
            p = advance(p, from + (to - from) * double(j) / double(span));
            const double v = std::sin(kTwoPi * p);
            out0[i] = float(a0 * v);
            if (out1) out1[i] = float(a1 * v);
        }
    } else if (k == 23 || k == 24) {
        const double a = k == 23 ? 4096.0 : 32768.0;
        const double rate_t = 0.995 / double(T);
        for (int i = 0; i < F; ++i) {
            // Here the curve is exp(8.9872 x sqrt(u)), with u from 0.005 to 1: about 1.9 Hz at the
            // start and 8,000 Hz after T seconds. t is a local copy that moves per frame; the
            // stream's own clock moves once per block.
            p = advance(p, std::exp(8.987196820661973 * std::sqrt(rate_t * t + 0.005)) / R);
            const float v = square_with_sine_edges(p, a);
            out0[i] = v;
            if (out1) out1[i] = v;
            t += 1.0 / R;
        }
    } else if (k == 25 || k == 26) {
        const int order = m < 1 ? 1 : (m > 16 ? 16 : m);
        const float M = float(1 << order);
        // M cancels out, leaving K = B x 5,000 / R, rounded and then made even. With B = M = 4,096
        // at 48,000 Hz, 426.67 rounds to 427 and drops to 426, about 4,992 Hz. K whole cycles in M
        // frames put the tone exactly on a bin of an M-point transform.
        int32_t K = int32_t(float(B) * M * (5000.0f / (float(R) * M)) + 0.5f);
        K &= ~int32_t(1);
        sine_block(p, double(K) / double(M), F, 32768.0, out0, out1);
    } else {
        for (int i = 0; i < F; ++i) {
            out0[i] = 0.0f;
            if (out1) out1[i] = 0.0f;
        }
    }
    // Time is compared once per block, after the signal is written, so an action runs on to the
    // first block end past T and signals change only between blocks. The phase then restarts at 0,
    // while the marker phases carry over.
    elapsed[s] += float(F) / float(R);
    if (elapsed[s] > T) {
        phase[s] = 0.0;
        elapsed[s] = 0.0f;
        action[s] += 1;
        if (action[s] >= steps[step[s]][0]) {
            // The end of a sending step: the report text so far goes to its file (off this thread).
            if (writer) writer->RequestFlush();
            action[s] = 0;
            step[s] += 1;
            if (step[s] >= kSteps || steps[step[s]][0] == 0) {
                step[s] = 0;
                action[s] = -1;
            }
        }
    }
    return true;
}

// ---- measuring side -----------------------------------------------------------------------------

// Any worker may call it, unserialised: it only leaves word for the next Process.
void SelfTest::Idle() {
    idle_seen.store(1, std::memory_order_relaxed);
    active.store(0, std::memory_order_relaxed);
}

void SelfTest::Analyse(int c, const float* x, int N, int n, const float* window, bool weighted) {
    float* a = analysis[c];
    float pk = 0.0f;
    for (int i = 0; i < N; ++i) {
        const float v = x[i];
        // The window touches only the transform's input; the peak below is taken from the raw
        // sample, so it stays on the sample scale.
        a[i] = weighted && window ? v * window[i] : v;
        const float m = std::fabs(v);
        if (m > pk) pk = m;
    }
    peak[c] = pk;
    float* X = spectrum[c];
    if (fft_forward(fft_plan_of_order(n), a, X, fft_work) != kFftOk) std::memset(X, 0, size_t(N + 2) * sizeof(float));
    float* mag = magnitude[c];
    const int half = N / 2;
    mag[0] = (X[0] * X[1]) * (X[0] * X[1]);
    float before = X[0] * X[0] + X[1] * X[1];
    float here = half > 1 ? X[2] * X[2] + X[3] * X[3] : 0.0f;
    int best = -1;
    float top = 0.0f;
    for (int i = 1; i <= half - 2; ++i) {
        const float after = X[2 * i + 2] * X[2 * i + 2] + X[2 * i + 3] * X[2 * i + 3];
        // Each magnitude joins a bin with both neighbours, so a tone that lies between bins or is
        // widened by the window loses less of its level. before and here carry the older two
        // powers along, which saves computing them again.
        const float v = std::sqrt(before + here + after);
        mag[i] = v;
        if (v > top) {
            top = v;
            best = i;
        }
        before = here;
        here = after;
    }
    const float W = 0.5f * sample_rate / float(half);
    // Without any energy best stays -1: the level is 0 and the frequency -W, which names no step.
    max_magnitude[c] = best >= 0 ? top : 0.0f;
    frequency[c] = float(best) * W;
    if (half >= 1) mag[half - 1] = 0.0f;
}

// A marker has every tone's bin above half the strongest magnitude and the bins more than 3 away
// from a tone below a quarter of it. At 48,000 Hz and N = 4,096 the first two tones fall on bins
// 105 and 179, so 109 to 175 must be quiet. Silence fails because 0 is not above 0, and so does a
// rate too low to hold all five tones.
bool SelfTest::MarkerTest(int c, int N, float R) const {
    const float m = max_magnitude[c];
    const float* mag = magnitude[c];
    const int half = N / 2;
    const double rate = R >= 1.0f ? double(R) : 1.0;
    int from = 0;
    for (float tone : kMarkerTones) {
        const int b = int(double(tone) * N / rate + 0.5);
        if (b < 0 || b >= half) return false;
        if (!(mag[b] > 0.5f * m)) return false;
        for (int i = from; i <= b - 4; ++i)
            if (!(mag[i] < 0.25f * m)) return false;
        from = b + 4;
    }
    for (int i = from; i <= half - 1; ++i)
        if (!(mag[i] < 0.25f * m)) return false;
    return true;
}

void SelfTest::BeginStep(int k) {
    // A step tone that names no step of the sequence (19,350 Hz or more, or none) is ignored.
    if (k < 1 || k > 12) return;
    measuring = true;
    measure_time = 0.0f;
    measure_code = k;
    // Several blocks and both channels may report the same step. The title and a new column header
    // come only when the code changes, while the measuring time restarts with each report.
    if (k != last_code) {
        last_code = k;
        header_written = false;
        char text[kTextSize];
        std::snprintf(text, sizeof text, "\nStep %d: %s\n", k, kStepNames[k]);
        Emit(text);
    }
}

void SelfTest::Detect(int c, float dt, float W) {
    const float level = max_magnitude[c];
    const float pk = peak[c];
    if (MarkerTest(c, int(fft_size), sample_rate)) {
        // The first marker block only stores its level, since the stored one is 0 after any other
        // block; nine more in a row, each within 10 % of the one before, arm the tone search.
        // Further marker blocks arm it again, so its 1.5 s count from the last of them. A
        // measurement still open ends here.
        if (std::fabs(level - marker_level[c]) < 0.1f * level) {
            marker_count[c] += 1;
            marker_level[c] = level;
            if (marker_count[c] > 8) {
                tone_armed[c] = true;
                tone_count[c] = 0;
                tone_timer[c] = 1.5f;
                reference_level[c] = marker_level[c];
                measuring = false;
                return;
            }
        } else {
            marker_count[c] = 0;
            marker_level[c] = level;
        }
    } else {
        marker_count[c] = 0;
        marker_level[c] = 0.0f;
        if (tone_armed[c]) {
            // The step tone must match the marker's level within 10 % and stay within one bin of
            // the previous block's frequency, nine blocks in a row. The levels compare because
            // every marker tone and the step tone are sent at 4,096. A miss clears the count and
            // the peak sum, but the timer runs on.
            if (std::fabs(level - reference_level[c]) < 0.1f * level &&
                std::fabs(tone_frequency[c] - frequency[c]) < 2.0f * W) {
                tone_count[c] += 1;
                tone_peak_sum[c] += pk;
            } else {
                tone_count[c] = 0;
                tone_peak_sum[c] = 0.0f;
            }
            tone_frequency[c] = frequency[c];
            tone_timer[c] -= dt;
            if (tone_timer[c] < 0.0f) tone_armed[c] = false;
        } else if (quiet_armed[c]) {
            if (level < 0.25f * quiet_reference[c]) {
                quiet_count[c] += 1;
                if (quiet_count[c] > 3) {
                    // tone_frequency stands still once the tone is accepted, so it still names the
                    // step after four quiet blocks. Units of 300 Hz tolerate an error of about 150
                    // Hz: 2,996 Hz gives int(9.99 + 0.5) = 10 and step 2, while 3,300 Hz gives 11
                    // and is dropped.
                    const int s = int(0.0033333334f * tone_frequency[c] + 0.5f);
                    if (s % 5 == 0) BeginStep(s / 5);
                }
            }
            quiet_timer[c] -= dt;
            if (quiet_timer[c] < 0.0f) quiet_armed[c] = false;
        }
    }
    if (tone_count[c] > 8) {
        // Dividing by the count turns the sum into a mean peak, which Measure takes as 100 % for
        // the relative level. The 1.5 s have to cover the rest of the tone as well as the start of
        // the pause.
        tone_peak_sum[c] /= float(tone_count[c]);
        tone_armed[c] = false;
        tone_count[c] = 0;
        quiet_armed[c] = true;
        quiet_count[c] = 0;
        quiet_timer[c] = 1.5f;
        quiet_reference[c] = reference_level[c];
    }
}

void SelfTest::Process(void*, const ChainContext* ring, const ChainContext* x, const ChainContext* y, int channels,
                       const float* planes) {
    // measuring is a plain bool that belongs to this side, so Idle does not touch it; its flag is
    // taken and lowered here, before the block is judged.
    if (idle_seen.exchange(0, std::memory_order_relaxed)) measuring = false;
    if (channels < 1 || channels > kChannels || !ring || !planes) {
        // The measuring state holds two channels.
        refused.fetch_add(1, std::memory_order_relaxed);
        measuring = false;
        active.store(0, std::memory_order_relaxed);
        return;
    }
    const int n = ring->fftOrder;
    // Order 14 means N = 16,384: the N + 2 spectrum floats and N / 2 = 8,192 magnitudes fit their
    // arrays of 25,088 and 12,544.
    if (n < 1 || n > 14) {
        measuring = false;
        active.store(0, std::memory_order_relaxed);
        return;
    }
    active.store(1, std::memory_order_relaxed);
    measured_blocks.fetch_add(1, std::memory_order_relaxed);
    const ChainContext* framing = x ? x : (y ? y : ring);
    const int N = 1 << n;
    SetFftOrder(n);
    sample_rate = ring->sampleRate;
    const float R = sample_rate >= 1.0f ? sample_rate : 1.0f;
    const float dt = float(ring->hop > 0 ? ring->hop : 0) / R;
    const float W = 0.5f * sample_rate / float(N / 2);
    // A window of another length than the transform cannot be applied; Analyse then gets null and
    // leaves the samples unweighted.
    const float* window = framing->frameSize == N ? context_window(framing) : nullptr;
    fft_work = nullptr;  // the transforms need no work buffer; no arena is used

    if (settings && settings->test_type.load(std::memory_order_relaxed) != 0) {
        measuring = true;
        measure_code = 10;
    }
    // The steady tones of codes 10 and 11 go unweighted, because a window would widen their peak
    // towards the edge of the few bins Measure leaves out. The choice is made before Detect, so it
    // follows a new step one block later.
    const bool weighted = !(measuring && (measure_code == 10 || measure_code == 11));
    for (int c = 0; c < channels; ++c) Analyse(c, planes + size_t(c) * kPlaneFloats, N, n, window, weighted);
    for (int c = 0; c < channels; ++c) Detect(c, dt, W);
    if (measuring) Measure(channels, N, R, dt);
}

void SelfTest::AddLine(const char* header, const char* values) {
    if (!header_written) {
        header_written = true;
        char text[3 * kTextSize];
        std::snprintf(text, sizeof text, "\n%s\n%s\n", header, kRule);
        Emit(text);
    }
    char text[kTextSize + 2];
    std::snprintf(text, sizeof text, "%s\n", values);
    Emit(text);
}

void SelfTest::Emit(const char* text) {
    if (writer) writer->Text(text, int(std::strlen(text)));
}

void SelfTest::LocalTime(struct tm* out) const {
    const time_t now = clock ? clock() : time(nullptr);
    if (!localtime_r(&now, out)) std::memset(out, 0, sizeof *out);
}

void SelfTest::StartReport() {
    struct tm t;
    LocalTime(&t);
    std::snprintf(report_name, sizeof report_name, "SelfTest_%04d-%02d-%02d_%02d-%02d.txt", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    // The writer has to start the report before the title is emitted, since starting drops the
    // text it holds.
    if (writer) writer->StartReport(report_name);
    char text[kTextSize];
    std::snprintf(text, sizeof text,
                  "Varnok Orlavex 10.11 Automatic Self Test %04d/%02d/%02d %02d:%02d\n"
                  "================================================================\n",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
    Emit(text);
}

void SelfTest::Measure(int channels, int N, float R, float dt) {
    // The loudest channel decides, so a sweep sent on one side only still counts as present. The
    // small floors on P and D keep the percentages finite in silence.
    float J = 0.0f, L = 0.0f, P = 0.000001f;
    for (int c = 0; c < channels; ++c) {
        J = std::fmax(J, reference_level[c]);
        L = std::fmax(L, max_magnitude[c]);
        P = std::fmax(P, tone_peak_sum[c]);
    }
    float D[kChannels];
    for (int c = 0; c < channels; ++c) D[c] = std::fmax(max_magnitude[c], 0.000001f);
    const int half = N / 2;
    const int code = measure_code;
    // Root of the summed squares of the magnitudes from bin first up, leaving out lo to hi - 1. A
    // lo at or below first makes the first loop empty.
    const auto sum_outside = [&](int c, int first, int lo, int hi) {
        float sum = 0.0f;
        const float* mag = magnitude[c];
        for (int i = first; i < lo && i < half; ++i) sum += mag[i] * mag[i];
        for (int i = hi < 0 ? 0 : hi; i < half; ++i) sum += mag[i] * mag[i];
        return std::sqrt(sum);
    };
    char header[kTextSize], values[kTextSize];
    Text h(header, sizeof header), v(values, sizeof values);
    if (code == 1) {
        StartReport();
    } else if (code >= 2 && code <= 9) {
        // measured latches: rows begin once the level reaches a quarter of the marker's and go on
        // through quieter blocks until the duration runs out.
        if (L >= 0.25f * J) measured = true;
        for (int c = 0; c < channels; ++c) {
            const int b = int(frequency[c] * float(N) / R);
            // The band left out reaches 30 % to either side, but at least 16 bins. For b = 256 it
            // is 179 to 331, so the second harmonic at 512 counts as distortion; for b = 20 it is
            // 4 to 35.
            const int lo = std::min(int(0.7f * float(b)), b - 16);
            const int hi = std::min(std::max(int(1.3f * float(b)), b + 16), half);
            residual[c] = sum_outside(c, 0, lo, hi);
        }
        if (measured) {
            // The column of the marker's level compares with the larger reference (never 0).
            const float Jr = std::fmax(J, 0.000001f);
            // Header and value are added in pairs of equal width, 9 characters for Freq and 10 for
            // Peak, so that the columns line up; a change to one needs the same change to the
            // other.
            h.Add("TT");
            v.Add("%2d", code);
            for (int c = 0; c < channels; ++c) h.Add("   Freq %d", c + 1), v.Add("%9.1f", double(frequency[c]));
            for (int c = 0; c < channels; ++c) h.Add("    Peak %d", c + 1), v.Add("%10.2f", double(peak[c]));
            for (int c = 0; c < channels; ++c)
                h.Add("     REL %d", c + 1), v.Add("%9.2f%%", double(100.0f * peak[c] / P));
            for (int c = 0; c < channels; ++c)
                h.Add("  HarmDis %d", c + 1), v.Add("%10.3f%%", double(100.0f * residual[c] / D[c]));
            for (int c = 0; c < channels; ++c)
                h.Add(" FrqFFTLv %d", c + 1), v.Add("%10.2f%%", double(max_magnitude[c] * (100.0f / Jr)));
            AddLine(header, values);
        }
    } else if (code == 10 || code == 11) {
        if (L >= 0.25f * J) measured = true;
        for (int c = 0; c < channels; ++c) {
            const int b = int(frequency[c] * float(N) / R);
            // Only bins b - 3 to b + 2 are left out, 423 to 428 for a peak at 426. Starting at bin
            // 3 keeps a constant offset out of the sum.
            residual[c] = sum_outside(c, 3, b - 3, std::min(b + 3, half));
        }
        if (measured) {
            if (!settings || settings->test_type.load(std::memory_order_relaxed) == 0) {
                h.Add("TT");
                v.Add("%2d", code);
                for (int c = 0; c < channels; ++c) h.Add("   Freq %d", c + 1), v.Add("%9.1f", double(frequency[c]));
                for (int c = 0; c < channels; ++c)
                    h.Add("  HARMDIS %d", c + 1), v.Add("%10.6f%%", double(100.0f * residual[c] / D[c]));
                for (int c = 0; c < channels; ++c) h.Add("    Peak %d", c + 1), v.Add("%10.2f", double(peak[c]));
                for (int c = 0; c < channels; ++c)
                    h.Add("     Rel %d", c + 1), v.Add("%9.2f%%", double(100.0f * peak[c] / P));
                AddLine(header, values);
            } else {
                Glitch(channels);
            }
        }
    } else if (code == 12) {
        Emit("Self-test finished.\n");
        if (report_name[0] && writer) writer->Flush();
    }
    measure_time += dt;
    // Code + 15 is the action code of the step's signal: 2 looks up 17 and gets 20 s. In glitch
    // mode Process sets measuring again for the next block, so the end reached here does not stop
    // it.
    if (measure_time >= durations[measure_code + 15]) {
        measuring = false;
        measured = false;
    }
}

void SelfTest::Glitch(int channels) {
    // Glitch mode does not pass through step 1, which opens the report in the sequence, so the
    // first measured block opens it here, disturbed or not.
    if (!report_name[0]) StartReport();
    const float threshold = settings ? settings->glitch_threshold.load(std::memory_order_relaxed) : 0.005f;
    float ratio[kChannels];
    bool over = false;
    for (int c = 0; c < channels; ++c) {
        // In percent, like the threshold: 0.005 stands for a residual of 1/20,000 of the tone. One
        // channel above it is enough to log a row with the values of all channels.
        ratio[c] = 100.0f * residual[c] / std::fmax(max_magnitude[c], 0.000001f);
        if (ratio[c] > threshold) over = true;
    }
    if (!over) return;
    struct tm t;
    LocalTime(&t);
    char header[kTextSize], values[kTextSize];
    Text h(header, sizeof header), v(values, sizeof values);
    h.Add("TT");
    v.Add("%04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    for (int c = 0; c < channels; ++c) h.Add("   Freq %d", c + 1), v.Add("%9.1f", double(frequency[c]));
    for (int c = 0; c < channels; ++c) h.Add("  HARMDIS %d", c + 1), v.Add("%10.6f%%", double(ratio[c]));
    for (int c = 0; c < channels; ++c) h.Add("    Peak %d", c + 1), v.Add("%10.2f", double(peak[c]));
    AddLine(header, values);
    if (writer) writer->GlitchWrite();
}
