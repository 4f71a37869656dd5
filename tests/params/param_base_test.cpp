// The Param base: labels, view membership, queueing, the model's periodic push into the
// widgets, and the state setters with their follow-up flags.
#include <gtest/gtest.h>

#include "gui/pages/interface_base.h"
#include "test_params.h"

using namespace paramtest;

namespace {

class ParamBaseTest : public testing::Test {
protected:
    Model model;
    ParSet& set = *model.GetParSet();
    int32_t rights[kScopeCount];
    int32_t inclusion[kScopeCount];
    void SetUp() override {
        for (int s = 0; s < kScopeCount; ++s) rights[s] = inclusion[s] = 0xFF;
    }
};

TEST_F(ParamBaseTest, ItemWithoutLabelsHasOneBarLabel) {
    PlainParam p(&model, 5, TYPE_EMPTY, nullptr);
    Param bare(&model, set.TextPool(), 6, TYPE_EMPTY);
    for (Param* q : {static_cast<Param*>(&p), &bare}) {
        ASSERT_NE(q->GetLabelText(0, 0), nullptr);
        EXPECT_STREQ(q->GetLabelText(0, 0), "|");
        EXPECT_EQ(q->GetLabelText(0, 1), nullptr);
        EXPECT_EQ(q->CaptionLength(0), 0);
        EXPECT_STREQ(q->GetLabelValuePart(0, 0), "");
    }
}

TEST_F(ParamBaseTest, LabelTextsGoToTheScopesSlot) {
    PlainParam p(&model, 5, TYPE_HR, labels("Input level|%s", "In|%s"));
    const char* a = p.GetLabelText(3, 1);
    EXPECT_EQ(a, set.TextPool() + 3 * kTextSlotSize);
    EXPECT_STREQ(a, "In|%s");
    EXPECT_EQ(p.CaptionLength(7), 11);
    const char* value = nullptr;
    EXPECT_STREQ(p.GetCaption(0, 0, &value), "Input level");
    EXPECT_STREQ(value, "%s");
    EXPECT_EQ(p.GetLabelText(31, 0), nullptr);
    EXPECT_EQ(p.GetLabelText(-1, 0), nullptr);
}

TEST_F(ParamBaseTest, SingleScopeMembership) {
    PlainParam p(&model, 5, TYPE_HR, "Heading");
    p.singleScope = true;
    p.singleScopeIndex = 5;
    p.UpdateViewMembership(0, 100, 0x01, rights, inclusion);
    for (int s = 0; s < kScopeCount; ++s) {
        EXPECT_EQ(p.member[s].load(), s == 5) << s;
        EXPECT_EQ(p.shown[s].load(), s == 5) << s;
    }
}

TEST_F(ParamBaseTest, MembershipMarksRedrawAndShownAsksForLayouts) {
    PlainParam p(&model, 5, TYPE_HR, "Heading");
    LinkedWidget w(&p);
    model.SetGuiActive(true);
    rights[4] = 0;  // the user of scope 4 lacks the category
    p.UpdateViewMembership(50, 10, 0x01, rights, inclusion);  // level below threshold
    EXPECT_FALSE(p.member[4].load());
    EXPECT_TRUE(p.member[3].load());
    EXPECT_FALSE(p.shown[3].load());
    EXPECT_EQ(bytes_of(p.redraw), bytes_with({3, 4, 30}));
    EXPECT_TRUE(p.queued.load());
    EXPECT_TRUE(set.TakeLayoutChanged(0));
    EXPECT_TRUE(set.TakeLayoutChanged(29));
}

TEST_F(ParamBaseTest, ParameterWithoutWidgetIsNeverQueued) {
    auto* p = declare<RangeFloat>(model, 10, 0.0f, labels("Gain|%.1f"));
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(p->SetValue(static_cast<float>(i)));
    EXPECT_TRUE(p->changed.Get(0));
    EXPECT_FALSE(p->queued.load());
    EXPECT_TRUE(model.PendingParams().empty());
}

TEST_F(ParamBaseTest, QueuedOnceBetweenTwoUpdatesAndPushedInQueueOrder) {
    auto* a = declare<RangeFloat>(model, 10, 0.0f, labels("A|%.1f"));
    auto* b = declare<RangeFloat>(model, 11, 0.0f, labels("B|%.1f"));
    LinkedWidget wa(a), wb(b);
    b->SetValue(1.0f);
    a->SetValue(1.0f);
    a->SetValue(2.0f);
    b->SetValue(3.0f);
    const std::vector<Param*> expected = {b, a};
    EXPECT_EQ(model.PendingParams(), expected);
    model.PeriodicUpdate();
    EXPECT_TRUE(model.PendingParams().empty());
    EXPECT_FALSE(a->queued.load());
    EXPECT_EQ(wa.box->calls, std::vector<std::string>{"value"});
    EXPECT_EQ(wb.box->calls, std::vector<std::string>{"value"});
    // The window took its byte; web scopes keep theirs.
    EXPECT_FALSE(a->changed.Get(0));
    EXPECT_TRUE(a->changed.Get(5));
    a->SetValue(4.0f);
    EXPECT_EQ(model.PendingParams(), std::vector<Param*>{a});
}

TEST_F(ParamBaseTest, UpdateControlsPushesEachFlagToTheRightWidgets) {
    auto* p = declare<RangeFloat>(model, 10, 0.0f, labels("A|%.1f"));
    auto* other = declare<RangeFloat>(model, 11, 0.0f, labels("B|%.1f"));
    LinkedWidget own(p);
    LinkedWidget watcher(other, p);  // shows `other`, depends on p
    p->SetEnabled(false);             // redraw
    p->TrackBypass();
    model.SetBypassed(true);
    p->RefreshShown(true);            // operable flips: state
    p->SetIncluded(false);            // value changed flags
    p->SetValue(3.0f);                // changed
    model.PeriodicUpdate();
    EXPECT_EQ(own.box->calls, (std::vector<std::string>{"active", "value", "disable"}));
    EXPECT_TRUE(own.box->hiddenByModel);
    EXPECT_EQ(watcher.box->calls, std::vector<std::string>{"active"});
}

// A locked visibility ignores SetVisible (and SetAvailable's half of it) until it is unlocked.
TEST_F(ParamBaseTest, LockedVisibilityIgnoresSetVisible) {
    PlainParam p(&model, 5, TYPE_HR, "Meter");
    p.visibilityLocked = true;
    p.SetVisible(false);
    EXPECT_TRUE(p.visible.load());
    p.SetAvailable(false);
    EXPECT_TRUE(p.visible.load());
    EXPECT_FALSE(p.active.load());  // the enabled half still applies
    p.visibilityLocked = false;
    p.SetVisible(false);
    EXPECT_FALSE(p.visible.load());
}

// Shown despite deprecation: not deprecated-hidden, kept visible, or (an item with a value only)
// away from its default; unlike IsInUse the enabled state plays no part.
TEST_F(ParamBaseTest, ShownDespiteDeprecationByFlagsDefaultAndView) {
    RangeFloat value(&model, 7, 1.0f, labels("Level|%.1f"));
    PlainParam heading(&model, 8, TYPE_HR, "Heading");
    struct Case {
        bool hidden, keepVisible, atDefault;
        bool valueShown, headingShown;
    };
    const Case cases[] = {
        {false, false, true, true, true},    // not deprecated-hidden
        {true, true, true, true, true},      // kept visible
        {true, false, true, false, false},   // hidden at its default
        {true, false, false, true, false},   // hidden, changed: only an item with a value counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hidden << c.keepVisible << c.atDefault);
        value.SetValue(c.atDefault ? 1.0f : 2.0f);
        value.enabled = false;  // the rights' enabled state does not enter
        value.SetDeprecated(c.hidden, c.keepVisible);
        heading.SetDeprecated(c.hidden, c.keepVisible);
        EXPECT_EQ(value.IsShownDespiteDeprecation(-1), c.valueShown);
        EXPECT_EQ(heading.IsShownDespiteDeprecation(-1), c.headingShown);
    }
    // A scope where the item is not shown, and one out of range.
    value.SetDeprecated(false, false);
    value.shown[4] = false;
    value.shown[5] = true;
    EXPECT_FALSE(value.IsShownDespiteDeprecation(4));
    EXPECT_TRUE(value.IsShownDespiteDeprecation(5));
    EXPECT_FALSE(value.IsShownDespiteDeprecation(kScopeCount));
}

TEST_F(ParamBaseTest, SetVisibleFollowsRightsOrAsksForLayouts) {
    PlainParam p(&model, 5, TYPE_HR, "Heading");
    model.SetGuiActive(true);
    p.visibleFollowsRights = true;
    p.SetVisible(false);
    EXPECT_TRUE(p.visible.load());
    EXPECT_FALSE(set.TakeLayoutChanged(0));
    p.visibleFollowsRights = false;
    p.SetVisible(false);
    EXPECT_FALSE(p.visible.load());
    EXPECT_TRUE(set.TakeLayoutChanged(17));
    // Without a window no layout is asked for.
    model.SetGuiActive(false);
    p.SetVisible(true);
    EXPECT_FALSE(set.TakeLayoutChanged(17));
}

TEST_F(ParamBaseTest, SetEditableBlockMarksOnlyTheInclusionFlags) {
    auto* p = declare<RangeFloat>(model, 10, 0.0f, labels("A|%.1f"));
    LinkedWidget w(p);
    p->SetEditable(true, false);
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '0'));
    EXPECT_EQ(bytes_of(p->valueChanged), std::string(kScopeCount, '1'));
    EXPECT_TRUE(p->queued.load());
    // "block": every setter refuses.
    EXPECT_FALSE(p->SetAndNotify(5.0f));
    EXPECT_FALSE(p->SetValue(5.0f));
    EXPECT_FALSE(p->ResetValue(0, true));
    // "hide": a redraw for all scopes.
    p->SetEditable(false, false);
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '1'));
    EXPECT_TRUE(p->IsHiddenInScope(0));
}

