#pragma once
// The band loop of Compressor2: for one band and one channel it walks the positions of a block,
// moves the band's tracked level towards a target made from the band level, looks the gain up on
// the static curve, holds it inside the gain window and writes it into the band's gain row.
//
// One template serves the four forms that Compressor2 runs (exponential release on or off, attack
// speed limited or not); the member functions Compressor2::BandLoop* are one-line wrappers and
// Compressor2::BandLoopForSettings picks one from the settings. Of the optional terms the attack
// overshoot, the release gate, the drift towards the gate target and the output window stage are
// built, and so is the level ceiling before the target ("Limit before compress").
//
// Names. The loop's own vocabulary and the Compressor2 fields that hold each value:
//
// | loop name                  | Compressor2 field / record word           | other spelling            |
// |----------------------------|-------------------------------------------|---------------------------|
// | snapshotState              | committedState                            | CommittedState            |
// | continuationState          | runningState                              | LookAheadState            |
// | snapshotLevel              | committedEnvelope                         | CommittedEnvelope         |
// | endLevel                   | runningEnvelope                           | RunEndEnvelope            |
// | snapshotRelease            | committedWeight                           | CommittedDepth            |
// | snapshotPosition           | splitIndex                                | WritePosition             |
// | bandOutputRows             | gainRows                                  | GainRows                  |
// | elementWeights             | stepScaleRow                              | ElementWeights            |
// | levelFloor / ..Squared     | envelopeFloor / envelopeFloorPower        | EnvelopeFloor(Squared)    |
// | curveIndexScale            | gainIndexScale                            | TableScale                |
// | gainWindowHigh / Low       | holdHigh / holdLow                        | GainWindow(Inverse)       |
// | feedbackAmount             | feedbackMix                               | LevelGainMix              |
// | attackRate, attackStep     | attackCoef, attackScale                   | AttackRate(Factor)        |
// | attackStepInverse          | attackLimitScale                          |                           |
// | excessDecay                | momentumUp                                | SlopeCarryUp              |
// | releaseExcessDecay         | momentumDown                              | SlopeCarryDown            |
// | releaseStep, releaseRate   | releaseCoef, releaseScale                 | ReleaseRate(Factor)       |
// | releaseOnsetFactor         | releaseBlendFloor                         | ReleaseBlend              |
// | releaseRampStep            | allowanceRecovery                         | ReleaseFractionStep       |
// | releaseSpeedLimit          | releaseSpeedStep                          | ReleaseSpeedLimit         |
// | releaseSpeedBandFactor     | releaseSpeedScale                         | ReleaseLimitFactor        |
// | releaseExceedFactor        | releaseSpeedLetThrough                    | ExceedReleaseSpeed        |
// | releaseOilRise(Squared)    | releaseOilRiseSpeed(Sq)                   | ExceedReleaseRise(Squared)|
// | releaseType                | loopFlags                                 | OptionBits                |
// | releaseErrorShrink         | peakShrink                                |                           |
// | releaseStepShrink          | peakRestore                               |                           |
// | attackStartSpeedup         | peakAttackSpeedup                         | StartAttackImmediately    |
// | detectionMode              | loopMode                                  | Mode                      |
// | tableLawOn                 | symmetricDetection                        | Mode9Enabled              |
// | rmsSizeMs                  | rmsSize                                   | RmsSize                   |
// | ratioOffset                | attackSlowdownRatio                       | AttackSlowdownThreshold   |
// | excessSmoothing            | differenceSmoothing                       | DifferenceSmoothing       |
// | releaseErrorBoost          | releaseCompensation                       | ReleaseCompensation       |
// | releaseDepthLimit          | symmetricFallLimit                        | ReleaseStepBound          |
// | logRateTable               | symmetricChangeTable                      | LogGainTable              |
// | tableLowerBound            | symmetricTableFloor                       | LogGainFloor              |
// | gateOffByOwner / ByChain   | gateDisable1 / gateDisable2               | GateBlocked(ByMultiband)  |
// | dynamicSpeedOn             | gateMiddleBandOnly                        | MiddleBandGate            |
// | dynamicBandCount           | mainBandCount                             | BandCount                 |
// | releaseGateStop            | settingsCopy.gate_threshold_hard          | GateFreeze                |
// | releaseGateLevel           | bandGate (the band record's gate)         | LinkedGateFreeze          |
// | gateStop, gateSlope        | gateThreshold, gateSlope                  | DepthThreshold, DepthSlope|
// | gateSmoothing              | gateSmoothing                             | LevelSmoothing            |
// | gateTargetLevel            | idleTarget                                | PullTarget                |
// | gateTargetMaxMove          | idleStepLimit                             | PullLimit                 |
// | gateTargetPull             | idleRate                                  | PullRate                  |
// | gateTargetHoldStep         | idleWeightRate                            | PullRampRate              |
// | gateTargetOn               | idleDrift                                 | PullEnabled               |
// | windowBlend                | windowBlend                               | HoldBlend                 |
// | windowRise/FallLimit       | windowRiseLimit / windowFallLimit         | HoldBlendCap / ..Floor    |
// | targetGainTable            | gainTable                                 | GainCurvePower            |
// | feedbackGainTable          | feedbackGainTable                         | GainCurve                 |
// | maxReleaseSpeed            | settingsCopy.releaseSpeedThreshold        | MaxReleaseSpeed           |
// | relativeReleaseDistance    | settingsCopy.max_release_speedup          | RelativeReleaseDistance   |
// | legacyWindowing            | settingsCopy.unityGainCeiling             | UnitGainTop               |
// | releaseFactor              | releaseFactor (run argument)              | gainScale                 |
// | releaseRow                 | releaseRow (run argument)                 | release-scale row         |
// | releaseIndexSlope          | curveSlope                                |                           |
// | releaseIndexOffset         | curveOffset                               |                           |
// | releaseDecayTable          | releaseShapeTable                         |                           |
// | attackSpeedLimit           | attackSpeedStep                           |                           |
// | attackStepInverse          | attackLimitScale                          |                           |
// | attackExceedFactor         | attackSpeedLetThrough                     |                           |
// | attackOilRise(Squared)     | attackOilRiseSpeed(Sq)                    |                           |
// | maxAttackSpeed             | settingsCopy.attackSpeedThreshold         |                           |
// | exponentialRelease         | settingsCopy.nonlinearRelease             |                           |
// | limitBeforeCompress        | limitBeforeCompress (band record's        | statisticsVariant,        |
// |                            | limit_before_compress)                    | LinkedCeilingEnable       |
// | limitLevelActive           | lookaheadCapable                          | levelCapEnable,           |
// |                            |                                           | CeilingAllowed            |
// | limitCeiling               | levelCap                                  | LevelCeiling              |
//
// Band-channel record words: 0 excess (delta), 1 releaseSpeedup (releaseOilTemperature),
// 2 releaseSpeedupSq, 3 attackSpeedup, 4 attackSpeedupSq, 5 gateLevel, 6 feedbackGain,
// 7 outputGain (heldGain), 8 smoothedExcess (smoothedPowerDifference), 9 targetGain (tableGain),
// 10 releaseHold (releaseAllowance), 11 idleDrift (idleWeight).
#include <cmath>

