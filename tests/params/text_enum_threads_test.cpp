// Texts and option lists are read by web workers while the window or the model changes them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "numbers_test_support.h"
#include "params/p_enum.h"
#include "params/p_popup.h"
#include "params/p_string.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

using namespace numtest;

namespace {

// The two texts differ in length and in each character, so a mixture of old and new matches
// neither. The reader only counts; the check runs after the join.
TEST(TextThreadsTest, ReadersAlwaysSeeAWholeText) {
    Model model;
    auto* s = declare<PString>(model, pool(model), 800, 32, "aaaa", key_of(), names_of("S"), names_of("T"),
                               labels("Text|%s"));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string t = s->GetSettingValueText(0);
            if (t != "aaaa" && t != "bbbbbbbb") torn.fetch_add(1);
        }
    });
    // The first round sets the longer text over the initial "aaaa" and the rounds then alternate,
    // so each call is a real change.
    for (int i = 0; i < 2000; ++i) s->SetText(i % 2 ? "aaaa" : "bbbbbbbb");
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

// Value 3 exists only in the second list, so each round installs the list before it sets the
// value. The last round, 499, is odd and leaves the first list with value 1, which the final
// checks rely on.
TEST(EnumThreadsTest, OptionListsChangeWhileWebUpdatesAreWritten) {
    static const EnumOption first[] = {{1, "one", "One"}, {2, "two", "Two"}};
    static const EnumOption second[] = {{2, "two", "Two"}, {3, "three", "Three"}, {1, "one", "One"}};
    Model model;
    auto* e = declare<PEnum>(model, pool(model), 801, TYPE_ENUM, first, true, 2, 1, 2, key_of(), names_of("S"),
                             names_of("E"), labels("E|%s"), false);
    std::atomic<bool> stop{false};
    std::thread web([&] {
        WebClient client{5, nullptr};
        std::vector<uint16_t> out(1024);
        while (!stop.load()) {
            WebUpdateState state;
            state.viewScope = 5;
            state.forced = true;
            int pos = 0;
            e->WriteWebUpdate(client, state, out.data(), pos);
            e->GetLabelText(5, 0);
        }
    });
    for (int i = 0; i < 500; ++i) {
        // The list shrinks and grows: array and count are installed together.
        e->SetOptionList(i % 2 ? first : second, i % 2 ? 2 : 3);
        e->SetValue(i % 2 ? 1 : 3);
    }
    stop.store(true);
    web.join();
    EXPECT_EQ(e->value.load(), 1);
    EXPECT_EQ(e->GetDisplayText(), "One");
}

// One thread raises the popup by its id while the other changes its message. Only the second
// thread writes the message and its last round is odd, so "one" is the sure result.
TEST(PopupThreadsTest, RaisedFromSeveralThreads) {
    Model model;
    auto* w = declare<PWarning>(model, pool(model), 802, nullptr, "Title", "Message", 0, 0, false);
    std::thread a([&] {
        for (int i = 0; i < 500; ++i) model.ShowPopup(802, i % 2 == 0);
    });
    std::thread b([&] {
        for (int i = 0; i < 500; ++i) w->SetMessage(i % 2 ? "one" : "two");
    });
    a.join();
    b.join();
    EXPECT_EQ(w->Message(), "one");
}

}  // namespace
