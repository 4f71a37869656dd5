/*
 * Supplies the helpers of the dynamics stage: a per-block copy of the switches, the microphone
 * mix, gain application and interleaving for the AGC, the copying of compressor settings between
 * bands, and the estimate of the chain's total gain. Settings and meters are shared with other
 * threads, so they go through relaxed atomics, a record's writer bracket or a try-lock, and
 * nothing here waits. The copy functions compare first and report whether they stored anything.
 * The factor functions yield plain multipliers of the kind expected_gains combines.
 */
#include "engine/main_chain/stage_dynamics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "dsp/multiband/compressor2_settings.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/frameworks/chain_block_switches.h"

// Loads the shared switches into a plain struct, so code that reads k sees one value per switch
// however often it looks. The loads are relaxed and separate: each value is whole, but two
// switches changed together by another thread may land in different calls.
void take_dynamics_switches(DynamicsSwitches& k, const ChainBlockSwitches& b) {
    constexpr auto r = std::memory_order_relaxed;
    k.natural_dynamics = b.naturalDynamics.load(r);
    k.immersive_bass = b.vidodevezEded.load(r);
    k.phase_equalizer = b.phaseEqualizer.load(r);
    k.auto_eq = b.autoEq.load(r);
    k.microphone = b.microphone.load(r);
    k.mic_pnr = b.micPnr.load(r);
    k.mic_pnr_difference = b.micPnrDifference.load(r);
    k.mic_dereverb = b.micDeReverb.load(r);
    k.mic_gate = b.micGate.load(r);
    k.mic_gate_difference = b.micGateDifference.load(r);
    k.mic_compressor = b.micCompressor.load(r);
    k.mic_multiband = b.micMultiband.load(r);
    k.mic_compressor2 = b.micCompressor2.load(r);
    k.low_level_boost = b.lowLevelBoost.load(r);
    k.pre_agc = b.preAgc.load(r);
    k.agc = b.agc.load(r);
    k.agc_alternate = b.agcAlternate.load(r);
    k.bass_agc = b.bassAgc.load(r);
    k.post_agc1 = b.postAgc1.load(r);
    k.post_agc2 = b.postAgc2.load(r);
    k.legacy_bass_boost = b.legacyBassBoost.load(r);
    k.bs412 = b.outputPrep.bs412.load(r);
    k.sub_bass = b.subBass.load(r);
    k.old_multiband = b.oldMultiband.load(r);
    k.multiband1 = b.multibandCompressor1.load(r);
    k.multiband2 = b.multibandCompressor2.load(r);
    k.wideband_compressor = b.outputPrep.compressor.load(r);
    k.wideband_compressor2 = b.outputPrep.compressor2.load(r);
    k.protection = b.outputPrep.protection.load(r);
    k.startup = b.startup.load(r);
    k.input_gain = b.inputGain.load(r);
    k.bass_place = b.bassQuendelPlace.load(r);
    k.highpass_active = b.highpassActive.load(r);
    k.highpass_phase_linear = b.highpassPhaseLinear.load(r);
    k.highpass_precise = b.highpassPrecise.load(r);
    k.highpass_in_side_chains = b.highpassInSideChains.load(r);
    k.highpass_frequency = b.highpassFrequency.load(r);
    k.sidechain_offset = b.highpassSidechainOffset.load(r);
    k.sidechain_offset_bigstep = b.highpassSidechainOffsetBigstep.load(r);
}

