#pragma once
// The output passes of the low-latency chain: the sanitising pass that keeps non-finite and
// absurd samples away from the sound card.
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
