// Warnings in the frame, driven through PPopup::Show, SetTitle, SetMessage and the model's
// periodic update: the popups join their host in the order they appear and leave it when hidden,
// a shown popup closes what floats in the overlay layer (an open drop-down), showing twice makes
// one box, Escape and the close icon (with the grab) hide the parameter, an empty message keeps
// title and close icon, the silence switch stores 4 and 0, the answer buttons run their answer
// once, the width follows the panel style and the host counts its popups; the questions that stay
// above popup pages take the second host; the mini-warning bars: the plain bar, the new-version
// bar with its opener and close icon, the inactive look and the empty message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/drop_down.h"
#include "gui/controls/option_list.h"
#include "gui/controls/param_switch.h"
#include "gui/pages/frame/warning_host.h"
#include "gui/pages/frame_rig.h"
#include "gui/pages/widget_factory.h"
#include "gui/pages/warning.h"
#include "gui/pages/widget_options.h"
#include "gui/widgets/colour_style.h"
#include "gui/widgets/gui_metrics.h"
#include "params/p_enum.h"
#include "settings/configuration_actions.h"

using namespace frametest;

namespace {

// A box in the overlay layer that records the Escape it is sent (as an open list would close).
struct EscapeRecorder : Box {
    EscapeRecorder() { SetMessageHandler(MSG_ESCAPE, &handler); }
    bool OnEscape(WidgetWindow*) {
        ++escapes;
        return true;
    }
    ControlFunctionW<EscapeRecorder> handler{this, &EscapeRecorder::OnEscape};
    int escapes = 0;
};

// A box that keeps the pointer grab once it has it.
struct GrabKeeper : Box {
    bool YieldPointerGrab(Box*) override { return false; }
};

// The popups and bars are the widget factory's.
template <class P>
KZ_Popup<P>* popup_of(Interface* ui, P* param) {
    for (Box* b : ui->Factory().Owned())
        if (auto* w = dynamic_cast<KZ_Popup<P>*>(b); w && w->Popup() == param) return w;
    return nullptr;
}

WarningBar* bar_of(Interface* ui, PWarning* param) {
    for (Box* b : ui->Factory().Owned())
        if (auto* w = dynamic_cast<WarningBar*>(b); w && w->Warning() == param) return w;
    return nullptr;
}

// A flood-guard clock on which every reading is far from the last: no burst ever builds up, so
// a test may raise and close a popup as often as it needs.
double far_apart() {
    static double now = 0.0;
    return now += 100.0;
}

PEnum* declare_choice(Model& model, int32_t id) {
    return numtest::declare<PEnum>(model, numtest::pool(model), id, TYPE_ENUM, nullptr, false, 0, 1, 0,
                                   numtest::key_of(), numtest::names_of("Popups"), numtest::names_of("Choice"),
                                   numtest::labels("Choice|%s"), false);
}

std::string text_of(const TextBox& t) { return controltest::utf8_of(t.codepoints); }

std::vector<std::string> opened;
bool record_opening(const std::string& address) {
    opened.push_back(address);
    return true;
}

TEST_F(FrameRig, PopupsJoinTheirHostInTheOrderTheyAppearAndLeaveIt) {
    PWarning* first = DeclareWarning(900, "Input clips", "The input is too loud");
    PWarning* second = DeclareWarning(901, "Output clips", "The output is too loud");
    Interface* ui = Build(frame_options(1, 0, 1));
    EscapeRecorder list;
    ui->overlayLayer.AddChild(&list);
    Open();
    Warning* a = static_cast<Warning*>(popup_of(ui, first));
    Warning* b = static_cast<Warning*>(popup_of(ui, second));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ui->warningHost.registeredPopups, 2);
    EXPECT_GE(ui->warningHost.column->children.capacity(), 2u);

    // None shown: both hosts are hidden and take no room.
    for (WarningHost* host : {&ui->warningHost, &ui->secondWarningHost}) {
        EXPECT_TRUE(host->hidden);
        EXPECT_EQ(host->minSize, (Point{0, 0}));
        EXPECT_TRUE(host->column->children.empty());
    }

    first->Show(true);
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(ui->warningHost.column->children, std::vector<Box*>{a});
    EXPECT_FALSE(ui->warningHost.hidden);
    EXPECT_FALSE(a->effectivelyHidden);
    EXPECT_EQ(list.escapes, 1);  // what floated in the overlay layer closes

