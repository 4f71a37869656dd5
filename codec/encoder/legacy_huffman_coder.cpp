/*
 * Codes blocks of integers with a Huffman code that both ends derive from a short histogram at the
 * start of the block, and decodes them again. Encoding counts and scales the magnitudes, builds
 * the code from the scaled counts, writes them as the header and then the values; decoding reads
 * the header and builds its code through the same BuildCode. The pool, list, table and cursor are
 * members that each block overwrites, so one object handles one block at a time. The header
 * carries neither the range nor the escape width nor whether zero runs are used, so both ends must
 * agree on these beforehand.
 */
#include "codec/encoder/legacy_huffman_coder.h"

#include <algorithm>

#include "codec/control/quillex_core.h"

namespace {

constexpr const char* kBitstreamError = "Bitstream error - decoding failed. Check the log for details";

// Widened before negating, so that INT32_MIN gives 2147483648 instead of overflowing.
uint64_t magnitude(int32_t v) {
    const int64_t wide = v;
    return uint64_t(wide < 0 ? -wide : wide);
}

}  // namespace

// A new entry goes behind those of equal weight. This tie rule shapes the tree, so changing <= to
// < would yield other codes and break existing streams.
bool SortedList::Insert(uint32_t weight, int32_t node) {
    if (count_ == kCapacity) return false;
    uint32_t at = 0;
    while (at < count_ && At(at).weight <= weight) ++at;
    for (uint32_t i = count_; i > at; --i) At(i) = At(i - 1);
    At(at) = Entry{weight, node};
    ++count_;
    return true;
}

// Does not look for a position: the caller must append in rising order of weight, as Insert relies
// on a sorted list.
bool SortedList::Append(uint32_t weight, int32_t node) {
    if (count_ == kCapacity) return false;
    At(count_) = Entry{weight, node};
    ++count_;
    return true;
}

SortedList::Entry SortedList::PopFront() {
    const Entry e = At(0);
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return e;
}

LegacyHuffmanCoder::LegacyHuffmanCoder(QuillexCore& core) : core_(core) { SetRange(64); }

// The range doubles with each 64 of R, switching halfway: R = 64 gives k = 0.5 and range_ 1, R =
// 96 gives k = 1.0 and range_ 2. Codes built earlier do not fit the new offset, so a block has to
// build its code after this call.
void LegacyHuffmanCoder::SetRange(int32_t R) {
    const float k = float(R - 64) * 0.015625f + 0.5f;
    const int32_t e = k <= 0.0f ? 0 : std::min<int32_t>(kMaxRangeExponent, int32_t(k));
    range_ = int32_t(1) << e;
    escape_ = range_ + 1;
    offset_ = range_ + 1;
}

// Returns the node's index in the pool, or kNone when the pool is used up. The node is reset first
// because the pool still holds the previous block's tree.
int32_t LegacyHuffmanCoder::NewNode(int32_t symbol, int32_t left, int32_t right) {
    if (poolUsed_ == kPoolSize) return CodeNode::kNone;
    CodeNode& n = pool_[poolUsed_];
    n = CodeNode{};
    n.symbol = symbol;
    n.left = left;
    n.right = right;
    return poolUsed_++;
}

