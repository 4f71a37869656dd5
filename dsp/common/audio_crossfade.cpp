// Frame output step of the spectral streaming blocks: back to samples, joined to the previous
// frame, into the output ring. Roles: N = fft_size, overlap n, last sample index fft_mask, frame
// means mean_left and mean_right, overlap window crossfade_window, work buffer scratch_pairs.
#include "dsp/common/audio.h"

namespace {

inline void write_pair(Audio* a, float l, float r) {
    const int cap = a->ring_length;
    int pos = a->ring_write;
    a->out_ring[pos] = l;
    a->out_ring[pos + 1 >= cap ? 0 : pos + 1] = r;
    pos += 2;
    if (pos >= cap) pos -= cap;
    a->ring_write = pos;
}

}  // namespace

void Audio::CrossfadeToRing(const float* spectrum, float* tail, int shift) {
    const int order = fft_order - shift;
    // The frame is read at pair indices up to fft_size - 1 (shifted down), so it must fit the
    // transform; the ring must fit its buffer.
    if (!spectrum || !out_ring || !scratch_pairs || shift < 0 || order < 1 || order > 16 || fft_size < 1 ||
        fft_size > (1 << fft_order) || ring_length < 2 || ring_length > stream_capacity)
        return;
    if (ring_write < 0 || ring_write >= ring_length) ring_write = 0;
    float* buf = scratch_pairs;  // 2^order pairs
    if (!InverseFftStereo(spectrum, order, buf)) return;
    const int pairs = 1 << order;
    const float d = 1.0f / float(1 << shift);
    const int N = fft_size;
    const int n = overlap;

    if (crossfade_count >= 1) {
        const int e = crossfade_length;
        if (e <= 0 || !crossfade_tail) return;
        const int start = N - 2 * e - crossfade_delay;
        if (start < 0 || start + 2 * e > N || e > N) return;
        const float step = 1.0f / float(e);
        float w = 0.0f;
        for (int k = 0; k < e; ++k, w += step) {
            const float* x = buf + 2 * ((start + k) >> shift);
            const float* y = buf + 2 * ((start + k + e) >> shift);
            float* t = crossfade_tail + 2 * k;
            const float l = (t[0] * (1.0f - w) + x[0] * w) * d;
            const float r = (t[1] * (1.0f - w) + x[1] * w) * d;
            t[0] = y[0];
            t[1] = y[1];
            write_pair(this, l, r);
        }
        return;
    }

    if (!tail || n < 0 || n > N) return;
    // 1. Edge fades over G pairs at each end of the frame.
    const int G = int(float(n) * (short_fade ? 0.25f : 0.085f));
    const int last = fft_mask;
    for (int j = 0; j < G && j < pairs; ++j) {
        const float f = float(j + 1) / float(G);
        buf[2 * j] *= f;
        buf[2 * j + 1] *= f;
        const int i = (last - (j << shift)) >> shift;
        if (i >= 0 && i < pairs) {
            buf[2 * i] *= f;
            buf[2 * i + 1] *= f;
        }
    }
    const int E = N - n;
    // 2. The frame DC, windowed over the overlaps, at the positions that the output reads: a
    //    shifted pair stands for 2^shift samples, so it gathers the DC of each of them.
    if (mean_left != 0.0f || mean_right != 0.0f) {
        const float dl = mean_left, dr = mean_right;
        for (int k = 0; k < n; ++k) {
            const float w = crossfade_window ? crossfade_window[k] : 0.5f;
            float* a = buf + 2 * ((E + k) >> shift);
            float* b = buf + 2 * (k >> shift);
            a[0] += dl * (1.0f - w);
            a[1] += dr * (1.0f - w);
            b[0] += dl * w;
            b[1] += dr * w;
        }
        for (int k = n; k < E; ++k) {
            float* a = buf + 2 * (k >> shift);
            a[0] += dl;
            a[1] += dr;
        }
        mean_left = mean_right = 0.0f;
    }
    // 3. Output: the overlap added to the previous frame's tail, then the rest.
    for (int k = 0; k < n; ++k) {
        const float* a = buf + 2 * (k >> shift);
        const float* t = tail + 2 * (k >> shift);
        write_pair(this, (a[0] + t[0]) * d, (a[1] + t[1]) * d);
    }
    for (int k = n; k < E; ++k) {
        const float* a = buf + 2 * (k >> shift);
        write_pair(this, a[0] * d, a[1] * d);
    }
    // 4. The end of this frame is the next frame's overlap.
    for (int k = 0; k < n; ++k) {
        const float* a = buf + 2 * ((E + k) >> shift);
        float* t = tail + 2 * (k >> shift);
        t[0] = a[0];
        t[1] = a[1];
    }
}
