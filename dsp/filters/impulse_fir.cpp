#include "dsp/filters/impulse_fir.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"

// The four rows of the context's window set that the filter applies, under the names of its steps:
//   output    = `window`     the frame window; the filtered frame leaves weighted with it
//   fade      = `analysis`   the overlap-add weight; window x fade of the two frames that share a
//                            light overlap sums to 1, which joins the frame's start to the stream
//   tail      = `reciprocal` 1 / max(window, 1e-10): undoes the frame window on the repeated end
//   long_fade = `tail_exact` 1 over the partial overlap sum on the last `tail` samples, 1 before
// A named namespace: the filter's member templates capture it, and a file compiled inside a
// unity batch may not give them a type of an unnamed one.
namespace impulse_fir_detail {
struct FirWindows {
    const float* output;
    const float* fade;
    const float* tail;
    const float* long_fade;
};
}  // namespace impulse_fir_detail

namespace {

using impulse_fir_detail::FirWindows;

bool fir_windows(const ChainContext* context, FirWindows& w) {
    const ChainWindows* set = context->chainWindows;
    if (!set || set->capacity < context->frameSize) return false;
    w = {set->window, set->analysis, set->reciprocal, set->tail_exact};
    return w.output && w.fade && w.tail && w.long_fade;
}

// Every channel loop: reads the direction byte, stores it flipped, and runs from the last channel
// down when it was set.
template <class F>
void for_channels(int count, uint8_t* toggle, F f) {
    uint8_t local = 0;
    uint8_t& t = toggle ? *toggle : local;
    const bool down = t != 0;
    t = down ? 0 : 1;
    if (down) {
        for (int c = count - 1; c >= 0; --c) f(c);
    } else {
        for (int c = 0; c < count; ++c) f(c);
    }
}

float dot(const float* a, const float* b, int n) {
    __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
        s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(a + i + 8), _mm_loadu_ps(b + i + 8)));
        s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(a + i + 12), _mm_loadu_ps(b + i + 12)));
    }
    for (; i + 4 <= n; i += 4) s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    __m128 s = _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, s);
    float r = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (; i < n; ++i) r += a[i] * b[i];
    return r;
}

// One direct-form output: the J + 1 taps over the ring's newest J + 1 inputs, the newest at p.
float convolve_at(const float* taps, int J, const float* ring, int capacity, int p) {
    if (J < 0) return 0.0f;
    int start = p - J;
    if (start < 0) start += capacity;
    const int first = std::min(J + 1, capacity - start);
    float r = dot(taps, ring + start, first);
    if (first < J + 1) r += dot(taps + first, ring, J + 1 - first);
    return r;
}

int power_of_two_at_least(int n) {
    int k = 1;
    while (k < n) k *= 2;
    return k;
}

int log2_of(int k) {
    int order = 0;
    while ((1 << order) < k) ++order;
    return order;
}

// The estimated cost of one transform of k points.
double transform_cost(int k) { return double(k) * double(log2_of(k)); }

// X *= H over the bins 0 .. K / 2 of two packed spectra.
void multiply_spectra(float* X, const float* H, int K) {
    for (int b = 0; b <= K / 2; ++b) {
        const float wr = X[2 * b], wi = X[2 * b + 1], hr = H[2 * b], hi = H[2 * b + 1];
        X[2 * b] = wr * hr - wi * hi;
        X[2 * b + 1] = wr * hi + wi * hr;
    }
}

// A += X x H over the bins 0 .. K / 2 of three packed spectra.
void multiply_add_spectra(float* A, const float* X, const float* H, int K) {
    for (int b = 0; b <= K / 2; ++b) {
        const float xr = X[2 * b], xi = X[2 * b + 1], hr = H[2 * b], hi = H[2 * b + 1];
        A[2 * b] += xr * hr - xi * hi;
        A[2 * b + 1] += xr * hi + xi * hr;
    }
}

// W (K + 2 floats, the first `used` of them input) convolved in place with the spectrum H by a
// K-point transform.
void convolve_padded(float* W, int used, const FftSpec* plan, int K, const float* H, void* work) {
    std::memset(W + used, 0, sizeof(float) * size_t(K + 2 - used));
    fft_forward_inplace(plan, W, work);
    W[1] = 0.0f;
    W[K + 1] = 0.0f;
    multiply_spectra(W, H, K);
    fft_inverse_inplace(plan, W, work);
}

