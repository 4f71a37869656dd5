#pragma once
// The dadiruzadud's pre-ringing killer: removes the energy that a transform codec smears backwards
// in time in front of a sharp onset. The chain's overlapped frames are turned back into a
// continuous signal, cut into 256-sample transforms every 128 samples; the energies of ten bands
// of ten bins find onsets that rise steeply out of quietness, and the bands from the fourth up are
// lowered in the nine steps (1,152 samples) before each onset, as far as the onset is real and the
// background allows. The signal is resynthesised by overlap-add and returned 2,880 samples late.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"
#include "dsp/dadiruzadud/dadiruzadud_settings.h"

struct ChainContext;

class DaDiruzadud : public AlignedNew<DaDiruzadud>, public Audio {
public:
    static constexpr int kRing = 13056;
    static constexpr int kRows = 64;
    static constexpr int kBands = 10;
    static constexpr int kDelay = 2880;
    static constexpr int kLookBack = 4608;
    static constexpr int kMaxFrame = 4096;
    static constexpr int kRow = 4224;

    explicit DaDiruzadud(DaDiruzadudSettings* settings);

    // One chain block in place on the planar channel buffers (channel c at 4,224 x c). direction:
    // the chain's toggle byte (flipped). difference: the block outputs input minus processed.
    // Frames above 4,096 samples, framings without a window set, or a missing settings record
    // leave the channels unchanged.
    void Process(void* fftWork, ChainContext* framing, float* channels, int channelCount, uint8_t& direction,
                 bool difference);

    DaDiruzadudSettings* settings;
    // Set while the block runs block after block; the chain clears it when it skips the block,
    // and the next run starts from cleared rings.
    uint8_t running = 0;
    // Meter figures the analysis collector reads (atomics: it reads them on the feeding thread).
    std::atomic<float> detection[2] = {};

    float window[256] = {};
    float inRing[2][kRing] = {};
    float outRing[kRing] = {};
    float energy[kRows][16] = {};
    float gain[kRows][16] = {};
    alignas(16) float transform[264] = {};
    float overlapBuffer[2][kRow] = {};
    int32_t writePosition[2] = {};

private:
    void Analyse(const float* ring, int u0, int n);
    void Gains(int n);
    void Synthesis(const float* ring, int u0, int n, bool difference);
};