// n is the number of histogram bins in use, at least 1. Every symbol from -escape_ to escape_ gets
// a leaf, even with a count of 0, so any value can be coded. The order in which symbols are added
// settles ties between weights and is therefore part of the stream format.
bool LegacyHuffmanCoder::BuildCode(int32_t n) {
    poolUsed_ = 0;
    root_ = CodeNode::kNone;
    list_.Clear();
    bool full = false;
    // After the first failure the remaining calls do nothing, and the cause is reported once after
    // the loops.
    auto add = [&](int32_t symbol, uint32_t weight, bool ordered) {
        if (full) return;
        const int32_t node = list_.Size() < SortedList::kCapacity ? NewNode(symbol, CodeNode::kNone, CodeNode::kNone)
                                                                   : CodeNode::kNone;
        full = node == CodeNode::kNone || !(ordered ? list_.Insert(weight, node) : list_.Append(weight, node));
    };
    for (int32_t m = n; m <= range_; ++m) {
        add(m, 1, false);
        add(-m, 1, false);
    }
    add(escape_, 1, false);
    add(-escape_, 1, false);
    // A bin holds both signs of a magnitude, so each sign gets half the weight per count, 1000
    // against 2000 for zero. Appending zero last keeps the list sorted, as everything before it
    // weighs 1.
    add(0, histogram_[0] == 0 ? 1u : uint32_t(histogram_[0] * 2000), false);
    for (int32_t j = 1; j < n && !full; ++j) {
        const uint32_t w = histogram_[j] == 0 ? 1u : uint32_t(histogram_[j] * 1000);
        add(j, w, true);
        add(-j, w, true);
        // WriteHistogram keeps n at or below range_ + 1, so this meets a header that was read with
        // more bins than the current range has symbols.
        if (range_ < j) {
            core_.MessageRing().PostDated(2, 0, kBitstreamError);
            core_.Log().Log(QuillLogger::kError, "Histogram size exceeded turnover point");
            return false;
        }
    }
    if (full) {
        core_.Log().Log(QuillLogger::kError, "SortedList exceeded capacity");
        return false;
    }
    // The two lightest entries become one node, the first taken on the left (bit 0) and the second
    // on the right (bit 1). Counts are at most 15, which keeps the sums far below 32 bits.
    while (list_.Size() > 1) {
        const SortedList::Entry a = list_.PopFront();
        const SortedList::Entry b = list_.PopFront();
        const uint32_t sum = a.weight + b.weight;
        const int32_t node = NewNode(0, a.node, b.node);
        if (node == CodeNode::kNone || !list_.Insert(sum == 0 ? 1u : sum, node)) {
            core_.Log().Log(QuillLogger::kError, "SortedList exceeded capacity");
            return false;
        }
    }
    // Zero and the two escapes are present in every build, so the list ends with exactly one entry
    // and never starts empty.
    root_ = list_.PopFront().node;
    std::fill(std::begin(table_), std::end(table_), CodeEntry{});
    assign_codes(pool_, root_, stack_, [this](int32_t symbol, const CodeEntry& code) {
        // The offset puts -escape_ at index 0: with range_ 4 the symbols -5 to 5 take indices 0 to
        // 10.
        table_[symbol + offset_] = code;
    });
    return true;
}

bool LegacyHuffmanCoder::WriteHistogram(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity) {
    std::fill(std::begin(histogram_), std::end(histogram_), 0u);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t m = magnitude(values[i]);
        // Larger magnitudes are left out of the histogram; BuildCode gives them weight 1 or they
        // go out as escapes.
        if (m <= 15) ++histogram_[m];
    }
    const uint64_t X = *std::max_element(std::begin(histogram_), std::end(histogram_));
    if (X > 15) {
        uint64_t f = 15360 / X;
        // Rounding f down can cost the top bin a step, so f + 1 is taken when the result still
        // fits 4 bits. For X = 100, f = 153 would give 15300 >> 10 = 14, while 154 gives 15; a bin
        // of 50 then becomes 7 and a bin of 3 becomes 0.
        if (X * (f + 1) <= 16383) ++f;
        for (uint64_t& bin : histogram_) bin = (bin * f) >> 10;
    }
    // Found after scaling, so trailing bins that shrank to 0 are not sent. Bins above range_ are
    // dropped too, since those magnitudes are escaped.
    int32_t n = 1;
    for (int32_t i = 1; i <= std::min<int32_t>(range_, 15); ++i)
        if (histogram_[i] != 0) n = i + 1;
    // The code must come from the scaled counts, the only ones a receiver gets to see.
    if (!BuildCode(n)) return false;
    overflowBits_ = 0;
    if (capacity > 0)
        cursor_.Reset(out);
    else
        cursor_.SetPosition(0, 0);
    Put(out, uint64_t(n - 1), 4, capacity);
    for (int32_t i = 0; i < n; ++i) Put(out, histogram_[i], 4, capacity);
    return true;
}

