#pragma once
// The gain computer and applier of every automatic-gain block (wideband AGC, multiband AGC
// bands, bass AGC, de-essers, BS.412 limiter units): one Agc rides the level of one stereo pair
// (left/right, or mid/side when its owner feeds it a matrixed signal).
//
// The owner writes the configuration fields before every block and calls agc_process, which
// measures the energy of every 256-frame sub-block, derives the per-call speeds and targets and
// runs the gain loop once over the block or over half-overlapping windows. The loop keeps per
// channel a main, a slow and a combined gain, plans a gain trajectory over the sub-blocks from
// per-sub-block peak limits and applies the gain sample by sample. An Agc never applies a gain
// above 1 (0.5 with mpx_power_cap); a chain that wants more level amplifies ahead of it.
//
// Sample values are on the scale where full scale is 32,768; gains are linear factors; a
// "pair" is two floats, channel 0 first. The level the loop rides is 3.2998314 x the RMS of a
// run (the scale of target_level). Everything lives in the object: a run allocates nothing.
//
// Other code names the same fields differently (the frame-driver description): targetLevel =
// target_level, releaseRate = rise_speed, attackRate = fall_speed, toleranceDb = window_db,
// levelScale = peak_allowance, gainStage1/2/Final = main/slow/combined_gain, floorEnable =
// link_raise, ceilingEnable = link_cap, ratioEnable = relative_lock, ratioMaxGain =
// relative_lock_strength, ratio = relative_lock_range, gainMeterHold/Min = min_headroom /
// min_headroom_since_start, appliedRatio = applied_ratio, lastOutputGain = smoothed_gain,
// releaseSlowThreshold = gate_level, releaseFactor = speed_scale, releaseSlowFactor =
// gate_factor, stage2Enable = slow_gain_on, stage2Ratio/Range = jump_threshold/width,
// partnerEnable = peak_cap_on, partnerFactor = peak_cap_factor, maxGainOut = max_applied_gain,
// levelBlend = channel_link, minMode = peak_min_mode, limiterHold = min_trajectory, peakRatio =
// max_overshoot, boostMode = extended_range, releaseGrowth = rise_boost, stereoLink =
// link_channels, midSideCapped = mpx_power_cap, midSide = mpx_power_detect, slowRise =
// ceiling_hold, releaseToLevel = improved_release, stepLength = window_length,
// combineChannels = matrix_detect, otherChannelWeight = mid_share, combineByMax =
// mid_share_max, levels/stepLevels = level_pairs/window_levels, peakSteps = rise_share,
// subblockSlopes = trajectory_step, overlapBuffer = overlap_line, releaseRamp = rise_ramp,
// releaseBoost = ramp_speed_mult, attackCounter = jump_watch, stage2Mix = main_weight,
// stage2Decay = weight_memory, riseReference = ceiling, ceilingScale/ceiling = range_scale /
// range_limit, holdTolerance = hold_factor, subblockNorm = window_norm; the level kernel
// agc_level_kernel is the loop form without floor, Agc::GainLoopNoFloor.
#include <atomic>
#include <cstdint>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
struct ScratchRecord;

class Agc : public AlignedNew<Agc>, public Audio {
public:
    static constexpr int kSubBlocks = 16;        // sub-blocks of one run
    static constexpr int kSubBlockFrames = 256;
    static constexpr int kRows = 16;             // windows of one block
    static constexpr int kMaxRunFrames = 4096;   // kSubBlocks x kSubBlockFrames
    static constexpr int kOverlapLineFrames = 4224;
    static constexpr int kFadeWindowLength = 2080;
    static constexpr int kSingleCall = 16384;    // window_length: one run over the block
    // Floors below this run the form without floor.
    static constexpr float kFloorThreshold = 0.0010015023f;

    using Pair = float[2];

    Agc();
    ~Agc() override;
    // Gains to 1, speeds and targets to their defaults, links off, the overlap line silent and
    // the first-call flags set. Level history, level ring, smoothed gain, the peak tables,
    // row_combined_gain/ceiling, the fade window and the outputs are kept.
    void Reset() override;

    // The gain loop over one run of `frames` interleaved stereo frames (at most 4,096), row 0 or
    // the window's index; levels holds one energy pair per 256 frames and is overwritten. The
    // driver writes the per-call values first. in/out may be the same buffer; with a null
    // output only the gain state moves. The three forms differ only in the floor:
    // without floor; g (1 - floor) + floor; 1 / ((1 - floor) / g + floor).
    void GainLoopNoFloor(int row, const float* in, float* out, int frames, Pair* levels);
    void GainLoop(int row, const float* in, float* out, int frames, Pair* levels, float floor);
    void GainLoopWithOption(int row, const float* in, float* out, int frames, Pair* levels, float floor);

