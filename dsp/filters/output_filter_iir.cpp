/*
 * Runs windowed, overlapped audio frames through a recursive high-pass in place. Process turns the
 * order setting and the frequency into a table row, then per channel joins the frame to what
 * overlap_buffer holds of earlier ones, sends the result through Step and windows it again.
 * Overlaps up to half a frame use a plain crossfade, longer ones a running sum with a cached
 * normaliser. Filter state and overlap carry over between calls, so frames must arrive in order,
 * with Reset before an unrelated signal.
 */
#include "dsp/filters/output_filter_iir.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/assert_log.h"

namespace {

// Reports one kind of refused call once per process.
void report_once(std::atomic<bool>& reported, const char* message) {
    if (!reported.exchange(true)) assert_log(false, message);
}

std::atomic<bool> g_channels_reported{false};
std::atomic<bool> g_frame_reported{false};
std::atomic<bool> g_order_reported{false};

// 2, 4, 6 or 8: other settings take the nearest order below (2 at least, 8 at most).
int usable_order(int o) {
    if (o == 2 || o == 4 || o == 6 || o == 8) return o;
    report_once(g_order_reported, "OutputFilterIIR: filter order outside 2, 4, 6, 8 taken as the nearest one below");
    // Clearing the lowest bit rounds odd orders down, so 7 gives 6; 0 and negatives clamp to 2.
    return std::clamp(o & ~1, 2, 8);
}

// NaN fails both comparisons and becomes 0, so a runaway recursion cannot carry into the next
// frame.
double bounded(double v) { return v > -4e20 && v < 4e20 ? v : 0.0; }

}  // namespace

OutputFilterIIR::OutputFilterIIR(const int32_t* order_setting) : settings(order_setting) {
    latency = 0;
    Reset();
}

void OutputFilterIIR::Reset() {
    Audio::Reset();
    state_length = 1;
    // saved_state needs no clearing, because Process writes it before reading it.
    std::memset(state, 0, sizeof state);
    std::memset(overlap_buffer, 0, sizeof overlap_buffer);
}

int OutputFilterIIR::TabulatedFrequency(float m) {
    // Frequencies that are negative or not finite take the lowest set, very high ones the highest.
    const double x = m >= 0.0f ? std::min(static_cast<double>(m), 1e6) : 0.0;
    // The cap at 1e6 keeps the casts within int range. Adding 0.5 rounds to the nearest step: 450
    // gives 11.75, hence 11 and 440.
    int t;
    if (x >= 400.0) {
        t = static_cast<int>(x / 40.0 + 0.5) * 40;
    } else if (x >= 200.0) {
        t = static_cast<int>(x / 20.0 + 0.5) * 20;
    } else if (x >= 100.0) {
        t = static_cast<int>(x / 10.0 + 0.5) * 10;
    } else {
        t = std::max(static_cast<int>(x / 5.0 + 0.5) * 5, 5);
    }
    return std::min(t, 600);
}

// The bands join without gaps: 5 to 95 give 0 to 18, 100 to 190 give 19 to 28, 200 to 380 give 29
// to 38, and 400 to 600 give 39 to 44.
int OutputFilterIIR::TableIndex(int t) {
    if (t < 100) return std::max(t / 5 - 1, 0);
    if (t < 200) return 19 + (t - 100) / 10;
    if (t < 400) return 29 + (t - 200) / 20;
    return std::min(39 + (t - 400) / 40, kFrequencies - 1);
}

float OutputFilterIIR::Step(int c, int sections, float x) {
    double* s = state[c];
    double in = gain * static_cast<double>(x);
    float y = 0.0f;
    for (int k = 0; k < sections; ++k) {
        const double a2 = section_coefficients[2 * k], a1 = section_coefficients[2 * k + 1];
        const double u1 = s[2 * k], u2 = s[2 * k + 1];
        const double w = in - a2 * u2 - a1 * u1;
        // The numerator 1, -2, 1 cancels a settled constant, since w - 2w + w is 0.
        y = static_cast<float>(w - 2.0 * u1 + u2);
        s[2 * k + 1] = u1;
        s[2 * k] = w;
        in = y;
    }
    return y;
}

