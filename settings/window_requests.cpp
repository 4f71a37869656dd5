// The modal request slots and the window requests of a program without a window.
#include "settings/window_requests.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "params/param_ids.h"
#include "platform/thread_failure.h"

namespace {

// A message of a program without a window, which any web client's press can ask for: each
// text at most once a minute, the presses held back counted on the next line of the text.
void say_limited(const std::string& text) {
    using Clock = std::chrono::steady_clock;
    struct Said {
        Clock::time_point at;
        long held = 0;
    };
    static std::mutex mutex;
    static std::map<std::string, Said> said;
    std::string line;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Clock::time_point now = Clock::now();
        auto it = said.find(text);
        if (it != said.end() && now - it->second.at < std::chrono::minutes(1)) {
            ++it->second.held;
            return;
        }
        const long held = it == said.end() ? 0 : it->second.held;
        said[text] = Said{now, 0};
        line = text;
        if (held > 0) line += " [" + std::to_string(held) + " more in the last minute not shown]";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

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
    say_limited(std::string(param_id_name(action)) + " needs the program's window; it is not open");
    messages.fetch_add(1, std::memory_order_relaxed);
    slots.Finish();
    return true;
}

bool HeadlessWindowRequests::ShowRegisteredPage(int32_t id) {
    say_limited("Page " + std::string(param_id_name(id)) + " needs the program's window; it is not open");
    messages.fetch_add(1, std::memory_order_relaxed);
    return false;
}

bool HeadlessWindowRequests::OpenWebPage(const std::string& address) {
    say_limited("No desktop to open " + address + " in; visit it with a web browser");
    messages.fetch_add(1, std::memory_order_relaxed);
    return false;
}
