// The autosave: one write a fixed delay after the last change, driven by an injected clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "settings/autosave.h"
#include "settings/model.h"
#include "support/test_labels.h"

namespace {

using std::chrono::seconds;
using TimePoint = AutoSaveSchedule::TimePoint;

TEST(AutoSaveSchedule, BurstOfChangesGivesOneWriteAfterTheLast) {
    AutoSaveSchedule s;
    const TimePoint t0{};
    EXPECT_FALSE(s.TakeDue(t0 + seconds(1000))) << "nothing changed";
    // Each change restarts the delay of 60 s, so the write is due at 40 + 60 = 100 s; a delay
    // counted from the first change would already be due at the 60 s check.
    for (int i = 0; i < 5; ++i) s.Changed(t0 + seconds(10 * i));  // the last at 40 s
    EXPECT_FALSE(s.TakeDue(t0 + seconds(60)));
    EXPECT_FALSE(s.TakeDue(t0 + seconds(99)));
    EXPECT_TRUE(s.TakeDue(t0 + seconds(100)));
    EXPECT_FALSE(s.TakeDue(t0 + seconds(101)));
    EXPECT_FALSE(s.Pending());
    s.Changed(t0 + seconds(200));
    EXPECT_TRUE(s.Pending());
    EXPECT_TRUE(s.TakeDue(t0 + seconds(260)));
}

// Waits (briefly, in real time) until the condition holds.
bool eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

ORLAVEX_LABELS("threads");
TEST(ModelAutoSave, FiveChangesInAMinuteGiveOneWriteSixtySecondsAfterTheLast) {
    Model model;
    // Atomic because the autosave's thread calls the lambdas below while the test reads and sets
    // these values.
    std::atomic<int64_t> nowSeconds{0};
    std::atomic<int> saves{0};
    std::atomic<int64_t> savedAt{-1};
    ModelAutoSave autosave(
        model,
        [&] {
            savedAt.store(nowSeconds.load());
            ++saves;
            return true;
        },
        [&] { return TimePoint{} + seconds(nowSeconds.load()); }, seconds(60), std::chrono::milliseconds(5));
    autosave.Start(0);
    auto change_at = [&](int64_t t) {
        nowSeconds.store(t);
        model.SignalChange(1);
        const uint64_t posted = model.ChangeSignalCount();
        // Without this wait the clock could move on before the change is handled, and the change
        // would be timed too late.
        ASSERT_TRUE(eventually([&] { return autosave.SignalsHandled() == posted; }));
    };
    auto idle_at = [&](int64_t t) {
        nowSeconds.store(t);
        const uint64_t passes = autosave.Passes();
        // The pass under way may have read the old time; the second one to complete began after
        // the clock was set.
        ASSERT_TRUE(eventually([&] { return autosave.Passes() >= passes + 2; }));
    };
    // The last change at 50 s makes the write due at 110 s, so 109 s is still too early.
    for (int64_t t : {0, 12, 25, 37, 50}) change_at(t);
    idle_at(109);
    EXPECT_EQ(saves.load(), 0);
    nowSeconds.store(110);
    ASSERT_TRUE(eventually([&] { return saves.load() == 1; }));
    EXPECT_EQ(savedAt.load(), 110);
    idle_at(400);
    EXPECT_EQ(saves.load(), 1) << "no change since: no second write";
    // A change still waiting at the stop is written then.
    change_at(401);
    // The change at 401 s is not due until 461 s, so the second write comes from the stop, and it
    // must be done when Stop returns.
    autosave.Stop();
    EXPECT_EQ(saves.load(), 2);
}

}  // namespace
