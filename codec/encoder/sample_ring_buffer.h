#pragma once
// The codec's named single-producer, single-consumer ring over an element type and a capacity.
//
// Two 64-bit counts say what the ring holds: the write count (elements committed since the ring
// was last emptied) and the read count (elements consumed); the position of a count is the count
// modulo the capacity. Each side copies first and then adds to its own count (release); each side
// reads the other's count (acquire) before it copies, so the elements a count covers are complete
// when the other side sees it.
//
// One thread may write while one other thread reads. Empty must not run while a write or a read
// of the same ring runs (debug builds assert it); Clear likewise. The writer drops what the ring
// holds with DropHeld, which may run while the reader reads: it marks its own write count, and the
// reader, the only side that moves the read count, skips up to the mark before its next read. The
// dropped elements are the writer's space at once, except those a read in progress may be copying:
// the reader says where its read starts before it looks for a mark, the writer looks there after it
// set one (both in one order of all threads), so either the reader skips or the writer waits.
//
// Messages go to the owner's logger at level error (lock-free; nothing when the owner is null or
// its logger disabled).
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class QuillexCore;

namespace sample_ring {

// "Buffer too full: cannot write {:d} samples @ {} (writing {})"
void log_too_full(QuillexCore* owner, uint64_t requested, const char* name, uint64_t written);
// "Buffer empty, but {:d} samples requested @ {} (reading {} instead, sliding size {})"
void log_empty(QuillexCore* owner, uint64_t requested, const char* name, uint64_t got, uint64_t slide);
// "Buffer too full: cannot write {:d} samples in sliding window @ {}"
void log_window_too_full(QuillexCore* owner, uint64_t block, const char* name);

}  // namespace sample_ring

template <class T, size_t Capacity>
class SampleRingBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");
    static_assert(Capacity > 0);

public:
    static constexpr size_t kNameChars = 64;

    // Empty, with every element value-initialised (zero samples).
    SampleRingBuffer(QuillexCore* owner, const char* name) : owner_(owner) {
        const size_t n = std::min(std::strlen(name), kNameChars - 1);
        std::memcpy(name_, name, n);
        name_[n] = '\0';
    }
    SampleRingBuffer(const SampleRingBuffer&) = delete;
    SampleRingBuffer& operator=(const SampleRingBuffer&) = delete;

    static constexpr size_t capacity() { return Capacity; }
    const char* Name() const { return name_; }
    uint64_t WriteCount() const { return write_.load(std::memory_order_acquire); }
    uint64_t ReadCount() const { return read_.load(std::memory_order_acquire); }
    // Elements held and free space, as either side sees them.
    uint64_t Held() const { return HeldOf(WriteCount(), ReadPastDrop()); }
    uint64_t Free() const { return Capacity - Held(); }

    // Producer: stores min(n, free space) elements and returns that count; a cut write logs the
    // count asked for and the count stored.
    size_t Write(const T* source, size_t n) {
        const Use use(*this);
        const uint64_t w = write_.load(std::memory_order_relaxed);
        // (A reader that has not yet skipped a drop may make the count look above the capacity.)
        const uint64_t held = std::min<uint64_t>(HeldOf(w, ReadFloor()), Capacity);
        const size_t m = size_t(std::min<uint64_t>(n, Capacity - held));
        if (m < n) sample_ring::log_too_full(owner_, n, name_, m);
        CopyIn(source, size_t(w % Capacity), m);
        write_.fetch_add(m, std::memory_order_release);
        return m;
    }

    // Consumer: copies got = min(request, held) elements from the read position, consumes
    // min(got, slide) of them and returns got. A short read logs and clears the missing elements
    // of the destination.
    size_t SlidingRead(T* destination, size_t request, size_t slide) {
        const Use use(*this);
        const uint64_t r = StartRead();
        const uint64_t held = HeldOf(write_.load(std::memory_order_acquire), r);
        const size_t got = size_t(std::min<uint64_t>(request, held));
        CopyOut(destination, size_t(r % Capacity), got);
        read_.fetch_add(std::min(got, slide), std::memory_order_release);
        readingFrom_.store(kNotReading, std::memory_order_release);
        if (got < request) {
            sample_ring::log_empty(owner_, request, name_, got, slide);
            std::fill(destination + got, destination + request, T{});
        }
        return got;
    }

    // Consumer: takes up to maximum elements; returns the number copied.
    size_t Read(T* destination, size_t maximum) {
        const size_t n = size_t(std::min<uint64_t>(maximum, Held()));
        return SlidingRead(destination, n, n);
    }

    // Producer, sample rings: adds the first block - hop samples of the block onto the samples
    // from the write position on (the tail of the block before), copies the last hop samples
    // behind them and commits hop samples. When the ring lacks room for the whole block it logs
    // and writes nothing (false).
    bool OverlapAddWrite(const T* block, size_t length, size_t hop) {
        static_assert(std::is_floating_point_v<T>, "overlap-add is for sample rings");
        assert(hop < length && length <= Capacity);
        const Use use(*this);
        const uint64_t w = write_.load(std::memory_order_relaxed);
        if (HeldOf(w, ReadFloor()) + length > Capacity) {
            sample_ring::log_window_too_full(owner_, length, name_);
            return false;
        }
        const size_t overlap = length - hop;
        size_t p = size_t(w % Capacity);
        for (size_t i = 0; i < overlap; ++i) {
            elements_[p] += block[i];
            p = p + 1 == Capacity ? 0 : p + 1;
        }
        CopyIn(block + overlap, p, hop);
        write_.fetch_add(hop, std::memory_order_release);
        return true;
    }

    // Both counts to 0 (write first); the elements stay as they are.
    void Empty() {
        assert(users_.load() == 0 && "a ring is emptied only while nobody writes or reads it");
        write_.store(0);
        dropTo_.store(0);
        read_.store(0);
    }

    // Producer: drops every element committed so far, also while the consumer reads (a read in
    // progress finishes with what it took; the next read starts after the dropped elements). The
    // counts keep growing; the elements stay as they are.
    void DropHeld() { dropTo_.store(write_.load(std::memory_order_relaxed), std::memory_order_seq_cst); }

    // Every element back to its value-initialised state (zero samples).
    void Clear() {
        assert(users_.load() == 0 && "a ring is cleared only while nobody writes or reads it");
        std::fill(elements_, elements_ + Capacity, T{});
    }

