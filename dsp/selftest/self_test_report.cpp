/*
 * Carries report text from real-time callers to files through a byte queue drained by one writer
 * thread. Push frames each message and wakes the thread; Drain unpacks it and Apply either changes
 * the report path, adds to the held text or writes that text out. Flush requests from the second
 * caller travel as a counter beside the queue, and each pass of the loop serves them after
 * draining. Text stays in held_ until a write succeeds, so a report that cannot be opened costs
 * memory up to a limit, not the caller's time.
 */
#include "dsp/selftest/self_test_report.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dsp/selftest/self_test_settings.h"
#include "platform/thread_registry.h"

std::atomic<SelfTestReportWriter::FileHook> SelfTestReportWriter::file_hook{nullptr};

namespace {

// Splits a folder text into its components ('/' separated; empty and "." components dropped).
// False when a ".." component appears.
bool components(const char* text, std::vector<std::string>* out) {
    // Parts are appended to out without clearing it, which lets the caller put a relative folder
    // after the root's own parts.
    std::string part;
    for (const char* p = text;; ++p) {
        // The terminator counts as a separator, so the last component is stored before the loop
        // ends.
        if (*p == '/' || *p == '\0') {
            if (part == "..") return false;
            if (!part.empty() && part != ".") out->push_back(part);
            part.clear();
            if (*p == '\0') break;
        } else {
            part += *p;
        }
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += "/" + p;
    return s.empty() ? std::string("/") : s;
}

bool inside(const std::string& folder, const std::string& root) {
    if (root == "/") return true;
    // The slash test stops a mere shared prefix from matching: "/data/kit2" is not inside
    // "/data/kit".
    return folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                              folder[root.size()] == '/');
}

}  // namespace

bool self_test_report_path(const char* root, const char* directory, const char* name, std::string* path) {
    // Cleared first, so a refusal leaves an empty path, which the writer treats as having no
    // report.
    if (path) path->clear();
    if (!root || root[0] != '/' || !name || !name[0] || std::strchr(name, '/')) return false;
    std::vector<std::string> rootParts, dirParts;
    if (!components(root, &rootParts)) return false;
    const std::string base = joined(rootParts);
    const char* dir = directory ? directory : "";
    std::vector<std::string> parts;
    // A relative folder starts from the root's parts and an absolute one from nothing: root
    // "/data/kit" with "a//b" gives "/data/kit/a/b".
    if (dir[0] != '/') parts = rootParts;
    if (!components(dir, &parts)) return false;
    const std::string folder = joined(parts);
    if (!inside(folder, base)) return false;
    // A folder that exists must stay inside the root when its links are followed.
    char realFolder[PATH_MAX], realRoot[PATH_MAX];
    // Both sides are resolved, since the root may itself be reached through a link.
    if (realpath(folder.c_str(), realFolder) && realpath(base.c_str(), realRoot) &&
        !inside(std::string(realFolder), std::string(realRoot)))
        return false;
    // The root folder becomes an empty prefix here, otherwise the result would begin with two
    // slashes.
    if (path) *path = (folder == "/" ? std::string() : folder) + "/" + name;
    return true;
}

SelfTestReportWriter::SelfTestReportWriter(const SelfTestSettings* settings)
    : KZ_Thread(0, "SelfTestReport"), settings_(settings) {
    wake_.Reset(0);
}

SelfTestReportWriter::~SelfTestReportWriter() {
    // The thread is stopped first because it uses the log file that CloseLog closes.
    Stop();
    CloseLog();
}

void SelfTestReportWriter::Stop() {
    if (KZ_Thread::Handle() != 0) {
        RequestStop();
        // Posted after the request, so a waiting thread wakes, drains what is queued and then
        // finds the request at the end of its pass.
        wake_.Post();
    }
    KZ_Thread::Stop();
}

