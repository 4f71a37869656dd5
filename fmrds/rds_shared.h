#pragma once
// Values that the settings threads write and the chain thread reads without a lock.
#include <atomic>
#include <cstdint>
#include <cstring>

// A plain value with relaxed atomic access: each read takes whatever value is there.
template <class T>
class Relaxed {
public:
    Relaxed() noexcept : v_(T{}) {}
    Relaxed(T v) noexcept : v_(v) {}
    Relaxed(const Relaxed&) = delete;
    Relaxed& operator=(const Relaxed&) = delete;
    operator T() const noexcept { return v_.load(std::memory_order_relaxed); }
    Relaxed& operator=(T v) noexcept {
        v_.store(v, std::memory_order_relaxed);
        return *this;
    }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }
    T exchange(T v) noexcept { return v_.exchange(v, std::memory_order_relaxed); }
    bool compare_exchange(T& expected, T desired) noexcept {
        return v_.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
    }
    T fetch_add(T d) noexcept { return v_.fetch_add(d, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
};

// A short text with one writer at a time and lock-free readers (sequence counter; a reader
// that meets a write in progress reads again). N characters plus the terminating NUL.
template <int N>
class SharedText {
public:
    SharedText() noexcept {
        for (auto& c : chars_) c.store(0, std::memory_order_relaxed);
    }
    void Write(const char* text, int length) noexcept {
        if (length > N) length = N;
        if (length < 0) length = 0;
        uint32_t s = seq_.load(std::memory_order_relaxed);
        // Each character store is a release, so a reader that sees any new character also sees
        // the odd sequence number written before it.
        seq_.store(s + 1, std::memory_order_relaxed);
        length_.store(length, std::memory_order_release);
        for (int i = 0; i < length; ++i) chars_[i].store(text[i], std::memory_order_release);
        chars_[length].store(0, std::memory_order_release);
        seq_.store(s + 2, std::memory_order_release);
    }
    // Copies the text into out (N + 1 bytes); returns its length.
    int Read(char* out) const noexcept {
        for (;;) {
            uint32_t s1 = seq_.load(std::memory_order_acquire);
            if (s1 & 1u) continue;
            int length = length_.load(std::memory_order_acquire);
            if (length > N) length = N;
            for (int i = 0; i < length; ++i) out[i] = chars_[i].load(std::memory_order_acquire);
            out[length] = 0;
            if (seq_.load(std::memory_order_relaxed) == s1) return length;
        }
    }

private:
    std::atomic<uint32_t> seq_{0};
    std::atomic<int> length_{0};
    std::atomic<char> chars_[N + 1];
};
