#pragma once
// The two-channel spectral clipper engine object: the complete state of the stereo clipper (a
// parameter block, spectrum buffers, two long rings, a table of limit pairs, a unity-initialised
// table, the task hand-off area of a job thread, an RF analyser and two FFT work buffers), its
// four-times resampling (stereo_resample.cpp) and the hand-off of a frame's work to the chain's
// job thread (stereo_handoff.cpp). Everything is allocated at construction; nothing is allocated
// per frame.
//
// Names used for these operations elsewhere: InterpolateOutput is also called ScaleOutput,
// JoinFrame Prepare, SplitFrame WaitTask, ExtractBand Combine, BassEnvelopeStep Smooth and
// ClipLowBand SubmitChannelProcess.
#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/clipper/phase_resample.h"
#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;
class Clip1Ch;
class Clip2Ch;
class CompositeLink;
class Clip2ChMask;
struct Clip2ChRfStore;

// The chain's job record as the engine sees it: the job thread that runs the second half (or
// channel 1) of a step while the caller runs the first. The chain implements it over its job
// records (engine/chain_blocks/clip_jobs.h); the job thread calls Clip2Ch::RunTask.
class Clip2ChJobSlot {
public:
    // The job thread has ended after a failure (or there is none): nothing posted would run.
    virtual bool Failed() const = 0;
    // The record's skip-wait byte: the poster would not wait for the job's completion.
    virtual bool SkipWait() const = 0;
    // Stores the job code and the posting engine (the job thread runs that engine's RunTask)
    // and posts the start semaphore; everything the job reads is written before this call.
    virtual void Post(int32_t code, Clip2Ch* poster) = 0;
    // Waits on the done semaphore: true when the job's share is done. An interrupted wait prints
    // its errno and waits again; false (the share may not have run) when the job thread has
    // failed or the wait failed otherwise, which marks the record failed.
    virtual bool Wait() = 0;

protected:
    ~Clip2ChJobSlot() = default;
};

// The engine's parameter block, in order (R: set again by Reset). Inside a Clip the owner writes
// most entries before every frame; the stand-alone engine keeps these values.
struct Clip2ChParameters {
    uint8_t p0;   // R 1
    float p1;     // R 1.0
    ChainContext* p2;  // the frame's chain context (construction: null)
    uint8_t p3;   // R 0
    float p4;     // R 0.1
    uint8_t p5, p6;  // R 1, 0
    float p7, p8;    // R 0.0, 59.0 Hz
    float p9;        // R 0.1
    int32_t p10;     // R 1
    uint8_t stage1_shape;  // not set by construction or reset
    uint8_t p11;     // R 0
    float p12, p13;  // R 100.0, 300.0 Hz
    float p14;       // R 0.89
    int32_t p15;     // R 1
    float p16, p17;  // R 150.0, 250.0 Hz
    float mids_width;  // not set by construction or reset
    int32_t p18;     // R 2
    uint8_t p19;     // R 0
    float p20;       // R 2.0
    uint8_t p21;     // R 0
    uint8_t p22, p23, p24;  // R 0, 1, 1
    int32_t p25;     // R 4
    int32_t p26, p27;  // R 3, 3
    uint8_t p28[2];  // construction 0, 0
    uint8_t p29;     // R 0
    int32_t p30;     // R 3
    int32_t p31, p32;  // R 2, 2
    float p33, p34;  // R 80.0, 4.0
    uint8_t p35;     // R 0
    float p36, p37;  // R 1.0, 0.0
    int32_t p38;     // R 0
    uint64_t p39, p40;  // construction 0, 0
    uint8_t p41;     // R 1
    int32_t p42;     // R 4
    int32_t p43;     // R 0
    uint8_t p44;     // R 0
};

// A work context of the RF analyser: no arena, an FFT work buffer.
struct Clip2ChRfContext {
    void* arena = nullptr;
    void* fft_work = nullptr;
};

// The task hand-off record of the job thread; the engine overwrites the 0xdead words.
struct Clip2ChTaskRecord {
    uint32_t head[4];
    int32_t code;
    uint32_t tail[4];
    int32_t arguments[2];
};

class Clip2Ch : public AlignedNew<Clip2Ch>, public Audio {
public:
    static constexpr int kWorkFloats = 16928;
    static constexpr int kSpectrumFloats = 16416;
    static constexpr int kLongFloats = 65568;
    static constexpr int kShortFloats = 8704;
    static constexpr int kLimitPairs = 1536;
    static constexpr int kRingFloats = 66048;
    static constexpr int kUnityRecords = 16392;
    static constexpr float kRingSentinel = 13398.0f;
    static constexpr int32_t kUnset = 57005;  // 0xdead

