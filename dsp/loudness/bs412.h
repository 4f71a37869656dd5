#pragma once
// BS.412 multiplex power limiter. Three entries on two threads:
//   - AddSample (collect thread): measures the multiplex power of every output pair in steps of 256
//     pairs, into rings that span 60 s, with moving sums over 60 s down to 0.46875 s;
//   - Process (chain thread): input gain, optional Hot Compressor, bass and treble limiters and the
//     final wideband limiter, all Agc units, and the 24-hour history;
//   - ApplyPowerLimit (chain thread, later in the same run): the gain that keeps the 60-second
//     power at the target, applied to the output block.
//
// Thread hand-over. Everything the meter shares with the chain thread is atomic: the rings are
// allocated at their largest length at construction and only switch length (the chain thread never
// sees a freed ring); the chain thread asks for a measurement reset through a flag that the meter
// carries out at its next step; the block power is added by the meter once per step and taken by the
// chain thread with an exchange, so no power is lost between a read and a clear.
//
// Sample values are on the scale where full scale is 32,768. The multiplex power of a pair (l, r) is
// ((l + r) / 2)^2 + ((l - r) x 0.35355338)^2: the mean square of M + S sin(38 kHz) with S = (l - r)/2.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/aligned.h"
#include "platform/spsc_ring.h"
#include "dsp/common/audio.h"

struct ChainContext;
struct ScratchRecord;
struct Compressor2Settings;
class Compressor2;
class Agc;
class OutputFilter;
template <bool A, bool B>
class Emphasis;

struct Bs412Settings;
// The derived fields from the raw ones, for a transmitter whose pilot and RDS are not counted.
// Targets use 2^(dB/6), as stored settings rely on.
void bs412_derive(Bs412Settings& s);

// The limiter's settings. The raw fields follow the PARAM_bs412_* settings; the derived ones are the
// engine's settings step's to fill (bs412_derive gives them for a transmitter without pilot and RDS).
struct Bs412Settings {
    uint8_t switch_byte = 0;                      // limiter 1's ceiling_hold
    float headroom = 0.15f;                       // h, PARAM_bs412_headroom
    float max_deviation = 75.0f;                  // kHz, PARAM_bs412_maxdev
    float input_amplification = 1.0f;             // derived: the input gain A
    uint8_t amplification_autoadjust = 1;         // A x peak factor x 2^(target/6)
    float target_level = 0.0f;                    // dB
    float power_push = 2.75f;                     // "Dynamics", dB
    float smart_deesser = 1.0f, smart_debasser = 1.0f;  // treble and bass limiter thresholds, dB
    float debasser_pump = 0.5f;                   // "Bass coupling" 0 .. 1
    float drop_power = 3.0f;
    float upspeed = 0.000022565f, downspeed = 0.000252777f;
    float remove_remaining_peaks_above = 1.5f;
    uint8_t no_itu1770_for_bass = 0;              // bass weighting by the low-pass filter
    // The Hot Sound extra dynamics (PARAM_Singleband2_412_extra_dynamics): the compressor factor
    // of the power budget while the Hot Compressor is on.
    float hot_extra_dynamics = 1.12202f;
    uint8_t legacy_mode = 0;
    float extra_pw_multiplier = 4.0f;
    // The weights of the time intervals (the settings' interval weights, PARAM_bs412_interval_level_band0..7).
    float window_weights[8] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};  // derived: 60 s .. 0.46875 s
    float target_amplitude = 5869.854f;           // derived: 5,869.854 x 2^(target/6)
    float power_budget = 0.0f;                    // derived: gate amplitude x 2^(push/6) (x compressor factor)
    float peak_factor = 1.1218199f;               // derived
    float gate_amplitude = 0.0f;                  // derived: target amplitude x sqrt(1 - 0.1 h)
    float treble_factor = 0.0f, bass_factor = 0.0f;  // derived
    uint8_t test_rise_faster_if_deep = 0, test_linear_down_speeds = 0, test_combine_multiplier_methods = 0,
            test_linear_rise_speed = 0, test_forced_drop_on_high_output_levels = 1;
    float drop_mix_strength = 0.5f, drop_down_multiplier = 2.5f, drop_up_multiplier = 0.5f;
    uint8_t hot_compressor_on = 0;                // the Hot Compressor's on byte (PARAM_Singleband2_on_412)
    // Rate of the output meter (Hz). The collect loop sets it to the rate of the pairs it feeds.
    std::atomic<float> sample_rate{48000.0f};
    Compressor2Settings* compressor = nullptr;    // the Hot Compressor's record, not owned

    Bs412Settings() { bs412_derive(*this); }
};

class BS412 : public AlignedNew<BS412>, public Audio {
public:
    static constexpr int kHistoryArrays = 10;
    static constexpr int kHistoryLength = 345600;  // 24 h at four entries a second
    static constexpr float kMaxMeterRate = 384000.0f;
    static constexpr int kMeterRingCapacity = int((60.0 * 384000.0 + 128.0) * 0.00390625);  // 90,000
    static constexpr int kBlockRingCapacity = 360000;  // 60 s of hops of 64 frames at 384 kHz

    // A null record gives the block one of its own with the defaults.
    explicit BS412(Bs412Settings* settings);
    ~BS412() override;
    void Reset() override;
    void ResetMeasurement();
    void SetFftOrder(int order);

    // One output pair (collect thread).
    void AddSample(float left, float right);
    // The chain's stereo block of context->frameSize interleaved frames, in place.
    void Process(const ScratchRecord* scratch, float* spectrum, const ChainContext* context, float* work, float* block,
                 Emphasis<false, false>* first, Emphasis<false, false>* second);
    // The output block of fft_size interleaved frames, in place. Set reference (the settings' target
    // amplitude) and the FFT order first.
    void ApplyPowerLimit(const ChainContext* context, float* block);

