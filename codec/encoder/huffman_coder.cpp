/*
 * Codes a block of integers with a Huffman code built for that block. Magnitudes up to 254 are
 * counted in groups, the group counts are scaled to a fixed bit width and written as a header, and
 * the code is built from those scaled counts, so that the header and N are enough to build it
 * again. Values beyond 254 use a signed escape word followed by the magnitude, and long runs of
 * zeros may use a run word. Preparation has to come first: it resets the bit cursor, writes the
 * header and fills the code table that the value loop reads.
 */
#include "codec/encoder/huffman_coder.h"

#include <algorithm>

#include "codec/control/quillex_core.h"

namespace {

constexpr uint32_t kWidthLimit = 1u << 30;  // nominal widths far past magnitude 254 saturate here

}  // namespace

// Places count 1, 2, 3, 5, 8 as 1 to 5, so f = 12 gives value 8 at place 5. The sums are 64 bits
// wide so that f near the 32-bit limit still ends the loop.
FibonacciPlace largest_fibonacci_at_most(uint32_t f) {
    uint64_t a = 1, b = 2;
    uint32_t place = 1;
    while (b <= f) {
        const uint64_t next = a + b;
        a = b;
        b = next;
        ++place;
    }
    return FibonacciPlace{uint32_t(a), place};
}

// The inverse of the search above; 0 stands for place 0 and for a number that does not fit 32
// bits.
uint32_t fibonacci_at_place(uint32_t place) {
    if (place == 0) return 0;
    uint64_t a = 1, b = 2;
    for (uint32_t p = 1; p < place; ++p) {
        const uint64_t next = a + b;
        a = b;
        b = next;
        if (a > UINT32_MAX) return 0;
    }
    return uint32_t(a);
}

HuffmanCoder::HuffmanCoder(QuillexCore& core) : core_(core) {
    std::fill(std::begin(groupCounts_), std::end(groupCounts_), 0u);
    std::fill(std::begin(widths_), std::end(widths_), 0u);
    std::fill(std::begin(histogram_), std::end(histogram_), 0u);
    std::fill(std::begin(heap_), std::end(heap_), HeapEntry{0, CodeNode::kNone});
    std::fill(std::begin(stack_), std::end(stack_), 0);
}

// Stays at 2 up to N = 319, since the division truncates; 320 gives 3 and 640 gives 8.
uint32_t HuffmanCoder::GroupingParameter(int32_t N) {
    if (N < 0) N = 0;
    if (N < 192) return 2;
    return uint32_t(std::max<int32_t>(2, N / 64 - 2));
}

// The first C + 1 groups are one magnitude wide, later ones grow as Fibonacci sums. C = 2 gives
// widths 1, 1, 1, 2, 3, 5, 8 and so on; 13 groups then cover 0 to 254, the last starting at 233.
// The cap on each width keeps the sum of two within 32 bits.
void HuffmanCoder::PlanGroups(int32_t N) {
    const uint32_t C = GroupingParameter(N);
    widths_[0] = widths_[1] = 1;
    for (uint32_t j = 0; j + 2 <= uint32_t(kMaxGroups); ++j) {
        const uint32_t w = j + 1 < C ? widths_[j + 1] : widths_[j + 1] + widths_[j];
        widths_[j + 2] = std::min(w, kWidthLimit);
    }
    uint32_t first = 0, j = 0;
    while (j < uint32_t(kMaxGroups) && first <= 254) {
        first += widths_[j];
        ++j;
    }
    plannedGroups_ = j;
}

bool HuffmanCoder::PrepareBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity,
                                int32_t N, uint32_t S) {
    std::fill(std::begin(histogram_), std::end(histogram_), 0u);
    overflow_ = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Widened first, because the smallest 32-bit value has no positive counterpart in 32 bits.
        const int64_t v = values[i];
        const uint64_t m = uint64_t(v < 0 ? -v : v);
        if (m <= 254)
            ++histogram_[m];
        else
            ++overflow_;
    }
    PlanGroups(N);
    uint32_t first = 0;
    // Trailing empty groups are dropped from the header, but at least one group is kept.
    groups_ = 1;
    for (uint32_t j = 0; j < uint32_t(kMaxGroups); ++j) {
        uint32_t sum = 0;
        if (j < plannedGroups_) {
            const uint32_t last = std::min<uint32_t>(254, first + widths_[j] - 1);
            for (uint32_t m = first; m <= last; ++m) sum += histogram_[m];
            first = last + 1;
        }
        groupCounts_[j] = sum;
        if (sum != 0) groups_ = j + 1;
    }
    uint32_t D = overflow_;
    for (uint32_t j = 0; j < groups_; ++j) D = std::max(D, groupCounts_[j]);
    if (D == 0) D = 1;  // an empty block: an all-zero header
    // Scales the largest count to 2^S - 1 at most and keeps nonzero counts nonzero. With S = 8 and
    // D = 100, u is 2611: a count of 100 becomes 255 and a count of 1 becomes 3.
    const uint32_t M = (1024u << S) - 1025u;
    const uint32_t u = M / D;
    auto scale = [u](uint32_t q) { return q == 0 ? 0u : uint32_t((uint64_t(u) * q) >> 10) + 1u; };
    for (uint32_t j = 0; j < groups_; ++j) groupCounts_[j] = scale(groupCounts_[j]);
    overflow_ = scale(overflow_);
    const uint64_t headerBits = 8 + uint64_t(groups_) * S + S;
    // The header writer does no bounds check of its own, so the room is tested here.
    if (headerBits / 8 >= capacity) return false;
    WriteHeader(out, S);
    return BuildCode();
}

