#pragma once
// What Clip::Process shares with its callers: the chain's job slot of a column as the block sees
// it, the per-call inputs the chain writes before every call, the meters that the history reads
// on another thread, and the pure set-up steps of the call (crossovers, gap modes, the side
// limiter's output step), which the tests check on their own.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "platform/semaphore.h"

struct ClipSettings;

// The chain's job slot of one column (the chain fills it from its job record): the job thread (0:
// none), its start and done semaphores, the job-code word and the byte the thread sets when its
// body has failed, and (where one job thread serves several blocks of one code) the word the
// poster leaves its own record in for the thread to run. The block is given column 0's slot;
// column 1's follows it.
struct ClipJobSlot {
    int32_t worker_index = 0;
    pthread_t thread = 0;
    Semaphore* start = nullptr;
    Semaphore* done = nullptr;
    std::atomic<int32_t>* job_code = nullptr;
    std::atomic<uint8_t>* failed = nullptr;
    std::atomic<void*>* poster = nullptr;  // null: the thread runs the record registered under the code
};

// Inputs of one call, written by the chain before it.
struct ClipCallInputs {
    bool meters_on = false;
    bool stereo_limit_on = false;
    float stereo_limit_scale = 1.0f;
    bool preemphasized = false;
    bool high_quality = false;
    bool channel1_unscaled = false;
    float clip_upper_scale = 1.0f;
    float clip_lower_scale = 1.0f;
    bool lowpass_on = false;  // set by the chain when lowpass_hz is below 99,999 Hz
    float lowpass_hz = 100000.0f;
    uint8_t emphasis_option = 0;
    int32_t preemphasis_mode = 2;  // 0 = 50 us, 1 = 75 us, other = none
    int32_t quality_mode = 0;      // 0 none; 1, 2, 3 and above reduce the load more
    bool use_job_thread = false;
    bool dc_flag = false;
    float composite_bass_share = 0.0f;
};

// Meters of the block: written by the chain thread at the end of a call (with meters_on), read
// and restarted by the history's meter reader.
struct ClipMeters {
    std::atomic<float> output_ratio[2];
    std::atomic<float> bass_gain_min[2];
    std::atomic<float> bass_overshoot_max[2];
    std::atomic<uint8_t> restart[2];
    ClipMeters();
    struct Reading {
        float output_ratio[2], bass_gain_min[2], bass_overshoot_max[2];
    };
    // Reads the six values, then sets both restart bytes (the next update starts afresh).
    Reading Take();
    // The chain thread's update of channel c.
    void Update(int c, float ratio, float bass_gain, float bass_overshoot);
};

// Waits for the done semaphore of a posted job: an interrupted wait (EINTR) waits again; any
// other failure prints "sem_wait returned -1, errno = %d" once per process and returns false (the
// caller then treats the slot as failed).
bool clip_wait_done(Semaphore* done);

// The seven gap-protection crossovers and the legacy flag.
struct ClipCrossovers {
    float freq_base, freq_span, upper_base, upper_span, upper_base_last, upper_span_last, freq_offset;
    bool legacy;
};
// method 0 or the legacy priority switch: the fixed values; otherwise from f (at most 10,000 Hz).
ClipCrossovers clip_crossovers(int method, bool legacy_priority, float f);

// Gap stages S (halved, rounding up, without high quality) and the old gap protection mode G
// (0 off, 1 normal, 2 high quality; 0 whenever S > 0).
struct ClipGapModes {
    int stages;
    int old_mode;
};
ClipGapModes clip_gap_modes(const ClipSettings& s, bool high_quality, bool preemphasized);

// A curve value v in dB as the block's distortion curve keeps it: the linear excess of a boost,
// max(10^(v / 20) - 1, 0).
float clip_curve_excess(float v);

// The side limiter's output: with a = the largest side ratio of the last measure, the side of the
// pair (L, R) is scaled by g = 1.0152284 / a when a > 1.0152284 (else 1) into out0, out1.
void side_limit_output(const float* L, const float* R, float* out0, float* out1, int n, float a_max);

// The limiter's own per-sample step at four times the rate (iteration t of 0 .. 6) over n
// samples of the pair; w: tail_window, t_frame: frame_window (both per base-rate sample). Returns
// the largest side ratio of the iteration (iteration 6 only measures).
float side_limit_iteration(float* L, float* R, int n4, const float* tail_window, const float* frame_window,
                           float scale, int t);