TEST_F(ParamBaseTest, DeprecatedParameterIsListedOnlyOffItsDefault) {
    auto* p = declare<RangeFloat>(model, 10, 0.0f, labels("A|%.1f"));
    LinkedWidget w(p);
    model.SetGuiActive(true);
    p->SetDeprecated(true, false);
    EXPECT_TRUE(set.TakeLayoutChanged(0));
    EXPECT_FALSE(p->IsListedNow());
    EXPECT_FALSE(p->AreWidgetsShownNow());
    p->redraw.Clear();
    p->SetValue(2.0f);  // off the default: listed and shown
    EXPECT_TRUE(p->IsListedNow());
    EXPECT_TRUE(set.TakeLayoutChanged(12));
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '1'));
    // Shown as deprecated: nothing changes on a return to the default.
    p->SetDeprecated(true, true);
    p->redraw.Clear();
    p->SetValue(0.0f);
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '0'));
}

TEST_F(ParamBaseTest, RefreshShownCases) {
    auto* p = declare<RangeFloat>(model, 10, 0.0f, labels("A|%.1f"));
    LinkedWidget w(p);
    // Same enabled value, not tracking the bypass: nothing but the cached bypass.
    model.SetBypassed(true);
    p->RefreshShown(true);
    EXPECT_TRUE(p->bypassed.load());
    EXPECT_EQ(bytes_of(p->stateChanged), std::string(kScopeCount, '0'));
    EXPECT_FALSE(p->queued.load());

    // Tracking the bypass while enabled: switching it only marks stateChanged.
    model.SetBypassed(false);
    p->TrackBypass();
    EXPECT_EQ(bytes_of(p->stateChanged), std::string(kScopeCount, '1'));
    p->stateChanged.Clear();
    model.SetBypassed(true);
    p->RefreshShown(true);
    EXPECT_EQ(bytes_of(p->stateChanged), std::string(kScopeCount, '1'));
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '0'));

    // Visibility following the rights: disabling hides it; no window, no layout request.
    p->visibleFollowsRights = true;
    p->activeFollowsRights = true;
    model.SetGuiActive(false);
    p->RefreshShown(false);
    EXPECT_FALSE(p->visible.load());
    EXPECT_FALSE(p->active.load());
    EXPECT_EQ(bytes_of(p->redraw), std::string(kScopeCount, '1'));
    EXPECT_FALSE(set.TakeLayoutChanged(0));
    model.SetGuiActive(true);
    p->RefreshShown(true);
    EXPECT_TRUE(p->visible.load());
    EXPECT_TRUE(set.TakeLayoutChanged(0));
}

