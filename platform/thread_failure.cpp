/*
 * Keeps the newest error text under a mutex, and uses atomics to count errors and mark once-only
 * messages. Storing a message copies the text, then raises the counter; clearing the text leaves
 * the counter alone.
 */
#include "platform/thread_failure.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {
// The text is written under a short lock so that two failures at once leave one whole text.
std::mutex g_last_error_mutex;
char g_last_error[kLastErrorSize];
std::atomic<int32_t> g_error_count{0};
std::atomic<bool> g_priority_warned[static_cast<int>(PriorityWarning::Count)];
}  // namespace

PrintOnce priority_warn_count;

void record_last_error(const char* text) {
    if (!text) text = "";
    size_t n = strnlen(text, kLastErrorSize - 1);
    std::lock_guard<std::mutex> lock(g_last_error_mutex);
    std::memcpy(g_last_error, text, n);
    g_last_error[n] = '\0';
}

void clear_last_error() {
    std::lock_guard<std::mutex> lock(g_last_error_mutex);
    std::memset(g_last_error, 0, sizeof g_last_error);
}

void read_last_error(char* out, int size) {
    if (!out || size <= 0) return;
    std::lock_guard<std::mutex> lock(g_last_error_mutex);
    size_t n = strnlen(g_last_error, kLastErrorSize - 1);
    // Leaves room for the terminator: with size 16 and a stored text of 40 characters, 15 are
    // copied and out[15] becomes the zero.
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    std::memcpy(out, g_last_error, n);
    out[n] = '\0';
}

void count_error() { g_error_count.fetch_add(1, std::memory_order_relaxed); }

int32_t error_count() { return g_error_count.load(std::memory_order_relaxed); }

void on_thread_exception() {}

void print_once(PrintOnce& record, const char* text) {
    // fetch_add returns the count before this call, so of several threads arriving together only
    // one sees 0. A null text uses up that turn without printing.
    if (record.count.fetch_add(1, std::memory_order_relaxed) == 0 && text) std::fputs(text, stderr);
}

bool priority_warning_first(PriorityWarning kind) {
    // exchange sets the flag and returns its old value in one step, so two threads cannot both get
    // true.
    return !g_priority_warned[static_cast<int>(kind)].exchange(true, std::memory_order_relaxed);
}

bool priority_warning_printed(PriorityWarning kind) {
    return g_priority_warned[static_cast<int>(kind)].load(std::memory_order_relaxed);
}

void store_error_message(const char* text) {
    record_last_error(text);
    count_error();
}
