#pragma once
// What the settings ask of the program's window: the preset selector's list, the modal dialogs
// (preset import and export), a page popup and the desktop's web browser. window/ implements it
// and app/ hands it to the model; without a window the model uses HeadlessWindowRequests.
#include <atomic>
#include <cstdint>
#include <string>

class WindowRequests {
public:
    virtual ~WindowRequests() = default;
    // Refreshes the preset list of the window's preset selector.
    virtual void RefreshPresetList() = 0;
    // Queues the modal action of a button (its identifier) on the window's modal thread; false
    // when the request was refused (another one waits already).
    virtual bool RequestModalAction(int32_t action) = 0;
    // Shows the popup page registered for an identifier; false when there is none.
    virtual bool ShowRegisteredPage(int32_t id) = 0;
    // Opens a web page in the desktop's browser; false when it could not be started.
    virtual bool OpenWebPage(const std::string& address) = 0;
    // Shows or hides the window's menu panel; the model's periodic update calls it on every
    // tick with the negation of the setting that hides the menu. Nothing without a window.
    virtual void SetMenuVisible(bool) {}
};

// The request slots of a modal thread: one action runs, one more may wait. A request while one
// waits is dropped with "Please close the current modal dialog first" in the last-error text
// and the error count raised. Any thread may request; the modal thread takes and finishes.
class ModalRequestSlots {
public:
    static constexpr const char* kBusyText = "Please close the current modal dialog first";
    bool Request(int32_t action);
    // The waiting action becomes the running one; -1 when none waits.
    int32_t TakeWaiting();
    // The running action has ended.
    void Finish();
    int32_t Waiting() const { return waiting.load(std::memory_order_acquire); }
    int32_t Running() const { return running.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> waiting{-1};
    std::atomic<int32_t> running{-1};
};

// The requests of a program without a window: nothing to refresh, no dialog and no desktop.
// Every request that needs one prints one line saying so and is otherwise dropped; a modal
// request passes the slots first, so the refusal rule holds here too.
class HeadlessWindowRequests : public WindowRequests {
public:
    void RefreshPresetList() override {}
    bool RequestModalAction(int32_t action) override;
    bool ShowRegisteredPage(int32_t id) override;
    bool OpenWebPage(const std::string& address) override;
    // Lines printed so far (one per request that needed a window).
    int Messages() const { return messages.load(std::memory_order_relaxed); }

private:
    ModalRequestSlots slots;
    std::atomic<int> messages{0};
};
