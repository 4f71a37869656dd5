// The auto EQ's and the natural dynamics' own conditions (the band conditions both share are
// templates of front_rules.h): speech reduction with voice detection, the silence speeds of a
// band with a silence threshold, the band coupling's freedoms, the punch filter's settings and
// captions, the RMS block size of a band that detects by RMS.
#include "params/param_ids.h"
#include "settings/sync/front_rules.h"

namespace front_rules {

bool auto_eq_voice_shown(ParSet& set, Param& item) {
    return band_used_on<PARAM_NCME_on, PARAM_NCME_Bands>(set, item) && on(set, PARAM_VoiceDetection_On);
}
bool silence_speed_shown(ParSet& set, Param&) {
    const int32_t threshold = PARAM_NCME_gate_threshold_hard_band0 + band(set);
    return shown(set, threshold) && regular(set, threshold);
}

bool voice_effect_all_shown(ParSet& set, Param&) {
    return on(set, PARAM_NATURALDYNAMICS_On) && on(set, PARAM_VoiceDetection_On);
}
bool coupling_freedom_shown(ParSet& set, Param&) {
    return on(set, PARAM_NATURALDYNAMICS_On) && value_float(set, PARAM_NATURALDYNAMICS_band_coupling) > 0.0f;
}
bool band_coupling_regular(ParSet& set, Param&) { return regular(set, PARAM_NATURALDYNAMICS_band_coupling); }
bool punch_band_shown(ParSet& set, Param&) { return on(set, PARAM_Expander_PunchOn_band0 + band(set)); }
// After the nine bands' punch switches were refreshed in this run: any of them on.
bool punch_captions_shown(ParSet& set, Param&) {
    for (int k = 0; k < 9; ++k)
        if (on(set, PARAM_Expander_PunchOn_band0 + k)) return true;
    return false;
}
// Any detection type but "Peak" (option value 0).
bool rms_block_size_shown(ParSet& set, Param& item) {
    return band_used_on<PARAM_NATURALDYNAMICS_On, PARAM_NATURALDYNAMICS_Bands>(set, item) &&
           value_int(set, PARAM_NATURALDYNAMICS_DetectionType_band0 + band(set)) > 0;
}

}  // namespace front_rules
