#pragma once
// The single-choice flag set: one "Hear" flag per chain position, of which at most one stays
// active. Blocks whose place in the chain is selectable have a group flag (their switch) that is
// expanded into the variant flag of the place they occupy; the hear position is the lowest
// active flag that is not a group flag, 99 when none. Pass 4 of the settings walk writes the
// flags and the placement fields and elects once at the end of every run; the processing
// threads read hear_position at their next block.
#include <atomic>
#include <cstdint>

// Chain positions of the blocks whose Hear switch has a flag of its own.
enum HearChainPosition : int {
    kHearDelayedStereo = 11,  // the stereo delay
    kHearLminRReverb = 13,    // the L-R stereo reverb
    kHearNaturalDynamics = 14,  // "Vizuror Idiravev"
    kHearPhaseRotation = 17,
    kHearPhaseDelay = 18,
    kHearAutoEq = 19,
    kHearLowLevelBoost = 21,
    kHearPreAgc = 22,
    kHearAgcMultiband = 24,  // the AGC (either generation)
    kHearPostAgcCompressor = 25,
    kHearEqualizer = 26,
    kHearBandpass = 56,
    kHearWideband = 59,  // the wideband compressor (either type)
};

struct SingleChoiceFlags {
    static constexpr int kPositions = 64;
    static constexpr int32_t kNone = 99;
    // The placement fields, in their stored order.
    enum Placement : int { kBassEqAfterMb1, kBiyfBeforeMb, kBassBoostBeforeMb, kBassClipperLocation, kBassBrenkelPlace, kHePlace, kPlacements };

    uint8_t flags[kPositions] = {};
    // Read by the processing threads while pass 4 elects: relaxed, a single store each.
    std::atomic<int32_t> hear_position{kNone};
    int32_t last_choice = kNone;
    std::atomic<uint8_t> hear_gate{1};
    // The block placements, as the end of pass 4 stores them from their items; the chain run
    // reads the Voza Ziri and Sub Bass Boost place (d), the bass boost's (e), the bass clipper's
    // (g), the Vidodevez Eded place (h) and the highs exciter's (o) from here. The start values
    // are the factory defaults (the bass boost between the multiband compressors, the Vidodevez
    // Eded at place 1).
    std::atomic<int32_t> placement[kPlacements] = {0, 0, 1, 0, 1, 0};

    int32_t HearPosition() const { return hear_position.load(std::memory_order_relaxed); }
    int32_t Placement(Placement k) const { return placement[k].load(std::memory_order_relaxed); }
};

// A group flag with a selectable place: the placement field its mode is read from and the
// variant flag of each mode value (-1: no variant for that value).
struct SingleChoiceGroup {
    int group;
    int placement;
    int variants[6];
};
inline constexpr SingleChoiceGroup kSingleChoiceGroups[] = {
    {15, SingleChoiceFlags::kBassBrenkelPlace, {16, 20, 29, 37, 42, 50}},
    {27, SingleChoiceFlags::kBassEqAfterMb1, {28, 41, -1, -1, -1, -1}},
    {30, SingleChoiceFlags::kBiyfBeforeMb, {31, 43, 51, -1, -1, -1}},
    {32, SingleChoiceFlags::kBiyfBeforeMb, {33, 44, 52, -1, -1, -1}},
    {35, SingleChoiceFlags::kHePlace, {36, 45, 53, -1, -1, -1}},
    {46, SingleChoiceFlags::kBassBoostBeforeMb, {-1, 47, 54, -1, -1, -1}},
    {57, SingleChoiceFlags::kBassClipperLocation, {62, 58, -1, -1, -1, -1}},
};
// Whether a position is a variant flag (never set from outside) or a group flag.
bool is_single_choice_variant(int position);
bool is_single_choice_group(int position);
// The name of the block at a chain position, as the status line gives it ("(unknown)" for the
// positions without a block and outside 0..63).
const char* single_choice_block_name(int position);

// Elects: keeps at most one choice (a newly switched flag wins over the previous choice; among
// several new ones the highest position), expands the group flags into the variants of their
// current places and derives hear_position. True when the flags were rewritten or hear_position
// changed.
bool update_single_choice_flags(SingleChoiceFlags& set);
