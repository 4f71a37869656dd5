#pragma once
// The engine's history: the interface state saved with the settings, the sample rings that feed
// the waveform, MPX, goniometer, equaliser-curve and band-graph displays (30 rings here and 18 in
// HistoryAux), and the three RF spectrum analysers.
//
// Once per collected block the collect thread publishes every ring (Update), and a ring that only
// feeds displays idles while none read it lately (their writers then skip it); before a view
// redraws, its thread snapshots the published positions into the view's reader slots (Read), so
// all displays of one view show the same instant.
#include <cstdint>
#include <mutex>

#include "platform/aligned.h"

class OldSamples;
class Rf;
class PhaseRotation;
struct WorkContext;
struct AudioSubchainSettings;

// 22 ring slots; slots 4..7 stay empty. The main chain writes pairs 0-1, 2-3, 8-9, 10-11, 12-13,
// 14-15, 16-17 and slots 18, 20, 21; slot 19 is published but has no writer.
struct HistoryAux {
    static constexpr int kSlots = 22;
    static constexpr int kOutputDelaySlot = 18;
    // The multiband compressors' taps, written by the main chain: before and after the first,
    // before and after the second (slots 8 to 11).
    static constexpr int kMultibandSlot = 8;
    // The phase rotator's input and output waves, written by the main chain.
    static constexpr int kPreRotationSlot = 20;
    static constexpr int kPostRotationSlot = 21;
    explicit HistoryAux(WorkContext* context);
    ~HistoryAux();
    HistoryAux(const HistoryAux&) = delete;
    HistoryAux& operator=(const HistoryAux&) = delete;
    static bool Used(int slot) { return slot < 4 || slot > 7; }
    OldSamples* slots[kSlots] = {};
};

class History {
public:
    static constexpr int kOwnRings = 30;
    static constexpr int kRingCount = kOwnRings + HistoryAux::kSlots;  // Ring() indexes, aux slots last

    // Do-not-show-again answers, in the order the settings bind them.
    enum Answer {
        kMultiband5Reset, kMultiband3MicReset, kNcmeReset, kNcmeBassReset, kNaturalDynamicsReset, kClose,
        kCloseOrTray, kWarningExtreme, kWarningLegacyClipper, kLowLatencyQuality, kFmQuality, kBs412Quality,
        kStereoRds, kDeclipGuiSrate, kButterworthDeemphasis, kPolarStereo, kBrevane, kNoiseGate, kAgcLevel,
        kLowInput, kBs412Action, kTooHighCpu, kNoInput, kScheduler, kControlKey, kQuillex0,
        kBufferNormalFailed, kBufferFmFailed, kAutodep, kSwitchTo48kHz, kAnswerCount
    };

    History(WorkContext* workContext, AudioSubchainSettings* settings);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Base rates of the rate groups 1..5 (groups 1 and 5 get the same rate from the rate plan).
    void SetRingRates(float a, float b, float c, float d, float e);
    // Display delays in seconds: input rings 1..6 lag by the input delay; the output link ring and
    // aux slot 18 by the output delay.
    void SetDelays(float inputDelay, float outputDelay);
    // Collect thread, once per collected block of `worker`: publishes every ring.
    void Update(int worker);
    // View thread: retires outgrown arrays and snapshots the published positions into reader slots
    // first, first + 1 and first + 2 of every ring.
    void Read(int firstSlot);

    // Every ring in publishing order (null for the empty aux slots).
    OldSamples* Ring(int i) const;
    // Whether the engine's own analysis scans the ring (it then runs with no display reading it).
    bool EngineReads(const OldSamples* ring) const;
    // The number of samples a grow asks for when a reader wants `requested` samples.
    static int GrowCountFor(int requested);

    // Interface state saved with the settings.
    uint8_t guiOverride = 0;
    float linesPerStep = 8.0f;
    float frameRate = 60.0f;
    int32_t multibandResetAnswer = 0;
    int32_t smoothSlopeWarning = 0;
    int32_t answers[kAnswerCount] = {};
    uint8_t refreshRequest = 0;
    float clientWidth = 1440.0f, clientHeight = 768.0f;
    float windowX = -1000.0f, windowY = -1000.0f;
    int32_t dpi = 96;
    float windowWidth = 1302.0f, windowHeight = 704.0f;
    uint8_t maximized = 0;
    uint8_t fullscreen = 0;
    uint8_t stateRequest = 0;
    uint8_t navigationHidden = 0;
    uint8_t fillHostWindow = 1;
    int32_t language = 0;
    int32_t skin = 0;
    float skinBrightness = 1.0f;
    uint8_t halfSizeWaves = 0;
    uint8_t tooltips = 1;
    uint8_t centredTexts = 0;
    uint8_t iconify = 1;
    uint8_t iconifyAtStartup = 0;
    uint8_t postAmpLimit = 1;
    uint8_t linkAttackSpeeds = 0;
    uint8_t linkDecaySpeeds = 0;
    char titleText[32] = {};

    // Display models.
    PhaseRotation* phaseRotator = nullptr;  // built by the phase rotator's own block when present
    Rf* fmOutputRf = nullptr;
    Rf* input1Rf = nullptr;
    Rf* input2Rf = nullptr;

    // Rings (rate group in brackets).
    OldSamples* fmOutputMpx = nullptr;     // oversampling x4 (3)
    OldSamples* inputRings[6] = {};        // (2), input delay
    OldSamples* input1Detilted = nullptr;  // (2)
    OldSamples* input2Detilted = nullptr;  // (2)
    OldSamples* input1Wave = nullptr;      // (2)
    OldSamples* input2Wave = nullptr;      // (2)
    OldSamples* normalOutput = nullptr;    // oversampling x4 (4)
    OldSamples* outputRings[5] = {};       // ring 1 (4), rings 2..5 (2)
    OldSamples* fmOutputDetilted = nullptr;  // (3)
    OldSamples* fmOutputWave = nullptr;      // (3)
    OldSamples* outputLink = nullptr;        // (1), output delay
    OldSamples* input1Mpx = nullptr;         // oversampling x4 (2)
    OldSamples* input1MpxSlow = nullptr;     // (2)
    OldSamples* input2Mpx = nullptr;         // oversampling x4 (2)
    OldSamples* input2MpxSlow = nullptr;     // (2)
    OldSamples* gonio[3][2] = {};            // x, y pairs (1)
    HistoryAux* aux = nullptr;

    int32_t virtualMachineMode = 0;
    void* mainWindow = nullptr;

    WorkContext* workContext = nullptr;
    AudioSubchainSettings* settings = nullptr;

private:
    std::recursive_mutex mutex_;
};
