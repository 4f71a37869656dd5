#pragma once
// The engine's store of meter histories: the level, gain-reduction, loudness, load and detector
// meters read their values from one or two MeterHistory records (the 317 tracks) here; the
// collector (Update, once per hop of the main framework) appends points. Also carries the
// update's inputs and the warning flags the model shows. Which block feeds which track:
// engine/analysis/analysis_tracks.cpp; the track numbers the meter displays use: engine/analysis/analysis_tracks.h.
//
// One writer (the collector, on the feeding thread) and any number of readers (window and web
// threads) without a lock: points are stored whole (atomic per value) and the write index is
// published after them.
#include <atomic>
#include <cstdint>

#include "platform/aligned.h"
#include "platform/spsc_ring.h"

struct MeterHistory {
    static constexpr int kEntries = 1500;
    static constexpr int kViewSlots = 31;

    float history[4][kEntries];  // per entry: first, second, third value; fourth is a 32-bit code
    RingPosition<> writeIndex;
    RingPosition<> readPositions[kViewSlots];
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

// The spelling of the level histories in the collector and the track map.
using AnalysisTrack = MeterHistory;

class OldSamples;
class History;
class ProcessingChain;
class Common;
struct IoSettings;

struct AnalysisBlock : AlignedNew<AnalysisBlock> {
    static constexpr int kRecords = 317;
    static constexpr int kTracks = kRecords;
    static constexpr int kMinimumFrames = 512;  // base frames an update needs at least

    // Header: inputs of the update, written by the per-sample entry before each call.
    struct Header {
        int32_t frameDivisor = 0;  // rate factor: engine frames per base frame
        float sampleRate = -1.0f;  // base rate in Hz; -1.0 until the rate plan sets it
        float levels[2] = {0.0f, -1.0f};  // MPX power level and its ring fill fraction (-1.0: none)
        uint8_t flags[8] = {};            // by the Flag indices below
        // Records the update reads (not owned).
        const IoSettings* io = nullptr;
        const Common* engine = nullptr;  // its timing record gives the feeding thread's load
        OldSamples* rings[13] = {};      // by the Ring indices below; null rings read as silence
    } header;

    enum Flag { kFlagFm = 0, kFlagFmPreemphasis, kFlagSecondary, kFlagAmPreemphasis, kFlagAgcStyle };
    enum Ring {
        kRingRaw0 = 0, kRingRaw1, kRingCorrected0, kRingCorrected1, kRingSecond0, kRingSecond1,
        kRingFurther0, kRingFurther1, kRingOutput0, kRingOutput1, kRingFmLeft, kRingFmRight, kRingCeiling,
        kRingCount
    };

    MeterHistory records[kRecords];

    // Tail: running warnings the model turns into messages, and the update's running state.
    // The warning bytes are read by other threads; the running figures only by the update.
    struct Tail {
        std::atomic<uint8_t> lowInput{0}, agc{0}, noiseGate{0}, bs412Action{0}, highCpu{0}, noInput{0};
        std::atomic<uint8_t> normalBufferTrouble{0}, fmBufferTrouble{0};
        std::atomic<int32_t> pendingFrames{0};  // an entry is due when the count exceeds 511
        // running[0]: the two smoothed input levels (fast, slow); running[1]: the two smoothed
        // BS.412 gains; running[2]: the two held input reference levels.
        float running[3][2] = {{2.0f, 2.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
        // The update's own state (see engine/analysis/analysis_update.cpp).
        std::atomic<uint8_t> updated{0};     // set by every update that ran
        std::atomic<uint8_t> loadHold{0};    // the high-load condition is present
        std::atomic<int32_t> controlCount{0};  // read by the status code; not written here
        float loadTimer = 0.0f;       // seconds of high load, 0 .. 5
        float silenceTimer = 0.0f;    // seconds of silence; -240 after loud input
        float stereoBoostIn = -1.0f, stereoBoostOut = -1.0f;
        float hissPeak = 0.0f;
        float inputPeak = 0.0f;
        float agcLevels[2] = {0.0f, 0.0f};
        float gateLevels[14] = {};
        float peakHolds[8] = {};      // input a, b, rawL, rawR; output 0, 1, further 0, 1
        float agcHolds[2] = {};
        float normalBufferTimer = 0.0f, fmBufferTimer = 0.0f;
        int32_t updates = 0;          // updates run, for the band medians (every ninth)
    } tail;

    // ==== Block status the engine's sample entries publish before each update ====
    // The I/O record (it carries the rates of the sample-rate plan), the engine (its timing
    // record), the six input-side history rings the entries write (raw, corrected and second
    // corrected input, channels 0 and 1) and the seven the collect loop feeds (the played output,
    // the transmitter audio and the output scope). A null history clears them all (they read as
    // silence).
    void PublishSources(const IoSettings* io, const Common* engine, const History* history);
    // ==== end of the block-status publication ====

    // Puts every record into its empty state; touches neither header nor tail.
    void Init();
    // The engine's set-up of header and tail.
    void ResetHeaderAndTail();

    // Once per hop of the main framework, on the feeding thread: frames processed since the last
    // call (engine frames), the channel count, chain B, the load figure pairs of up to seven
    // workers of framework B (first figures, second figures: 7 floats each), their averages, the
    // averages of framework A, framework B's output gain, the integrated loudness in dB (-99 when
    // metering is off), the 400 ms and 3 s loudness, the load figure pairs of up to three workers
    // of framework A (3 floats each), the 10 s and 30 s loudness, the engine's pair of input
    // reference levels (2 floats), its single input reference level and the instance number.
    // Returns true when the update ran (at least 512 base frames gathered and the base rate
    // known), false when it only counted the frames.
    bool Update(int frames, int channels, ProcessingChain* chain, const float* loadFirstB, const float* loadSecondB,
                float averageB1, float averageB2, float averageA1, float averageA2, float outputGain,
                float integratedLoudness, float loudness400ms, float loudness3s, const float* loadFirstA,
                const float* loadSecondA, float loudness10s, float loudness30s, const float* referenceLevels,
                float referenceLevel, int instanceNumber);

    // Process-wide copies of tracks 78, 80, 82, 85, 86, 87 and 88 per instance number (the
    // companion table), written by Update. Null for an instance number out of range.
    static constexpr int kCompanionInstances = 16;
    static constexpr int kCompanionTracks = 7;
    static MeterHistory* CompanionTrack(int instanceNumber, int which);
};
