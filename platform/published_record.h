#pragma once
// How a thread that changes settings hands them to the processing threads.
//  - A scalar that a block reads on its own is a relaxed atomic (std::atomic_ref for fields of
//    their natural width): one store, one load, no order needed beyond the value itself.
//  - A record that a block must read whole (band arrays, curves, matrices) is published behind
//    a sequence count: the writer brackets its stores with Begin and End (the count is odd
//    between them) and makes each store with Store; a reader copies the record word by word with
//    atomic loads between two reads of the count and keeps its last copy when the count moved
//    or was odd. A torn copy is detected and thrown away, never read as a data race.
// Writers before processing starts (presets, construction) may assign the fields plainly.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The sequence count of a published record. Copying a record never copies its count (each
// record keeps its own).
struct PublishedSequence {
    std::atomic<uint32_t> value{0};
    PublishedSequence() = default;
    PublishedSequence(const PublishedSequence&) {}
    PublishedSequence& operator=(const PublishedSequence&) { return *this; }
    void Begin() { value.fetch_add(1, std::memory_order_acq_rel); }
    void End() { value.fetch_add(1, std::memory_order_release); }
    uint32_t Count() const { return value.load(std::memory_order_acquire); }
};

// The field access of a published record (a base without data: the record keeps its layout).
struct PublishedAccess {
    // One store between Begin and End. The release order keeps the odd count before the new
    // value: a copy that reads the value also reads the count change.
    template <class T>
    static void Store(T& field, T value) {
        std::atomic_ref<T>(field).store(value, std::memory_order_release);
    }
    // One field read outside the per-block copy, against a Store.
    template <class T>
    static T Load(const T& field) {
        return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
    }
};

// Copies bytes of a record that another thread may be writing: 32-bit words (records are at
// least 4-byte aligned; a field smaller than a word never straddles two, a pointer is two whole
// words), then any last bytes, each with an acquire load so that the count read after the copy
// cannot be read before it.
inline void copy_published_words(void* destination, const void* source, size_t bytes) {
    auto* d = static_cast<uint8_t*>(destination);
    auto* s = static_cast<uint8_t*>(const_cast<void*>(source));
    size_t i = 0;
    for (; i + sizeof(uint32_t) <= bytes; i += sizeof(uint32_t)) {
        const uint32_t word =
            std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(s + i)).load(std::memory_order_acquire);
        std::memcpy(d + i, &word, sizeof word);
    }
    for (; i < bytes; ++i) d[i] = std::atomic_ref<uint8_t>(s[i]).load(std::memory_order_acquire);
}

// The first bytes of a published record copied into out when no write overlapped the copy:
// true then; false (out partly written) when the count was odd or moved.
inline bool read_published_record(const void* record, void* out, size_t bytes, const std::atomic<uint32_t>& sequence) {
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) return false;
    copy_published_words(out, record, bytes);
    return sequence.load(std::memory_order_relaxed) == before;
}

// A reader's copy of a published record: Refresh takes a new copy when one can be had whole and
// keeps the last one otherwise.
template <class Record>
struct PublishedCopy {
    Record copy{};
    uint32_t count = 1;  // odd: no copy taken yet
    bool Refresh(const Record& live, const PublishedSequence& sequence) {
        Record fresh;
        const uint32_t seen = sequence.Count();
        if (seen == count) return false;
        if (!read_published_record(&live, &fresh, sizeof(Record), sequence.value)) return false;
        copy = fresh;
        count = seen;
        return true;
    }
};
