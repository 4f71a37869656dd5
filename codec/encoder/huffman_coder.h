#pragma once
// The entropy coder of stream formats 1 to 3. Each block carries a small header: a coarse
// histogram of the block's magnitudes in groups that widen along the Fibonacci numbers. From that
// header alone the coder (and any receiver) builds the same Huffman code. Magnitudes of 255 and
// more go out as an escape code plus E raw bits, runs of five or more zeros as a run symbol with
// a Fibonacci length. All storage is fixed at construction; coding a block allocates nothing.
#include <cstdint>

#include "codec/encoder/bit_cursor.h"
#include "codec/encoder/entropy_code.h"

class QuillexCore;

class HuffmanCoder {
public:
    static constexpr int32_t kEscape = 255;      // +255 positive escape, -255 negative
    static constexpr int32_t kRunSymbol = 256;   // a run of zeros
    static constexpr int32_t kMaxGroups = 255;
    static constexpr int32_t kBins = 255;        // magnitudes 0 to 254
    static constexpr int32_t kTableOffset = 255;  // code table index = symbol + 255
    static constexpr int32_t kTableSize = 513;
    static constexpr int32_t kPoolSize = 1025;
    static constexpr int32_t kHeapLimit = 1024;

    explicit HuffmanCoder(QuillexCore& core);
    HuffmanCoder(const HuffmanCoder&) = delete;
    HuffmanCoder& operator=(const HuffmanCoder&) = delete;

    void SetEscapeBits(uint64_t bits) { escapeBits_ = bits; }
    uint64_t GetEscapeBits() const { return escapeBits_; }

    // Codes count values into out (capacity bytes); N is the grouping parameter the caller derives
    // from the bit rate, format the stream format (1 to 3). Returns the bytes written, or 0 when
    // the block does not fit the capacity (a word never ends on the area's last bit).
    uint32_t EncodeBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity, int32_t N,
                         int32_t format);

    // Field width of the scaled counts: 4 bits for stream format 3, else 3.
    static uint32_t CountBits(int32_t format) { return format > 2 ? 4 : 3; }
    // C: groups 0 to C are single magnitudes.
    static uint32_t GroupingParameter(int32_t N);

    // The code a receiver rebuilds from a block's header: the G scaled group counts (group 0
    // first) and the scaled overflow count, with the groups of N. False when no code was built.
    bool BuildCodeFromHeader(const uint32_t* scaledCounts, uint32_t groups, uint32_t scaledOverflow, int32_t N);
    // The code of a symbol (-255 to 256) after the last build; length 0 when it has none.
    const CodeEntry& Code(int32_t symbol) const { return table_[symbol + kTableOffset]; }

private:
    // Weight and order number in one key: weight in the high word, order number in the low.
    struct HeapEntry {
        uint64_t key;
        int32_t node;
        uint32_t Weight() const { return uint32_t(key >> 32); }
    };
    // Order of the heap: smaller weight first, then the smaller order number.
    static bool CompareHeapEntries(const HeapEntry& a, const HeapEntry& b) { return a.key < b.key; }

    // Widths of the groups of N (nominal, saturated) and how many groups cover magnitudes 0-254.
    void PlanGroups(int32_t N);
    // Histogram, groups, scaled counts; false when the header would not fit the capacity.
    bool PrepareBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity, int32_t N,
                      uint32_t S);
    void WriteHeader(uint8_t* out, uint32_t S);
    bool BuildCode();
    bool WriteValue(int32_t v, uint8_t* out, uint32_t capacity);
    uint32_t Fail();

    int32_t NewLeaf(int32_t symbol);
    bool PushLeaf(int32_t symbol, uint32_t weight);
    void Push(uint32_t weight, int32_t node);
    HeapEntry Pop();

    QuillexCore& core_;
    uint64_t escapeBits_ = 0;
    uint32_t overflow_ = 0;              // raw, then scaled
    uint32_t groupCounts_[kMaxGroups];   // raw, then scaled
    uint32_t groups_ = 1;                // G
    uint32_t plannedGroups_ = 0;         // groups that cover magnitudes 0 to 254
    uint32_t widths_[kMaxGroups + 1];    // nominal widths W(j), saturated
    CodeEntry table_[kTableSize];
    BitCursor cursor_;
    CodeNode pool_[kPoolSize];
    int32_t poolUsed_ = 0;
    HeapEntry heap_[kPoolSize];
    int32_t heapCount_ = 0;
    uint32_t order_ = 0;
    uint32_t histogram_[kBins];
    int32_t stack_[kPoolSize];
};

// The largest number of the sequence 1, 2, 3, 5, 8, ... that is at most f (f >= 1), and its
// place in the sequence counted from 1 (1 for 1, 4 for 5, 5 for 8).
struct FibonacciPlace {
    uint32_t value;
    uint32_t place;
};
FibonacciPlace largest_fibonacci_at_most(uint32_t f);
// The number of the sequence 1, 2, 3, 5, 8, ... at a place (counted from 1); 0 beyond 32 bits.
uint32_t fibonacci_at_place(uint32_t place);
