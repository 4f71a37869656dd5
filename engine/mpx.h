#pragma once
// Per-output stereo-multiplex block.
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

class LowpassStream;
class ProcessingChain;
class QuillexBridge;

class Mpx : public AlignedNew<Mpx>, public Audio {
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
    // Each hand-off stream holds at least N + max(H, N - H) floats.
    void HandOffToCodec(const float* left, const float* right, int N, int H, bool overlapMode,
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
};

// Band-limits the Mpx's composite frame through a real FFT round trip: removes everything above
// the cut-off with a short fourth-root taper. kind 1: first half frame, 2: second half frame,
// anything else: the whole frame.
void fft_real_transform(Mpx* mpx, int kind);
