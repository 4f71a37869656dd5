/*
 * Moves messages from the threads that log them to the sinks by way of one writer thread. Submit
 * finishes the text in the caller's buffer, Push copies it into a pooled node, and WriterLoop pops
 * entries and dispatches them. Nodes circulate between the free list and the queue, and the node
 * popped last stays behind as the sentinel. Shutdown depends on order: logging is disabled, a
 * marker is queued, the writer is woken, and only then is it joined.
 */
#include "codec/control/quill_logger.h"

#include <fmt/format.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/thread_registry.h"

namespace QuillLogger {

namespace {

// For example, next_word(0x00020005, 7) gives 0x00030007. The count wraps from 0xFFFF to 0 without
// disturbing the index.
constexpr uint32_t kIndexMask = 0xFFFFu;

uint32_t index_of(uint32_t word) { return word & kIndexMask; }
// The word that replaces `old` by a successful compare-and-swap: index i, count one higher.
uint32_t next_word(uint32_t old, uint32_t i) { return ((old & ~kIndexMask) + 0x10000u) | i; }

// Indexed by the Level value, so the order must follow the enum and a new level needs a name here.
const char* const kLevelNames[] = {"   debug", "   trace", "    info",         " warning",      "   error",
                                   "critical", "--------Shutdown", "--------Trace", "--------End trace"};

}  // namespace

const char* level_name(int32_t level) { return level >= 0 && level <= kTraceEnd ? kLevelNames[level] : ""; }

int64_t realtime_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- queue

LogQueue::LogQueue() : nodes_(new Node[kNodes]) {
    // Every node on the free list (node i links to i + 1), then one taken as the sentinel.
    for (uint32_t i = 0; i < kNodes; ++i) nodes_[i].link.store(i + 1 < kNodes ? i + 1 : kNoNode);
    free_.store(0);
    const uint32_t sentinel = TakeFree();
    nodes_[sentinel].entry = LogEntry{};
    nodes_[sentinel].entry.time_ns = realtime_ns();
    // The node's link still names node 1 from the free list. Unless it is cut here, the queue
    // would take that free node for a waiting entry.
    nodes_[sentinel].link.store(next_word(nodes_[sentinel].link.load(), kNoNode));
    head_.store(sentinel);
    tail_.store(sentinel);
}

LogQueue::~LogQueue() { delete[] nodes_; }

uint32_t LogQueue::TakeFree() {
    uint32_t top = free_.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t i = index_of(top);
        if (i == kNoNode) return kNoNode;
        // The node may be taken by another producer meanwhile: then its link is stale, but the
        // free word's count has moved on and the exchange fails.
        const uint32_t below = index_of(nodes_[i].link.load(std::memory_order_acquire));
        // On failure the exchange reloads top, so the loop goes on with the current word. Reading
        // a stale link is harmless because nodes stay allocated as long as the queue lives.
        if (free_.compare_exchange_weak(top, next_word(top, below), std::memory_order_acq_rel,
                                        std::memory_order_acquire))
            return i;
    }
}

