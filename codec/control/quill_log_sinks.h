#pragma once
// The codec logger's sinks: the console, the daily log files, the trace buffer in front of them
// and the host's callbacks.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "codec/control/quill_logger.h"

class QuillexCore;

namespace QuillLogger {

// Writes each line to standard output and flushes.
class StdoutLogSink : public LogSink {
public:
    explicit StdoutLogSink(int32_t minLevel = kInfo) : LogSink(minLevel) {}
    void WriteEntry(const LogEntry&) override {}
    void WriteLine(const char* text, int length) override;
    bool WantsLines() const override { return true; }
};

// One file per day in a folder, "<base>_Y-MM-DD_hh-mm-ss.log" by the local time it was opened:
// the first line opens one, and the first line after each 03:00 local time closes it with
// "Rotating log..." and opens the next. At each opening the oldest of the sink's own files go
// while they hold more than the core's LogFolderLimit; files of other names are never counted
// or touched.
class FileLogSink : public LogSink {
public:
    FileLogSink(QuillexCore& core, const char* folder, const char* baseName, int32_t minLevel = kTrace);
    ~FileLogSink() override;
    void WriteEntry(const LogEntry&) override {}
    void WriteLine(const char* text, int length) override;
    bool WantsLines() const override { return true; }
    void Flush() override;

    // The path of the open file ("" when none).
    std::string CurrentPath() const;

private:
    void Rotate(int64_t now_ns);
    void RemoveOldFiles(int64_t now_ns);
    bool IsOwnFile(const char* name) const;
    // Writes a removal failure into the open file, if any.
    void ReportIntoFile(const char* text, const char* detail);

    QuillexCore& core_;
    int64_t nextRotation_ = 0;  // real-time nanoseconds
    std::string folder_;
    std::string baseName_;
    std::string prefix_;  // folder "/" base name
    mutable std::mutex fileMutex_;
    char path_[256] = {};
    std::FILE* file_ = nullptr;
};

// Keeps the newest 512 trace entries in a ring and hands every other entry to its own sinks;
// a warning or worse is followed by a dump of the stored trace entries, oldest first, between
// a "--------Trace" and a "--------End trace" marker.
class LogTracer : public LogSink, public LogSinker {
public:
    static constexpr int kEntries = 512;
    explicit LogTracer(int32_t minLevel = kDebug);
    void WriteEntry(const LogEntry& entry) override;
    void WriteLine(const char*, int) override {}
    bool WantsLines() const override { return false; }

private:
    std::unique_ptr<LogEntry[]> ring_;
    int index_ = 0;
    int fill_ = 0;
};

// The host's log object: its first operation receives each entry's level and text.
class HostLogCallback {
public:
    virtual void LogMessage(int32_t level, const char* text) = 0;

protected:
    ~HostLogCallback() = default;
};

// Hands each entry to the host's object. A null object prints
// "NULL callback received - disabling logging" once and the sink ignores everything.
class VarnokCallbackLogSink : public LogSink {
public:
    explicit VarnokCallbackLogSink(HostLogCallback* host, int32_t minLevel = kDebug);
    void WriteEntry(const LogEntry& entry) override;
    void WriteLine(const char*, int) override {}
    bool WantsLines() const override { return false; }

private:
    HostLogCallback* host_;
};

using LogFunction = void (*)(int32_t level, const char* text, uintptr_t context);

// Hands each entry to a plain function with its context word; a null function as above.
class CallbackLogSink : public LogSink {
public:
    CallbackLogSink(LogFunction function, uintptr_t context, int32_t minLevel = kDebug);
    void WriteEntry(const LogEntry& entry) override;
    void WriteLine(const char*, int) override {}
    bool WantsLines() const override { return false; }

private:
    LogFunction function_;
    uintptr_t context_;
};

}  // namespace QuillLogger
