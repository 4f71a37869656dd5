// The multiband AGC: construction, the start-gain request, and the band processing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/agc/agc.h"
#include "dsp/agc/agc_blocks.h"
#include "dsp/agc/agc_crossover.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/output_filter.h"

namespace {

// Levels a stereo block in one to three frequency bands, each measured on a pre-emphasised side
// chain, and joins the results through crossover filters. Process takes any waiting start gain,
// checks the block, claims its buffers and measures before a band runs. The bands then run in a
// fixed order, because each run's row tables feed the next: the guide (or band 1) steers band 2,
// and band 2 steers band 3 and, when locked, band 1. Once the frame count is accepted, a block
// that cannot be processed is copied through unchanged. The meters are published last.
void set_lowpass(OutputFilter* f, float start, float end) {
    if (!f || !f->settings) return;
    f->settings->lowpass_start = start;
    f->settings->lowpass_end = end;
}

// Copies a whole row table of another Agc.
void copy_rows(float (*to)[2], const float (*from)[2]) { std::memcpy(to, from, sizeof(float) * 2 * Agc::kRows); }

// Used for ceilings: a guide ceiling of 0.02 with factor 1.5 lets the linked band reach 0.03.
void copy_rows_scaled(float (*to)[2], const float (*from)[2], float factor) {
    for (int r = 0; r < Agc::kRows; ++r) {
        to[r][0] = from[r][0] * factor;
        to[r][1] = from[r][1] * factor;
    }
}

// Keeps the larger gain per channel, so the meter must already hold the first band's figures. A
// gain that is not a number leaves it unchanged.
void take_max(float (&meter)[2], const Agc* a) {
    meter[0] = std::max(meter[0], a->max_applied_gain[0]);
    meter[1] = std::max(meter[1], a->max_applied_gain[1]);
}

}  // namespace

// The settings record is used in place, not copied, so it must outlive this object. Null selects
// the built-in defaults.
AgcMultiband::AgcMultiband(void* settingsRecord)
    : settings(settingsRecord ? static_cast<AgcMultibandSettings*>(settingsRecord) : &defaults_) {
    // AlignedNew reports a failed allocation and yields null; a block missing a part passes its
    // audio through.
    for (auto& f : band_filter) f = std::make_unique<OutputFilter>(0, false);
    emphasis = std::make_unique<Emphasis<false, false>>(true, nullptr);
    for (auto& a : band_agc) a = std::make_unique<Agc>();
    // Filters 0 and 2 cut the side chains of bands 2 and 3; filters 1 and 3 serve the
    // recombination.
    set_lowpass(band_filter[0].get(), 150.0f, 250.0f);
    set_lowpass(band_filter[1].get(), 250.0f, 400.0f);
    set_lowpass(band_filter[2].get(), 1000.0f, 5300.0f);
    set_lowpass(band_filter[3].get(), 1000.0f, 5300.0f);
    // A highs edge bin is never negative, so this key cannot match and the first highs block
    // builds the weight tables.
    highs_weight_key_bin = -1;
    highs_weight_key[0] = highs_weight_key[1] = -1.0f;
    for (float& m : new_style_meter) m = 1.0f;
    AgcMultiband::Reset();
}

AgcMultiband::~AgcMultiband() {
    for (auto& f : band_filter) f.reset();
    emphasis.reset();
    for (auto& a : band_agc) a.reset();
}

// Leaves a waiting start gain pending. An extra gain of 1 in new_style_state means nothing is
// added, since the stage adds (gain - 1) times the filtered signal.
void AgcMultiband::Reset() {
    Audio::Reset();
    if (emphasis) {
        emphasis->tables_mode = 1;
        emphasis->table_times_deemphasis = 0;
    }
    preamp_factor = 1.0f;
    meter_gain[0] = meter_gain[1] = 0.0f;
    for (float& s : new_style_state) s = 1.0f;
}

// The base class runs first because the filters and the emphasis are configured from the fft_order
// it leaves, not from the argument.
void AgcMultiband::SetFftOrder(int order) {
    Audio::SetFftOrder(order);
    for (const auto& f : band_filter)
        if (f) f->Configure(fft_order, 0, 8);
    if (emphasis) emphasis->SetFftOrder(fft_order);
}

void AgcMultiband::PresetGains(float gain) {
    // The negated comparison also rejects a value that is not a number. Negative values must stay
    // out because -1 marks an empty request; zero is accepted.
    if (!(gain >= 0.0f) || !std::isfinite(gain)) return;
    preset_request_.store(gain, std::memory_order_release);
}

