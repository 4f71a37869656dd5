// The value layer: setting, loading, resetting, settings-file texts and the user-change
// notification.
#include <gtest/gtest.h>

#include "test_params.h"

using namespace paramtest;

namespace {

// Each test starts with one parameter of range -10 to 10 at its factory value 1. The member order
// matters: the parameter needs the model and the widget needs the parameter, and the widget is
// destroyed before the model.
class ValueParamTest : public testing::Test {
protected:
    Model model;
    RangeFloat* p = declare<RangeFloat>(model, 42, 1.0f, labels("Gain|%.1f dB"), -10.0f, 10.0f);
    LinkedWidget widget{p};
    void ClearFlags() {
        p->changed.Clear();
        p->redraw.Clear();
        p->valueChanged.Clear();
        // This works off the model's queue, so the parameter no longer counts as queued. It can
        // call into the widget, which is why the recorded calls are cleared after it.
        model.PeriodicUpdate();
        widget.box->calls.clear();
    }
};

TEST_F(ValueParamTest, StoredValuesStartEqualAndLabelsFormatTheValue) {
    // The initial value fills all the stored values, so reference and loaded value equal the
    // factory value until something moves them.
    for (int kind = 0; kind <= 5; ++kind) EXPECT_EQ(p->GetValue(kind), 1.0f) << kind;
    EXPECT_STREQ(p->GetLabelText(0, 0), "Gain|1.0 dB");
    EXPECT_STREQ(p->GetLabelValuePart(4, 0), "1.0 dB");
    EXPECT_TRUE(p->IsAtDefault());
    EXPECT_STREQ(p->GetSettingName(0), "Test value");
    EXPECT_STREQ(p->GetAltName(), "Test section");
    EXPECT_STREQ(p->GetKey(), "TestKey");
    EXPECT_EQ(p->SettingValueCount(), 1);
}

TEST_F(ValueParamTest, SettingAnEqualValueDoesNothing) {
    ClearFlags();
    const uint64_t signals = model.ChangeSignalCount();
    // No popup with this id is declared. An equal value must return before the popup is looked up,
    // so nothing is requested.
    p->popupId = 14461;
    EXPECT_FALSE(p->SetAndNotify(1.0f));
    EXPECT_FALSE(p->changed.Get(0));
    EXPECT_FALSE(p->queued.load());
    EXPECT_FALSE(model.IsSettingsChanged());
    EXPECT_EQ(model.ChangeSignalCount(), signals);
    EXPECT_TRUE(model.PopupRequests().empty());
}

TEST_F(ValueParamTest, InvalidValueLeavesParameterAndModelUntouched) {
    ClearFlags();
    // 11 is above the upper limit 10. The range check comes before the value is stored, so there
    // is nothing to take back.
    EXPECT_FALSE(p->SetAndNotify(11.0f));
    EXPECT_EQ(p->value.load(), 1.0f);
    EXPECT_FALSE(p->changed.Get(3));
    EXPECT_FALSE(model.IsSettingsChanged());
    EXPECT_EQ(model.ChangeSignalCount(), 0u);
}

TEST_F(ValueParamTest, UserChangeMarksQueuesFlagsSignalsAndOpensThePopup) {
    ClearFlags();
    // The popup has to be registered under the id, or the request is dropped with a message, as
    // the next test shows.
    declare<PlainParam>(model, 14461, TYPE_WARNING, "Help");
    p->popupId = 14461;
    EXPECT_TRUE(p->SetAndNotify(2.5f));
    EXPECT_EQ(p->value.load(), 2.5f);
    EXPECT_EQ(bytes_of(p->changed), std::string(kScopeCount, '1'));
    EXPECT_EQ(p->changeKind.load(), 5);
    EXPECT_TRUE(p->queued.load());
    EXPECT_TRUE(model.IsSettingsChanged());
    int value = 0;
    // A wait of zero is enough because the signal was already raised inside SetAndNotify.
    EXPECT_TRUE(model.WaitForChangeSignal(std::chrono::milliseconds(0), &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(model.PopupRequests(), (std::vector<std::pair<int, bool>>{{14461, true}}));
}

TEST_F(ValueParamTest, MissingPopupIsReportedByName) {
    p->popupId = 10371;
    testing::internal::CaptureStderr();
    // A missing popup does not undo the change: the value is set and true is returned, only the
    // request falls away.
    EXPECT_TRUE(p->SetAndNotify(3.0f));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Popup ID_ENUMACTION_RESET does not exist\n");
    EXPECT_TRUE(model.PopupRequests().empty());
}

TEST_F(ValueParamTest, LoadedValueIsMarkedOnceAndLeavesTheValue) {
    ClearFlags();
    p->SetLoadedValue(4.0f);
    EXPECT_TRUE(p->hasLoadedValue.load());
    EXPECT_EQ(p->loadedValue.load(), 4.0f);
    EXPECT_EQ(p->value.load(), 1.0f);
    EXPECT_EQ(bytes_of(p->changed), std::string(kScopeCount, '1'));
    ClearFlags();
    // Loading the same value again marks no scope. The flags had to be cleared first, since the
    // first load marked all of them.
    p->SetLoadedValue(4.0f);
    EXPECT_EQ(bytes_of(p->changed), std::string(kScopeCount, '0'));
}

TEST_F(ValueParamTest, EveryResetKind) {
    struct Case {
        const char* name;
        float value, reference, loaded;  // state before the reset (factory is 1)
        int kind;
        bool result;
        float valueAfter, referenceAfter;
        int kindAfter;
        bool atDefault;
    };
    // Kinds 0 and 1 go to the factory value 1, but only 0 moves the reference. Kind 2 returns to
    // the reference; 3 and 4 take the loaded value and move the reference along. Kind 4 does
    // nothing when the loaded value equals the factory value, so the value 5 stays. Value 1 with
    // reference 3 is not at default: in these rows both must be 1.
    const Case cases[] = {
        {"factory moves the reference", 5, 3, 1, 0, true, 1, 1, 0, true},
        {"factory value keeps the reference", 5, 3, 1, 1, true, 1, 3, 1, false},
        {"reference", 5, 3, 1, 2, true, 3, 3, 2, false},
        {"loaded", 5, 3, 7, 3, true, 7, 7, 3, false},
        {"loaded when set", 5, 3, 7, 4, true, 7, 7, 4, false},
        {"loaded equals factory", 5, 3, 1, 4, false, 5, 3, 4, false},
        {"already at the reference", 3, 3, 1, 2, false, 3, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->value = c.value;
        p->referenceValue = c.reference;
        p->loadedValue = c.loaded;
        // Takes a signal left over from the case before, so that the wait at the end sees only
        // what this reset raised.
        model.WaitForChangeSignal(std::chrono::milliseconds(0));
        EXPECT_EQ(p->ResetValue(c.kind, true), c.result);
        EXPECT_EQ(p->value.load(), c.valueAfter);
        EXPECT_EQ(p->referenceValue.load(), c.referenceAfter);
        // The kind is recorded even when the reset returns false and changes nothing.
        EXPECT_EQ(p->changeKind.load(), c.kindAfter);
        EXPECT_EQ(p->IsAtDefault(), c.atDefault);
        // A reset with notify that changed the value signals the autosave.
        EXPECT_EQ(model.WaitForChangeSignal(std::chrono::milliseconds(0)), c.result);
    }
}

TEST_F(ValueParamTest, ResetIsRefusedWhileBlockedOrNeverReset) {
    p->value = 5.0f;
    p->SetResetMode(0);
    EXPECT_FALSE(p->ResetValue(0, false));
    EXPECT_FALSE(p->IsResettable());
    EXPECT_FALSE(p->IsSectionResettable());
    // Mode 2 still allows the reset of a whole section but not of the single parameter; mode 0
    // refuses both.
    p->SetResetMode(2);
    EXPECT_TRUE(p->IsSectionResettable());
    EXPECT_FALSE(p->IsResettable());
    EXPECT_EQ(p->value.load(), 5.0f);
}

TEST_F(ValueParamTest, ResetAndFlagModelSetsTheSettingsChangedFlag) {
    p->value = 5.0f;
    p->ResetAndFlagModel(0);
    EXPECT_TRUE(model.IsSettingsChanged());
    EXPECT_EQ(p->value.load(), 1.0f);
}

TEST_F(ValueParamTest, SettingsTextEqualToTheValueMovesTheReference) {
    p->value = 3.0f;  // reference stays 1
    ClearFlags();
    // False means that the value did not change, yet the reference moves from 1 to 3 and the
    // scopes 0 to 29 are marked. Byte 30 stays clear, unlike after SetAndNotify, which marks all
    // 31.
    EXPECT_FALSE(p->SetFromSettingText(0, "3.0"));
    EXPECT_EQ(p->referenceValue.load(), 3.0f);
    EXPECT_EQ(p->changeKind.load(), 2);
    EXPECT_EQ(bytes_of(p->changed), bytes_with({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    // Out-of-range values from files are taken as they are.
    EXPECT_TRUE(p->SetFromSettingText(0, "50"));
    EXPECT_EQ(p->value.load(), 50.0f);
    EXPECT_EQ(p->referenceValue.load(), 50.0f);
    EXPECT_EQ(p->changeKind.load(), 2);
}

// Three things must hold: the parameter is disabled, a value was loaded, and the current value
// still equals it. Then 4 goes back to the factory value 1, recorded as kind 1.
TEST_F(ValueParamTest, ResetIfUnmodified) {
    p->SetLoadedValue(4.0f);
    p->value = 4.0f;
    EXPECT_FALSE(p->ResetIfUnmodified());  // enabled
    p->enabled = false;
    EXPECT_TRUE(p->ResetIfUnmodified());
    EXPECT_EQ(p->value.load(), 1.0f);
    EXPECT_EQ(p->changeKind.load(), 1);
    auto* fresh = declare<RangeFloat>(model, 43, 1.0f, labels("B|%.1f"));
    fresh->enabled = false;
    EXPECT_FALSE(fresh->ResetIfUnmodified());  // no loaded value
}

TEST_F(ValueParamTest, InclusionPerScope) {
    int32_t rights[kScopeCount], inclusion[kScopeCount];
    for (int s = 0; s < kScopeCount; ++s) rights[s] = inclusion[s] = 1;
    // Only the inclusion word of scope 6 is cleared and its rights word stays 1. Display and
    // presets therefore lose the scope, while saving in it does not.
    inclusion[6] = 0;
    ClearFlags();
    p->UpdateViewMembership(0, 0, 1, rights, inclusion);
    EXPECT_FALSE(p->IsIncluded(6));
    EXPECT_TRUE(p->IsIncluded(5));
    // A scope of -1 asks without naming a scope, so the exclusion from scope 6 does not count.
    EXPECT_TRUE(p->IsIncluded(-1));
    EXPECT_TRUE(p->IsInPresetScope(false, -1));
    EXPECT_FALSE(p->IsInPresetScope(false, 6));
    EXPECT_EQ(bytes_of(p->valueChanged), bytes_with({5, 6, 30}));
    EXPECT_TRUE(p->IsSavedInScope(6));  // member of scope 6 all the same
    p->SetSaved(false);
    // Switching saving off overrides the scopes, even for the question without one.
    EXPECT_FALSE(p->IsSavedInScope(-1));
    EXPECT_FALSE(p->IsSkippedInPartialSave());
}

}  // namespace
