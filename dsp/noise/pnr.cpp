/*
 * Each block passes through up to three stages: its magnitudes are stored in a ring of slots, the
 * ring is turned into per-bin statistics by Learn, and Filter lowers the bins of the same frame by
 * those statistics. Storing comes first, so in continuous learning a frame already counts towards
 * the print applied to it. Process allocates no slots itself: it raises slotRequest, skips the
 * store, and picks up the pointers once PrepareSlots has published them from another thread. The
 * pass bit travels through all stages and flips after each completed sweep over the channels, so
 * successive sweeps run in opposite directions.
 */
#include "dsp/noise/pnr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/common/chain_context.h"
#include "dsp/common/spectrum_record.h"
#include "dsp/exciter/magnitude_lists.h"
#include "dsp/kernels/merge_sort.h"
#include "dsp/noise/bin_history.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kRow = kPnrRowFloats;

// Channel k of a pass over C channels: upward, or downward when down is set.
inline int PassChannel(bool down, int C, int k) { return down ? C - 1 - k : k; }

}  // namespace

void block_ring_clear(SpectrumHistory* h) {
    if (!h) return;
    h->written[0].store(0, std::memory_order_relaxed);
    h->written[1].store(0, std::memory_order_relaxed);
    std::memset(h->input, 0, sizeof(h->input));
    std::memset(h->output, 0, sizeof(h->output));
    std::memset(h->peaks, 0, sizeof(h->peaks));
}

Pnr::Pnr(PnrSettings* s, int lowLatency) : settings(s) {
    // The index selects this instance's own print, restart and reload entries in the settings
    // record that both frameworks share.
    frameworkIndex = lowLatency ? 1 : 0;
    if (!lowLatency) {
        // Zeroed memory: the rings start empty. Without memory the message is out and the block
        // runs without its history.
        if (void* p = aligned_alloc_zeroed(sizeof(SpectrumHistory), 64)) history = new (p) SpectrumHistory;
    }
    Reset();
}

Pnr::~Pnr() {
    for (auto& row : slots)
        for (auto& s : row) aligned_free(s.exchange(nullptr));
    if (history) {
        // The object was built by placement new in aligned memory, so its destructor is called by
        // hand before the memory goes back to the matching free.
        history->~SpectrumHistory();
        aligned_free(history);
    }
}

void Pnr::Reset() {
    Audio::Reset();
    storedCount = 0;
    writePosition = 0;
    learnedAt = -1;
    if (settings) {
        // This flag is shared with the other framework's instance, so resetting one of them stops
        // the filtering in both until it is set again.
        settings->printReady.store(0, std::memory_order_release);
        settings->restart[frameworkIndex].store(0, std::memory_order_relaxed);
    }
}

bool Pnr::PrepareSlots() {
    // The exchange takes the request and clears it in one step, so a request raised while the loop
    // below runs is kept for the next call.
    if (!settings || !slotRequest.exchange(0, std::memory_order_acq_rel)) return true;
    int wanted = slotsWanted.load(std::memory_order_acquire);
    if (settings->learningRequest.load(std::memory_order_acquire)) wanted = kSlots;
    wanted = std::clamp(wanted, 0, int(kSlots));
    for (int i = 0; i < wanted; ++i) {
        for (int c = 0; c < 2; ++c) {
            if (slots[i][c].load(std::memory_order_relaxed)) continue;
            auto* p = static_cast<float*>(aligned_alloc_or_report(int32_t(kSlotFloats * sizeof(float)), 64));
            if (!p) {
                // The request is raised again so that a later call resumes here. Slots allocated
                // so far stay in place and are skipped by the test above.
                slotRequest.store(1, std::memory_order_release);
                return false;
            }
            // The release store pairs with the acquire load in Process, which may use the slot
            // from its next frame on.
            slots[i][c].store(p, std::memory_order_release);
        }
    }
    return true;
}

