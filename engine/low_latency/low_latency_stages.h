#pragma once
// The first stages of the low-latency chain run (stages 4 to 12): input emphasis, voice
// detection, the input cleaners (dehummer, zivirazid, dequantizer, de-reverberation, FM hiss
// reduction, noise gate), then the run mode, the low-pass limit, the high-pass filter and the
// anti-denormal noise that every later stage relies on.
//
// The stages reach their blocks through a call table, so a test can put a spy in place of the
// real blocks and log every call as {stage, block, buffers, direction, key arguments}.
#include <cstdint>

#include "engine/multiplex/chain_composite.h"
#include "engine/low_latency/low_latency_stages_agc.h"
#include "engine/low_latency/low_latency_stages_multiband.h"
#include "engine/low_latency/low_latency_stages_output.h"
#include "engine/low_latency/low_latency_stages_wideband.h"

struct ChainContext;
struct ScratchPool;
struct WorkerBlockSet;
class ProcessingChain;
struct AudioSubchainSettings;

// Chain A's run switches read by stages 4 to 12. The restart writes the framework's copy; the
// feeder hands a copy to the worker with every block, and a pass reads only that copy, so a
// restart that rewrites the switches while workers run never changes a block half-way.
struct LowLatencyRunSwitches {
    uint8_t bypass = 0;
    uint8_t hearAndDifference = 1;
    // Hear point (99: none) and hear gate flag: a block at position P runs when the flag is 0
    // or the hear point is at least P.
    int32_t hearPoint = 99;
    uint8_t hearGate = 1;
    uint8_t inputEmphasis = 0;
    int32_t inputEmphasisType = -1;
    uint8_t dehummer = 0;
    uint8_t dehummerAfterZivirazid = 0;
    uint8_t zivirazid = 0;
    uint8_t dequantizer = 0;
    uint8_t zivirazidOptionA = 0;
    uint8_t zivirazidOptionB = 0;
    uint8_t modeByte = 0;     // always 0 in chain A
    int32_t levelValue = 4;   // always 4 in chain A
    uint8_t dadiruzadud[2] = {0, 0};  // always 0 in chain A
    uint8_t fmHiss = 0;
    uint8_t noiseGate = 0;
    int32_t outputKind = 1;
    uint8_t modeOption3 = 0;
    uint8_t modeOption45 = 0;
    uint8_t modeOption6 = 0;
    uint8_t mainLowpass = 0;
    uint8_t secondLimit = 0;
    uint8_t thirdLimit = 0;
    uint8_t highpass = 0;
    LowLatencyLevelSwitches level;  // stages 18 to 25
    // Stages 14 to 17: the stereo and effects section, natural dynamics, phase equalizer, auto
    // EQ and the microphone chain.
    uint8_t preFilter = 0;
    uint8_t stereoCorrection = 0;
    uint8_t stereoBoost = 0;
    uint8_t stereoImage = 0;
    uint8_t stereoDelay = 0;
    uint8_t stereoReverb = 0;
    uint8_t channelDelay = 0;
    float inputGain = 1.0f;
    uint8_t naturalDynamics = 0;
    uint8_t phaseEqualizer = 0;  // always 0 in chain A
    uint8_t autoEq = 0;
    uint8_t startup = 0;
    uint8_t sideChainHighpass = 0;  // always 0 in chain A
    uint8_t highpassActive = 0, highpassPrecise = 0, highpassInSideChains = 0;
    float sidechainOffset = 0.0f, sidechainOffsetBigstep = 0.0f;
    uint8_t microphone = 0;
    uint8_t micPnr = 0, micPnrHear = 0, micDeReverb = 0, micGate = 0, micGateDifference = 0;
    uint8_t micCompressor = 0, micMultiband = 0, micCompressor2 = 0, micCompressor2Hear = 0;
    LowLatencyMultibandSwitches multiband;  // stages 21 and 24
    LowLatencyWidebandSwitches wideband;    // stages 27 and 28
    LowLatencyOutputSwitches output;        // stages 29, 30 and 34
};

// One gate over bypass, hear point and gate flag for a block at hear position p.
inline bool low_latency_gate(const LowLatencyRunSwitches& s, int p) {
    return !s.bypass && (s.hearGate == 0 || s.hearPoint >= p);
}

// Hear positions of the blocks of stages 4 to 12.
constexpr int kHearDehummer = 0;
constexpr int kHearZivirazid = 1;
constexpr int kHearDequantizer = 2;
constexpr int kHearFmHiss = 7;
constexpr int kHearNoiseGate = 7;
constexpr int kHearHighpass = 56;

