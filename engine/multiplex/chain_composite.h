#pragma once
// The FM multiplex of the main chain run: the pilot, subcarrier and RDS synthesis of stage 12
// and the oversampled transmitter outputs of stage 35 (upsampling, test tone, codec hand-off,
// multiplex combination, calibration step, tilt and output scaling).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dsp/calibrate/fm_calibration_settings.h"
#include "fmrds/rds_settings.h"

class Calibrate;
template <bool A, bool B>
class Emphasis;
class Framework;
class ProcessingChain;
struct MainWorker;
struct ChainContext;

// The block dither's generator: the C library's rand() sequence (its algorithm, seed 1 and
// state size) in a state of its own, so that a FIFO worker never waits on rand()'s process-wide
// lock. Stage 12 runs one block at a time in block order, so one generator serves every worker.
struct DitherGenerator {
    DitherGenerator() { Seed(1); }
    DitherGenerator(const DitherGenerator&) = delete;
    DitherGenerator& operator=(const DitherGenerator&) = delete;
    void Seed(unsigned seed);
    int32_t Next();  // as rand(): 0 .. RAND_MAX

    random_data state{};
    char buffer[128] = {};
};

// Adds the dither to n samples of each of the channels (channel c starts at block + c x stride):
// the low 16 bits of one generator value x 1.5258789e-14 (uniform in [0, 1e-9)) to sample i of
// every channel.
void add_block_dither(DitherGenerator& g, float* block, size_t stride, int n, int channels);

// Switches and values of the multiplex that the engine writes for every block (relaxed atomics:
// the chain run reads them once per block), with the state of the synthesis that belongs to the
// framework: the sync-ring reader, the additive planes and the oscillator's sample buffer.
struct CompositeState {
    static constexpr int kPlane = 25088;
    static constexpr int kPlanes = 8;  // one per worker, then the spare plane (kept silent)
    static constexpr int kSynthesis = 16384;

    // Makes the workers' calibration correction objects (off the audio threads, with the
    // framework).
    CompositeState();
    ~CompositeState();
    CompositeState(const CompositeState&) = delete;
    CompositeState& operator=(const CompositeState&) = delete;

    // ---- written by the engine between blocks ----
    std::atomic<uint8_t> composite_on{0};      // the synthesis runs
    std::atomic<uint8_t> stereo_on{0};         // pilot and subcarrier
    std::atomic<uint8_t> rds_on{0};
    std::atomic<uint8_t> pilot_variant{0};
    std::atomic<uint8_t> mono{0};              // the FM mono byte (clears the mono guard)
    std::atomic<uint8_t> composite_mode{0};
    std::atomic<uint8_t> additive_valid{0};    // the workers' additive planes hold signal
    std::atomic<float> pilot_level{9.0f};      // percent of full scale
    std::atomic<float> rds_level{0.0f};        // percent
    std::atomic<uint8_t> pilot_off{0};
    std::atomic<uint8_t> fm_option_b{0};
    std::atomic<uint8_t> sideband_switch{0};
    std::atomic<int32_t> sideband_mode{0};
    std::atomic<float> sideband_value{0.0f};
    std::atomic<uint8_t> pilot_mode{0};        // the FM pilot-mode byte (taken while fm_engine is set)
    std::atomic<uint8_t> fm_engine{0};
    // Stage 35: the multiplex mode (the FM output byte, the composite byte of the settings, the
    // engine's multiplex byte and one of the composite-output bytes, all set), the transmitter
    // output gain, the calibration and tilt bytes with the tilt time constants (microseconds),
    // and the test tone (mode, frequency index, level value x: the tone is scaled by 1 - x).
    std::atomic<uint8_t> multiplex{0};
    std::atomic<float> transmitter_gain{1.0f};
    // The programme's share of full modulation in the multiplex: what the pilot, RDS and SCA
    // injection leave of it (1 without them, and while the composite clipper holds the whole
    // multiplex itself), so that a programme at full scale and the injection add up to full
    // modulation at most.
    std::atomic<float> injection_headroom{1.0f};
    std::atomic<uint8_t> calibration{0};
    std::atomic<uint8_t> tilt{0};
    std::atomic<float> tilt_rc[2] = {0.0f, 0.0f};
    std::atomic<int32_t> tone_mode{0};
    std::atomic<int32_t> tone_index{0};
    std::atomic<float> tone_level{0.0f};
    // The block dither of stage 12.
    DitherGenerator dither;
    // The framework's calibration tone phase (radians), run on from block to block inside stage 35.
    double tone_phase = 0.0;
    // Per worker: the calibration object of stage 35, for the calibration tone of the
    // multiplex section and the correction of the second output. Both run after the codec
    // hand-off, when the next block may already be in stage 35, so each worker has its own
    // object (tone generator, FFT order, rate and work buffer); the gains, phases and tone come
    // from the settings record of the framework's Calibrate, whose own generator is moved on
    // before the hand-off. Null when it could not be made.
    Calibrate* corrections[kPlanes - 1] = {};
    // Per worker: the block's copy of the framework Calibrate's settings record, which the
    // worker's object reads for the test tone and the correction.
    FmCalibrationSettings calibration_records[kPlanes - 1];
    // Per worker: the two tilt emphasis blocks of stage 35 (E1 and E2, pre-emphasis curves of
    // the tilt time constants, designed for the worker's oversampled block) and the stage's own
    // channel-order toggle. Per worker for the same reason as the corrections.
    Emphasis<true, true>* tilt_emphasis[kPlanes - 1][2] = {};
    uint8_t tilt_toggle[kPlanes - 1] = {};

    // ---- the synthesis (one worker at a time, in block order) ----
    RdsSyncRings sync;
    bool sync_attached = false;
    RdsModulatorSample samples[kSynthesis];
    float additive_planes[kPlanes][kPlane] = {};
    // Pilot phase of the oscillator published for the output side (cycles) and the sample count.
    float pilot_phase = 0.0f;
    int64_t oscillator_samples = 0;
};

// The composite outputs of stage 35: 1 when the hand-off passed the codec stages itself.
struct TransmitterResult {
    bool ran = false;
    bool handoff_passed = false;
    uint8_t tilt_mark = 0;
};

// Stage 12, part A: the block's pilot, subcarrier and RDS synthesis into the framework's Mpx
// and its copy into the worker's Mpx. Without the framework's Mpx nothing is made.
void composite_synthesis(Framework& fw, MainWorker& wk, ProcessingChain* chain);

// Stage 35, steps 2 to 11: the oversampled transmitter outputs into output planes 0 and 1.
TransmitterResult transmitter_outputs(Framework& fw, MainWorker& wk, ProcessingChain* chain);

// The calibration test tone over one frame of n_o samples at the rate (channel 1 only when b is
// given): see the stage's tone table. phase runs on (radians); the phase at sample n_o - o_o is
// what the next frame starts from.
void calibration_test_tone(float* a, float* b, int n_o, int o_o, float rate, float level, int mode, unsigned index,
                           double& phase, const float* analysis);
