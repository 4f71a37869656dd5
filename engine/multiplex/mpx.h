#pragma once
// Per-output stereo-multiplex block.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/clipper/composite_link.h"
#include "dsp/common/audio.h"

class LowpassStream;
class ProcessingChain;
class QuillexBridge;

class Mpx : public AlignedNew<Mpx>, public Audio, public CompositeLink {
public:
    static constexpr int kGainTable = 24576;

    // word0, word1: the block's work-context words; streamWord0: the stream's first word;
    // fftRecord: the FFT/settings record; lastRecord: the further record (the codec link or null).
    Mpx(void* word0, void* word1, void* streamWord0, void* fftRecord, void* lastRecord);
    // Deletes the owned LowpassStream.
    ~Mpx() override;
    Mpx(const Mpx&) = delete;
    Mpx& operator=(const Mpx&) = delete;

    // Block reset: base reset, then the reset members below to their start values and the
    // sample rows cleared; the owned LowpassStream stays as it is.
    void Reset() override;

    void* fftRecord = nullptr;
    float level = 0.0f;
    int32_t index = 0;
    float levelPair[2] = {0.0f, 0.0f};
    int64_t position = 0;
    float level2 = 0.0f;
    int32_t index2 = 0;
    float gainTable[kGainTable];
    LowpassStream* stream = nullptr;  // owned
    void* lastRecord = nullptr;
    int32_t counters[2] = {0, 0};

    // Members that Reset returns to their start values; their roles follow from the multiplex
    // processing of the chain runs.
    static constexpr int kSampleRow = 16384;
    static constexpr int kRowStride = 16416;
    static constexpr int kRunRows = 13;
    uint8_t resetFlagsA[2] = {};     // 0
    float resetGain = 1.0f;          // 1.0
    int32_t resetMode = 3;           // 3
    uint8_t resetFlagsB[3] = {};     // 0
    uint8_t resetFlagsC[3] = {};     // 0, 0, 1
    float frequency = 16000.0f;      // Hz
    float sampleRun[kRunRows * kRowStride];  // thirteen rows, kRowStride apart
    float sampleRow[kSampleRow];
    uint8_t resetFlagD = 0;          // 0
    int32_t count = 22;              // 22
    int64_t resetWords[2] = {};      // 0
    int32_t resetValues[6] = {};     // 0

    // Hands the new part of a processed frame to the composite codec: overlap-adds the left,
    // right and composite frames (windowed) into the chain's hand-off streams, keeps the codec's
    // pilot phase continuous and writes the first N - H samples in pieces of at most 256. The
    // hand-off waits for its stage so that the workers hand their frames over in block order.
    // Each hand-off stream holds at least N + max(H, N - H) floats. False when the chain's stop
    // ended the wait for the first stage: the codec was not asked and took nothing (whether it
    // runs is not known); true otherwise, with handedSamples what it took.
    bool HandOffToCodec(const float* left, const float* right, int N, int H, bool overlapMode,
                        const float* window);

    static constexpr int kCodecPiece = 256;
    // Current frame: length and FFT order.
    int32_t frameLengthN = 0;
    int32_t frameOrder = 0;
    float* composite = nullptr;  // composite signal of the frame (band-limited in place)
    float* spectrum1 = nullptr;  // spectrum of the first half frame or of the whole frame
    float* spectrum2 = nullptr;  // spectrum of the second half frame
    void* fftWork1 = nullptr;
    void* fftWork2 = nullptr;
    float cutoff = 0.0f;       // Hz, upper band edge of fft_real_transform
    float sampleRate = 0.0f;   // Hz
    uint8_t codecLevelOn = 0;
    float codecLevel = 0.0f;   // percent
    float pilotPhase = 0.0f;   // cycles, at the last sample of the frame
    float* handoffStreams[3] = {nullptr, nullptr, nullptr};
    const float* auxSignal = nullptr;  // fourth codec signal at frame positions (unscaled)
    QuillexBridge* bridge = nullptr;   // null: no codec attached
    float* pilotPhaseStore = nullptr;  // pilot phase at the end of the last handed-off part
    ProcessingChain* handoffChain = nullptr;
    int32_t handoffWorker = 0;
    int32_t handoffStage1 = 0;
    int32_t handoffStage2 = 0;
    float staging[3][kCodecPiece] = {};
    // The last stage value the hand-off posted (0: it posted none); the chain run passes the
    // hand-off stages itself when the hand-off did not.
    int32_t handoffPassed = 0;
    // Samples the last hand-off wrote to the codec (0 when the codec took none).
    int32_t handedSamples = 0;