// Derives the scale g from the share of the frame that is not hop, then lowers the high-pass
// frequency by offsets scaled with it. With N 4096 and hop 3072 the share is 0.25 and g is 0.5, so
// A loses a quarter of sidechain_offset and B half of sidechain_offset_bigstep.
SideChainFrequencies side_chain_frequencies(int N, int hop, const DynamicsSwitches& sw) {
    SideChainFrequencies f;
    // The test on N avoids a division by zero; an empty frame gives r = 0 and so g = 0.
    const float r = N > 0 ? float(N - hop) / float(N) : 0.0f;
    // g rises linearly and saturates at 1 once hop is half of N or less.
    f.g = r <= 0.5f ? 2.0f * r : 1.0f;
    // Unless the four switches are on together, A and B stay as the struct initialises them. The
    // floor at 0 keeps a large offset from producing a negative frequency.
    if (sw.highpass_active && sw.highpass_phase_linear && sw.highpass_precise && sw.highpass_in_side_chains) {
        f.A = std::max(0.0f, sw.highpass_frequency - sw.sidechain_offset * f.g * f.g);
        f.B = std::max(0.0f, sw.highpass_frequency - sw.sidechain_offset_bigstep * f.g);
    }
    return f;
}

// Looks the gate up by place; a place outside 0 to 5 falls back to 15 instead of reading past the
// table.
int immersive_bass_gate(int place) {
    static constexpr int kGates[] = {16, 20, 29, 37, 42, 50};
    return place >= 0 && place < 6 ? kGates[place] : 15;
}

// Reads a peak that mic_mix may be storing at the same moment. The index is not checked; mic_mix
// fills k and k + 2, so 0 to 3 are in use.
float mic_meter(const MicMixerSettings& m, int i) {
    return std::atomic_ref<const float>(m.meter[i]).load(std::memory_order_relaxed);
}

// Only leaves a request. The held peak is replaced when mic_mix next handles meter i, so a read of
// the meter before then still returns the old value.
void mic_meter_reset(MicMixerSettings& m, int i) {
    std::atomic_ref<uint8_t>(m.reset[i]).store(1, std::memory_order_relaxed);
}

namespace {
// One value of the mixer's record, which the settings passes store while the chain runs.
template <class T>
T load(const T& v) {
    return std::atomic_ref<const T>(v).load(std::memory_order_relaxed);
}
}  // namespace