    // settings: the clipper settings record; jobCode: the code under which the chain's job
    // thread runs this engine's tasks (41 inside a Clip of job code 40, 43 stand-alone).
    explicit Clip2Ch(void* settings = nullptr, int jobCode = -1);
    ~Clip2Ch() override;
    void Reset() override;
    Clip2ChParameters params;
    float* work_a = nullptr;  // kWorkFloats each, owned; null when the allocation failed
    float* work_b = nullptr;
    float marker_quad[4];
    struct {
        uint32_t words[4];
        uint64_t wide;
        uint8_t byte;
    } engine_state;
    uint32_t engine_counters[12];
    uint16_t engine_counter_short;
    float second_marker_quad[4];
    int64_t position_marker;
    int32_t int_pair[2];
    uint64_t spare_word;
    std::unique_ptr<Audio> rf;  // the RF analyser; null without a maker or when memory is short
    float spectrum0[kSpectrumFloats];
    float spectrum1[kSpectrumFloats];
    float long_buffer[kLongFloats];
    float short_buffer[kShortFloats];
    float* spectra[2];
    void* fft_work_frame = nullptr;  // the chain's FFT work buffer, given by the owner per frame
    int32_t frame_index;             // R -1
    Clip1Ch* channel_blocks[2] = {nullptr, nullptr};
    float limit_pairs[2 * kLimitPairs];  // (minimum, maximum) per pair
    float third_marker_quad[4];
    float* input = nullptr;  // given by the Clip owner before each frame
    int32_t job_code;
    int32_t markers[6];
    float rings[2][kRingFloats];
    float frame_factor;  // R 1.0
    int32_t count;
    float value;
    float unity_table[4 * kUnityRecords];  // filled with 1.0 by the first analysis (fill_flag)
    uint8_t spare_byte;
    int32_t ring_position;
    uint8_t fill_flag;
    Clip2ChRfContext rf_contexts[2];
    void* rf_work[2] = {nullptr, nullptr};  // the FFT work buffers of rf_contexts, owned
    uint64_t spare_word2;
    Clip2ChTaskRecord task;
    float spare_area[8192];
    uint16_t engine_word;
    uint8_t engine_byte;
    int32_t selector;
    uint8_t selector_flag;
    void* settings;

    // ---- Four-times resampling --------------------------------------------------------------
    // Part kinds: 1 the first half of a frame, 2 the second half, 3 the whole frame. Kinds 1 and 2
    // read N/2 samples from 0 or N/2 and write 2N at 0 or 2N; kind 3 reads N and writes 4N.
    static constexpr int kMaxFrame = 4096;
    static constexpr int kResampleFloats = 4 * kMaxFrame + 8;    // the bins of one 4N-point transform
    static constexpr int kInterpolateFloats = 16 * kMaxFrame + 8;  // the bins of one 16N-point transform

    // Takes the frame geometry (rate in Hz, order o: N = 2^o, 2 .. 12); false (nothing changed)
    // outside that range.
    bool SetFrame(float rate, int order);
    // Both channels of the kind's part of the frame to four times the rate, at a quarter of the
    // level (the inverse's 1/size scaling). input/output: channel 0 and channel 1.
    void PrepareInput(int kind, float* const input[2], float* const output[2]);
    // The same for one four-times signal to sixteen times: kind 3 reads 4N and writes 16N; kind 1
    // reads 2N from 0 and writes 8N from 0; kind 2 reads 2N from 2N and writes 8N from 8N.
    void InterpolateOutput(int kind, const float* input, float* output);
    // Low-pass (pass band to 17.5 kHz, stop band from 18.7 kHz, linear taper between) and
    // decimation of both four-times channels back to the block rate, the level restored; with
    // keep_bins the outputs receive the low-passed bins (N + 1 floats each) instead.
    void PostProcess(int kind, float* const input[2], float* const output[2], bool keep_bins);

    // ---- RF-mask limiter ----------------------------------------------------------------------
    // Predicts the RF bins an FM transmitter would radiate with the block's composite (made
    // through mpx from the two channels, the second 4,224 floats after the first), compares it
    // with the emission mask of the RF analyser and lowers both channels in place, sample by
    // sample, wherever it exceeds the mask (the gain moves by at most 0.00005 per sample).
    // arena / fft_work: the chain's work context; job: stored for the submit steps; extra: the
    // multiplex's extra-signal request. Without mask tables, a multiplex, window set or a frame
    // of 4 .. 4,096 samples the channels are left as they are.
    void Analyze(ChainContext* context, void* arena, void* fft_work, Clip2ChJobSlot* job, float* channels,
                 CompositeLink* mpx, bool extra);
    // The limiter's settings (the owner copies them from its settings record): reference level
    // and outer-segment level in dB, and the byte that lowers the reference by 1 dB.
    float mask_reference = 0.0f;
    float mask_outer = 40.0f;
    uint8_t mask_lower = 0;
    // The RF analyser's tables (the analyser made by the maker, when it has them; settable).
    Clip2ChMask* mask = nullptr;
    // The limiter's buffers: the four-times analysis copy, the sixteen-times (then modulated)
    // signal, the spread M and the gain curve p of the last call.
    float* analysis_copy = nullptr;
    float* modulated = nullptr;
    float* spread = nullptr;
    float* gain_curve = nullptr;
    float* window_frame = nullptr;  // one 256-point transform

