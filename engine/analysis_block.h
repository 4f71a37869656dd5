#pragma once
// The engine's store of meter histories: the level, gain-reduction, loudness, load and detector
// meters read their values from one or two MeterHistory records here; the engine's meter update
// appends entries. Also carries the update's inputs and the running-warning flags the model shows.
//
// One writer (the meter update) and any number of readers (window and web threads) without a
// lock: entries are stored whole (atomic per value) and the write index is published after them.
#include <atomic>
#include <cstdint>

#include "engine/aligned.h"

class ProcessingChain;

struct MeterHistory {
    static constexpr int kEntries = 1500;
    static constexpr int kViewSlots = 31;

    float history[4][kEntries];  // per entry: first, second, third value; fourth is a 32-bit code
    std::atomic<int32_t> writeIndex;
    std::atomic<int32_t> readPositions[kViewSlots];
    std::atomic<float> entryInterval;  // seconds per entry; negative: displays show the newest only
    std::atomic<float> displayValue;   // -1.0: none yet
    std::atomic<uint8_t> flag;

    // The empty state: everything 0, display value -1.0.
    void Clear();
    // Writer: stores one entry at the write index, the interval, then advances (1499 wraps to 0).
    void Append(float v0, float v1, float v2, float v3, float interval);
    float At(int history, int entry) const;
    // Reader for view slot s: with a negative interval the newest entry; otherwise the entries from
    // the slot's read position up to the write index (at most 1500) combined per history by maximum
    // (or minimum), and the read position moves to the write index. Returns how many entries were
    // combined (1 for the newest-entry form; 0 when nothing new arrived: out is left untouched).
    int Collect(int slot, bool maximum, float out[4]);
};

struct AnalysisBlock : AlignedNew<AnalysisBlock> {
    static constexpr int kRecords = 317;

    // Header: inputs of the meter update (set up by the engine).
    struct Header {
        int32_t frameDivisor = 0;
        float sampleRate = -1.0f;  // Hz; set by the rate planning (the update takes at least 1.0)
        float levels[2] = {0.0f, -1.0f};
        uint8_t flags[8] = {};
    } header;

    MeterHistory records[kRecords];

    // Tail: running warnings the model turns into messages, and the update's running state.
    struct Tail {
        std::atomic<uint8_t> lowInput{0}, agc{0}, noiseGate{0}, bs412Action{0}, highCpu{0}, noInput{0};
        std::atomic<uint8_t> normalBufferTrouble{0}, fmBufferTrouble{0};
        std::atomic<int32_t> pendingFrames{0};  // an entry is due when the count exceeds 511
        float running[3][2] = {{2.0f, 2.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    } tail;

    // Puts every record into its empty state; touches neither header nor tail.
    void Init();
    // The engine's set-up of header and tail.
    void ResetHeaderAndTail();

    // ---- called by the engine's per-sample entry once per hop (engineentry) ----
    // frames since the last call, channel count, chain B, framework B's worker load pairs (7),
    // their averages, framework A's averages, framework B's output gain, integrated loudness
    // (-99 when off), 400 ms and 3 s loudness, framework A's worker load pairs (3), 10 s and 30 s
    // loudness, the input reference level pair, the single reference level, the instance.
    void Update(int frames, int channels, ProcessingChain* chain, const float* loadFirstB, const float* loadSecondB,
                float averageB1, float averageB2, float averageA1, float averageA2, float outputGain,
                float integrated, float momentary, float shortTerm3s, const float* loadFirstA,
                const float* loadSecondA, float shortTerm10s, float shortTerm30s, const float* referenceLevels,
                float referenceLevel, int instance);
};
