/*
 * Reduces a set of 64 flags to at most one chosen block and works out which chain position is
 * heard for it. The constexpr helpers search the group table, so the public queries and the
 * election share one definition of group and variant. An update elects among the non-variant
 * flags, clears the losers, derives the variants from the stored placements and then publishes the
 * hear position; each pass reads what the one before it left.
 */
#include "engine/block_settings/single_choice_flags.h"

namespace {

constexpr bool variant_at(int position) {
    for (const SingleChoiceGroup& g : kSingleChoiceGroups)
        for (int v : g.variants)
            if (v == position) return true;
    return false;
}

constexpr bool group_at(int position) {
    for (const SingleChoiceGroup& g : kSingleChoiceGroups)
        if (g.group == position) return true;
    return false;
}

constexpr int variant_count() {
    int n = 0;
    for (int p = 0; p < SingleChoiceFlags::kPositions; ++p) n += variant_at(p) ? 1 : 0;
    return n;
}
// The table holds 6+2+3+3+3+2+2 = 21 entries other than -1. The count is of distinct positions in
// 0..63, so a variant shared by two groups or out of range stops the build.
static_assert(variant_count() == 21, "every group expands into its own variant flags");

const char* const kNames[SingleChoiceFlags::kPositions] = {
    "Devovodi", "Zivirazid", "Dequantizer", "Dadiruzadud", "Dadiruzadud Hole Filler", "Callivar",
    "repair phase issues", "Noise Gate", "Stereo Boost", "Stereo Image", "Stereo Phase", "Stereo Delay",
    "Fake Stereo", "Stereo Reverb", "Vizuror Idiravev", "Vidodevez Eded", "Vidodevez Eded", "Phase Rotation",
    "Phase Delay", "Auto EQ", "Vidodevez Eded", "Low Level Boost", "Pre-AGC", "AGC", "AGC",
    "Post AGC Compressor", "Equalizer", "Bass EQ", "Bass EQ", "Vidodevez Eded", "Voza Ziri", "Voza Ziri",
    "Sub Bass Boost", "Sub Bass Boost", "Dezedere Rediv", "Highs Exciter", "Highs Exciter", "Vidodevez Eded",
    "Multiband Compressor 1", "Old Multiband Compressor", "(unknown)", "Bass EQ", "Vidodevez Eded",
    "Voza Ziri", "Sub Bass Boost", "Highs Exciter", "Bass Boost", "Bass Boost", "(unknown)",
    "Multiband Compressor 2", "Vidodevez Eded", "Voza Ziri", "Sub Bass Boost", "Highs Exciter", "Bass Boost",
    "Bass Exciter", "Bandpass filter", "Bass Clipper", "Bass Clipper", "Wideband Compressor", "(unknown)",
    "cleanup stage", "Bass Clipper", "Advanced Clipper",
};

}  // namespace

bool is_single_choice_variant(int position) { return variant_at(position); }
bool is_single_choice_group(int position) { return group_at(position); }

const char* single_choice_block_name(int position) {
    if (position < 0 || position >= SingleChoiceFlags::kPositions) return "(unknown)";
    return kNames[position];
}

bool update_single_choice_flags(SingleChoiceFlags& set) {
    constexpr int kNone = SingleChoiceFlags::kNone;
    // 1. Election over every flag that is not a variant.
    int active = 0;
    int candidate = kNone;
    for (int p = 0; p < SingleChoiceFlags::kPositions; ++p) {
        if (variant_at(p) || !set.flags[p]) continue;
        ++active;
        // The previous choice holds only until another flag turns up. With last_choice 22 and
        // flags 11 and 22 set, 11 is taken and 22 is then passed over.
        if (candidate == kNone || p != set.last_choice) candidate = p;
    }
    set.last_choice = candidate;
    // 2. One choice only.
    bool rewritten = false;
    if (candidate != kNone && active > 1) {
        for (int p = 0; p < SingleChoiceFlags::kPositions; ++p) set.flags[p] = p == candidate ? 1 : 0;
        rewritten = true;
    }
    // 3. The variants follow their groups' places.
    for (const SingleChoiceGroup& g : kSingleChoiceGroups) {
        const int32_t mode = set.placement[g.placement].load(std::memory_order_relaxed);
        // Group 46 in mode 0 has the variant -1, so nothing is set and hear_position ends at 99
        // although the switch is on.
        for (int value = 0; value < 6; ++value)
            if (g.variants[value] >= 0) set.flags[g.variants[value]] = set.flags[g.group] && mode == value ? 1 : 0;
    }
    // 4. The lowest active flag that a group's variant does not stand for.
    int32_t found = kNone;
    for (int p = 0; p < SingleChoiceFlags::kPositions && found == kNone; ++p)
        if (!group_at(p) && set.flags[p]) found = p;
    // 5.
    if (found != set.hear_position.load(std::memory_order_relaxed)) {
        // A moved placement alone also leads here: with 27 on and its mode going from 0 to 1,
        // found changes from 28 to 41.
        set.hear_position.store(found, std::memory_order_relaxed);
        return true;
    }
    return rewritten;
}
