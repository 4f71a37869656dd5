// Control links: typed controllers, the full refresh of a widget, the help entry of the
// context menu and the button actions.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "params/param_button.h"
#include "params/param_ids.h"

using namespace numtest;
using paramtest::RecordingBox;

namespace {

// Binds controllers and plain control links to parameters and recording widgets, then compares the
// calls each widget receives. A refresh pushes options, value, active state and enabled state in
// that order, while the model's periodic update pushes just what its flags ask for. The tests also
// follow the help entry from attaching to the opened box, the words of a field state, and a button
// press through to the update pass it triggers.
TEST(ControllerTest, TypedControllersYieldOnlyTheirOwnClasses) {
    Model model;
    auto* db = declare<PFloatDb>(model, pool(model), 100, 1, key_of(), 0.0f, 1.0f, 0.01f, 0.5f, 1.0f, 1.0f, 1.0f,
                                 names_of("S"), names_of("Gain"), labels("Gain|%.1f dB"));
    PInt* integer = make_int(model, 101, 0, 10, 1);
    PHex* hex = make_hex(model, 102, 4, 1);
    auto* list = declare<PListManager>(model, pool(model), 103, 0, 0, 4, 1, 0, key_of(), names_of("S"),
                                       names_of("List"), nullptr, nullptr, nullptr, nullptr);

    RecordingBox a, b, c, d, e;
    auto* floatOnDb = new ParamController<PFloat>(db, &a);
    EXPECT_EQ(floatOnDb->GetTyped(), db);
    EXPECT_EQ(floatOnDb->GetParam(), db);
    // A class mismatch leaves the controller without any parameter: GetParam is null as well, not
    // just the typed pointer.
    auto* floatOnInt = new ParamController<PFloat>(integer, &b);
    EXPECT_EQ(floatOnInt->GetTyped(), nullptr);
    EXPECT_EQ(floatOnInt->GetParam(), nullptr);
    // Derived classes are accepted, a PListManager as a PInt here and a PFloatDb as a PFloat
    // above, but a PInt is not accepted as a PHex.
    auto* intOnList = new ParamController<PInt>(list, &c);
    EXPECT_EQ(intOnList->GetTyped(), list);
    auto* hexOnInt = new ParamController<PHex>(integer, &d);
    EXPECT_EQ(hexOnInt->GetTyped(), nullptr);
    auto* hexOnHex = new ParamController<PHex>(hex, &e);
    EXPECT_EQ(hexOnHex->GetTyped(), hex);
    EXPECT_TRUE(ParamController<Param>::AcceptsParam(list));
    EXPECT_FALSE(ParamController<PBool>::AcceptsParam(integer));
    EXPECT_FALSE(ParamController<PInt>::AcceptsParam(nullptr));

    // An unbound controller's widget gets nothing from a refresh.
    floatOnInt->Refresh();
    EXPECT_TRUE(b.calls.empty());
    EXPECT_FALSE(floatOnInt->refreshed);
}

TEST(ControllerTest, RefreshPushesEverythingAndSpendsThePendingFlags) {
    Model model;
    PFloat* p = make_float(model, 100, {});
    PBool* watched = declare<PBool>(model, pool(model), 101, true, 0, key_of(), names_of("S"), names_of("On"),
                                    labels("On|%s"), false);
    RecordingBox widget, other;
    auto* link = new ParamController<PFloat>(p, &widget, watched);
    new ParamControlBase(watched, &other);
    p->SetValue(3.0f);
    // All scopes are marked, so that the checks can tell clearing scope 0 from clearing
    // everything.
    p->redraw.MarkAll();
    watched->stateChanged.MarkAll();
    // Excluding the parameter is what makes the last recorded call "disable" instead of "enable".
    p->SetIncluded(false);
    link->Refresh();
    EXPECT_EQ(widget.calls, (std::vector<std::string>{"options", "value", "active", "disable"}));
    EXPECT_TRUE(link->refreshed);
    EXPECT_FALSE(widget.hiddenByModel);
    EXPECT_FALSE(p->changed.Get(0));
    EXPECT_FALSE(p->redraw.Get(0));
    EXPECT_FALSE(p->valueChanged.Get(0));
    EXPECT_TRUE(p->changed.Get(3));  // other scopes keep theirs
    // The refresh also spends the watched parameter's state flag, since the widget has just been
    // given its active state.
    EXPECT_FALSE(watched->stateChanged.Get(0));
}

// A widget that refreshes itself completely whenever the model pushes a value into it.
class SelfRefreshingBox : public RecordingBox {
public:
    // Refresh calls UpdateValue again, so the inside flag stops the recursion after one nested
    // round. Without a bound controller the push is recorded and nothing more happens.
    void UpdateValue() override {
        RecordingBox::UpdateValue();
        if (inside || !paramControl) return;
        inside = true;
        paramControl->Refresh();
        inside = false;
    }
    bool inside = false;
};

TEST(ControllerTest, RefreshInsideThePeriodicUpdateLeavesTheFlagsAndRefreshesWatchers) {
    Model model;
    PFloat* p = make_float(model, 100, {});
    PBool* watched = declare<PBool>(model, pool(model), 101, true, 0, key_of(), names_of("S"), names_of("On"),
                                    labels("On|%s"), false);
    SelfRefreshingBox widget;
    RecordingBox other;
    new ParamController<PFloat>(p, &widget, watched);
    new ParamControlBase(watched, &other);
    // The first pass delivers whatever the set-up left pending; clearing the record afterwards
    // leaves the second pass alone to be compared.
    model.PeriodicUpdate();
    widget.calls.clear();
    p->SetValue(4.0f);
    watched->stateChanged.Mark(0, 1);
    // The expected calls read as follows: "value" is the model's push, "options, value, active,
    // enable" come from the nested Refresh, and the last "active" comes from the watched
    // parameter. Had the nested Refresh spent the watched flag, the other widget would have
    // received nothing.
    model.PeriodicUpdate();
    // The model pushed the value, the widget refreshed itself in full, and the watched
    // parameter's state change reached the widgets of all its dependents.
    EXPECT_EQ(widget.calls, (std::vector<std::string>{"value", "options", "value", "active", "enable", "active"}));
    EXPECT_EQ(other.calls, (std::vector<std::string>{"active"}));
    EXPECT_FALSE(watched->stateChanged.Get(0));
}

TEST(ControllerTest, HelpEntryOpensTheHelpBoxWithCaptionAndText) {
    Model model;
    // The help box is itself a parameter of the model, declared under the identifier that the
    // popup request carries.
    declare<paramtest::PlainParam>(model, ID_KzHelpBox, TYPE_WARNING, "Help");
    auto* bypass = declare<PBool>(model, pool(model), PARAM_Bypass, false, 0, key_of(), names_of("S"),
                                  names_of("Bypass"), labels("Bypass|%s"), false);
    PFloat* plain = make_float(model, 1200, {});
    PFloat* zero = make_float(model, 0, {});
    RecordingBox a, b, c;
    auto* withHelp = new ParamControlBase(bypass, &a);
    withHelp->AttachHelpText(&a, nullptr);
    ASSERT_NE(a.GetContextAction(CA_WHAT_IS_THIS), nullptr);
    // Attaching already sizes the box: the title capacity of 6 is the length of "Bypass". The
    // texts themselves are filled in when the entry is invoked.
    const HelpBoxRecord sized = model.GetHelpBox();
    EXPECT_EQ(sized.titleCapacity, 6);
    EXPECT_GT(sized.messageCapacity, 20);
    EXPECT_TRUE(sized.title.empty());

    EXPECT_TRUE(a.GetContextAction(CA_WHAT_IS_THIS)->Invoke(nullptr));
    const HelpBoxRecord shown = model.GetHelpBox();
    EXPECT_EQ(shown.title, "Bypass");
    EXPECT_EQ(static_cast<int>(shown.message.size()), sized.messageCapacity);
    EXPECT_EQ(model.PopupRequests(), (std::vector<std::pair<int, bool>>{{ID_KzHelpBox, true}}));

    // No help text, identifier 0: no entry.
    auto* noText = new ParamControlBase(plain, &b);
    noText->AttachHelpText(&b, nullptr);
    EXPECT_EQ(b.GetContextAction(CA_WHAT_IS_THIS), nullptr);
    auto* idZero = new ParamControlBase(zero, &c);
    idZero->AttachHelpText(&c, nullptr);
    EXPECT_EQ(c.GetContextAction(CA_WHAT_IS_THIS), nullptr);
}

TEST(ControllerTest, FieldStateOfATextFieldWithoutHashPartner) {
    Model model;
    PFloat* p = make_float(model, 100, {});
    uint16_t words[16];
    int n = 0;
    // The qualified call picks the text field's own version, whose last two words are 65535 when
    // there is no hash partner.
    p->ParamTextfield::AppendFieldValues(words, n);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(words[4], 65535);
    EXPECT_EQ(words[5], 65535);
    n = 0;
    p->WriteFieldState(words, n);  // a number sends the slider record
    EXPECT_EQ(n, 9);
}

TEST(ButtonTest, PressRunsTheActionUnderTheMutexAndUpdatesTheParameters) {
    Model model;
    ParamButton button(&model, &Model::SignalChange, "Apply");
    const int passesBefore = model.GetParSet()->PassRuns(4);
    // The argument of Press is handed to the action, so SignalChange receives the 7.
    button.Press(7);
    int value = 0;
    // A timeout of zero succeeds only if the signal is already pending, which shows that the
    // action ran before Press returned.
    EXPECT_TRUE(model.WaitForChangeSignal(std::chrono::milliseconds(0), &value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(model.GetParSet()->PassRuns(4), passesBefore + 1);
    EXPECT_TRUE(model.ActionMutex().try_lock());  // released again
    model.ActionMutex().unlock();

    ParamButton idle(&model, nullptr, "Nothing");
    // With a null action no update pass runs either, so the count stays one above its start.
    idle.Press(1);
    EXPECT_EQ(model.GetParSet()->PassRuns(4), passesBefore + 1);
}

}  // namespace
