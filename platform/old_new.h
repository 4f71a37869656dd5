#pragma once
// Change-tracked values: an old and a new copy (old first), with changed, accept, revert and
// set-both operations.
#include <cstddef>
#include <cstring>

template <class T>
class OldNew {
public:
    OldNew() : old_(), new_() {}
    OldNew(T oldValue, T newValue) : old_(oldValue), new_(newValue) {}
    virtual ~OldNew() = default;
    virtual bool Changed() const { return !(old_ == new_); }
    virtual void Accept() { old_ = new_; }
    virtual void Revert() { new_ = old_; }
    virtual void Init(T v) { old_ = v; new_ = v; }

    const T& Old() const { return old_; }
    const T& New() const { return new_; }
    void Set(T v) { new_ = v; }

    T old_;
    T new_;
};

// A text of N characters and a terminator per copy.
template <size_t N>
class OldNew_cstr {
public:
    OldNew_cstr() { std::memset(old_, 0, N + 1); std::memset(new_, 0, N + 1); }
    virtual ~OldNew_cstr() = default;
    // Only the first N characters count; bytes after a terminator do not.
    virtual bool Changed() const { return std::strncmp(old_, new_, N) != 0; }
    // Copies N characters and terminates the copy, whatever its source holds at byte N.
    virtual void Accept() {
        std::memcpy(old_, new_, N);
        old_[N] = '\0';
    }
    virtual void Revert() {
        std::memcpy(new_, old_, N);
        new_[N] = '\0';
    }
    virtual void Init(const char* v) { Set(v); Accept(); }

    const char* Old() const { return old_; }
    const char* New() const { return new_; }
    // Bounded copy into the new copy; always terminated.
    void Set(const char* v) {
        size_t n = v ? strnlen(v, N) : 0;
        if (n) std::memcpy(new_, v, n);
        std::memset(new_ + n, 0, N + 1 - n);
    }
    static constexpr size_t Capacity() { return N; }

    char old_[N + 1];
    char new_[N + 1];
};
