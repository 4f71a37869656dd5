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
#include <type_traits>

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
    // A Store of a value whose bits differ from the field's (the thread that stores is the
    // field's only writer, so its own load cannot miss a store): true when it stored. A pass that
    // carries every setting stores only what changed and leaves the rest untouched while blocks
    // read them.
    template <class T>
    static bool StoreChanged(T& field, T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const T old = Load(field);
        if (std::memcmp(&old, &value, sizeof(T)) == 0) return false;
        Store(field, value);
        return true;
    }
};

// The order between the settings passes, which store into records that the processing reads in
// place field by field (not behind a sequence count), and the processing threads' blocks. A pass
// brackets its stores with OpenStores and CloseStores; every thread that reads those records
// brackets each block's reads with OpenReads and CloseReads.
//  - CloseStores (release) after the stores, OpenReads (acquire) before a block's first read: a
//    block that opens after a pass closed reads the stored values, its plain reads ordered after
//    the stores. A thread started while blocks run (a worker added mid-run) takes its view at its
//    first block's OpenReads, whoever started it.
//  - CloseReads (release) after a block's last read, OpenStores (acquire) before a pass's first
//    store: the reads of every block closed before the pass opened are ordered before its
//    stores. All reading threads raise one count, each raise continuing the release sequence of
//    those before it, so the one acquire load orders the blocks of every thread.
// Nothing waits: a block and a pass that overlap are not ordered by it, which is why a pass
// stores only the values that change (PublishedAccess::StoreChanged).
class SettingsHandOver {
public:
    void OpenStores() const { (void)reads_.load(std::memory_order_acquire); }
    void CloseStores() { stores_.fetch_add(1, std::memory_order_release); }
    void OpenReads() const { (void)stores_.load(std::memory_order_acquire); }
    void CloseReads() { reads_.fetch_add(1, std::memory_order_release); }

private:
    std::atomic<uint32_t> stores_{0};
    std::atomic<uint32_t> reads_{0};
};

// A block's reads (SettingsReads) or a pass's stores (SettingsStores) for one scope: opened at
// its start, closed at its end, a throw included. A null hand-over orders nothing.
template <bool Stores>
class SettingsHandOverScope {
public:
    explicit SettingsHandOverScope(SettingsHandOver* h) : h_(h) {
        if (!h_) return;
        if constexpr (Stores)
            h_->OpenStores();
        else
            h_->OpenReads();
    }
    ~SettingsHandOverScope() {
        if (!h_) return;
        if constexpr (Stores)
            h_->CloseStores();
        else
            h_->CloseReads();
    }
    SettingsHandOverScope(const SettingsHandOverScope&) = delete;
    SettingsHandOverScope& operator=(const SettingsHandOverScope&) = delete;

private:
    SettingsHandOver* h_;
};
using SettingsReads = SettingsHandOverScope<false>;
using SettingsStores = SettingsHandOverScope<true>;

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
