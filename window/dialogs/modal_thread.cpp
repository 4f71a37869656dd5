#include "window/dialogs/modal_thread.h"

#include <cerrno>
#include <cstdio>

#include "gui/pages/interface_base.h"
#include "gui/widgets/widget_window.h"
#include "platform/spawn.h"
#include "platform/thread_failure.h"
#include "settings/model.h"
#include "platform/thread_registry.h"
#include "window/dialogs/file_dialogs.h"

std::optional<std::string> export_path_for(const std::string& chosen) {
    std::string path = chosen;
    const size_t n = path.size();
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    const bool hasExtension = n >= 4 && path[n - 4] == '.' && lower(path[n - 3]) == 'k' && lower(path[n - 2]) == 'z' &&
                              lower(path[n - 1]) == 's';
    if (!hasExtension) path += ".kzs";
    if (path.size() > kModalPathMax) return std::nullopt;
    return path;
}

ModalThread::ModalThread(ModalOperations* ops)
    : KZ_Thread(0, "Modal thread"), operations(ops) {
    wakeSemaphore.Reset(0);
}

ModalThread::~ModalThread() {
    Stop();
}

void ModalThread::Begin(CpuAffinitySetting* guiAffinity) {
    if (Handle() != 0) return;
    affinity = guiAffinity;
    affinity_restricted = false;
    Start(kPriorityNice15);
}

bool ModalThread::RequestAction(int32_t id) {
    int32_t none = -1;
    if (!requestedAction.compare_exchange_strong(none, id, std::memory_order_acq_rel)) {
        record_last_error("Please close the current modal dialog first");
        count_error();
        return false;
    }
    wakeSemaphore.Post();
    return true;
}

void ModalThread::Stop() {
    RequestStop();
    wakeSemaphore.Post();
    KZ_Thread::Stop();
}

void ModalThread::LocalThreadFunction() {
    LinuxThreadAllowNice();
    ApplyAffinity();
    while (!StopRequested()) {
        if (wakeSemaphore.WaitOnce() != 0) {
            std::fprintf(stderr, "sem_wait returned -1, errno = %d\n", errno);
            continue;
        }
        if (StopRequested()) return;
        // Taking the request and clearing it is one step, so that a request made meanwhile
        // waits for its own turn.
        const int32_t id = requestedAction.exchange(-1, std::memory_order_acq_rel);
        if (id == -1) continue;
        runningAction.store(id, std::memory_order_release);
        RunAction(id);
        runningAction.store(-1, std::memory_order_release);
    }
}

void ModalThread::RunAction(int32_t id) {
    switch (id) {
        case kExportCurrent: ExportCurrentSettings(); break;
        case kExportPreset: ExportPreset(); break;
        case kCreatePreset: CreatePresetFromFile(); break;
        default: std::fputs("Unknown modal action\n", stderr);
    }
}

void ModalThread::Export(bool current) {
    std::optional<std::string> chosen;
    try {
        chosen = save_file_dialog();
    } catch (...) {
        return;
    }
    if (!chosen) return;
    const std::optional<std::string> path = export_path_for(*chosen);
    if (!path) {
        std::fprintf(stderr, "The file name is too long (at most %zu characters with \".kzs\"): %s\n", kModalPathMax,
                     chosen->c_str());
        return;
    }
    const bool ok = operations && (current ? operations->SaveSelectedSublevels(*path, 0) : operations->ExportPreset(*path, 0));
    if (!ok) std::fputs(current ? "Did not export current settings\n" : "Did not export preset\n", stderr);
}

void ModalThread::ExportCurrentSettings() { Export(true); }

void ModalThread::ExportPreset() { Export(false); }

void ModalThread::CreatePresetFromFile() {
    std::optional<std::string> chosen;
    try {
        chosen = open_file_dialog();
    } catch (...) {
        return;
    }
    if (!chosen) return;
    if (chosen->size() > kModalPathMax) {
        std::fprintf(stderr, "The file name is too long (at most %zu characters): %s\n", kModalPathMax, chosen->c_str());
        return;
    }
    if (!operations || !operations->ImportPresetFile(*chosen)) std::fputs("Did not create preset\n", stderr);
}

bool ModelModalOperations::SaveSelectedSublevels(const std::string& path, int slot) {
    return model && model->SaveSelectedSublevels(path, slot);
}

bool ModelModalOperations::ExportPreset(const std::string& path, int slot) {
    return model && model->ExportPreset(path, slot);
}

bool ModelModalOperations::ImportPresetFile(const std::string& path) { return model && model->ImportPresetFile(path); }

bool ModalWindowRequests::RequestModalAction(int32_t action) { return thread && thread->RequestAction(action); }

void ModalWindowRequests::SetMenuVisible(bool visible) {
    if (auto* ui = window ? dynamic_cast<InterfaceBase*>(window->Root()) : nullptr) ui->SetMenuVisible(visible);
}

bool ModalWindowRequests::OpenWebPage(const std::string& address) { return spawn_detached({"xdg-open", address}); }
