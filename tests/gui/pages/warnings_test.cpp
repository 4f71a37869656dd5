// Warnings in the frame, driven through PPopup::Show and the model's periodic update: the
// popups join their host in the order they appear and leave it when hidden, a shown popup closes
// what floats in the overlay layer, the questions that stay above popup pages take the second
// host; the mini-warning bars: the plain bar, the new-version bar with its opener and close
// icon, the inactive look and the empty message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/pages/frame_rig.h"
#include "gui/pages/warning.h"
#include "gui/widgets/colour_style.h"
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

template <class P>
KZ_Popup<P>* popup_of(Interface* ui, P* param) {
    for (Box* b : ui->owned)
        if (auto* w = dynamic_cast<KZ_Popup<P>*>(b); w && w->Popup() == param) return w;
    return nullptr;
}

WarningBar* bar_of(Interface* ui, PWarning* param) {
    for (Box* b : ui->owned)
        if (auto* w = dynamic_cast<WarningBar*>(b); w && w->Warning() == param) return w;
    return nullptr;
}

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

}  // namespace
