// Fuzz target (libFuzzer through build_web_fuzzers.sh; a bounded run of generated inputs in the
// test programs): any bytes as the messages of a stream (WebSocket frames, or the handshake-
// less stream's fixed messages when the first byte is odd), read until the reader fails. The
// size the listen loop gives a frame from its header is what the reader takes: a frame the loop
// holds for whole reads whole and uses exactly those bytes, one it holds for incomplete or too
// large fails.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "web/server/http_request.h"
#include "web_fuzz_entries.h"

namespace {

class Bytes : public ByteSource {
public:
    Bytes(const uint8_t* d, size_t n) : data(d), size(n) {}
    bool Read(uint8_t* out, size_t n) override {
        if (n > size - at) return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace

int fuzz_frame_reader(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool fake = (data[0] & 1) != 0;
    Bytes source(data + 1, size - 1);
    std::vector<uint8_t> payload(kRequestBufferBytes);
    for (;;) {
        const size_t start = source.at;
        const long long need = frame_bytes_needed(data + 1 + start, size - 1 - start, fake);
        const Frame f = read_frame(source, fake, payload.data(), static_cast<int>(payload.size()));
        if (f.kind == FrameKind::Failed) {
            if (need > 0) __builtin_trap();
            break;
        }
        if (need <= 0 || source.at - start != static_cast<size_t>(need)) __builtin_trap();
        if (f.length < 0 || f.length > kRequestBytes || payload[static_cast<size_t>(f.length)] != 0) __builtin_trap();
        uint8_t header[10];
        const int h = write_frame_header(f.first, static_cast<uint64_t>(f.length), header);
        if (h != 2 && h != 4 && h != 10) __builtin_trap();
    }
    return 0;
}

// The libFuzzer entry, when built as a fuzzer (tests/web/fuzz/build_web_fuzzers.sh).
#ifdef WEB_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_frame_reader(data, size); }
#endif