    // ---- Hand-off to the job thread ---------------------------------------------------------
    // Each runs one step of the frame on the caller alone (threaded clear, no job slot, a failed
    // job thread, or the record's skip-wait byte set) or split between the caller (first half,
    // channel 0) and the job thread (second half, channel 1), waiting for the job's half.
    void SubmitTransform(float* const frame[2], const float* const bounds[2], float* target, bool limit_only,
                         float level);
    void SubmitTransformScaled(float* const frame[2], const float* const bounds[2]);
    // Limits the bins of both channels: forward FFT in place, Clip1Ch::LimitAndSpread with the
    // channel's bounds and references, inverse FFT in place.
    void LimitBothChannels(float* const channels[2], const float* const bounds[2], const float* const references[2],
                           int count, bool keep_dc);
    // The job thread's share of the posted task (codes 17, 20, 33, 34, 36, 48, 64, 80, 96, 112
    // and 128; other codes run nothing).
    void RunTask();
    // The task protocol: PostTask stores code and posts it when the job thread can take it (true:
    // posted); the caller then runs its own share and FinishTask waits for the posted share, or
    // runs it on the caller (through RunTask) when nothing was posted or the job thread failed,
    // so every share runs exactly once.
    bool PostTask(int32_t code);
    void FinishTask(bool posted);
    // Job dispatch of the chain (code 41): the block's RunTask.
    static void RunJob(void* block, int32_t code, int32_t channel);

    // ---- Composite clip transforms (composite_transforms.cpp, rf_mask_transform.cpp) -------
    // Half codes: 1 the positions [0, N/2), 2 [N/2, N), 3 the whole frame. pair: the two channel
    // buffers of the frame; T: one threshold per frame position; the limit of position k is
    // m_k = T[k] x / 2 on the composite. Each transform brings both channels to four times the
    // rate, forms the composite through the block's multiplex (`composite`), clips it at 4, 8 or
    // 16 sub-samples per position, turns it back into the two channels and (unless skip_output)
    // low-passes them back into the pair, as time signals or, with spectra_out, as their
    // base-rate bins (N + 1 floats per channel). keep_record: the multiplex keeps its record.
    // Half 1 and half 2 may run at the same time on two threads; they share no written data.
    void TransformFrame(int half, float* const pair[2], const float* T, bool keep_record, float x);
    void TransformFrameScaled(int half, bool spectra_out, float* const pair[2], const float* T, bool keep_record,
                              float x);
    // passes: the pass count of the step kind (1 starts a new excess record); d: the iteration
    // progress (knee of the soft clip); w: the weight of the shaped clip (shaped_pass set).
    void TransformFrameShaped(int half, float* const pair[2], const float* T, int passes, bool keep_record, float x,
                              float d, float w);
    void TransformFrameWide(int half, bool spectra_out, float* const pair[2], const float* T, int passes, float x,
                            float d, float w, bool keep_record, bool skip_output);
    // The 16-sub-sample clip with the RF stage: f the pass number (from 1), E the iteration count,
    // a / b the two RF options. Half codes 1 and 2 only read the transfer curve and the RF tables:
    // the poster builds them with PrepareTransformFull before it hands out the halves; a whole
    // frame builds them itself.
    void TransformFrameFull(int half, bool spectra_out, float* const pair[2], const float* T, int c, float x,
                            float d, float w, int f, int E, bool a, bool b, bool keep_record, bool skip_output);
    void PrepareTransformFull(int f, int E, bool a, bool b);
    // Half-frame split: each half made circularly continuous (the edges saved for the join).
    void SplitFrame(float* const pair[2], bool keep_record);
    // Half-frame join: the seam at N/2 crossfaded, the first and last edge positions rebuilt from
    // the saved input through the composite limit T[k] x.
    void JoinFrame(float* const pair[2], const float* T, bool keep_record, float x);

