/*
 * Measures loudness from block powers without keeping a list of past blocks. CloseBlock enters
 * each power into four sliding rings and, above the absolute gate, into one histogram bin, then
 * raises regate. UpdateIntegrated takes that flag, derives the relative gate from the absolute
 * sums and adds up the bins from there on, a few per call. Reset clears the shared counts but
 * leaves the integration's own fields alone; these restart when UpdateIntegrated sees that
 * reset_count has moved.
 */
#include "dsp/loudness/r128.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

R128Channel::R128Channel() {
    resampler = std::make_unique<Resample<2>>();
    if (!resampler) std::exit(1);
    Clear();
}

void R128Channel::Clear() {
    for (double& v : shelf) v = 0.0;
    for (double& v : highpass) v = 0.0;
    for (float& v : block_window) v = 0.0f;
    window_pos = 0;
}

R128::R128() {
    sinc_table = static_cast<float*>(aligned_alloc_or_report_large(kResampleWindowFloats * sizeof(float), 64));
    if (!sinc_table) std::exit(1);
    resample_build_table(sinc_table);
    for (R128Channel& ch : channels) ch.resampler->table = sinc_table;
    for (auto& h : histogram) h.store(0, std::memory_order_relaxed);
    for (auto& h : bin_power) h.store(0, std::memory_order_relaxed);
    SeedDither(1);
    Reset(true);
}

// Last channel first, as they were made in order.
R128::~R128() {
    aligned_free(sinc_table);
    sinc_table = nullptr;
    for (int i = 1; i >= 0; --i) {
        channels[i].resampler.reset();
    }
}

void R128::SeedDither(unsigned seed) {
    // initstate_r needs a zeroed structure, as it would otherwise try to save a previous state
    // through its pointers.
    dither_state_ = random_data{};
    initstate_r(seed, dither_buffer_, sizeof dither_buffer_, &dither_state_);
}

float R128::Dither() {
    int32_t v = 0;
    random_r(&dither_state_, &v);
    // The low 15 bits give a value from 0 up to, but not including, 1.
    return static_cast<float>(v & 32767) * (1.0f / 32768.0f);
}

void R128::Reset(bool flag) {
    last_rate = -1;
    halving_phase_ = 0;
    for (auto& h : histogram) h.store(0, std::memory_order_relaxed);
    for (auto& h : bin_power) h.store(0, std::memory_order_relaxed);
    for (R128Channel& ch : channels) ch.Clear();
    window_full = false;
    absolute_count.store(0, std::memory_order_relaxed);
    absolute_power.store(0, std::memory_order_relaxed);
    if (flag) {
        for (auto& ring : sliding_rings)
            for (float& v : ring) v = 0.0f;
        for (auto& v : sliding_values) v.store(0.0f, std::memory_order_relaxed);
        for (int32_t& p : sliding_pos) p = 0;
    }
    regate.store(1, std::memory_order_relaxed);
    // The integration's own state restarts on its thread when it sees the counter move.
    reset_count.fetch_add(1, std::memory_order_release);
}

