#pragma once
// Numbers of the analysis block's level histories, and which meter displays read them. The
// numbering is shared with the meter declarations: a display holds the address of its record
// (a dual display two consecutive records, or a band's pair first + k and first + 9 + k).
#include <cstdint>

namespace analysis_track {

constexpr int kMainMultiband = 0;   // band b: 2b, 2b + 1
constexpr int kNoiseGate = 20;      // band b: 20 + 2b, 21 + 2b
constexpr int kAgcPre = 34;         // 34 .. 45: the AGC
constexpr int kAgcBass = 46;
constexpr int kPhaseSingle = 52;
constexpr int kStereoBoost = 54;
constexpr int kStereoPhase = 55;
constexpr int kStereoWidth = 56;
constexpr int kPhasePair = 57;
constexpr int kDeesser = 59;
constexpr int kBassEffects = 60;
constexpr int kBassGroup = 62;
constexpr int kBassClipper = 64;
constexpr int kBassRecord = 66;
constexpr int kBassStage = 70;
constexpr int kStageFigures = 72;
constexpr int kZivirazid = 74;
constexpr int kSingleband = 76;
constexpr int kInputCard = 78;      // 78, 79
constexpr int kNormalOutput = 80;
constexpr int kSlot5Output = 81;
constexpr int kFmOutput = 82;
constexpr int kLowLatencyOutput = 83;
constexpr int kFmHiss = 84;
constexpr int kInputLevel = 85;     // 85, 86
constexpr int kOutputLevel = 87;    // 87, 88
constexpr int kOutputPlain = 89;    // 89 .. 92
constexpr int kOverdrive = 93;
constexpr int kWideband = 94;
constexpr int kWideband2 = 96;
constexpr int kLowLevelBoost = 98;
constexpr int kBs412Inner = 100;
constexpr int kMultiband3 = 102;    // band b: 102 + b, 111 + b
constexpr int kMultiband3Peak = 120;
constexpr int kMultiband5 = 138;
constexpr int kNcme = 156;
constexpr int kNcmeBass = 174;
constexpr int kNaturalDynamics = 192;
constexpr int kMpxPower = 210;
constexpr int kAgcGains = 211;      // 211 .. 214
constexpr int kStereoBoostInOut = 215;
constexpr int kStereoImageInOut = 217;  // 217 .. 220
constexpr int kLoadB = 221;         // averages; workers 222 .. 228
constexpr int kLoadA = 230;         // averages; workers 231 .. 233
constexpr int kOwnLoad = 234;
constexpr int kStereoDelay = 235;
constexpr int kFurtherRaw = 237;
constexpr int kFmLevels = 238;
constexpr int kDadiruzadud = 240;
constexpr int kBs412 = 241;         // 241 .. 262
constexpr int kMicGate = 263;       // band b: 263 + 2b, 264 + 2b
constexpr int kMicMultiband = 279;
constexpr int kMicSingleband = 297;
constexpr int kLoudness = 299;      // 299 .. 304
constexpr int kLevelRecord = 305;   // 305 .. 308
constexpr int kVoice = 310;         // 310 .. 316

}  // namespace analysis_track

// One meter display (or a run of band displays) and its records. For a run the k-th display's
// name is the k-th following identifier; its records are first + k x step and, for a dual
// display, that plus pairOffset.
struct AnalysisDisplayBinding {
    const char* name;
    int16_t first;
    int16_t pairOffset;  // 0: single display (PDisplayOne)
    int16_t count;
    int16_t step;
};

extern const AnalysisDisplayBinding kAnalysisDisplayBindings[];
extern const int kAnalysisDisplayBindingCount;

// The records of display `index` of the binding called name: first and second (-1 for a single
// display). False when there is no such binding.
bool analysis_display_records(const char* name, int index, int& first, int& second);
