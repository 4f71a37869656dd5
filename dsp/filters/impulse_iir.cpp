/*
 * Runs each channel's frame through a ring-based FIR, joining it to the previous frame by
 * overlap-add before filtering. Samples the next frame will complete are still filtered for this
 * frame's output, but on borrowed state: Save copies the ring and position beforehand and Restore
 * puts them back, so every input enters the lasting history once. FilterFrame picks one of two
 * overlap schemes by comparing the overlap with half the frame.
 */
#include "dsp/filters/impulse_iir.h"

#include <algorithm>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"

ImpulseIIR::ImpulseIIR() {
    latency = 0;
    ImpulseIIR::Reset();
    std::memset(taps, 0, sizeof(taps));
    std::memset(ring, 0, sizeof(ring));
    std::memset(saved_ring, 0, sizeof(saved_ring));
    for (int c = 0; c < kChannels; ++c) ring_pos[c] = saved_pos[c] = 0;
}

void ImpulseIIR::Reset() {
    Audio::Reset();
    std::memset(input_store, 0, sizeof(input_store));
    pre_taps = 20;
    post_taps = 112;
}

void ImpulseIIR::FirStep(float* sample, float* r, int32_t* pos) const {
    const int T = last_tap;
    const int p = *pos;
    r[p] = *sample;
    float acc = 0.0f;
    if (T >= 0) {
        // taps[j] with ring[(p - T + j) mod 4,096]: two straight runs around the wrap.
        int start = p - T;
        // One correction is enough because T stays below kTaps. With p = 2 and T = 5, start is -3,
        // then 4093; first is 3, so the sum reads slots 4093 to 4095, then 0 to 2.
        if (start < 0) start += kTaps;
        const int first = std::min(T + 1, kTaps - start);
        for (int j = 0; j < first; ++j) acc += r[start + j] * taps[j];
        for (int j = first; j <= T; ++j) acc += r[j - first] * taps[j];
    }
    *sample = acc;
    *pos = (p + 1) & (kTaps - 1);
}

void ImpulseIIR::Save(int c) {
    std::memcpy(saved_ring[c], ring[c], sizeof(ring[c]));
    saved_pos[c] = ring_pos[c];
}

void ImpulseIIR::Restore(int c) {
    std::memcpy(ring[c], saved_ring[c], sizeof(ring[c]));
    ring_pos[c] = saved_pos[c];
}

void ImpulseIIR::FilterFrame(const ChainContext* context, float* channels, int count, uint8_t* toggle) {
    uint8_t local = 0;
    uint8_t& t = toggle ? *toggle : local;
    const bool down = t != 0;
    // Flipped ahead of the checks, so rejected frames still alternate the channel order.
    t = down ? 0 : 1;
    last_tap = pre_taps + post_taps;
    if (!context || !channels || count < 1 || count > kChannels) return;
    const ChainWindows* set = context->chainWindows;
    const int F = context->frameSize, O = context->overlap, X = context->tail, H = F - O;
    if (!set || F < 1 || F > kMaxFrame || set->capacity < F || O < 0 || O >= F || X < 0 || X > F) return;
    if (last_tap >= kTaps) return;
    const float *A = set->window, *S = set->analysis, *Ainv = set->reciprocal, *Q = set->tail_exact;
    if (!A || !S || !Ainv || !Q) return;
    const bool heavy = O > F / 2;
    for (int n = 0; n < count; ++n) {
        const int c = down ? count - 1 - n : n;
        float* x = channels + size_t(c) * kRow;
        float* s = input_store[c];
        float* r = ring[c];
        int32_t* pos = &ring_pos[c];
        if (!heavy) {
            for (int i = 0; i < O; ++i) {
                // The store still holds the previous frame's raw input here, so its tail must be
                // read before the next line overwrites the front.
                float v = s[F - X + i] * S[F - X + i] + x[i] * S[i];
                s[i] = x[i];
                FirStep(&v, r, pos);
                x[i] = A[i] * v;
            }
            for (int i = O; i < F - X; ++i) {
                s[i] = x[i];
                FirStep(&x[i], r, pos);
            }
            Save(c);
            for (int i = std::max(F - X, O); i < F; ++i) {
                s[i] = x[i];
                float v = x[i] * Ainv[i];
                FirStep(&v, r, pos);
                x[i] = A[i] * v;
            }
            Restore(c);
        } else {
            const int mid = std::max(F - X, O);
            for (int i = 0; i < mid; ++i) {
                // The first H sums are final; later ones gain another frame's share. With F = 8
                // and O = 6, H is 2, so samples 2 to 7 are filtered provisionally.
                if (i == H) Save(c);
                // Reading H slots ahead keeps the in-place shift from using sums already replaced
                // in this pass.
                const float v = x[i] * S[i] + (i + H < F ? s[i + H] : 0.0f);
                s[i] = v;
                float q = v * Q[i];
                FirStep(&q, r, pos);
                x[i] = A[i] * q;
            }
            for (int i = mid; i < F; ++i) {
                const float v = x[i] * S[i];
                s[i] = v;
                float q = v * Q[i];
                FirStep(&q, r, pos);
                x[i] = A[i] * q;
            }
            Restore(c);
        }
    }
}
