#pragma once
// The self-test's report files, kept off the audio threads. The chain thread (the measuring
// side) hands the report's text and its file requests to a bounded single-producer queue; the
// collect thread (the sending side) only asks for the held text to be written out. A
// non-real-time thread owns the text not yet written, the report path and the glitch log's open
// file, and does every file call. Neither audio thread ever blocks on it: a full queue drops the
// message and counts it.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/kz_thread.h"
#include "platform/semaphore.h"
#include "platform/spsc_ring.h"
#include "platform/thread_failure.h"

struct SelfTestSettings;

// Joins the report folder and the file name. directory is the setting: empty (the instance
// folder root itself), relative (below root) or absolute (inside root); '/' joins. Refused
// (false) when root is empty, when directory has a ".." component, or when the folder lies
// outside root (lexically, and after resolving links when it exists).
bool self_test_report_path(const char* root, const char* directory, const char* name, std::string* path);

class SelfTestReportWriter : public KZ_Thread {
public:
    static constexpr int kQueueBytes = 1 << 16;
    // Text that could not be written is kept up to this size; later text is dropped.
    static constexpr size_t kKeptLimit = 256 * 1024;
    enum Op : uint8_t { kStart = 1, kText = 2, kFlush = 3, kGlitch = 4 };
    // Every file call of the writer passes this hook first (tests watch the calling thread). Set
    // and cleared while the writer runs, so it is atomic.
    enum FileCall : int { kOpen = 0, kWrite = 1, kClose = 2 };
    using FileHook = void (*)(int call, const char* path);
    static std::atomic<FileHook> file_hook;

    explicit SelfTestReportWriter(const SelfTestSettings* settings);
    ~SelfTestReportWriter() override;
    void Stop() override;
    void LocalThreadFunction() override;

    // ---- the chain thread (one producer); false when the queue had no room ----
    // A new report named name (in the folder of the settings): the held text is discarded.
    bool StartReport(const char* name);
    bool Text(const char* text, int length);
    // The held text is appended to the report file (opened, written, closed) and let go; kept
    // while there is no report or the file cannot be opened.
    bool Flush();
    // The glitch log: the report file is opened once per report path and held open; the held
    // text is written and flushed at once.
    bool GlitchWrite();
    // ---- the collect thread: the same as Flush, after what the chain thread has queued ----
    void RequestFlush();

    // ---- observers (any thread) ----
    // Everything queued and asked for so far has been handled.
    bool Idle() const;
    int64_t KeptBytes() const { return kept_bytes_.load(std::memory_order_acquire); }
    int64_t DroppedBytes() const { return dropped_bytes_.load(std::memory_order_acquire); }
    int64_t LostMessages() const { return lost_messages_.load(std::memory_order_acquire); }
    // Copy of the current report path (empty: none, or refused). Writer-thread data under a lock.
    std::string ReportPath() const;

private:
    bool Push(Op op, const char* data, int length);
    void Drain();
    void Apply(Op op, const char* data, int length);
    void Keep(const char* data, size_t length);
    void WriteOut();
    void WriteGlitch();
    void CloseLog();
    bool WriteHeld(FILE* f);
    void OpenFailed(const std::string& path, int error);

    const SelfTestSettings* settings_;
    Semaphore wake_;
    char queue_[kQueueBytes];
    RingPosition<uint32_t> head_;  // written by the producer
    RingPosition<uint32_t> tail_;  // written by the writer thread
    std::atomic<uint32_t> flush_asked_{0};
    std::atomic<uint32_t> flush_done_{0};
    std::atomic<int64_t> kept_bytes_{0};
    std::atomic<int64_t> dropped_bytes_{0};
    std::atomic<int64_t> lost_messages_{0};
    std::atomic<uint8_t> busy_{0};

    // Writer thread only (report_path_ also read by ReportPath under path_lock_).
    mutable std::mutex path_lock_;
    std::string report_path_;
    std::string open_path_;
    FILE* report_file_ = nullptr;
    std::string held_;
    PrintOnce open_failed_;
    PrintOnce refused_;
    PrintOnce lost_;
};
