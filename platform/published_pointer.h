#pragma once
// The publication of a record by a pointer swap: one thread builds a record whole, then makes it
// current by storing its address; other threads take the address and read the record. (A record
// that is rewritten in place rather than swapped is published behind a sequence count instead:
// platform/published_record.h.)
//
// Memory order, for every such pointer:
//  - Publish (release) after the record is built; Get (acquire) before it is read: a reader that
//    gets the new address sees every field as the publisher wrote it.
//  - Exchange (acquire-release) takes the old record back while publishing the new one: the
//    thread that retires the old record sees what its last users wrote before they let go.
//  - Peek (relaxed) compares or tests the address without reading the record through it.
//  - PublishOrdered and GetOrdered take their place in the single total order of sequentially
//    consistent operations. A record retired while readers may still hold it needs that order:
//    a reader announces itself (a sequentially consistent count) and then reads the pointer
//    again; the retiring thread publishes the new pointer and then reads the count. In the one
//    total order either the reader sees the new pointer and lets the old one go, or the retiring
//    thread sees the reader and waits for it; with release and acquire alone both could miss
//    each other.
#include <atomic>

template <class T>
class PublishedPointer {
public:
    constexpr PublishedPointer(T* record = nullptr) : pointer_(record) {}
    PublishedPointer(const PublishedPointer&) = delete;
    PublishedPointer& operator=(const PublishedPointer&) = delete;

    T* Get() const { return pointer_.load(std::memory_order_acquire); }
    T* Peek() const { return pointer_.load(std::memory_order_relaxed); }
    T* GetOrdered() const { return pointer_.load(std::memory_order_seq_cst); }
    void Publish(T* record) { pointer_.store(record, std::memory_order_release); }
    void PublishOrdered(T* record) { pointer_.store(record, std::memory_order_seq_cst); }
    T* Exchange(T* record) { return pointer_.exchange(record, std::memory_order_acq_rel); }

private:
    std::atomic<T*> pointer_;
};