    const auto* storage = ui->warningHost.column->children.data();
    second->Show(true);
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(ui->warningHost.column->children, (std::vector<Box*>{a, b}));
    EXPECT_EQ(ui->warningHost.column->children.data(), storage);  // the list was not reallocated
    EXPECT_GE(b->outerRect.top, a->outerRect.bottom);  // below the first
    EXPECT_EQ(list.escapes, 2);

    const int64_t before = b->outerRect.top;
    first->Show(false);
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(ui->warningHost.column->children, std::vector<Box*>{b});
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_LT(b->outerRect.top, before);  // moved up, alone at the top of the column
    EXPECT_EQ(list.escapes, 2);

    second->Show(false);
    model.PeriodicUpdate();
    Paint();
    EXPECT_TRUE(ui->warningHost.hidden);
    EXPECT_TRUE(ui->warningHost.column->children.empty());
    ui->overlayLayer.RemoveChild(&list);
}

TEST_F(FrameRig, TheCloseAndCrossQuestionsTakeTheSecondHost) {
    struct Case {
        int32_t id;
        bool second;
    } cases[] = {{PARAM_WARNING_CLOSE, true}, {PARAM_WARNING_CROSS, true}, {902, false}};
    std::vector<PQuestion*> questions;
    for (const Case& c : cases)
        questions.push_back(numtest::declare<PQuestion>(model, numtest::pool(model), c.id, nullptr, "Quit?",
                                                        "Really quit?", 0, 0));
    Interface* ui = Build(frame_options(1, 0, 1));
    for (size_t i = 0; i < questions.size(); ++i) {
        auto* q = static_cast<Question*>(popup_of(ui, questions[i]));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->host, cases[i].second ? &ui->secondWarningHost : &ui->warningHost) << cases[i].id;
    }
    EXPECT_EQ(ui->secondWarningHost.registeredPopups, 2);
    EXPECT_EQ(ui->warningHost.registeredPopups, 1);
    questions[0]->Show(true);
    model.PeriodicUpdate();
    EXPECT_EQ(ui->secondWarningHost.column->children.size(), 1u);
    EXPECT_TRUE(ui->warningHost.column->children.empty());
}

TEST_F(FrameRig, TheFiltersChooseWhichPopupsAreMade) {
    PWarning* kept = DeclareWarning(903, "Kept", "m");
    PWarning* left = DeclareWarning(904, "Left out", "m");
    FrameOptions o = frame_options(1, 0, 1);
    o.firstFilterMode = 0;  // leaves the listed ones out
    o.firstFilterIds = {904};
    Interface* ui = Build(o);
    EXPECT_NE(popup_of(ui, kept), nullptr);
    EXPECT_EQ(popup_of(ui, left), nullptr);
    o.firstFilterMode = 1;  // builds only the listed ones
    ui = Build(o);
    EXPECT_EQ(popup_of(ui, kept), nullptr);
    EXPECT_NE(popup_of(ui, left), nullptr);
}