// Adds the microphone to the block in place and updates the peak meters. Both buffers are planar,
// with channel c starting at c * stride. Gains are worked out once per call and then stay constant
// over the n samples, so a changed setting takes effect at the next call.
void mic_mix(MicMixerSettings& m, const float* mic, float* block, int stride, int C, int n, uint8_t& toggle,
             bool termPeaks) {
    // The coefficient arrays hold two entries, so a larger C would index past them; a negative C
    // becomes 0 and nothing is mixed.
    C = std::clamp(C, 0, 2);
    // The settings passes store the mixer's values while the chain runs: each is read once.
    const float master = load(m.master_gain);
    const int32_t mode = load(m.mode);
    // Coefficients: a channel the block does not have contributes nothing.
    float g[2] = {0.0f, 0.0f}, left[2], right[2];
    for (int c = 0; c < C; ++c) g[c] = load(m.enable[c]) ? master * load(m.gain[c]) : 0.0f;
    for (int c = 0; c < 2; ++c) {
        // A pan outside -1 .. +1 would turn a gain negative (a polarity flip).
        const float p = std::clamp(load(m.pan[c]), -1.0f, 1.0f);
        // Pan only attenuates the opposite side and never boosts. With g = 1, a pan of 0.25 gives
        // left 0.75 and right 1, and a pan of -1 gives left 1 and right 0.
        left[c] = p >= 0.0f ? g[c] * (1.0f - p) : g[c];
        right[c] = p >= 0.0f ? g[c] : g[c] * (1.0f + p);
    }
    // The channel order flips on every call through the caller's toggle. Each channel writes only
    // its own part of the block and its own two meters, so the order does not change the mix.
    const bool descending = toggle != 0;
    toggle ^= 1;
    for (int j = 0; j < C; ++j) {
        const int k = descending ? C - 1 - j : j;
        float* x = block + size_t(k) * size_t(stride);
        // (source channel, coefficient) of up to two terms.
        int src[2] = {-1, -1};
        float coef[2] = {0.0f, 0.0f};
        // Mode 0 feeds each channel from its own microphone channel, modes 1 and 2 feed both from
        // microphone channel 0 or 1, and mode 3 sums the two panned channels. Any other mode adds
        // nothing, yet the meters below are still updated with a zero peak.
        switch (mode) {
        case 0: src[0] = k, coef[0] = g[k]; break;
        case 1: src[0] = 0, coef[0] = g[0]; break;
        case 2: src[0] = 1, coef[0] = g[1]; break;
        case 3:
            src[0] = 0, coef[0] = k == 0 ? left[0] : right[0];
            src[1] = 1, coef[1] = k == 0 ? left[1] : right[1];
            break;
        default: break;
        }
        // Terms from microphone channels the block does not have are left out.
        const float* b0 = src[0] >= 0 && src[0] < C ? mic + size_t(src[0]) * size_t(stride) : nullptr;
        // In a mono block this drops the second term of mode 3 and the only term of mode 2, since
        // microphone channel 1 is then not read.
        const float* b1 = src[1] >= 0 && src[1] < C ? mic + size_t(src[1]) * size_t(stride) : nullptr;
        float peak = 0.0f, peaks[2] = {0.0f, 0.0f};
        if (b0 || b1) {
            for (int i = 0; i < n; ++i) {
                const float t0 = b0 ? b0[i] * coef[0] : 0.0f, t1 = b1 ? b1[i] * coef[1] : 0.0f;
                const float add = t0 + t1;
                x[i] += add;
                // The peak of the sum is kept apart from the peaks of its terms, because opposite
                // signs cancel: 0.5 and -0.5 sum to 0 while each term peaks at 0.5.
                peak = std::max(peak, std::fabs(add));
                peaks[0] = std::max(peaks[0], std::fabs(t0));
                peaks[1] = std::max(peaks[1], std::fabs(t1));
            }
        }
        // Only mode 3 sets a second source. With termPeaks, meter k then shows the term from
        // microphone channel 0 and meter k + 2 the one from channel 1; otherwise both show the
        // peak of what was added.
        const bool split = termPeaks && src[1] >= 0;
        for (int i : {k, k + 2}) {
            // Samples are on a scale where 32768 is full level, so a peak of 16384 is stored as
            // 0.5.
            const float v = (split ? peaks[i == k ? 0 : 1] : peak) * (1.0f / 32768.0f);
            std::atomic_ref<float> meter(m.meter[i]);
            // The exchange reads and clears the request in one step, so a request arriving just
            // afterwards is kept for the next call instead of being lost.
            const bool reset = std::atomic_ref<uint8_t>(m.reset[i]).exchange(0, std::memory_order_relaxed) != 0;
            // Without a request the meter holds its highest value; with one it restarts from this
            // block's peak. The load and the store are separate operations, so the hold relies on
            // a single writer per meter.
            meter.store(reset ? std::max(v, 0.0f) : std::max(v, meter.load(std::memory_order_relaxed)),
                        std::memory_order_relaxed);
        }
    }
}

// Multiplies each sample by the smaller of the two gains times f, but never by less than 1, so
// this step can only raise the level. Gains 3 and 2 with f = 0.8 give 1.6; with f = 0.4 the
// product 0.8 is lifted to 1.
void low_level_boost(float* block, const float* g1, const float* g2, int stride, int C, int n, float f,
                     uint8_t& toggle) {
    const bool descending = toggle != 0;
    toggle ^= 1;
    for (int j = 0; j < C; ++j) {
        const int c = descending ? C - 1 - j : j;
        float* x = block + size_t(c) * size_t(stride);
        const float* a = g1 + size_t(c) * size_t(stride);
        const float* b = g2 + size_t(c) * size_t(stride);
        for (int i = 0; i < n; ++i) x[i] *= std::max(1.0f, std::min(a[i], b[i]) * f);
    }
}

// Interleaves the planar block into left/right pairs, so pairs needs room for 2 * n floats. A mono
// block fills both halves of a pair with the same sample, and channels beyond the second are
// ignored.
void agc_pairs_from_block(const float* block, int stride, int C, int n, float* pairs) {
    const float* l = block;
    const float* r = C >= 2 ? block + stride : block;
    for (int i = 0; i < n; ++i) {
        pairs[2 * i] = l[i];
        pairs[2 * i + 1] = r[i];
    }
}