// Adds W[0 .. n) into the ring R (mask + 1 floats) from position `from` on.
void add_into_ring(float* R, int mask, int from, const float* W, int n) {
    for (int i = 0; i < n; ++i) R[(from + i) & mask] += W[i];
}

// Refused frames: the message goes to the last-error text once per filter and to standard error
// once per process.
PrintOnce limits_print;

}  // namespace

template <int N>
ImpulseFIR<N>::ImpulseFIR() {
    latency = 0;
    std::memset(taps, 0, sizeof(taps));
    std::memset(ring, 0, sizeof(ring));
    std::memset(saved_ring, 0, sizeof(saved_ring));
    ImpulseFIR::Reset();
    for (int c = 0; c < kChannels; ++c) ring_pos[c] = saved_pos[c] = 0;
    taps_changed = 0;
    transform_order = transform_size = -1;
    spectrum_size = -1;
    spectrum_key = -1.0f;
    tail_length = -1;
}

template <int N>
ImpulseFIR<N>::~ImpulseFIR() = default;

template <int N>
void ImpulseFIR<N>::Reset() {
    Audio::Reset();
    std::memset(input_store, 0, sizeof(input_store));
    std::memset(tap_spectrum, 0, sizeof(tap_spectrum));
    std::memset(work, 0, sizeof(work));
    std::memset(previous_input, 0, sizeof(previous_input));
    std::memset(tail, 0, sizeof(tail));
    std::memset(head_store, 0, sizeof(head_store));
    std::memset(batch, 0, sizeof(batch));
    std::memset(pending, 0, sizeof(pending));
    std::memset(piece_store, 0, sizeof(piece_store));
    live = 0;
    staged = -1;
    std::memset(history, 0, sizeof(history));
    std::memset(sums, 0, sizeof(sums));
    partition = Partition{};
    for (int c = 0; c < kChannels; ++c) batch_pos[c] = batch_frames[c] = pending_pos[c] = history_slot[c] = 0;
    // The cleared spectrum no longer belongs to any taps: the next block convolution rebuilds it.
    spectrum_size = -1;
    pre_taps = 20;
    post_taps = 112;
}

template <int N>
void ImpulseFIR<N>::LoadTaps(const float* source, int count) {
    if (!source || count < 0) count = 0;
    const int skip = std::max(count - (kCapacity - 1), 0);
    const int kept = count - skip;
    if (kept > 0) std::memcpy(taps, source + skip, sizeof(float) * size_t(kept));
    taps[kept] = 0.0f;
    pre_taps = 0;
    post_taps = kept;
    taps_changed = 1;
}

template <int N>
void ImpulseFIR<N>::Process(const ScratchRecord* scratch, const ChainContext* context, float* samples,
                            int channelCount, uint8_t* toggle, uint8_t direct, float key) {
    AttachScratch(scratch);
    if (!samples || channelCount < 1) return;
    if (const char* refused = Refusal(context, channelCount, direct)) {
        if (!limits_reported) {
            limits_reported = 1;
            record_last_error(refused);
            print_once(limits_print, "ImpulseFIR: a frame outside the filter's limits passes unfiltered\n");
        }
        return;
    }
    if (direct)
        Direct(context, samples, channelCount, toggle);
    else
        Block(context, samples, channelCount, toggle, key);
}

template <int N>
const char* ImpulseFIR<N>::Refusal(const ChainContext* context, int channelCount, uint8_t direct) const {
    if (!context) return "ImpulseFIR: no chain context";
    FirWindows w{};
    const int J = pre_taps + post_taps;
    const int F = context->frameSize, C = context->overlap, T = context->tail;
    if (F < 2 || F > kMaxFrame || C < 0 || C >= F)
        return "ImpulseFIR: frame length outside 2 .. 4096 or overlap outside the frame";
    if (T != C) return "ImpulseFIR: leading and trailing overlap differ";
    if (J >= kCapacity) return "ImpulseFIR: more taps than the filter holds";
    if (!direct && F + std::max(J, 0) > kMaxTransform) return "ImpulseFIR: frame and taps exceed the largest transform";
    if (channelCount > kChannels) return "ImpulseFIR: more than two channels";
    if (!fir_windows(context, w)) return "ImpulseFIR: no window set for the frame";
    return nullptr;
}

