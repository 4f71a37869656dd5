// What the root's buttons and question answers run on the model.
#include <atomic>
#include <mutex>
#include <utility>

#include "dsp/loudness/r128.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/frameworks/framework.h"
#include "fmrds/rds_settings.h"
#include "params/p_presets.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/configuration_actions.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "settings/window_requests.h"

namespace {

// An id that has no item is passed over, so callers can name items without checking first that
// each one exists.
void switch_off(ParSet& set, int32_t id) {
    if (Param* item = set.GetParam(id)) item->SetValueAndGet(nullptr, 0);
}

}  // namespace

void Model::ClearRecentPresets(int) {
    {
        // Loads are numbered upwards by LoadPresetSection, which gives the loaded preset the
        // highest number plus one. With every entry back at -1, the next load gets 0. The lock
        // ends with this block, before the display is told.
        std::lock_guard<std::mutex> lock(presetLibrary.mutex);
        for (PresetInfo& preset : presetLibrary.presets) preset.activated = -1;
    }
    if (auto* display = dynamic_cast<PPresets*>(parSet->GetParam(ID_ENUMACTION_PRESETBRASTEL)))
        display->MarkContentChanged();
}

void Model::SetExpertMode(int) {
    if (Param* mode = parSet->GetParam(PARAM_OperatingMode)) mode->SetValueAndGet(nullptr, 3);
}

// The two items and, at once rather than at the next pass 4, the engine's two values. The
// answer may come from any thread (a web worker, the window) while a pass runs: the action
// mutex keeps it apart from the passes, and the values are written as the atomic bytes pass 4
// writes them as.
void Model::UpdateLegacyClipper(int) {
    // The mutex is held to the end of the method, so the items and the engine's values change as
    // one step for the passes.
    const std::lock_guard<std::recursive_mutex> lock(actionMutex);
    switch_off(*parSet, PARAM_loudHighsGapProtection_high_frequency_priority_legacy_on);
    switch_off(*parSet, PARAM_clipper_bass_high_imd_reduction_legacy);
    Common* engine = parSet->GetEngine();
    // Without an engine or its settings the two items are still off by now; only the direct write
    // is left out.
    if (!engine || !engine->settings) return;
    ClipSettings& clipper = engine->settings->clipper;
    std::atomic_ref<uint8_t>(clipper.loudHighsGapProtection_high_frequency_priority_legacy_on)
        .store(0, std::memory_order_release);
    std::atomic_ref<uint8_t>(clipper.clipper_bass_high_imd_reduction_legacy).store(0, std::memory_order_release);
}

void Model::ResetBandsOfGroup(int group, bool loadDefaults) { parSet->ResetBlockGroup(group, loadDefaults); }

// The release store pairs with the acquire load in GetWindowRequests: a thread that sees the new
// pointer also sees the object as it was before this call. Storing null brings back
// headlessRequests.
void Model::SetWindowRequests(WindowRequests* requests) {
    windowRequests.store(requests, std::memory_order_release);
}

// Callers get a reference in both cases and so need no null check. With no window set, their
// requests go to headlessRequests.
WindowRequests& Model::GetWindowRequests() {
    WindowRequests* requests = windowRequests.load(std::memory_order_acquire);
    return requests ? *requests : *headlessRequests;
}

void Model::ImportPresetFromFile(int) {
    WindowRequests& window = GetWindowRequests();
    // The refresh is asked for before the dialog, so the order of the two requests matters.
    window.RefreshPresetList();
    window.RequestModalAction(ID_PRESETBRASTEL_CREATE);
}

void Model::ExportCurrentSettingsToFile(int) { GetWindowRequests().RequestModalAction(ID_PRESETBRASTEL_EXPORT_CURRENT); }

void Model::ExportPresetToFile(int) { GetWindowRequests().RequestModalAction(ID_PRESETBRASTEL_EXPORT_PRESET); }

void Model::ShowAbout(int) { GetWindowRequests().ShowRegisteredPage(ID_ENUMACTION_ABOUT); }

void Model::OpenHelpPage(int) { GetWindowRequests().OpenWebPage(help_page_address()); }

void Model::OpenDownloadPage(int) { GetWindowRequests().OpenWebPage(download_page_address()); }

// Reads the same item that SetExpertMode sets to 3, so the level follows the operating mode
// directly and no second copy has to be kept in step.
int32_t Model::GetAccessLevel() {
    return static_cast<int32_t>(get_current_int_value(parSet->GetParam(PARAM_OperatingMode)));
}

// An empty function may be stored too; RequestClose then does nothing.
void Model::SetQuitHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(quitMutex);
    quitHandler = std::move(handler);
}

void Model::RequestClose(int) {
    // The handler is copied under the lock and called after it is released. It can thus call
    // SetQuitHandler itself, which would otherwise wait on a mutex its own thread already holds.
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
    // Each pointer on the way to the meter is tested, since the call is only made when all of them
    // are set.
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
