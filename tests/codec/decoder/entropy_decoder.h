#pragma once
// The receiver's side of the entropy-coded blocks, for the tests. Stream formats 1 to 3: the
// header read with a bit reader of its own, the code rebuilt from the header alone, then the
// values; stream format 0 through the legacy coder's own decoder. It reads only the bytes it is given; a truncated or corrupt block ends with the values
// decoded so far.
#include <cstddef>
#include <cstdint>
#include <vector>

class QuillexCore;

namespace codectest {

// Bits of a byte area, most significant first, never past its end.
class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : data_(data), bits_(bytes * 8) {}
    // n bits (up to 64) into value; false, and nothing read, when fewer remain.
    bool Read(uint32_t n, uint64_t* value);
    size_t BitsRead() const { return position_; }
    size_t BytesUsed() const { return (position_ + 7) / 8; }

private:
    const uint8_t* data_;
    size_t bits_;
    size_t position_ = 0;
};

struct DecodedBlock {
    std::vector<int32_t> values;
    size_t bitsUsed = 0;  // up to the end of the last value read
    bool complete = false;  // every expected value decoded
};

// The header fields of a block: G, the G scaled group counts and the scaled overflow count.
struct HuffmanHeader {
    uint32_t groups = 0;
    std::vector<uint32_t> counts;
    uint32_t overflow = 0;
    size_t bits = 0;
};
bool read_huffman_header(BitReader& reader, int32_t format, HuffmanHeader* header);

// Decodes up to expected values of a block of the given stream format (1 to 3) and grouping
// parameter N, with E escape bits.
DecodedBlock decode_huffman_block(QuillexCore& core, const uint8_t* in, size_t available, uint32_t expected,
                                  int32_t N, int32_t format, uint32_t escapeBits);

// A block of stream format 0, through the legacy coder's own decoder set to the range of the
// bit rate R and E escape bits, with or without run fields.
DecodedBlock decode_legacy_block(QuillexCore& core, const uint8_t* in, size_t available, uint32_t expected,
                                 int32_t R, int32_t escapeBits, bool runs);

}  // namespace codectest
