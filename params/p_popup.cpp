/*
 * Keeps the state of popups and of an error list, and writes both to web clients. A raise goes
 * through Show, which either runs a remembered answer at once or asks the flood guard and then
 * sets the active flag. A press goes through ParamAnswer, which closes its popup and then runs the
 * button's action. A choice lives in chosenAnswer, and mirror_enum_value carries it to or from the
 * linked setting, with answerChanged deciding the direction. popupMutex and entriesMutex are not
 * recursive, so methods that take one are called, and changes marked, after it is released.
 */
#include "params/p_popup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "params/param_ids.h"
#include "params/param_owner.h"
#include "params/param_web.h"
#include "params/web_client.h"

namespace {

constexpr double kBurstWindow = 17.0;
constexpr double kSuppression = 30.0;
constexpr int kBurstLimit = 4;
constexpr int kTitleLimit = 8192;
constexpr int kCloseValue = 4;

double monotonic_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ParamLabels one_empty_label() {
    ParamLabels r;
    return make_param_labels_cleared(r, "");
}

// Copies at most limit bytes, and no more than the slot holds with its closing zero. A scope
// without a slot gets an empty string rather than null, so the result can be used as text without
// a check.
const char* copy_to_slot(const Param& p, int scope, const std::string& text, int limit) {
    char* slot = p.TextSlot(scope);
    if (!slot) return "";
    const size_t n = std::min(text.size(), static_cast<size_t>(std::min(limit, kTextSlotSize - 1)));
    std::memcpy(slot, text.data(), n);
    slot[n] = '\0';
    return slot;
}

}  // namespace

// ---------------------------------------------------------------- ParamAnswer

ParamAnswer::ParamAnswer(ParamOwner* model, ModelAction action, std::string text, PPopup* question_, bool remember_,
                         int32_t value_)
    : ParamButton(model, action, std::move(text)), question(question_), remember(remember_), value(value_) {}

// Takes the place of Show(false) for a button press: it counts the press in the flood guard,
// withdraws the visible flag and hides the popup itself. The order matters: active is read first,
// since HideNow clears it, and the popup is closed before the button's own action runs.
void ParamAnswer::Press(int argument) {
    if (question) {
        if (remember && question->enabled.load()) question->SelectAnswer(value, true);
        const bool shown = question->active.load();
        // HideNow does not count, so the press is counted here, and only when it really closes a
        // shown popup. A press alone never begins a burst.
        if (shown && question->IsGuarded()) question->CountInFloodGuard(false);
        if (!question->visibleFollowsRights.load() && question->visible.exchange(false)) {
            if (question->GetModel()) question->GetModel()->NotifyChannelRights(-1);
        }
        if (shown) question->HideNow();
    }
    ParamButton::Press(argument);
}

// ---------------------------------------------------------------- PPopup

PPopup::PPopup(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, PEnum* linkedEnum_, const char* title_,
               const char* message_, int32_t widgetA_, int32_t widgetB_)
    : ParamTextfield(nullptr), Param(model, textPool, id, typeCode, one_empty_label()), linkedEnum(linkedEnum_),
      widgetA(widgetA_), widgetB(widgetB_), clock(monotonic_seconds), title(title_ ? title_ : ""),
      message(message_ ? message_ : ""), hasTitle(title_ != nullptr) {
    fieldParam = this;
    messageRoom = static_cast<int>(message.size());
}

// Mini warnings and the help box are exempt: their raises are neither counted nor held back.
bool PPopup::IsGuarded() const { return typeCode != TYPE_WARNINGMINI && id != ID_KzHelpBox; }

bool PPopup::HasTitle() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return hasTitle;
}

std::string PPopup::Title() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return title;
}

std::string PPopup::Message() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return message;
}

// Null and an unchanged text leave the title alone and mark nothing, so repeated calls cause no
// web traffic. hasTitle keeps the value from construction, even when a title is set later.
void PPopup::SetTitle(const char* text) {
    {
        std::lock_guard<std::mutex> lock(popupMutex);
        if (!text || title == text) return;
        title = text;
    }
    MarkChangedAllScopes();
}

void PPopup::SetMessage(const char* text) {
    {
        std::lock_guard<std::mutex> lock(popupMutex);
        if (!text || message == text) return;
        message = text;
        // The room only grows: after a message of 100 characters and then one of 20, GetMaxLen
        // still gives 100.
        messageRoom = std::max(messageRoom, static_cast<int>(message.size()));
    }
    MarkChangedAllScopes();
}

