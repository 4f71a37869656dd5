#pragma once
// The positions of a single-producer single-consumer ring. Every ring that one thread fills and
// another empties (the device rings, the low-latency output rings, the resampler's ring, report
// queues) keeps its two positions as RingPosition: the write position, owned by the producer, and
// the read position, owned by the consumer. Only the owner of a position moves it; the other side
// only reads it. The elements themselves are the ring's own (plain, or relaxed atomics where a
// side that fell a lap behind may meet the other: platform/relaxed_samples.h).
//
// Memory order, for every ring:
//  - The producer writes elements, then Publishes its write position (release). The consumer
//    Observes the write position (acquire) before it reads the elements below it: it sees them
//    written.
//  - The consumer reads elements, then Publishes its read position (release). The producer
//    Observes the read position (acquire) before it overwrites the elements behind it: the
//    consumer's reads of them are finished.
//  - The owner reads its own position with Peek (relaxed): no other thread writes it. Peek is
//    also the form for a look at the other side's position that reads or writes no element by
//    it (a fill figure for a meter, a lead check that only decides whether to wait).
//  - Move stores without handing anything over (relaxed): the owner steps over elements it did
//    not write or read (a realignment that skips frames), or clears a position of a ring whose
//    sides are both still.
//  - Reset stores in the single total order (sequentially consistent): a (re)build of a ring
//    while the other side may already look, so that every thread agrees on where it starts.
#include <atomic>
#include <cstdint>

template <class T = int32_t>
class RingPosition {
public:
    constexpr RingPosition(T value = 0) : value_(value) {}
    RingPosition(const RingPosition&) = delete;
    RingPosition& operator=(const RingPosition&) = delete;

    T Observe() const { return value_.load(std::memory_order_acquire); }
    T Peek() const { return value_.load(std::memory_order_relaxed); }
    void Publish(T value) { value_.store(value, std::memory_order_release); }
    void Move(T value) { value_.store(value, std::memory_order_relaxed); }
    void Reset(T value = 0) { value_.store(value, std::memory_order_seq_cst); }

private:
    std::atomic<T> value_;
};