    // ---- Multiplex frame -------------------------------------------------------------------
    // A frame at the composite rate holds 4 n samples (n: the chain frame size, at most 4,096).
    static constexpr int kFrame = 16384;
    static constexpr int kFadeMax = 256;

    // Re-derives the frame sizes for a composite frame of 2^order samples (orders 2 to 14).
    void SetFftOrder(int order);
    // Builds the half-frame mask for the current rate and sideband mode when it is stale. Called
    // before kinds 1 and 2 run at the same time, so that kind 2 never reads a mask being written.
    void PrepareHalfMask();
    // The stereo multiplex of channels a and b over the kind's range (1: samples 0 .. 2n - 1,
    // 2: 2n .. 4n - 1, 3: 0 .. 4n - 1), written into a; b is only read. extra adds the quadrature
    // term of the extra signal (plain double sideband only).
    void CombineFrame(int kind, float* a, const float* b, int n, bool extra) override;

    // The block as the clipper and the hard limiter see it (engine/multiplex/mpx_link.cpp).
    void FramePost(int kind, float* buffer0, float* buffer1, int n, bool side, float level, bool direct) override;
    bool ExtraEnabled() const override { return extra_enabled != 0; }
    bool ExtraUsed() const override { return extra_used != 0; }
    void ClearExtraUsed() override { extra_used = 0; }
    float* ExtraSignal() override { return extra_signal; }
    const float* FrameCarrier() const override { return carrier_full; }
    const float* FramePilot() const override { return add_full; }
    float* FrameRecord() override { return side_signal; }
    bool WideWindow() const override { return wide_window != 0; }
    int ModelMode() const override { return sideband_mode; }
    // The clipper's hand-off: the cut-off is the block's band edge (`cutoff`); the RF option
    // bytes are the block's FM option bytes (the first one the pilot-off byte), which the
    // composite synthesis sets every block; the quadrature switch is the model byte below.
    void SetCutoffHz(float hz) override { cutoff = hz; }
    float CutoffHz() const override { return cutoff; }
    bool OptionA() const override { return fm_option_a != 0; }
    bool OptionB() const override { return fm_option_b != 0; }
    bool QuadratureSwitch() const override { return quadrature_switch != 0; }
    // The model's own signal at the composite rate: frames of frame_length samples with the
    // overlap of the frame context, weighed by its windows (analysis for the completed part, the
    // tail gain for the provisional end); empty while the block has no frame context.
    CompositeModelSignal ModelSignal() override;
    // fft_real_transform of kind 3 on the model's frame (engine/multiplex/mpx.cpp).
    void BandLimitFrame() override;
    uint8_t quadrature_switch = 0;
    int32_t iteration_count = 0;  // the clipper's frame loop of the last frame
    void SetIterationCount(int count) override { iteration_count = count; }
    // The model's frame, the tail kept for the next frame and the output (all cleared by Reset),
    // with the bins of the frame's band limit.
    float model_frame[kFrame + 8];
    float model_tail[kFrame + 8];
    float model_output[kFrame + 8];
    float model_bins[kFrame + 8];
    uint8_t wide_window = 0;  // the frame plan's wide-overlap windows (set by the chain)
    // The frame post-step's side signal (one float per four-times sample, band-limited), the
    // limit curve its clamp follows (filled by its user) and the mark that the side signal of
    // the current frame is valid; the bins of its band limit per half.
    float side_signal[kFrame + 8];
    float side_limit[kFrame + 8];
    uint8_t side_valid = 0;
    float side_bins[2][kFrame + 8];