void HuffmanCoder::WriteHeader(uint8_t* out, uint32_t S) {
    cursor_.Reset(out);
    cursor_.WriteBits(out, groups_ - 1, 8);
    for (uint32_t j = 0; j < groups_; ++j) cursor_.WriteBits(out, groupCounts_[j], S);
    cursor_.WriteBits(out, overflow_, S);
}

// PlanGroups must run first because the build reads the widths. N has to equal the one the block
// was coded with, or the groups cover other magnitudes.
bool HuffmanCoder::BuildCodeFromHeader(const uint32_t* scaledCounts, uint32_t groups, uint32_t scaledOverflow,
                                       int32_t N) {
    PlanGroups(N);
    groups_ = std::clamp<uint32_t>(groups, 1, kMaxGroups);
    for (uint32_t j = 0; j < uint32_t(kMaxGroups); ++j) groupCounts_[j] = j < groups_ ? scaledCounts[j] : 0;
    overflow_ = scaledOverflow;
    return BuildCode();
}

int32_t HuffmanCoder::NewLeaf(int32_t symbol) {
    CodeNode& n = pool_[poolUsed_];
    n = CodeNode{};
    n.symbol = symbol;
    return poolUsed_++;
}

void HuffmanCoder::Push(uint32_t weight, int32_t node) {
    int32_t i = heapCount_++;
    // The weight fills the upper half of the key and a running push number the lower, so equal
    // weights still have distinct keys. The order of pushes is therefore part of the code:
    // changing it can change the tree.
    const HeapEntry e{(uint64_t(weight) << 32) | order_++, node};
    while (i > 0) {
        const int32_t parent = (i - 1) / 2;
        if (!CompareHeapEntries(e, heap_[parent])) break;
        heap_[i] = heap_[parent];
        i = parent;
    }
    heap_[i] = e;
}

// The heap must not be empty. The last entry sinks from the root; when it was also the only one,
// nothing is written back.
HuffmanCoder::HeapEntry HuffmanCoder::Pop() {
    const HeapEntry top = heap_[0];
    const HeapEntry last = heap_[--heapCount_];
    int32_t i = 0;
    for (;;) {
        int32_t child = 2 * i + 1;
        if (child >= heapCount_) break;
        if (child + 1 < heapCount_ && CompareHeapEntries(heap_[child + 1], heap_[child])) ++child;
        if (!CompareHeapEntries(heap_[child], last)) break;
        heap_[i] = heap_[child];
        i = child;
    }
    if (heapCount_ > 0) heap_[i] = last;
    return top;
}

bool HuffmanCoder::PushLeaf(int32_t symbol, uint32_t weight) {
    if (heapCount_ + 1 > kHeapLimit) return false;
    Push(weight, NewLeaf(symbol));
    return true;
}

bool HuffmanCoder::BuildCode() {
    heapCount_ = 0;
    poolUsed_ = 0;
    order_ = 0;
    bool failed = false;
    if (overflow_ != 0) {
        // The middle of the range that scaling rounded into this count: 3 stands for 2048 to 3071
        // and becomes 2560.
        const uint32_t w = overflow_ * 1024 - 512;
        failed |= !PushLeaf(kEscape, w);
        failed |= !PushLeaf(-kEscape, w);
    }
    // Pushed for every block, so the tree has at least one leaf even when all counts are zero.
    failed |= !PushLeaf(kRunSymbol, 1);

    int64_t d = 0, p = 0;
    for (uint32_t j = 0; j < groups_ && d <= 254; ++j) {
        const uint32_t c = groupCounts_[j];
        const int64_t width = widths_[j];
        // Magnitudes of an empty group get no leaf, and the next group sees a left neighbour of
        // density 0.
        if (c == 0) {
            d += width;
            p = 0;
            continue;
        }
        const int64_t W = int64_t(c) * 1024 - 512;
        const int64_t w = W / width;
        int64_t n = 0;
        if (j <= 252) {
            const uint32_t next = j + 1 < groups_ ? groupCounts_[j + 1] : 0;
            const int64_t Wn = next != 0 ? int64_t(next) * 1024 - 512 : 0;
            n = Wn / int64_t(widths_[j + 1]);
        }
        const int64_t F = std::min(p > w ? p - w : w - p, w > n ? w - n : n - w) / 2;
        const int64_t start = p > w ? w + F : w - F;
        const int64_t end = n < w ? w - F : w + F;
        const int64_t H = width / 2;
        const int64_t s1 = (start - w) / std::max<int64_t>(H, 1);
        const int64_t s2 = (w - end) / (width - H);
        for (int64_t I = 0; I < width && d <= 254; ++I, ++d) {
            int64_t a = W;
            if (width != 1) a = I < H ? start - I * s1 : w - I * s2;
            if (a < 0) a = 0;
            if (j == 0) {
                // Zero has one leaf where other magnitudes have two of equal weight, hence the
                // doubled weight.
                failed |= !PushLeaf(0, uint32_t(2 * W));
                continue;
            }
            const uint32_t weight = a == 0 ? 1u : uint32_t(a);
            if (heapCount_ + 2 > kHeapLimit) {
                failed = true;
                continue;
            }
            Push(weight, NewLeaf(int32_t(d)));
            Push(weight, NewLeaf(int32_t(-d)));
        }
        p = w;
    }
    // Cleared before the failure check, so a failed build leaves no codes of an earlier block
    // behind.
    for (CodeEntry& e : table_) e = CodeEntry{};
    if (failed) {
        core_.Log().Log(QuillLogger::kError, "SortedList exceeded capacity");
        return false;
    }
    // The entry popped first becomes the left child and gets bit 0, the second gets bit 1;
    // swapping them would change the code words.
    while (heapCount_ > 1) {
        const HeapEntry a = Pop();
        const HeapEntry b = Pop();
        CodeNode& node = pool_[poolUsed_];
        node = CodeNode{};
        node.left = a.node;
        node.right = b.node;
        const uint32_t sum = a.Weight() + b.Weight();
        Push(sum == 0 ? 1u : sum, poolUsed_++);
    }
    const int32_t root = Pop().node;
    assign_codes(pool_, root, stack_, [this](int32_t symbol, const CodeEntry& code) {
        table_[symbol + kTableOffset] = code;
    });
    return true;
}

