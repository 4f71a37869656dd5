#include "settings/model.h"
#include "settings/window_requests.h"

#include "engine/instance/common.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "params/p_enum.h"
#include "params/p_float.h"
#include "params/p_int.h"
#include "params/p_popup.h"
#include "params/param.h"
#include "settings/declarations/help_texts.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/thread_failure.h"
#include "settings/gui_style_marks.h"
#include "settings/par_set.h"

Model::Model() : parSet(std::make_unique<ParSet>(this)), headlessRequests(std::make_unique<HeadlessWindowRequests>()) {
    presetLibrary.SetScanner(this);
    for (auto& d : displayDelay) d.store(0.0f, std::memory_order_relaxed);
}

// The parameters go first, while the model they may call on destruction still stands.
Model::~Model() { parSet.reset(); }

Param* Model::GetParam(int32_t id) { return parSet->GetParam(id); }

PFloat* Model::GetFloatParam(int32_t id) { return dynamic_cast<PFloat*>(parSet->GetParam(id)); }
PDec* Model::GetDecParam(int32_t id) { return dynamic_cast<PDec*>(parSet->GetParam(id)); }
PHex* Model::GetHexParam(int32_t id) { return dynamic_cast<PHex*>(parSet->GetParam(id)); }

void Model::MarkMetricsDirty() {
    if (GuiStyleMarks* m = metricsMarks.load(std::memory_order_acquire)) m->MarkMetricsDirty();
}

void Model::MarkThemeDirty() {
    if (GuiStyleMarks* m = themeMarks.load(std::memory_order_acquire)) m->MarkThemeDirty();
}

void Model::NotifyChannelRights(int scope) { parSet->NotifyChannelRights(scope); }

void Model::RunAction(int argument, ModelAction action) { model_run_action(this, argument, action); }

const char* Model::HelpText(int32_t id) { return help_text(id); }

void Model::AddPendingParam(Param* param) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(param);
}

void Model::AddListenerParam(Param* param) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    listeners.push_back(param);
}

std::vector<Param*> Model::PendingParams() {
    std::lock_guard<std::mutex> lock(mutex);
    return pending;
}

size_t Model::ListenerCount() {
    std::lock_guard<std::mutex> lock(listenerMutex);
    return listeners.size();
}

int Model::AddPeriodicHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    hooks.emplace_back(nextHookId, std::move(hook));
    return nextHookId++;
}

void Model::RemovePeriodicHook(int id) {
    std::lock_guard<std::mutex> lock(hookMutex);
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
                hooks.end());
}

void Model::PeriodicUpdate() {
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        for (auto& h : hooks) h.second();
    }
    if (IsSettingsChanged()) UpdateParSet();
    {
        std::lock_guard<std::mutex> lock(listenerMutex);
        for (Param* p : listeners) p->RefreshDisplayIfWatched();
    }
    // The list is taken under the mutex and walked outside it, so that a widget that changes
    // a parameter while it refreshes queues it for the next update instead of deadlocking.
    std::vector<Param*> walk;
    {
        std::lock_guard<std::mutex> lock(mutex);
        firstUpdateDone.store(true, std::memory_order_release);
        walk.swap(pending);
    }
    updating.store(true, std::memory_order_release);
    for (Param* p : walk) p->UpdateControls();
    updating.store(false, std::memory_order_release);
    if (auto* menuHidden = dynamic_cast<PBool*>(GetParam(PARAM_NavMenu_Hidden)))
        GetWindowRequests().SetMenuVisible(!menuHidden->value.load());
}

void Model::prepareParSet(int scope) {
    SetDisplayDelay(scope, 0.0f);
    if (Common* engine = parSet->GetEngine(); engine && scope >= 0 && scope < kScopeCount) engine->ReadHistory(scope);
    parSet->UpdateVisibility();
}

void Model::UpdateParSet() {
    // One cycle at a time, whoever asks (a GUI action already holds the mutex: it is recursive).
    const std::lock_guard<std::recursive_mutex> hold(actionMutex);
    settingsChanged.store(false, std::memory_order_release);
    try {
        if (!parSet->CheckAutoDependencies()) {
            parSet->ProcessChanges();
            parSet->ApplyToEngine();
        }
        parSet->UpdateVisibility();
    } catch (...) {
        record_last_error("Parset update by model");
        // The engine may hold part of the change: the next update runs the cycle again.
        settingsChanged.store(true, std::memory_order_release);
        return;
    }
    if (titleUpdateHook) titleUpdateHook();
}

void Model::SignalChange(int value) {
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        pendingChange = value;
        ++signalsPosted;
    }
    signalCond.notify_all();
}

void Model::SetPendingChange(int value) {
    std::lock_guard<std::mutex> lock(signalMutex);
    pendingChange = value;
}

bool Model::WaitForChangeSignal(std::chrono::milliseconds timeout, int* value) {
    std::unique_lock<std::mutex> lock(signalMutex);
    if (!signalCond.wait_for(lock, timeout, [this] { return signalsPosted != signalsTaken; })) return false;
    signalsTaken = signalsPosted;
    if (value) *value = pendingChange;
    return true;
}

