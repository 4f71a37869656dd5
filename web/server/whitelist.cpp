/*
 * Turns the whitelist text into address and prefix pairs and checks client addresses against them.
 * Parse walks the text one character at a time, collecting an entry in an EntryParser until a
 * separator or the end closes it. Refresh parses again only when the text changed or the caller
 * forces it, and Admits searches the resulting list.
 */
#include "web/server/whitelist.h"

#include <cstdio>
#include <cstring>

namespace {

struct EntryParser {
    uint32_t part[4] = {};
    bool wildcard[4] = {};
    uint32_t prefix = 0;
    int index = -1;  // -1: no entry open; 0..3 a part; 4 the prefix
    int partsWritten = 0;
    bool hasContent = false;
    bool invalid = false;
    bool slash = false;
    bool prefixDigits = false;

    // partsWritten starts at 1 because it counts the parts opened, not those that received digits.
    void Open() { *this = EntryParser{}, index = 0, partsWritten = 1; }
};

bool is_separator(char c) { return c == ' ' || c == ',' || c == ';'; }

}  // namespace

void IpWhitelist::Parse(const char* live) {
    std::memset(text, 0, sizeof text);
    // The buffer has one byte more than is copied and was zeroed above, so a text of full length
    // still ends in a zero.
    if (live) std::strncpy(text, live, kWhitelistTextSize);
    entries[0] = {0x7F000001u, 32};
    count = 1;

    EntryParser e;
    const auto close = [&]() {
        if (e.index < 0) return;
        uint32_t prefix = 32;
        if (e.slash) {
            // A "/" without a length (a lone "/" would admit every address), or a length above
            // 32, names no network: dropped.
            if (!e.prefixDigits || e.prefix > 32) e.invalid = true;
            prefix = e.prefix;
        } else if (e.partsWritten == 4 && e.wildcard[3] && e.part[3] == 0) {
            // The prefix shrinks by 8 for each wildcard, counted from the last part without a gap:
            // "172.22.16.*" gives 24, "10.*.*.*" gives 8, but "10.*.5.*" stays at 24. A part with
            // a nonzero number beside its star does not count as a wildcard.
            prefix = 24;
            if (e.wildcard[2] && e.part[2] == 0) {
                prefix = 16;
                if (e.wildcard[1] && e.part[1] == 0) {
                    prefix = 8;
                    if (e.wildcard[0] && e.part[0] == 0) prefix = 0;
                }
            }
        }
        // A part above 255 carries into the next higher part.
        const uint64_t address = (static_cast<uint64_t>(e.part[0]) << 24) + (static_cast<uint64_t>(e.part[1]) << 16) +
                                 (static_cast<uint64_t>(e.part[2]) << 8) + e.part[3];
        if (e.hasContent && !e.invalid && count < kWhitelistEntries)
            entries[count++] = {static_cast<uint32_t>(address), static_cast<int>(prefix)};
        e = EntryParser{};
    };

    for (size_t i = 0;; ++i) {
        const char c = i < static_cast<size_t>(kWhitelistTextSize) ? text[i] : '\0';
        if (c == '\0' || is_separator(c)) {
            close();
            if (c == '\0') break;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        // Other characters are skipped without closing the entry, so "1a2" reads as 12.
        if (!(digit || c == '.' || c == '/' || c == '*')) continue;
        if (e.index < 0) {
            e.Open();
            if (c == '.') continue;  // used up by the opening
        }
        if (digit) {
            if (e.invalid) continue;
            uint32_t& v = e.index == 4 ? e.prefix : e.part[e.index];
            // Values are kept below 2^24 so the sum above cannot wrap; any larger part makes
            // the address meaningless anyway.
            if (v < (1u << 24)) v = v * 10 + static_cast<uint32_t>(c - '0');
            if (e.index == 4) e.prefixDigits = true;
            e.hasContent = true;
        } else if (c == '*') {
            if (e.index >= 0 && e.index < 4) e.wildcard[e.index] = true;
            e.hasContent = true;
        } else if (c == '.') {
            // A dot after the fourth part or within the prefix spoils the whole entry, so
            // "1.2.3.4." is dropped.
            if (e.index >= 3) {
                e.invalid = true;
            } else {
                ++e.index;
                ++e.partsWritten;
            }
        } else {  // '/'
            if (e.index == 4) e.invalid = true;
            e.index = 4;
            e.slash = true;
            e.hasContent = true;
        }
    }
}

bool IpWhitelist::Refresh(const char* live, bool force) {
    // A null text compares as empty. Changes behind the compared length go unnoticed, which is
    // harmless because Parse does not read that far either.
    if (!force && std::strncmp(live ? live : "", text, kWhitelistTextSize) == 0) return false;
    Parse(live);
    return true;
}

bool IpWhitelist::Admits(uint32_t address) const {
    for (int i = 0; i < count; ++i) {
        const WhitelistEntry& e = entries[i];
        // Handled before the mask is built, since shifting a 32-bit value by 32 is undefined.
        if (e.prefix <= 0) return true;
        if (e.prefix >= 32) {
            if (address == e.address) return true;
            continue;
        }
        const uint32_t mask = ~0u << (32 - e.prefix);
        if ((address & mask) == (e.address & mask)) return true;
    }
    return false;
}

void write_refusal_page(char* out, size_t capacity, const char* clientAddress) {
    // Header and page go out as one text without a Content-Length, so the client reads until the
    // connection closes. A buffer too small cuts the text but still ends it with a zero.
    std::snprintf(out, capacity, "%s%s%s%s</b><BR/></BODY></HTML>\r\n\r\n",
                  "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache, no-store, "
                  "must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n<HTML><TITLE>Error</TITLE><BODY>",
                  "<H1>Access denied.</H1>Your IP address is not whitelisted. Please add your IP address using the "
                  "following format(comma or space separated for multiple entries):<BR/><BR/><TT>127.0.0.1</TT> Only "
                  "from localhost<BR/><TT>192.168.100.127</TT> A specific address<BR/><TT>172.22.16.0/24</TT> "
                  "Subnet(anything that starts with 172.22.16.)<BR/> <TT>172.22.16/24</TT> Alternative notation<BR/> "
                  "<TT>172.22.16.*</TT> Alternative notation<BR/><TT>127.0.0.1 192.168/16 145.131.163.11</TT> Example "
                  "of a complete whitelist.<BR/><BR/>127.0.0.1 is always whitelisted, regardless of the settings "
                  "here.<BR/><BR/>",
                  "<b>Your IP address is: ", clientAddress ? clientAddress : "");
}