void AgcMultiband::TakePresetRequest() {
    // The exchange empties the slot, so a request acts once, and of several made between blocks
    // only the latest counts. Process and ProcessNewStyle share the slot; whichever runs first
    // sets the gains for both.
    const float g = preset_request_.exchange(-1.0f, std::memory_order_acq_rel);
    if (!(g >= 0.0f)) return;
    for (const auto& a : band_agc) {
        if (!a) continue;
        a->main_gain[0] = a->main_gain[1] = g;
        a->slow_gain[0] = a->slow_gain[1] = g;
    }
    for (float& s : new_style_state) s = 1.0f;
}

// Asks for every filter and Agc, including those the current band count or stage does not use.
bool AgcMultiband::Ready() const {
    for (const auto& f : band_filter)
        if (!f) return false;
    for (const auto& a : band_agc)
        if (!a) return false;
    return emphasis != nullptr;
}

void AgcMultiband::ConfigureCommon(Agc* a, bool matrixMode) const {
    const AgcMultibandSettings& s = *settings;
    a->improved_release = s.improved_release;
    a->window_length = s.block_size;
    a->matrix_detect = s.matrix;
    a->mid_share = std::max(s.channel_mix, 0.0f);
    a->mid_share_max = s.channel_mix_max;
    a->rise_boost = s.up_push;
    // Matrix mode overrides the user's channel link settings with fixed ones.
    if (matrixMode) {
        a->channel_link = 1.0f;
        a->link_channels = 0;
    } else {
        a->channel_link = s.channel_separation;
        a->link_channels = s.peaks_mono;
    }
    a->extended_range = 1;
    a->slow_gain_on = 1;
    a->jump_threshold = s.jump_threshold;
    a->jump_width = s.jump_steepness;
    a->mpx_power_detect = bs412_active ? s.bs412_prepare : 0;
}

