/*
 * Presets start from the header's member defaults and override a few fields, so a changed default
 * reaches those that leave it alone.
 */
#include "dsp/exciter/generator_settings.h"

HighInYourFaceSettings HighInYourFaceSettings::Highs() { return HighInYourFaceSettings{}; }

HighInYourFaceSettings HighInYourFaceSettings::HoleFiller() {
    HighInYourFaceSettings s;
    s.on = 1;
    s.volume = 1.41f;
    s.shape_distance = 0.25f;
    s.start_at_freq_1 = 800.0f;
    // With hole_mode set, Process bases slope_limit on this value, 600 * 1.25 = 750 Hz, not on
    // start_at_freq_1.
    s.start_at_freq_2 = 600.0f;
    s.hole_mode = 1;
    return s;
}

HighInYourFaceSettings HighInYourFaceSettings::BassExciter() {
    HighInYourFaceSettings s;
    s.start_at_freq_1 = 0.0f;
    // Zero makes Process compute start_bin as 0.
    s.start_at_freq_2 = 0.0f;
    s.bass_mode = 1;
    s.octave_phase = 0.5f;
    return s;
}

HighInYourFaceSettings HighInYourFaceSettings::ForJobCode(int job_code) {
    if (job_code == 75) return HoleFiller();
    if (job_code == 120) return BassExciter();
    return Highs();
}
