/*
 * Compares the interface list with what the ip tool prints for the same machine, and checks the
 * socket address helpers for text, equality and parsing against fixed values. The expected
 * interfaces come from a pipe, parsed line by line into a map keyed by interface index. The list
 * is used in a fixed order: Init, then Count, which does the enumeration, then Get for each entry.
 * The address tests build their inputs with v4 and v6 and pass them on through sa.
 */
#include "platform/net_interfaces.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// What `ip -o addr` reports: per interface index, its name and address texts.
struct IpInterface {
    std::string name;
    // Sets, because an interface can have several addresses of a family, while a list entry
    // carries one text for each.
    std::set<std::string> v4;
    std::set<std::string> v6;
};

bool read_ip_addr(std::map<int, IpInterface>& out) {
    FILE* pipe = popen("ip -o addr 2>/dev/null", "r");
    if (!pipe) return false;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    int status = pclose(pipe);
    // The shell's exit status is also non-zero when the tool is not installed, so that case ends
    // here too.
    if (status != 0 || text.empty()) return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string index_text, name, family, address;
        words >> index_text >> name >> family >> address;
        if (index_text.empty() || index_text.back() != ':') continue;
        int index = std::stoi(index_text.substr(0, index_text.size() - 1));
        // The tool prints linked interfaces as name@peer; the list is expected to give the bare
        // name.
        if (auto at = name.find('@'); at != std::string::npos) name.resize(at);
        address = address.substr(0, address.find('/'));
        // There is one line for each address, so later lines of the same interface add to the
        // entry that the first one made.
        IpInterface& i = out[index];
        i.name = name;
        if (family == "inet") i.v4.insert(address);
        if (family == "inet6") i.v6.insert(address);
    }
    return true;
}

// "fe80::1%eth0" becomes "fe80::1"; without a percent sign find gives npos and the text stays
// whole.
std::string without_scope(const std::string& text) { return text.substr(0, text.find('%')); }

// The scope has to go first, since inet_pton does not accept it. Text that does not parse counts
// as not link-local.
bool link_local(const std::string& text) {
    in6_addr a{};
    return inet_pton(AF_INET6, without_scope(text).c_str(), &a) == 1 && IN6_IS_ADDR_LINKLOCAL(&a);
}

TEST(NetworkInterfaceList, MatchesIpAddr) {
    std::map<int, IpInterface> ip;
    ASSERT_TRUE(read_ip_addr(ip)) << "`ip -o addr` failed (iproute2 is installed by scripts/deps.sh)";
    ASSERT_FALSE(ip.empty());

    NetworkInterfaceList list;
    list.Init();
    int32_t count = list.Count();
    ASSERT_EQ(static_cast<size_t>(count), ip.size());

    // Linux numbers interfaces from 1, so the first entry passes the strict comparison as well,
    // and a repeated index would fail it.
    int32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
        InterfaceEntry e = list.Get(i);
        SCOPED_TRACE(e.name);
        EXPECT_GT(e.index, previous) << "entries ascend by index";
        previous = e.index;
        ASSERT_EQ(ip.count(e.index), 1u);
        const IpInterface& want = ip[e.index];
        EXPECT_EQ(e.name, want.name);
        if (want.v4.empty())
            EXPECT_EQ(e.ipv4_text, "");
        else
            EXPECT_EQ(want.v4.count(e.ipv4_text), 1u) << e.ipv4_text;
        if (want.v6.empty()) {
            EXPECT_EQ(e.ipv6_text, "");
        } else {
            EXPECT_EQ(want.v6.count(without_scope(e.ipv6_text)), 1u) << e.ipv6_text;
            // The preference is demanded only where the tool shows an address that is not
            // link-local; an interface with nothing but fe80 addresses may report one of those.
            bool has_global = false;
            for (const auto& a : want.v6) has_global |= !link_local(a);
            if (has_global) {
                EXPECT_FALSE(link_local(e.ipv6_text)) << "a global address is preferred";
            }
        }
    }
}

