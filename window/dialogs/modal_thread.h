#pragma once
// The modal thread: runs the settings-file dialogs and what follows them, one action at a time,
// off the window's event thread (a dialog stays open for as long as the user likes). An action
// is asked for by the identifier of the button that wants it; one more request may wait while
// an action runs, a further one is refused.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/kz_thread.h"
#include "platform/semaphore.h"
#include "settings/window_requests.h"

class WidgetWindow;

// What the actions do once they have a path (the model's operations). Each reports success.
struct ModalOperations {
    virtual ~ModalOperations() = default;
    virtual bool SaveSelectedSublevels(const std::string& path, int slot) = 0;
    virtual bool ExportPreset(const std::string& path, int slot) = 0;
    virtual bool ImportPresetFile(const std::string& path) = 0;
};

class Model;

// The model's operations, as the modal actions call them.
class ModelModalOperations : public ModalOperations {
public:
    explicit ModelModalOperations(Model* model) : model(model) {}
    bool SaveSelectedSublevels(const std::string& path, int slot) override;
    bool ExportPreset(const std::string& path, int slot) override;
    bool ImportPresetFile(const std::string& path) override;

private:
    Model* model;
};

// The longest path an action hands on (the path buffer of 255 characters).
constexpr size_t kModalPathMax = 254;

// The export path for a chosen name: ".kzs" added unless the name ends in a dot and "kzs" in any
// case; none when the result does not fit kModalPathMax (it would lose its extension).
std::optional<std::string> export_path_for(const std::string& chosen);

class ModalThread : public KZ_Thread {
public:
    // The button identifiers of the actions.
    static constexpr int32_t kCreatePreset = 14480;
    static constexpr int32_t kExportCurrent = 14482;
    static constexpr int32_t kExportPreset = 14483;

    explicit ModalThread(ModalOperations* operations);
    ~ModalThread() override;

    // Starts the thread (nice +15; it follows the GUI affinity setting).
    void Begin(CpuAffinitySetting* guiAffinity);
    // Any thread: queues the action unless one waits already; then "Please close the current
    // modal dialog first" goes into the last-error text and the error count rises. True when
    // queued.
    bool RequestAction(int32_t id);
    void Stop() override;
    void LocalThreadFunction() override;

    void ExportCurrentSettings();
    void ExportPreset();
    void CreatePresetFromFile();

    int32_t RequestedAction() const { return requestedAction.load(); }
    int32_t RunningAction() const { return runningAction.load(); }

private:
    void RunAction(int32_t id);
    void Export(bool current);
    ModalOperations* operations;
    std::atomic<int32_t> requestedAction{-1};
    std::atomic<int32_t> runningAction{-1};
    Semaphore wakeSemaphore;
};

// What the settings ask of the program while it has a window: the modal actions go to the modal
// thread and web pages open in the desktop's browser; the preset selector and the page popups
// are not drawn by the window yet, so those requests say so as a program without a window does.
class ModalWindowRequests : public HeadlessWindowRequests {
public:
    explicit ModalWindowRequests(ModalThread* thread) : thread(thread) {}
    bool RequestModalAction(int32_t action) override;
    bool OpenWebPage(const std::string& address) override;
    // To the root interface of the window, when one is set (the periodic update runs in the
    // window's paint step, on its thread).
    void SetMenuVisible(bool visible) override;

    WidgetWindow* window = nullptr;

private:
    ModalThread* thread;
};