uint64_t Model::ChangeSignalCount() {
    std::lock_guard<std::mutex> lock(signalMutex);
    return signalsPosted;
}

void Model::ShowPopup(int id, bool show) {
    if (id == -1) return;
    if (!parSet->GetParam(id)) {
        std::fprintf(stderr, "Popup %s does not exist\n", param_id_name(id));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(popupMutex);
        popupRequests.emplace_back(id, show);
    }
    if (auto* popup = dynamic_cast<PPopup*>(parSet->GetParam(id))) popup->Show(show);
}

void Model::RegisterPopup(PPopup* popup) {
    std::lock_guard<std::mutex> lock(registerMutex);
    popups.push_back(popup);
}

void Model::RegisterWarningEntry(PPopup* popup) {
    std::lock_guard<std::mutex> lock(registerMutex);
    warningEntries.push_back(popup);
}

std::vector<PPopup*> Model::Popups() {
    std::lock_guard<std::mutex> lock(registerMutex);
    return popups;
}

std::vector<PPopup*> Model::WarningEntries() {
    std::lock_guard<std::mutex> lock(registerMutex);
    return warningEntries;
}

void Model::MirrorPopupChoices() {
    std::lock_guard<std::mutex> lock(registerMutex);
    for (PPopup* popup : popups) mirror_enum_value(popup);
    for (PPopup* popup : warningEntries) mirror_enum_value(popup);
}

std::vector<std::pair<int, bool>> Model::PopupRequests() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return popupRequests;
}

float Model::GetDisplayDelay(int scope) const {
    if (scope < 0 || scope >= kScopeCount) return 0.0f;
    return displayDelay[scope].load(std::memory_order_relaxed);
}

float Model::GetScaleFactor() const {
    const std::atomic<float>* rate = frameRate.load(std::memory_order_acquire);
    return rate ? rate->load(std::memory_order_relaxed) : 60.0f;
}

void Model::SetDisplayDelay(int scope, float seconds) {
    if (scope < 0 || scope >= kScopeCount) return;
    displayDelay[scope].store(seconds, std::memory_order_relaxed);
}

void Model::SetDisplayedParam(Param* param, bool store) {
    if (displayedParam.load() == param) return;
    displayedParam.store(param);
    // The page shown last is the one the next start opens.
    if (store && param)
        if (auto* start = dynamic_cast<PInt*>(GetParam(PARAM_DISPLAY_DI_0))) start->SetValue(param->id);
    // The section lists of the reset, load and save actions follow the shown page.
    for (int32_t actionId : {ID_ENUMACTION_RESET, ID_ENUMACTION_LOAD, ID_ENUMACTION_SAVE})
        if (auto* list = dynamic_cast<PEnum*>(GetParam(actionId))) BuildSectionCatalogueForPresets(list);
}

namespace {

// How far SizeHelpBox counts a help text when it reserves room in the help box.
constexpr size_t kHelpSizingLimit = 8192;

std::string caption_of(Param* param) {
    const char* text = param->GetCaption(0, 0);
    return text ? std::string(text) : std::string();
}

}  // namespace

void Model::ShowHelp(Param* param) {
    if (!param) return;
    {
        std::lock_guard<std::mutex> lock(helpMutex);
        helpBox.title = caption_of(param);
        // The whole text: only the pre-sizing stops counting at kHelpSizingLimit.
        helpBox.message = help_text(param->id);
        if (auto* box = dynamic_cast<PPopup*>(parSet->GetParam(ID_KzHelpBox))) {
            box->SetTitle(helpBox.title.c_str());
            box->SetMessage(helpBox.message.c_str());
        }
    }
    ShowPopup(ID_KzHelpBox, true);
}

void Model::SizeHelpBox(Param* param) {
    if (!param) return;
    const int captionLength = static_cast<int>(caption_of(param).size());
    const int helpLength = static_cast<int>(strnlen(help_text(param->id), kHelpSizingLimit));
    std::lock_guard<std::mutex> lock(helpMutex);
    helpBox.titleCapacity = std::max(helpBox.titleCapacity, captionLength);
    helpBox.messageCapacity = std::max(helpBox.messageCapacity, helpLength);
    helpBox.title.reserve(static_cast<size_t>(helpBox.titleCapacity));
    helpBox.message.reserve(static_cast<size_t>(helpBox.messageCapacity));
    if (auto* box = dynamic_cast<PPopup*>(parSet->GetParam(ID_KzHelpBox))) box->ReserveMessage(helpBox.messageCapacity);
}

HelpBoxRecord Model::GetHelpBox() {
    std::lock_guard<std::mutex> lock(helpMutex);
    return helpBox;
}

void model_run_action(Model* model, int argument, ModelAction action) {
    if (!model || !action) return;
    bool locked = false;
    try {
        model->ActionMutex().lock();
        locked = true;
    } catch (const std::system_error&) {
        std::fprintf(stderr, "Did not wait for higher level action mutex\n");
    }
    (model->*action)(argument);
    model->UpdateParSet();
    if (locked) model->ActionMutex().unlock();
}

void Model::ShowCloseWarning() {
    closeWarnings.fetch_add(1);
    ShowPopup(PARAM_WARNING_CLOSE, true);
}