void R128::CloseBlock(double p) {
    // The negated comparison also catches NaN, which would otherwise stay in the sums until its
    // ring entry was overwritten.
    if (!(p >= 0.0) || !std::isfinite(p)) p = 0.0;
    const double q = std::sqrt(p);
    for (int w = 0; w < 4; ++w) {
        const int len = kSlidingLengths[w];
        float* ring = sliding_rings[w];
        ring[sliding_pos[w]] = static_cast<float>(p);
        if (++sliding_pos[w] >= len) sliding_pos[w] = 0;
        // Summed anew each time, so no rounding error builds up. Entries not filled yet count as
        // silence, so the longer windows rise gradually after a full reset.
        double sum = 0.0;
        for (int k = 0; k < len; ++k) sum += ring[k];
        // The factor is about -87.996 dB in linear form, so these values are amplitudes, not LUFS.
        sliding_values[w].store(static_cast<float>(std::sqrt(sum / len) * 3.9828464650781825e-05),
                                std::memory_order_relaxed);
    }
    // Only blocks above the absolute gate enter the histogram: a quiet block never counts, whatever
    // bin the dither or a low relative gate would give it.
    if (q > absolute_gate) {
        const double lufs = 20.0 * std::log10(q) - 87.99615;
        // Adding the dither before truncation picks between neighbouring bins in proportion:
        // -22.997 LUFS lies at 4700.3 and lands in bin 4701 about 30% of the time, otherwise in
        // 4700.
        const int bin = std::clamp(static_cast<int>((lufs - kLowestLoudness) * kBinsPerUnit + Dither()), 0, kR128Bins - 1);
        const uint64_t units = static_cast<uint64_t>(std::llround(p * kPowerUnits));
        histogram[bin].fetch_add(1, std::memory_order_relaxed);
        bin_power[bin].fetch_add(units, std::memory_order_relaxed);
        absolute_count.fetch_add(1, std::memory_order_relaxed);
        absolute_power.fetch_add(units, std::memory_order_relaxed);
    }
    // The release store publishes the counts above to the thread that sees the flag with an
    // acquire.
    regate.store(1, std::memory_order_release);
}

float R128::UpdateIntegrated(int k) {
    const uint32_t resets = reset_count.load(std::memory_order_acquire);
    if (resets != seen_reset_) {
        seen_reset_ = resets;
        scan_pos = -1;
        integrated = kR128NoMeasurement;
    }
    // The flag is taken only between passes, so a block closed during a pass leaves it raised and
    // brings on another pass. The plain load spares the exchange when nothing is new.
    if (scan_pos < 0 && regate.load(std::memory_order_acquire) && regate.exchange(0, std::memory_order_acq_rel)) {
        const uint64_t count = absolute_count.load(std::memory_order_relaxed);
        const uint64_t power = absolute_power.load(std::memory_order_relaxed);
        if (count > 0) {
            const double c = std::sqrt(double(power) / kPowerUnits / double(count));
            // The relative gate lies 10 dB below the mean power of the counted blocks: a mean of
            // -23 LUFS gives -33, which is bin 3700. Means below -60 clamp to bin 0.
            gate_level = static_cast<float>(std::pow(10.0, (20.0 * std::log10(std::max(c, 1e-6)) - 10.0) / 20.0));
            const double gate = 20.0 * std::log10(std::max(double(gate_level), 1e-6)) - 87.99615;
            gate_bin = std::clamp(static_cast<int>((gate - kLowestLoudness) * kBinsPerUnit + 0.5), 0, kR128Bins - 1);
            scan_pos = gate_bin;
            gated_count = 0;
            gated_power = 0;
            pass_reset_ = resets;
        }
    }
    if (scan_pos < 0) return integrated;
    if (k < 1) k = 1;
    // The 64-bit sum keeps a large k from overflowing. From bin 3700 with k = 256, a pass takes 18
    // calls.
    const int end = static_cast<int>(std::min<int64_t>(int64_t(scan_pos) + k, kR128Bins));
    for (int b = scan_pos; b < end; ++b) {
        gated_count += histogram[b].load(std::memory_order_relaxed);
        gated_power += bin_power[b].load(std::memory_order_relaxed);
    }
    if (end < kR128Bins) {
        // Until the last bin is reached, callers keep getting the previous result.
        scan_pos = end;
        return integrated;
    }
    scan_pos = -1;
    // A reset while the pass ran leaves its result out; the next pass starts afresh.
    if (pass_reset_ != reset_count.load(std::memory_order_acquire) || gated_count == 0) return integrated;
    const double d = std::sqrt(double(gated_power) / kPowerUnits / double(gated_count));
    integrated = static_cast<float>(20.0 * std::log10(std::max(d, 1e-6)) - 87.99615);
    return integrated;
}

void gui_reset_loudness_meter(R128* meter) {
    if (meter) meter->RequestReset();
}