    // ---- configuration, written by the owner before each call (reset values in brackets)
    float target_level[2]{};          // [32,767] level the gain brings the signal to
    float rise_speed{};               // [0.00015] per pair of samples at 44.1 kHz, half-block hop
    float fall_speed{};               // [0.015]
    float window_db{};                // [0] targets lowered by window_db/2, hold up to window_db
    float peak_allowance[2]{};        // [2] factor a sub-block may exceed the target by
    // ---- gain state
    float main_gain[2]{};             // [1]
    float slow_gain[2]{};             // [1] jump-protected, with slow_gain_on
    float combined_gain[2]{};         // [1] what the sample loop ramps to
    // ---- per-row tables
    float row_main_gain[kRows][2]{};        // [0] main gain after row r
    float row_slow_gain[kRows][2]{};        // [0]
    float row_combined_gain[kRows][2]{};    // kept
    float link_main_gain[kRows][2]{};       // [0] owner: another Agc's row_main_gain
    float link_slow_gain[kRows][2]{};       // [0]
    float link_combined_gain[kRows][2]{};   // [0] owner: another Agc's row_combined_gain
    float row_main_ceiling[kRows][2]{};     // [0] max(main, previous combined)
    float row_slow_ceiling[kRows][2]{};     // [0]
    float row_combined_ceiling[kRows][2]{}; // kept: max(previous, new combined)
    float link_main_cap[kRows][2]{};        // [0] owner: cap of the main gains
    float link_slow_cap[kRows][2]{};        // [0]
    uint8_t link_raise{};             // [0] raise the gains to link_main/slow_gain
    uint8_t link_cap{};               // [0] cap the gains at link_main/slow_cap
    uint8_t relative_lock{};          // [0] scale peak limit and targets by the lock factor
    float relative_lock_strength{};   // [100] K
    float relative_lock_range{};      // [0] J
    // ---- outputs read by the meters' history on another thread (relaxed atomics)
    std::atomic<float> min_headroom[2];             // lowest block peak limit / combined since re-arm
    std::atomic<float> min_headroom_since_start[2]; // the same since Reset, never above 1
    std::atomic<float> applied_ratio[2];            // sum of applied / sum of computed gains
    float smoothed_gain[2]{};         // kept: gain applied to the last sample (hold window state)
    float gate_level{};               // [0] level below which the rise slows; 0 = off
    float speed_scale{};              // [1] factor on the rise speed
    std::atomic<float> gate_factor; // [1]
    uint8_t slow_gain_on{};           // [0]
    float jump_threshold{};           // [1.75]
    float jump_width{};               // [0.75]
    float peak_gain[kRows][kSubBlocks][2]{};  // kept: the peak limit of every sub-block of row r
    float row_peak_gain[kRows][2]{};          // kept: block peak limit of row r
    const Pair* peak_cap_source[kRows]{};     // [null] owner: another Agc's peak_gain[r]
    float row_peak_cap[kRows][2]{};           // [1] owner: cap of the block peak limit
    float peak_cap_factor{};          // [1]
    float max_applied_gain[2]{};      // largest gain applied in the last call
    float channel_link{};             // [1] own level against the RMS of both
    uint8_t peak_cap_on{};            // [0]
    uint8_t soft_knee{};              // [1]
    uint8_t peak_min_mode{};          // [0]
    float min_trajectory[2]{};        // [0] lowest trajectory gain since the first run after Reset
    float max_overshoot[2]{};         // largest sub-block level / peak-limit level since then
    uint8_t extended_range{};         // [0] internal gains are 1/100 of the applied ones
    float rise_boost{};               // [0]
    uint8_t link_channels{};          // [0]
    uint8_t mpx_power_cap{};          // [0] measure multiplex power, cap the gain at 0.5
    uint8_t mpx_power_detect{};       // [0] measure multiplex power
    uint8_t ceiling_hold{};           // [0]
    uint8_t improved_release{};       // [0]
    int32_t window_length{};          // [16,384] 512, 1,024, 2,048 or 16,384 (one run)
    uint8_t matrix_detect{};          // [0] measure the pair as mid and side
    float mid_share{};                // [0.1]
    uint8_t mid_share_max{};          // [1]
    // ---- sub-block tables and loop state
    float level_pairs[kSubBlocks][2]{};    // the driver's energies of the block
    float window_levels[kSubBlocks][2]{};  // the driver's copy for one window
    float rise_share[kSubBlocks][2]{};
    float trajectory_step[kSubBlocks][2]{};
    float level_ring[8][2]{};              // kept
    float overlap_line[kOverlapLineFrames][2]{};
    float fade_window[kFadeWindowLength]{};
    int32_t level_ring_pos{};              // kept
    float rise_ramp[4]{};                  // [1] main L, main R, slow L, slow R
    int32_t fade_window_length{};          // -1 = none
    float level[2]{};                      // [0] block level of the last run
    float ramp_speed_mult[4]{};            // [2]
    float level_history[5][2]{};           // kept: newest first
    int32_t jump_watch[2]{};               // [0]
    float main_weight[2]{};                // [1]
    float weight_memory[2]{};              // [0]
    float ceiling[2]{};                    // [1]
    // ---- per-call values, written by the driver
    int32_t call_overlap{};
    int32_t call_hop{};
    const float* window_analysis{};
    const float* window_inverse_j{};
    const float* window_window{};
    const float* window_tail_h{};
    uint8_t heavy_overlap{};
    std::atomic<uint8_t> rearm_min_headroom;  // set by Reset and by the meters after reading
    uint8_t rearm_min_trajectory[2]{};
    uint8_t rearm_overshoot{};
    float range_scale{};
    float range_limit{};
    float effective_target[2]{};
    float effective_rise_speed{};
    float effective_fall_speed{};
    int32_t norm_frames{};                 // -1: the key of window_norm
    int32_t norm_overlap{};
    const float* norm_windows{};
    float window_norm[kSubBlocks]{};
    float hold_factor{};
    // Calls longer than kMaxRunFrames that the driver split into runs of at most that length.
    uint32_t split_calls{};

protected:
    // Energies of `frames` frames (at most 4,096) into level_pairs; windowed: through the
    // per-call windows (window_analysis, window_inverse_j, window_tail_h) and the overlap line,
    // with call_overlap, call_hop and heavy_overlap as the driver writes them, else the plain sum
    // of squares.
    void Measure(const float* input, int frames, bool windowed);

private:
    friend void agc_process(Agc*, const ScratchRecord*, const ChainContext*, const float*, const float*, float*,
                            float, int, int);
    template <int FloorMode>
    void RunLoop(int row, const float* in, float* out, int frames, Pair* levels, float floor,
                 const float* fadeSource);
    // Runs the form that the floor and the option select.
    void RunForm(int row, const float* in, float* out, int frames, Pair* levels, float floor, int option,
                 const float* fadeSource);
    void Drive(const ChainContext* context, const float* input, const float* loopIn, float* loopOut, float floor,
               int frames, int option);
    void RepairState();