bool HuffmanCoder::WriteValue(int32_t v, uint8_t* out, uint32_t capacity) {
    const int64_t wide = v;
    const uint64_t m = uint64_t(wide < 0 ? -wide : wide);
    if (m < 255) {
        const CodeEntry& code = Code(v);
        if (code.length != 0) {
            if (!cursor_.Fits(code.length, capacity)) return false;
            cursor_.WriteBits(out, code.bits, uint32_t(code.length));
            return true;
        }
    }
    // The sign travels in the choice of escape word, so only the magnitude follows. One check
    // covers both parts, so an escape is not written without its magnitude.
    const CodeEntry& escape = Code(v <= 0 ? -kEscape : kEscape);
    const uint32_t E = uint32_t(std::min<uint64_t>(escapeBits_, 64));
    if (!cursor_.Fits(escape.length + E, capacity)) return false;
    cursor_.WriteBits(out, escape.bits, uint32_t(escape.length));
    cursor_.WriteBits(out, m, E);
    return true;
}

uint32_t HuffmanCoder::Fail() {
    core_.Log().Log(QuillLogger::kError, "Failed to encode symbol");
    core_.MessageRing().PostDated(2, 0, "Bitstream error - decoding failed. Check the log for details");
    return 0;
}

uint32_t HuffmanCoder::EncodeBlock(const int32_t* values, uint32_t count, uint8_t* out, uint32_t capacity,
                                   int32_t N, int32_t format) {
    const uint32_t S = CountBits(format);
    if (!PrepareBlock(values, count, out, capacity, N, S)) return Fail();
    const uint32_t L0 = uint32_t(Code(0).length);
    const CodeEntry& run = Code(kRunSymbol);
    uint32_t i = 0;
    while (i < count) {
        uint32_t f = 0;
        while (i + f < count && values[i + f] == 0) ++f;
        // Short runs go out one zero at a time, and the run is counted again at the next index.
        if (f < 5) {
            if (!WriteValue(values[i], out, capacity)) return Fail();
            ++i;
            continue;
        }
        // A run of 12 is taken as 8 zeros (place 5, k = 1); the remaining 4 are then coded singly.
        const FibonacciPlace fib = largest_fibonacci_at_most(f);
        const uint32_t k = fib.place - 4;
        // Plain zeros are used only when strictly shorter. For 8 zeros and a run word of 10 bits
        // the run costs 12 bits: a 1-bit zero code wins with 8, a 2-bit one loses with 16.
        if (L0 != 0 && uint64_t(fib.value) * L0 < run.length + k + 1) {
            for (uint32_t z = 0; z < fib.value; ++z)
                if (!WriteValue(0, out, capacity)) return Fail();
        } else {
            if (!cursor_.Fits(run.length, capacity)) return Fail();
            cursor_.WriteBits(out, run.bits, uint32_t(run.length));
            if (!cursor_.Fits(k + 1, capacity)) return Fail();
            // The place follows as k ones and a closing zero: 5 zeros give 0, 8 give 10, 13 give
            // 110.
            cursor_.WriteBits(out, ((uint64_t(1) << k) - 1) << 1, k + 1);
        }
        i += fib.value;
    }
    const uint64_t length = cursor_.Length();
    if (length > capacity)
        core_.Log().Log(QuillLogger::kError, "Huff resulted in too many bytes, {} / {}", length, capacity);
    return uint32_t(length);
}