TEST_F(FrameRig, MiniWarningBarsSitUnderTheTopBarWhileShown) {
    PWarning* plain = DeclareWarning(905, nullptr, "The licence runs out soon");
    PWarning* update = DeclareWarning(ID_WARNMINI_NEWVERSION, nullptr, "A new version is available");
    PBool* notify = DeclareBool(PARAM_SHOW_NEWVERSION, true, "Display update notification|%s");
    Interface* ui = Build(frame_options(1, 0, 1));
    WarningBar* p = bar_of(ui, plain);
    WarningBar* u = bar_of(ui, update);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(p->parent, &ui->mainColumn);
    EXPECT_EQ(u->parent, &ui->mainColumn);
    EXPECT_LT(std::find(ui->mainColumn.children.begin(), ui->mainColumn.children.end(), p),
              std::find(ui->mainColumn.children.begin(), ui->mainColumn.children.end(), ui->pageSplit));
    Open();
    EXPECT_TRUE(p->hidden);
    EXPECT_TRUE(u->hidden);

    plain->Show(true);
    update->Show(true);
    model.PeriodicUpdate();
    Paint();
    ASSERT_FALSE(p->hidden);
    ASSERT_FALSE(u->hidden);
    EXPECT_EQ(controltest::utf8_of(p->message.codepoints), "The licence runs out soon");

    // The plain bar: no close icon, no click, the arrow.
    EXPECT_EQ(p->closeIcon.parent, nullptr);
    EXPECT_EQ(p->GetCursorShape(), 0);
    opened.clear();
    const UrlOpener before = set_url_opener(&record_opening);
    EXPECT_FALSE(PressAt(centre(p->message)));
    EXPECT_TRUE(opened.empty());

    // The new-version bar: a click opens the home page and leaves the bar shown.
    EXPECT_EQ(u->closeIcon.parent, u);
    EXPECT_EQ(u->GetCursorShape(), 2);
    EXPECT_EQ(u->closeIcon.GetCursorShape(), 2);
    EXPECT_TRUE(PressAt(centre(u->message)));
    EXPECT_EQ(opened, std::vector<std::string>{home_page_address()});
    model.PeriodicUpdate();
    EXPECT_FALSE(u->hidden);

    // Its close icon switches the notification off (a user change, saved) and hides the bar.
    model.PeriodicUpdate();
    ASSERT_FALSE(model.IsSettingsChanged());
    EXPECT_TRUE(PressAt(centre(u->closeIcon)));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(notify->value.load());
    EXPECT_TRUE(model.IsSettingsChanged());
    EXPECT_FALSE(update->IsShown());
    model.PeriodicUpdate();
    Paint();
    EXPECT_TRUE(u->hidden);
    EXPECT_FALSE(p->hidden);
    set_url_opener(before);
}

TEST_F(FrameRig, ABarDrawsInactiveWhileDisabledAndHidesWithAnEmptyMessage) {
    PWarning* plain = DeclareWarning(906, nullptr, "Low battery");
    PWarning* update = DeclareWarning(ID_WARNMINI_NEWVERSION, nullptr, "A new version is available");
    Interface* ui = Build(frame_options(0, 0, 1));
    WarningBar* p = bar_of(ui, plain);
    WarningBar* u = bar_of(ui, update);
    plain->Show(true);
    update->Show(true);
    model.PeriodicUpdate();
    Open();
    EXPECT_EQ(p->stateBits & STATE_INACTIVE, 0u);
    plain->RefreshShown(false);  // the user lost the right to it
    model.PeriodicUpdate();
    EXPECT_NE(p->stateBits & STATE_INACTIVE, 0u);
    plain->RefreshShown(true);
    model.PeriodicUpdate();
    EXPECT_EQ(p->stateBits & STATE_INACTIVE, 0u);

    for (PWarning* w : {plain, update}) w->SetMessage("");
    model.PeriodicUpdate();
    Paint();
    EXPECT_TRUE(p->message.hidden);
    EXPECT_TRUE(p->hidden);  // nothing left to show
    EXPECT_TRUE(u->message.hidden);
    EXPECT_FALSE(u->hidden);  // the close icon still shows
    plain->SetMessage("Back again");
    model.PeriodicUpdate();
    Paint();
    EXPECT_FALSE(p->hidden);
}

TEST(HomePage, OpensThroughTheOpenerWithoutAShell) {
    opened.clear();
    const UrlOpener before = set_url_opener(&record_opening);
    EXPECT_TRUE(gui_open_home_page());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    set_url_opener(before);
}