void PPopup::ReserveMessage(int length) {
    std::lock_guard<std::mutex> lock(popupMutex);
    messageRoom = std::max(messageRoom, std::min(length, kTitleLimit));
    // The room is held, so that a text set later within it is copied without a new allocation.
    message.reserve(static_cast<size_t>(messageRoom));
}

size_t PPopup::MessageCapacity() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return message.capacity();
}

size_t PPopup::TitleCapacity() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return title.capacity();
}

const char* PPopup::GetLabelText(int scope, int) { return copy_to_slot(*this, scope, Title(), kTitleLimit); }
const char* PPopup::GetFieldText(int scope) { return copy_to_slot(*this, scope, Message(), kTitleLimit); }
const char* PPopup::GetText(int scope) { return GetFieldText(scope); }

int PPopup::GetMaxLen() {
    std::lock_guard<std::mutex> lock(popupMutex);
    return messageRoom;
}

bool PPopup::SetFieldText(const char*, bool) { return false; }

void PPopup::WriteWebSetup(uint16_t* out, int& pos) { WriteFieldState(out, pos); }

// The change mark is taken before the text is read, so a message set in between marks the popup
// again and goes out with a later update. Both copies come from one read and therefore agree.
void PPopup::WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) {
    const bool taken = changed.Take(state.viewScope);
    if (!taken && !wants_full_update(client, state)) return;
    const std::string text = Message();
    append_web_text(out, pos, text.c_str());
    append_web_text(out, pos, text.c_str());
}

bool PPopup::SelectAnswer(int32_t, bool) { return false; }
void PPopup::AnswerWith(int32_t) {}

// Passes the address and count of the options as they are now. Adding an option can move the
// vector's storage, so this must be called again after each addition.
void PPopup::LinkOptions() {
    if (!linkedEnum) return;
    linkedEnum->SetOptionList(options.empty() ? nullptr : options.data(), static_cast<int>(options.size()));
}

// Counts events in a burst that begins with its first counted event. With countAlways false an
// event counts only inside a running burst, so a lone close starts none. Example: raise, close,
// raise, close, raise at seconds 100, 101, 102, 103 and 104 make five events; five exceeds the
// limit of four, so raises are held back until 130, which is 30 seconds after the burst began and
// not after its last event.
void PPopup::CountInFloodGuard(bool countAlways) {
    std::lock_guard<std::mutex> lock(popupMutex);
    const double now = clock();
    // A burst that is 17 seconds old ends here, but suppressedUntil stays, so a hold already set
    // runs its full time.
    if (now - burstStart >= kBurstWindow) {
        burstCount = 0;
        burstStart = now;
    }
    if (burstCount == 0) burstStart = now;
    if (burstCount > 0 || countAlways) {
        ++burstCount;
        if (burstCount > kBurstLimit) suppressedUntil = burstStart + kSuppression;
    }
}

void PPopup::HideNow() {
    // The exchange lets one caller win: a second call, or one on a closed popup, neither redraws
    // nor queues.
    if (!active.exchange(false)) return;
    redraw.MarkAll();
    QueueAtModel();
}

// Selecting the answer again with byUser true sets answerChanged, so the next mirror_enum_value
// writes it to the setting. The popup is hidden before the action runs.
void PPopup::RunAnswer(ParamAnswer* answer) {
    if (answer->remember && enabled.load()) SelectAnswer(answer->value, true);
    HideNow();
    if (model) model->RunAction(0, answer->action);
}

// A remembered answer replaces the raise altogether: it runs without the popup appearing or the
// flood guard counting. Otherwise visible follows the request while active follows the guard's
// result, so a popup held back is not shown although its visible flag is set.
void PPopup::Show(bool show) {
    if (show) {
        if (ParamAnswer* answer = chosenAnswer.load()) {
            RunAnswer(answer);
            return;
        }
    }
    bool result = show;
    if (IsGuarded()) {
        // Counting comes before the time test, so the raise that exceeds the limit is itself held
        // back. It also has to finish before the lock below, because it takes the same mutex.
        // Repeating the current state is not counted.
        if (show != active.load()) CountInFloodGuard(show);
        std::lock_guard<std::mutex> lock(popupMutex);
        if (show && clock() < suppressedUntil) result = false;
    }
    if (!visibleFollowsRights.load() && visible.exchange(show) != show) {
        if (model) model->NotifyChannelRights(-1);
    }
    if (active.exchange(result) != result) {
        redraw.MarkAll();
        QueueAtModel();
    }
}

// ---------------------------------------------------------------- PWarning