void Pnr::Process(void* fftWork, ChainContext* framing, float* bins, float* channels, int channelCount,
                  uint8_t direction, bool record) {
    fft_work = fftWork;
    if (!settings || !framing || !bins || !channels) return;
    PnrSettings& S = *settings;
    const int k = frameworkIndex;
    PnrPrint& P = S.print[k];
    sample_rate = framing->sampleRate;
    const int F = framing->frameSize;
    const int order = framing->fftOrder;
    // Frames above 4,096 samples do not fit the slots and the print: they pass unchanged.
    if (F < 2 || F > kPnrMaxFrame || order < 1 || order > kFftMaxOrder || (1 << order) != F) return;
    const int O = framing->overlap;
    const int C = std::clamp(channelCount, 0, 2);
    const int R = int(framing->sampleRate + 0.5f);
    const int hop = framing->hop > 0 ? framing->hop : F - O;
    const int half = F / 2;
    if (fft_order != order) SetFftOrder(order);

    // Reload: adopt the stored print's framing and start counting again.
    if (S.reload[k].exchange(0, std::memory_order_acq_rel)) {
        storedCount = 0;
        writePosition = 0;
        // With 0 here learnedAt equals writePosition, so Learn does not run on the empty ring. The
        // -1 of a restart would make it run and wipe the print that was just adopted.
        learnedAt = 0;
        snapshot[0] = P.frameSize.load(std::memory_order_relaxed);
        snapshot[1] = P.overlap.load(std::memory_order_relaxed);
        snapshot[2] = P.channels.load(std::memory_order_relaxed);
        snapshot[3] = P.rate.load(std::memory_order_relaxed);
    }
    bool request = S.learningRequest.load(std::memory_order_acquire) != 0;
    const bool continuous = S.continuousLearning != 0;
    if (request || continuous) {
        // Magnitudes taken with another framing cannot share a ring, so any difference starts it
        // again. The snapshot begins as zeros, so the first learning block restarts too unless a
        // reload filled it.
        if (snapshot[0] != F || snapshot[1] != O || snapshot[2] != C || snapshot[3] != R)
            S.restart[k].store(1, std::memory_order_release);
        // The framing is written while learning still runs, because the match below is worked out
        // before Learn. Without this the block that ends the learning could not filter with its
        // new print.
        P.frameSize.store(F, std::memory_order_relaxed);
        P.overlap.store(O, std::memory_order_relaxed);
        P.channels.store(C, std::memory_order_relaxed);
        P.rate.store(R, std::memory_order_relaxed);
        snapshot[0] = F, snapshot[1] = O, snapshot[2] = C, snapshot[3] = R;
    }
    if (S.restart[k].exchange(0, std::memory_order_acq_rel)) {
        storedCount = 0;
        writePosition = 0;
        learnedAt = -1;
    }
    const int pr = P.rate.load(std::memory_order_relaxed);
    const bool match = P.frameSize.load(std::memory_order_relaxed) == F &&
                       P.overlap.load(std::memory_order_relaxed) == O &&
                       P.channels.load(std::memory_order_relaxed) == C && (pr == R || pr == 0);
    P.match.store(match ? 1 : 0, std::memory_order_relaxed);

    // Capacity: the whole slot set, or the frames of the learning time in continuous learning.
    int cap = kSlots;
    if (continuous) {
        // Example: 48,000 Hz, 0.3 s and a hop of 1,024 samples give 14.06, so 14 frames.
        const double frames = double(framing->sampleRate) * double(S.learningTime) / double(std::max(hop, 1));
        cap = std::clamp(int(frames), 1, int(kSlots));
    }
    // When the ring grows, the added slots are marked empty. Growing from 14 to 20 with
    // writePosition at 5 raises storedCount to 15 after one store although slot 14 has not been
    // written again; the cleared mark keeps it out of Learn.
    if (cap > capacity) std::memset(slotValid + std::max(capacity, 0), 0, size_t(cap - std::max(capacity, 0)));
    capacity = cap;

    // Storing decision; the main framework ends the learning when its buffer is full.
    if (request && k == 0 && writePosition >= kSlots - 1) {
        S.learningRequest.store(0, std::memory_order_release);
        request = false;
    }
    const bool store = (request && writePosition < kSlots) || (!request && continuous && writePosition <= kSlots - 1);
    slotsWanted.store(store ? capacity : 0, std::memory_order_release);

    uint8_t pass = direction ? 1 : 0;  // bit 0: the current pass runs downward
    const FftSpec* plan = fft_specs[order - 1];
    if (store && C > 0 && plan) {
        float* rows[2] = {slots[writePosition][0].load(std::memory_order_acquire),
                          slots[writePosition][1].load(std::memory_order_acquire)};
        bool ready = true;
        for (int c = 0; c < C; ++c) ready = ready && rows[c];
        // A slot that does not exist yet is asked for; this frame is not stored.
        if (!ready) slotRequest.store(1, std::memory_order_release);
        if (ready) {
            for (int i = 0; i < C; ++i) {
                const int c = PassChannel(pass & 1, C, i);
                // The transform writes into bins and leaves the channel samples alone, so Filter
                // can transform the same frame again.
                fft_forward(plan, channels + size_t(c) * kRow, bins, fft_work);
                float* row = rows[c];
                for (int b = 0; b <= half; ++b) row[b] = std::sqrt(bins[2 * b] * bins[2 * b] + bins[2 * b + 1] * bins[2 * b + 1]);
            }
            pass ^= 1;
            slotValid[writePosition] = 1;
            storedCount = std::min(storedCount + 1, capacity);
            if (++writePosition >= capacity) writePosition = 0;
        }
    }
    // A shorter learning time can leave both counters beyond the new capacity, even in a block
    // that stores nothing.
    storedCount = std::min(storedCount, capacity);
    if (writePosition >= capacity) writePosition = 0;

    // Learn sets learnedAt to storedCount. While the ring has not wrapped, that equals
    // writePosition, so a finished learning of 600 frames is computed once. A full ring has
    // storedCount at capacity and writePosition below it, so the two differ and the print is
    // recomputed in every block of continuous learning.
    if (learnedAt != writePosition && (!request || continuous)) Learn(F, O, C, R, half, pass);

    const bool filter = S.printReady.load(std::memory_order_acquire) && (!request || continuous) && match && plan;
    if (filter) Filter(fft_work, order, half, bins, channels, C, record, pass);
}

