/*
 * Runs a thread that counts down two atomic timers and posts a message to the window when one
 * expires. Begin resets the timers and starts the loop, which ticks both and then waits on the
 * semaphore for up to 100 ms. Other threads may set a timer at any moment, so a tick that loses
 * the race starts again from the new value.
 */
#include "window/x11/timed_events.h"

#include <cerrno>
#include <ctime>

#include "platform/thread_registry.h"
#include "window/x11/kz_window.h"
#include "window/x11/x_state.h"

TimedEvents::TimedEvents(KZ_Window* w) : KZ_Thread(0, "TimedEvents"), window(w) {
    timers[0].store(-1);
    timers[1].store(-1);
    semaphore.Reset(0);
}

TimedEvents::~TimedEvents() {
    Stop();
}

void TimedEvents::Begin(CpuAffinitySetting* guiAffinity) {
    if (Handle() != 0) return;
    timers[0].store(-1);
    timers[1].store(-1);
    affinity = guiAffinity;
    affinity_restricted = false;
    Start(kPriorityNice15);
}

void TimedEvents::Stop() {
    RequestStop();
    // Posted after the stop flag is set, so the loop, woken early, finds the request.
    semaphore.Post();
    KZ_Thread::Stop();
}

bool TimedEvents::Tick(int index) {
    std::atomic<int32_t>& timer = timers[index];
    int32_t value = timer.load(std::memory_order_acquire);
    for (;;) {
        if (value < 0) return false;
        // A timer of 250 goes to 150, then 50, and expires at the third tick; one of 100 expires
        // at the first.
        const int32_t lowered = value < 100 ? 0 : value - 100;
        if (lowered != 0) {
            if (timer.compare_exchange_weak(value, lowered, std::memory_order_acq_rel)) return false;
            continue;
        }
        // Runs out now: off again, unless another thread changed it in the meantime.
        if (StopRequested()) {
            timer.compare_exchange_strong(value, 0, std::memory_order_acq_rel);
            return false;
        }
        if (timer.compare_exchange_weak(value, -1, std::memory_order_acq_rel)) return true;
    }
}

void TimedEvents::LocalThreadFunction() {
    LinuxThreadAllowNice();
    while (!StopRequested()) {
        ApplyAffinity();
        for (int index = 0; index < 2; ++index) {
            if (!Tick(index)) {
                if (StopRequested()) break;
                continue;
            }
            send_own_message(window ? window->XWindowId() : 0, ATOM_WM_TIMEDMESSAGE, index);
            expiries.fetch_add(1);
        }
        semaphore.WaitFor(100);
    }
}
