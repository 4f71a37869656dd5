// Equalizer page: the parametric items appear with "Use parametric settings", a band's
// frequency and Q only for an audible gain, the low slope only outside the legacy band shape.
#include "params/param_ids.h"
#include "settings/sync/front_rules.h"

namespace front_rules {

bool equalizer_slope_shown(ParSet& set, Param&) {
    return parametric(set, PARAM_EQ_PEQ_on) && !value_on(set, PARAM_EQ_PEQ_legacy);
}
bool equalizer_slope_band_shown(ParSet& set, Param& item) {
    return equalizer_slope_shown(set, item) && audible(set, PARAM_EQ_PEQ_Gain_LF_SLOPE);
}
bool equalizer_heading_enabled(ParSet& set, Param&) { return value_int(set, PARAM_EQ_PEQ_on) == 1; }

}  // namespace front_rules
