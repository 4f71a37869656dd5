// What the root's buttons and question answers run on the model.
#include <mutex>
#include <utility>

#include "dsp/loudness/r128.h"
#include "engine/audio_subchain_settings.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "fmrds/rds_settings.h"
#include "params/p_presets.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

void switch_off(ParSet& set, int32_t id) {
    if (Param* item = set.GetParam(id)) item->SetValueAndGet(nullptr, 0);
}

}  // namespace

void Model::ClearRecentPresets(int) {
    {
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        for (PresetInfo& preset : presetLibrary.presets) preset.activated = 0;
    }
    if (auto* display = dynamic_cast<PPresets*>(parSet->GetParam(ID_ENUMACTION_PRESETBRASTEL)))
        display->MarkContentChanged();
}

void Model::SetExpertMode(int) {
    if (Param* mode = parSet->GetParam(PARAM_OperatingMode)) mode->SetValueAndGet(nullptr, 3);
}

void Model::UpdateLegacyClipper(int) {
    switch_off(*parSet, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
    switch_off(*parSet, PARAM_clipper_bass_high_imd_reduction_legacy);
}

void Model::SetQuitHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(quitMutex);
    quitHandler = std::move(handler);
}

void Model::RequestClose(int) {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(quitMutex);
        handler = quitHandler;
    }
    if (handler) handler();
}

void Model::TurnOffContinuousLearning(int) {
    switch_off(*parSet, PARAM_pnr_continuous_learning);
    switch_off(*parSet, PARAM_pnr_on);
}

void Model::ClearDevovodiTraining(int) {
    Common* engine = parSet->GetEngine();
    if (engine && engine->settings) engine->settings->dehummer.ClearTrainingData();
}

void Model::ResetLoudnessMeter(int) {
    Common* engine = parSet->GetEngine();
    if (engine && engine->frameworkB && engine->frameworkB->loudness) gui_reset_loudness_meter(engine->frameworkB->loudness);
}

void Model::ClearMicDevovodiTraining(int) {
    const Common* engine = parSet->GetEngine();
    if (engine && engine->settings) engine->settings->micDehummer.ClearTrainingData();
}

void Model::ResetRdsGroupCounters(int) {
    const Common* engine = parSet->GetEngine();
    if (engine && engine->rdsSettings) engine->rdsSettings->ClearGroupCountersOf();
}
