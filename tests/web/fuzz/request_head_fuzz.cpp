// Fuzz target (libFuzzer through build_web_fuzzers.sh; a bounded run of generated inputs in the
// test programs): any bytes as a request head (the header end search, the method and path
// rules, the headers, the cross-site test, the handshake value) and as a whitelist text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "web/server/http_request.h"
#include "web_fuzz_entries.h"
#include "web/server/whitelist.h"

int fuzz_request_head(const uint8_t* data, size_t size) {
    const int n = static_cast<int>(size < static_cast<size_t>(kRequestBytes) ? size : kRequestBytes);
    std::vector<char> buffer(kRequestBufferBytes);
    std::memcpy(buffer.data(), data, static_cast<size_t>(n));
    buffer[static_cast<size_t>(n)] = '\0';
    const int end = find_header_end(buffer.data(), n / 2, n);
    if (end > n) __builtin_trap();
    RequestHead head;
    if (parse_request_head(buffer.data(), n, head)) {
        if (head.path < buffer.data() || head.path + head.pathLength > buffer.data() + n) __builtin_trap();
        (void)is_cross_site(head);
        (void)strip_instance_prefix(head.path);
        if (!head.webSocketKey.empty() && head.webSocketKey.size() <= 91) {
            char accept[29];
            websocket_accept_value(head.webSocketKey, accept);
            if (std::strlen(accept) != 28) __builtin_trap();
        }
    }
    static auto whitelist = std::make_unique<IpWhitelist>();
    std::string text(reinterpret_cast<const char*>(data), size < 9000 ? size : 9000);
    whitelist->Parse(text.c_str());
    if (whitelist->count < 1 || whitelist->count > kWhitelistEntries) __builtin_trap();
    for (int i = 0; i < whitelist->count; ++i)
        if (whitelist->entries[i].prefix < 0 || whitelist->entries[i].prefix > 32) __builtin_trap();
    (void)whitelist->Admits(0x7F000001u);
    return 0;
}

// The libFuzzer entry, when built as a fuzzer (tests/web/fuzz/build_web_fuzzers.sh).
#ifdef WEB_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fuzz_request_head(data, size); }
#endif
