// The codec logger: its lock-free queue, the producer's text shaping, the writer's sinks and the
// trace buffer.
#include "codec/control/quill_logger.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_core.h"
#include "support/test_support.h"

namespace {

using namespace QuillLogger;

// Tests the codec logger from its queue up to the set-up a host uses. Log shapes a text and queues
// it, and a writer thread takes entries out and hands them to the sinks. The sinks here record
// what they get, so the tests stop the logger or destroy the core before comparing, which lets the
// queued entries arrive first. One sink can hold the writer still, which makes a full queue
// repeatable. The line formatter and the trace buffer are called directly, without a writer
// thread.
struct Seen {
    int32_t level;
    std::string text;
};

// Keeps every entry it is handed.
class RecordingSink : public LogSink {
public:
    explicit RecordingSink(int32_t minLevel = kDebug) : LogSink(minLevel) {}
    void WriteEntry(const LogEntry& e) override {
        // Entries come in on the writer's thread while the test may be reading from its own.
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({e.level, e.text});
    }
    void WriteLine(const char*, int) override {}
    // Asks for entries only, so the formatted-line method above can stay empty.
    bool WantsLines() const override { return false; }
    // Returns a copy and keeps the record, so sizes from later calls include everything seen
    // before.
    std::vector<Seen> Take() {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }
    std::mutex mutex;
    std::vector<Seen> seen;
};

// Holds the writer inside its first entry until released.
class HoldingSink : public RecordingSink {
public:
    void WriteEntry(const LogEntry& e) override {
        // Records before waiting, and the base class has let go of its own mutex by then, so Take
        // still works while the writer is held.
        RecordingSink::WriteEntry(e);
        std::unique_lock<std::mutex> lock(holdMutex);
        // Only the first entry waits; once entered is set, later ones pass straight through.
        if (!entered) {
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(holdMutex);
        // Tests the flag rather than relying on the notification, so it also returns when the
        // writer got there first.
        changed.wait(lock, [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(holdMutex);
        released = true;
        changed.notify_all();
    }
    std::mutex holdMutex;
    std::condition_variable changed;
    bool entered = false, released = false;
};

ORLAVEX_LABELS("threads");
TEST(QuillLoggerQueue, ProducersOnManyThreadsLoseAndMixNothing) {
    LogQueue q;
    constexpr int kProducers = 4, kEach = 3000;
    std::atomic<int> pushed{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // The producer number is captured by value because the loop variable changes while the
        // thread runs.
        producers.emplace_back([&, p] {
            char text[64];
            for (int i = 0; i < kEach; ++i) {
                // The zero-padded width runs from 20 to 49, so neighbouring messages differ in
                // length and leftovers of a longer text would show. The longest is 1 + 1 + 4 + 1 +
                // 49 = 56 characters, which fits the 64.
                std::snprintf(text, sizeof text, "%d:%d:%0*d", p, i, 20 + i % 30, i);
                // Full: try again, so that every message arrives once.
                while (!q.Push(p, text, int64_t(i))) std::this_thread::yield();
                pushed.fetch_add(1);
            }
        });
    }
    std::vector<int> next(kProducers, 0);
    int popped = 0, wrong = 0;
    LogEntry e;
    // Ends only after 4 * 3000 = 12000 pops, so a lost entry shows as a test that does not finish.
    while (popped < kProducers * kEach) {
        if (!q.Pop(e)) {
            std::this_thread::yield();
            continue;
        }
        ++popped;
        char expected[64];
        // Level and time are borrowed to carry the producer and message number, from which the
        // expected text is rebuilt.
        const int p = e.level;
        const int i = int(e.time_ns);
        std::snprintf(expected, sizeof expected, "%d:%d:%0*d", p, i, 20 + i % 30, i);
        // Each producer's entries arrive whole and in its order.
        if (p < 0 || p >= kProducers || i != next[p] || std::strcmp(e.text, expected) != 0 || e.flag != 1) ++wrong;
        // Picks up from the number just seen, so one gap counts as one error and not as thousands.
        if (p >= 0 && p < kProducers) next[p] = i + 1;
    }
    for (auto& t : producers) t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(q.Pop(e));
    // The pool holds 256 waiting entries at most.
    int accepted = 0;
    while (q.Push(0, "x", 0)) ++accepted;
    // Reaching the full 256 also shows that the 12000 earlier entries gave their places back.
    EXPECT_EQ(accepted, 256);
}

ORLAVEX_LABELS("threads");
TEST(QuillLoggerLog, BurstWithTheWriterHeldKeeps256AndNeverBlocks) {
    Logger logger;
    auto sink = std::make_shared<HoldingSink>();
    logger.AddSink(sink);
    logger.SetEnabled(true);
    ASSERT_TRUE(logger.Log(kInfo, "first"));
    // Wait until the writer has taken "first" out of the queue; otherwise it could still fill one
    // of the 256 places and the count below would vary.
    sink->WaitEntered();
    int queued = 0;
    for (int i = 0; i < 300; ++i) queued += logger.Log(kInfo, "burst {} of {}", i, 300) ? 1 : 0;
    EXPECT_EQ(queued, 256);
    // Must come before Stop, as the writer is still waiting inside the sink.
    sink->Release();
    logger.Stop();
    const auto seen = sink->Take();
    ASSERT_EQ(seen.size(), 257u);
    EXPECT_EQ(seen[0].text, "first\n");
    // The first 256 of the burst, in order; the rest were dropped at the producer.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(seen[size_t(i) + 1].text, fmt::format("burst {} of 300\n", i));
}

ORLAVEX_LABELS("threads");
TEST(QuillLoggerLog, MessagesAreCutAndEndWithANewline) {
    Logger logger;
    auto sink = std::make_shared<RecordingSink>();
    logger.AddSink(sink);
    // A disabled logger queues nothing.
    EXPECT_FALSE(logger.Log(kError, "{}", 1));
    logger.SetEnabled(true);
    // A stored text has at most 511 characters including its newline, so 511 x's lose one to make
    // room, and the 600 y's push the 5 out altogether.
    const std::string s511(511, 'x'), s600(600, 'y');
    EXPECT_TRUE(logger.Log(kWarning, "abc"));
    EXPECT_TRUE(logger.Log(kWarning, "{}", s511));
    EXPECT_TRUE(logger.Log(kWarning, "{}{}", s600, 5));
    EXPECT_TRUE(logger.Log(kDebug, "{}", 1));
    logger.Stop();
    const auto seen = sink->Take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].text, "abc\n");
    EXPECT_EQ(seen[1].text, std::string(510, 'x') + "\n");
    EXPECT_EQ(seen[2].text, std::string(510, 'y') + "\n");
    EXPECT_EQ(seen[3].text, "1\n");
    EXPECT_EQ(seen[3].level, kDebug);
}

TEST(QuillLoggerLog, LinesCarryLocalTimeLevelAndTextCutTo511) {
    LogEntry e;
    e.level = kWarning;
    std::strcpy(e.text, "disk almost full\n");
    e.time_ns = int64_t(1700000000) * 1000000000 + 123456789;
    char line[kTextChars];
    int n = LogSinker::FormatLine(e, line);
    const time_t seconds = 1700000000;
    tm local{};
    // The expected text is built from local time too, so the test holds in any time zone; the
    // nanoseconds 123456789 are cut to .123.
    localtime_r(&seconds, &local);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%d-%02d-%02d %02d:%02d:%02d.123  warning: disk almost full\n",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    EXPECT_EQ(std::string(line, size_t(n)), expected);
    // An entry's longest text: the line is cut to 511 characters, the last one a newline.
    std::memset(e.text, 'z', 510);
    // 510 letters, the newline and the terminator fill the 512 characters of an entry.
    e.text[510] = '\n';
    e.text[511] = '\0';
    n = LogSinker::FormatLine(e, line);
    // Date, time, level and separators take 34 characters, leaving room for 476 of the 510 z's and
    // the newline: 34 + 476 + 1 = 511.
    EXPECT_EQ(n, 511);
    EXPECT_EQ(line[510], '\n');
    EXPECT_EQ(std::strlen(line), 511u);
    EXPECT_EQ(line[509], 'z');
    // Marker levels are named, with an empty text.
    e.level = kTraceEnd;
    e.text[0] = '\0';
    n = LogSinker::FormatLine(e, line);
    EXPECT_TRUE(std::regex_match(std::string(line, size_t(n)),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.123 --------End trace: \n)")));
}

TEST(QuillLoggerTracer, WarningDumpsTheNewest512TracesOldestFirst) {
    LogTracer tracer;
    auto sink = std::make_shared<RecordingSink>(kTrace);
    tracer.AddSink(sink);
    LogEntry e;
    e.level = kTrace;
    for (int i = 0; i < 600; ++i) {
        std::snprintf(e.text, sizeof e.text, "t%d\n", i);
        tracer.WriteEntry(e);
    }
    EXPECT_TRUE(sink->Take().empty());  // traces alone go nowhere
    e.level = kWarning;
    std::strcpy(e.text, "w\n");
    tracer.WriteEntry(e);
    auto seen = sink->Take();
    // The warning itself, the opening marker, 512 traces and the closing marker: 515 entries.
    ASSERT_EQ(seen.size(), 1u + 1u + 512u + 1u);
    EXPECT_EQ(seen[0].text, "w\n");
    EXPECT_EQ(seen[1].level, kTraceBegin);
    // Of 600 traces the oldest 600 - 512 = 88 were overwritten, so the dump runs from t88 to t599.
    for (int i = 0; i < 512; ++i) EXPECT_EQ(seen[size_t(i) + 2].text, fmt::format("t{}\n", 88 + i));
    EXPECT_EQ(seen.back().level, kTraceEnd);
    // The dump empties the buffer; an info message dumps nothing.
    e.level = kTrace;
    tracer.WriteEntry(e);
    e.level = kInfo;
    tracer.WriteEntry(e);
    EXPECT_EQ(sink->Take().size(), seen.size() + 1);
    e.level = kError;
    tracer.WriteEntry(e);
    // Five more than the first 515: the info message from before, then these four. The trace was
    // still there, so the info message had not emptied the buffer.
    EXPECT_EQ(sink->Take().size(), seen.size() + 5);  // error, marker, the trace, marker
}

// The handle's folder set-up: a trace and then an error reach the file with the trace dump
// around the trace line; the console shows the error only.
ORLAVEX_LABELS("threads");
TEST(QuillLoggerSetup, TraceThenErrorInTheFileAndErrorAloneOnTheConsole) {
    testsupport::TempDir dir;
    testing::internal::CaptureStdout();
    {
        // The inner scope destroys the set-up and then the core, so the output is complete before
        // the console and the file are read.
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        setup.UseFolder(dir.path().c_str());
        core->Log().Log(kTrace, "reading sentence {}", 7);
        core->Log().Log(kError, "lost device {}", "/dev/ttyUSB0");
    }
    const std::string console = testing::internal::GetCapturedStdout();
    // The whole console text has to match, so a trace line or marker there would fail the test.
    EXPECT_TRUE(std::regex_match(console, std::regex(R"([-0-9]+ [:.0-9]+    error: lost device /dev/ttyUSB0\n)")))
        << console;
    const auto files = testsupport::command_output("ls " + dir.path());
    // Matches exactly one name and its newline, so a second file in the folder fails here; the
    // newline is cut off below to get the file name.
    ASSERT_TRUE(std::regex_match(files, std::regex(R"(quillex_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.log\n)"))) << files;
    const std::string text = testsupport::read_file(dir.file(files.substr(0, files.size() - 1)));
    EXPECT_TRUE(std::regex_match(text, std::regex(R"([-0-9]+ [:.0-9]+    error: lost device /dev/ttyUSB0\n)"
                                                  R"([-0-9]+ [:.0-9]+ --------Trace: \n)"
                                                  R"([-0-9]+ [:.0-9]+    trace: reading sentence 7\n)"
                                                  R"([-0-9]+ [:.0-9]+ --------End trace: \n)")))
        << text;
}

class HostLog : public HostLogCallback {
public:
    // Needs no lock, because the record is read only after the core is gone.
    void LogMessage(int32_t level, const char* text) override { seen.push_back({level, text}); }
    std::vector<Seen> seen;
};

ORLAVEX_LABELS("threads");
TEST(QuillLoggerSetup, HostCallbacksReceiveEveryEntryAndNullOnesSayItOnce) {
    HostLog host;
    {
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        setup.UseCallback(&host);
        core->Log().Log(kDebug, "d");
        core->Log().Log(kCritical, "c{}", 1);
    }
    ASSERT_EQ(host.seen.size(), 2u);
    EXPECT_EQ(host.seen[0].level, kDebug);
    EXPECT_EQ(host.seen[1].text, "c1\n");

    struct Calls {
        std::vector<std::string> texts;
        static void Take(int32_t, const char* text, uintptr_t context) {
            reinterpret_cast<Calls*>(context)->texts.push_back(text);
        }
    } calls;
    testing::internal::CaptureStderr();
    {
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        // The null callback is set up beside a working function, which must still receive all
        // three entries, while the complaint appears once and not per entry.
        setup.UseCallback(nullptr);
        setup.UseFunction(&Calls::Take, reinterpret_cast<uintptr_t>(&calls));
        for (int i = 0; i < 3; ++i) core->Log().Log(kError, "e{}", i);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::count_occurrences(err, "NULL callback received - disabling logging"), 1) << err;
    EXPECT_EQ(calls.texts, (std::vector<std::string>{"e0\n", "e1\n", "e2\n"}));
}

}  // namespace
