#pragma once
// The web server's IP whitelist: a text of IPv4 entries ("127.0.0.1", "192.168/16",
// "172.22.16.*", separated by spaces, commas or semicolons) parsed into address/prefix pairs.
// Entry 0 is always 127.0.0.1/32, so the local machine is always admitted.
#include <cstddef>
#include <cstdint>

struct WhitelistEntry {
    uint32_t address = 0;  // host byte order
    int prefix = 32;       // 0..32
};

constexpr int kWhitelistTextSize = 8192;
constexpr int kWhitelistEntries = 2048;

struct IpWhitelist {
    char text[kWhitelistTextSize + 1] = {};  // the text as last parsed
    WhitelistEntry entries[kWhitelistEntries];
    int count = 0;

    // Copies text (at most 8192 characters) and rebuilds the entries from it.
    void Parse(const char* text);
    // Parses text when it differs from the stored copy in its first 8192 characters (or when
    // forced); true when it parsed.
    bool Refresh(const char* text, bool force);
    // Whether an entry admits the address (host byte order).
    bool Admits(uint32_t address) const;
};

// The 403 page of a refused client, naming its own dotted address.
void write_refusal_page(char* out, size_t capacity, const char* clientAddress);