void agc_pairs_to_block(const float* pairs, float* block, int stride, int C, int n) {
    if (C >= 2) {
        for (int i = 0; i < n; ++i) {
            block[i] = pairs[2 * i];
            block[stride + i] = pairs[2 * i + 1];
        }
    } else {
        // Averaging undoes the duplication made by agc_pairs_from_block: if both halves got the
        // same gain, the mono sample comes back with exactly that gain.
        for (int i = 0; i < n; ++i) block[i] = (pairs[2 * i] + pairs[2 * i + 1]) * 0.5f;
    }
}

namespace {

// One float of a record that another thread may write (the interface, or a later stage's block
// of another worker's block: a multiband writes its bands' output scale every block).
float load_relaxed(const float& v) {
    // The cast only meets the type atomic_ref<float> asks for; the value is read and never
    // written.
    return std::atomic_ref<float>(const_cast<float&>(v)).load(std::memory_order_relaxed);
}

}  // namespace

// Reads the three gains one by one, so they may stem from different moments if another thread is
// writing. A null record returns the struct's own initial values.
CompressorGains compressor_gains(const BandRecord* r) {
    CompressorGains g;
    if (r) {
        g.g1 = load_relaxed(r->gains[4]);  // amplification
        g.g2 = load_relaxed(r->amplification_out);
        g.g3 = load_relaxed(r->gains[6]);  // output scale
    }
    return g;
}

// Finds the band with the largest gain product and scales it by the section's drive and
// amplification. Band gains of 1.5 and 2 with drive 2 and amplification 1 give 4. A section
// without bands yields 0, so callers must consult the band count, as expected_gains does.
float multiband_factor(const MultibandSection& m, bool compressorBands) {
    // The count is capped at the size of the band arrays, so a larger Bands value cannot index
    // past them.
    const int count = std::min(int(m.Bands), int(MultibandSection::kBands));
    float largest = 0.0f;
    for (int b = 0; b < count; ++b) {
        if (compressorBands) {
            const BandDynamicsSettings* d = m.dynamics[b];
            const CompressorGains g = compressor_gains(d ? d->band : nullptr);
            largest = std::max(largest, g.g1 * g.g2 * g.g3);
        } else {
            const Compressor2Settings* c = m.compressors[b];
            const CompressorGains g = compressor_gains(c ? c->band : nullptr);
            // Here g2 is left out, unlike in the other kind of band above.
            largest = std::max(largest, g.g1 * g.g3);
        }
    }
    return largest * load_relaxed(m.Drive) * load_relaxed(m.Amplification);
}

namespace {

// Copies every field pair a field list names from src into dst, but only when one of them
// differs (compared bit for bit, so a NaN setting counts as changed once): then once inside the
// record's writer bracket, each field with one store.
template <class Fields>
bool spread_fields(Compressor2Settings& record, Fields fields) {
    bool differs = false;
    // The field list runs twice, first to compare and then to store, so it must name the same
    // pairs both times. The compare reads sizeof(to) bytes from the source too, so both sides of a
    // pair need the same type.
    fields([&](auto& to, const auto& from) { differs = differs || std::memcmp(&to, &from, sizeof(to)) != 0; });
    if (!differs) return false;
    // The bracket is opened only after a difference was found, so a record that already matches is
    // not touched.
    record.BeginWrite();
    fields([](auto& to, const auto& from) { Compressor2Settings::Store(to, from); });
    record.EndWrite();
    return true;
}

// These are named objects and not literals because the field callbacks take references and compare
// by address. Being one byte wide, they can only be paired with one-byte fields.
constexpr uint8_t kOff = 0, kOn = 1;

}  // namespace

