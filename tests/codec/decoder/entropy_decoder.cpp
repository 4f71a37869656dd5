/*
 * Turns entropy-coded blocks back into integers. For formats 1 to 3 the header gives the group
 * counts, HuffmanCoder rebuilds the code from them, and a CodeTree made from that code is walked
 * bit by bit until the expected number of values is reached. Format 0 is handed to
 * LegacyHuffmanCoder. Header and values share one BitReader position, so they must be read in
 * stream order.
 */
#include "entropy_decoder.h"

#include <memory>

#include "codec/control/quillex_core.h"
#include "codec/encoder/huffman_coder.h"
#include "codec/encoder/legacy_huffman_coder.h"

namespace codectest {

namespace {

// The length of a run whose length field held k one-bits: the (k + 4)-th of 1, 2, 3, 5, 8, ...
uint64_t run_length(uint32_t k) {
    // With k = 0 the loop steps three times, from 1 over 2 and 3 to 5, so the shortest run is 5
    // zeros; k = 1 gives 8.
    uint64_t a = 1, b = 2;
    for (uint32_t place = 1; place < k + 4; ++place) {
        const uint64_t next = a + b;
        a = b;
        b = next;
    }
    return a;
}

// A binary tree of the code words: node 0 the root; a leaf holds its symbol.
struct CodeTree {
    struct Node {
        int32_t child[2] = {-1, -1};
        int32_t symbol = 0;
        bool leaf = false;
    };
    std::vector<Node> nodes{1};

    // Bits go in from the highest of the word down, the order in which BitReader delivers them.
    // The words must be prefix-free, because decoding stops at the first leaf.
    void Add(uint64_t bits, uint64_t length, int32_t symbol) {
        int32_t at = 0;
        for (uint64_t i = length; i-- > 0;) {
            const int b = int((bits >> i) & 1);
            if (nodes[at].child[b] < 0) {
                nodes[at].child[b] = int32_t(nodes.size());
                nodes.emplace_back();
            }
            at = nodes[at].child[b];
        }
        nodes[at].leaf = true;
        nodes[at].symbol = symbol;
    }
};

}  // namespace

bool BitReader::Read(uint32_t n, uint64_t* value) {
    // position_ never exceeds bits_, so the subtraction cannot wrap.
    if (bits_ - position_ < n) return false;
    uint64_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++position_)
        v = (v << 1) | ((data_[position_ / 8] >> (7 - position_ % 8)) & 1u);
    *value = v;
    return true;
}

bool read_huffman_header(BitReader& reader, int32_t format, HuffmanHeader* header) {
    const uint32_t S = format > 2 ? 4 : 3;
    uint64_t v = 0;
    if (!reader.Read(8, &v)) return false;
    header->groups = uint32_t(v) + 1;
    header->counts.assign(header->groups, 0);
    for (uint32_t j = 0; j < header->groups; ++j) {
        if (!reader.Read(S, &v)) return false;
        header->counts[j] = uint32_t(v);
    }
    if (!reader.Read(S, &v)) return false;
    header->overflow = uint32_t(v);
    // Counted from the start of the reader, so it is the header's size only when nothing was read
    // before.
    header->bits = reader.BitsRead();
    return true;
}

DecodedBlock decode_huffman_block(QuillexCore& core, const uint8_t* in, size_t available, uint32_t expected,
                                  int32_t N, int32_t format, uint32_t escapeBits) {
    DecodedBlock out;
    BitReader reader(in, available);
    HuffmanHeader header;
    if (!read_huffman_header(reader, format, &header)) return out;
    out.bitsUsed = reader.BitsRead();
    auto coder = std::make_unique<HuffmanCoder>(core);
    if (!coder->BuildCodeFromHeader(header.counts.data(), header.groups, header.overflow, N)) return out;
    CodeTree tree;
    for (int32_t s = -HuffmanCoder::kEscape; s <= HuffmanCoder::kRunSymbol; ++s) {
        const CodeEntry& c = coder->Code(s);
        if (c.length != 0) tree.Add(c.bits, c.length, s);
    }
    while (out.values.size() < expected) {
        int32_t at = 0;
        uint64_t bit = 0;
        while (!tree.nodes[at].leaf) {
            // bitsUsed is left alone here, so it still marks the end of the last whole value, or
            // of the header.
            if (!reader.Read(1, &bit)) return out;
            at = tree.nodes[at].child[bit];
            if (at < 0) return out;  // a word of no symbol
        }
        const int32_t symbol = tree.nodes[at].symbol;
        if (symbol == HuffmanCoder::kRunSymbol) {
            uint32_t k = 0;
            for (;;) {
                if (!reader.Read(1, &bit)) return out;
                if (bit == 0) break;
                ++k;
            }
            // Longer fields are not computed, which keeps run_length far from overflow. The loop
            // stops at expected anyway, so a run may reach past the end of the block.
            const uint64_t n = k > 80 ? UINT64_MAX : run_length(k);
            for (uint64_t i = 0; i < n && out.values.size() < expected; ++i) out.values.push_back(0);
        } else if (symbol == HuffmanCoder::kEscape || symbol == -HuffmanCoder::kEscape) {
            // The symbol gives the sign and the field the magnitude; negating in 64 bits lets 2^31
            // become the lowest int32_t.
            uint64_t m = 0;
            if (!reader.Read(escapeBits, &m)) return out;
            out.values.push_back(int32_t(symbol < 0 ? -int64_t(m) : int64_t(m)));
        } else {
            out.values.push_back(symbol);
        }
        out.bitsUsed = reader.BitsRead();
    }
    out.complete = true;
    return out;
}

DecodedBlock decode_legacy_block(QuillexCore& core, const uint8_t* in, size_t available, uint32_t expected,
                                 int32_t R, int32_t escapeBits, bool runs) {
    auto decoder = std::make_unique<LegacyHuffmanCoder>(core);
    decoder->SetRange(R);
    decoder->SetEscapeBits(escapeBits);
    DecodedBlock out;
    out.values.resize(expected);
    uint32_t consumed = 0;
    const uint32_t n =
        runs ? decoder->DecodeBlockWithZeroRuns(in, uint32_t(available), expected, out.values.data(), &consumed)
             : decoder->DecodeBlock(in, uint32_t(available), expected, out.values.data(), &consumed);
    // The vector was sized for the decoder to write into; what it did not fill is cut off here.
    out.values.resize(n);
    out.bitsUsed = size_t(consumed) * 8;
    out.complete = n == expected;
    return out;
}

}  // namespace codectest