    // The gain state that windowed mode carries from the window at the hop boundary.
    struct Snapshot {
        float rise_ramp[4], ramp_speed_mult[4], level_history[5][2];
        int32_t jump_watch[2]{};
        float main_gain[2], slow_gain[2], combined_gain[2], weight_memory[2], ceiling[2];
    };
    void Save(Snapshot& s) const;
    void Restore(const Snapshot& s);
    Snapshot snapshot_{};
    float call_rise_speed_ = 0.0f;  // the driver's rise speed before gating and speed_scale
    // Original input of the second half of the current and previous window, for in-place runs.
    float hold_[2][kMaxRunFrames]{};
};

// The driver: one entry per block of `frames` interleaved stereo frames. input is the signal
// measured; the gains go from loopIn to loopOut (either may be the input itself; both null:
// only the gain state moves). A floor below Agc::kFloorThreshold selects the form without
// floor, otherwise option 0 the linear floor and any other option the reciprocal one.
// Blocks longer than 4,096 frames run as consecutive runs of at most 4,096 frames, counted in
// split_calls. Windowed mode needs a window_length of 512 to 4,096 frames, a multiple of 256,
// whose half divides the block and which gives at most 16 windows; otherwise one run covers
// the block.
void agc_process(Agc* agc, const ScratchRecord* scratch, const ChainContext* context, const float* input,
                 const float* loopIn, float* loopOut, float floor, int frames, int option);

// The level kernel: the loop without floor.
inline void agc_level_kernel(Agc* agc, int row, const float* in, float* out, int frames, Agc::Pair* levels) {
    agc->GainLoopNoFloor(row, in, out, frames, levels);
}