// Makes d follow s in the fields listed and leaves the others, including both band records, alone.
// A repeated call with unchanged settings returns false.
bool pre_agc_link_copy(Compressor2Settings& d, const Compressor2Settings& s) {
    return spread_fields(d, [&](auto&& f) {
        f(d.attackResistance_AutoFix, s.attackResistance_AutoFix);
        f(d.releaseResistance_AutoFix, s.releaseResistance_AutoFix);
        f(d.firstFlag, s.firstFlag);
        f(d.feedback_pow2, s.feedback_pow2);
        f(d.switches4[2], s.switches4[2]);
        f(d.attackResistance, s.attackResistance);
        f(d.releaseResistance, s.releaseResistance);
        f(d.releaseSpeedLetThrough, s.releaseSpeedLetThrough);
        f(d.releaseSpeedThreshold, s.releaseSpeedThreshold);
        f(d.attackSpeedLetThrough, s.attackSpeedLetThrough);
        f(d.attackSpeedThreshold, s.attackSpeedThreshold);
        f(d.nonlinearRelease, s.nonlinearRelease);
        f(d.peak_mode, s.peak_mode);
        f(d.peak_mode_attack_speedup, s.peak_mode_attack_speedup);
        f(d.lookahead, s.lookahead);
        f(d.lowpass_filter_start, s.lowpass_filter_start);
        f(d.attack_oil_temperature_rise_speed, s.attack_oil_temperature_rise_speed);
        f(d.release_oil_temperature_rise_speed, s.release_oil_temperature_rise_speed);
        f(d.limit_speed, s.limit_speed);
        f(d.limit_speed_right, s.limit_speed_right);
        f(d.gate_speed, s.gate_speed);
        f(d.gate_threshold_hard, s.gate_threshold_hard);
        f(d.DensityDrive, s.DensityDrive);
        f(d.densityPair[0], s.densityPair[0]);
        f(d.densityPair[1], s.densityPair[1]);
        f(d.legacy_limiter, s.legacy_limiter);
        f(d.channel_linking, s.channel_linking);
        f(d.covfefe, s.covfefe);
        f(d.ratio_max, s.ratio_max);
        f(d.ratio_max_at, s.ratio_max_at);
        f(d.threshold_stop, s.threshold_stop);
        f(d.rms_allow_fast_s_db_band0, s.rms_allow_fast_s_db_band0);
        f(d.stopValues[1], s.stopValues[1]);
        f(d.release_hold, s.release_hold);
        // These two are forced to fixed values whatever s holds, so a d that differs only here is
        // still rewritten.
        f(d.switch7, kOff);
        f(d.allow_SPEEDUP, kOn);
    });
}