template <int N>
void ImpulseFIR<N>::Prepare(const ChainContext* context, int channelCount, float key) {
    if (channelCount < 1 || Refusal(context, channelCount, 0)) return;
    uint8_t toggle = 0;
    Block(context, nullptr, channelCount, &toggle, key);
    // The channel loop that cleared the stores flipped a local byte: the caller's first frame
    // flips its own byte once more, as that loop would have.
    flips_owed = uint8_t(toggle != 0 ? 1 : 0);
    prepared = 1;
}

template <int N>
void ImpulseFIR<N>::Direct(const ChainContext* context, float* samples, int channelCount, uint8_t* toggle) {
    FirWindows w{};
    fir_windows(context, w);
    const int F = context->frameSize, C = context->overlap;
    const int hop = F - C;
    const int J = pre_taps + post_taps;
    const bool heavy = F / 2 < C;
    for_channels(channelCount, toggle, [&](int c) {
        float* S = samples + size_t(c) * kRow;
        float* r = ring[c];
        float* st = input_store[c];
        int p = ring_pos[c];
        auto step = [&](float v) {
            r[p] = v;
            const float y = convolve_at(taps, J, r, kCapacity, p);
            if (++p == kCapacity) p = 0;
            return y;
        };
        // The span of the ring that the frame's repeated end (its last `count` samples) overwrites
        // is kept, and put back afterwards with the position: the next frame feeds them again.
        auto save = [&](int count) {
            ring_pos[c] = saved_pos[c] = p;
            const int first = std::min(count, kCapacity - p);
            std::memcpy(saved_ring[c], r + p, sizeof(float) * size_t(first));
            std::memcpy(saved_ring[c] + first, r, sizeof(float) * size_t(count - first));
        };
        auto restore = [&](int count) {
            const int q = saved_pos[c];
            const int first = std::min(count, kCapacity - q);
            std::memcpy(r + q, saved_ring[c], sizeof(float) * size_t(first));
            std::memcpy(r, saved_ring[c] + first, sizeof(float) * size_t(count - first));
            ring_pos[c] = q;
        };
        if (!heavy) {
            // Light overlap: the start joins the previous frame's raw end (window x fade of the
            // two frames sums to 1), the middle passes as it is, the repeated end has its frame
            // window undone and is rewound afterwards.
            for (int i = 0; i < C; ++i) S[i] = step(st[i + hop] * w.fade[i + hop] + S[i] * w.fade[i]) * w.output[i];
            for (int i = C; i < hop; ++i) S[i] = step(S[i]);
            save(F - hop);
            for (int i = hop; i < F; ++i) {
                st[i] = S[i];
                S[i] = step(S[i] * w.tail[i]) * w.output[i];
            }
            restore(F - hop);
        } else {
            // Heavy overlap: the store keeps running overlap sums. The first hop samples are
            // complete and advance the history; the rest are estimates (the partial sum over its
            // normaliser), fed after the save point and rewound.
            for (int i = 0; i < F; ++i) {
                float v = S[i] * w.fade[i];
                if (i + hop < F) v += st[i + hop];
                st[i] = v;
                if (i == hop) save(F - hop);
                S[i] = step(v * w.long_fade[i]) * w.output[i];
            }
            restore(F - hop);
        }
    });
}

