#pragma once
// The tests' receiver side of the codec stream, written from the packet layouts (not from the
// packetiser): the data and redundancy header parsers, and the regrouping that rebuilds lost data
// packets from the redundancy packets.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace codectest {

struct DataHeader {
    int format = 0;
    bool reset = false, difference = false, encoder = false;
    unsigned pilotField = 0;  // byte-1 bits 3-1
    bool stampPresent = false;
    uint32_t stampCode = 0, stampPosition = 0;
    bool levelFlag = false;
    uint32_t levelCode = 0;
    uint32_t counter = 0;
    uint32_t sampleCount = 0;
    size_t headerBytes = 0;
};
// False for a redundancy packet or one too short for its header.
bool parse_data_header(const uint8_t* packet, size_t length, DataHeader& out);

struct RedundancyHeader {
    int format = 0;
    uint32_t firstCounter = 0;
    uint32_t sampleCount = 0;
    int index = 0, groupSize = 0, m = 0;
    size_t blockLength = 0;  // the packet's length less the 11 header bytes
};
bool parse_redundancy_header(const uint8_t* packet, size_t length, RedundancyHeader& out);

// A data packet as the erasure code saw it: L bytes, the pad count at the end and its mark in
// byte 1 (4: one count byte, 8: two, high byte first).
std::vector<uint8_t> pad_to(const std::vector<uint8_t>& packet, size_t L);
// The data packet inside a rebuilt block; empty when the marks or the count do not fit.
std::vector<uint8_t> unpad(const std::vector<uint8_t>& block);

// Collects what arrived and rebuilds the lost data packets of every group whose redundancy
// arrived. Groups are placed by counter: packet i of a group starts at the group's first counter
// plus i times the sample count of the redundancy header (the encoder's fixed block).
class Regrouper {
public:
    void Add(const std::vector<uint8_t>& packet);
    // Rebuilds what it can; the data packets that were rebuilt, or -1 when the code refused a
    // group it should have taken.
    int Rebuild();
    // Data packets by counter (arrived and rebuilt).
    const std::map<uint32_t, std::vector<uint8_t>>& Data() const { return data_; }
    // Groups that lost more packets than they had redundancy packets.
    int Unrecoverable() const { return unrecoverable_; }

private:
    std::map<uint32_t, std::vector<uint8_t>> data_;
    std::map<uint32_t, std::vector<std::vector<uint8_t>>> redundancy_;  // by first counter
    int unrecoverable_ = 0;
};

}  // namespace codectest
