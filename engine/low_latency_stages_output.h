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