void LogQueue::GiveFree(uint32_t i) {
    uint32_t top = free_.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t link = nodes_[i].link.load(std::memory_order_relaxed);
        // The link's count carries on across reuse, so a producer still holding an older link word
        // of this node fails its exchange. The release in the exchange below publishes this
        // relaxed store.
        nodes_[i].link.store(next_word(link, index_of(top)), std::memory_order_relaxed);
        if (free_.compare_exchange_weak(top, next_word(top, i), std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

bool LogQueue::Push(int32_t level, const char* text, int64_t time_ns) {
    const uint32_t i = TakeFree();
    if (i == kNoNode) return false;
    LogEntry& e = nodes_[i].entry;
    e.level = level;
    e.flag = 1;
    // The node's text has one character more than kTextChars, so a full 512-character text still
    // has room for its terminator.
    const size_t n = strnlen(text, kTextChars);
    std::memcpy(e.text, text, n);
    e.text[n] = '\0';
    e.time_ns = time_ns;
    const uint32_t link = nodes_[i].link.load(std::memory_order_relaxed);
    nodes_[i].link.store(next_word(link, kNoNode), std::memory_order_relaxed);
    for (;;) {
        uint32_t tail = tail_.load(std::memory_order_acquire);
        const uint32_t t = index_of(tail);
        uint32_t next = nodes_[t].link.load(std::memory_order_acquire);
        // If the tail has moved, node t may already have been recycled, and the link just read
        // would say nothing about the end of the queue.
        if (tail != tail_.load(std::memory_order_acquire)) continue;
        if (index_of(next) == kNoNode) {
            // Link the node behind the tail; the release publishes its contents.
            if (nodes_[t].link.compare_exchange_weak(next, next_word(next, i), std::memory_order_acq_rel,
                                                     std::memory_order_acquire)) {
                // The entry is already queued once the link is set. Failure here only means that
                // another thread has moved the tail on, so the result is ignored.
                tail_.compare_exchange_strong(tail, next_word(tail, i), std::memory_order_acq_rel,
                                              std::memory_order_acquire);
                return true;
            }
        } else {
            // The tail lags behind a node another producer linked: help it forward.
            tail_.compare_exchange_strong(tail, next_word(tail, index_of(next)), std::memory_order_acq_rel,
                                          std::memory_order_acquire);
        }
    }
}

bool LogQueue::Pop(LogEntry& out) {
    for (;;) {
        uint32_t head = head_.load(std::memory_order_acquire);
        uint32_t tail = tail_.load(std::memory_order_acquire);
        const uint32_t next = nodes_[index_of(head)].link.load(std::memory_order_acquire);
        if (head != head_.load(std::memory_order_acquire)) continue;
        // Equal indices mean an empty queue or a lagging tail. The tail must be moved on before
        // head passes it, or it would point at a node on the free list.
        if (index_of(head) == index_of(tail)) {
            if (index_of(next) == kNoNode) return false;
            tail_.compare_exchange_strong(tail, next_word(tail, index_of(next)), std::memory_order_acq_rel,
                                          std::memory_order_acquire);
            continue;
        }
        // One consumer: the node behind head is complete and nobody else takes it.
        const LogEntry& e = nodes_[index_of(next)].entry;
        out.level = e.level;
        out.flag = e.flag;
        out.time_ns = e.time_ns;
        const size_t n = strnlen(e.text, kTextChars);
        std::memcpy(out.text, e.text, n);
        out.text[n] = '\0';
        if (head_.compare_exchange_strong(head, next_word(head, index_of(next)), std::memory_order_acq_rel,
                                          std::memory_order_acquire)) {
            // The old sentinel is freed, not the node just read: that one becomes the new
            // sentinel, its entry already copied out.
            GiveFree(index_of(head));
            return true;
        }
    }
}

// ---- sinks

void LogSinker::AddSink(std::shared_ptr<LogSink> sink) {
    if (!sink) return;
    std::lock_guard<std::mutex> lock(sinksMutex_);
    sinks_.push_back(std::move(sink));
}

int LogSinker::FormatLine(const LogEntry& entry, char (&line)[kTextChars]) {
    const time_t seconds = time_t(entry.time_ns / 1000000000);
    // For a time of 12345678901 ns, seconds is 12 and this gives 12345 - 12000 = 345.
    const int ms = int(entry.time_ns / 1000000 - int64_t(seconds) * 1000);
    tm local{};
    localtime_r(&seconds, &local);
    const auto r = fmt::format_to_n(line, kTextChars, "{:d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}.{:03d} {}: {}",
                                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec, ms, level_name(entry.level), entry.text);
    int length = int(std::min<size_t>(r.size, kTextChars));
    // Looks at the last character that can be kept. A 50-character line without a newline gets one
    // at index 50 and becomes 51 long; a line of 600 is cut, with the newline at 510, the
    // terminator at 511 and a length of 511. The trace markers, whose text is empty, get their
    // newline here.
    const int last = std::min(length, kTextChars - 1) - 1;
    if (last < 0 || line[last] != '\n') {
        line[std::min(length, kTextChars - 2)] = '\n';
        length += 1;
    }
    length = std::min(length, kTextChars - 1);
    line[length] = '\0';
    return length;
}

void LogSinker::Dispatch(const LogEntry& entry) {
    std::lock_guard<std::mutex> lock(sinksMutex_);
    bool formatted = false;
    int length = 0;
    for (const auto& s : sinks_) {
        const std::shared_ptr<LogSink> sink = s;
        if (entry.level < sink->MinLevel()) continue;
        if (sink->WantsLines()) {
            // Formatting waits for the first sink that wants the line, so an entry that goes only
            // to entry sinks costs none.
            if (!formatted) {
                length = FormatLine(entry, line_);
                formatted = true;
            }
            sink->WriteLine(line_, length);
        } else {
            sink->WriteEntry(entry);
        }
    }
}

// ---- logger

Logger::Logger() : writer_(*this) { writer_.Start(kPriorityUnchanged); }

Logger::~Logger() {
    // The writer must be joined before the sinks go, as it may still be dispatching to them.
    Stop();
    std::lock_guard<std::mutex> lock(sinksMutex_);
    sinks_.clear();
}

bool Logger::Submit(int32_t level, char* buffer, size_t size) {
    const size_t length = std::min<size_t>(size, kTextChars);
    // The formatter adds no terminator, but Push needs one. A size of 5 puts the newline at 5 and
    // the terminator at 6; a size of 600 puts them at 510 and 511, the end of the buffer.
    buffer[std::min<size_t>(length, kTextChars - 2)] = '\n';
    buffer[std::min<size_t>(length + 1, kTextChars - 1)] = '\0';
    return queue_.Push(level, buffer, realtime_ns());
}

void Logger::Stop() {
    std::lock_guard<std::mutex> stopLock(stopMutex_);
    // A second caller waits on stopMutex_ until the first has joined the writer, then leaves here.
    if (writer_.Handle() == 0) return;
    enabled_.store(false, std::memory_order_relaxed);
    // The marker waits for a free node: it must come after every entry still queued.
    while (!queue_.Push(kShutdown, "", realtime_ns())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
        // Set under the mutex so the wake-up cannot fall between the writer's check and its sleep,
        // which would cost up to 100 ms.
        wakeRequested_ = true;
    }
    wake_.notify_one();
    writer_.Stop();
}

void Logger::WriterLoop() {
    LinuxThreadAllowNice();
    LogEntry entry;
    for (;;) {
        if (!queue_.Pop(entry)) {
            // Idle: look again in 100 ms, or at once when Stop asks.
            std::unique_lock<std::mutex> lock(wakeMutex_);
            // Producers do not notify, so an entry queued while the writer is idle may wait up to
            // 100 ms.
            wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return wakeRequested_; });
            wakeRequested_ = false;
            continue;
        }
        // Tested before dispatch, so the marker reaches no sink.
        if (entry.level == kShutdown) {
            stopped_.store(true, std::memory_order_release);
            return;
        }
        Dispatch(entry);
    }
}

}  // namespace QuillLogger
