#pragma once
// The codec's logger. Any codec thread formats a message into a stack buffer and drops it into a
// bounded lock-free queue (no allocation, no lock, no system call besides the clock); one writer
// thread per logger takes the entries out and hands them to its sinks: the console, a daily log
// file behind a trace buffer, or the host's callback. The trace buffer keeps the newest trace
// entries and writes them out only when a warning or worse comes, so the file carries the context
// of every problem without the volume of continuous tracing.
#include <fmt/core.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kz_thread.h"

namespace QuillLogger {

// Levels 0-5 are messages; 6 to 8 are the writer's own markers.
enum Level : int32_t {
    kDebug = 0,
    kTrace = 1,
    kInfo = 2,
    kWarning = 3,
    kError = 4,
    kCritical = 5,
    kShutdown = 6,    // ends the writer thread; never written out
    kTraceBegin = 7,  // written before a trace dump
    kTraceEnd = 8,    // written after a trace dump
};
// The fixed-width name of a level in log lines ("   error", "--------Trace"); "" for others.
const char* level_name(int32_t level);

constexpr int kTextChars = 512;  // a message's formatting buffer and a log line's length limit

// One message, copied by value through the queue.
struct LogEntry {
    int32_t level = kTrace;
    uint8_t flag = 1;
    char text[kTextChars + 1] = {};
    int64_t time_ns = 0;  // real-time clock
};

// Nanoseconds of the real-time clock.
int64_t realtime_ns();

// Michael-Scott queue over a pool of 257 preallocated nodes, one of them always the sentinel, so
// at most 256 entries wait. Head, tail, free list and every node's link are 32-bit words: a node
// index in the low 16 bits (kNoNode = none) and a count in the high 16 bits that each successful
// compare-and-swap increments, so that a recycled node is never taken for the one seen before.
// Any number of producers; one consumer.
class LogQueue {
public:
    static constexpr uint32_t kNodes = 257;
    static constexpr uint32_t kNoNode = 0x101;

    LogQueue();
    ~LogQueue();
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Queues a copy of the entry; false (and nothing queued) when no node is free.
    bool Push(const LogEntry& entry) { return Push(entry.level, entry.text, entry.time_ns); }
    // Queues an entry of text (at most kTextChars characters are taken) with flag 1.
    bool Push(int32_t level, const char* text, int64_t time_ns);
    // The oldest entry; false when the queue is empty. The consumer's side only.
    bool Pop(LogEntry& out);

private:
    struct alignas(64) Node {
        std::atomic<uint32_t> link;
        LogEntry entry;
    };
    uint32_t TakeFree();
    void GiveFree(uint32_t index);

    Node* nodes_;
    alignas(64) std::atomic<uint32_t> head_;
    std::atomic<uint32_t> tail_;
    alignas(64) std::atomic<uint32_t> free_;
};

// Where entries go. The writer thread alone calls a sink, so sinks need no locking for writing.
class LogSink {
public:
    explicit LogSink(int32_t minLevel) : minLevel_(minLevel) {}
    virtual ~LogSink() = default;
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    virtual void WriteEntry(const LogEntry& entry) = 0;
    virtual void WriteLine(const char* text, int length) = 0;
    // True: the sink is handed the formatted line; false: the entry.
    virtual bool WantsLines() const = 0;
    virtual void Flush() {}

    int32_t MinLevel() const { return minLevel_; }

protected:
    int32_t minLevel_;
};

// A list of sinks and the line buffer they share.
class LogSinker {
public:
    LogSinker() = default;
    virtual ~LogSinker() = default;
    LogSinker(const LogSinker&) = delete;
    LogSinker& operator=(const LogSinker&) = delete;

    void AddSink(std::shared_ptr<LogSink> sink);
    // Hands the entry to every sink whose minimum level it reaches, in order: the line (made once
    // per entry) to those that want lines, the entry to the others.
    void Dispatch(const LogEntry& entry);
    // The log line of an entry: "Y-MM-DD hh:mm:ss.mmm <level>: <text>" in local time, cut to
    // 511 characters that end with a newline. Returns the length.
    static int FormatLine(const LogEntry& entry, char (&line)[kTextChars]);

protected:
    std::mutex sinksMutex_;  // AddSink against the writer's dispatch
    std::vector<std::shared_ptr<LogSink>> sinks_;
    char line_[kTextChars] = {};
};

class Logger : public LogSinker {
public:
    // Starts the writer thread (unplaced) and waits until it is registered.
    Logger();
    ~Logger() override;

    void SetEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // Formats the message (cut at 512 characters; it always ends with a newline, at the latest
    // at position 510) and queues it with the current time. Nothing is formatted while the logger
    // is disabled. Never blocks; returns whether the entry was queued (false also when the queue
    // was full and the entry dropped).
    template <class... Args>
    bool Log(int32_t level, fmt::format_string<Args...> format, Args&&... args) {
        if (!enabled_.load(std::memory_order_relaxed)) return false;
        char buffer[kTextChars];
        const auto result = fmt::format_to_n(buffer, kTextChars, format, std::forward<Args>(args)...);
        return Submit(level, buffer, result.size);
    }

    // Disables the logger, queues the shutdown marker behind every waiting entry and joins the
    // writer. Further calls do nothing.
    void Stop();
    bool Stopped() const { return stopped_.load(std::memory_order_acquire); }
    // The writer thread (0 once stopped).
    pthread_t WriterHandle() const { return writer_.Handle(); }
    // Applies a priority code to the writer.
    void SetWriterPriority(int32_t code) { writer_.SetPriority(code, false); }

private:
    class Writer : public KZ_Thread {
    public:
        explicit Writer(Logger& owner) : KZ_Thread(0, "Quillex logger"), owner_(owner) {}
        ~Writer() override { Stop(); }
        void LocalThreadFunction() override { owner_.WriterLoop(); }

    private:
        Logger& owner_;
    };

    bool Submit(int32_t level, char* buffer, size_t size);
    void WriterLoop();

    std::atomic<bool> enabled_{false};
    LogQueue queue_;
    std::atomic<bool> stopped_{false};
    // Wakes the writer from its idle wait at Stop (producers never touch it).
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool wakeRequested_ = false;
    std::mutex stopMutex_;
    Writer writer_;
};

}  // namespace QuillLogger