namespace {

// The settings fields every band other than the main one takes from the main compressor.
template <class F>
void band_settings_fields(Compressor2Settings& d, const Compressor2Settings& s, F&& f) {
    // The list leaves out the two speed thresholds, channel_linking and the window fields, which
    // pre_agc_extra_band_copy handles. A field added here reaches both band copies below, since
    // they share band_copy.
    f(d.ratio_progressive, s.ratio_progressive);
    f(d.switch7, s.switch7);
    f(d.switch9, s.switch9);
    f(d.symmetricSwitches[0], s.symmetricSwitches[0]);
    f(d.symmetricSwitches[1], s.symmetricSwitches[1]);
    for (int i = 0; i < 3; ++i) f(d.switches4[i], s.switches4[i]);
    f(d.peak_mode, s.peak_mode);
    f(d.peak_mode_attack_speedup, s.peak_mode_attack_speedup);
    f(d.lookahead, s.lookahead);
    f(d.covfefe, s.covfefe);
    for (int i = 0; i < 3; ++i) f(d.stopValues[i], s.stopValues[i]);
    f(d.stopValue4, s.stopValue4);
    f(d.stopValue5, s.stopValue5);
    f(d.stopValue6, s.stopValue6);
    f(d.rms_allow_fast_s_db_band0, s.rms_allow_fast_s_db_band0);
    f(d.max_release_speedup, s.max_release_speedup);
    for (int i = 0; i < 3; ++i) f(d.speedupValues[i], s.speedupValues[i]);
    f(d.matrix_threshold_relative, s.matrix_threshold_relative);
    f(d.clip_instead, s.clip_instead);
    f(d.dynamicattackrelease_dynamic_speed_change, s.dynamicattackrelease_dynamic_speed_change);
    f(d.dynamicattackrelease_dynamic_speed_change_rel_fast, s.dynamicattackrelease_dynamic_speed_change_rel_fast);
    f(d.dynamicattackrelease_dynamic_speed_change_rel_slow, s.dynamicattackrelease_dynamic_speed_change_rel_slow);
    f(d.dynamicattackrelease_dynamic_threshold_fast, s.dynamicattackrelease_dynamic_threshold_fast);
    f(d.dynamicattackrelease_dynamic_threshold_slow, s.dynamicattackrelease_dynamic_threshold_slow);
    f(d.rms_size, s.rms_size);
    f(d.release_hold, s.release_hold);
    f(d.gate_target_level, s.gate_target_level);
    f(d.gate_target_dynamic_speed_part_per_second, s.gate_target_dynamic_speed_part_per_second);
    f(d.gate_target_max_speed_db_per_second, s.gate_target_max_speed_db_per_second);
    f(d.gate_move_to_target_hold_speed_seconds, s.gate_move_to_target_hold_speed_seconds);
}

// A band copy: the settings fields above, and the fields that `record` names of the band
// records (when the band has a record of its own).
template <class R>
bool band_copy(Compressor2Settings& d, const Compressor2Settings& s, R record) {
    // If both settings point at the same band record there is nothing to copy, and a null pointer
    // makes the step below skip it.
    BandRecord* to = d.band != s.band ? d.band : nullptr;
    const BandRecord* from = s.band;
    return spread_fields(d, [&](auto&& f) {
        band_settings_fields(d, s, f);
        // The band record's fields join the same list, so they are compared together with the
        // settings and stored inside the bracket of d. A difference in either place rewrites both.
        if (to && from) record(*to, *from, f);
    });
}

}  // namespace

// Besides the shared settings, the band takes over threshold, knee, ratio and both speeds, so it
// follows the main band's levels and timing.
bool pre_agc_band_copy(Compressor2Settings& d, const Compressor2Settings& s) {
    return band_copy(d, s, [](BandRecord& to, const BandRecord& from, auto&& f) {
        f(to.threshold, from.threshold);
        f(to.knee, from.knee);
        f(to.ratio, from.ratio);
        f(to.downspeed, from.downspeed);
        f(to.upspeed, from.upspeed);
    });
}

bool low_latency_agc_band_copy(Compressor2Settings& d, const Compressor2Settings& s) {
    // Of the band records what the bands share: the detector's feedback, the ratio and the
    // channel separation; the three detector weighting switches (the last one switches the band
    // curve in, which pre_agc_band_curve_copy copies); the limit level and the soft gate level.
    // Threshold, knee, the two times and the window stay the band's own.
    return band_copy(d, s, [](BandRecord& to, const BandRecord& from, auto&& f) {
        // Of these band fields only the ratio is also copied by pre_agc_band_copy.
        f(to.feedback, from.feedback);
        f(to.ratio, from.ratio);
        f(to.channel_separation, from.channel_separation);
        f(to.itu1770_bass, from.itu1770_bass);
        f(to.itu1770_head, from.itu1770_head);
        f(to.peq_on, from.peq_on);
        f(to.clip, from.clip);
        f(to.gate, from.gate);
    });
}

