// Band-pass page: the high-pass's mode, order and legacy switch follow the filter's frequency and
// the phase-linear mode (the automatic mode as the chain applies it), and a transmitter's own
// low-pass takes the place of the band-pass low-pass.
#include "engine/instance/common.h"
#include "params/p_status.h"
#include "params/p_string.h"
#include "params/param_ids.h"
#include "settings/sync/front_rules.h"

namespace front_rules {
namespace {
bool bandpass_on(ParSet& set) { return on(set, PARAM_LowpassFilterEnabled); }
bool regular_highpass(ParSet& set) { return regular(set, PARAM_HighpassFilterFrequency); }
// 0 automatic, 1 always phase linear, 2 never.
int64_t mode(ParSet& set) { return value_int(set, PARAM_HighpassFilterPhaseLinearMode); }
// The automatic mode runs the non-phase-linear high-pass at and below 1024-sample blocks: the
// rule the block start applies to the same block size.
bool automatic_runs_non_linear(ParSet& set) {
    const Common* engine = set.GetEngine();
    return engine && engine->planSettings.blockSize <= 10;
}
// The band-pass line's state: a transmitter low-pass replaces the band-pass low-pass.
bool overridden(ParSet& set) {
    const Param* line = set.GetParam(ID_BANDPASSMINI_HPF);
    return line && line->typeCode == TYPE_BANDPASSMINI && static_cast<const PBandpassMini*>(line)->InfoKind() == 1;
}
}  // namespace

bool highpass_mode_shown(ParSet& set, Param&) { return bandpass_on(set) && regular_highpass(set); }
bool highpass_order_shown(ParSet& set, Param& item) {
    const int64_t m = mode(set);
    return highpass_mode_shown(set, item) && (m == 2 || (m == 0 && automatic_runs_non_linear(set)));
}
bool highpass_order_enabled(ParSet& set, Param&) { return mode(set) != 1; }
bool highpass_precise_shown(ParSet& set, Param& item) {
    const int64_t m = mode(set);
    return highpass_mode_shown(set, item) && (m == 1 || (m == 0 && !automatic_runs_non_linear(set)));
}
bool side_chains_enabled(ParSet& set, Param&) { return mode(set) != 2; }
bool side_chain_offset_enabled(ParSet& set, Param&) {
    return value_on(set, PARAM_highpass_in_side_chains) && mode(set) != 2;
}
bool lowpass_shown(ParSet& set, Param&) { return bandpass_on(set) && !overridden(set); }
bool lowpass_override_shown(ParSet& set, Param&) { return bandpass_on(set) && overridden(set); }

void bandpass_line_checked(ParSet& set, Param&, int mode, int) { set.FilterFrequencyCheck(mode); }

void lowpass_override_text(ParSet& set, Param& item, int, int) {
    Param* line = set.FindDeclared(ID_BANDPASSMINI_HPF);
    if (line && line->typeCode == TYPE_BANDPASSMINI)
        static_cast<PDisplayText&>(item).SetValue(static_cast<PBandpassMini*>(line)->UpdateText().c_str());
}

}  // namespace front_rules
