// Low level boost page: the release gate's items follow whether a gate level is set and whether
// the detection is RMS; the legacy mode swaps the ratio group's settings; the gate slow-down
// level never stays below the gate freeze level.
#include <algorithm>

#include "params/p_float.h"
#include "params/param_ids.h"
#include "settings/sync/front_rules.h"

namespace front_rules {
namespace {
bool llb_on(ParSet& set) { return on(set, PARAM_Llb_on); }
bool rms_detection(ParSet& set) { return value_int(set, PARAM_Llb_rms_size) > 0; }
bool gate_follows_rms(ParSet& set) {
    return llb_gate_active(set) && rms_detection(set) && value_on(set, PARAM_Llb_max_gate_speed);
}
bool legacy(ParSet& set) { return value_on(set, PARAM_LLB_no_symmetry); }
}  // namespace

bool llb_gate_active(ParSet& set) {
    return regular(set, PARAM_Llb_gate_threshold_hard) || regular(set, PARAM_Llb_gate);
}
bool llb_gate_speed_switch_enabled(ParSet& set, Param&) { return llb_gate_active(set) && rms_detection(set); }
bool llb_gate_speed_switch_shown(ParSet& set, Param& item) {
    return llb_on(set) && llb_gate_speed_switch_enabled(set, item);
}
bool llb_gate_speed_shown(ParSet& set, Param&) {
    return llb_on(set) && llb_gate_active(set) && !on(set, PARAM_Llb_max_gate_speed);
}
bool llb_gate_speed_available(ParSet& set, Param&) { return llb_gate_active(set) && !gate_follows_rms(set); }
bool llb_not_legacy(ParSet& set, Param&) { return !legacy(set); }
bool llb_not_legacy_shown(ParSet& set, Param&) { return llb_on(set) && !legacy(set); }
bool llb_legacy(ParSet& set, Param&) { return legacy(set); }
bool llb_legacy_shown(ParSet& set, Param&) { return llb_on(set) && legacy(set); }
bool llb_side_chain_heading_enabled(ParSet& set, Param&) {
    return value_on(set, PARAM_Llb_peq_on) && value_int(set, PARAM_Llb_PEQ_on) == 1;
}

void llb_gate_raised(ParSet& set, Param& item, int, int) {
    auto& gate = static_cast<PFloat&>(item);
    const float own = gate.GetValue(kValueCurrent);
    const float freeze = value_float(set, PARAM_Llb_gate_threshold_hard);
    gate.SetValue(own > freeze ? own : freeze);
}

void llb_curve_taken_up(ParSet& set, Param&, int, int) {
    if (set.llbSideChainRefresh == 2) set.llbSideChainRefresh = 1;
}

}  // namespace front_rules
