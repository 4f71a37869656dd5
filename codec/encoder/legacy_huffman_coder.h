#pragma once
// The entropy coder of stream format 0. Its header is a 16-entry histogram of the block's
// magnitudes in 4-bit counts, from which both sides build the code over an ordered list; values
// beyond the direct range B go out as an escape code plus E raw bits. A variant adds a unary run
// field after every zero. The decoder of the format sits beside the writer.
#include <cstdint>

#include "codec/encoder/bit_cursor.h"
#include "codec/encoder/entropy_code.h"

class QuillexCore;

// A list of (weight, node) kept in ascending weight order (among equal weights the first inserted
// first), on a ring of 512 places.
class SortedList {
public:
    static constexpr uint32_t kCapacity = 512;
    struct Entry {
        uint32_t weight;
        int32_t node;
    };

    // Before the first entry of strictly greater weight; false (and no change) when full.
    bool Insert(uint32_t weight, int32_t node);
    // At the end, without ordering; false when full.
    bool Append(uint32_t weight, int32_t node);
    Entry PopFront();
    uint32_t Size() const { return count_; }
    void Clear() {
        head_ = 0;
        count_ = 0;
    }

private:
    Entry& At(uint32_t i) { return places_[(head_ + i) % kCapacity]; }

    Entry places_[kCapacity] = {};
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

class LegacyHuffmanCoder {
public:
    static constexpr int32_t kBins = 16;
    static constexpr int32_t kTableSize = 724;
    static constexpr int32_t kPoolSize = 724;
    static constexpr int32_t kMaxRangeExponent = 8;  // B = 256 already overfills the list

    explicit LegacyHuffmanCoder(QuillexCore& core);
    LegacyHuffmanCoder(const LegacyHuffmanCoder&) = delete;
    LegacyHuffmanCoder& operator=(const LegacyHuffmanCoder&) = delete;

    // R: the bit rate in kbit/s; B = 2^k, k = integer part of (R - 64) / 64 + 0.5 (kept within 0
    // and 8 for rates the format is not offered for).
    void SetRange(int32_t R);
    int32_t Range() const { return range_; }
    void SetEscapeBits(int32_t bits) { escapeBits_ = bits; }
    int32_t GetEscapeBits() const { return escapeBits_; }

    // Both return the bytes written, or 0 when the header cannot be built or the block does not
    // fit the capacity (nothing is written beyond it).
    uint32_t EncodeBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity);
    uint32_t EncodeBlockWithZeroRuns(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity);

    // Decode up to expected values from the available bytes of in; the number decoded is
    // returned, consumed receives the bytes used (a started byte counts).
    uint32_t DecodeBlock(const uint8_t* in, uint32_t available, uint32_t expected, int32_t* values,
                         uint32_t* consumed);
    uint32_t DecodeBlockWithZeroRuns(const uint8_t* in, uint32_t available, uint32_t expected, int32_t* values,
                                     uint32_t* consumed);

    // The code of a symbol after the last build (-B - 1 to B + 1); length 0 when it has none.
    const CodeEntry& Code(int32_t symbol) const { return table_[symbol + offset_]; }

private:
    bool WriteHistogram(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity);
    bool BuildCode(int32_t n);
    bool ReadHistogram(const uint8_t* in, uint32_t available);
    uint32_t Encode(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity, bool runs);
    uint32_t Decode(const uint8_t* in, uint32_t available, uint32_t expected, int32_t* values, uint32_t* consumed,
                    bool runs);
    // One code word and its raw bits into the area, whole, while they fit; from the first word
    // that does not, the bits are only counted.
    void Put(uint8_t* out, uint64_t bits, uint32_t length, uint32_t capacity, uint64_t raw = 0,
             uint32_t rawLength = 0);
    bool DecodeValue(const uint8_t* in, uint64_t availableBits, int32_t* value);
    int32_t NewNode(int32_t symbol, int32_t left, int32_t right);

    QuillexCore& core_;
    int32_t range_ = 1;     // B
    int32_t escape_ = 2;    // B + 1 (negative escape -B - 1)
    int32_t offset_ = 2;    // table index = symbol + B + 1
    uint64_t histogram_[kBins] = {};
    int32_t root_ = CodeNode::kNone;
    CodeEntry table_[kTableSize];
    CodeNode pool_[kPoolSize];
    int32_t poolUsed_ = 0;
    BitCursor cursor_;
    int32_t escapeBits_ = 0;
    SortedList list_;
    int32_t stack_[kPoolSize] = {};
    uint64_t overflowBits_ = 0;  // bits of the block beyond the capacity
};
