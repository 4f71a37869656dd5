#pragma once
// Change-tracked values: an old copy (the applied value) followed by a new copy (the pending
// value). The sound layer writes the new copy from its route code and makes it current with
// Accept under the device mutex.
//
// The overseer writes these values while the processing thread and the device callbacks read
// them, so every copy that fits an atomic word is held in one (relaxed loads and stores; the
// order between threads comes from the device mutex and the published positions).
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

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
    T load() const { return v_.load(std::memory_order_relaxed); }
    void store(T v) { v_.store(v, std::memory_order_relaxed); }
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
struct OldNew {
    ScValue<T> old{};
    ScValue<T> cur{};  // the new (pending) copy
    OldNew() = default;
    explicit OldNew(T v) : old(v), cur(v) {}
    virtual ~OldNew() = default;
    virtual bool Changed() const { return !(static_cast<T>(old) == static_cast<T>(cur)); }
    virtual void Accept() { old = static_cast<T>(cur); }
    virtual void Revert() { cur = static_cast<T>(old); }
    virtual void Init(T v) {
        old = v;
        cur = v;
    }
};

// Floating values: only a value less or greater than the other counts, so a NaN never does.
template <>
inline bool OldNew<float>::Changed() const {
    const float a = old, b = cur;
    return a < b || a > b;
}
template <>
inline bool OldNew<double>::Changed() const {
    const double a = old, b = cur;
    return a < b || a > b;
}

// Two texts of N characters plus a terminator each.
template <unsigned long N>
struct OldNew_cstr {
    char old[N + 1] = {};
    char cur[N + 1] = {};
    virtual ~OldNew_cstr() = default;
    virtual bool Changed() const { return std::strncmp(old, cur, N) != 0; }
    virtual void Accept() { copy(old, cur); }
    virtual void Revert() { copy(cur, old); }
    virtual void Init(const char* v) {
        copy(old, v);
        copy(cur, v);
    }
    void Set(const char* v) { copy(cur, v); }
    static void copy(char* dst, const char* src) {
        if (dst == src) return;
        if (!src) src = "";
        size_t n = 0;
        while (n < N && src[n] != '\0') ++n;
        std::memmove(dst, src, n);
        dst[n] = '\0';
    }
};
