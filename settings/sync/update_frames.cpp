// The frames around the synchronisation passes: pass 4 with the work it hands on
// (ApplyToEngine), the Hear election at its end, the refresh from the engine, the automatic
// update of deprecated settings and the language switch that the language item's pass-4 hook
// runs.
#include <cstdio>
#include <vector>

#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/instance/common.h"
#include "engine/analysis/history.h"
#include "platform/published_record.h"
#include "engine/block_settings/single_choice_flags.h"
#include "params/p_bool.h"
#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "settings/sync/section_walk.h"
#include "settings/users.h"

void ParSet::StoreToEngine() {
    const auto lock = LockWalks();
    // The blocks read what this pass stores in place: its stores are ordered after the blocks
    // closed before it and before the blocks opened after it (engine/instance/common.h).
    const SettingsStores stores(engine ? &engine->settingsHandOver : nullptr);
    ++passRuns[4];
    WalkTree(kWalkStore);
    LooseItemsPass(kWalkStore);
    ElectHear();
    // The account in force may have changed (a settings file, an accepted account change).
    if (engine) ApplyUserRightsIfAccountChanged(*engine);
}

void ParSet::StorePlacements() {
    if (!engine || !engine->settings) return;
    SingleChoiceFlags& flags = engine->settings->singleChoice;
    // In the flag set's order; an item that is not declared leaves its field as it is.
    constexpr int32_t kPlacementItems[SingleChoiceFlags::kPlacements] = {
        PARAM_NCME_BASS_after_mb1, PARAM_biyf_before_mb,   PARAM_bassboost_before_mb,
        PARAM_BassClipper_Location, PARAM_BassTolvenk_place, PARAM_HE_place};
    for (int i = 0; i < SingleChoiceFlags::kPlacements; ++i)
        if (Param* item = GetParam(kPlacementItems[i]))
            flags.placement[i].store(static_cast<int32_t>(get_current_int_value(item)), std::memory_order_relaxed);
}

void ParSet::ElectHear() {
    if (!engine || !engine->settings) return;
    StorePlacements();
    if (update_single_choice_flags(engine->settings->singleChoice) && !presetLoading) RefreshHearItems();
}

// Only the Hear switches take the elected flags back: a full pass 5 here would undo the
// corrections this run's pass 1 made to other items before pass 4 stored them.
void ParSet::RefreshHearItems() {
    for (const WalkStep& step : walkRecord) {
        const SectionRow& row = *step.row;
        if (!(row.post & kPostHear) || !row_has_engine(row) || !step.item) continue;
        const void* field = row_engine_field(row, *engine, step.number - 1, step.inner);
        if (field && step.item->typeCode == TYPE_BOOL)
            static_cast<PBool*>(step.item)->SetValue(*static_cast<const uint8_t*>(field) != 0);
    }
    UpdateVisibility();
}

void ParSet::ApplyToEngine() {
    const auto lock = LockWalks();
    const SettingsStores stores(engine ? &engine->settingsHandOver : nullptr);
    StoreToEngine();
    if (!engine) return;
    if (relevelRequested) {
        relevelRequested = false;
        engine->UpdateOutputGain(false);
    }
    if (schedulerChanged) {
        schedulerChanged = false;
        engine->scheduler.Parse();
    }
    engine->UpdateStreamSettings();
}

void ParSet::RefreshFromEngine() {
    const auto lock = LockWalks();
    LoadFromEngine();
    UpdateVisibility();
}

bool ParSet::CheckAutoDependencies() {
    const auto lock = LockWalks();
    if (!autoDependenciesPending) return false;
    Model* owner = GetModel();
    if (engine && engine->engineSettings.forceKeepDeprecated) {
        if (owner) owner->ShowPopup(PARAM_WARNING_AUTODEP, false);
        return false;
    }
    // Conditions that read a later item settle on the next run: run until no shown state moves.
    std::vector<uint8_t> before(ordered.size()), after(ordered.size());
    auto shown_states = [this](std::vector<uint8_t>& out) {
        for (size_t i = 0; i < ordered.size(); ++i) out[i] = ordered[i]->enabled.load() ? 1 : 0;
    };
    shown_states(before);
    lastSettleRuns = 0;
    bool settled = false;
    while (lastSettleRuns < kVisibilitySettleRuns && !settled) {
        UpdateVisibility();
        ++lastSettleRuns;
        shown_states(after);
        settled = after == before;
        before.swap(after);
    }
    if (!settled && !settleReported) {
        settleReported = true;
        std::fprintf(stderr, "Settings visibility did not settle after %d runs\n", kVisibilitySettleRuns);
    }
    autoDependenciesPending = false;
    bool reset = false;
    const ScopeRange range = SaveRange(ID_SAVE_TOTALINI);
    for (int i = range.first; i < range.end; ++i) {
        Param* p = ordered[static_cast<size_t>(i)];
        if (IsInSaveScope(p, ID_SAVE_TOTALINI, range, i, true) && p->ResetIfUnmodified()) reset = true;
    }
    if (owner) owner->ShowPopup(PARAM_WARNING_AUTODEP, reset);
    if (reset) {
        ProcessChanges();
        ApplyToEngine();
    }
    return reset;
}

void ParSet::ApplyLanguageChoice(Param& item) {
    auto* choice = dynamic_cast<PEnum*>(&item);
    if (!choice || !engine || !engine->history) return;
    History& history = *engine->history;
    const int32_t remembered = history.language;
    const int32_t index = choice->GetValue(kValueCurrent);
    history.language = index;
    item.SetResetMode(0);
    if (index == remembered) return;
    if (index > 0) {
        std::string name;
        if (choice->IsIndexInvalid(choice->IndexOfValue(index))) {
            name = choice->NameText();
        } else {
            const EnumOption* options = choice->Options();
            name = options[choice->IndexOfValue(index)].name;
        }
        if (LoadLanguageNamed(languageFolder.empty() ? std::string(".") : languageFolder, name)) ApplyLanguage();
    } else {
        ClearTranslations();
        ApplyLanguage();
        if (index == 0) {
            lastLanguage = 0;
            return;
        }
    }
    Model* owner = GetModel();
    if (lastLanguage == 0 && owner) owner->ShowPopup(PARAM_WARNING_TRANSLA, true);
    lastLanguage = index;
}

void ParSet::ResetBlockGroup(int group, bool loadDefaults) {
    if (group < 0 || group >= kBlockGroups) return;
    blockGroupResets[group][loadDefaults ? 1 : 0].fetch_add(1, std::memory_order_relaxed);
}

int ParSet::BlockGroupResets(int group, bool loadDefaults) const {
    if (group < 0 || group >= kBlockGroups) return 0;
    return blockGroupResets[group][loadDefaults ? 1 : 0].load(std::memory_order_relaxed);
}
