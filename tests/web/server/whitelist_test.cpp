// The whitelist text format: entries, wildcards, prefixes, what is dropped, and the refusal page.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "web/server/whitelist.h"

namespace {

uint32_t addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return ntohl(a.s_addr);
}

struct Case {
    const char* text;
    std::vector<const char*> admitted;
    std::vector<const char*> refused;
};

TEST(Whitelist, TextsAdmitWhatTheySay) {
    const std::vector<Case> cases = {
        {"", {"127.0.0.1"}, {"127.0.0.2", "192.168.1.1", "0.0.0.0"}},
        {"192.168.1.*", {"192.168.1.0", "192.168.1.255", "127.0.0.1"}, {"192.168.2.0", "192.168.0.255"}},
        {"10.*.*.*", {"10.0.0.0", "10.255.255.255"}, {"11.0.0.0", "9.255.255.255"}},
        {"*.*.*.*", {"1.2.3.4", "255.255.255.255"}, {}},
        {"0.0.0.0/0", {"1.2.3.4", "200.1.1.1"}, {}},
        {"/0", {"1.2.3.4"}, {}},
        {"172.22.16/24", {"172.22.16.9"}, {"172.22.17.9"}},
        {"172.22.16.0/24", {"172.22.16.9"}, {"172.22.17.9"}},
        {"192.168", {"192.168.0.0"}, {"192.168.0.1"}},
        {"192.0/16", {"192.0.2.5", "192.0.200.1"}, {"192.1.0.0"}},
        {"192.0.2.0/30", {"192.0.2.0", "192.0.2.3"}, {"192.0.2.4", "192.0.2.5"}},
        {"127.0.0.1 192.168/16 145.131.163.11", {"192.168.4.4", "145.131.163.11"}, {"145.131.163.12"}},
        {"1.2.3.4,5.6.7.8;9.9.9.9", {"1.2.3.4", "5.6.7.8", "9.9.9.9"}, {"1.2.3.5"}},
        // Malformed entries are dropped, the others stay.
        {"1.2.3.4.5 1.2.3.4/24.1 8.8.8.8", {"8.8.8.8"}, {"1.2.3.4", "1.2.3.0"}},
        // A part above 255 carries into the next higher part.
        {"1.2.3.256", {"1.2.4.0"}, {"1.2.3.0"}},
        // A lone "/" would admit everybody; a prefix above 32 has no meaning: both dropped.
        {"/", {"127.0.0.1"}, {"1.2.3.4", "192.168.1.7"}},
        {"192.168.1.0 / 24", {"192.168.1.0", "24.0.0.0"}, {"192.168.1.7", "8.8.8.8"}},
        {"1.2.3.4/40", {"127.0.0.1"}, {"1.2.3.4", "5.5.5.5"}},
        {"1.2.3.4/", {"127.0.0.1"}, {"1.2.3.4"}},
        // Other characters are skipped.
        {"host 10.1.2.3x", {"10.1.2.3"}, {"10.1.2.4"}},
    };
    // One object serves all cases, so Parse has to replace the old entries: right after "/0" the
    // next text must refuse 172.22.17.9.
    auto w = std::make_unique<IpWhitelist>();
    for (const Case& c : cases) {
        w->Parse(c.text);
        for (const char* a : c.admitted) EXPECT_TRUE(w->Admits(addr(a))) << '"' << c.text << "\" " << a;
        for (const char* a : c.refused) EXPECT_FALSE(w->Admits(addr(a))) << '"' << c.text << "\" " << a;
    }
}

TEST(Whitelist, EntriesCountAndRefresh) {
    auto w = std::make_unique<IpWhitelist>();
    w->Parse("172.22.16/24 172.22.16.0/24");
    ASSERT_EQ(w->count, 3);
    EXPECT_EQ(w->entries[0].address, addr("127.0.0.1"));
    EXPECT_EQ(w->entries[1].address, w->entries[2].address);
    EXPECT_EQ(w->entries[1].prefix, 24);

    // Entries beyond the 2047th parsed one are ignored ("1" is 1.0.0.0).
    std::string many;
    for (int i = 0; i < 2046; ++i) many += "1 ";
    many += "2 3 4";
    w->Parse(many.c_str());
    EXPECT_EQ(w->count, kWhitelistEntries);
    EXPECT_TRUE(w->Admits(addr("2.0.0.0")));
    EXPECT_FALSE(w->Admits(addr("3.0.0.0")));
    // Only the first 8192 characters are read.
    std::string longText(8190, ' ');
    // 8190 spaces leave room for two characters, "5.", within the 8192 that are read.
    longText += "5.5.5.5";
    w->Parse(longText.c_str());
    EXPECT_FALSE(w->Admits(addr("5.5.5.5")));
    EXPECT_TRUE(w->Admits(addr("5.0.0.0")));  // "5." is what was read

    // Unforced refresh parses only a changed text.
    w->Parse("1.1.1.1");
    EXPECT_FALSE(w->Refresh("1.1.1.1", false));
    EXPECT_TRUE(w->Refresh("1.1.1.1", true));
    // A true result goes with a new parse, so the entries of the former text must be gone
    // afterwards.
    EXPECT_TRUE(w->Refresh("2.2.2.2", false));
    EXPECT_TRUE(w->Admits(addr("2.2.2.2")));
    EXPECT_FALSE(w->Admits(addr("1.1.1.1")));
}

TEST(Whitelist, RefusalPageNamesTheClient) {
    char page[2048];
    write_refusal_page(page, sizeof page, "192.0.2.5");
    const std::string p(page);
    // Searching backwards from position 0 can match at the start alone, so this pins the status
    // line, headers and heading as the first bytes of the page.
    EXPECT_EQ(p.rfind("HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\nCache-Control: no-cache, "
                      "no-store, must-revalidate\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n<HTML><TITLE>Error</TITLE><BODY>"
                      "<H1>Access denied.</H1>",
                      0),
              0u);
    EXPECT_NE(p.find("<b>Your IP address is: 192.0.2.5</b><BR/></BODY></HTML>\r\n\r\n"), std::string::npos);
    EXPECT_EQ(p.substr(p.size() - 4), "\r\n\r\n");
}

}  // namespace
