/*
 * Exercises the reporting of failures: a last error text that is cut, overwritten, cleared and
 * read from several threads, an error count, a message printed once per record, and a warning kind
 * that one caller claims. The text, the count and the claims live outside the tests and outlast
 * them. So each text test first records or clears its own text, and the threaded tests compare
 * against the state they found.
 */
#include "platform/thread_failure.h"
#include "support/test_labels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string last_error() {
    // Twice kLastErrorSize, so a cut that a test sees was made by the recording, not by this read.
    char text[2 * kLastErrorSize];
    read_last_error(text, sizeof text);
    return text;
}

TEST(LastError, LongTextKeepsFirst1023Characters) {
    std::string text;
    // The letter depends on the position: keeping the last 1023 characters instead would start at
    // index 977 with 'p' and fail.
    for (int i = 0; i < 2000; ++i) text += static_cast<char>('a' + i % 26);
    record_last_error(text.c_str());
    const std::string got = last_error();
    ASSERT_EQ(got.size(), 1023u);
    EXPECT_EQ(got, text.substr(0, 1023));
}

TEST(LastError, NewestWinsAndClearEmpties) {
    record_last_error("ProcessingChain Thread");
    record_last_error("Framework<LQLL>::Collect thread");
    EXPECT_EQ(last_error(), "Framework<LQLL>::Collect thread");
    clear_last_error();
    EXPECT_EQ(last_error(), "");
}

TEST(LastError, ReadIntoSmallBufferIsTerminated) {
    record_last_error("abcdefgh");
    // Filled without a zero byte, so the terminator must come from the read.
    char out[4] = {'x', 'x', 'x', 'x'};
    read_last_error(out, sizeof out);
    EXPECT_STREQ(out, "abc");
}

TEST(PrintOnce, PrintsOnceAndStillCounts) {
    PrintOnce record;
    testing::internal::CaptureStderr();
    print_once(record, "once-only warning\n");
    print_once(record, "once-only warning\n");
    print_once(record, "once-only warning\n");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "once-only warning\n");
    EXPECT_EQ(record.count.load(), 3);
}

// Two failures at the same moment leave one whole text and count twice; a reader never sees
// a mixture of the two.
ORLAVEX_LABELS("threads");
TEST(LastError, ConcurrentFailuresLeaveOneWholeTextAndCountEach) {
    // Differing letters and lengths make a mixture detectable: 700 B's over the front of the
    // longer text equal neither.
    const std::string a(1000, 'A');
    const std::string b(700, 'B');
    constexpr int kRounds = 2000;
    clear_last_error();
    const int32_t before = error_count();
    std::latch go(1);  // releases the three threads together
    std::atomic<int> mixed{0};
    auto writer = [&](const std::string& text) {
        go.wait();
        for (int i = 0; i < kRounds; ++i) {
            record_last_error(text.c_str());
            count_error();
        }
    };
    std::thread t1(writer, std::cref(a));
    std::thread t2(writer, std::cref(b));
    std::thread reader([&] {
        go.wait();
        for (int i = 0; i < kRounds; ++i) {
            const std::string got = last_error();
            // Empty is allowed, since the reader may run before the first record after the clear.
            if (!got.empty() && got != a && got != b) mixed.fetch_add(1);
        }
    });
    go.count_down();
    t1.join();
    t2.join();
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
    const std::string final_text = last_error();
    EXPECT_TRUE(final_text == a || final_text == b);
    EXPECT_EQ(error_count() - before, 2 * kRounds);
}

ORLAVEX_LABELS("threads");
TEST(PriorityWarning, EachKindClaimedOnceAcrossThreads) {
    // A claim made earlier in this process leaves no winner here.
    const bool already = priority_warning_printed(PriorityWarning::PolicyOrPriority);
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 100; ++k) {
                if (priority_warning_first(PriorityWarning::PolicyOrPriority)) winners.fetch_add(1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(winners.load(), already ? 0 : 1);
    EXPECT_TRUE(priority_warning_printed(PriorityWarning::PolicyOrPriority));
}

}  // namespace