TEST(NetworkInterfaceList, LoopbackAndSingleQueries) {
    NetworkInterfaceList list;
    list.Init();
    bool found = false;
    for (int32_t i = 0; i < list.Count(); ++i) {
        InterfaceEntry e = list.Get(i);
        if (e.name == "lo") {
            found = true;
            EXPECT_EQ(e.ipv4_text, "127.0.0.1");
            EXPECT_EQ(e.index, static_cast<int32_t>(if_nametoindex("lo")));
        }
    }
    EXPECT_TRUE(found);

    // A single query fills in the family it was asked for and leaves the other text empty.
    InterfaceEntry lo4 = get_interface_info(false, "lo", -1);
    EXPECT_EQ(lo4.name, "lo");
    EXPECT_EQ(lo4.ipv4_text, "127.0.0.1");
    EXPECT_EQ(lo4.ipv6_text, "");
    EXPECT_EQ(lo4.index, static_cast<int32_t>(if_nametoindex("lo")));

    std::map<int, IpInterface> ip;
    // IPv6 may be switched off on the machine, so the query for ::1 is made only when the tool
    // lists that address.
    if (read_ip_addr(ip) && ip[static_cast<int>(if_nametoindex("lo"))].v6.count("::1")) {
        InterfaceEntry lo6 = get_interface_info(true, "lo", -1);
        EXPECT_EQ(lo6.ipv6_text, "::1");
        EXPECT_EQ(lo6.ipv4_text, "");
    }

    InterfaceEntry none = get_interface_info(false, "nosuchif0", -1);
    EXPECT_EQ(none.index, -1);
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(get_interface_info(false, nullptr, -1).index, -1);
}

TEST(NetworkInterfaceList, OutOfRangeGivesInvalidEntry) {
    NetworkInterfaceList list;
    list.Init();
    int32_t count = list.Count();
    // One below the range, the first index past the end, and one well beyond it.
    for (int32_t i : {-1, count, count + 5}) {
        InterfaceEntry e = list.Get(i);
        EXPECT_EQ(e.name, "Invalid index");
        EXPECT_EQ(e.ipv4_text, "0.0.0.0");
        EXPECT_EQ(e.ipv6_text, "::0");
        // The entry repeats the index that was asked for, so a caller can tell a bad one by its
        // name or address texts but not by this field.
        EXPECT_EQ(e.index, i);
    }
}

TEST(NetworkInterfaceList, EnumeratesOnceUntilInitOrExplicitEnumerate) {
    NetworkInterfaceList list;
    list.Init();
    EXPECT_EQ(list.Get(0).name, "Invalid index") << "Get does not enumerate";
    // The first Count enumerates and the second reuses the result, so the counter stays at 1.
    // After Clear and Init the next Count enumerates again, which makes 2.
    int32_t first = list.Count();
    EXPECT_EQ(list.Count(), first);
    EXPECT_EQ(list.EnumerationCount(), 1);
    list.Clear();
    list.Init();
    EXPECT_EQ(list.Count(), first);
    EXPECT_EQ(list.EnumerationCount(), 2);
}

// Socket addresses built from texts.
sockaddr_in v4(const char* text, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    EXPECT_EQ(parse_ipv4_address(AF_INET, text, &a.sin_addr), 1) << text;
    return a;
}

// The flow information stays 0 from the initialiser, so two calls with the same arguments give
// equal addresses, and a test can change one field at a time.
sockaddr_in6 v6(const char* text, uint16_t port, uint32_t scope = 0) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(port);
    a.sin6_scope_id = scope;
    EXPECT_EQ(inet_pton(AF_INET6, text, &a.sin6_addr), 1) << text;
    return a;
}

const sockaddr* sa(const void* p) { return static_cast<const sockaddr*>(p); }