template <int N>
typename ImpulseFIR<N>::Partition ImpulseFIR<N>::ChoosePartition(int F, int hop, int J) const {
    Partition best;
    if (F > 1024 || hop < 1 || J < 0) return best;
    // The split must save at least half of the single transform's work per frame.
    double best_cost = 0.5 * transform_cost(power_of_two_at_least(F + J));
    for (int B = 256; B <= kMaxBlock && B < J + 1; B *= 2) {
        const int G = (B - F) / hop;  // the batch's last frame reads no farther than B past its first
        if (G < 1) continue;
        const int head = power_of_two_at_least(F + B - 1);
        const int P = G * hop, span = (G - 1) * hop + F;
        const int pieces = (J + 1 - B + P - 1) / P;
        const int tail_size = power_of_two_at_least(span + P - 1);
        if (head > kMaxHead || head > kMaxTransform || tail_size > kMaxTransform || B + span + P + F + hop >= kRing)
            continue;
        if (pieces * (tail_size + 32) > kPieceFloats) continue;
        if (!fft_specs[log2_of(head) - 1] || !fft_specs[log2_of(tail_size) - 1]) continue;
        // A transform pair per frame for the head; per batch one pair and n spectrum products (a
        // complex product and sum per bin, about 1.6 bins to a transform's k log2 k).
        const double products = 1.6 * double(pieces) * double(tail_size / 2 + 1);
        const double cost = transform_cost(head) + (transform_cost(tail_size) + products) / double(G);
        if (cost < best_cost) {
            best_cost = cost;
            best = Partition{B, head, tail_size, G, F, hop, J + 1, P, pieces};
        }
    }
    return best;
}

// Spectrum `item` of the set `set`: 0 the head (the first B taps), 1 + j piece j (the taps from
// B + j x P on, the first of them at delay 0 of its transform).
template <int N>
void ImpulseFIR<N>::BuildSpectrum(int set, int item, int J) {
    const Partition& q = partition;
    if (item == 0) {
        float* H = head_store[set];
        const int head_taps = std::min(q.block, J + 1);
        for (int k = 0; k < head_taps; ++k) H[k] = taps[J - k];
        std::memset(H + head_taps, 0, sizeof(float) * size_t(q.head + 2 - head_taps));
        fft_forward_inplace(fft_specs[log2_of(q.head) - 1], H, fft_work);
        H[1] = H[q.head + 1] = 0.0f;
    } else {
        const int j = item - 1;
        float* H = piece_store[set] + size_t(j) * size_t(SpectrumStride());
        const int first = q.block + j * q.piece, count = std::min(q.piece, J + 1 - first);
        for (int k = 0; k < count; ++k) H[k] = taps[J - first - k];
        std::memset(H + count, 0, sizeof(float) * size_t(q.tail + 2 - count));
        fft_forward_inplace(fft_specs[log2_of(q.tail) - 1], H, fft_work);
        H[1] = H[q.tail + 1] = 0.0f;
    }
    ++spectra_built;
}

// Every spectrum of the set in use, in this frame.
template <int N>
void ImpulseFIR<N>::BuildSpectra(int J) {
    staged = -1;
    for (int item = 0; item <= partition.pieces; ++item) BuildSpectrum(live, item, J);
}

// The frame's share of the set being built; the set complete, it is the one in use from this
// frame on.
template <int N>
void ImpulseFIR<N>::StageSpectra(int J) {
    const int set = 1 - live, items = partition.pieces + 1;
    const int end = std::min(staged + kSpectraPerFrame, items);
    for (; staged < end; ++staged) BuildSpectrum(set, staged, J);
    if (staged == items) {
        live = set;
        staged = -1;
    }
}

// Channel c's batch tail from silence: no frames batched, no batch spectra, no products summed.
template <int N>
void ImpulseFIR<N>::ClearBatches(int c) {
    std::memset(batch[c], 0, sizeof(batch[c]));
    std::memset(history[c], 0, sizeof(history[c]));
    std::memset(sums[c], 0, sizeof(sums[c]));
    batch_frames[c] = 0;
    history_slot[c] = 0;
}

// Pieces from .. to - 1 (all at least 1) times the spectra of the batches as many batches before
// the one being filled, summed for that batch's output.
template <int N>
void ImpulseFIR<N>::SumPieces(int c, int from, int to) {
    const Partition& q = partition;
    const int stride = SpectrumStride();
    for (int j = from; j < to; ++j) {
        const int slot = (history_slot[c] - j + q.pieces) % q.pieces;
        multiply_add_spectra(sums[c], history[c] + size_t(slot) * size_t(stride),
                             PieceSpectra() + size_t(j) * size_t(stride), q.tail);
    }
}