// Once a piece does not fit, nothing more is written, not even a shorter piece that would; the
// lengths are just added up so that Encode can report the size needed.
void LegacyHuffmanCoder::Put(uint8_t* out, uint64_t bits, uint32_t length, uint32_t capacity, uint64_t raw,
                             uint32_t rawLength) {
    if (overflowBits_ != 0 || cursor_.BitsUsed() + length + rawLength > uint64_t(capacity) * 8) {
        overflowBits_ += length + rawLength;
        return;
    }
    cursor_.WriteBits(out, bits, length);
    cursor_.WriteBits(out, raw, rawLength);
}

uint32_t LegacyHuffmanCoder::Encode(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity,
                                    bool runs) {
    if (!WriteHistogram(values, count, out, capacity)) {
        if (runs)
            core_.Log().Log(QuillLogger::kError, "Failed to write histogram, discarding data block");
        else
            core_.Log().Log(QuillLogger::kError, "Failed to write histogram, discarding data blok");
        return 0;
    }
    const uint32_t E = uint32_t(std::clamp<int32_t>(escapeBits_, 0, 32));
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t v = values[i];
        const uint64_t m = magnitude(v);
        // The magnitude range_ itself still has its own code. Beyond it the escape symbol carries
        // the sign and the raw bits carry the magnitude, so E has to be wide enough for the
        // largest one.
        if (m <= uint64_t(range_)) {
            const CodeEntry& code = Code(v);
            Put(out, code.bits, uint32_t(code.length), capacity);
        } else {
            // The escape code and its raw bits as one word: written whole or not at all.
            const CodeEntry& code = Code(v <= 0 ? -escape_ : escape_);
            Put(out, code.bits, uint32_t(code.length), capacity, m, E);
        }
        // With runs on, every zero except one at the very end of the block is followed by a run
        // length. The decoder skips it in the same place.
        if (!runs || v != 0 || i + 1 >= count) continue;
        uint32_t k = 0;
        while (i + 1 + k < count && values[i + 1 + k] == 0) ++k;
        if (k == 0) {
            Put(out, 0, 1, capacity);
            continue;
        }
        // l ones and a closing 0 stand for 2^(l-1) further zeros, the largest power of two within
        // k. Seven zeros: the first is coded, k = 6 gives l = 3, bits 1110 and four skipped; the
        // sixth is coded, k = 1 gives bits 10 and the seventh is skipped.
        uint32_t l = 1;
        while ((uint64_t(1) << l) <= k) ++l;
        Put(out, ((uint64_t(1) << l) - 1) << 1, l + 1, capacity);
        i += uint32_t(1) << (l - 1);
    }
    if (overflowBits_ != 0) {
        // The bits written plus those that found no room, rounded up to bytes. The output area may
        // already hold the start of the block, which the caller must discard on 0.
        const uint64_t length = (cursor_.BitsUsed() + overflowBits_ + 7) / 8;
        core_.Log().Log(QuillLogger::kError, "Huff resulted in too many bytes, {} / {}", length, capacity);
        return 0;
    }
    return uint32_t(cursor_.Length());
}

uint32_t LegacyHuffmanCoder::EncodeBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity) {
    return Encode(values, count, out, capacity, false);
}

uint32_t LegacyHuffmanCoder::EncodeBlockWithZeroRuns(const int32_t* values, uint32_t count, uint8_t* out,
                                                     uint32_t capacity) {
    return Encode(values, count, out, capacity, true);
}

bool LegacyHuffmanCoder::ReadHistogram(const uint8_t* in, uint32_t available) {
    if (available == 0) return false;
    const int32_t n = (in[0] >> 4) + 1;
    // The header takes 4 bits for the bin count and 4 per bin, so 16 bins need 68 bits, or 9
    // bytes. Checking this first lets the reads below go ahead without further tests.
    if (4 + 4 * uint64_t(n) > uint64_t(available) * 8) return false;
    cursor_.SetPosition(0, 4);
    std::fill(std::begin(histogram_), std::end(histogram_), 0u);
    for (int32_t i = 0; i < n; ++i) histogram_[i] = cursor_.ReadBits(in, 4);
    return BuildCode(n);
}