    // The RF stage schedule of one pass (see rf_mask_transform.cpp).
    struct RfStagePlan {
        bool analysis = false, curve = false, bands = false, last = false;
        int32_t offset = 0;
        int32_t band_pair = 0;  // 0: e/f, 1: c/d, 2: a/b, 3: step/kernel
    };
    static RfStagePlan PlanRfStages(int f, int E, int J, bool shaped, int schedule, bool short_windows, bool a,
                                    bool b);
    // The transfer curve for the iteration count E (its keys decide a rebuild); true when rebuilt.
    bool BuildTransferCurve(int E);

    // The transforms' settings (the owner copies them from its settings record). The two mask
    // levels have no setting of their own: the RF analyser's upper mask level (40 dB) and a
    // reference of 0 dB, which puts the unmodulated carrier at the mask's 0 dB. The transfer
    // curve's knee, power and level are provisional until a setting carries them.
    struct CompositeSettings {
        uint8_t rf_extra_band_limit = 0;
        float rf_channel_clip_scale = 1.0f;
        float rf_mask_level = 0.0f;
        int32_t rf_schedule_mode = 1;
        float curve_knee = 1.0f;
        float curve_power = 1.0f;
        float curve_level = 1.0f;
        float rf_mask_far_level = 40.0f;
        uint8_t rf_short_windows = 0;
        float composite_post_value = 1.0f;
    } composite_settings;
    uint8_t shaped_pass = 0;   // the frame loop's shaped pass: shaped clip in tasks 33, 34, 36
    uint8_t bass_share_active = 0;  // the channels' limits replace the low-band transforms
    uint8_t dc_flag = 0;            // clear: the low band's bin limit keeps the DC bin
    float highs_clip_level = 1.0f;  // the resynthesis clip level
    float gap_freq_offset = 0.0f;
    // The crossover weight c of resynthesis round j of rounds (1 falling by a third or a quarter
    // per round with a gap method, else 0).
    static float ResynthesisWeight(int j, int rounds, int gap_method);
    uint8_t shaped_mode = 1;
    int32_t quality_mode = 3;
    float rf_analysis_share = 1.0f;
    int32_t full_stage_start = 0;
    const float* gap_curve16 = nullptr;  // 16 points per position (16N); null: 1 everywhere
    static constexpr int kExcessRecord = 65560;
    static constexpr int kOvershoot = 4352;
    static constexpr int kTransferRows = 1536;
    float* oversampled = nullptr;      // 16N (+16) floats, half 2 from 8N
    float* excess_record = nullptr;    // kExcessRecord floats
    float* rf_overshoot[2] = {};       // kOvershoot each: half 1 and whole frames, half 2
    float* transfer_curve = nullptr;   // kTransferRows pairs (side 0, side 1)
    float transfer_curve_keys[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    int32_t transfer_curve_builds = 0;
    Clip2ChRfStore* rf_store = nullptr;  // the RF analyser's store (null: no RF stage)
    float* decimate_bins[2] = {};      // per group, 16N + 8
    // The turns of the whole frame's phases (make_phase_turns for 4N points, then for N), made
    // for the frame length phase_twiddle_n.
    float* phase_twiddles = nullptr;
    int32_t phase_twiddle_n = 0;
    float* band_work[2] = {};          // the four-lane band steps' work, per half
    // Split and join windows with their keys, and the edge saves of the split.
    float split_window[64] = {};
    int32_t split_key[2] = {-1, -1};
    float join_window[64] = {};
    int32_t join_key[2] = {-1, -1};
    float edge_save[2][2][64] = {};    // [channel][start, reversed end][j]
    float record_save[2][64] = {};

    // The record of the transforms' and of split and join calls, in order (a fixed ring; count
    // keeps rising).
    struct StepCall {
        int32_t step;  // 1 TransformFrame, 2 TransformFrameScaled, 3 JoinFrame, 4 SplitFrame (5 .. 7 below)
        int32_t kind;
        float level;
    };
    static constexpr int kStepLog = 64;
    StepCall step_log[kStepLog] = {};
    std::atomic<int32_t> step_count{0};

    float rate = 0.0f;           // Hz of the block
    int32_t order = 0;           // o; N = 2^o
    int32_t frame_n = 0, frame_half = 0;
    uint8_t threaded = 0;        // split submitted steps with the job thread
    Clip2ChJobSlot* job = nullptr;
    CompositeLink* composite = nullptr;  // the block's multiplex (null: none)
    // Resampling bins: [group][channel], group 0 for kinds 1 and 3, group 1 for kind 2; the
    // same for PostProcess; InterpolateOutput's per group.
    float* resample_bins[2][2] = {};
    float* post_bins[2][2] = {};
    float* interpolate_bins[2] = {};
    float* transform_buffers[2] = {};  // 4N floats each
    // The band of each resampling and interpolation bin buffer that is known to be zero
    // (first, last float; -1: none): a forward transform that writes into it forgets it.
    int32_t zero_band[6][2];

    // The hand-off fields: written by the caller before the post, read by the job thread.
    float* const* task_frame = nullptr;
    const float* const* task_bounds = nullptr;
    float* task_target = nullptr;
    float task_level = 0.0f;
    int32_t task_count = 0;
    uint8_t task_flag = 0;
    float* task_bins = nullptr;
    const float* task_bound = nullptr;
    const float* task_reference = nullptr;
    float task_factor = 1.0f;
    float task_progress = 0.0f, task_weight = 1.0f;  // the shaped transform's d and w
    // The wide and full transforms (34, 36): pass number n, iteration count E, RF options, output.
    int32_t task_pass_total = 0, task_iterations = 0;
    uint8_t task_option_a = 0, task_option_b = 0, task_skip_output = 0;
    // Channel 1's analysis (80): its frames; o5 pair whose second float receives its energy.
    const float* task_analyze_a = nullptr;
    const float* task_analyze_b = nullptr;
    float* task_analyze_c = nullptr;
    // Channel 1's shaping (96): its buffer, transform-first flag and the shaping arguments.
    float* task_shape_buffer = nullptr;
    uint8_t task_shape_transform = 0;
    struct ShapeArguments {
        int32_t j = 0, b = 0, iterations = 0, long_overlap = 0;
        float weight = 0.0f;
        int32_t short_overlap = 0, block_shaping = 0;
        uint8_t transformed = 0, tone_off = 0;
    } task_shape;

    // ---- Frame step (stereo_clipper_run.cpp) ------------------------------------------------
    // One frame of the spectral clipper: band split (M below fl, B up to 400 .. 650 Hz, C up to
    // 3.6 .. 5 kHz, D above), the bands clipped at four times the rate, both channels' spectra
    // limited, the bands recombined and smoothed. frame: the caller's channel buffers (N samples
    // each, in and out); reduced: the caller's flag that lowers the resynthesis levels by 5 %.
    // The owner fills stored_input, the curves, bins and settings first. Heavy steps run channel
    // 1 (or the second half) on the job thread while threaded is set. Nothing is allocated.
    void Run(float* const frame[2], bool reduced = false);

    // The step's settings, written by the owner before every frame.
    struct FrameSettings {
        uint8_t dry_difference = 0;  // output the change only (output minus input)
        uint8_t pre_pass = 0;        // ClipLowBand of the frame first, with:
        int32_t pre_passes = 0;
        uint8_t pre_taper = 0;
        float pre_low = 100.0f, pre_high = 300.0f, pre_level = 0.89f;
        uint8_t band_stage = 1;    // stage A: the bands clipped
        uint8_t recombine = 1;     // stage B: the bands put back together (clear: the step ends after A)
        uint8_t shaped_limit = 0;  // the iterations use the channels' Limit2, the submits limit only
        uint8_t keep_dc_off = 0;   // inverted: the keep-DC flag of LimitBothChannels
        int32_t iterations = 3;    // n
        int32_t extra_passes = 0;  // e
        float low_edge = 150.0f, low_width = 250.0f;  // fl, fw (Hz)
        uint8_t curve_band = 0;
        uint8_t adaptive_drive = 0;
        float drive_level = 1.0f, drive_gain = 1.0f;
        int32_t resynthesis = 0;  // mode 0 .. 3
        int32_t mode_count = 3;   // above 2: three resynthesis steps (and limit-only submits), else five
        // The resynthesis update band: f1 = slope1 b + base1 + offset, f2 = slope2 b + offset + base2.
        float mix_base1 = 2400.0f, mix_base2 = 4800.0f, mix_offset = 0.0f;
        float mix_slope1 = 0.0f, mix_slope2 = 0.0f;
        float resynthesis_gain = 0.0f;
        float level_gain = 1.0f;  // g2
        uint8_t scaled_transform = 0;
        int32_t smoothing_count = 0;
        uint8_t post_pass = 0;  // ClipLowBand of the output last, with:
        int32_t post_passes = 1;
        float post_low = 100.0f, post_high = 300.0f, post_level = 0.89f;
        uint8_t long_seam = 0;  // the multiplex's long-seam byte (longer curve seams)
    };
    FrameSettings frame_settings;

    // The step's signal pairs (N + 8 floats each, owned; null when memory was short).
    float* stored_input[2] = {};  // I: the frame as the owner stored it
    float* channel_bins[2] = {};  // S: the spectra of I
    float* main_pair[2] = {};     // M
    float* band_b[2] = {};
    float* band_c[2] = {};
    float* band_d[2] = {};
    float* work_pairs[4][2] = {};  // W1 .. W4
    float* saved_pair[2] = {};     // G
    float* curve_pair[2] = {};     // H
    float* sum_pair[2] = {};       // X
    float* bin_bounds[2] = {};     // per-bin bounds of LimitBothChannels (no limit until set)
    float* bin_references[2] = {};  // reference magnitudes of LimitBothChannels (N/2 + 1)
    float* dry_pair[2] = {};        // Y
    float* loop_save[2] = {};       // the frame loop's save areas
    float* reference_bins[2] = {};  // the resynthesis reference spectra
    // Curves (N floats): the frame curve r (the mean of the channels' bass thresholds), the
    // frame limit curve c (r with its halves joined), and the bound curve and transform target
    // the step uses while the owner gives no clip thresholds (all 1); with clip_thresholds and
    // clip_thresholds_split set (the composite path: the chain's frame windows) those take
    // their place.
    float* frame_curve = nullptr;
    float* limit_curve = nullptr;
    float* bound_curve = nullptr;
    float* transform_target = nullptr;
    // Running values: the channels' adaptive level and balance, the previous f1 of the drive.
    float adaptive_level[2] = {1.0f, 1.0f};
    float balance[2] = {1.0f, 1.0f};
    float previous_f1 = 1.0f;

    // The frame step's rules.
    // cK = min(max((13 - o) 30, 0), 150): the lowest split's offset (Hz) at FFT order o.
    static float LowSplitOffset(int order);
    // Second level of shaped-limit iteration k of n: 32768 for k <= 2 and for n <= 3, falling
    // to 0.9 x 32768 at the last iteration.
    static float ShapedLimitLevel(int k, int n);
    // The bins of 1 kHz and 3 kHz, each rounded up to a multiple of 8 and kept within N/2.
    static void DriveBins(int n, float rate, int* b1, int* b3);
    // Level of the adaptive drive's limit: 32768 - max(E0, E1) / A; 32768 for A <= 0.
    static float DriveLimitLevel(float a, float e0, float e1);
    // The adaptive drive's factors from the band ratios rQ, rW and the excesses eQ, eW (each
    // already plus 1): z scales the adaptive level towards 1; f1 and f2 in 0.5 .. 1. applied:
    // rW < 1 (otherwise z = f1 = f2 = 1).
    struct DriveFactors {
        float z, f1, f2;
        bool applied;
    };
    static DriveFactors AdaptiveDrive(float rq, float rw, float eq, float ew);
    // The drive level after the adaptive drive: min(max(max(f2, previous f1) level, h), level).
    static float NextDriveLevel(float level, float f2, float previous_f1, float headroom);

    // Steps the frame step calls. SubmitTransformShaped: the shaped transform of the pair with
    // the curves (split at the halves while threaded, task 33). ClipLowBand (low_band.cpp): the
    // band of frame below f_low .. f_high split off into low, clipped in passes passes, limited to
    // the band records and added back. Resynthesize (resynthesis.cpp): the signal clipped (or
    // limited) in 3 or 5 rounds of falling level, each followed by the channel's update against
    // the reference spectrum. BassEnvelopeStep (records its call, 6): the channel's bass estimate
    // (bass) band-limited, scaled and cored (or, in the legacy form, rescaled against the frame's
    // low band), the high band (aux_b, or band D with a gap method) held to the block envelope
    // fitted against aux_a when count > 0, and the frame signal rebuilt by the channel's MarkPeaks
    // from the channel's bands M + B + C, the high band, the bass estimate and the bass correction
    // W3 (within the carry limit of the bands' sum); in the legacy form the frame signal's own low
    // band is the estimate's reference first. ExtractBand: both channels' spectra weighted by the
    // band curve a .. b .. c .. d Hz (a negative frequency: the Nyquist bin) into dst,
    // inverse-transformed in place.
    void SubmitTransformShaped(float* const frame[2], const float* curve, const float* split_curve, int mode,
                               bool keep, float level, float shape, float weight);
    void ClipLowBand(float* const frame[2], float* const low[2], int passes, bool taper, float f_low,
                     float f_high, float level);
    void ExtractBand(float* const spectra_in[2], float* const dst[2], float a, float b, float c, float d);
    void BassEnvelopeStep(float* spectrum, int channel, float* signal, float* bass, int count, float* aux_a,
                          float* aux_b);
    void Resynthesize(float* signal, float* reference, Clip1Ch* channel, void* fft_work, bool reduced);
    // The job thread's share of the tasks 48, 112 and 128; false for other codes.
    bool RunChannelTask(int32_t code);

    // ---- Frame loop (frame_loop.cpp) -----------------------------------------------------------
    // Clips the pair in frame_slots[0] iteration by iteration against its composite (gap stages
    // first, numbered below 0, then E main iterations), each iteration's clip followed by both
    // channels' shaping (Clip1Ch::Shape, channel 1 on the job thread while threaded is set).
    // Returns the slot that holds the result. The owner points the fields below at the frame's
    // buffers and settings before every call; nothing is allocated.
    int FrameLoop(float* shape_scratch, bool spectral_handoff, int shape_m, int shape_o, int iterations,
                  float shape_gain0, float shape_gain1, int wide_iterations, int shape_v, bool full_option_a,
                  bool full_option_b, bool shape_flag, bool keep_record);
    // frame_slots[s][c]: slot s of channel c (the channel engines' work buffers 0 and 1).
    float* frame_slots[2][2] = {};
    float* high_band[2] = {};           // N each: the high band of the envelope limit
    const float* high_band_envelope[2] = {};  // one value per 25 samples
    float* reference_spectra[2] = {};   // N + 2 each: the input's spectra (gap stages)
    float* input_snapshot[2] = {};      // N + 2 each
    const float* blend_weights = nullptr;  // N/2 + 1
    float* preclip_scratch[2] = {};     // N + 2 each
    const float* clip_thresholds = nullptr;
    const float* clip_thresholds_split = nullptr;
    const float* gap_curve[2] = {};     // L points each: whole frames, split frames
    int32_t frame_size = 0;             // L of the chain context
    int32_t frame_overlap = 0;          // O of the chain context
    int32_t gap_stages = 0, gap_lead_stages = 0, gap_bass_stages = 0;
    float gap_bass_freq = 0.0f, gap_threshold = 1.0f;
    uint8_t gap_preclip_on = 0;
    float gap_preclip_level = 1.0f;
    int32_t gap_method = 0;
    float gap_hf_priority = 0.0f;
    float gap_freq_base = 5800.0f, gap_freq_span = 5400.0f, gap_upper_base = 7000.0f, gap_upper_span = 7000.0f;
    float gap_upper_base_last = 7000.0f, gap_upper_span_last = 7000.0f;
    uint8_t imd_protection_on = 0;
    int32_t highs_protection_reps = 0;
    uint8_t prioritize_mids = 0;
    int32_t shaped_tail = -1;
    float rf_analysis_share_max = 1.0f;  // from the settings record
    int32_t pre_shaping_passes = 0;      // from the settings record
    // Derived state: the 16-point curve with its geometry key, the iteration weights with theirs.
    static constexpr int kWeights = 22;
    float iteration_weights[kWeights];
    int32_t iteration_weights_key = -1;
    int32_t gap_curve_key[3] = {-1, -1, -1};  // N, O, split
    float* gap_curve_table = nullptr;         // 16 L (owned)
    int32_t loop_iterations = 0;              // the last call's E

    // The loop's rules. Weights of E iterations (index i: iteration i; 1 outside the table).
    static void IterationWeights(int E, float* weights);
    // Weight of iteration i of the shaped limiter: 1 for i <= 1, without shaped_mode or beyond the table.
    float IterationWeight(int i) const;
    // The first iteration of the full transform J for E iterations and the quality mode.
    static int FullStageStart(int E, int quality);
    // The analysed share of the frame for overlap O of a frame of half length H.
    static float RfAnalysisShare(int overlap, int half, int quality, float share_max);
    // Clamp of the high band h (N samples) to +-T[k] m, m drawn from the envelope e (one value per 25).
    static void LimitHighBand(float* h, int n, const float* e, const float* T);
    // Pass weight g of pass j of K low-band passes (0 for K <= 3).
    static float LowBandPassWeight(int j, int K);
    // Step kinds of an iteration: 0 channel limit, 1 shaped, 2 wide, 3 full.
    int StepKind(int i, int E, int J, int wide_iterations, bool handoff) const;
    // The bands of the gap update of pre-iteration i (stage k, ramp value lambda): the crossovers
    // f1, f2, the bass frequency and whether this is the last bass stage.
    struct GapBands {
        float f1 = 0.0f, f2 = 0.0f, bass = 0.0f;
        bool last_bass = false;
    };
    GapBands GapUpdateBands(int i, int k, float lambda) const;
    void GapUpdate(int i, int k, float lambda, int slot);
    void GapPreclip(float* const pair[2], float lambda);
    void HighBandEnvelopeLimit(float* const pair[2]);

    // Watches the frame step's calls (tests); null in the program. The calls are numbered by
    // FrameCall; value: mode, channel or count; level and mix as passed.
    enum FrameCall : int32_t {
        kCallTransform = 1,        // SubmitTransform
        kCallLimitOnly = 2,        // SubmitTransform with the limit-only flag
        kCallTransformScaled = 3,  // SubmitTransformScaled
        kCallTransformShaped = 4,  // SubmitTransformShaped
        kCallLimitBoth = 5,        // LimitBothChannels
        kCallLowBand = 6,          // ClipLowBand
        kCallChannelProcess = 7,   // Clip1Ch::Process of a channel
        kCallLimit2 = 8,           // Clip1Ch::Limit2 of a channel
        kCallExtractBand = 9,
        kCallSmoothing = 10,       // BassEnvelopeStep of a channel
        kCallResynthesize = 11,    // Resynthesize of a channel
        kCallResynthesisStep = 12,  // one step of the caller's own resynthesis
        kCallAdaptiveDrive = 13,
        kCallDryDifference = 14,
        kCallCurveBand = 15,       // the curve band of the low edge
    };
    class FrameObserver {
    public:
        virtual void Called(int32_t call, int32_t value, float level, float mix) = 0;

    protected:
        ~FrameObserver() = default;
    };
    FrameObserver* frame_observer = nullptr;

private:
    void ResetParameters();
    // Forward-transformed bins of size points in buffer slot (0..5): clears floats
    // first .. last unless they are known to be zero.
    void ClearBand(int slot, float* bins, int written, int first, int last);
    // Runs the step of code on the caller (inline) for the kind given.
    void RunStep(int32_t code, int kind);
    void RecordStep(int32_t step, int32_t kind, float level);
    // The composite transforms' buffers (made at construction, freed at destruction).
    void AllocateComposite();
    void FreeComposite();
    // Common steps of the transforms.
    void CompositeForm(int half, float* const pair[2], bool keep_record);
    void CompositeBack(int half, bool spectra_out, float* const pair[2], bool keep_record, bool skip_output);
    void Oversample(int half, int factorLog2);
    void Decimate(int half, int factorLog2);
    // The whole frame's resampling by phases (composite_transforms.cpp) at N or 4N points: the
    // setup and turns (no setup when there are none), the work arrays for the caller to give.
    PhaseResampler WholeFramePhases(int points);
    bool OversampleByPhases(int factorLog2);
    bool DecimateByPhases(int factorLog2);
    void RfStage(int half, const float* T, int f, int E, bool a, bool b);
    float* store_ = nullptr;  // every resampling buffer, owned
    // The frame step's buffers (stereo_clipper_run.cpp).
    void AllocateFrameStep();
    // One channel's band D (stage B): the input spectrum above 5 kHz with the C band above
    // 3.6 kHz moved in; the clean-up of its spectrum; the low bands split at 100 .. 200 Hz (B + M
    // into M below and B above). ResynthesisShare: a channel's whole share of the re-synthesis
    // task, from its band D through the re-synthesis and, while the submits of stage B only
    // limit, on through the clean-up, the low split and (with limit-only side sums) SideSums:
    // the side sums W4 = B + M + D + C and W1 = B + D + C limited, W2 = W4 - (C + B + M) and
    // W1 -= C + B, each of those partial sums limited first.
    void BandD(int c);
    // The bound curve of the frame step: the owner's clip thresholds when it gives them.
    const float* FrameBound() const { return clip_thresholds ? clip_thresholds : bound_curve; }
    void SideSums(int c);
    void CleanBandD(int c);
    void SplitLowBass(int c);
    void ResynthesisShare(int c, bool reduced);
    // ExtractBand of one channel's spectrum.
    void ExtractBandOne(const float* spectrum, float* dst, float a, float b, float c, float d) const;
    void NoteCall(int32_t call, int32_t value, float level, float mix = 0.0f);
    // Runs step(c) for channel 0 on the caller and channel 1 as task code on the job thread (or
    // both on the caller).
    template <class Step>
    void PerChannel(int32_t code, Step&& step);
    void JoinCurveHalves(float* curve);
    void Spectrum(const float* src, float* dst) const;
    void Time(float* bins) const;
    // dst = src through channel c's band mask (fa, fb, fc, fd); dst may be src (N + 2 floats).
    void BandOf(int c, const float* src, float* dst, float fa, float fb, float fc, float fd) const;
    // One channel's share of the smoothing: the band curves of its side signals (W3, W4 from W2;
    // W2 and W1 high-passed), then BassEnvelopeStep on its frame signal.
    void SmoothChannel(int c, float* frame_signal);
    float* frame_store_ = nullptr;
    float seam_table_[64];
    int32_t seam_length_ = -1, seam_hold_ = -1;
    float* composite_store_ = nullptr;  // the composite transforms' buffers, owned
};

// Makes the RF analyser of a Clip2Ch from its two work contexts (the analyser lives above the
// blocks, which therefore reach it through this maker; null leaves the engine without one).
using Clip2ChRfMaker = Audio* (*)(Clip2ChRfContext* first, Clip2ChRfContext* second);
void set_clip2ch_rf_maker(Clip2ChRfMaker maker);