// Adds what low_latency_agc_band_copy leaves to the band: the speeds, the windows, the speed
// thresholds and the channel linking. Threshold and knee still remain the band's own.
bool pre_agc_extra_band_copy(Compressor2Settings& d, const Compressor2Settings& s) {
    BandRecord* to = d.band != s.band ? d.band : nullptr;
    const BandRecord* from = s.band;
    return spread_fields(d, [&](auto&& f) {
        f(d.attackSpeedThreshold, s.attackSpeedThreshold);
        f(d.releaseSpeedThreshold, s.releaseSpeedThreshold);
        f(d.channel_linking, s.channel_linking);
        for (int i = 0; i < 3; ++i) f(d.switches4[i], s.switches4[i]);
        f(d.window, s.window);
        f(d.window_inside_halflife, s.window_inside_halflife);
        f(d.window_inside_maxup, s.window_inside_maxup);
        f(d.release_hold, s.release_hold);
        // Of the band records the values every other band sets for itself (the band copy
        // leaves them): the attack and release times and the window.
        if (to && from) {
            f(to->downspeed, from->downspeed);
            f(to->upspeed, from->upspeed);
            f(to->window, from->window);
        }
    });
}

// Copies the equalizer curve when its change counter or intB differs from the source's. False can
// mean equal, the same record, or a lock held elsewhere, so the caller has to call again at later
// blocks for a postponed copy to happen.
bool pre_agc_band_curve_copy(BandRecord& d, const BandRecord& s) {
    // One record cannot be source and target at once: its single lock would have to be taken
    // twice.
    if (&d == &s) return false;
    peq_data& to = d.peq;
    peq_data& from = const_cast<peq_data&>(s.peq);  // only its lock is taken
    const auto differ = [&] {
        return std::atomic_ref<int32_t>(to.changeCounter).load(std::memory_order_relaxed) !=
                   std::atomic_ref<int32_t>(from.changeCounter).load(std::memory_order_relaxed) ||
               std::atomic_ref<int32_t>(to.intB).load(std::memory_order_relaxed) !=
                   std::atomic_ref<int32_t>(from.intB).load(std::memory_order_relaxed);
    };
    // This first look takes no lock, so an unchanged curve costs four relaxed loads at most.
    if (!differ()) return false;
    // Never waits: a record whose lock another thread holds is copied at a later block.
    if (from.busy.test_and_set(std::memory_order_acquire)) return false;
    if (to.busy.test_and_set(std::memory_order_acquire)) {
        // The first lock must be given back on this way out, or the source record would stay
        // locked for every other user.
        from.busy.clear(std::memory_order_release);
        return false;
    }
    // The curve may have changed between the first look and the locks, so the decision is made
    // again while both are held.
    const bool copy = differ();
    if (copy) {
        std::memcpy(to.values, from.values, sizeof to.values);
        to.intB = from.intB;
        // Taking over the counter along with the values makes the next comparison come out equal.
        // An edit that changes neither counter nor intB would not be noticed.
        to.changeCounter = from.changeCounter;
    }
    to.busy.clear(std::memory_order_release);
    from.busy.clear(std::memory_order_release);
    return copy;
}

// Passes the gate settings and the speed-up switch to the section. Each differing field is stored
// on its own without a writer bracket, so a reader may see one new value before the next. A null
// band leaves m.gate as it is.
bool pre_agc_section_copy(MultibandSection& m, const Compressor2Settings& s, const BandRecord* band) {
    bool changed = false;
    const auto f = [&](auto& to, const auto& from) {
        if (std::memcmp(&to, &from, sizeof(to)) == 0) return;
        Compressor2Settings::Store(to, from);
        changed = true;
    };
    f(m.gate_speed, s.gate_speed);
    f(m.gate_threshold_hard, s.gate_threshold_hard);
    f(m.allow_SPEEDUP, s.allow_SPEEDUP);
    if (band) f(m.gate, band->gate);
    return changed;
}

