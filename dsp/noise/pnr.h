#pragma once
// Noise reduction with a learned noise print. While the operator lets it learn from noise only,
// the block stores the magnitude rows of its frames; from them it learns, per bin, a low
// percentile, a trimmed mean and the deviation around it, and on programme audio lowers every
// bin towards what exceeds that noise. One instance per chain (main and microphone) in each
// framework; the two framework instances of a chain share one PnrSettings record.
//
// The frame slots (up to 2,048 frames x 2 channels of 2,144 floats, about 35 MB) are allocated
// off the audio thread by PrepareSlots, which the engine's periodic housekeeping calls; until a
// slot exists the block skips storing that frame.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/noise/pnr_settings.h"

struct ChainContext;
struct SpectrumHistory;
struct SpectrumRecord;

class Pnr : public AlignedNew<Pnr>, public Audio {
public:
    static constexpr int kSlots = 2048;
    static constexpr int kSlotFloats = 2144;  // magnitudes of bins 0 .. frame / 2

    // lowLatency selects the framework index (1 in the low-latency framework). Without it the
    // block keeps a magnitude history for the displays; when that cannot be allocated the message
    // is printed and the block runs without it.
    Pnr(PnrSettings* settings, int lowLatency);
    ~Pnr() override;
    // Base reset; counters back to empty, learned at -1; clears print ready and this framework's
    // restart byte.
    void Reset() override;

    // One chain block, in place on the planar channel buffers (channel c at 4,224 x c); the
    // bin buffer takes frame + 2 floats. direction: the chain's toggle byte (the first
    // channel pass runs downward when it is set, each further pass the other way). record: write
    // the magnitude history. Frames above 4,096 samples or not a power of two pass unchanged.
    void Process(void* fftWork, ChainContext* framing, float* bins, float* channels, int channelCount,
                 uint8_t direction, bool record);

    // Off the audio thread (the engine's periodic housekeeping): when the block has asked for
    // slots, allocates the frame slots that learning needs (2,048 while the learning request is
    // set, the capacity of continuous learning otherwise). Returns false when memory ran short
    // (the message is printed; the block keeps skipping and asks again).
    bool PrepareSlots();

    int32_t storedCount = 0;
    int32_t writePosition = 0;
    int32_t learnedAt = -1;
    int32_t frameworkIndex = 0;
    std::atomic<float*> slots[kSlots][2] = {};
    uint8_t slotValid[kSlots] = {};
    float gather[kSlots] = {};
    float sortBuffer[kSlots] = {};
    int32_t snapshot[4] = {};  // frame size, overlap, channel count, rounded rate
    int32_t capacity = 0;
    PnrSettings* settings = nullptr;
    SpectrumHistory* history = nullptr;  // main framework only
    // The record the spectrum displays read; each filtered frame with a history is written into it
    // (null: none).
    SpectrumRecord* display = nullptr;
    // Single-writer slot of the block: it wants to store a frame whose slot does not exist yet,
    // and how many slots it stores into.
    std::atomic<uint8_t> slotRequest{0};
    std::atomic<int32_t> slotsWanted{0};
    // Learning recomputes done (the bench reports their cost).
    int32_t recomputes = 0;

private:
    void Learn(int F, int O, int C, int R, int half, uint8_t& pass);
    void Filter(void* fftWork, int order, int half, float* bins, float* channels, int C, bool record,
                uint8_t& pass);
};
