#pragma once
// The wideband compressor kind that two pages declare (the post-AGC compressor and the wideband
// compressor): the same settings on other identifiers and engine records. The description names
// a page's identifiers and its analog engine record; the hooks and tables here read it, so that
// both pages compute their display scales, labels and linked speeds alike.
#include <algorithm>
#include <cstdint>

#include "dsp/multiband/compressor2_settings.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/param.h"
#include "platform/published_record.h"
#include "settings/declarations/row_helpers.h"
#include "settings/par_set.h"

struct CompressorKind {
    int32_t type;              // 1 "Digital", 2 "Analog"
    int32_t attackTime;        // time to drop 86 % in ms
    int32_t releaseTime;       // time to rise 10 dB in ms
    int32_t dynamicChange;     // maximum dynamic attack/release adjustment
    Compressor2Settings& (*analog)(AudioSubchainSettings&);
};

// The limit types of the analog engine.
inline const EnumOption kCompressorLimiterTypes[] = {
    {2, "2", "Follow RMS/Ratio of Compressor"}, {0, "0", "Normal (infinite ratio)"}, {1, "1", "Legacy"}};

// A speed limit in dB/s is shown against the compressor's attack (release) time, which keeps a
// floor so that no scale becomes infinite.
inline void scale_speed_limit(ParSet& set, Param& item, int32_t time, double numerator, double floor) {
    static_cast<PFloat&>(item).SetDisplayScale(
        static_cast<float>(numerator / std::max(floor, static_cast<double>(current_float(set, time)))));
}
template <const CompressorKind& K>
void scale_attack_limit(ParSet& set, Param& item) {
    scale_speed_limit(set, item, K.attackTime, 7500.0, 0.003);
}
template <const CompressorKind& K>
void scale_release_limit(ParSet& set, Param& item) {
    scale_speed_limit(set, item, K.releaseTime, 1260.0, 0.0018);
}

// A shape is shown against the engine's automatic shape while its auto-fix switch is on (the
// engine's own value, read as the processing may write it).
template <const CompressorKind& K, int32_t AutoFix, int Which>
void auto_shape_scaled(ParSet& set, Param& item, int, int) {
    float scale = 1.0f;
    Common* engine = set.GetEngine();
    if (engine && engine->settings && current_on(set, AutoFix))
        scale = PublishedAccess::Load(K.analog(*engine->settings).endPair[Which]);
    static_cast<PFloat&>(item).SetDisplayScale(scale);
}

// The detection types: the same values and settings texts for both engines, labelled for the
// engine in use (the stored option value stays).
template <const CompressorKind& K>
void label_detection(ParSet& set, Param& item) {
    static_cast<PEnum&>(item).SetOptions(current_int(set, K.type) == 2 ? kDetectionTypes : kDigitalDetectionTypes);
}

// A relative speed override prints the attack and release times it gives.
template <const CompressorKind& K, bool Speedup>
void link_override(ParSet& set, Param& item) {
    static_cast<PFloat&>(item).SetLinkedDisplay(find_declared_float(set, K.attackTime),
                                                find_declared_float(set, K.releaseTime),
                                                find_declared_float(set, K.dynamicChange), Speedup, 0.25f, 0.4f);
}
// Whether the adjustment or a speed changed since the last look (read and cleared).
template <const CompressorKind& K>
bool take_speed_changes(ParSet& set) {
    bool changed = false;
    for (int32_t id : {K.dynamicChange, K.attackTime, K.releaseTime})
        if (Param* p = set.FindDeclared(id)) changed = p->TakeChanged(30) || changed;
    return changed;
}