// The blocks and steps the stages call through the table.
enum class LowLatencyBlock : int32_t {
    InputEmphasis = 1,
    VoiceDetection,
    Dehummer,
    Zivirazid,
    Dequantizer,
    DeReverb,
    FmHiss,
    NoiseGate,
    Highpass,
    Capture,  // the difference capture before a block; key[0]: the block's hear byte
    Apply,    // the difference apply after it; value[0]: its gain
    // Stages 14 to 17 (low_latency_stages_effects.cpp).
    PreFilter,         // value[0]: the cutoff in Hz
    StereoCorrection,  // key[0]: the fix-phase byte
    StereoBoost,
    StereoImage,
    StereoRotation,    // value[0]: phase, value[1]: boost
    StereoDelay,
    Reverb,
    ChannelDelay,
    NaturalDynamics,   // key[0]: mode byte, key[1]: level value; value[0]: side-chain frequency, value[1]: voice
    PhaseEqualizer,
    AutoEq,            // as NaturalDynamics
    MicDehummer,
    MicDeReverb,
    MicGate,           // key[0]: 1 when the gate subtracts what it removes
    MicCompressor,     // key[0]: level value, key[1]: start-up flag
    MicMultiband,      // as MicCompressor
    MicCompressor2,    // as MicCompressor
    // Stages 18 to 25.
    LowLevelBoost,  // key[0]: 0 the first compressor, 1 the second (its gains only)
    PreAgc,         // the linked pre-AGC compressor
    AgcMain,        // the main compressor alone (one band)
    AgcBands,       // the AGC's band multiband (job base 110); key[0]: the band count, key[1]: extra band
    AgcAlternate,   // buffers: the new interleave buffer
    AgcMultiband,   // buffers: its output buffer
    AgcBass,        // buffers: the interleave buffer
    PostAgc1,
    PostAgc2,
    Equalizer,     // key[0]: the instance's kind
    BassEq,        // the bass EQ's multiband (job base 90)
    HighsExciter,  // key[0]: the effects location
    AbsoluteHighs, // key[0]: the effects location
    // Stages 21 and 24.
    OldMultiband,       // key[0]: its hear-difference byte
    Multiband,          // key[0]: the compressor (1, 2), key[1]: 1 when handed the link area
    MultibandEmphasis,  // key[0]: the compressor (1, 2), key[1]: the kind (1 pre, 0 de); value[0]: e
    // Stages 29, 30 and 34.
    OutputEmphasis,  // key[0]: the block (LowLatencyEmphasisBlock); buffers: M or S
    OutputDelay,     // the output channel delay
    OutputFilterB,   // key[0]: pass; value[0]: its low-pass end c, value[1]: its high-pass frequency
    OutputFilterA,   // key[0]: pass, key[1]: the on flag; value[0]: the roll-off start written
    WorkerStereo,    // the worker's mono fold
    // Stages 27 and 28.
    BandpassLowpass,      // key[0]: high-pass on, key[1]: precise; value[0]: low-pass, value[1]: high-pass (Hz)
    WidebandAgc,          // buffers: the pairs
    Singleband,           // buffers: the pairs
    WidebandCompressor,   // sets the run's wideband gain
    WidebandCompressor2,  // as WidebandCompressor
};

// One call: the stage, the block, the buffers it works on, the channel direction at the call,
// and the key arguments (block specific: the emphasis type; the zivirazid's cleaning option and
// later-cleaner flag; the FM hiss and noise gate hear bytes; the high-pass frequency in Hz).
struct LowLatencyCall {
    int32_t stage = 0;
    LowLatencyBlock block = LowLatencyBlock::InputEmphasis;
    float* buffers = nullptr;
    uint8_t direction = 0;
    int32_t key[2] = {0, 0};
    float value[2] = {0.0f, 0.0f};
};

// The run mode of a pass (stage 12), read by the later stages.
struct LowLatencyRunMode {
    int32_t mode = 1;
    uint8_t modeFlag = 0;
    uint8_t modeFlagB = 0;
    int32_t passCount = 1;
    bool fullMode = false;
    uint8_t mode6Option = 0;
    float lowpassLimit = 100000.0f;
    uint8_t lowpassOn = 0;
    uint8_t lowpassHear = 0;
    float highpassFrequency = 0.0f;
    uint8_t bassClipRequest = 0;
};

// Filter values of stage 12 from the settings' filter record.
struct LowLatencyFilterValues {
    uint8_t highpassDiff = 0;
    uint8_t lowpassDiff = 0;
    float lowpassFrequency = 20000.0f;
    float secondFrequency = 0.0f;
    uint8_t secondOn = 0;
    float thirdFrequency = 0.0f;
    uint8_t thirdOn = 0;
    float highpassFrequency = 30.0f;
    uint8_t furtherHear = 0;
};

// Run mode and low-pass limit of stage 12 (steps 2, 3 and 6) from the switches and filter values.
LowLatencyRunMode low_latency_run_mode(const LowLatencyRunSwitches& s, const LowLatencyFilterValues& f);

