/*
 * Filters channels in place by scaling their spectra with gains taken from a shared equalizer
 * record. Process asks peq_update_curve for a new dB curve, converts it to linear gains only when
 * one was written, and then runs forward FFT, multiplication and inverse FFT per channel. The
 * cache slot chosen at construction lets several blocks use one record and still notice changes
 * independently.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch_record.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/equalizer/peq_curve.h"
#include "platform/assert_log.h"
#include "platform/fft.h"
#include "platform/fft_table.h"

namespace {

constexpr int kChannelStride = 4224;

}  // namespace

EqualizerSettings::EqualizerSettings() { peq.SetUse(PeqUse::kEqualizer); }

int Equalizer::SlotFor(int index, int low_latency) {
    // Rows are indexes, columns the normal and low-latency variants. All sixteen slots differ: if
    // two blocks shared one, an update by the first would mark the curve as current and the second
    // would keep old gains.
    static constexpr int kSlots[8][2] = {{36, 43},   {50, 57},   {92, 99},  {134, 113},
                                         {141, 120}, {148, 127}, {64, 71},  {78, 85}};
    if (index < 0 || index > 7) return -1;
    return kSlots[index][low_latency ? 1 : 0];
}

Equalizer::Equalizer(EqualizerSettings* s, int ll, int i)
    : low_latency(static_cast<uint8_t>(ll ? 1 : 0)), index(i), settings(s) {
    Audio::Reset();
    force = 0;
    sample_rate = 0.0f;
    SetFftOrder(kMaxOrder);
    for (float& g : gain) g = 1.0f;
    slot_ = SlotFor(index, low_latency);
    if (slot_ < 0) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) assert_log(false, "Equalizer built with an index outside 0..7; it passes audio unchanged");
    }
}

void Equalizer::Reset() { Audio::Reset(); }

void Equalizer::Process(const ScratchRecord* scratch, const ChainContext* context, float* channels, int count,
                        uint8_t* toggle) {
    gains_updated_ = false;
    if (scratch) AttachScratch(scratch);
    const bool flip = toggle && *toggle != 0;
    // The toggle flips even when the call returns early below.
    if (toggle) *toggle = flip ? 0 : 1;
    if (!context || !settings || slot_ < 0) return;
    const int order = context->fftOrder;
    if (order < 1 || order > kMaxOrder) return;
    sample_rate = context->sampleRate;
    if (order != fft_order) SetFftOrder(order);
    const FftSpec* plan = fft_specs[order - 1];
    if (!plan || !fft_work) return;

    const bool forced = force != 0;
    const int n = fft_size;
    const bool written = peq_update_curve(&settings->peq, n, curve_db, 0, slot_, forced, sample_rate);
    // A forced call writes unless another thread held the curve; the force then waits for the
    // next call instead of being lost.
    if (written || !forced) force = 0;
    // Without a new curve, because nothing changed or the lock was held, the previous gains stay
    // in use.
    if (written) {
        float largest = 0.0f;
        for (int k = 0; k <= n / 2; ++k) {
            // Converts dB to linear: 6 dB gives about 1.995.
            gain[k] = std::exp(0.05f * 2.3025851f * curve_db[k]);
            largest = std::max(largest, gain[k]);
        }
        settings->max_gain.store(largest, std::memory_order_relaxed);
        gains_updated_ = true;
    }
    // A null buffer still lets the call refresh the gains.
    if (!channels) return;
    for (int j = 0; j < count; ++j) {
        const int c = flip ? count - 1 - j : j;
        float* x = channels + static_cast<int64_t>(c) * kChannelStride;
        // A channel whose forward transform fails is skipped, and the others still run.
        if (fft_forward_inplace(plan, x, fft_work) != kFftOk) continue;
        for (int k = 0; k <= n / 2; ++k) {
            x[2 * k] *= gain[k];
            x[2 * k + 1] *= gain[k];
        }
        fft_inverse_inplace(plan, x, fft_work);
    }
}