PWarning::PWarning(ParamOwner* model, char* textPool, int32_t id, PEnum* linkedEnum, const char* title,
                   const char* message, int32_t widgetA, int32_t widgetB, bool hasChoice_)
    : PPopup(model, textPool, id, title ? TYPE_WARNING : TYPE_WARNINGMINI, linkedEnum, title, message, widgetA,
             widgetB),
      hasChoice(hasChoice_), closeAnswer(model, nullptr, "Close", this, false, kCloseValue) {
    // Starts the warning closed. No burst is running yet, so this close is not counted.
    Show(false);
    if (model) {
        if (title) model->RegisterPopup(this);
        else model->RegisterWarningEntry(this);
    }
    LinkOptions();
    if (linkedEnum) linkedEnum->SetEnabled(false);
    // Without a choice the linked setting stays disabled with an empty list. With one, value 0
    // keeps the warning and 4 silences it; the list is linked again because it has grown.
    if (hasChoice) {
        options.emplace_back(0, "0", "Warn me");
        options.emplace_back(kCloseValue, "1", "Don't warn me again");
        LinkOptions();
        if (linkedEnum) linkedEnum->SetEnabled(true);
    }
}

PWarning* PWarning::PWarningPlain(ParamOwner* model, char* textPool, int32_t id) {
    auto* w = new PWarning(model, textPool, id, nullptr, nullptr, nullptr, 0, 0, false);
    w->translatable.store(false);
    return w;
}

bool PWarning::IsIncluded(int) { return true; }

// Value 4 stores closeAnswer as the chosen answer, and from then on Show(true) runs it instead of
// raising the warning; 0 lifts that. Any other value is refused and leaves both the choice and
// answerChanged as they were.
bool PWarning::SelectAnswer(int32_t value, bool byUser) {
    if (value == 0) {
        chosenAnswer.store(nullptr);
    } else if (value == kCloseValue) {
        chosenAnswer.store(&closeAnswer);
    } else {
        return false;
    }
    answerChanged.store(byUser);
    return true;
}

void PWarning::AnswerWith(int32_t) {}

void PWarning::ToggleExpanded() {
    expanded.store(!expanded.load());
    MarkChangedAllScopes();
}

// ---------------------------------------------------------------- PQuestion

PQuestion::PQuestion(ParamOwner* model, char* textPool, int32_t id, PEnum* linkedEnum, const char* title,
                     const char* message, int32_t widgetA, int32_t widgetB)
    : PPopup(model, textPool, id, TYPE_QUESTION, linkedEnum, title, message, widgetA, widgetB) {
    Show(false);
    if (model) model->RegisterPopup(this);
    options.emplace_back(0, "0", "Always ask");
    LinkOptions();
    if (linkedEnum) linkedEnum->SetEnabled(false);
}

// Adds a button without an option in the linked setting, and pressing it stores no choice. Answers
// are held by unique_ptr, so the returned pointer, and one kept in chosenAnswer, stays valid when
// the vector grows.
ParamAnswer* PQuestion::AddAnswer(const char* text, ModelAction action, int32_t value) {
    answers.push_back(std::make_unique<ParamAnswer>(model, action, text ? text : "", this, false, value));
    return answers.back().get();
}

// The button and its option share one value, which is how a value read from the setting finds its
// button again. The first such answer enables the setting, since there is then more to pick than
// "Always ask".
ParamAnswer* PQuestion::SetAnswers(const char* text, const char* optionText, ModelAction action, int32_t value) {
    answers.push_back(std::make_unique<ParamAnswer>(model, action, text ? text : "", this, true, value));
    char name[16];
    std::snprintf(name, sizeof name, "%d", value);
    options.emplace_back(value, name, optionText ? optionText : "");
    LinkOptions();
    if (linkedEnum) linkedEnum->SetEnabled(true);
    return answers.back().get();
}

ParamAnswer* PQuestion::FindAnswer(int32_t value) {
    for (auto& a : answers)
        if (a->value == value) return a.get();
    return nullptr;
}

// A value that no answer has clears the choice just as 0 does, so the question is asked again.
bool PQuestion::SelectAnswer(int32_t value, bool byUser) {
    if (value == 0 || value == kEnumUnknownValue) chosenAnswer.store(nullptr);
    else chosenAnswer.store(FindAnswer(value));
    answerChanged.store(byUser);
    return true;
}

// Closes the question in every case; 0, the unknown value and a value without an answer do nothing
// more. The HideNow inside RunAnswer then finds the popup already closed.
void PQuestion::AnswerWith(int32_t value) {
    HideNow();
    if (value == 0 || value == kEnumUnknownValue) return;
    if (ParamAnswer* answer = FindAnswer(value)) RunAnswer(answer);
}

