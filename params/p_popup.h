#pragma once
// Warnings and questions to the operator. PPopup holds a title, a message and its shown state
// (the `active` flag); a flood guard holds a popup back for 30 seconds after it was raised
// and closed too often within 17 seconds. PWarning may be silenced for good, PQuestion offers
// answer buttons (ParamAnswer) of which one can be remembered; the remembered choice lives in
// a linked enumeration that is saved like any setting. PVarnokKoekError: the list of up to 64
// internal error messages that web clients show and acknowledge.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "params/p_enum.h"
#include "params/param.h"
#include "params/param_button.h"
#include "params/param_slider.h"

class PPopup;

// One answer button of a question or warning.
class ParamAnswer : public ParamButton {
public:
    ParamAnswer(ParamOwner* model, ModelAction action, std::string text, PPopup* question, bool remember,
                int32_t value);
    void Press(int argument) override;

    PPopup* const question;
    const bool remember;
    const int32_t value;
};

class PPopup : public ParamTextfield, public Param {
public:
    using Clock = double (*)();

    PPopup(ParamOwner* model, char* textPool, int32_t id, int32_t typeCode, PEnum* linkedEnum, const char* title,
           const char* message, int32_t widgetA, int32_t widgetB);

    // ---- Param slots ----
    const char* GetLabelText(int scope, int index) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    void WriteWebSetup(uint16_t* out, int& pos) override;

    // ---- text field ----
    const char* GetFieldText(int scope) override;
    int GetMaxLen() override;
    bool SetFieldText(const char* text, bool raw) override;
    const char* GetText(int scope) override;

    // ---- popup operations ----
    virtual bool SelectAnswer(int32_t value, bool byUser);
    virtual void AnswerWith(int32_t value);

    // Raises or closes the popup (a remembered answer answers at once instead).
    void Show(bool show);
    bool IsShown() { return active.load(); }
    void SetTitle(const char* text);
    void SetMessage(const char* text);
    // Reserves room for the message (the help box grows with the longest help text).
    void ReserveMessage(int length);
    // The characters the message holds without a new allocation.
    size_t MessageCapacity();
    // The characters the title holds without a new allocation.
    size_t TitleCapacity();
    std::string Title();
    std::string Message();
    bool HasTitle();

    // The flood guard counts one event (a raise, a close, a press).
    void CountInFloodGuard(bool countAlways);
    // Hides the popup: active cleared, redrawn everywhere, queued.
    void HideNow();
    bool IsGuarded() const;

    PEnum* const linkedEnum;
    std::vector<EnumOption> options;
    std::atomic<ParamAnswer*> chosenAnswer{nullptr};
    std::atomic<bool> answerChanged{false};
    const int32_t widgetA;
    const int32_t widgetB;
    double burstStart = 0.0;
    int burstCount = 0;
    double suppressedUntil = 0.0;
    // The time source of the flood guard, in seconds (a monotonic clock unless a test sets one).
    Clock clock;

protected:
    // Links the owned options to the linked setting again.
    void LinkOptions();
    // Runs a remembered or chosen answer: selects it again and runs its action (argument 0).
    void RunAnswer(ParamAnswer* answer);

    std::mutex popupMutex;  // guards title, message, messageRoom and the flood guard
    std::string title;
    std::string message;
    bool hasTitle;
    int messageRoom = 0;
};

class PWarning : public PPopup {
public:
    PWarning(ParamOwner* model, char* textPool, int32_t id, PEnum* linkedEnum, const char* title, const char* message,
             int32_t widgetA, int32_t widgetB, bool hasChoice);
    // The plain form without texts, linked setting or choice.
    static PWarning* PWarningPlain(ParamOwner* model, char* textPool, int32_t id);

    bool IsIncluded(int scope) override;
    bool SelectAnswer(int32_t value, bool byUser) override;
    void AnswerWith(int32_t value) override;
    // Flips the warning's check box in the window.
    void ToggleExpanded();

    const bool hasChoice;
    ParamAnswer closeAnswer;
    std::atomic<bool> expanded{false};
};

class PQuestion : public PPopup {
public:
    PQuestion(ParamOwner* model, char* textPool, int32_t id, PEnum* linkedEnum, const char* title, const char* message,
              int32_t widgetA, int32_t widgetB);

    bool SelectAnswer(int32_t value, bool byUser) override;
    void AnswerWith(int32_t value) override;

    // An answer that is never remembered.
    ParamAnswer* AddAnswer(const char* text, ModelAction action, int32_t value);
    // A rememberable answer and its option in the linked setting.
    ParamAnswer* SetAnswers(const char* text, const char* optionText, ModelAction action, int32_t value);
    ParamAnswer* FindAnswer(int32_t value);

    std::vector<std::unique_ptr<ParamAnswer>> answers;
};

// Copies the remembered choice between a popup and its linked setting: a choice made by the
// user goes into the setting; otherwise the setting's value (from a settings file) selects
// the popup's answer.
void mirror_enum_value(PPopup* popup);

class PVarnokKoekError : public Param {
public:
    static constexpr int kEntries = 64;
    static constexpr int kTextLength = 256;

    PVarnokKoekError(ParamOwner* model, char* textPool, int32_t id);

    bool HandleWebInput(WebClient& client, const int32_t* request, int inputCount, WebUpdateState& state) override;
    void WriteWebUpdate(WebClient& client, WebUpdateState& state, uint16_t* out, int& pos) override;
    bool IsIncluded(int scope) override;

    // Adds a message: the first empty entry takes it, or, when all are used, the oldest
    // entry. Its state becomes its sequence number (positive: new). Returns the entry.
    int AddMessage(const char* text);
    // Clears the new flag of an entry (0..63) or of every entry (-1); true when one was set.
    bool ClearNewFlags(int entry);
    std::string EntryText(int entry);
    int32_t EntryState(int entry);
    // Entries holding a message, oldest first.
    std::vector<int> EntriesInOrder();

private:
    void MarkListChanged();

    std::mutex entriesMutex;  // guards texts, states, order, sequence
    std::string texts[kEntries];
    int32_t states[kEntries];
    uint64_t order[kEntries] = {};
    uint64_t sequence = 0;
};