bool SelfTestReportWriter::Push(Op op, const char* data, int length) {
    if (length < 0) length = 0;
    if (length > 0xffff) length = 0xffff;
    const uint32_t head = head_.Peek();
    const uint32_t tail = tail_.Observe();
    const uint32_t need = 3u + uint32_t(length);
    // A message goes in whole or not at all. The positions run freely and wrap at 32 bits; their
    // unsigned difference is still the number of bytes in use. With the 3-byte header, the longest
    // text that fits an empty queue is 65,533 bytes.
    if (kQueueBytes - (head - tail) < need) {
        lost_messages_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    const uint8_t header[3] = {uint8_t(op), uint8_t(length & 0xff), uint8_t(length >> 8)};
    uint32_t at = head;
    for (uint8_t b : header) queue_[at++ % kQueueBytes] = char(b);
    for (int i = 0; i < length; ++i) queue_[at++ % kQueueBytes] = data[i];
    // Published only after all bytes are in place, so Drain cannot meet half a message.
    head_.Publish(at);
    wake_.Post();
    return true;
}

bool SelfTestReportWriter::StartReport(const char* name) {
    // A null name is sent as length 0, which Apply takes as a reset without a new report.
    return Push(kStart, name, name ? int(std::strlen(name)) : 0);
}

bool SelfTestReportWriter::Text(const char* text, int length) { return Push(kText, text, length); }

bool SelfTestReportWriter::Flush() { return Push(kFlush, nullptr, 0); }

bool SelfTestReportWriter::GlitchWrite() { return Push(kGlitch, nullptr, 0); }

void SelfTestReportWriter::RequestFlush() {
    // A counter, not a queue message, because the queue allows one producer and this call comes
    // from another thread.
    flush_asked_.fetch_add(1, std::memory_order_release);
    wake_.Post();
}

bool SelfTestReportWriter::Idle() const {
    // Drain releases a message's space before applying it, so an empty queue alone does not prove
    // that the work is done.
    if (busy_.load(std::memory_order_seq_cst)) return false;
    return head_.Observe() == tail_.Observe() &&
           flush_asked_.load(std::memory_order_acquire) == flush_done_.load(std::memory_order_acquire);
}

std::string SelfTestReportWriter::ReportPath() const {
    std::lock_guard<std::mutex> g(path_lock_);
    return report_path_;
}

void SelfTestReportWriter::LocalThreadFunction() {
    ThreadRegistration registration;
    for (;;) {
        // A wait interrupted by a signal is simply repeated.
        while (wake_.WaitOnce() != 0 && errno == EINTR) {
        }
        busy_.store(1, std::memory_order_seq_cst);
        // Read before draining, so a request made during the drain stays open for a later pass.
        // Several requests share one write: with 5 asked and 3 done, WriteOut runs once and done
        // becomes 5.
        const uint32_t asked = flush_asked_.load(std::memory_order_acquire);
        Drain();
        if (asked != flush_done_.load(std::memory_order_relaxed)) {
            WriteOut();
            flush_done_.store(asked, std::memory_order_release);
        }
        if (LostMessages() > 0)
            print_once(lost_, "Self-test report: text was lost, the report queue was full.\n");
        busy_.store(0, std::memory_order_seq_cst);
        if (StopRequested()) break;
    }
}

void SelfTestReportWriter::Drain() {
    std::vector<char> data;
    for (;;) {
        uint32_t tail = tail_.Peek();
        const uint32_t head = head_.Observe();
        if (tail == head) return;
        const Op op = Op(uint8_t(queue_[tail++ % kQueueBytes]));
        int length = uint8_t(queue_[tail++ % kQueueBytes]);
        length |= int(uint8_t(queue_[tail++ % kQueueBytes])) << 8;
        // The extra byte holds a terminator, since Apply reads a report name as a C string.
        data.resize(size_t(length) + 1);
        for (int i = 0; i < length; ++i) data[size_t(i)] = queue_[tail++ % kQueueBytes];
        data[size_t(length)] = '\0';
        // The message is already copied out, so its space is freed before any slow file call.
        tail_.Publish(tail);
        Apply(op, data.data(), length);
    }
}

void SelfTestReportWriter::Apply(Op op, const char* data, int length) {
    switch (op) {
    case kStart: {
        held_.clear();
        if (length == 0) {  // no report (a reset): nothing is written until the next one starts
            kept_bytes_.store(0, std::memory_order_release);
            std::lock_guard<std::mutex> g(path_lock_);
            report_path_.clear();
            break;
        }
        kept_bytes_.store(0, std::memory_order_release);
        char root[512], directory[260];
        root[0] = directory[0] = '\0';
        if (settings_) {
            settings_->CopyRoot(root, sizeof root);
            settings_->CopyDirectory(directory, sizeof directory);
        }
        std::string path;
        if (!self_test_report_path(root, directory, data, &path)) {
            char text[512];
            std::snprintf(text, sizeof text, "Self-test report folder \"%.256s\" refused: not inside \"%.100s\".\n",
                          directory, root);
            record_last_error(text);
            print_once(refused_, text);
        }
        // The lock is for ReportPath on other threads; this thread alone changes the path and
        // reads it without locking.
        std::lock_guard<std::mutex> g(path_lock_);
        report_path_ = path;
        break;
    }
    case kText: Keep(data, size_t(length)); break;
    case kFlush: WriteOut(); break;
    case kGlitch: WriteGlitch(); break;
    }
}

void SelfTestReportWriter::Keep(const char* data, size_t length) {
    // With 262,000 bytes held and 300 arriving, room is 144: the first 144 are kept and 156 are
    // counted as dropped.
    const size_t room = held_.size() < kKeptLimit ? kKeptLimit - held_.size() : 0;
    const size_t take = length < room ? length : room;
    held_.append(data, take);
    if (take < length) dropped_bytes_.fetch_add(int64_t(length - take), std::memory_order_relaxed);
    kept_bytes_.store(int64_t(held_.size()), std::memory_order_release);
}

bool SelfTestReportWriter::WriteHeld(FILE* f) {
    if (held_.empty()) return true;
    if (const FileHook hook = file_hook.load()) hook(kWrite, report_path_.c_str());
    const bool ok = std::fwrite(held_.data(), 1, held_.size(), f) == held_.size();
    // A short write leaves held_ untouched, to be tried again at the next request.
    if (ok) {
        held_.clear();
        kept_bytes_.store(0, std::memory_order_release);
    }
    return ok;
}

void SelfTestReportWriter::OpenFailed(const std::string& path, int error) {
    char text[700];
    std::snprintf(text, sizeof text, "Self-test report \"%.512s\" cannot be opened: %s\n", path.c_str(),
                  std::strerror(error));
    record_last_error(text);
    print_once(open_failed_, text);
}

void SelfTestReportWriter::WriteOut() {
    if (report_path_.empty()) return;
    if (const FileHook hook = file_hook.load()) hook(kOpen, report_path_.c_str());
    // Append mode lets successive flushes of one report add to the same file.
    FILE* f = std::fopen(report_path_.c_str(), "a");
    if (!f) {
        OpenFailed(report_path_, errno);
        return;
    }
    WriteHeld(f);
    if (const FileHook hook = file_hook.load()) hook(kClose, report_path_.c_str());
    std::fclose(f);
}

void SelfTestReportWriter::WriteGlitch() {
    if (open_path_ != report_path_) {
        // Recorded even if the open below fails, so that path is not tried again on every glitch;
        // the text stays held meanwhile.
        open_path_ = report_path_;
        CloseLog();
        if (!report_path_.empty()) {
            if (const FileHook hook = file_hook.load()) hook(kOpen, report_path_.c_str());
            report_file_ = std::fopen(report_path_.c_str(), "a");
            if (!report_file_) OpenFailed(report_path_, errno);
        }
    }
    if (report_file_ && WriteHeld(report_file_)) std::fflush(report_file_);
}

void SelfTestReportWriter::CloseLog() {
    if (!report_file_) return;
    if (const FileHook hook = file_hook.load()) hook(kClose, open_path_.c_str());
    std::fclose(report_file_);
    report_file_ = nullptr;
}