TEST_F(ParamBaseTest, LiveDisplaysRegisterOnceAndRefreshOnlyWhileWatched) {
    class LiveDisplay : public PlainParam {
    public:
        using PlainParam::PlainParam;
        bool IsLiveDisplay() override { return true; }
        void RefreshFromEngine(int scope, float) override { refreshes.push_back(scope); }
        std::vector<int> refreshes;
    };
    auto* d = declare<LiveDisplay>(model, 20, TYPE_DISPLAYONE, "Meter");
    LinkedWidget a(d), b(d);
    EXPECT_EQ(model.ListenerCount(), 1u);
    EXPECT_EQ(model.ParamsWithWidgets(), 1);
    model.PeriodicUpdate();
    EXPECT_TRUE(d->refreshes.empty());
    // Detached widgets are not shown; attached to the shown root they are.
    a.box->SetHiddenByModel(false);
    EXPECT_EQ(d->liveWatchers.load(), 0);
    InterfaceBase root;
    root.AddChild(a.box.get());
    root.AddChild(b.box.get());
    b.box->SetHiddenByModel(false);
    EXPECT_EQ(d->liveWatchers.load(), 2);
    model.PeriodicUpdate();
    EXPECT_EQ(d->refreshes, std::vector<int>{0});
    a.box->SetHiddenByModel(true);
    EXPECT_EQ(d->liveWatchers.load(), 1);
    b.box.reset();  // the widget goes while shown: its link leaves the lists and stops watching
    EXPECT_EQ(d->ControlCount(), 1u);
    EXPECT_EQ(d->liveWatchers.load(), 0);
    d->refreshes.clear();
    model.PeriodicUpdate();
    EXPECT_TRUE(d->refreshes.empty());
}

}  // namespace
