#pragma once
// What the window's renderers and the web graph encoders read of the display parameters besides
// the classes' own accessors: the growable sample buffer of an encoder, the placement of a scope
// display's window over a wave's buffer, and the display gate shared by graphs and meters.
#include <cstdint>

class Param;
struct WebClient;
struct WaveScopeState;

constexpr int kSampleBufferMax = 7680000;  // the largest window a wave shows

class SampleBuffer {
public:
    SampleBuffer() = default;
    ~SampleBuffer();
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // Makes room for n floats in buffer A (and in buffer B, a quarter of that with quarter). A
    // request above the largest window is refused: nothing is allocated and the result is false.
    bool Reserve(int n, bool withB, bool quarter);

    int32_t capacityA = 0;
    int32_t capacityB = 0;
    int32_t reserveCount = 0;
    float* bufferA = nullptr;
    float* bufferB = nullptr;
};

struct WaveDisplayOffset {
    int offset = 0;
    int step = 0;
};
WaveDisplayOffset wave_display_offset(const WaveScopeState& state, int width);

// The gate every graph and meter passes before it sends its picture to a web client: a width of
// at least 1 (checkWidth), enabled, not bypassed while tracking bypass, active, a member of the
// client's scope, not a hidden deprecated default, shown by the override.
bool graph_display_gate(Param& param, const WebClient& client, int width, bool checkWidth = true);
