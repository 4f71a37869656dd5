#pragma once
// Multiband blocks and the band compressor. Construction and records are in place; the processing is not yet (frames pass
// unchanged).
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "dsp/common/audio.h"

struct ChainContext;

template <int Bands, bool A, bool B, bool C, bool D, bool E>
class Multiband2 : public AlignedNew<Multiband2<Bands,A,B,C,D,E>>, public Audio {
public:
    Multiband2(void* settings) : settings(settings) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> bandFigures[Bands][2][4] = {};  // per band and channel: peak, level, level scale, gain
    std::atomic<uint8_t> bandRead[Bands][2] = {};      // set by the collector: a new measuring period starts
    std::atomic<float> gateFigures[Bands][2] = {};     // noise gates: two gate figures per band
    std::atomic<uint8_t> gateEnabled = 1;
    std::atomic<double> stereoSums[3] = {};            // main multiband: the three stereo boost sums
    std::atomic<int32_t> stereoCount = 0;              // samples in the sums; restarted by the collector
};

class Compressor;
class Compressor2;

class Multiband3 : public AlignedNew<Multiband3>, public Audio {
public:
    Multiband3(void* settings, int jobBase, int lowLatency, int optionA, int optionB, int optionC) : settings(settings), jobBase(jobBase), lowLatency(lowLatency), optionA(optionA), optionB(optionB), optionC(optionC) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    // Hear-and-difference switch of the chain, handed over before every pass.
    // Atomic: every worker hands it over at its block start while other workers' blocks run.
    void SetFlag(uint8_t on) { flag.store(on, std::memory_order_relaxed); }
    std::atomic<uint8_t> flag{0};
    void* settings;
    int jobBase;
    int lowLatency;
    int optionA;
    int optionB;
    int optionC;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    static constexpr int kBands = 9;
    std::atomic<int32_t> kind = 2;  // 1: the bands are Compressor blocks; else Compressor2 blocks
    Compressor* bandCompressors[kBands] = {};
    Compressor2* bandCompressors2[kBands] = {};
    std::atomic<float> outputFactor[kBands] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::atomic<float> referenceFigure[kBands] = {};  // normalised display: the band's reference level
    std::atomic<uint8_t> bandNormalised[kBands] = {};
    std::atomic<uint8_t> normalised = 0;
    std::atomic<float> bandGain[kBands] = {};   // gain figure g of a band (NCME display)
    std::atomic<float> bandEvent[kBands] = {};  // event figure e of a band; reset by the collector
    std::atomic<float> strength = 0.0f;
    std::atomic<float> mix = 0.0f;
    std::atomic<uint8_t> medianOff = 0;      // the settings byte that switches the band medians off
    std::atomic<int32_t> reportedBand = 0;   // used as AGC: the band index it reports (sign ignored)
};

class Compressor2 : public AlignedNew<Compressor2>, public Audio {
public:
    Compressor2(void* settings, int lowLatency, int count) : settings(settings), lowLatency(lowLatency), count(count) {}
    // One frame over the planar channel buffers (channel c at 4224 x c); nothing yet.
    void Process(ChainContext*, float*, int, uint8_t&) {}
    void* settings;
    int lowLatency;
    int count;
    // Meter figures the analysis collector reads (the processing fills them in); atomics, as
    // the collector reads them on the feeding thread while the chain runs.
    std::atomic<float> levelA[2] = {};        // first level figure per channel
    std::atomic<float> levelB[2] = {};        // second level figure per channel
    std::atomic<float> lowestGain[2] = {1.0f, 1.0f};  // lowest gain since the last read
    std::atomic<float> highestLevel[2] = {};  // highest level since the last read
    std::atomic<uint8_t> read[2] = {};        // set by the collector: lowest-gain tracking restarts
    std::atomic<uint8_t> peakRead[2] = {};    // set by the collector: highest-level tracking restarts
    std::atomic<uint32_t> histogram[2][256] = {};  // level histogram per channel (band medians)
    std::atomic<int32_t> settingsMode = 0;    // mode value of its settings record
    std::atomic<uint8_t> settingsFlag = 0;    // flag byte of its settings record (AGC: channel 0 twice)
};
