/*
 * Steers a resampler so that a buffer between two clocks stays near its target. SetRatio turns
 * each measurement into a demand around 1, averages the middle of the last 1,024 demands, and
 * derives from it a bounded ratio that it stores as the resampler's step. Its histories share one
 * ring position, and follower_output_frames reads the stored step to size a buffer.
 */
#include "dsp/resampler/rate_follower.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/aligned.h"

int64_t follower_monotonic_seconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

RateFollower::RateFollower() {
    resample_build_table(table);
    resampler.table = table;
    for (int i = 0; i < kFollowerHistory; ++i) {
        demand_history[i] = sorted_demand[0][i] = sorted_demand[1][i] = 1.0f;
        measure_history[i] = 0.5f;
        ratio_history[i] = 1.0f;
    }
}

RateFollower::~RateFollower() = default;

namespace {

// Squares small deviations but keeps their sign: 0.01 becomes 0.0002. At 0.5 both branches give
// 0.5, so there is no jump.
float soft(float x) { return std::fabs(x) <= 0.5f ? 2.0f * std::fabs(x) * x : x; }

}  // namespace

float RateFollower::SetRatio(float a, float b, float c, float d, float* limited) {
    rate = a;
    // The negated test also turns NaN into 1.
    if (!(d >= 0.5f && d <= 2.0f)) d = 1.0f;
    if (needs_configure || quality != configured_quality) {
        const int q = std::max(quality, 2);
        // The raised value goes to both fields; otherwise a quality of 1 would differ from it and
        // reconfigure on each call.
        configured_quality = q;
        quality = q;
        resampler.Configure(q, true, a, a);
        needs_configure = false;
    }
    // Restart after a gap of 11 s or more (or a clock that went backwards).
    const int64_t now = clock ? clock() : 0;
    const bool restart = !called || now - last_call >= 11 || now < last_call;
    if (restart) {
        // Equal values are sorted in any order, so both copies are valid whichever is current.
        for (int i = 0; i < kFollowerHistory; ++i) {
            demand_history[i] = sorted_demand[0][i] = sorted_demand[1][i] = 1.0f;
            measure_history[i] = 0.5f;
        }
        history_full = false;
        trend_ramp = true;
    }
    called = true;
    last_call = now;
    // A measurement that is not a number counts as on target.
    if (!std::isfinite(b)) b = 0.5f;
    const int h = history_pos;
    const float raw = b;
    if (!restart && history_full) {
        // Slot h still holds the measurement of 1,024 calls ago, so u is the change over a whole
        // window.
        float u = b - measure_history[h];
        if (trend_ramp) {
            // history_full is set as the position wraps, so the ramp starts at slot 0 with factor
            // 0 and ends at 1,023/1,024.
            u *= h / 1024.0f;
            if (h == kFollowerHistory - 1) trend_ramp = false;
        }
        const float v = ratio_history[h] - 1.0f;
        // Scales the trend by the share of the old correction still applied: 1.004 last call
        // against 1.008 a window ago gives 0.5, opposite directions give 0.
        if (std::fabs(v) > 1e-6f)
            u *= std::clamp((ratio_history[(h + kFollowerHistory - 1) % kFollowerHistory] - 1.0f) / v, 0.0f, 1.0f);
        b = b + 0.5f * u;
    }
    measure_history[h] = raw;
    float o = 2.0f * b - extra_delay / std::max(c, 1e-6f);
    // The merge below finds old values by equality, which a NaN would never meet.
    o = std::isfinite(o) ? std::clamp(o, 0.0f, 2.0f) : 1.0f;
    // Sorted window: one merge pass drops the old value and inserts the new one.
    {
        const float old = demand_history[h];
        const float* src = sorted_demand[sorted_current];
        float* dst = sorted_demand[sorted_current ^ 1];
        bool removed = false, inserted = false;
        int k = 0;
        auto put = [&](float v) {
            if (k < kFollowerHistory) dst[k++] = v;
        };
        for (int i = 0; i < kFollowerHistory; ++i) {
            const float s = src[i];
            // Drops one duplicate only: 0.9, 1.0, 1.0, 1.2 with 1.0 leaving and 1.1 arriving
            // becomes 0.9, 1.0, 1.1, 1.2.
            if (!removed && s == old) {
                removed = true;
                continue;
            }
            if (!inserted && o <= s) {
                put(o);
                inserted = true;
            }
            put(s);
        }
        if (!inserted) put(o);
        sorted_current ^= 1;
        demand_history[h] = o;
    }
    history_pos = (h + 1) % kFollowerHistory;
    if (history_pos == 0) history_full = true;
    const float* sorted = sorted_demand[sorted_current];
    float central = 0.0f;
    // These 206 values leave out 409 at either end; the factor below is 1/206.
    for (int i = 409; i <= 614; ++i) central += sorted[i];
    float k = central * 0.004854369f;
    median_demand = k;
    float mean = 0.0f;
    for (float v : demand_history) mean += v;
    mean /= kFollowerHistory;
    float direction = 0.0f;
    if (k > 1.0f) {
        // The mean can only pull k towards 1: 1.02 with a mean of 1.01 gives 1.01, and a mean
        // below 1 gives 1.
        k = std::min(k, std::max(mean, 1.0f));
        direction = (k > 1.0f && o < 1.0f) ? 0.0f : soft(k - 1.0f);
    } else if (k < 1.0f) {
        k = std::max(k, std::min(mean, 1.0f));
        direction = (k < 1.0f && o > 1.0f) ? 0.0f : soft(k - 1.0f);
    }
    float p = 1.0f + turbo_speed * direction;
    const float s = 1.0f + adjust_speed * (k - 1.0f);
    // The stronger correction wins. With the default speeds, k = 1.02 gives p = 1.00008 and s =
    // 1.0001, so s; k = 1.5 gives 1.05 and 1.0025, so p, which max_change then cuts to 1.01.
    if (k > 1.0f) p = std::max(p, s);
    if (k < 1.0f) p = std::min(p, s);
    const float r = std::clamp(p, 1.0f / (1.0f + max_change), 1.0f + max_change);
    ratio_history[h] = r;
    follow_ratio = r;
    const float q = 1.0f + max_change + max_const_change;
    const float u = std::clamp(d * r, 1.0f / q, q);
    final_ratio = u;
    ratio_share = u / r;
    base_ratio = d;
    float step = 1.0f;
    if (a > 0.0f) {
        const float uc = std::clamp(u, 0.5f, 2.0f);
        step = uc;
        resampler.step.store(uc, std::memory_order_relaxed);
        // Stays at most 1: a step of 1.25 gives 0.8, a step below 1 gives 1.
        resampler.kernel_step.store(std::min(1.0f, 1.0f / uc), std::memory_order_relaxed);
    } else {
        resampler.step.store(1.0f, std::memory_order_relaxed);
        resampler.kernel_step.store(1.0f, std::memory_order_relaxed);
    }
    if (limited) *limited = k;
    return step;
}

RateFollower* rate_follower_create() {
    void* p = aligned_alloc_or_report_large(sizeof(RateFollower), 64);
    if (!p) return nullptr;
    return new (p) RateFollower();
}

void rate_follower_free(RateFollower* f) {
    if (!f) return;
    // Built by placement new in aligned memory, so it is destroyed and freed in two steps, not
    // with delete.
    f->~RateFollower();
    std::free(f);
}

int follower_output_frames(const RateFollower& f, int n) {
    const Resample<2>& r = f.resampler;
    const int a = r.Backlog();
    const double d = std::max(0.001f, r.step.load(std::memory_order_relaxed));
    const int more = std::min(std::max(n, 0), kResampleRingFrames - 1 - a);
    const int frames = static_cast<int>((a + more - r.half_taps) / d) + 2;
    // Too few frames to fill half the taps make this negative: none held, 4 more, 16 half taps and
    // step 0.5 give -22, so 0.
    return frames > 0 ? frames : 0;
}
