/*
 * Drives assert_log with true and false conditions and checks the three traces of a failure: a
 * line appended to the log file, the last error text and the error count. The fixture makes a
 * temporary folder the working directory, so each test has a log of its own. The text and the
 * count live on between tests, so tests set a known text first or compare the count with an
 * earlier reading.
 */
#include "platform/assert_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

std::string last_error() {
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    return text;
}

class AssertLogTest : public testing::Test {
protected:
    // The order of these two members matters: the folder must exist before chdir enters it, and
    // reverse destruction leaves it before it goes away.
    testsupport::TempDir dir;
    testsupport::ScopedChdir chdir{dir.path()};
    std::string LogPath() const { return dir.file(kAssertLogFileName); }
};

TEST_F(AssertLogTest, TrueConditionHasNoEffect) {
    record_last_error("earlier");
    const int32_t before = error_count();
    assert_log(true, "never shown");
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(last_error(), "earlier");
    EXPECT_EQ(error_count(), before);
}

TEST_F(AssertLogTest, FailureAppendsLineSetsTextAndCounts) {
    // The older line must survive, which shows that the log is appended to and not truncated.
    testsupport::write_file(LogPath(), "older line\n");
    const int32_t before = error_count();
    assert_log(false, "first check");
    assert_log(1 + 1 == 3, "second check");
    EXPECT_EQ(testsupport::read_file(LogPath()),
              "older line\nVarnok Orlavex: ASSERT failed: first check\nVarnok Orlavex: ASSERT failed: second check\n");
    // The log keeps both failures, the text only the latest.
    EXPECT_EQ(last_error(), "second check");
    EXPECT_EQ(error_count(), before + 2);
}

TEST_F(AssertLogTest, RemovedLogIsCreatedAgain) {
    assert_log(false, "one");
    // The second failure can only reach a new file if the log is opened by name again; a handle
    // kept open would go on writing to the removed file.
    std::filesystem::remove(LogPath());
    assert_log(false, "two");
    EXPECT_EQ(testsupport::read_file(LogPath()), "Varnok Orlavex: ASSERT failed: two\n");
}

TEST_F(AssertLogTest, LongMessageIsLoggedWholeAndCutInTheText) {
    const std::string message(2000, 'm');
    assert_log(false, message.c_str());
    EXPECT_EQ(testsupport::read_file(LogPath()), "Varnok Orlavex: ASSERT failed: " + message + "\n");
    // 1023 characters and the terminating null make 1024 bytes.
    EXPECT_EQ(last_error(), message.substr(0, 1023));
}

// A log that cannot be opened (here a folder in its place, which refuses even a privileged
// user) must not lose the failure.
TEST_F(AssertLogTest, UnwritableLogStillRecordsTheFailure) {
    std::filesystem::create_directory(LogPath());
    record_last_error("earlier");
    const int32_t before = error_count();
    assert_log(false, "lost log line");
    EXPECT_EQ(last_error(), "lost log line");
    EXPECT_EQ(error_count(), before + 1);
    EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
}

ORLAVEX_LABELS("threads");
TEST_F(AssertLogTest, LinesFromManyThreadsAreWhole) {
    constexpr int kThreads = 8;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread repeats a letter of its own, so pieces of two lines mixed together would
            // show: thread 2 writes its digit and then 200 times 'c'.
            const std::string message = "thread " + std::to_string(t) + " " + std::string(200, static_cast<char>('a' + t));
            for (int i = 0; i < kEach; ++i) assert_log(false, message.c_str());
        });
    }
    for (auto& th : threads) th.join();
    std::istringstream log(testsupport::read_file(LogPath()));
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        ++lines;
        const std::string prefix = "Varnok Orlavex: ASSERT failed: thread ";
        ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        // Reading one digit is enough for threads 0 to 7; with more than ten threads this would
        // have to parse a longer number.
        const int t = line[prefix.size()] - '0';
        ASSERT_EQ(line, prefix + std::to_string(t) + " " + std::string(200, static_cast<char>('a' + t)));
    }
    // 8 threads with 50 failures each make 400 lines, so a lost line shows here even when all the
    // others are whole.
    EXPECT_EQ(lines, kThreads * kEach);
}

}  // namespace