    // Per-sample arrays of the whole frame and of the two half frames (indexed by the sample).
    float add_full[kFrame];
    float carrier_full[kFrame];
    float quadrature_full[kFrame];
    float add_half[kFrame];
    float carrier_half[kFrame];
    float quadrature_half[kFrame];
    float extra_signal[kFrame];
    uint8_t extra_used = 0;
    // Previous-frame copies, the unwindowed additive signal and the RDS monitor signal.
    float carrier_prev[kFrame];
    float quadrature_prev[kFrame];
    float additive[kFrame];
    float additive_prev[kFrame];
    float rds_monitor[kFrame];
    int32_t frame_length = 0;  // samples of a composite frame (4 n)
    float rate = 0.0f;         // composite rate, Hz
    int32_t fft_order = 0;     // order of the composite frame
    const void* frame_context = nullptr;
    // Levels (percent) and switches copied from the FM settings for every block.
    float pilot_level = 0.0f;
    float rds_level = 0.0f;
    uint8_t stereo_on = 0, rds_on = 0, pilot_mode = 0, mono_guard = 0, stereo_variant = 0;
    uint8_t fm_option_a = 0, fm_option_b = 0;
    uint8_t difference_off = 0, difference_forced = 0;
    uint8_t sideband_shaping = 0, shaping_active = 0, extra_enabled = 0;
    int32_t sideband_mode = 0;
    float sideband_value = 0.0f;
    float pilot_level_prev = -1.0f;  // the previous block's pilot level; negative at start
    // Oscillator outputs of the current composite sample.
    float pilot_value = 0.0f, subcarrier_sin = 0.0f, subcarrier_cos = 0.0f;
    float rds_carrier = 0.0f, rds_wave = 0.0f, rds_signal = 0.0f;
    uint8_t rds_present = 0;
    // Cross-fade of the half-frame sets: length L, flat part S and the window.
    int32_t fade_length = 0, fade_flat = 0;
    float fade_window[kFadeMax] = {};
    // Pilot phase at the end of the frame's synthesis (cycles) and the oscillator sample count.
    float pilot_phase_out = 0.0f;
    int64_t pilot_phase_samples = 0;

private:
    // Transform buffers: [0] the first half frame and the whole frame, [1] the second half.
    // Aligned for the transform library's vector plans: a buffer that is not takes its scalar
    // plans, two to three times slower.
    alignas(64) float hilbert_a_[2][kFrame + 16];
    alignas(64) float hilbert_b_[2][kFrame + 16];
    alignas(64) float spectrum_[2][kFrame + 16];
    float half_mask_[kFrame];
    float full_mask_[kFrame];
    struct MaskKey {
        float rate = -1.0f;
        int32_t mode = -1;
        int32_t length = -1;
    } half_key_, full_key_;
};

// Builds the mask of the shaped double sideband for a transform of M points at a rate (M
// entries): 0 - 20 kHz kept, doubled from 20 kHz to the mode's upper edge of the lower band, a
// falling transition, unity up to the start of the cut, zero up to 56 kHz, kept above.
void mpx_build_sideband_mask(float* mask, int M, float rate, int mode);

// Band-limits the Mpx's composite frame through a real FFT round trip: removes everything above
// the cut-off with a short fourth-root taper. kind 1: first half frame, 2: second half frame,
// anything else: the whole frame.
void fft_real_transform(Mpx* mpx, int kind);
// Its kernel: n = 2^order samples of input band-limited in place at cutoff (Hz, at the rate),
// the bins (n + 2 floats) and work buffer given.
void mpx_band_limit(float* input, float* bins, void* work, int n, int order, float rate, float cutoff);
// The frame post-step on a processed four-times composite frame of the kind (1: samples
// 0 .. 2N - 1, 2: 2N .. 4N - 1, 3: 0 .. 4N - 1): demodulated back into the two channel buffers
// (with the difference off, both get (c - add) / 2); with side set also the quadrature side
// signal into side_signal, band-limited, and below level 0.707 clamped to
// +-level x 11585.237 x side_limit and band-limited again (direct: the side signal only).
void fft_frame_post(Mpx* mpx, int kind, float* buffer0, float* buffer1, int N, bool side, float level,
                    bool direct);