void AgcMultiband::Process(const ScratchRecord* scratch, float* /*filterWork*/, const ChainContext* context,
                           float* spectrum, const float* sidechain, const float* input, float* output,
                           const EmphasisSettings* curve) {
    TakePresetRequest();
    meter_gain[0] = meter_gain[1] = 0.0f;
    if (!input || !output || !context) return;
    const int O = context->frameSize;
    // Checked before any copy, because pass() takes its length from this count. Returns up to here
    // leave the output untouched.
    if (O < 1 || O > agc_crossover::kMaxPassFrames) return;
    auto pass = [&] {
        if (output != input) std::memcpy(output, input, sizeof(float) * 2 * size_t(O));
    };
    AttachScratch(scratch);
    sample_rate = context->sampleRate;
    if (context->fftOrder != fft_order) SetFftOrder(context->fftOrder);
    // Tested after the order change: if the new order was not taken up, or the block is not
    // exactly one transform long, the audio passes unchanged.
    if (!Ready() || !agc_crossover::Usable(scratch) || !sidechain || !spectrum || O != fft_size || O > kMaxFrames ||
        fft_order != context->fftOrder) {
        pass();
        return;
    }
    const AgcMultibandSettings& s = *settings;
    const AgcCoreSettings& core = Core();
    const int bands = std::clamp(int(s.band_count), 1, 3);

    // All buffers first: the side chain S, and the side chains of bands 2 and 3.
    ScratchClaim claim(static_cast<ScratchPool*>(context->scratchPool));
    float *S = nullptr, *B2 = nullptr, *B3 = nullptr;
    // Only the buffers this band count needs are claimed, and before any band runs, so a failed
    // claim leaves no gains half advanced.
    const bool claimed = bands == 1 ? claim.Take(S) : bands == 2 ? claim.Take(S, B2) : claim.Take(S, B2, B3);
    if (!claimed) {
        pass();
        return;
    }

    // 2. Gating level, before or after the pre-amplifier.
    const float gate = s.gating_level * (s.gating_before_preamp ? preamp_factor : 1.0f) * core.drive;
    const bool matrixMode = s.matrix != 0;
    // 3. Rates and the settings every band shares.
    for (const auto& f : band_filter) {
        f->sample_rate = sample_rate;
        f->AttachScratch(scratch);
    }
    // Objects 0 to 3 are band 1, its guide, band 2 and band 3. Objects 4 to 6 belong to
    // ProcessNewStyle, which configures them itself.
    for (int i = 0; i < 4; ++i) ConfigureCommon(band_agc[i].get(), matrixMode);

    // 4. Side chain: the pre-emphasised measuring signal.
    emphasis->level_compensation = s.reduce_loud_frequencies;
    emphasis->hf_table = core.hf_table;
    emphasis->lf_table = core.lf_table;
    emphasis->ProcessBlock(scratch, context, spectrum, sidechain, S, curve);

    // 5. Band 1 and its guide.
    const float target1 = 1.2f * core.target_level;
    // Both get identical settings, so the guide measures as band 1 would without the lock.
    for (int i = 0; i < 2; ++i) {
        Agc* a = band_agc[i].get();
        a->rise_speed = s.rise_speed[0];
        a->fall_speed = s.fall_speed[0];
        a->target_level[0] = a->target_level[1] = target1;
        a->peak_allowance[0] = a->peak_allowance[1] = s.peak_allowance[0];
        a->speed_scale = 1.0f;
        a->gate_level = gate;
        a->window_db = core.window_db;
    }
    // 6. Floor and loop form.
    const float ratio = core.ratio >= 1.0f ? core.ratio : 1.0f;  // below 1 or not a number: 1
    // A ratio of 4 gives a floor of 0.25; a ratio of 0.5 counts as 1 and gives 1.
    const float floor = 1.0f / ratio;
    const int option = s.ratio_type;
    Agc* const a0 = band_agc[0].get();
    Agc* const guideAgc = band_agc[1].get();

    // 7. One band: band 1 alone.
    if (bands == 1) {
        // These switches persist between blocks, so a lock set in an earlier block must be cleared
        // here.
        a0->relative_lock = 0;
        a0->link_cap = 0;
        agc_process(a0, scratch, context, S, input, output, floor, O, option);
        meter_gain[0] = a0->max_applied_gain[0];
        meter_gain[1] = a0->max_applied_gain[1];
        PublishMeters(bands, core.ratio, option);
        return;
    }

    // 8. Side chains of bands 2 and 3: the measuring signal above each crossover.
    band_filter[0]->CrossoverPath(scratch, nullptr, spectrum, S, B2, O, 3);
    if (bands == 3) band_filter[2]->CrossoverPath(scratch, nullptr, spectrum, S, B3, O, 3);

    // 9. Band 2.
    const float lock = s.lock_bass_to_band2;
    const bool locked = lock > 0.0f;
    Agc* const a2 = band_agc[2].get();
    {
        const float rel = s.highs_relative_volume;
        a2->rise_speed = s.rise_speed[0];
        a2->fall_speed = s.fall_speed[0];
        a2->target_level[0] = a2->target_level[1] = target1 * rel;
        // Dividing by rel keeps target times allowance constant: with target1 0.6, allowance 2 and
        // rel 0.8, the target is 0.48 and the allowance 2.5, still 1.2.
        a2->peak_allowance[0] = a2->peak_allowance[1] = s.peak_allowance[1] / rel;
        // Read before that Agc runs on this block, so band 2 works with the factor left from
        // before it.
        a2->speed_scale = (locked ? guideAgc : a0)->gate_factor.load(std::memory_order_relaxed);
        a2->window_db = core.window_db;
    }

    // 10. The guide of band 2: band 1 measured alone when locked, else band 1 itself.
    Agc* guide = a0;
    if (locked) {
        guide = guideAgc;
        // Without input and output the guide only measures; band 1's audio waits until band 2 has
        // run.
        agc_process(guideAgc, scratch, context, S, nullptr, nullptr, floor, O, option);
    } else {
        a0->relative_lock = 0;
        a0->link_cap = 0;
        agc_process(a0, scratch, context, S, input, output, floor, O, option);
    }
    meter_gain[0] = guide->max_applied_gain[0];
    meter_gain[1] = guide->max_applied_gain[1];
    const float highsMax = s.highs_max_relative_volume;
    a2->link_raise = 1;
    a2->link_cap = 1;
    // The tables are copied, so this must come after the guide's run and before band 2's.
    copy_rows(a2->link_main_gain, guide->row_main_gain);
    copy_rows(a2->link_slow_gain, guide->row_slow_gain);
    copy_rows(a2->link_combined_gain, guide->row_combined_gain);
    copy_rows_scaled(a2->link_main_cap, guide->row_main_ceiling, highsMax);
    copy_rows_scaled(a2->link_slow_cap, guide->row_slow_ceiling, highsMax);

    // 11. Band 2's gains on the input.
    agc_process(a2, scratch, context, B2, input, B2, floor, O, option);
    // B2 has changed role: it was band 2's side chain and now holds the full-range input under
    // band 2's gains, ready for the join.
    take_max(meter_gain, a2);

    // 12. Band 1 locked to band 2.
    if (locked) {
        // Here the direction turns round: band 1 follows the band 2 tables just computed. A lock
        // of 0.5 gives a strength of 1.5.
        a0->relative_lock = 1;
        a0->relative_lock_range = highsMax;
        a0->relative_lock_strength = 1.0f + lock;
        a0->link_cap = 1;
        copy_rows(a0->link_main_gain, a2->row_main_gain);
        copy_rows(a0->link_slow_gain, a2->row_slow_gain);
        copy_rows(a0->link_combined_gain, a2->row_combined_gain);
        // Copied unscaled, as highsMax already enters through relative_lock_range.
        copy_rows(a0->link_main_cap, a2->row_main_ceiling);
        copy_rows(a0->link_slow_cap, a2->row_slow_ceiling);
        agc_process(a0, scratch, context, S, input, output, floor, O, option);
    }

    // 13. Band 3, its peaks capped by band 2's.
    if (bands == 3) {
        Agc* const a3 = band_agc[3].get();
        const float rel = s.very_highs_relative_volume;
        a3->rise_speed = s.rise_speed[1];
        a3->fall_speed = s.fall_speed[1];
        a3->target_level[0] = a3->target_level[1] = target1 * rel;
        a3->peak_allowance[0] = a3->peak_allowance[1] = s.peak_allowance[1] / rel;
        a3->peak_cap_on = 1;
        a3->window_db = core.window_db;
        for (int r = 0; r < Agc::kRows; ++r) a3->peak_cap_source[r] = a2->peak_gain[r];
        copy_rows(a3->row_peak_cap, a2->row_peak_gain);
        copy_rows(a3->link_main_cap, a2->row_main_ceiling);
        copy_rows(a3->link_slow_cap, a2->row_slow_ceiling);
        // Band 3 takes only ceilings from band 2, so raising is off and no link gain tables are
        // filled for it.
        a3->link_raise = 0;
        a3->link_cap = 1;
        agc_process(a3, scratch, context, B3, input, B3, floor, O, option);
        take_max(meter_gain, a3);
    }

    // 14. Recombination: each band's gain on its own part of the spectrum.
    if (bands == 2) {
        agc_crossover::Join2(band_filter[1].get(), output, B2, spectrum, O);
    } else {
        agc_crossover::Join3(band_filter[1].get(), band_filter[3].get(), output, B2, B3, spectrum, S, O);
    }
    PublishMeters(bands, core.ratio, option);
    // 15. The claim gives the buffers back.
}