// A warning popup's parts: the header row (title, close icon) over the body (message scroller,
// silence switch, "Close"), in the panel of a popup page three times its style's minimum wide.
TEST_F(FrameRig, AWarningIsAHeaderRowOverTheMessageAndItsButtons) {
    PEnum* choice = declare_choice(model, 910);
    PWarning* silenceable =
        numtest::declare<PWarning>(model, numtest::pool(model), 911, choice, "Clipping", "Input clips", 0, 0, true);
    PWarning* plain = DeclareWarning(912, "Overload", "The output is overloaded");
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Warning*>(popup_of(ui, silenceable));
    auto* b = static_cast<Warning*>(popup_of(ui, plain));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    EXPECT_EQ(a->children, (std::vector<Box*>{&a->headerRow, &a->body}));
    EXPECT_EQ(a->headerRow.children, (std::vector<Box*>{&a->title, &a->closeIcon}));
    ASSERT_NE(a->silenceSwitch, nullptr);
    EXPECT_EQ(a->body.children, (std::vector<Box*>{&a->messageScroller, a->silenceSwitch, &a->closeButton}));
    EXPECT_EQ(a->silenceSwitch->stretch[0], 4);
    EXPECT_EQ(a->silenceSwitch->stretch[1], 3);
    EXPECT_EQ(b->silenceSwitch, nullptr);  // cannot be silenced: no check box
    EXPECT_EQ(b->body.children, (std::vector<Box*>{&b->messageScroller, &b->closeButton}));
    EXPECT_EQ(b->closeButton.action, &plain->closeAnswer);
    ASSERT_NE(b->closeButton.caption, nullptr);
    EXPECT_EQ(text_of(*b->closeButton.caption), "Close");
    EXPECT_EQ(a->messageScroller.content, &a->message);
    EXPECT_EQ(text_of(b->title), "Overload");
    EXPECT_EQ(text_of(b->message), "The output is overloaded");
    // Short texts: the title keeps the 15 characters its storage holds, the message half again.
    EXPECT_EQ(a->title.reservedChars, 15);
    EXPECT_EQ(a->message.reservedChars, 23);
    EXPECT_EQ(a->closeIcon.GetCursorShape(), CURSOR_HAND);

    // The width: three times the panel style's minimum, following the style.
    EXPECT_EQ(a->sizeStyle, &metrics.popupPanel);
    EXPECT_EQ(a->fixedSize.x, 3 * metrics.popupPanel.minWidth);
    EXPECT_EQ(a->fixedSize.y, NO_POINT_VALUE);
    metrics.popupPanel.SetMinSize(150, metrics.popupPanel.minHeight);
    EXPECT_EQ(a->fixedSize.x, 450);
    EXPECT_EQ(b->fixedSize.x, 450);
    silenceable->clock = far_apart;
    silenceable->Show(true);
    model.PeriodicUpdate();
    Open();
    EXPECT_EQ(a->preferredSize.x, 450);
}

// Showing a shown popup again adds no second box; a popup that appears closes an open
// drop-down, whose list floats in the overlay layer.
TEST_F(FrameRig, AShownPopupClosesAnOpenDropDownAndShowingTwiceMakesOneBox) {
    PWarning* w = DeclareWarning(913, "Input clips", "The input is too loud");
    w->clock = far_apart;
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Warning*>(popup_of(ui, w));
    ASSERT_NE(a, nullptr);
    WidgetPlacement placement;
    placement.popupHost = &ui->overlayLayer;
    DropDownBase<SimpleOption, int> dropDown(&ui->sources, placement, 1, false);
    OptionList list(&ui->sources, true, 0);
    TextBox label(&ui->sources, 2, make_codepoints("Choose"), TEXT_FIXED, false, 0, -1);
    dropDown.AddChild(&label);
    for (int i = 0; i < 3; ++i) list.AddOption(make_codepoints(("Option " + std::to_string(i)).c_str()), i);
    dropDown.AttachList(&list);
    ui->mainColumn.AddChild(&dropDown);
    Open();
    dropDown.SetOpen(true);
    Paint();
    ASSERT_TRUE(dropDown.IsOpen());

    w->Show(true);
    model.PeriodicUpdate();
    Paint();
    EXPECT_FALSE(dropDown.IsOpen());
    EXPECT_EQ(ui->warningHost.column->children, std::vector<Box*>{a});

    dropDown.SetOpen(true);
    Paint();
    ASSERT_TRUE(dropDown.IsOpen());
    w->Show(true);
    model.PeriodicUpdate();
    a->SetHiddenByModel(false);
    a->UpdateHiddenState(true);
    Paint();
    EXPECT_EQ(ui->warningHost.column->children, std::vector<Box*>{a});
    EXPECT_TRUE(dropDown.IsOpen());  // nothing appeared: the list stays open

    w->Show(false);
    model.PeriodicUpdate();
    EXPECT_TRUE(ui->warningHost.column->children.empty());
    dropDown.SetOpen(false);
    ui->mainColumn.RemoveChild(&dropDown);
}

