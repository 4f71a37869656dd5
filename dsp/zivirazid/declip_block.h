#pragma once
// The zivirazid (declipper, Declip<1>) and the dequantizer (Declip<2>) of the input cleaners, and
// the wrapper blocks (ZivirazidWrapper<1>, <2>) that the chain runs call once per chain block.
// The wrapper prepares the frame's windows, writes the channels' settings snapshots, splits the
// two channels between the calling worker and the chain's job thread, puts the output together
// and (zivirazid) publishes meters and display curves.
//
// Frames of up to 4,096 samples and one or two channels are served; anything else (more channels,
// longer frames, no window set, an exhausted scratch pool) passes through unchanged.
#include <atomic>
#include <cstdint>
#include <type_traits>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/zivirazid/declip_channel.h"
#include "dsp/zivirazid/dequantize.h"

struct ChainContext;
struct ScratchPool;
class DeclipJobSlot;

constexpr int kDeclipChannelStride = 4224;  // channel arrays and channel buffers are this far apart
constexpr int kDeclipMaxFrame = 4096;

// Iteration count of the zivirazid's restoration from its settings and the CPU limit level.
int zivirazid_iterations(float quality, float stepReduction, float maxDistortion, int cpuLimit);
// Iteration count of the dequantizer; *X receives 1 + W + ... + W^(I + 1) (1 + W when I = 0).
int dequantizer_iterations(float quality, float stepReduction, float* X);
// Ring length in blocks of a zivirazid channel's level history at an FFT size.
int zivirazid_history_blocks(int fftSize);

template <int K>
class Declip : public AlignedNew<Declip<K>>, public Audio {
public:
    using Channel = std::conditional_t<K == 1, Declip1Ch, DequantizerChannel>;
    // settings: the block's record (ZivirazidSettings for K = 1, DequantizerSettings for K = 2);
    // jobCode: 10 or 50, the code the job thread runs channel 1 under.
    Declip(void* settings, int jobCode);
    ~Declip() override = default;
    void Reset() override;
    // Order of the block and both channels; the zivirazid channels restart their level history.
    void SetFftOrder(int order);
    // Channel work of the job thread: detection, MP3 marking and restoration (K = 1) or the
    // dequantizing (K = 2) of channel c.
    void RunChannelJob(int c);
    void RunChannel(int c) { RunChannelJob(c); }
    // ChainJobFn form for the chain's job table.
    static void RunJob(void* block, int32_t code, int32_t channel);

    const float* frame_window = nullptr;
    const float* frame_inverse = nullptr;
    const void* frame_accumulator = nullptr;
    const float* frame_soft_inverse = nullptr;
    float window_sum = 1.0f;
    uint8_t marks[2][kDeclipChannelStride];  // 1 = sample kept, 0 = restored
    int32_t overlap_lead = 0, overlap_tail = 0;
    int32_t cpu_limit = 0;
    alignas(16) float dewindowed[2][kDeclipChannelStride];
    alignas(16) float restored[2][kDeclipChannelStride];
    alignas(16) float framed_input[2][kDeclipChannelStride];
    float* spectrum_buffer = nullptr;
    Channel channels[2];
    uint8_t restored_flag[2] = {0, 0};
    float gain_cap[2] = {0.0f, 0.0f};
    float peak[2] = {0.0f, 0.0f};
    int32_t iterations = 0;
    float* input_copy = nullptr;
    float* work_a = nullptr;
    float* work_b = nullptr;
    float* chain_buffers = nullptr;
    DeclipJobSlot* job_slot = nullptr;
    int32_t job_code;
    void* settings;

    // Per sample of the last frame: 1 where a sample of either channel was restored (the chain
    // run's clip-indicator history reads it).
    static constexpr int kClipFlags = kDeclipChannelStride;
    uint8_t clipFlags[kClipFlags] = {};
};

template <int K>
class ZivirazidWrapper : public AlignedNew<ZivirazidWrapper<K>>, public Audio {
public:
    static constexpr int kCurveFloats = 2368;
    static constexpr int kCurves = 12;  // input, detection, upper veil, lower veil, output, marks; L and R each
    static constexpr int kReaders = 31;

    ZivirazidWrapper();
    void Reset() override;
    // One chain block: the channels (1 or 2, kDeclipChannelStride apart in buffers) are processed
    // in place. pool: the worker's scratch pool; slot: its job slot (null: no job thread);
    // spectrum: the chain's spectrum buffer (the dequantizer's segment work area, 2 x 4,224 floats).
    void Process(ScratchPool* pool, DeclipJobSlot* slot, ChainContext* context, float* spectrum, float* buffers,
                 Declip<K>* block, int channels);

    // Set by the chain before every call.
    uint8_t convert_window = 0;
    uint8_t edge_window = 0;
    // Bytes the chain run writes before every call (detail, option, mode and follow-up; the
    // counter); the blocks do not read them.
    uint8_t detail = 0, option = 0, mode = 0, followUp = 0;
    int32_t counter = 0;
    alignas(16) float own_window[4256];
    alignas(16) float own_soft_inverse[4256];
    alignas(16) float own_inverse[4256];

    // Zivirazid only (K = 1). The display curves are double-buffered: a block writes the set that
    // is not published and publishes it, unless the display holds that set (display_hold = 1 +
    // the set it reads). The display takes a set with AcquireDisplay and gives it back with
    // ReleaseDisplay.
    std::atomic<int32_t> display_count{2};
    std::atomic<int32_t> display_margin{0};
    float curves[2][kCurves][kCurveFloats];
    std::atomic<uint8_t> display_front{0};
    std::atomic<uint8_t> display_hold{0};
    std::atomic<uint8_t> display_updated[kReaders];
    const float (*AcquireDisplay())[kCurveFloats];
    void ReleaseDisplay() { display_hold.store(0, std::memory_order_seq_cst); }
    // The same curves as integers for the waveform displays, which draw a value v at v / 65536 of
    // their height about the middle: the samples in the engine's scale (full scale 32768; beyond
    // 8 x full scale limited there), the marks 1 for a restored sample, 0 otherwise. One set,
    // each value an atomic store; the first display_count values of each curve are the capture.
    int32_t traces[kCurves][kCurveFloats] = {};
    // The first curve of each pair (left; right follows it).
    static constexpr int kInputCurve = 0, kDetectionCurve = 2, kUpperVeilCurve = 4, kLowerVeilCurve = 6,
                         kOutputCurve = 8, kMarkCurve = 10;

    // Meters: maxima since the last restart (the reader sets meters_restart after reading).
    std::atomic<float> peak_in[2];
    std::atomic<float> peak_out[2];
    std::atomic<uint8_t> meters_new{0};
    std::atomic<uint8_t> meters_restart{1};
    int32_t cpu_limit = 0;  // PARAM_block_heavy_processing, set by the chain before every call

private:
    // The window triple of the block: window, soft inverse, inverse.
    bool PrepareWindows(ChainContext* context, const float* buffers, int channels, const float** window,
                        const float** soft, const float** inverse);
    void Publish(Declip<K>* block, ChainContext* context, const float* buffers, const float* output, int channels);
    void PublishTraces(Declip<K>* block, const float* buffers, const float* output, int channels, int count, int first);
};
