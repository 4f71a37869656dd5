// The notions the rules of the first processing pages share: the hear gate, the Hear buttons
// switch, the walked item's band, shown states, special values and audible gains.
#include "settings/sync/front_rules.h"

#include <atomic>
#include <cmath>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_float.h"
#include "params/param.h"

namespace front_rules {

bool hear_gate_at(ParSet& set, int n) {
    const Common* engine = set.GetEngine();
    // Without engine settings no block counts as heard, so the gate holds.
    if (!engine || !engine->settings) return true;
    const SingleChoiceFlags& flags = engine->settings->singleChoice;
    // With the heard block at position 16, the gate holds at 15 but not at 16.
    return flags.hear_gate.load(std::memory_order_relaxed) == 0 || flags.HearPosition() > n;
}

int chain_position(ParSet& set, int group) {
    const Common* engine = set.GetEngine();
    if (!engine || !engine->settings) return group;
    const SingleChoiceFlags& flags = engine->settings->singleChoice;
    for (const SingleChoiceGroup& g : kSingleChoiceGroups) {
        if (g.group != group) continue;
        const int32_t mode = flags.placement[g.placement].load(std::memory_order_relaxed);
        // The range test comes before the lookup, so a mode outside 0 to 5 never indexes the
        // variants; it yields the group flag, as does a negative variant.
        return mode >= 0 && mode < 6 && g.variants[mode] >= 0 ? g.variants[mode] : group;
    }
    return group;
}

bool hear_buttons(ParSet& set) {
    const Common* engine = set.GetEngine();
    return engine && engine->entry.hearAndDifference.load(std::memory_order_relaxed) != 0;
}

int band(ParSet& set) {
    // Outside a walk there is no current step, and band 0 is returned.
    const WalkStep* step = set.CurrentStep();
    return step ? step->number - 1 : 0;
}

bool shown(ParSet& set, int32_t id) {
    const Param* item = set.GetParam(id);
    return item && item->enabled.load();
}

bool regular(ParSet& set, int32_t id) {
    // The dynamic cast makes an item of another class count as not regular.
    auto* item = dynamic_cast<PFloat*>(set.GetParam(id));
    return item && item->IsRegularValue();
}

// Cuts count like boosts: -3 is audible, 0.005 is not.
bool audible(ParSet& set, int32_t id) { return std::fabs(value_float(set, id)) > 0.01f; }

bool parametric(ParSet& set, int32_t list) { return shown(set, list) && value_int(set, list) == 1; }

}  // namespace front_rules
