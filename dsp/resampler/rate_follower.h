#pragma once
// Sample-rate follower: an adaptive resampler that keeps a stream whose clock differs from the
// processing clock in step.
// The sound layer reads and writes the ring, the positions and the interpolation fields
// directly, so their order and types are fixed.
#include <cstdint>

// Settings and measurements that the sound routes copy in and out each exchange pass.
struct RateFollowerParams {
    int32_t mode = 0;        // 0 follow when the clocks differ, 1 always, other values off
    float step = 0.005f;     // adjustment step
    int32_t count = 16;      // averaging length in blocks
    float gain = 1.0f;
    float p1 = 0.1f;
    float p2 = 0.01f;
    float p3 = 0.001f;
    float p4 = 0.0f;
    float measured[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // ratio, fill, target fill, scale
    bool measuredValid = false;
};

constexpr int kFollowerRingFrames = 32768;
constexpr int kFollowerScratchFrames = 128;
constexpr int kFollowerSubSteps = 256;  // table entries per tap
constexpr int kFollowerHalfLength = 8;  // taps either side of the read position

struct alignas(64) RateFollower {
    RateFollowerParams params;
    float ring[kFollowerRingFrames * 2];  // interleaved stereo frames
    int32_t writeIndex = 0;               // published after the samples it covers are in the ring
    double readPosition = 0.0;            // fractional frame, 0 to below 32768
    int32_t halfLength = kFollowerHalfLength;
    float tableStep = static_cast<float>(kFollowerSubSteps);  // table entries per frame of distance
    float step = 1.0f;                    // input frames per output frame
    const float* table = nullptr;         // windowed sinc, 256 entries per tap, from distance 0 on
    float scratch[2][kFollowerScratchFrames];
    // Last values given to SetRatio.
    int32_t deviceRate = 0;
    float targetFill = 0.5f;
    float scale = 1.0f;
    float ratio = 1.0f;
    // Ratio steering of the engine's followers.
    static constexpr int kHistory = 64;
    float steps[4];
    float history[kHistory];
    float ratioHistory[kHistory];
    int32_t historyIndex = 0;
    float speed = 0.0f;
    uint8_t turbo = 0;
    float maxChange = 0.0f;
    int32_t resampleQuality = 0;
    // The embedded resampler.
    struct Resampler {
        double ratio = 1.0;
        double position = 0.0;
        uint8_t locked = 0;
    } resampler;

    RateFollower();
    // Updates the ratio; a ratio outside 0.5..2 counts as 1.
    static void SetRatio(RateFollower* f, int deviceRate, float targetFill, float scale, double ratio);

    // Weight of a tap at distance d frames (|d| <= halfLength + 1) from the read position.
    float Weight(double d) const;
    // Interpolates one stereo frame around the read position into l and r.
    void Interpolate(float& l, float& r) const;
    // Frames that can be produced now from the frames in the ring.
    int Producible() const;
};

// Allocates a follower 64-byte aligned and builds it; null after the allocation message.
RateFollower* rate_follower_create();
// Destroys and frees a follower made by rate_follower_create (null is ignored).
void rate_follower_free(RateFollower* f);
// Number of entries of the shared interpolation table.
int rate_follower_table_size();

// Output frames that the follower yields from its ring once `extra` more input frames are in:
// the read position steps by the step while more than the half-width lies ahead of it. Positions
// wrap at kFollowerRingFrames, the length the ring itself wraps at.
int follower_output_frames(const RateFollower& f, int extra);