// Escape on the popup hides its parameter as the close icon does; the icon acts only when it
// gets the pointer grab.
TEST_F(FrameRig, EscapeAndTheCloseIconHideThePopupsParameter) {
    PWarning* w = DeclareWarning(914, "Input clips", "The input is too loud");
    w->clock = far_apart;
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Warning*>(popup_of(ui, w));
    ASSERT_NE(a, nullptr);
    w->Show(true);
    model.PeriodicUpdate();
    Open();
    ASSERT_EQ(a->parent, ui->warningHost.column);

    EXPECT_TRUE(a->DispatchMessage(MSG_ESCAPE, &window));
    EXPECT_FALSE(w->IsShown());
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(a->parent, nullptr);

    w->Show(true);
    model.PeriodicUpdate();
    Paint();
    ASSERT_FALSE(a->closeIcon.effectivelyHidden);
    // The pointer over the title: a press that reaches the icon cannot take the grab.
    window.pointerPosition = centre(a->title);
    window.DispatchMessage(MSG_POINTER_MOVE);
    EXPECT_FALSE(a->closeIcon.DispatchMessage(MSG_LEFT_DOWN, &window));
    EXPECT_TRUE(w->IsShown());
    // Another box keeps the grab (as a dragged slider does): the press on the icon does nothing.
    GrabKeeper keeper;
    ui->mainColumn.AddChild(&keeper);
    ASSERT_TRUE(window.GrabPointer(&keeper));
    PressAt(centre(a->closeIcon));
    EXPECT_TRUE(w->IsShown());
    window.ReleasePointerGrab();
    ui->mainColumn.RemoveChild(&keeper);

    EXPECT_TRUE(PressAt(centre(a->closeIcon)));
    EXPECT_FALSE(w->IsShown());
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(a->parent, nullptr);
    EXPECT_TRUE(ui->warningHost.hidden);
}

// SetTitle and SetMessage change a shown popup; an empty message hides the text and leaves the
// title and the close icon.
TEST_F(FrameRig, AnEmptyMessageKeepsTheTitleAndTheCloseIcon) {
    PWarning* w = DeclareWarning(915, "Input clips", "The input is too loud");
    w->clock = far_apart;
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Warning*>(popup_of(ui, w));
    ASSERT_NE(a, nullptr);
    w->Show(true);
    model.PeriodicUpdate();
    Open();
    w->SetTitle("Input overload");
    w->SetMessage("");
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(text_of(a->title), "Input overload");
    EXPECT_TRUE(a->message.hidden);
    EXPECT_FALSE(a->effectivelyHidden);
    EXPECT_FALSE(a->title.effectivelyHidden);
    EXPECT_FALSE(a->closeIcon.effectivelyHidden);
    EXPECT_FALSE(a->closeButton.effectivelyHidden);

    w->SetMessage("The input clips again");
    model.PeriodicUpdate();
    Paint();
    EXPECT_FALSE(a->message.effectivelyHidden);
    EXPECT_EQ(text_of(a->message), "The input clips again");
    EXPECT_GE(a->closeButton.outerRect.top, a->message.outerRect.bottom);
}

// The check box of a warning that can be silenced stores "Don't warn me again" (4) and
// "Warn me" (0) in its linked setting; silenced, the warning answers itself when raised.
TEST_F(FrameRig, TheSilenceSwitchStoresFourAndZero) {
    PEnum* choice = declare_choice(model, 916);
    PWarning* w =
        numtest::declare<PWarning>(model, numtest::pool(model), 917, choice, "Clipping", "Input clips", 0, 0, true);
    w->clock = far_apart;
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Warning*>(popup_of(ui, w));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->silenceSwitch, nullptr);
    w->Show(true);
    model.PeriodicUpdate();
    Open();
    ASSERT_FALSE(a->silenceSwitch->effectivelyHidden);
    EXPECT_EQ(a->silenceSwitch->toggle.shownIndex, 0);

    for (int32_t expected : {4, 0, 4}) {
        SCOPED_TRACE(expected);
        EXPECT_TRUE(PressAt(centre(*a->silenceSwitch)));
        model.MirrorPopupChoices();
        EXPECT_EQ(choice->value.load(), expected);
        model.PeriodicUpdate();
        Paint();
        EXPECT_EQ(a->silenceSwitch->toggle.shownIndex, expected == 4 ? 1 : 0);
        EXPECT_TRUE(w->IsShown());  // the box itself closes nothing
    }

    EXPECT_TRUE(PressAt(centre(a->closeButton)));
    EXPECT_FALSE(w->IsShown());
    model.PeriodicUpdate();
    EXPECT_EQ(a->parent, nullptr);
    w->Show(true);  // silenced: it answers itself
    EXPECT_FALSE(w->IsShown());
    model.PeriodicUpdate();
    EXPECT_EQ(a->parent, nullptr);
}

