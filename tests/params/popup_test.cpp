// Popups: the flood guard, remembered answers of questions and warnings, the help box and the
// list of error messages.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "params/p_enum.h"
#include "params/p_popup.h"
#include "settings/declarations/help_texts.h"
#include "params/param_ids.h"

using namespace numtest;

namespace {

// Time shared by all tests of this file. It keeps its value from one test to the next, so a test
// that depends on time sets it back to 1000 first.
double g_now = 1000.0;
double fake_clock() { return g_now; }

// No options are passed here. The popup linked to the choice supplies them: the tests below find
// two once a question has a rememberable answer, or once a warning is built with choice set.
PEnum* make_choice(Model& model, int32_t id) {
    return declare<PEnum>(model, pool(model), id, TYPE_ENUM, nullptr, false, 0, 1, 0, key_of(), names_of("Popups"),
                          names_of("Choice"), labels("Choice|%s"), false);
}

// The clock is replaced right after the declaration, so later raises and closes read g_now. A
// linked choice has to be declared before the warning, as its pointer is passed in. A null title
// gives the untitled kind of warning.
PWarning* make_warning(Model& model, int32_t id, const char* title, PEnum* linked = nullptr, bool choice = false) {
    auto* w = declare<PWarning>(model, pool(model), id, linked, title, "Something happened", 0, 0, choice);
    w->clock = fake_clock;
    return w;
}

// One row of a timeline; shownAfter is what IsShown must return right after the step.
struct GuardStep {
    double at;       // seconds after the start
    bool show;       // raise or close
    bool shownAfter;
};

TEST(PopupFloodGuardTest, RaisedAndClosedTooOftenIsHeldBackForThirtySeconds) {
    // Every raise and every close while a burst runs counts; the fifth count within 17
    // seconds holds the popup back until 30 seconds after the burst began.
    const GuardStep steps[] = {
        {0, true, true},   {0.5, false, false}, {1, true, true},   {1.5, false, false},
        {2, true, false},  {10, true, false},   {20, true, false}, {29.9, true, false},
        {30, true, true},
    };
    g_now = 1000.0;
    Model model;
    PWarning* w = make_warning(model, 500, "Overload");
    for (const GuardStep& s : steps) {
        g_now = 1000.0 + s.at;
        // Raising goes through the model by identifier, closing goes straight to the popup; the
        // guard counts both.
        if (s.show) model.ShowPopup(500, true);
        else w->Show(false);
        EXPECT_EQ(w->IsShown(), s.shownAfter) << "at " << s.at;
    }
}

// Ten raises and ten closes at steps of 0.1 seconds make twenty counts in about one second, far
// beyond the five that hold back a titled warning. Repeated raises must not add entries either:
// both lists of the model still have one at the end.
TEST(PopupFloodGuardTest, HelpBoxAndUntitledWarningsAreNeverHeldBack) {
    g_now = 1000.0;
    Model model;
    PWarning* help = make_warning(model, ID_KzHelpBox, "Help");
    PWarning* mini = make_warning(model, 501, nullptr);
    EXPECT_EQ(mini->typeCode, TYPE_WARNINGMINI);
    EXPECT_EQ(help->typeCode, TYPE_WARNING);
    for (int i = 0; i < 10; ++i) {
        g_now += 0.1;
        help->Show(true);
        mini->Show(true);
        EXPECT_TRUE(help->IsShown());
        EXPECT_TRUE(mini->IsShown());
        help->Show(false);
        mini->Show(false);
    }
    EXPECT_EQ(model.Popups().size(), 1u);
    EXPECT_EQ(model.WarningEntries().size(), 1u);
}

// The second text given to SetAnswers is what makes an answer rememberable. It adds an option to
// the linked choice, while the null given for "No" adds none, which leaves two options: ask again,
// stored as 0, and "Always restart", stored as the answer's value 7.
TEST(QuestionTest, RememberedAnswerRunsInsteadOfAsking) {
    g_now = 1000.0;
    Model model;
    PEnum* choice = make_choice(model, 502);
    auto* q = declare<PQuestion>(model, pool(model), 503, choice, "Restart?", "Restart the stream?", 0, 0);
    q->clock = fake_clock;
    EXPECT_FALSE(choice->active.load());  // nothing to remember yet
    q->SetAnswers("Yes", "Always restart", &Model::SignalChange, 7);
    q->AddAnswer("No", nullptr, 8);
    EXPECT_TRUE(choice->active.load());
    EXPECT_EQ(choice->OptionCount(), 2);

    // A settings file holds the remembered answer "7".
    choice->SetFromSettingText(0, "7");
    // mirror_enum_value works in both directions. Here it brings the stored choice to the question
    // before the raise; after the user's answer further down it brings the answer to the choice,
    // and answerChanged is clear afterwards.
    mirror_enum_value(q);
    // Counts are compared with this start value. The remembered answer adds one signal and the
    // pressed answer a second one, so showing the question in between must add none.
    const uint64_t before = model.ChangeSignalCount();
    model.ShowPopup(503, true);
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(model.ChangeSignalCount(), before + 1);
    EXPECT_EQ(choice->value.load(), 7);  // the action's settings pass mirrored the choice

    // "Always ask" makes it show again.
    choice->SetFromSettingText(0, "0");
    // The model's own settings pass takes the place of the direct mirror call here, so this also
    // covers the path by which a changed setting reaches the question.
    model.UpdateParSet();
    model.ShowPopup(503, true);
    EXPECT_TRUE(q->IsShown());

    // The user answers with the rememberable answer: the choice reaches the setting.
    q->FindAnswer(7)->Press(0);
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(model.ChangeSignalCount(), before + 2);
    mirror_enum_value(q);
    EXPECT_EQ(choice->value.load(), 7);
    EXPECT_EQ(choice->GetSettingValueText(0), "7");
    EXPECT_FALSE(q->answerChanged.load());
}

// The value 9 belongs to no answer, so the question closes and the signal count stays 0. The same
// call with 3 finds "Go" and runs its action once. A closed question can be shown again, which the
// second half relies on.
TEST(QuestionTest, AnswerWithAValueNoAnswerHasOnlyHides) {
    g_now = 1000.0;
    Model model;
    auto* q = declare<PQuestion>(model, pool(model), 504, nullptr, "Q", "Message", 0, 0);
    q->clock = fake_clock;
    q->AddAnswer("Go", &Model::SignalChange, 3);
    q->Show(true);
    ASSERT_TRUE(q->IsShown());
    q->AnswerWith(9);
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(model.ChangeSignalCount(), 0u);
    q->Show(true);
    q->AnswerWith(3);
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(model.ChangeSignalCount(), 1u);
}

// The choice gets its two options as soon as the warning is built, without any call to add
// answers.
TEST(WarningTest, DontWarnAgainFromTheSettingsFileClosesItWhenRaised) {
    g_now = 1000.0;
    Model model;
    PEnum* choice = make_choice(model, 505);
    PWarning* w = make_warning(model, 506, "Clipping", choice, true);
    ASSERT_EQ(choice->OptionCount(), 2);
    EXPECT_TRUE(choice->active.load());
    choice->SetFromSettingText(0, "1");
    // The text in the settings file and the value in memory differ here: "1" becomes 4, whereas
    // the question's "7" stays 7. Compare texts with texts and values with values.
    EXPECT_EQ(choice->value.load(), 4);
    mirror_enum_value(w);
    model.ShowPopup(506, true);
    EXPECT_FALSE(w->IsShown());
    choice->SetFromSettingText(0, "0");
    mirror_enum_value(w);
    model.ShowPopup(506, true);
    EXPECT_TRUE(w->IsShown());
}

// The box is found by its identifier and starts with an empty title. The title comes from the part
// of the parameter's label before the bar, so "Bypass|%d" gives "Bypass", and the message from the
// help text of the same identifier. Typed text is refused.
TEST(HelpBoxTest, ShowHelpFillsAndShowsTheHelpBox) {
    Model model;
    PWarning* box = make_warning(model, ID_KzHelpBox, "");
    PInt* p = make_int(model, PARAM_Bypass, 0, 1, 0, "Bypass|%d");
    EXPECT_TRUE(p->OnHelpRequested());
    EXPECT_TRUE(box->IsShown());
    EXPECT_EQ(box->Title(), "Bypass");
    EXPECT_EQ(box->Message(), help_text(PARAM_Bypass));
    EXPECT_STREQ(box->GetLabelText(0, 0), "Bypass");
    EXPECT_FALSE(box->SetFieldText("typed", false));
}

// The list holds 64 messages and drops the oldest first: of "error 0" to "error 69" the first six
// go, so place k holds error k + 6, from 6 up to 69. EntriesInOrder returns entry indexes from
// oldest to newest, not texts.
TEST(ErrorListTest, KeepsOrderAndBound) {
    Model model;
    auto* list = declare<PVarnokKoekError>(model, pool(model), 507);
    for (int i = 0; i < 70; ++i) list->AddMessage(("error " + std::to_string(i)).c_str());
    const std::vector<int> order = list->EntriesInOrder();
    ASSERT_EQ(order.size(), 64u);
    for (size_t k = 0; k < order.size(); ++k) EXPECT_EQ(list->EntryText(order[k]), "error " + std::to_string(k + 6));

    // A message is cut as well, here from 300 characters to 256.
    const std::string longText(300, 'e');
    const int entry = list->AddMessage(longText.c_str());
    EXPECT_EQ(list->EntryText(entry).size(), 256u);
}

// The single input value is an entry index, or -1 for all entries. An index beyond the 64 entries
// is refused. An entry's state is above 0 while it is new, 0 once acknowledged and -1 while it is
// empty; acknowledging everything must not turn empty entries into acknowledged ones.
TEST(ErrorListTest, WebAcknowledgesEntriesOrAll) {
    Model model;
    auto* list = declare<PVarnokKoekError>(model, pool(model), 508);
    list->AddMessage("first");
    list->AddMessage("second");
    list->AddMessage("third");
    WebClient client{3, nullptr};
    WebUpdateState state;
    auto beyond = request(508, {70});
    EXPECT_FALSE(list->HandleWebInput(client, beyond.data(), 1, state));
    auto one = request(508, {1});
    EXPECT_TRUE(list->HandleWebInput(client, one.data(), 1, state));
    EXPECT_EQ(list->EntryState(1), 0);
    EXPECT_GT(list->EntryState(0), 0);
    EXPECT_EQ(list->EntryState(3), -1);
    auto all = request(508, {-1});
    EXPECT_TRUE(list->HandleWebInput(client, all.data(), 1, state));
    EXPECT_EQ(list->EntryState(0), 0);
    EXPECT_EQ(list->EntryState(2), 0);
    EXPECT_EQ(list->EntryState(3), -1);  // empty entries stay empty
    // Nothing is new any more, so a second clearing of all entries reports false.
    EXPECT_FALSE(list->ClearNewFlags(-1));

    list->AddMessage("fourth");
    uint16_t out[2048] = {};
    int pos = 0;
    WebUpdateState update;
    update.viewScope = 3;
    list->WriteWebUpdate(client, update, out, pos);
    // 64 records of index, 0, state (two words); the new entry 3 carries its text.
    EXPECT_EQ(pos, 64 * 4 + 1 + 3);
    // Entries 0 to 2 were acknowledged and send bare records of four words, so the record of entry
    // 3 starts at word 12. Its state is at word 14, and its text follows at word 16 as a length of
    // 6 and then three words of two characters each.
    EXPECT_EQ(out[3 * 4], 3);
    EXPECT_EQ(out[3 * 4 + 2], 1);
    EXPECT_EQ(out[3 * 4 + 4], 6);  // "fourth"
}

}  // namespace
