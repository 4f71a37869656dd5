/*
 * Per-block arithmetic on the collect loop's saved state: timing how long a device level stays out
 * of range, keeping a 60-second sliding power total, fading a route in and thinning samples in
 * place. Each function picks up where its last call stopped, so blocks must arrive in order.
 * Results for other threads go out through atomics.
 */
#include "engine/frameworks/collect_services.h"

#include <cmath>

void OutputLevelWatch::Update(const OutputLevelWatchSettings& s, float level, float dt) {
    const float lo = s.low.load(std::memory_order_relaxed);
    const float hi = s.high.load(std::memory_order_relaxed);
    const float limit = 10.0f + s.time.load(std::memory_order_relaxed);
    const bool below = level < lo;
    const bool above = level > hi && hi < 1.9995f;
    if (below || above) {
        if (std::isfinite(dt) && dt > 0.0f) time += dt;
        if (below && low_mark == 0.0f) low_mark = level;
        if (above && high_mark == 0.0f) high_mark = level;
        // With the time setting at 0 and blocks of 0.5 s, block 20 gives exactly 1 and block 21
        // raises the alarm. The clock then restarts, so a lasting fault alarms again.
        if (limit > 0.0f && time / limit > 1.0f) {
            alarm_low.store(low_mark, std::memory_order_relaxed);
            alarm_high.store(high_mark, std::memory_order_relaxed);
            // Stored after both marks with release order, so a reader that acquires the flag sees
            // the marks that belong to it.
            alarm.store(1, std::memory_order_release);
            alarms.fetch_add(1, std::memory_order_relaxed);
            time = 0.0f;
            low_mark = high_mark = 0.0f;
        }
    } else {
        time = 0.0f;
        low_mark = high_mark = 0.0f;
    }
    ratio.store(limit > 0.0f ? time / limit : 0.0f, std::memory_order_relaxed);
}

void PowerMeter::Add(const float* x, int n, float r) {
    if (!(r > 0.0f) || !std::isfinite(r)) r = 1.0f;
    if (r != rate) {
        // One entry per 256 samples, rounded: 48000 Hz gives 11250 entries.
        int len = static_cast<int>((60.0 * r + 128.0) / 256.0);
        if (len < 1) len = 1;
        if (len > kMaxEntries) len = kMaxEntries;
        if (len != length) {
            for (int i = 0; i < len; ++i) ring[i] = 0.0;
            length = len;
            position = 0;
            total = 0.0;
            filled.store(0, std::memory_order_relaxed);
        }
        rate = r;
    }
    float pk = peak.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        float v = x[i];
        // Anything beyond the converter's range (or not a number) is not audio: it counts 0.
        if (!(v > -4e8f && v < 4e8f)) v = 0.0f;
        if (v < -32768.0f) v = -32768.0f;
        if (v > 32767.0f) v = 32767.0f;
        sum += double(v) * double(v);
        const float a = std::fabs(v) * (1.0f / 32768.0f);
        if (a > pk) pk = a;
        if (++count == 256) {
            // The new sum replaces the oldest entry, which is zero until the ring has filled once.
            total += sum - ring[position];
            ring[position] = sum;
            if (++position >= length) position = 0;
            sum = 0.0;
            count = 0;
            const int f = filled.load(std::memory_order_relaxed);
            if (f < length) filled.store(f + 1, std::memory_order_relaxed);
            window_total.store(total, std::memory_order_relaxed);
        }
    }
    peak.store(pk, std::memory_order_relaxed);
}

void route_fade_in(RouteFade& fade, float step, float* planes, int stride, int channels, int n, int tail) {
    if (fade.restart.exchange(0, std::memory_order_acq_rel)) fade.gain = 0.0f;
    if (fade.gain >= 1.0f) return;
    if (!(step > 0.0f) || !std::isfinite(step)) step = 1.0f;
    if (channels > 2) channels = 2;
    float g = fade.gain;
    for (int i = 0; i < n + tail; ++i) {
        if (g < 1.0f) g = g + step < 1.0f ? g + step : 1.0f;
        for (int c = 0; c < channels; ++c) planes[c * stride + i] *= g;
        // The tail is faded but not stored: from gain 0 with step 0.25, n 2 and tail 2, the gains
        // are 0.25, 0.5, 0.75, 1, and the next block resumes from 0.5.
        if (i == n - 1) fade.gain = g;
    }
}

void decimate_planes(float* planes, int stride, int channels, int n, int d) {
    if (d <= 0) return;
    const int m = n >> d;
    for (int c = 0; c < channels; ++c) {
        float* p = planes + c * stride;
        // Reading never falls behind writing, so no unread sample is overwritten.
        for (int i = 0; i < m; ++i) p[i] = p[i << d];
    }
}