struct LowLatencyStageRun;
// The table the stages reach their blocks through. `call` runs the block of c on the run's
// buffers; the default runs the real blocks (low_latency_real_call).
struct LowLatencyCallTable {
    void (*call)(void* context, LowLatencyStageRun& run, const LowLatencyCall& c) = nullptr;
    void* context = nullptr;
};
void low_latency_real_call(void* context, LowLatencyStageRun& run, const LowLatencyCall& c);
// One call of block at stage through the run's table (the real blocks without one), with the
// run's direction at the call. Every stage file calls its blocks through this one helper; a call
// that gives no values passes value 1 (a unity gain) and value1 0, and a block that reads its
// first value as something else passes it explicitly.
void low_latency_call(LowLatencyStageRun& run, int stage, LowLatencyBlock block, float* buffers, int32_t key0 = 0,
                      int32_t key1 = 0, float value = 1.0f, float value1 = 0.0f);

// A worker's own state for these stages, made once per worker off the audio path.
struct LowLatencyStageState {
    LowLatencyStageState();
    ~LowLatencyStageState();
    LowLatencyStageState(const LowLatencyStageState&) = delete;
    LowLatencyStageState& operator=(const LowLatencyStageState&) = delete;
    ScratchPool* pool = nullptr;  // null when it could not be made
    float voiceMeasure = 0.0f;
    // The second-output buffers (channel c at 4,224 x c) of stages 29 to 34.
    float* secondOutput = nullptr;
    // The anti-denormal noise's generator: the worker's own, with rand()'s range (the values
    // need not be reproducible; tests seed it).
    DitherGenerator noise;
};

// What one pass of stages 4 to 12 works on and its run-local values.
struct LowLatencyStageRun {
    int32_t worker = 0;
    int64_t block = 0;  // the block's number (counted by the feeder)
    LowLatencyRunSwitches sw;
    LowLatencyFilterValues filters;
    ProcessingChain* chain = nullptr;
    WorkerBlockSet* set = nullptr;
    ChainContext* context = nullptr;  // the processing context
    LowLatencyStageState* state = nullptr;
    float* buffers = nullptr;  // main channel buffers (channel c at 4,224 x c)
    int32_t channels = 2;
    // Channel 1's jobs run on this worker after channel 0 instead of on its job thread: set for
    // frames whose channel jobs are shorter than the hand-off to another thread.
    uint8_t inlineJobs = 0;
    LowLatencyCallTable calls;
    // Run-local values.
    uint8_t direction = 0;
    uint8_t firstCleaner = 0;
    float* runScratch = nullptr;
    float* runScratch2 = nullptr;
    LowLatencyRunMode mode;
    float lowpassCutoff = 0.0f;  // written into the worker's second output filter
    LowLatencyLevelRun level;
    float* mic = nullptr;        // the second input's channel buffers (the microphone)
    float sideChain = 0.0f, sideChainCoarse = 0.0f;  // side-chain high-pass values of stage 15
    LowLatencyMultibandRun multiband;
    LowLatencyWidebandRun wideband;
    // Stages 29 to 34: the alternate-output flag (the output is the second-output buffers when set).
    uint8_t alternateOutput = 0;
};

// Runs what the pass does right after it has entered stage s (4 to 12; other stages nothing).
void low_latency_stage(LowLatencyStageRun& run, int stage);
// Gives back the run scratch buffers still held (the end of a pass, or a pass ended by the stop).
void low_latency_release_run_scratch(LowLatencyStageRun& run);
// The anti-denormal noise of stage 12: one draw per sample index, (r & 0xFFFF) x 1.5258789e-14
// added to that sample of every channel.
void low_latency_add_noise(LowLatencyStageState& state, float* buffers, int channels, int frame);

// Stages 14 to 17 (engine/low_latency/low_latency_stages_effects.cpp) and their real blocks.
void low_latency_effects_stage(LowLatencyStageRun& run, int stage);
void low_latency_effects_call(LowLatencyStageRun& run, const LowLatencyCall& c);

// The side-chain high-pass values of stage 15 from the hop and frame length: r = hop / frame,
// r2 = 2r up to r = 0.5, else 1. Both 0 unless the side-chain switch, the high-pass and its
// precise form are on and the high-pass is wanted in the side chains; then f - offset x r2 x r2
// (0 when not above 0) and the coarse f - bigstep x r2 (0 when below 0).
struct LowLatencySideChain {
    float value = 0.0f, coarse = 0.0f;
};
LowLatencySideChain low_latency_side_chain(const LowLatencyRunSwitches& s, float highpassFrequency, int hop, int frame);

struct BoostBandSettings;
// The stereo boost's band record from the eleven-band multiband's record (both chains).
void refresh_boost_bands(BoostBandSettings& b, const AudioSubchainSettings& s);
