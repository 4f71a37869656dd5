// Phase effects page: the rotator's switch and settings follow the general switch and the hear
// gate; its FFT placement choice only exists above 1024-sample blocks, its low-latency
// look-back and look-ahead at and below them.
#include "engine/instance/common.h"
#include "params/param_ids.h"
#include "settings/sync/front_rules.h"

namespace front_rules {
namespace {
// The processing block size as a power of two (7 to 12: 128 to 4096 samples); the engine's copy
// where the configuration's item is not declared.
int64_t block_value(ParSet& set) {
    if (Param* item = set.GetParam(PARAM_QualityLatency_BlockSize)) return get_current_int_value(item);
    const Common* engine = set.GetEngine();
    return engine ? engine->planSettings.blockSize : 12;
}
}  // namespace

bool rotator_switch_shown(ParSet& set, Param&) { return on(set, PARAM_AllPhase_Enabled) && hear_gate_at(set, 16); }
bool rotator_early_shown(ParSet& set, Param&) {
    return block_value(set) > 10 && on(set, PARAM_PhaseRotator_Enabled);
}
bool rotator_low_latency_shown(ParSet& set, Param&) {
    return on(set, PARAM_PhaseRotator_Enabled) && block_value(set) <= 10;
}
bool delay_switch_shown(ParSet& set, Param&) { return on(set, PARAM_AllPhase_Enabled) && hear_gate_at(set, 17); }

}  // namespace front_rules
