#pragma once
// Change-tracked values: an old copy (the applied value) followed by a new copy (the pending
// value). The sound layer writes the new copy from its route code and makes it current with
// Accept under the device mutex.
#include <cmath>
#include <cstring>

template <class T>
struct OldNew {
    T old{};
    T cur{};  // the new (pending) copy
    OldNew() = default;
    explicit OldNew(T v) : old(v), cur(v) {}
    virtual ~OldNew() = default;
    virtual bool Changed() const { return !(old == cur); }
    virtual void Accept() { old = cur; }
    virtual void Revert() { cur = old; }
    virtual void Init(T v) { old = v; cur = v; }
};

// Floating values: only a value less or greater than the other counts, so a NaN never does.
template <>
inline bool OldNew<float>::Changed() const { return old < cur || old > cur; }
template <>
inline bool OldNew<double>::Changed() const { return old < cur || old > cur; }

// Two texts of N characters plus a terminator each.
template <unsigned long N>
struct OldNew_cstr {
    char old[N + 1] = {};
    char cur[N + 1] = {};
    virtual ~OldNew_cstr() = default;
    virtual bool Changed() const { return std::strncmp(old, cur, N) != 0; }
    virtual void Accept() { copy(old, cur); }
    virtual void Revert() { copy(cur, old); }
    virtual void Init(const char* v) { copy(old, v); copy(cur, v); }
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
