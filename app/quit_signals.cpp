/*
 * Turns quit signals into a count the main loop can test and a semaphore post that ends its sleep.
 * ensure_wake resets the semaphore before it sets wake_ready, so the handler posts only once that
 * reset is done.
 */
#include "app/quit_signals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "platform/semaphore.h"

namespace {

std::atomic<int> quit_signals{0};
Semaphore wake;
std::atomic<bool> wake_ready{false};

void on_quit_signal(int) {
    quit_signals.fetch_add(1, std::memory_order_relaxed);
    if (wake_ready.load(std::memory_order_relaxed)) wake.Post();  // async-signal-safe
}

void ensure_wake() {
    static const bool made = [] {
        wake.Reset(0);
        wake_ready.store(true);
        return true;
    }();
    (void)made;
}

}  // namespace

void install_quit_signal_handlers() {
    ensure_wake();
    struct sigaction sa {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A closed terminal: the same ordered quit, settings saved.
    sigaction(SIGHUP, &sa, nullptr);
}

bool quit_signal_received() { return quit_signals.load(std::memory_order_relaxed) > 0; }

void reset_quit_signals() { quit_signals.store(0); }

void main_loop_wait(int ms) {
    ensure_wake();
    if (quit_signal_received()) return;
    // The deadline is absolute and taken once, so waits that other signals interrupt don't add up
    // to more than ms. A post made just before the wait stays in the count and ends it.
    const timespec deadline = semaphore_deadline_in(static_cast<long>(ms) * 1000000L);
    while (wake.WaitUntil(deadline) == EINTR) {
        if (quit_signal_received()) return;
    }
}
