#pragma once
// Change-tracked values of the sound layer. The overseer writes them while the processing
// thread and the device callbacks read them, so every copy that fits an atomic word is held in
// one: ScOldNew<int> is an OldNew over such a word. Stores release and loads acquire, so that a
// callback that finds a device started (started.old_) also finds what the overseer did before
// it set the flag; the order of the samples themselves comes from the published positions.
#include <atomic>
#include <type_traits>

#include "platform/old_new.h"

template <class T>
class ScShared {
public:
    ScShared(T v = T{}) : v_(v) {}
    ScShared(const ScShared& o) : v_(o.load()) {}
    ScShared& operator=(const ScShared& o) {
        store(o.load());
        return *this;
    }
    ScShared& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return v_.load(std::memory_order_acquire); }
    void store(T v) { v_.store(v, std::memory_order_release); }
    ScShared& operator+=(T d) {
        store(load() + d);
        return *this;
    }
    ScShared& operator-=(T d) {
        store(load() - d);
        return *this;
    }

private:
    std::atomic<T> v_;
};

template <class T>
using ScValue = std::conditional_t<std::is_trivially_copyable_v<T> && std::atomic<T>::is_always_lock_free, ScShared<T>, T>;

template <class T>
using ScOldNew = OldNew<ScValue<T>>;

// Floating values: only a value less or greater than the other counts as a change, so a NaN on
// either side never does.
template <>
inline bool OldNew<ScShared<float>>::Changed() const {
    const float a = old_, b = new_;
    return a < b || a > b;
}
template <>
inline bool OldNew<ScShared<double>>::Changed() const {
    const double a = old_, b = new_;
    return a < b || a > b;
}
