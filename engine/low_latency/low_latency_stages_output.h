#pragma once
// The output section of the low-latency chain (stages 29, 30 and 34): the emphasis set-up and
// the second output, the output passes (band limits, the worker's mono fold, the output
// de-emphasis and the sanitising pass that keeps non-finite and absurd samples away from the
// sound card), the output gain and the routing of the output de-emphasis.
#include <cstdint>

// Every channel of the frame (channel c at stride x c, in the order of the direction byte,
// which is then flipped): x := max(x, -3.9e27) when -4e27 < x < 4e27, else 0 (NaN becomes 0).
// Four samples at a time with compare-and-mask; the scalar tail gives the same results.
void low_latency_sanitize(float* buffers, int stride, int channels, int frame, uint8_t& direction);

// The chain's output gain on the first n samples of every channel (direction order, the byte then
// flips); a gain of exactly 1 or a NaN gain leaves the buffers (and the byte) as they are.
void low_latency_output_gain(float* buffers, int stride, int channels, int frame, float gain, uint8_t& direction);

// The routing of the last stage: which buffers get the de-emphasis blocks, the copies from the
// main buffers M to the second-output buffers S, and whether the output is S.
enum class LowLatencyRouteStep : uint8_t { T1OnM, T2OnS, T1OnS, CopyMToS };
struct LowLatencyRouteInputs {
    bool deemphasis = false;      // output de-emphasis switch
    bool modeFlag = false;
    int32_t mode = 1;
    bool mode6Option = false;
    bool modeFlagB = false;
    bool alternativeSetup = false;
    bool fixedEmphasis = false;
    bool alternateOutput = false;  // as the emphasis set-up left it (the mode flag)
};
struct LowLatencyRoute {
    LowLatencyRouteStep steps[4] = {};
    int32_t count = 0;
    bool alternateOutput = false;
};
LowLatencyRoute low_latency_output_route(const LowLatencyRouteInputs& in);

// The parameters the emphasis set-up writes into one emphasis block before its response is made.
struct LowLatencyEmphasisParams {
    uint8_t fixedResponse = 0;
    uint8_t custom = 0;
    float timeConstant = 0.0f;  // microseconds
    uint8_t phaseRequest = 0;   // the phase-corrected blocks (T1, T2) only
};
// The ten emphasis blocks of the output section, in this order.
enum LowLatencyEmphasisBlock : int { kP1, kP2, kP3, kT1, kT2, kD1, kD2, kD3, kD4, kD5, kEmphasisBlocks };
struct LowLatencyEmphasisSwitches {
    uint8_t custom = 0;
    float customTimeConstant = 0.0f;
    uint8_t fixed = 0;
    uint8_t alternativeSetup = 0;
    uint8_t secondCustom = 0;
    uint8_t phase = 0;
    uint8_t d4Custom = 0;
    float d4TimeConstant = 0.0f;
    uint8_t d5Custom = 0;
    float d5TimeConstant = 0.0f;
};
// Writes the blocks' parameters from the switches (a value the set-up does not write stays);
// in the alternative set-up the de-emphasis record's first word takes the pre-emphasis one's.
void low_latency_emphasis_setup(const LowLatencyEmphasisSwitches& s, LowLatencyEmphasisParams (&blocks)[kEmphasisBlocks],
                                int32_t preFirstWord, int32_t& deFirstWord);

// The switches of stages 29, 30 and 34 a block runs with (taken at each restart).
struct LowLatencyOutputSwitches {
    LowLatencyEmphasisSwitches emphasis;
    uint8_t outputEmphasis = 0;  // P1 is applied at stage 29
    uint8_t deemphasis = 0;      // the output de-emphasis routing of stage 34
    float outputGain = 1.0f;
    uint8_t workerStereo = 0;    // the worker's mono fold on the first output pass
    uint8_t midSide = 0;         // filter the output passes as sum and difference
    uint8_t force = 0;           // 1: the low-pass output filter runs whatever the limit
    uint8_t outputDelay = 0;     // the output channel delay's enable byte
};

// Hear position of the output passes.
constexpr int kHearLowLatencyOutputPasses = 63;

// The cut-off of output pass k (Hz; 100000: none) and its on flag.
struct LowLatencyPassCutoff {
    float c = 100000.0f;
    bool on = false;
};
struct LowLatencyPassCutoffInputs {
    int32_t mode = 1;
    int32_t pass = 0;
    bool secondLimit = false, secondOn = false;
    float secondFrequency = 0.0f;
    bool thirdLimit = false, thirdOn = false;
    float thirdFrequency = 0.0f;
    bool mainLowpass = false;
    float lowpassFrequency = 20000.0f;
};
LowLatencyPassCutoff low_latency_pass_cutoff(const LowLatencyPassCutoffInputs& in);

// Whether the low-pass output filter (filter A) runs on a pass: with the force switch at 1 and
// the low-pass hear byte clear whatever the limit (not under bypass with the pass's on flag
// clear); otherwise only when the limit is at least c (a NaN limit is below) and on is set.
bool low_latency_filter_a_runs(uint8_t force, bool lowpassHear, bool bypass, float limit, const LowLatencyPassCutoff& cut);

// Stages 29, 30 and 34 of a pass (other stages nothing), and their real blocks.
struct LowLatencyStageRun;
struct LowLatencyCall;
void low_latency_output_stage(LowLatencyStageRun& run, int stage);
void low_latency_output_real_call(LowLatencyStageRun& run, const LowLatencyCall& c);

// The output switches of chain A from the engine's values (at each restart).
class ProcessingChain;
void low_latency_take_output_switches(LowLatencyOutputSwitches& switches, const ProcessingChain& chainA,
                                      bool streamingDeemphasis, float streamingTime, bool hdDeemphasis, float hdTime);
