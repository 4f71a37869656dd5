#pragma once
// Helpers of the RDS tests: an encoder with an injected clock, and groups read back from the bit
// stream with check words verified by plain polynomial division (independent of the encoder).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"

namespace rdstest {

struct FakeClock {
    std::atomic<int64_t> now{0};
    static int64_t Read(void* self) { return static_cast<FakeClock*>(self)->now.load(); }
    RdsClock Clock() { return RdsClock{&FakeClock::Read, this}; }
};

// Remainder of a 26-bit word divided by x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1.
int syndrome(int word26);

struct Group {
    int a = 0, b = 0, c = 0, d = 0;
    bool cPrime = false;  // block 3 carried offset C'
    bool valid = true;    // every block had the offset its position asks for
    int type() const { return (b >> 12) & 15; }
    int version() const { return (b >> 11) & 1; }
    int code() const { return type() * 2 + version(); }
    std::string name() const;  // "0A", "15B", ...
};

// Reads the next 104 bits from the encoder and splits them into a group.
Group next_group(RDS& rds);
std::vector<Group> next_groups(RDS& rds, int count);
// Decodes a bit sequence that starts at a group boundary.
Group group_from_bits(const uint8_t* bits);

// An encoder and its settings, decode threads off unless asked, clock fixed at a UTC instant.
struct Encoder {
    FakeClock clock;
    RdsEngine engine;
    explicit Encoder(int64_t now = 1797336000 + 30, bool threads = false, const std::string& root = "");
    ~Encoder();
    RDS& rds() { return *engine.rds; }
};

// 2026-12-15 12:00:00 UTC
constexpr int64_t kDec15Noon = 1797336000;

}  // namespace rdstest