// Computes the gain of a sine-shaped curve for a tiny input, then stretches its excess over 1 by
// 1.4. For ordinary V the level cancels out, leaving x / sin(x) with x = kQuarter * sqrt(R / 100).
// R = 25 gives 1.111 and so about 1.155; R = 100 gives 1.571 and so about 1.799.
float protection_factor(float V, float R) {
    constexpr float kQuarter = 1.5707964f;
    const float v = 327.68f * V;
    // The inner floor keeps a negative R from reaching the square root as a NaN.
    const float d = std::sqrt(std::max(0.0f, 0.01f * R));
    // The tiny addends keep the divisions finite when R or V is 0; the product below then becomes
    // 0 and the factor ends at 1.
    const float a = v / (std::sin(kQuarter * d) + 1e-25f);
    const float z = std::clamp(1e-4f * d * kQuarter / (v + 1e-25f), -kQuarter, kQuarter);
    return (std::max(std::sin(z) * a * 10000.0f, 1.0f) - 1.0f) * 1.4f + 1.0f;
}

// Takes the larger channel value of each active stage. One stage alone is floored at 1, but two
// together are not: peaks 0.5 and 0.8 give 0.8 with both on, and 1 with either alone.
float alternate_factor(bool first, const float a[2], bool second, const float b[2]) {
    const float pa = std::max(a[0], a[1]), pb = std::max(b[0], b[1]);
    if (first && second) return std::max(pa, pb);
    if (first) return std::max(pa, 1.0f);
    if (second) return std::max(pb, 1.0f);
    return 1.0f;
}

// Linear in the strength: 0 gives 1, and 1 gives about 1.799, close to protection_factor at R =
// 100.
float legacy_bass_boost_factor(float strength) { return 1.0f + 0.79911488f * strength; }

// Multiplies the stage factors into T, the gain of the whole chain, and g_s, the part still to
// come after voza_place. With agc 2, equalizer 1.5, the rest 1, voza_place 0 and equalizer_place
// 2, T is 3 and g_s is 1.5. An unused stage must be passed as 1.
ExpectedGains expected_gains(const ExpectedGainInputs& in) {
    // An empty multiband contributes nothing either way.
    const float mb1 = in.multiband1_bands > 0 ? in.multiband1 : 1.0f;
    // multiband_factor returns 0 for a section without bands, which would wipe out the whole
    // product, hence the neutral 1.
    const float mb2 = in.multiband2_bands > 0 ? in.multiband2 : 1.0f;
    const float beq = in.bass_eq_bands > 0 ? in.bass_eq : 1.0f;
    bool boostLater = false, eqLater = false, bassEqLater = false, mb2Later = false, mb1Later = false;
    // The further along voza_place is, the fewer stages remain after it. Place 1 already has the
    // first multiband and the bass equalizer behind it, place 2 can only have the bass boost
    // ahead, and other values leave the flags false.
    switch (in.voza_place) {
    case 0:
        boostLater = in.bass_boost_place > 0;
        eqLater = in.equalizer_place > 1;
        bassEqLater = in.bass_eq_place > 0;
        mb2Later = mb1Later = true;
        break;
    case 1:
        boostLater = in.bass_boost_place > 0;
        eqLater = in.equalizer_place > 2;
        mb2Later = true;
        break;
    case 2: boostLater = in.bass_boost_place > 1; break;
    default: break;
    }
    const float X = in.agc * in.alternate * in.legacy_bass_boost * in.old_multiband * in.equalizer * mb1 * mb2 * beq *
                    in.sub_bass_equalizer * in.wideband_compressor2;
    const float after = in.post_agc1 * in.post_agc2 * in.wideband_compressor * in.final_stage;
    ExpectedGains g;
    g.T = X * after;
    if (in.legacy_incoming_copy) {
        // This case counts only the stages from the post AGCs onward, so the sub-bass equalizer
        // and the second wideband compressor are left out.
        g.g_s = after;
    } else {
        // These four are counted for every place. The AGC, alternate, old multiband and post AGC
        // factors enter T but not this product.
        float s = in.sub_bass_equalizer * in.wideband_compressor2 * in.wideband_compressor * in.final_stage;
        if (boostLater) s *= in.legacy_bass_boost;
        if (eqLater) s *= in.equalizer;
        if (mb1Later) s *= mb1;
        if (mb2Later) s *= mb2;
        if (bassEqLater) s *= beq;
        g.g_s = s;
    }
    return g;
}
