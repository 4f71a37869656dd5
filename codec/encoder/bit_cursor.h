#pragma once
// The position in a bit-packed byte area: fields go most significant bit first, bytes fill from
// their top bit down, a byte is cleared when the writer first enters it, and a block ends padded
// with zero bits to the byte. The area belongs to the caller; every operation takes it.
#include <cstdint>

class BitCursor {
public:
    // Byte 0, bit 0, and the first byte cleared.
    void Reset(uint8_t* area) {
        byte_ = 0;
        bit_ = 0;
        area[0] = 0;
    }
    // Places a reader (or a writer that continues in a cleared byte) without touching the area.
    void SetPosition(uint64_t byteIndex, uint64_t bitIndex) {
        byte_ = byteIndex;
        bit_ = bitIndex;
    }

    // The n low bits of value (n from 0 to 64), most significant first.
    void WriteBits(uint8_t* area, uint64_t value, uint32_t n) {
        if (n == 0) return;
        if (bit_ == 0) area[byte_] = 0;
        while (n > 0) {
            if (bit_ == 8) Advance(area);
            const uint32_t room = 8 - uint32_t(bit_);
            const uint32_t t = n < room ? n : room;
            n -= t;
            const uint32_t field = uint32_t(value >> n) & ((1u << t) - 1);
            area[byte_] = uint8_t(area[byte_] | (field << (room - t)));
            bit_ += t;
        }
    }
    void WriteOne(uint8_t* area) { WriteBits(area, 1, 1); }
    void WriteZero(uint8_t* area) { Skip(area, 1); }
    // n bits that stay zero; every byte entered is cleared.
    void Skip(uint8_t* area, uint64_t n) {
        if (n == 0) return;
        if (bit_ == 0) area[byte_] = 0;
        while (n > 0) {
            if (bit_ == 8) Advance(area);
            const uint64_t room = 8 - bit_;
            const uint64_t t = n < room ? n : room;
            n -= t;
            bit_ += t;
        }
    }

    uint64_t ByteIndex() const { return byte_; }
    uint64_t BitIndex() const { return bit_; }
    uint64_t BitsUsed() const { return byte_ * 8 + bit_; }
    // The bytes the block occupies.
    uint64_t Length() const { return bit_ != 0 ? byte_ + 1 : byte_; }
    // Whether n more bits leave the bit count below 8 x capacity: a word never ends on the
    // area's last bit.
    bool Fits(uint64_t n, uint64_t capacity) const { return (BitsUsed() + n) / 8 < capacity; }

    uint32_t ReadBit(const uint8_t* area) {
        if (bit_ >= 8) {
            ++byte_;
            bit_ = 0;
        }
        const uint32_t b = (area[byte_] >> (7 - bit_)) & 1u;
        if (++bit_ == 8) {
            ++byte_;
            bit_ = 0;
        }
        return b;
    }
    // n bits (up to 64), the first read the most significant.
    uint64_t ReadBits(const uint8_t* area, uint32_t n) {
        uint64_t value = 0;
        while (n > 0) {
            if (bit_ >= 8) {
                ++byte_;
                bit_ = 0;
            }
            const uint32_t room = 8 - uint32_t(bit_);
            const uint32_t t = n < room ? n : room;
            const uint32_t part = (uint32_t(area[byte_]) >> (room - t)) & ((1u << t) - 1);
            value = (value << t) | part;
            n -= t;
            bit_ += t;
            if (bit_ == 8) {
                ++byte_;
                bit_ = 0;
            }
        }
        return value;
    }

private:
    void Advance(uint8_t* area) {
        ++byte_;
        bit_ = 0;
        area[byte_] = 0;
    }

    uint64_t byte_ = 0;  // the byte being filled
    uint64_t bit_ = 0;   // bits used in it, 0 to 8 (8: full, the next bit goes to the next byte)
};
