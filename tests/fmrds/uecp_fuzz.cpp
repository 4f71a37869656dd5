// Fuzz entry of the remote-control parsers (UECP frames, ASCII commands and the list parsers),
// built as a libFuzzer target by fuzz/build_uecp_fuzzer.sh and driven for a bounded number of
// generated inputs by the test below, so the sanitizer builds run it too.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fmrds/rds.h"
#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"
#include "fmrds/uecp_config.h"
#include "fmrds/uecp_server.h"

namespace {

struct FuzzTarget {
    RdsEngine engine;
    UecpConfig config;
    UecpServer server;
    bool ok = false;
    FuzzTarget() { ok = create_rds_encoder(&engine, RdsClock{}, "", false); }
    ~FuzzTarget() { destroy_rds_encoder(&engine); }
};

FuzzTarget& target() {
    static FuzzTarget t;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTarget& t = target();
    if (!t.ok || size < 2) return 0;
    // first byte: mode and filters, second: how the rest is cut into receives
    const uint8_t control = data[0];
    const int chunk = 1 + data[1];
    data += 2;
    size -= 2;
    UecpConfig& c = t.config;
    c.mode[0] = control & 1;
    c.specific = (control >> 1) & 1;
    c.blockTexts[0] = (control >> 2) & 1;
    c.blockSlowLabelling = (control >> 3) & 1;
    c.siteFilterOn[0] = (control >> 4) & 1;
    c.siteAddress[0] = control >> 5;
    c.dsn = (control >> 6) & 1;
    c.psn = (control >> 7) & 1;
    t.server.Attach(0, &c, t.engine.settings);

    // receives as the worker makes them: the kept bytes, then what fits after them
    uint8_t buffer[kUecpBufferSize + 1];
    int kept = 0;
    size_t at = 0;
    while (at < size) {
        const bool ascii = c.mode[0] != 0;
        if (ascii || kept > kUecpKeepLimit) kept = 0;
        const int room = kUecpBufferSize - kept - (ascii ? 1 : 0);
        int n = static_cast<int>(size - at);
        if (n > chunk) n = chunk;
        if (n > room) n = room;
        std::memcpy(buffer + kept, data + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        if (ascii) {
            buffer[n] = 0;
            t.server.ParseAscii(reinterpret_cast<char*>(buffer), n);
        } else {
            kept = t.server.ParseUecp(buffer, kept + n);
        }
    }

    // the list parsers and text helpers on the same bytes as a text
    std::vector<char> text(data, data + size);
    text.push_back(0);
    std::vector<int> values(256);
    parse_af_frequency_list(text.data(), values.data(), 256);
    parse_group_type_list(text.data(), values.data(), 32, (control & 1) != 0);
    std::vector<char> out(2 * size + 200);
    strip_script_file_commands(text.data(), static_cast<int>(size), out.data());
    escape_rds_text(text.data(), static_cast<int>(size), out.data());
    return 0;
}
