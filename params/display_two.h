#pragma once
// Dual meter display parameter: the part the sound I/O uses, its alert flag.
#include <atomic>

class PDisplayTwo {
public:
    explicit PDisplayTwo(int id) : id_(id) {}
    int Id() const { return id_; }
    // Sets the alert flag; a new value marks the meter changed for every view.
    void SetAlert(bool on);
    bool Alert() const { return alert_.load(std::memory_order_relaxed); }
    // Answers whether the meter changed since the last call and clears the mark.
    bool TakeChanged() { return changed_.exchange(false); }

private:
    int id_;
    std::atomic<bool> alert_{false};
    std::atomic<bool> changed_{false};
};
