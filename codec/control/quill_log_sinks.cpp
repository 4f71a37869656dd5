/*
 * Carries log entries to standard output, to dated files under a size limit, through a trace ring,
 * and to host callbacks. A file line first checks the clock; when a rotation is due, old files are
 * removed, the open file is closed and a new one opened before the line is written. The file
 * helpers take the file mutex themselves, so they must be called without it. The trace ring passes
 * entries on to its own list of sinks through the inherited dispatch.
 */
#include "codec/control/quill_log_sinks.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "codec/control/quillex_core.h"

namespace QuillLogger {

namespace {

constexpr int64_t kNsPerSecond = 1000000000;
// A pass deletes at most one file, so this bounds how long one rotation can delay the writer.
constexpr int kMaxRemovalPasses = 100;

void print_null_callback() { std::fputs("NULL callback received - disabling logging", stderr); }

}  // namespace

// ---- console

void StdoutLogSink::WriteLine(const char* text, int length) {
    std::fwrite(text, 1, size_t(length), stdout);
    std::fflush(stdout);
}

// ---- daily files

FileLogSink::FileLogSink(QuillexCore& core, const char* folder, const char* baseName, int32_t minLevel)
    : LogSink(minLevel), core_(core), folder_(folder ? folder : ""), baseName_(baseName ? baseName : "") {
    prefix_ = folder_ + "/" + baseName_;
}

FileLogSink::~FileLogSink() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

std::string FileLogSink::CurrentPath() const {
    std::lock_guard<std::mutex> lock(fileMutex_);
    return file_ ? std::string(path_) : std::string();
}

void FileLogSink::Flush() {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (file_) std::fflush(file_);
}

// nextRotation_ starts at 0, so the first line opens a file. It moves on even when the open fails,
// and lines are then dropped until the next rotation. It is read without the lock, which relies on
// a single writing thread.
void FileLogSink::WriteLine(const char* text, int length) {
    const int64_t now = realtime_ns();
    if (now > nextRotation_) {
        Rotate(now);
        // The next 03:00:00 local time: today's, or tomorrow's when it is already past.
        const time_t seconds = time_t(now / kNsPerSecond);
        tm local{};
        localtime_r(&seconds, &local);
        local.tm_hour = 3;
        local.tm_min = 0;
        local.tm_sec = 0;
        local.tm_isdst = -1;
        int64_t at = int64_t(mktime(&local));
        // At 14:00 today's 03:00 lies 11 hours back, so a day is added; at 01:00 it is still two
        // hours ahead and stays.
        if (int64_t(seconds) >= at) at += 86400;
        nextRotation_ = at * kNsPerSecond;
    }
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (file_) std::fwrite(text, 1, size_t(length), file_);
}

void FileLogSink::Rotate(int64_t now) {
    if (mkdir(folder_.c_str(), 0775) != 0 && errno != EEXIST)
        std::fprintf(stderr, "Failed to create folder for log files: %s\n", folder_.c_str());
    // Runs before the lock is taken, because ReportIntoFile locks the same non-recursive mutex,
    // and before the old file is closed, so that a failure can still be reported into it.
    RemoveOldFiles(now);
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (file_) {
        std::fputs("Rotating log...\n", file_);
        std::fflush(file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    const time_t seconds = time_t(now / kNsPerSecond);
    tm local{};
    localtime_r(&seconds, &local);
    const auto r = fmt::format_to_n(path_, sizeof path_ - 1, "{}_{:d}-{:02d}-{:02d}_{:02d}-{:02d}-{:02d}.log", prefix_,
                                    local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                    local.tm_min, local.tm_sec);
    // r.size is the full length even when the path was cut: 300 characters would put the
    // terminator at index 255.
    path_[std::min<size_t>(r.size, sizeof path_ - 1)] = '\0';
    file_ = std::fopen(path_, "ab");
    if (!file_) {
        const int e = errno;
        std::fprintf(stderr, "Failed to open file %s: %d / %s\n", path_, e, std::strerror(e));
    }
}

bool FileLogSink::IsOwnFile(const char* name) const {
    // "<base>_*.log": only the sink's own files count toward the limit and may go.
    const size_t n = std::strlen(name);
    const size_t b = baseName_.size();
    // The length test comes first so that "_" and ".log" cannot overlap: with base "log", the 8
    // characters of "log_.log" are refused and "log_a.log" passes.
    return n > b + 1 + 4 && std::strncmp(name, baseName_.c_str(), b) == 0 && name[b] == '_' &&
           std::strcmp(name + n - 4, ".log") == 0;
}

void FileLogSink::ReportIntoFile(const char* text, const char* detail) {
    std::lock_guard<std::mutex> lock(fileMutex_);
    if (!file_) return;
    std::fputs(text, file_);
    if (detail) std::fputs(detail, file_);
    std::fflush(file_);
}

void FileLogSink::RemoveOldFiles(int64_t now) {
    const int64_t nowSeconds = now / kNsPerSecond;
    // The setting counts units of 1048576 bytes; widening it before the multiplication keeps large
    // values from overflowing 32 bits.
    const int64_t limit =
        int64_t(core_.InternalSettings().GetInt(QuillexInternalIntKey::LogFolderLimit)) * (int64_t(1) << 20);
    for (int pass = 0; pass < kMaxRemovalPasses; ++pass) {
        DIR* dir = opendir(folder_.c_str());
        if (!dir) {
            ReportIntoFile("ERROR: Failed to remove old log files", nullptr);
            return;
        }
        const int dirFd = dirfd(dir);
        int64_t total = 0;
        std::string oldest;
        int64_t oldestTime = nowSeconds;
        int64_t oldestSize = 0;
        while (const dirent* e = readdir(dir)) {
            if (!IsOwnFile(e->d_name)) continue;
            struct stat st {};
            if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            total += int64_t(st.st_size);
            // A file written in the current second is never chosen.
            if (int64_t(st.st_mtim.tv_sec) < oldestTime) {
                oldestTime = int64_t(st.st_mtim.tv_sec);
                oldest = e->d_name;
                oldestSize = int64_t(st.st_size);
            }
        }
        closedir(dir);
        if (total <= limit || oldest.empty()) return;
        const std::string path = folder_ + "/" + oldest;
        // A failed removal ends the work, since another pass could choose the same file again.
        if (unlink(path.c_str()) != 0) {
            ReportIntoFile("ERROR: Failed to remove old log file: ", std::strerror(errno));
            return;
        }
        // Saves a rescan once enough is gone: with a limit of 10 MiB and 12 in use, removing 3
        // ends here, while removing 1 leaves 11 and needs another pass.
        if (total - oldestSize < limit) return;
    }
}

// ---- trace buffer

LogTracer::LogTracer(int32_t minLevel) : LogSink(minLevel), ring_(new LogEntry[kEntries]) {}

void LogTracer::WriteEntry(const LogEntry& entry) {
    if (entry.level == kTrace) {
        ring_[index_] = entry;
        index_ = (index_ + 1) % kEntries;
        fill_ = std::min(fill_ + 1, kEntries);
    } else {
        Dispatch(entry);
        if (entry.level > kInfo && fill_ != 0) {
            LogEntry marker;
            marker.level = kTraceBegin;
            marker.time_ns = realtime_ns();
            Dispatch(marker);
            // Adding kEntries keeps the index from going negative: with index_ 1 and fill_ 2 the
            // slots are 511, then 0. The entries still face each sink's minimum level, so a sink
            // at kInfo gets the markers without them.
            for (int k = fill_; k > 0; --k) Dispatch(ring_[(index_ - k + kEntries) % kEntries]);
            fill_ = 0;
            marker.level = kTraceEnd;
            Dispatch(marker);
        }
    }
    Flush();
}

// ---- host callbacks

VarnokCallbackLogSink::VarnokCallbackLogSink(HostLogCallback* host, int32_t minLevel) : LogSink(minLevel), host_(host) {
    if (!host_) print_null_callback();
}

void VarnokCallbackLogSink::WriteEntry(const LogEntry& entry) {
    // The host runs on the dispatching thread while the sink list is locked, so it must not add a
    // sink to that list from here. The text is only lent for the call.
    if (host_) host_->LogMessage(entry.level, entry.text);
}

CallbackLogSink::CallbackLogSink(LogFunction function, uintptr_t context, int32_t minLevel)
    : LogSink(minLevel), function_(function), context_(context) {
    if (!function_) print_null_callback();
}

void CallbackLogSink::WriteEntry(const LogEntry& entry) {
    if (function_) function_(entry.level, entry.text, context_);
}

}  // namespace QuillLogger