// When the user chose value 2, the setting is set to 2 and the flag cleared. The next call then
// goes the other way and selects what the setting holds, with byUser false so that the flag stays
// clear.
void mirror_enum_value(PPopup* popup) {
    if (!popup || !popup->linkedEnum) return;
    if (!popup->answerChanged.load()) {
        popup->SelectAnswer(popup->linkedEnum->GetValue(kValueCurrent), false);
        return;
    }
    ParamAnswer* chosen = popup->chosenAnswer.load();
    popup->linkedEnum->SetValue(chosen ? chosen->value : 0);
    popup->answerChanged.store(false);
}

// ---------------------------------------------------------------- PVarnokKoekError

PVarnokKoekError::PVarnokKoekError(ParamOwner* model, char* textPool, int32_t id)
    : Param(model, textPool, id, TYPE_VARNOKKOEKERROR) {
    // A state of -1 marks an empty entry, 1 a new message and 0 one that was acknowledged.
    std::fill(std::begin(states), std::end(states), -1);
}

bool PVarnokKoekError::IsIncluded(int) { return true; }

void PVarnokKoekError::MarkListChanged() {
    MarkChangedAllScopes();
    redraw.MarkAll();
}

int PVarnokKoekError::AddMessage(const char* text) {
    int entry = -1;
    {
        std::lock_guard<std::mutex> lock(entriesMutex);
        for (int i = 0; i < kEntries && entry < 0; ++i)
            if (states[i] == -1) entry = i;
        // An acknowledged entry still counts as used. With all 64 taken, the lowest order number
        // gives way: after messages 1 to 64 in entries 0 to 63, message 65 replaces entry 0, and
        // the next one entry 1.
        if (entry < 0) entry = static_cast<int>(std::min_element(std::begin(order), std::end(order)) - order);
        texts[entry].assign(text ? text : "", text ? strnlen(text, kTextLength) : 0);
        states[entry] = 1;
        order[entry] = ++sequence;
    }
    MarkListChanged();
    return entry;
}

bool PVarnokKoekError::ClearNewFlags(int entry) {
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(entriesMutex);
        if (entry == -1) {
            for (int32_t& s : states)
                if (s > 0) {
                    s = 0;
                    any = true;
                }
        } else if (entry >= 0 && entry < kEntries && states[entry] > 0) {
            states[entry] = 0;
            any = true;
        }
    }
    if (any) MarkListChanged();
    return any;
}

std::string PVarnokKoekError::EntryText(int entry) {
    std::lock_guard<std::mutex> lock(entriesMutex);
    return entry >= 0 && entry < kEntries ? texts[entry] : std::string();
}

int32_t PVarnokKoekError::EntryState(int entry) {
    std::lock_guard<std::mutex> lock(entriesMutex);
    return entry >= 0 && entry < kEntries ? states[entry] : -1;
}

std::vector<int> PVarnokKoekError::EntriesInOrder() {
    std::lock_guard<std::mutex> lock(entriesMutex);
    std::vector<int> used;
    for (int i = 0; i < kEntries; ++i)
        if (states[i] != -1) used.push_back(i);
    // Sorting by order is needed because a reused entry breaks the match between index and age.
    std::sort(used.begin(), used.end(), [this](int a, int b) { return order[a] < order[b]; });
    return used;
}

bool PVarnokKoekError::HandleWebInput(WebClient&, const int32_t* request, int inputCount, WebUpdateState&) {
    if (!request) return false;
    bool any = false;
    for (int i = 1; i <= inputCount; ++i) {
        const int32_t word = request[i];
        // ClearNewFlags stands before the || so that it runs for each valid word, even when an
        // earlier one already cleared a flag. Words outside -1 to 63 are skipped.
        if (word == -1 || (word >= 0 && word < kEntries)) any = ClearNewFlags(word) || any;
    }
    return any;
}

// Writes all 64 entries whether or not the list changed. A text follows only a positive state, so
// a reader must look at the state word to know where the next entry begins.
void PVarnokKoekError::WriteWebUpdate(WebClient&, WebUpdateState& state, uint16_t* out, int& pos) {
    changed.Take(state.viewScope);
    std::lock_guard<std::mutex> lock(entriesMutex);
    for (int i = 0; i < kEntries; ++i) {
        out[pos++] = static_cast<uint16_t>(i);
        out[pos++] = 0;
        append_web_word32(out, pos, static_cast<uint32_t>(states[i]));
        if (states[i] > 0) append_web_text(out, pos, texts[i].c_str());
    }
}