class Compressor2;

namespace band_loop {

// The reciprocals and square roots that a vectorised form of the loop takes from the processor's
// estimates; here they are exact. Every other division and square root of the loop is exact.
struct ExactMath {
    static float Recip(float a) { return 1.0f / a; }
    static float SqrtEst(float a) { return std::sqrt(a); }
};

// Clamps that say which operand wins: a NaN value gives the bound.
inline float AtLeast(float v, float lo) { return v > lo ? v : lo; }
inline float AtMost(float v, float hi) { return v < hi ? v : hi; }
// Positive and negative parts; a NaN has neither.
inline float Pos(float v) { return v > 0.0f ? v : 0.0f; }
inline float Neg(float v) { return v < 0.0f ? v : 0.0f; }

// Position in a log-rate row of a value x >= 1: 64 entries per octave from x = 1. The index is
// saturated at the row's last entry (2047, fraction 0) for x >= 2^32 and for infinity.
struct TablePosition {
    int index;
    float fraction;
};
TablePosition LogRatePosition(float x);

// Arguments of one run of the band loop.
struct RunArgs {
    const float* levelRows;  // channel c's levels from c x 4224
    int channel;
    const float* releaseRow;  // one factor per position; null means all 1.0
    int startPosition;
    int endPosition;
    float releaseFactor;
    int band;
    int parameterBand;
    // Set when the caller gave its own release row; a run argument rather than a member because
    // the two channels of one compressor may run on different threads.
    bool externalReleaseRow;
};

// kRunTimeSwitches: a test build that decides the terms of the step at run time instead of
// dispatching to a compiled form; both builds run the same source.
template <bool kExpRelease, bool kLimitedAttack, class Math = ExactMath, bool kRunTimeSwitches = false>
struct BandLoop {
    static void Run(Compressor2& c, const RunArgs& args);
    // Runs in the given order with the same results as one Run each; up to eight neighbouring
    // runs that take the same step over the same positions are walked side by side in the lanes
    // of SSE registers (five to eight in one AVX register where the processor has AVX2), which is
    // faster.
    static void RunMany(Compressor2& c, const RunArgs* runs, int count);
    // As RunMany, run i of compressor owners[i] (of `one` when owners is null).
    static void RunOwned(Compressor2* one, Compressor2* const* owners, const RunArgs* runs, int count);
};

// Repairs the twelve band loop words of the record a run will start from (the continuation
// record when continuation is set, else the committed one): a NaN or a value not inside
// (-4e27, 4e27) becomes its reset value (0 for words 0 to 4 and 8, 1.0 for the others), any
// other value is raised to at least -3.9e27. The band walk of Compressor2 calls it before every
// run.
void CleanState(Compressor2& c, int band, int channel, bool continuation);

// Which of the four forms a run takes.
struct Instance {
    bool expRelease;
    bool limitedAttack;
};
// "Max attack speed" 49.0 and above is unlimited, below or NaN limited; "Exponential Release"
// other than 0.0 is exponential, NaN is not. No settings record: the unlimited plain form.
Instance ChooseInstance(float maxAttackSpeed, float exponentialRelease);

// Runs of one compressor in the form its settings choose (see Compressor2::BandLoopForSettings),
// as BandLoop::RunMany.
void RunForSettings(Compressor2& c, const RunArgs* runs, int count);

// Runs of several compressors, run i of owners[i], in the given order with the same results as
// RunForSettings of each run alone: neighbouring runs whose compressors' settings choose the same
// form are given together, so that runs of the same step are walked side by side across
// compressors (the bands of a multiband block) as they are within one.
void RunAcross(Compressor2* const* owners, const RunArgs* runs, int count);

}  // namespace band_loop