// An answer button hides the question, stores the remembered choice and runs its callback once;
// a question without answers is its title, close icon and message alone.
TEST_F(FrameRig, AnAnswerHidesTheQuestionStoresItsChoiceAndRunsOnce) {
    PEnum* choice = declare_choice(model, 918);
    auto* q = numtest::declare<PQuestion>(model, numtest::pool(model), 919, choice, "Restart?",
                                          "The new rate needs a restart", 0, 0);
    q->SetAnswers("Restart", "Always restart", &Model::SignalChange, 7);
    q->AddAnswer("Later", nullptr, 8);
    q->clock = far_apart;
    auto* bare = numtest::declare<PQuestion>(model, numtest::pool(model), 920, nullptr, "Note", "Nothing to answer",
                                             0, 0);
    Interface* ui = Build(frame_options(1, 0, 1));
    auto* a = static_cast<Question*>(popup_of(ui, q));
    auto* b = static_cast<Question*>(popup_of(ui, bare));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->answerButtons.size(), 2u);
    EXPECT_EQ(a->body.children, (std::vector<Box*>{&a->messageScroller, a->answerButtons[0], a->answerButtons[1]}));
    EXPECT_EQ(text_of(*a->answerButtons[0]->caption), "Restart");
    EXPECT_EQ(text_of(*a->answerButtons[1]->caption), "Later");
    EXPECT_TRUE(b->answerButtons.empty());
    EXPECT_EQ(b->body.children, std::vector<Box*>{&b->messageScroller});
    EXPECT_EQ(b->headerRow.children, (std::vector<Box*>{&b->title, &b->closeIcon}));

    q->Show(true);
    bare->Show(true);
    model.PeriodicUpdate();
    Open();
    EXPECT_EQ(ui->warningHost.column->children, (std::vector<Box*>{a, b}));
    EXPECT_FALSE(b->message.effectivelyHidden);
    const uint64_t before = model.ChangeSignalCount();
    EXPECT_TRUE(PressAt(centre(*a->answerButtons[0])));
    EXPECT_FALSE(q->IsShown());
    EXPECT_EQ(model.ChangeSignalCount(), before + 1);
    EXPECT_EQ(q->chosenAnswer.load(), q->FindAnswer(7));
    model.MirrorPopupChoices();
    EXPECT_EQ(choice->value.load(), 7);
    model.PeriodicUpdate();
    Paint();
    EXPECT_EQ(ui->warningHost.column->children, std::vector<Box*>{b});
    EXPECT_EQ(model.ChangeSignalCount(), before + 1);
}

// Every popup made for a host counts there, and its destruction takes the count back, shown or
// not.
TEST_F(FrameRig, TheHostsCountReturnsToZeroAfterThePopupsGo) {
    Interface* ui = Build(frame_options(1, 0, 1));
    PWarning* w = DeclareWarning(921, "Input clips", "The input is too loud");
    auto* q = numtest::declare<PQuestion>(model, numtest::pool(model), 922, nullptr, "Quit?", "Really quit?", 0, 0);
    WarningHost host(&ui->sources, &ui->overlayLayer);
    {
        Warning warning(&ui->sources, w, &host);
        EXPECT_EQ(host.registeredPopups, 1);
        {
            Question question(&ui->sources, q, &host);
            EXPECT_EQ(host.registeredPopups, 2);
            EXPECT_GE(host.column->children.capacity(), 2u);
            q->Show(true);
            w->Show(true);
            model.PeriodicUpdate();
            EXPECT_EQ(host.column->children, (std::vector<Box*>{&question, &warning}));
        }
        EXPECT_EQ(host.registeredPopups, 1);
        EXPECT_EQ(host.column->children, std::vector<Box*>{&warning});
    }
    EXPECT_EQ(host.registeredPopups, 0);
    EXPECT_TRUE(host.column->children.empty());
}

}  // namespace
