/*
 * Parses packets, files them by counter and restores lost data packets. Regrouper::Add keeps data
 * and redundancy packets apart; Rebuild then works out which counters of each redundancy group are
 * absent and gives the erasure decoder the surviving packets, padded to the block length, with as
 * many redundancy blocks as packets are lost. The results lose their padding and join the arrived
 * packets, so Add has to come before Rebuild.
 */
#include "codec/decoder/packet_reader.h"

#include <algorithm>

#include "codec/decoder/entropy_decoder.h"
#include "codec/transport/fec_code.h"

namespace codectest {

namespace {

// Fields most significant bit first from byte 1 on (byte 0 is the stream format); a read past
// the end fails the whole header.
struct HeaderFields {
    BitReader reader;
    bool ok = true;
    HeaderFields(const uint8_t* p, size_t n) : reader(p + 1, n - 1) {}
    // One failed read makes ok false for good, so the parsers can read on and test it once at the
    // end; the failed field reads as 0.
    uint32_t Read(uint32_t width) {
        uint64_t v = 0;
        if (!reader.Read(width, &v)) ok = false;
        return uint32_t(v);
    }
};

}  // namespace

bool parse_data_header(const uint8_t* p, size_t n, DataHeader& h) {
    if (n < 2 || (p[1] & 0x80)) return false;
    h = DataHeader{};
    h.format = p[0];
    HeaderFields r(p, n);
    r.Read(1);  // kind
    h.reset = r.Read(1);
    h.difference = r.Read(1);
    h.encoder = r.Read(1);
    h.pilotField = r.Read(3);
    if (h.format >= 1) {
        h.stampPresent = r.Read(1);
        if (h.stampPresent) {
            h.stampCode = r.Read(17);
            h.stampPosition = r.Read(20);
        }
    }
    if (h.format >= 3) {
        h.levelFlag = r.Read(1);
        if (h.levelFlag) h.levelCode = r.Read(11);
    }
    h.counter = r.Read(32);
    h.sampleCount = r.Read(16);
    // Rounded up to whole bytes, plus the format byte: format 0 has 7 + 32 + 16 = 55 bits, so 1 +
    // 7 = 8, and format 3 with stamp and level has 105 bits, so 1 + 14 = 15.
    h.headerBytes = 1 + r.reader.BytesUsed();
    return r.ok;
}

bool parse_redundancy_header(const uint8_t* p, size_t n, RedundancyHeader& h) {
    if (n < 11 || !(p[1] & 0x80)) return false;
    h = RedundancyHeader{};
    h.format = p[0];
    HeaderFields r(p, n);
    r.Read(1);  // kind
    h.firstCounter = r.Read(32);
    h.sampleCount = r.Read(16);
    h.index = int(r.Read(8));
    h.groupSize = int(r.Read(8));
    h.m = int(r.Read(8));
    if (r.Read(7) != 0 || !r.ok || 1 + r.reader.BytesUsed() != 11) return false;
    h.blockLength = n - 11;
    return true;
}

std::vector<uint8_t> pad_to(const std::vector<uint8_t>& packet, size_t L) {
    std::vector<uint8_t> b(packet);
    if (b.size() >= L) return b;
    // The pad count includes its own count bytes: 100 bytes padded to 104 end in a 4, and a pad of
    // 400 ends in the bytes 1 and 144. Both mark bits must be clear beforehand, because unpad
    // clears them.
    const size_t p = L - b.size();
    b.resize(L, 0);
    if (p < 256) {
        b[1] |= 4;
        b[L - 1] = uint8_t(p);
    } else {
        b[1] |= 8;
        b[L - 2] = uint8_t(p >> 8);
        b[L - 1] = uint8_t(p & 255);
    }
    return b;
}

std::vector<uint8_t> unpad(const std::vector<uint8_t>& block) {
    const size_t L = block.size();
    if (L < 2) return {};
    size_t p = 0;
    switch (block[1] & 0x0C) {
        case 0: break;
        case 4: p = block[L - 1]; break;
        case 8: p = (size_t(block[L - 2]) << 8) | block[L - 1]; break;
        default: return {};
    }
    // At least two bytes must remain, since byte 1 is written below.
    if (p + 2 > L) return {};
    std::vector<uint8_t> out(block.begin(), block.end() - std::ptrdiff_t(p));
    out[1] &= uint8_t(~0x0Cu);
    return out;
}

void Regrouper::Add(const std::vector<uint8_t>& packet) {
    if (packet.size() < 2) return;
    if (packet[1] & 0x80) {
        RedundancyHeader h;
        if (parse_redundancy_header(packet.data(), packet.size(), h)) redundancy_[h.firstCounter].push_back(packet);
        return;
    }
    DataHeader h;
    if (parse_data_header(packet.data(), packet.size(), h)) data_[h.counter] = packet;
}

int Regrouper::Rebuild() {
    FecWorkspace* ws = fec_workspace_create(2048);
    int rebuilt = 0;
    bool refused = false;
    for (auto& [first, packets] : redundancy_) {
        RedundancyHeader h;
        parse_redundancy_header(packets[0].data(), packets[0].size(), h);
        const int k = h.groupSize, m = h.m;
        const size_t L = h.blockLength;
        std::vector<uint32_t> counters(static_cast<size_t>(k));
        std::vector<int> missing;
        for (int i = 0; i < k; ++i) {
            // With first 1000 and 240 samples, packet 3 has counter 1720; the sum wraps at 32 bits
            // like the counter field.
            counters[size_t(i)] = first + uint32_t(i) * h.sampleCount;
            if (!data_.count(counters[size_t(i)])) missing.push_back(i);
        }
        if (missing.empty()) continue;
        if (missing.size() > packets.size()) {
            ++unrecoverable_;
            continue;
        }
        std::vector<std::vector<uint8_t>> blocks;
        std::vector<int> indexes;
        for (int i = 0; i < k; ++i)
            if (data_.count(counters[size_t(i)])) {
                blocks.push_back(pad_to(data_[counters[size_t(i)]], L));
                indexes.push_back(i);
            }
        for (size_t r = 0; r < missing.size(); ++r) {
            RedundancyHeader rh;
            parse_redundancy_header(packets[r].data(), packets[r].size(), rh);
            blocks.emplace_back(packets[r].begin() + 11, packets[r].end());
            // Redundancy blocks are numbered after the k data blocks.
            indexes.push_back(k + rh.index);
        }
        std::vector<FecBlockRecord> records;
        for (size_t i = 0; i < blocks.size(); ++i) records.push_back({blocks[i].data(), indexes[i]});
        if (fec_code_decode(ws, k, m, records.data(), L) != 0) {
            refused = true;
            continue;
        }
        for (size_t i = 0; i < records.size(); ++i) {
            // This relies on the decoder to restore data in place and to give a redundancy record
            // the index of the data block it became; the survivors are passed over.
            if (std::find(missing.begin(), missing.end(), records[i].index) == missing.end()) continue;
            std::vector<uint8_t> packet = unpad(blocks[i]);
            if (packet.empty()) continue;
            data_[counters[size_t(records[i].index)]] = packet;
            ++rebuilt;
        }
    }
    fec_workspace_release(ws);
    // A refusal hides the count, but packets rebuilt from other groups stay in data_.
    return refused ? -1 : rebuilt;
}

}  // namespace codectest
