#pragma once
// Process-wide failure bookkeeping shared by every thread: the last-error text that the
// interfaces show, the failure counter, and once-only warnings. Everything here may be called
// from real-time threads: no allocation, bounded copies, no long locks.
#include <atomic>
#include <cstdint>

constexpr int kLastErrorSize = 1024;

// Once-only message record; each caller owns one per message.
struct PrintOnce {
    std::atomic<int32_t> count{0};
};

// Copies at most 1,023 characters of text into the last-error text (the newest wins).
void record_last_error(const char* text);
// Takes a message (at most 1,023 characters) as the program's current error message (the
// last-error text) and counts it.
void store_error_message(const char* text);
// Sets the last-error text to empty.
void clear_last_error();
// Copies the last-error text into out (size bytes, always terminated).
void read_last_error(char* out, int size);

void count_error();
int32_t error_count();

// Called by every thread entry after record_last_error in its catch handler. Does nothing.
void on_thread_exception();

// Prints text to standard error when the record has not printed yet; always counts.
void print_once(PrintOnce& record, const char* text);

// Once-flags of the scheduling messages, shared by every priority setter of the process so that
// each kind of message is printed once whichever setter meets it first.
enum class PriorityWarning : int { Permission = 0, NotFound, Policy, PolicyOrPriority, Other, Count };
// Returns true exactly once per kind and process.
bool priority_warning_first(PriorityWarning kind);
// Whether that kind's message has been printed (does not claim it).
bool priority_warning_printed(PriorityWarning kind);
// The once-counter of the missing-permission warning.
extern PrintOnce priority_warn_count;
