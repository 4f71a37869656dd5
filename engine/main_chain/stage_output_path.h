#pragma once
// The output paths of the main chain run (stages 30 to 32) and the transmitter level and normal
// output of stage 34: the switches they read and the decisions that stand on their own (the path
// gain, the path cut-off, the limiter section, the sanitize pass and the normal output's steps).
// The stages themselves are Framework::OutputPathStages (engine/main_chain/stage_output_path.cpp).
#include <atomic>
#include <cstdint>

// The engine's copies of the switches of stages 30 to 34, written at each block start (part of
// the chain's ChainBlockSwitches).
struct OutputPathBlockSwitches {
    std::atomic<uint8_t> hardLimit{0};           // the hard limiters
    std::atomic<uint8_t> separate{0};            // separate processing of the transmitter path
    std::atomic<uint8_t> limiterComposite{0};    // the limiter works on the multiplex
    std::atomic<uint8_t> midSide{0}, midSideHalf{0};
    std::atomic<uint8_t> outputDelay{0};         // the output channel delay's enable byte
    std::atomic<uint8_t> serialClipper{0};       // the clipper settings' serial byte
    std::atomic<uint8_t> tirvane{0};             // the RF-mask limiter of the two-channel clipper
    std::atomic<uint8_t> multiplexClip{0};       // the multiplex's mode byte (the clip flag)
    std::atomic<uint8_t> clipMode{0};            // the clipper's mode byte
    std::atomic<uint8_t> limiterOversample{0};
    std::atomic<uint8_t> finalClipperByte{0};    // the limiters' clip byte without loudness
    std::atomic<uint8_t> stereoByte{0};
    std::atomic<uint8_t> keepPreemphasized{0};
    std::atomic<float> positiveCeiling{1.0f}, negativeCeiling{1.0f};
    std::atomic<float> levelFactor{1.0f};        // k
    std::atomic<float> limiterDrive{1.0f};
    std::atomic<float> limiterSpeed{100.0f};
    std::atomic<float> bs412Deviation{75.0f};    // v of the BS.412 block, kHz
    std::atomic<float> pathLevel{1.0f};
    std::atomic<float> filterParameter{0.0f};    // the output filters' second frequency
    std::atomic<float> transmitterLevel{1.0f};
};

// The block's copy of those switches, taken once per block with the others.
struct OutputPathSwitches {
    uint8_t hard_limit = 0, separate = 0, limiter_composite = 0, mid_side = 0, mid_side_half = 0;
    uint8_t output_delay = 0, serial_clipper = 0, tirvane = 0, multiplex_clip = 0, clip_mode = 0;
    uint8_t limiter_oversample = 0, final_clipper_byte = 0, stereo_byte = 0, keep_preemphasized = 0;
    uint8_t fm = 0, am = 0, spike = 0, multipath_stereo = 0, streaming_stereo = 0, bs412 = 0;
    float positive_ceiling = 1.0f, negative_ceiling = 1.0f, k = 1.0f;
    float limiter_drive = 1.0f, limiter_speed = 100.0f, bs412_deviation = 75.0f, path_level = 1.0f;
    float filter_parameter = 0.0f, transmitter_level = 1.0f, spike_time = 50.0f;
};
struct ChainBlockSwitches;
void take_output_path_switches(OutputPathSwitches& out, const ChainBlockSwitches& in);

// The transmitter path's gain before the clipper with BS.412 on: x = (75 - v) / k, g = 75 / (75 - x).
// A level factor k <= 0 (or not a number) gives 1; x is held at kMaxPathGainX, so g never
// exceeds kMaxPathGain (a larger gain, undone after the clipper, only turns the signal into a
// square wave far below full scale).
constexpr float kMaxPathGainX = 67.5f;
constexpr float kMaxPathGain = 10.0f;
float bs412_path_gain(float v, float k);
// The gain after the clipper that undoes g: min(1 / g, 1) (1 for g <= 0).
float post_clip_gain(float g);
// Every value outside the open range (-4e27, 4e27), or not a number, becomes 0; any other value
// max(value, -3.9e27). C channels of n samples, stride floats apart.
void sanitize_channels(float* buffer, int stride, int C, int n);

// The loop's own passes over a path buffer (C channels of n samples, 4,224 floats apart): every
// channel times g in toggle order (the toggle flips); a copy; ch0 := (L + R) x scale,
// ch1 := (L - R) x scale (1 into sum and difference, 0.5 back to left/right).
void scale_path(float* buffer, int C, int n, float g, uint8_t& toggle);
void copy_path(float* to, const float* from, int C, int n);
void path_sum_difference(float* buffer, int n, float scale);

// The path's cut-off f_p (100,000 Hz: none) and its filter flag.
struct PathCutoffInputs {
    bool fm = false, am = false, transmitter = true, bandpass = false;
    int32_t selection = 3;
    float cutoffA = 100000.0f, cutoffB = 100000.0f, cutoffC = 4500.0f;
    bool cutoffBOn = false, cutoffCOn = true;
};
struct PathCutoff {
    float f = 100000.0f;
    bool filter = false;
};
PathCutoff path_cutoff(const PathCutoffInputs& in);

// The limiter section of a path (after the post-clip filter): whether the path limiter runs,
// with the transmitter pre-gain drive x k (keeping 1 / k for stage 34), whether the path goes
// through the step back to left/right (path 1 never does) and limiter 3, and the published
// limiter level.
struct LimiterPlan {
    bool path_limiter = false, pre_gain = false, back_to_lr = false, limiter3 = false;
    float level = 1.0f;
};
LimiterPlan limiter_plan(bool transmitter, bool separate, bool hardLimit, bool midSide, bool limiterComposite,
                         float drive, float k);

// Stage 34's steps of the normal output, in order, and the marks they leave.
enum class NormalStep : uint8_t {
    CopyBlockToC,    // work buffer C := the block buffer
    CopyBlockToD,    // work buffer D := the block buffer
    Phase1OnBlock,   // phase emphasis 1 on the block buffer
    Phase1OnD,       // phase emphasis 1 on work buffer D
    Phase2OnD,       // phase emphasis 2 on work buffer D
};
struct NormalOutputInputs {
    bool deemphasis = false, keep_preemphasized = false, path1_mark = false, late_copy = false;
    bool override_a = false, override_b = false;
    int32_t paths = 1, selection = 3;
    uint8_t normal_from_d = 0;  // as stage 29 left it
};
struct NormalOutputPlan {
    NormalStep steps[8] = {};
    int count = 0;
    uint8_t normal_from_d = 0, transmitter_from_c = 0;
};
NormalOutputPlan plan_normal_output(const NormalOutputInputs& in);
