#pragma once
// The window's timer thread: two countdown timers in milliseconds, lowered by 100 every 100 ms.
// When one runs out the thread sends its window a client message, so that the consequence is
// handled on the event thread like any X event. Timer 0 is the long-press timer (armed by a left
// press, stopped by delivered pointer motion); timer 1 is never started.

#include <atomic>
#include <cstdint>

#include "platform/kz_thread.h"
#include "platform/semaphore.h"

class KZ_Window;

class TimedEvents : public KZ_Thread {
public:
    explicit TimedEvents(KZ_Window* window);
    ~TimedEvents() override;

    // Clears both timers, takes the GUI affinity setting, starts the thread at nice +15.
    void Begin(CpuAffinitySetting* guiAffinity);
    // Sets the stop flag, wakes the thread and joins it.
    void Stop() override;
    void LocalThreadFunction() override;

    // Above 0: running; 0: runs out at the next tick; below 0: off. Any thread may set them.
    void SetTimer(int index, int32_t ms) { timers[index & 1].store(ms, std::memory_order_release); }
    int32_t Timer(int index) const { return timers[index & 1].load(std::memory_order_acquire); }
    // Expiry messages sent so far (both timers).
    int Expiries() const { return expiries.load(); }

    // One tick's countdown of timer index: the new value, and whether it ran out now (then the
    // timer is set to -1 unless the thread is stopping). A timer stopped or re-armed meanwhile by
    // another thread keeps that value: the step is one compare-exchange.
    bool Tick(int index);

private:
    KZ_Window* window;
    std::atomic<int32_t> timers[2];
    Semaphore semaphore;
    std::atomic<int> expiries{0};
};