// The figures of one block for the meters: per band (section), the gains the band's Agc planned
// (its main and combined gain, internal: 0.01 is unity) before the ratio's floor, which the meters
// apply themselves; the band's largest applied gain (1 is unity) limited to unity, whose shortfall
// is the gain reduction; the ratio and its form. A band that does not run keeps unity gains.
void AgcMultiband::PublishMeters(int bands, float ratioFigure, int option) {
    constexpr float kUnity = 0.01f;
    // Skips object 1, the guide, which is never heard.
    const Agc* const bandOf[3] = {band_agc[0].get(), band_agc[2].get(), band_agc[3].get()};
    // Each figure is atomic by itself, but a reader may see figures from two different blocks
    // together.
    const auto r = std::memory_order_relaxed;
    for (int b = 0; b < 3; ++b) {
        Section& sec = sections[b];
        const Agc* a = b < bands ? bandOf[b] : nullptr;
        for (int c = 0; c < 2; ++c) {
            sec.first[c].store(a ? a->main_gain[c] : kUnity, r);
            sec.second[c].store(a ? a->combined_gain[c] : kUnity, r);
        }
        const float applied = a ? std::max(a->max_applied_gain[0], a->max_applied_gain[1]) : 1.0f;
        // An applied gain of 0.7 is stored as is, 1.3 becomes 1, and a figure that is not finite
        // reads as 1, meaning no reduction.
        sec.gain.store(std::isfinite(applied) ? std::clamp(applied, 0.0f, 1.0f) : 1.0f, r);
        sec.read.store(0, r);
    }
    // Stores the ratio as set, so 0.5 is published as 0.5 although the processing used 1.
    ratio.store(ratioFigure, r);
    ratioDisplay.store(option != 0 ? 1 : 0, r);
}
