#pragma once
// The front part of the last clipping stage ("Simple clipper"): the clipper drive and the
// pre-limiter, a look-ahead peak limiter that keeps the stage's peaks at the pre-limiter level
// times full scale so that the clipper after it has less to clip. The block also keeps the
// stage's gain-reduction and peak meters.
#include <atomic>
#include <cstdint>
#include <memory>

#include "dsp/common/audio.h"
#include "platform/aligned.h"

struct ChainContext;

// The block's settings record (part of the engine's settings object). Read live.
struct FinalClipperSettings {
    uint8_t preLimit = 0;          // pre-limiter on
    float preLimitLevel = 1.75f;   // 1 .. 3: the level above full scale the stage is held to
    uint8_t lowCpu = 0;            // reduced CPU: the limiter path runs whenever the stage is on
    uint8_t difference = 0;        // the chain forms the stage's difference (snapshot)
    float drive = 1.0f;            // 0.1 .. 1.5
    uint8_t enabled = 0;
};

// The pre-limiter's state, shared by the channels: a delay line of D samples and a ring of step
// peaks; the gain offset d moves linearly over one step of m samples toward the offset that holds
// the step's peak at 32,767, D samples ahead of the peak.
struct PreLimiter : AlignedNew<PreLimiter> {
    static constexpr int kLineLength = 1024;
    static constexpr int kPeakRing = 256;
    uint8_t difference = 0;    // return the removed part (1 - g) x b; always clear here (see Process)
    int32_t lookahead = 2048;  // E
    int32_t step = 512;        // m
    int32_t lookahead_copy = 2048;
    float positive_scale = 1.0f, negative_scale = 1.0f;
    float offset = 0.0f;     // d
    float increment = 0.0f;  // q
    int32_t delay = 0;       // D (0: not configured yet)
    int32_t delay_mask = 0;
    int32_t step_counter = -1;
    int32_t write_pos = 0;
    float line[kLineLength] = {};
    float peaks[kPeakRing] = {};
    int32_t peak_index = 0;
    float inv_step = 1.0f / 512.0f;
    float inv_groups[2] = {0.5f, 0.5f};
    int32_t groups[2] = {2, 2};  // G = E / m / 2

    // Sets E and m (E / 2 <= kLineLength, m >= 1), the derived factors, and, when the delay
    // length changes, clears the line, the peak ring, the counters and the gain offset.
    void Configure(int lookahead_length, int step_length);
    // One step: stores value in the delay line and returns the sample D steps old times the gain
    // g = 32,767 / (d + 32,767), which goes to gain.
    float LimitSample(float& gain, float value);

private:
    void EvaluateStep();
};

class FinalClipper : public AlignedNew<FinalClipper>, public Audio {
public:
    static constexpr int kHistory = 64;
    static constexpr int kHistoryStep = 2048;

    explicit FinalClipper(void* settings);
    ~FinalClipper() override;
    void Reset() override;
    // One chain block, in place, over the planar channel buffers (channel c at 4,224 x c); the
    // channels are walked in the order the direction byte gives, and the byte is flipped.
    // Frames of 2,048 samples or more run the limiter with 1,024 samples of look-ahead; shorter
    // frames run it with the look-ahead scaled to the frame (half the frame, steps of a quarter),
    // so that no index leaves the frame.
    void Process(ChainContext* context, float* buffers, int channels, uint8_t& direction);

    // Meter readers (other threads): the accumulator's value, restarted (1.0 for the minimum
    // gains, 0 for the peaks). bank 0 is A, 1 is B.
    float TakeMinimumGain(int bank, int channel);
    float TakePeak(int bank, int channel);

    // Set by the chain before every call.
    uint8_t meter_flag = 0;
    uint8_t unity_drive = 0;
    uint8_t bypass = 0;
    std::atomic<float> minimum_gain[2][2];  // [bank][channel], start 1.0
    std::atomic<float> peak[2][2];          // [bank][channel], start 0
    std::atomic<float> peak_history[2][kHistory];
    float gain = 1.0f;   // the stage's drive of the last block
    uint8_t active = 0;  // the stage ran with the pre-limiter or the drive
    std::unique_ptr<PreLimiter> limiter;
    int32_t history_step = 0;
    int32_t history_index = 0;
    FinalClipperSettings* settings;

private:
    void LimitChannel(float* x, int frame, float h, float k, int channel, bool meters);
    void Meter(const float* y, int n, int channel);
};