void OutputFilterIIR::BuildNormaliser(const float* window, const float* analysis, int frame, int hop) {
    for (int i = 0; i < frame; ++i) {
        double sum = 0.0;
        // Adds the weights that all frames overlapping at this sample give it: with frame 8 and
        // hop 2, i = 5 sums k = 1, 3, 5 and 7.
        for (int k = i % hop; k < frame; k += hop) sum += static_cast<double>(window[k]) * analysis[k];
        normaliser_[i] = sum > 0.0 ? static_cast<float>(1.0 / sum) : 1.0f;
    }
    normaliser_window_ = window;
    normaliser_frame_ = frame;
    normaliser_hop_ = hop;
}

void OutputFilterIIR::Process(const ChainContext* context, float* channels, int count, uint8_t* toggle) {
    if (count > kMaxChannels) {
        report_once(g_channels_reported, "OutputFilterIIR: more than 2 channels refused");
        return;
    }
    const bool backwards = toggle && *toggle != 0;
    // Flipped before the remaining checks, so a call refused below still alternates the direction.
    if (toggle) *toggle = backwards ? 0 : 1;
    if (!context || !channels || count < 1) return;
    const ChainWindows* set = context->chainWindows;
    const int F = context->frameSize, V = context->overlap, H = F - V;
    if (!set || !set->window || F < 2 || F > kChannelStride || F > set->capacity || V < 0 || H < 1 ||
        !(context->sampleRate > 0.0f)) {
        report_once(g_frame_reported, "OutputFilterIIR: frame without windows, too long or without a rate; passed unchanged");
        return;
    }

    sample_rate = context->sampleRate;
    const int order = usable_order(settings ? *settings : kDefaultOrder);
    state_length = order;
    // Rescales to the tables' design rate: 30 Hz at 96,000 Hz becomes 13.78, which selects the 15
    // Hz row.
    const float m = 44100.0f * frequency / sample_rate;
    const double* row = kSets[order / 2 - 1][TableIndex(TabulatedFrequency(m))];
    gain = row[0];
    for (int k = 0; k < 9; ++k) section_coefficients[k] = k < 8 ? row[1 + k] : 0.0;
    const int sections = order / 2;

    const float* A = set->window_clamped;   // the frame window, at least 1e-10
    const float* B = set->analysis;         // the crossfade weight over the frame window
    const float* invA = set->reciprocal;    // 1 / max(A, 1e-10)
    const bool wide = 2 * V > F;
    if (wide && (normaliser_window_ != set->window || normaliser_frame_ != F || normaliser_hop_ != H))
        BuildNormaliser(set->window, B, F, H);
    const float* Nn = normaliser_;

    for (int j = 0; j < count; ++j) {
        const int c = backwards ? count - 1 - j : j;
        float* in = channels + static_cast<int64_t>(c) * kChannelStride;
        float* P = overlap_buffer[c];
        if (!wide) {
            for (int i = 0; i < V; ++i) {
                const float v = in[i] * B[i] + P[H + i];  // the previous frame's tail completes the crossfade
                in[i] = A[i] * Step(c, sections, v) + 1e-10f;
            }
            for (int i = V; i < H; ++i) in[i] = Step(c, sections, in[i]) + 1e-10f;
            std::memcpy(saved_state[c], state[c], sizeof state[c]);  // the next frame starts here
            for (int i = H; i < F; ++i) {
                // The tail is stored before in[i] is overwritten. Its filtering here is
                // provisional, as the next frame completes these samples and filters them again.
                P[i] = in[i] * B[i];
                const float v = in[i] * invA[i];
                in[i] = A[i] * Step(c, sections, v) + 1e-10f;
            }
        } else {
            for (int i = 0; i < H; ++i) {
                const float S = in[i] * B[i] + P[H + i];
                // Shifts the sum down by one hop in place, so i must ascend: with hop 2, P[0]
                // takes the old P[2] before P[2] is replaced.
                P[i] = S;
                in[i] = A[i] * Step(c, sections, S) * Nn[i] + 1e-10f;
            }
            // Samples before H have received their last frame; later ones still await
            // contributions, so the recursion resumes from here.
            std::memcpy(saved_state[c], state[c], sizeof state[c]);
            for (int i = H; i < V; ++i) {
                const float S = in[i] * B[i] + P[H + i];
                P[i] = S;
                in[i] = A[i] * Step(c, sections, S) * Nn[i] + 1e-10f;
            }
            for (int i = V; i < F; ++i) {
                const float S = in[i] * B[i];
                P[i] = S;
                in[i] = A[i] * Step(c, sections, S) * Nn[i] + 1e-10f;
            }
        }
        // Rewinds to the state at H, discarding the provisional steps.
        for (int k = 0; k < 9; ++k) state[c][k] = bounded(saved_state[c][k]);
    }
}
