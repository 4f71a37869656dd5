#pragma once
// Band-limited sample-rate converter with a windowed-sinc kernel and a fractional read position,
// so the conversion ratio may change between any two output frames.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/spsc_ring.h"

constexpr int kResampleRingFrames = 32768;
constexpr int kResampleMaxHalfTaps = 511;
constexpr int kResampleWindowFloats = 1024;
constexpr int kResampleSincFloats = 528384;  // sinc(g), g = (n - 264,192) / 256

// The sinc part of the kernel. It depends on nothing that changes, so one read-only copy, built at
// the first call (on the thread that makes the first resampler), serves every resampler.
const float* resample_sinc_table();
// Clears an owner's window table (kResampleWindowFloats floats); Configure with its build flag
// writes the window for its taps there.
void resample_build_table(float* window);

template <int Channels>
class Resample : public AlignedNew<Resample<Channels>> {
public:
    Resample();
    virtual ~Resample();

    // Ratio in/out and half taps from T (wider when downsampling); both positions back to 0 (the
    // ring's contents stay). With build set the window of the shared table is rewritten for W.
    void Configure(int taps, bool build, double inputRate, double outputRate);
    // Appends one frame (Channels floats) at the write position.
    void Push(const float* frame);
    // True while all 2W + 1 kernel frames around the read position have been written.
    bool CanProduce() const;
    // Frames written but not yet passed by the read position.
    int Backlog() const;
    // Computes the frame at the read position into out (Channels floats) and advances it by D.
    void ProduceOutput(float* out);

    float ring[kResampleRingFrames][Channels];
    int32_t half_taps = 0;                // W: 2W + 1 frames around the read position
    std::atomic<float> kernel_step{1.0f};  // E: sinc argument advance per input frame
    std::atomic<float> step{1.0f};         // D: input frames per output frame
    RingPosition<> write_pos;     // next frame to write (published after the frame)
    std::atomic<double> read_pos{0.0};     // input position of the next output frame
    const float* table = nullptr;          // the window (1,024 floats); not owned
    const float* sinc = nullptr;           // the shared sinc part (resample_sinc_table)
};

extern template class Resample<2>;
