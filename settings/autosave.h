#pragma once
// The model's autosave: the settings file is written a fixed delay (60 s) after the last
// signalled change, so that a burst of changes gives one write, and once more at the stop
// when a change is still waiting. The clock is injected so that tests can drive it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/kz_thread.h"

class Model;

// When the next write is due.
class AutoSaveSchedule {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    explicit AutoSaveSchedule(std::chrono::milliseconds delay = std::chrono::seconds(60)) : delay_(delay) {}
    // A change at now: the write is due delay after it.
    void Changed(TimePoint now) {
        pending_ = true;
        due_ = now + delay_;
    }
    // True once when a write is due at now; the write is then no longer pending.
    bool TakeDue(TimePoint now) {
        if (!pending_ || now < due_) return false;
        pending_ = false;
        return true;
    }
    bool Pending() const { return pending_; }

private:
    std::chrono::milliseconds delay_;
    bool pending_ = false;
    TimePoint due_{};
};

// The thread "Model AutoSave": takes the model's change signals and calls save when a write
// is due and at the stop when one is pending. save formats and writes the file itself (the
// settings writer formats under the parameter lock and writes outside it).
class ModelAutoSave : public KZ_Thread {
public:
    using Clock = std::function<AutoSaveSchedule::TimePoint()>;
    ModelAutoSave(Model& model, std::function<bool()> save, Clock clock = {},
                  std::chrono::milliseconds delay = std::chrono::seconds(60),
                  std::chrono::milliseconds poll = std::chrono::milliseconds(100));
    ~ModelAutoSave() override;
    void Stop() override;
    void LocalThreadFunction() override;

    // For tests: loop passes made, the model's signal count when the last signal was taken,
    // and the writes made.
    uint64_t Passes() const { return passes_.load(); }
    uint64_t SignalsHandled() const { return signalsHandled_.load(); }
    uint64_t Writes() const { return writes_.load(); }

private:
    Model& model_;
    std::function<bool()> save_;
    Clock clock_;
    AutoSaveSchedule schedule_;
    std::chrono::milliseconds poll_;  // the longest wait for a signal, so that a stop is seen soon
    std::atomic<uint64_t> passes_{0}, signalsHandled_{0}, writes_{0};
};