// Walks from the root, one bit per level, until it reaches a leaf. Returns false when the bits run
// out inside a code or its raw part; value is then left untouched.
bool LegacyHuffmanCoder::DecodeValue(const uint8_t* in, uint64_t availableBits, int32_t* value) {
    int32_t node = root_;
    bool first = true;
    while (first || !pool_[node].IsLeaf()) {
        if (cursor_.BitsUsed() >= availableBits) {
            core_.Log().Log(QuillLogger::kError, "Undecipherable code encountered");
            return false;
        }
        const uint32_t bit = cursor_.ReadBit(in);
        if (!pool_[node].IsLeaf()) node = bit ? pool_[node].right : pool_[node].left;
        first = false;
    }
    const int32_t s = pool_[node].symbol;
    if (s != escape_ && s != -escape_) {
        *value = s;
        return true;
    }
    const uint32_t E = uint32_t(std::clamp<int32_t>(escapeBits_, 0, 32));
    if (cursor_.BitsUsed() + E > availableBits) {
        core_.Log().Log(QuillLogger::kError, "Undecipherable code encountered");
        return false;
    }
    // Kept in 64 bits so that a 32-bit magnitude of 2147483648 can be negated and come out as
    // INT32_MIN.
    const int64_t m = E == 0 ? 0 : int64_t(cursor_.ReadBits(in, E));
    *value = int32_t(s < 0 ? -m : m);
    return true;
}

// Returns how many values were decoded, which can be fewer than expected; entries past that number
// are not written. consumed stays 0 when the header cannot be used.
uint32_t LegacyHuffmanCoder::Decode(const uint8_t* in, uint32_t available, uint32_t expected, int32_t* values,
                                    uint32_t* consumed, bool runs) {
    *consumed = 0;
    if (!ReadHistogram(in, available)) {
        core_.MessageRing().PostDated(2, 0, kBitstreamError);
        core_.Log().Log(QuillLogger::kError, "Failed to read histogram, discarding data block");
        return 0;
    }
    const uint64_t availableBits = uint64_t(available) * 8;
    uint32_t decoded = 0;
    while (decoded < expected && cursor_.BitsUsed() < availableBits) {
        int32_t v = 0;
        if (!DecodeValue(in, availableBits, &v)) break;
        values[decoded++] = v;
        if (!runs || v != 0 || decoded >= expected) continue;
        uint32_t l = 0;
        while (cursor_.BitsUsed() < availableBits && cursor_.ReadBit(in) == 1) ++l;
        if (l == 0) continue;
        // l is whatever number of ones the stream holds, so the shift is bounded first and the run
        // then cut to the places left in values.
        const uint64_t more = l - 1 >= 32 ? UINT64_MAX : uint64_t(1) << (l - 1);
        const uint32_t zeros = uint32_t(std::min<uint64_t>(more, expected - decoded));
        std::fill(values + decoded, values + decoded + zeros, 0);
        decoded += zeros;
    }
    *consumed = uint32_t(cursor_.Length());
    if (decoded < expected) {
        core_.MessageRing().PostDated(2, 0, kBitstreamError);
        core_.Log().Log(QuillLogger::kError, "Expected {} samples, but decoded {} [used {} bytes of {} available]",
                        expected, decoded, *consumed, available);
    }
    return decoded;
}

uint32_t LegacyHuffmanCoder::DecodeBlock(const uint8_t* in, uint32_t available, uint32_t expected,
                                         int32_t* values, uint32_t* consumed) {
    return Decode(in, available, expected, values, consumed, false);
}

uint32_t LegacyHuffmanCoder::DecodeBlockWithZeroRuns(const uint8_t* in, uint32_t available, uint32_t expected,
                                                     int32_t* values, uint32_t* consumed) {
    return Decode(in, available, expected, values, consumed, true);
}
