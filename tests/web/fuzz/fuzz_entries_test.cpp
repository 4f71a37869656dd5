// The fuzz targets of the request-head and frame readers on a bounded run of generated inputs
// (seeds with random bytes changed, cut or repeated), so that every build's checks run them.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "web_fuzz_entries.h"

namespace {

// Applies zero to seven random edits to a copy of the seed, so about one input in eight stays as
// written. Positions are drawn modulo the current size, so the loop must end once a cut at 0
// empties the input.
std::vector<uint8_t> mutate(const std::string& seed, std::mt19937& rng) {
    std::vector<uint8_t> b(seed.begin(), seed.end());
    const int edits = static_cast<int>(rng() % 8);
    for (int e = 0; e < edits && !b.empty(); ++e) {
        const size_t at = rng() % b.size();
        switch (rng() % 4) {
            case 0: b[at] = static_cast<uint8_t>(rng()); break;
            case 1: b.resize(at); break;
            case 2: b.insert(b.begin() + static_cast<long>(at), b.begin(), b.begin() + static_cast<long>(at)); break;
            default: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(rng() % 128)); break;
        }
    }
    return b;
}

// Holds no expectations: a broken rule traps inside the target and ends the test program.
TEST(WebFuzzEntries, GeneratedInputs) {
    // The last seed is address-list text, since the target also parses its bytes as a whitelist.
    const std::string heads[] = {
        "GET /update-1/2A,1/ HTTP/1.1\r\nHost: a:1\r\nOrigin: http://a:1\r\nSec-WebSocket-Key: abc\r\n\r\n",
        "post /orlavex/json HTTP/1.0\r\nSec-Fetch-Site: cross-site\r\n\r\nbody",
        "GET FAKEWEBSOCKET\r\r", "192.168/16 10.*.*.* /8 1.2.3.4/40 ,; *",
    };
    // Explicit lengths keep the zero bytes. The first byte's low bit picks the framing. The second
    // seed holds two frames, so the reader loops; the last announces 65536 bytes and carries none.
    const std::string frames[] = {
        std::string("\x00\x81\x85\x01\x02\x03\x04/upda", 11),
        std::string("\x00\x82\xFE\x00\x05\x01\x02\x03\x04hello\x88\x80\x00\x00\x00\x00", 20),
        std::string("\x01\x00\x80\x00\x00\x00\x00/update-", 15),
        std::string("\x00\x82\xFF\x00\x00\x00\x00\x00\x01\x00\x00", 11),
    };
    // The second seed ends in a lone percent sign, an escape cut short.
    const std::string requests[] = {
        "{\"12\":{\"new_value\":\"0.5\",\"forced\":\"1\"},\"13\":{}}",
        "%7B%22a%22%3A%7B%7D%7D+%",
        "{{{{{{{{}}}:,\"",
    };
    // The fixed seed makes a failing run repeatable; an added draw changes every later input.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const auto h = mutate(heads[static_cast<size_t>(i) % 4], rng);
        fuzz_request_head(h.data(), h.size());
        const auto f = mutate(frames[static_cast<size_t>(i) % 4], rng);
        fuzz_frame_reader(f.data(), f.size());
        const auto j = mutate(requests[static_cast<size_t>(i) % 3], rng);
        fuzz_json_request(j.data(), j.size());
    }
}

}  // namespace