// The batch just completed: its spectrum is kept for the later pieces, piece 0 over it joins the
// products of the earlier batches, and their sum adds into the pending sums from B samples past
// the batch's first sample on.
template <int N>
void ImpulseFIR<N>::FlushBatch(int c) {
    const Partition& q = partition;
    const int span = (q.group - 1) * q.hop + q.frame, K = q.tail;
    const FftSpec* plan = fft_specs[log2_of(K) - 1];
    float* X = history[c] + size_t(history_slot[c]) * size_t(SpectrumStride());
    std::memcpy(X, batch[c], sizeof(float) * size_t(span));
    std::memset(batch[c], 0, sizeof(float) * size_t(span));
    std::memset(X + span, 0, sizeof(float) * size_t(K + 2 - span));
    fft_forward_inplace(plan, X, fft_work);
    X[1] = X[K + 1] = 0.0f;
    float* A = sums[c];
    multiply_add_spectra(A, X, PieceSpectra(), K);
    fft_inverse_inplace(plan, A, fft_work);
    add_into_ring(pending[c], kRing - 1, batch_pos[c] + q.block, A, span + q.piece - 1);
    std::memset(A, 0, sizeof(float) * size_t(K + 2));
    history_slot[c] = (history_slot[c] + 1) % q.pieces;
    batch_frames[c] = 0;
}

template <int N>
void ImpulseFIR<N>::Block(const ChainContext* context, float* samples, int channelCount, uint8_t* toggle,
                          float key) {
    FirWindows w{};
    fir_windows(context, w);
    const int F = context->frameSize, C = context->overlap;
    const int hop = F - C;
    const int J = pre_taps + post_taps;
    const int Jf = std::max(J, 0);

    // Transform: the smallest power of two that holds F + J samples, at most 2^N.
    int order = static_cast<int>(std::log(double(2 * (F + Jf) - 1)) * 1.4426950408889634);
    order = std::clamp(order, 1, N);
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan) {
        if (!limits_reported) {
            limits_reported = 1;
            record_last_error("ImpulseFIR: no transform of the needed order");
            print_once(limits_print, "ImpulseFIR: a frame outside the filter's limits passes unfiltered\n");
        }
        return;
    }
    const int K = 1 << order;
    transform_order = order;
    transform_size = K;

    const Partition next = ChoosePartition(F, hop, J);
    const bool new_split = !(next == partition);
    // A new transform size, split or a reset builds every spectrum now; new taps or a new key
    // alone are staged in the partitioned form (see the top).
    const bool new_taps = key != spectrum_key || taps_changed;
    // The first frame after Prepare builds every spectrum at once, as the frame would have done
    // without it, when the taps or the key changed since.
    const bool rebuild_now = K != spectrum_size || new_split || (prepared && samples && new_taps);

    // Carry of the overlap-add: what the convolution of one frame reaches beyond the hop, rounded
    // up to a multiple of 8. A new length means a new framing: the stores start again from silence.
    const int M = std::max((C + std::min(Jf, K - F) + 7) & ~7, 0);
    if (M != tail_length) {
        tail_length = M;
        for_channels(channelCount, toggle, [&](int c) {
            std::memset(input_store[c], 0, sizeof(float) * size_t(F));
            std::memset(previous_input[c], 0, sizeof(float) * size_t(F));
            std::memset(tail[c], 0, sizeof(float) * size_t(M));
            std::memset(pending[c], 0, sizeof(pending[c]));
            pending_pos[c] = 0;
            if (partition.block) ClearBatches(c);
        });
    }
    // Between the forms the carry moves: the pending sums from the next frame's first sample on
    // are the carry.
    if (new_split) {
        for (int c = 0; c < kChannels; ++c) {
            if (!partition.block && next.block) {
                std::memset(pending[c], 0, sizeof(pending[c]));
                std::memcpy(pending[c], tail[c], sizeof(float) * size_t(M));
                pending_pos[c] = 0;
            } else if (partition.block && !next.block) {
                for (int i = 0; i < M; ++i) tail[c][i] = pending[c][(pending_pos[c] + i) & (kRing - 1)];
            }
            if (partition.block || next.block) ClearBatches(c);
        }
        partition = next;
    }

    spectra_built = 0;
    if (partition.block && (rebuild_now || new_taps)) {
        spectrum_size = K;
        spectrum_key = key;
        taps_changed = 0;
        if (rebuild_now)
            BuildSpectra(J);
        else
            staged = 0;  // a set being built with older taps starts over
    }
    if (partition.block && staged >= 0) StageSpectra(J);
    if (!partition.block && (rebuild_now || new_taps)) {
        spectrum_size = K;
        spectrum_key = key;
        taps_changed = 0;
        staged = -1;
        const int used = J + 1 > 0 ? J + 1 : 0;  // no taps (J < 0): a zero spectrum, silence
        for (int k = 0; k < used; ++k) tap_spectrum[k] = taps[J - k];
        std::memset(tap_spectrum + used, 0, sizeof(float) * size_t(K + 2 - used));
        fft_forward_inplace(plan, tap_spectrum, fft_work);
        tap_spectrum[1] = 0.0f;
        tap_spectrum[K + 1] = 0.0f;
    }

    if (!samples) return;  // Prepare: the geometry's state only
    prepared = 0;
    if (flips_owed) {
        flips_owed = 0;
        if (toggle) *toggle = *toggle ? 0 : 1;
    }
    const bool heavy = F / 2 < C;
    for_channels(channelCount, toggle, [&](int c) {
        float* S = samples + size_t(c) * kRow;
        float* W = work;
        float* st = input_store[c];
        float* p = previous_input[c];
        // Each stream sample enters the convolution once with its complete overlap sum: what the
        // previous frame already fed for a position is taken off again.
        if (!heavy) {
            for (int i = 0; i < C; ++i) W[i] = (w.fade[i] * S[i] + w.fade[i + hop] * st[i + hop]) - p[i + hop];
            for (int i = C; i < hop; ++i) W[i] = S[i];
            for (int i = hop; i < F; ++i) {
                st[i] = S[i];
                W[i] = S[i] * w.tail[i];
                p[i] = W[i];
            }
        } else {
            const int L = std::max(C, hop);
            for (int i = 0; i < F; ++i) {
                float a = S[i] * w.fade[i];
                if (i < L) a += st[i + hop];
                st[i] = a;
                const float b = a * w.long_fade[i];
                if (hop + i < F) {
                    W[i] = b - p[hop + i];
                    p[i] = b;
                } else {
                    W[i] = b;
                    if (i >= L) p[i] = b;
                }
            }
        }
        if (partition.block) {
            Partitioned(c, W, S, w.output);
            return;
        }
        convolve_padded(W, F, plan, K, tap_spectrum, fft_work);
        // The linear convolution ends before K; the carry's rounding may read a few floats past it.
        std::memset(W + K, 0, sizeof(float) * 8);
        float* carry = tail[c];
        for (int i = 0; i < M; ++i) W[i] += carry[i];
        std::memcpy(carry, W + hop, sizeof(float) * size_t(M));
        for (int i = 0; i < F; ++i) S[i] = w.output[i] * W[i];
    });
}