TEST(SocketAddress, TextsOfBothFamilies) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : {Case{"0.0.0.0", "0.0.0.0"}, Case{"192.0.2.33", "192.0.2.33"},
                   Case{"255.255.255.255", "255.255.255.255"}}) {
        sockaddr_in a = v4(c.in, 5004);
        char buf[64];
        sockaddr_to_text(sa(&a), buf, sizeof buf);
        EXPECT_STREQ(buf, c.out);
    }
    // Leading zeros are dropped and the longest run of zero groups shrinks to "::"; the port does
    // not show up in the text.
    for (Case c : {Case{"::1", "::1"}, Case{"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
                   Case{"::ffff:192.0.2.1", "::ffff:192.0.2.1"}, Case{"fe80::fc:ff:fe00:1", "fe80::fc:ff:fe00:1"},
                   Case{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"}}) {
        sockaddr_in6 a = v6(c.in, 5004);
        char buf[64];
        sockaddr_to_text(sa(&a), buf, sizeof buf);
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(SocketAddress, TextIsCutAndAlwaysTerminated) {
    sockaddr_un other{};
    other.sun_family = 1;
    char small[8];
    // Filled with a visible character, so that a missing terminator would show up in the
    // comparison.
    std::memset(small, 'x', sizeof small);
    sockaddr_to_text(sa(&other), small, sizeof small);
    // Eight bytes hold seven characters and the terminator, which cuts "IP Family invalid" after
    // "Fami".
    EXPECT_STREQ(small, "IP Fami");

    char big[64];
    sockaddr_to_text(sa(&other), big, sizeof big);
    EXPECT_STREQ(big, "IP Family invalid");

    sockaddr_in a = v4("192.0.2.33", 1);
    char cut[8];
    std::memset(cut, 'x', sizeof cut);
    sockaddr_to_text(sa(&a), cut, sizeof cut);
    EXPECT_STREQ(cut, "192.0.2");

    sockaddr_in6 b = v6("2001:db8::1", 1);
    // With room for one byte, the terminator is all that fits.
    char one[1] = {'x'};
    sockaddr_to_text(sa(&b), one, sizeof one);
    EXPECT_EQ(one[0], '\0');
}

TEST(SocketAddress, Equality) {
    sockaddr_in a = v4("192.0.2.1", 1000), b = v4("192.0.2.1", 2000), c = v4("192.0.2.2", 1000);
    EXPECT_TRUE(sockaddr_equal(sa(&a), sa(&b))) << "IPv4 ports are not compared";
    EXPECT_FALSE(sockaddr_equal(sa(&a), sa(&c)));

    sockaddr_in6 x = v6("2001:db8::1", 1000), y = v6("2001:db8::1", 1000), z = v6("2001:db8::1", 2000);
    EXPECT_TRUE(sockaddr_equal(sa(&x), sa(&y)));
    EXPECT_FALSE(sockaddr_equal(sa(&x), sa(&z))) << "IPv6 ports are compared";
    sockaddr_in6 scoped = v6("2001:db8::1", 1000, 3);
    EXPECT_FALSE(sockaddr_equal(sa(&x), sa(&scoped)));
    sockaddr_in6 flow = y;
    // Address, port and scope are still equal here, so the flow information alone must make the
    // difference.
    flow.sin6_flowinfo = htonl(7);
    EXPECT_FALSE(sockaddr_equal(sa(&x), sa(&flow)));
    sockaddr_in6 other = v6("2001:db8::2", 1000);
    EXPECT_FALSE(sockaddr_equal(sa(&x), sa(&other)));

    sockaddr_in6 mapped = v6("::ffff:192.0.2.1", 1000);
    EXPECT_FALSE(sockaddr_equal(sa(&a), sa(&mapped))) << "families differ";

    sockaddr_un u1{}, u2{};
    u1.sun_family = u2.sun_family = AF_UNIX;
    // The two are identical, yet do not count as equal: a family other than the two IP ones is not
    // compared.
    EXPECT_FALSE(sockaddr_equal(sa(&u1), sa(&u2)));
}

TEST(SocketAddress, ParseReturnsInetPtonResult) {
    in_addr out{};
    EXPECT_EQ(parse_ipv4_address(AF_INET, "10.1.2.3", &out), 1);
    EXPECT_EQ(out.s_addr, htonl(0x0A010203));
    // 0 means that the text is not four decimal parts of 0 to 255; the -1 further down means that
    // the family itself is unknown.
    EXPECT_EQ(parse_ipv4_address(AF_INET, "10.1.2", &out), 0);
    EXPECT_EQ(parse_ipv4_address(AF_INET, "256.1.1.1", &out), 0);
    EXPECT_EQ(parse_ipv4_address(12345, "10.1.2.3", &out), -1);
}

}  // namespace