void Pnr::Learn(int F, int O, int C, int R, int half, uint8_t& pass) {
    PnrSettings& S = *settings;
    PnrPrint& P = S.print[frameworkIndex];
    learnedAt = storedCount;
    ++recomputes;
    const int n = storedCount;
    // lo and hi bound the sorted values that are kept: with 100 frames and 0.1 ignored at each
    // end, indices 10 to 89.
    const int lo = int(S.ignoreLowest * float(n) + 0.5f);
    const int hi = int((1.0f - S.ignoreHighest) * float(n) + 0.5f);
    if (lo >= hi) {
        // Nothing is left between the trimmed ends: the print no longer applies.
        P.frameSize.store(0, std::memory_order_relaxed);
        for (int c = 0; c < C; ++c) {
            std::fill(P.minimum[c], P.minimum[c] + half + 1, 0.0f);
            std::fill(P.mean[c], P.mean[c] + half + 1, 0.0f);
            std::fill(P.deviation[c], P.deviation[c] + half + 1, 0.0f);
        }
        return;
    }
    // The frames taken: the stored slots that hold data (all of them unless an allocation failed).
    int frames[kSlots];
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (slotValid[i] && slots[i][0].load(std::memory_order_relaxed) &&
            (C < 2 || slots[i][1].load(std::memory_order_relaxed)))
            frames[m++] = i;
    // Without a usable slot the previous print stays as it is.
    if (m < 1) return;
    // m can be smaller than n, so the bounds are fitted to it again. h0 stays at least one above
    // l0, which keeps the divisions by h0 - l0 valid.
    const int l0 = std::min(lo, m - 1), h0 = std::clamp(hi, l0 + 1, m);
    const float position = std::clamp(S.medianPosition, 0.0f, 1.0f);
    // Example: 100 frames at position 0.1 give int(9.9 + 0.5), which is index 10 of the sorted
    // values.
    const int minAt = std::clamp(int(float(m - 1) * position + 0.5f), 0, m - 1);
    for (int i = 0; i < C; ++i) {
        const int c = PassChannel(pass & 1, C, i);
        for (int b = 0; b <= half; ++b) {
            for (int j = 0; j < m; ++j) gather[j] = slots[frames[j]][c].load(std::memory_order_relaxed)[b];
            // Both the percentile and the trimming pick values by rank, so each bin's values are
            // sorted over time first. The end index is inclusive.
            merge_sort_pair(gather, sortBuffer, 0, m - 1);
            double sum = 0.0;
            for (int j = l0; j < h0; ++j) sum += gather[j];
            const double mean = sum / double(h0 - l0);
            double var = 0.0;
            for (int j = l0; j < h0; ++j) var += (mean - gather[j]) * (mean - gather[j]);
            P.minimum[c][b] = gather[minAt];
            P.mean[c][b] = float(mean);
            P.deviation[c][b] = float(std::sqrt(var / double(h0 - l0)));
        }
    }
    pass ^= 1;
    // Each framework applies only its own print, on its own thread; print ready goes out after
    // the whole print is written.
    P.frameSize.store(F, std::memory_order_relaxed);
    P.overlap.store(O, std::memory_order_relaxed);
    P.channels.store(C, std::memory_order_relaxed);
    P.rate.store(R, std::memory_order_relaxed);
    S.printReady.store(1, std::memory_order_release);
}