private:
    // Marks a write or read in progress in debug builds, for the assertions of Empty and Clear.
    struct Use {
#ifndef NDEBUG
        explicit Use(SampleRingBuffer& ring) : ring_(ring) { ring_.users_.fetch_add(1); }
        ~Use() { ring_.users_.fetch_sub(1); }
        SampleRingBuffer& ring_;
#else
        explicit Use(SampleRingBuffer&) {}
#endif
    };

    static uint64_t HeldOf(uint64_t w, uint64_t r) { return w - std::min(r, w); }

    static constexpr uint64_t kNotReading = ~uint64_t{0};

    // The read count with the elements the writer dropped counted as read.
    uint64_t ReadPastDrop() const { return std::max(ReadCount(), dropTo_.load(std::memory_order_acquire)); }
    // The writer's view of the read count: the elements it dropped count as read, unless a read in
    // progress started before them.
    uint64_t ReadFloor() const { return std::min(ReadPastDrop(), readingFrom_.load(std::memory_order_seq_cst)); }
    // The reader says where its read starts, moves its count past the elements the writer dropped
    // and returns it.
    uint64_t StartRead() {
        const uint64_t r = read_.load(std::memory_order_relaxed);
        readingFrom_.store(r, std::memory_order_seq_cst);
        const uint64_t d = dropTo_.load(std::memory_order_seq_cst);
        if (d <= r) return r;
        read_.store(d, std::memory_order_release);
        readingFrom_.store(d, std::memory_order_release);
        return d;
    }

    // n elements into the ring from position p, wrapping at the end (at most two copies).
    void CopyIn(const T* source, size_t p, size_t n) {
        const size_t first = std::min(n, Capacity - p);
        if (first) std::memcpy(elements_ + p, source, first * sizeof(T));
        if (n > first) std::memcpy(elements_, source + first, (n - first) * sizeof(T));
    }
    void CopyOut(T* destination, size_t p, size_t n) const {
        const size_t first = std::min(n, Capacity - p);
        if (first) std::memcpy(destination, elements_ + p, first * sizeof(T));
        if (n > first) std::memcpy(destination + first, elements_, (n - first) * sizeof(T));
    }

    QuillexCore* owner_;
    char name_[kNameChars] = {};
    alignas(64) std::atomic<uint64_t> read_{0};
    alignas(64) std::atomic<uint64_t> write_{0};
    std::atomic<uint64_t> dropTo_{0};  // the write count up to which the writer dropped the elements
    std::atomic<uint64_t> readingFrom_{kNotReading};  // where the read in progress started
#ifndef NDEBUG
    std::atomic<int> users_{0};
#endif
    alignas(64) T elements_[Capacity] = {};
};