// One frame of channel c in the partitioned form: W holds its F input samples; S receives the
// frame, weighted with the output window.
template <int N>
void ImpulseFIR<N>::Partitioned(int c, float* W, float* S, const float* output) {
    const Partition& q = partition;
    const int F = q.frame, K = q.head, mask = kRing - 1;
    float* R = pending[c];
    const int pos = pending_pos[c];
    if (batch_frames[c] == 0) batch_pos[c] = pos;
    float* b = batch[c] + size_t(batch_frames[c]) * size_t(q.hop);
    for (int i = 0; i < F; ++i) b[i] += W[i];
    const int k = batch_frames[c]++;
    convolve_padded(W, F, fft_specs[log2_of(K) - 1], K, HeadSpectrum(), fft_work);
    add_into_ring(R, mask, pos, W, F + q.block - 1);
    // Frame k of the batch sums its share of the n - 1 earlier batches' products.
    const int64_t earlier = q.pieces - 1;
    SumPieces(c, 1 + int(earlier * k / q.group), 1 + int(earlier * (k + 1) / q.group));
    if (batch_frames[c] == q.group) FlushBatch(c);
    for (int i = 0; i < F; ++i) S[i] = output[i] * R[(pos + i) & mask];
    for (int i = 0; i < q.hop; ++i) R[(pos + i) & mask] = 0.0f;
    pending_pos[c] = (pos + q.hop) & mask;
}

template class ImpulseFIR<14>;
template class ImpulseFIR<16>;
