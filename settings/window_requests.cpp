// The modal request slots and the window requests of a program without a window.
#include "settings/window_requests.h"

#include <cstdio>

#include "params/param_ids.h"
#include "platform/thread_failure.h"

bool ModalRequestSlots::Request(int32_t action) {
    int32_t none = -1;
    // Taken by compare-exchange: of two requests racing for the free slot one waits, the other
    // is refused.
    if (waiting.compare_exchange_strong(none, action, std::memory_order_acq_rel)) return true;
    record_last_error(kBusyText);
    count_error();
    return false;
}

int32_t ModalRequestSlots::TakeWaiting() {
    const int32_t action = waiting.load(std::memory_order_acquire);
    if (action < 0) return -1;
    running.store(action, std::memory_order_release);
    waiting.store(-1, std::memory_order_release);
    return action;
}

void ModalRequestSlots::Finish() { running.store(-1, std::memory_order_release); }

bool HeadlessWindowRequests::RequestModalAction(int32_t action) {
    if (!slots.Request(action)) return false;
    // No dialog can open without a display: the action ends at once.
    slots.TakeWaiting();
    std::fprintf(stderr, "%s needs the program's window; it is not open\n", param_id_name(action));
    messages.fetch_add(1, std::memory_order_relaxed);
    slots.Finish();
    return true;
}

bool HeadlessWindowRequests::ShowRegisteredPage(int32_t id) {
    std::fprintf(stderr, "Page %s needs the program's window; it is not open\n", param_id_name(id));
    messages.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool HeadlessWindowRequests::OpenWebPage(const std::string& address) {
    std::fprintf(stderr, "No desktop to open %s in; visit it with a web browser\n", address.c_str());
    messages.fetch_add(1, std::memory_order_relaxed);
    return false;
}