    // The search over the last 60 s of block powers that ApplyPowerLimit makes each block: ring
    // holds count block powers, index the newest; ay the meter's samples per block, az this block's
    // expected power over them, C the power of the present gain over the ring, A60 the 60 s in meter
    // samples; h the headroom, ref the target amplitude, s the order that sets how many blocks a
    // step of the search takes together, R the block's share of 2048 frames, ceiling the last gain
    // ceiling. Returns the new ceiling M, the last trial's bound QA and whether the legacy speeds
    // were taken.
    struct CeilingSearch {
        double M = 1.0, QA = 1.0;
        bool legacy = false;
    };
    static CeilingSearch SearchCeiling(const float* ring, int count, int index, int ay, double az, double C,
                                       double A60, float h, double ref, int s, float R, double ceiling,
                                       bool legacyMode, bool linearDownSpeeds);

    // The 60-second output level relative to reference_amplitude, from the meter's present state
    // (any thread); 0 before the first step.
    float MeasuredLevel(float reference_amplitude) const;
    // Steps of 256 pairs measured since the last measurement reset.
    int64_t MeasuredSteps() const { return steps_.load(std::memory_order_relaxed); }
    // Whether the history arrays and the rings could be allocated.
    bool Usable() const { return usable_; }

    // ---- state (names of the limiter's description)
    float smoothed_gain_copy = 1.0f;
    std::atomic<float> output_level{0.0f};
    std::atomic<float> applied_gain{1.0f};  // read by the meter
    float reference = 32768.0f;
    // The chain's treble-limiter switch, copied in before every Process (the block's own byte: the
    // two frameworks' blocks share one settings record).
    uint8_t treble_switch = 0;
    // The ten arrays; entries not reached yet since construction hold 0 (history_filled tells how
    // many are in use). The window reads them while they are written, so every store goes through
    // std::atomic_ref (relaxed): arrays 0 to 8 by the chain thread, history 9 by the meter.
    float* history[kHistoryArrays] = {};
    std::atomic<int32_t> history_index{0};
    std::atomic<int32_t> history_filled{1};
    // Raised after every fold of the newest entry, one per kind of display (kHistoryPower,
    // kHistoryPeak); each display takes its own.
    static constexpr int kHistoryPower = 0;
    static constexpr int kHistoryPeak = 1;
    std::atomic<uint8_t> history_changed[2] = {};
    float history_clock = 0.0f;
    std::atomic<uint8_t> history_ready{0};
    uint8_t branch_bytes[2] = {};
    std::atomic<float> block_power{0.0f};   // meter adds per step, ApplyPowerLimit takes it
    float* block_ring = nullptr;
    int32_t block_ring_length = -1, block_ring_capacity = -1, block_index = 0;
    float smoothed_gain = 1.0f;
    float settings_rate_key = 0.0f, block_rate_key = -1.0f, block_rate = -1.0f;
    float spare_float = 1.0f;
    int32_t spare_int = 0;
    float gain_ceiling = 1.0f, gain_envelope = 1.0f, drop_state = 1.0f, rise_velocity = 0.0f;
    float window_levels[8] = {};
    float weighted_level = 0.0f, weighted_output_level = 0.0f, predicted_level = 0.0f;
    float last_qa = 1.0f;

    std::unique_ptr<Compressor2> compressor;  // the Hot Compressor
    std::unique_ptr<Agc> limiters[6];
    std::unique_ptr<OutputFilter> bass_filter;
    std::unique_ptr<Emphasis<false, false>> weighting;
    Bs412Settings* settings = nullptr;

    // Figures the analysis collector reads on the feeding thread.
    std::atomic<uint8_t> enabled = 0;
    std::atomic<float> reductions[11] = {};
    std::atomic<float> bandFactors[8] = {};
    std::atomic<float> gains[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::atomic<int32_t> gainIndex = 0;  // the current gain figure is gains[gainIndex]
    Compressor2* inner = nullptr;        // the Hot Compressor, as the collector names it

private:
    // Stores and folds of the newest history entry (chain thread, the only writer of arrays 0
    // to 8, so its own plain reads race with nothing).
    void history_store(int a, int i, float v) {
        std::atomic_ref<float>(history[a][i]).store(v, std::memory_order_relaxed);
    }
    void history_fold_min(int a, int i, float v) { history_store(a, i, v < history[a][i] ? v : history[a][i]); }
    void history_fold_max(int a, int i, float v) { history_store(a, i, history[a][i] < v ? v : history[a][i]); }
    // The meter's part of a measurement reset (collect thread).
    void MeterReset(int n);
    void Step();

    // Meter state: written by the collect thread, read by both.
    std::atomic<int64_t> raw_sum_{0};
    int64_t* raw_ring_ = nullptr;     // both rings through std::atomic_ref
    int64_t* scaled_ring_ = nullptr;
    std::atomic<int32_t> ring_length_{-1};
    RingPosition<> ring_position_;
    std::atomic<int64_t> window_sums_[8] = {};
    std::atomic<int64_t> steps_{0};
    std::atomic<uint8_t> reset_request_{0};
    int32_t sample_counter_ = 0;  // collect thread only
    float sample_accumulator_ = 0.0f;
    float step_peak_ = 0.0f;

    std::unique_ptr<Bs412Settings> own_settings_;
    float* history_store_ = nullptr;
    bool usable_ = false;
};
