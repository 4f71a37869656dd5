/*
 * Turns the model's change signals into delayed settings writes on a thread of its own: a pass
 * waits up to the poll time for a signal, restarts the delay if one came, then saves if it has run
 * out.
 */
#include "settings/autosave.h"

#include <cstdio>
#include <utility>

#include "platform/thread_registry.h"
#include "settings/model.h"

ModelAutoSave::ModelAutoSave(Model& model, std::function<bool()> save, Clock clock, std::chrono::milliseconds delay,
                             std::chrono::milliseconds poll)
    : KZ_Thread(0, "Model AutoSave"), model_(model), save_(std::move(save)), clock_(std::move(clock)),
      schedule_(delay), poll_(poll) {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

// The loop uses this class's members, so it is stopped before they are destroyed.
ModelAutoSave::~ModelAutoSave() { Stop(); }

void ModelAutoSave::Stop() {
    RequestStop();
    KZ_Thread::Stop();
}

void ModelAutoSave::LocalThreadFunction() {
    auto write = [this] {
        // Counted before the save, so a failed one counts too.
        ++writes_;
        if (save_ && !save_()) std::fprintf(stderr, "Autosave of the settings failed\n");
    };
    // Registered first, so that the starter's priority reaches this thread.
    const ThreadRegistration registration;
    while (!StopRequested()) {
        if (model_.WaitForChangeSignal(poll_)) {
            // With a 60 s delay, changes at 0 s and 50 s give one write, due at 110 s.
            schedule_.Changed(clock_());
            signalsHandled_.store(model_.ChangeSignalCount());
        }
        if (schedule_.TakeDue(clock_())) write();
        ++passes_;
    }
    // The quit: a change still waiting is written now.
    if (model_.WaitForChangeSignal(std::chrono::milliseconds(0))) schedule_.Changed(clock_());
    // Pending, not TakeDue: the delay may not have run out yet.
    if (schedule_.Pending()) write();
}