// Lowers each bin towards what exceeds the learned noise, in place through bins, and publishes the
// sorted spectra when a history is in use.
void Pnr::Filter(void* work, int order, int half, float* bins, float* channels, int C, bool record,
                 uint8_t& pass) {
    PnrSettings& S = *settings;
    const PnrPrint& P = S.print[frameworkIndex];
    const FftSpec* plan = fft_specs[order - 1];
    const float minW = S.minimumWeight, meanW = S.meanWeight, sigmaM = S.sigmaMultiplier;
    const float L = S.sigmaSteepness;
    // The magnitude history only feeds the spectrum displays: with a record attached that no
    // display has read lately, the frame's sorting and publication are left out.
    SpectrumHistory* h = record && (!display || display->watch.Watched()) ? history : nullptr;
    // This local hides the member of the same name: it holds the history position used for each
    // channel, or -1 for a channel not processed.
    int slots[2] = {-1, -1};
    for (int i = 0; i < C; ++i) {
        const int c = PassChannel(pass & 1, C, i);
        float* x = channels + size_t(c) * kRow;
        fft_forward(plan, x, bins, work);
        int slot = 0;
        float peakIn = 0.0f;
        if (h) {
            // written is a running count and the mask turns it into a ring position. The input and
            // output lists of a frame share that position, so the count moves on only after both
            // are filled.
            slot = h->written[c].load(std::memory_order_relaxed) & (SpectrumHistory::kSlots - 1);
            peakIn = sort_magnitudes(bins, h->input[c][slot], half, false);
        }
        const float* mn = P.minimum[c];
        const float* me = P.mean[c];
        const float* dv = P.deviation[c];
        for (int b = 0; b <= half; ++b) {
            float& re = bins[2 * b];
            float& im = bins[2 * b + 1];
            // The small offset keeps the division by J valid for a silent bin.
            const float J = std::sqrt(re * re + im * im) + 1e-7f;
            const float a = me[b] * meanW;
            const float s = dv[b] * sigmaM;
            // t runs from -1 at s below the weighted mean to 1 at s above it. The lower limit of 1
            // on the divisor covers bins whose deviation is 0.
            const float t = std::clamp((J - a) / std::max(s, 1.0f), -1.0f, 1.0f);
            // From s above the mean upward this is plain subtraction of a; below that, up to 2 x L
            // x s is added back. With mean 10, deviation 2, multiplier 3, steepness 0.5 and
            // weights of 1, a is 10 and s is 6: J = 20 gives v = 10 and J = 10 gives v = 3.
            const float v = std::max((J - t * L * s) + (L * s - a), 0.0f);
            const float u = std::max(J - mn[b] * minW, 0.0f);
            // The smaller result wins. With a minimum of 6 in the example above, u is 14 and 4, so
            // the gains are 0.5 and 0.3. As u does not exceed J for weights of 0 or more, v cannot
            // raise a bin.
            const float g = std::min(v, u) / J;
            re *= g;
            im *= g;
        }
        if (h) {
            const float peakOut = sort_magnitudes(bins, h->output[c][slot], half, false);
            h->peaks[c][slot] = std::max(peakIn, peakOut);
            // The release makes the lists and the peak visible to a reader that sees the new count
            // with an acquire load.
            h->written[c].fetch_add(1, std::memory_order_release);
            if (c < 2) slots[c] = slot;
        }
        fft_inverse(plan, bins, x, work);
    }
    pass ^= 1;
    // The frame's spectra for the displays: the input and output of both channels (channel 1
    // repeats channel 0 on a mono block).
    if (h && display && slots[0] >= 0) {
        const int s0 = slots[0], s1 = slots[1] >= 0 ? slots[1] : s0, c1 = slots[1] >= 0 ? 1 : 0;
        const float* const rows[SpectrumRecord::kRings] = {h->input[0][s0], h->input[c1][s1], h->output[0][s0],
                                                           h->output[c1][s1]};
        // Both groups get the same peak, the largest over the input and output of the channels
        // shown.
        const float top = std::max(h->peaks[0][s0], h->peaks[c1][s1]);
        const float peaks[SpectrumRecord::kGroups] = {top, top};
        display->WriteFrame(rows, peaks);
    }
}
