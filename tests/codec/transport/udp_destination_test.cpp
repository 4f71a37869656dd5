// UDP destinations on loopback: resolution, the dual-stack socket and its fallback, QoS marking
// seen by the receiver, interface binding, and the sends.
#include "codec/transport/udp_destination.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/control/quillex_core.h"
#include "platform/net_interfaces.h"
#include "support/transport_rig.h"
#include "support/test_labels.h"

namespace {

using Networking::UdpDestination;
using transportrig::Datagram;
using transportrig::LogCapture;
using transportrig::Receiver;

// Socket options that fail on purpose (one level and name at a time), the rest pass through.
int failing_level = -1, failing_name = -1;
int failing_setter(int fd, int level, int name, const void* value, socklen_t length) {
    if (level == failing_level && name == failing_name) {
        errno = EPERM;
        return -1;
    }
    return ::setsockopt(fd, level, name, value, length);
}
struct FailOption {
    FailOption(int level, int name) {
        failing_level = level;
        failing_name = name;
        Networking::set_socket_option_setter(&failing_setter);
    }
    ~FailOption() {
        Networking::set_socket_option_setter(nullptr);
        failing_level = failing_name = -1;
    }
};

std::string text_of(const Networking::SendTarget& t) {
    char b[64];
    sockaddr_to_text(reinterpret_cast<const sockaddr*>(&t.address), b, sizeof b);
    const uint16_t port = t.address.ss_family == AF_INET6
                              ? ntohs(reinterpret_cast<const sockaddr_in6*>(&t.address)->sin6_port)
                              : ntohs(reinterpret_cast<const sockaddr_in*>(&t.address)->sin_port);
    return std::string(b) + "/" + std::to_string(port);
}

// The addresses an IPv6 socket reaches include the IPv4 ones in v4-mapped form; an IPv4 socket
// skips the IPv6 ones.
TEST(UdpTargets, FamiliesAreNeverMixed) {
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_port = htons(7001);
    inet_pton(AF_INET6, "::1", &a6.sin6_addr);
    sockaddr_in a4{};
    a4.sin_family = AF_INET;
    a4.sin_port = htons(7002);
    inet_pton(AF_INET, "192.0.2.7", &a4.sin_addr);
    addrinfo second{};
    second.ai_family = AF_INET;
    second.ai_addr = reinterpret_cast<sockaddr*>(&a4);
    second.ai_addrlen = sizeof a4;
    addrinfo first{};
    first.ai_family = AF_INET6;
    first.ai_addr = reinterpret_cast<sockaddr*>(&a6);
    first.ai_addrlen = sizeof a6;
    first.ai_next = &second;

    const auto v6 = Networking::reachable_targets(Networking::kFamilyIpv6, &first);
    ASSERT_EQ(v6.size(), 2u);
    EXPECT_EQ(text_of(v6[0]), "::1/7001");
    EXPECT_EQ(text_of(v6[1]), "::ffff:192.0.2.7/7002");
    EXPECT_EQ(v6[1].length, sizeof(sockaddr_in6));
    const auto v4 = Networking::reachable_targets(Networking::kFamilyIpv4, &first);
    ASSERT_EQ(v4.size(), 1u);
    EXPECT_EQ(text_of(v4[0]), "192.0.2.7/7002");
    EXPECT_TRUE(Networking::reachable_targets(Networking::kFamilyIpv4, first.ai_next->ai_next).empty());
}

struct QosCase {
    const char* label;
    const char* address;
    bool qos;
    int failLevel, failName;  // an option made to fail, -1 none
    int trafficClass;         // what the receiver sees
    bool result;              // SetQos's answer
    const char* warning;      // logged, or null
};

// Every datagram arrives once with the class asked for; a failing 802.1p priority (it needs
// privileges) does not keep the traffic class from being set.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationQos, ReceiverSeesTheTrafficClass) {
    const QosCase cases[] = {
        {"v4 on", "127.0.0.1", true, -1, -1, 224, true, nullptr},
        {"v4 off", "127.0.0.1", false, -1, -1, 0, true, nullptr},
        {"v6 on", "::1", true, -1, -1, 224, true, nullptr},
        {"v6 off", "::1", false, -1, -1, 0, true, nullptr},
        {"v4 priority refused", "127.0.0.1", true, SOL_SOCKET, SO_PRIORITY, 224, false, "Failed to enable 802.1p QoS"},
        {"v6 priority refused", "::1", true, SOL_SOCKET, SO_PRIORITY, 224, false, "Failed to enable 802.1p QoS"},
        {"v4 class refused", "127.0.0.1", true, IPPROTO_IP, IP_TOS, 0, false, "Failed to enable DSCP QoS/IP_TOS"},
        {"v6 class refused", "::1", true, IPPROTO_IPV6, IPV6_TCLASS, 0, false, "Failed to enable DSCP QoS/IP_TCLASS"},
    };
    for (const QosCase& c : cases) {
        SCOPED_TRACE(c.label);
        QuillexCore core(192000, 2040);
        LogCapture log(core);
        Receiver rx(c.address);
        ASSERT_TRUE(rx.Bound());
        UdpDestination d(&core);
        ASSERT_TRUE(d.Resolve(c.address, rx.PortText().c_str()));
        EXPECT_FALSE(d.Resolve(c.address, rx.PortText().c_str()));  // resolved once
        EXPECT_EQ(d.GetFamily(), std::string(c.address) == "::1" ? 2 : 1);
        ASSERT_TRUE(d.CreateSocket());
        EXPECT_TRUE(d.SetSendBufferSize());
        {
            FailOption fail(c.failLevel, c.failName);
            EXPECT_EQ(d.SetQos(c.qos), c.result);
        }
        const uint8_t packet[3] = {1, 2, 3};
        d.Send(packet, 3);
        Datagram got;
        ASSERT_TRUE(rx.Next(got));
        EXPECT_EQ(got.bytes, std::vector<uint8_t>(packet, packet + 3));
        EXPECT_EQ(got.trafficClass, c.trafficClass);
        EXPECT_FALSE(rx.Next(got, 50));
        if (c.warning) {
            EXPECT_TRUE(log.WaitFor(c.warning));
        }
    }
}

// A dual-stack socket sends a v4-mapped address's packets with the class as well.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationQos, MappedAddressCarriesTheClass) {
    QuillexCore core(192000, 2040);
    Receiver rx("127.0.0.1");
    UdpDestination d(&core);
    ASSERT_TRUE(d.Resolve("::ffff:127.0.0.1", rx.PortText().c_str()));
    EXPECT_EQ(d.GetFamily(), 2);
    ASSERT_TRUE(d.CreateSocket());
    EXPECT_TRUE(d.SetQos(true));
    const uint8_t packet[2] = {9, 8};
    d.Send(packet, 2);
    Datagram got;
    ASSERT_TRUE(rx.Next(got));
    EXPECT_EQ(got.trafficClass, 224);
}

struct BindCase {
    const char* label;
    const char* address;
    const char* interfaceName;
    bool bound;
    const char* line;
};

// Binding by interface: a known one binds its address of the socket's family; an unknown one
// logs and the socket still sends.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationBind, InterfaceTable) {
    const BindCase cases[] = {
        {"v4 lo", "127.0.0.1", "lo", true, "UDP destination now bound to lo / 127.0.0.1"},
        {"v6 lo", "::1", "lo", true, "UDP destination now bound to lo / ::1"},
        {"unknown", "127.0.0.1", "nosuchif0", false, "Failed to bind to interface nosuchif0, interface not found"},
        {"v6 unknown", "::1", "nosuchif0", false, "Failed to bind to interface nosuchif0, interface not found"},
    };
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.label);
        QuillexCore core(192000, 2040);
        LogCapture log(core);
        Receiver rx(c.address);
        UdpDestination d(&core);
        ASSERT_TRUE(d.Resolve(c.address, rx.PortText().c_str()));
        ASSERT_TRUE(d.CreateSocket());
        d.BindToInterface(c.interfaceName);
        EXPECT_EQ(d.IsBound(), c.bound);
        EXPECT_TRUE(log.WaitFor(c.line));
        const uint8_t packet[4] = {4, 3, 2, 1};
        d.Send(packet, 4);
        Datagram got;
        ASSERT_TRUE(rx.Next(got));
        EXPECT_EQ(got.bytes.size(), 4u);
        if (!c.bound) {
            EXPECT_EQ(transportrig::status_count(core, "interface not found"), 1);
        }
    }
}

// An IPv6 socket bound to an interface's IPv4 address binds its v4-mapped form and sends from it;
// a text that is no address leaves the socket unbound and usable.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationBind, Ipv4AddressOnADualStackSocket) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    Receiver rx("127.0.0.1");
    UdpDestination d(&core);
    ASSERT_TRUE(d.Resolve("::ffff:127.0.0.1", rx.PortText().c_str()));
    ASSERT_TRUE(d.CreateSocket());
    EXPECT_FALSE(d.BindToAddress("lo", "300.1.2.3"));
    EXPECT_FALSE(d.IsBound());
    EXPECT_TRUE(log.WaitFor("Failed to convert address for lo/300.1.2.3:"));
    ASSERT_TRUE(d.BindToAddress("lo", "127.0.0.1"));
    EXPECT_TRUE(d.IsBound());
    sockaddr_in6 local{};
    socklen_t n = sizeof local;
    ASSERT_EQ(getsockname(d.GetSocket(), reinterpret_cast<sockaddr*>(&local), &n), 0);
    char text[64];
    inet_ntop(AF_INET6, &local.sin6_addr, text, sizeof text);
    EXPECT_STREQ(text, "::ffff:127.0.0.1");
    const uint8_t packet[1] = {5};
    d.Send(packet, 1);
    Datagram got;
    ASSERT_TRUE(rx.Next(got));
    EXPECT_TRUE(log.WaitFor("UDP destination now bound to lo / 127.0.0.1"));
}

// An interface with an IPv4 address alone, seen from a dual-stack socket: the lookup falls back to
// the IPv4 address, says so, and binds its v4-mapped form. The check runs in a network namespace
// of its own whose loopback interface has IPv6 switched off (this program again, under unshare).
ORLAVEX_LABELS("threads");
TEST(UdpDestinationBind, InterfaceWithoutIpv6) {
    if (!std::getenv("ORLAVEX_IPV4_ONLY_NAMESPACE")) {
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string inside = "ip link set lo up && echo 1 > /proc/sys/net/ipv6/conf/lo/disable_ipv6 && "
                                   "ORLAVEX_IPV4_ONLY_NAMESPACE=1 " + std::string(self) +
                                   " --gtest_filter=UdpDestinationBind.InterfaceWithoutIpv6";
        if (std::system("unshare -n true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
        const std::string out = testsupport::command_output("unshare -n sh -c '" + inside + "'");
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    ASSERT_EQ(get_interface_info(true, "lo", -1).index, -1) << "lo still has an IPv6 address";
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    Receiver rx("127.0.0.1");
    ASSERT_TRUE(rx.Bound());
    UdpDestination d(&core);
    ASSERT_TRUE(d.Resolve("::ffff:127.0.0.1", rx.PortText().c_str()));
    ASSERT_EQ(d.GetFamily(), 2);
    ASSERT_TRUE(d.CreateSocket());
    d.BindToInterface("lo");
    EXPECT_TRUE(d.IsBound());
    EXPECT_TRUE(log.WaitFor("Binding interface lo to IPV4 address instead of IPV6, IPV6 not available"));
    EXPECT_TRUE(log.WaitFor("UDP destination now bound to lo / 127.0.0.1"));
    const uint8_t packet[2] = {7, 7};
    d.Send(packet, 2);
    Datagram got;
    EXPECT_TRUE(rx.Next(got));
}

// A system that keeps IPv6 sockets IPv6-only: the warning, an IPv4 socket, and the IPv6 address
// is out of its reach.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationSocket, DualStackRefusedFallsBackToIpv4) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    UdpDestination d(&core);
    ASSERT_TRUE(d.Resolve("::1", "9"));
    {
        FailOption fail(IPPROTO_IPV6, IPV6_V6ONLY);
        ASSERT_TRUE(d.CreateSocket());
    }
    EXPECT_EQ(d.GetFamily(), 1);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_TRUE(d.Targets().empty());
    EXPECT_TRUE(log.WaitFor("IPV6_V6ONLY cannot be turned off, switching to IPV4 only. Error"));
    EXPECT_EQ(transportrig::status_count(core, "IPV6_V6ONLY cannot be turned off"), 1);
    const uint8_t packet[1] = {1};
    d.Send(packet, 1);
    EXPECT_TRUE(log.WaitFor("Trying to send data to invalid UDP destination"));
}

// Failures that leave the destination in the list: a name that does not resolve, a socket never
// opened (one line however many packets), sends that fail.
ORLAVEX_LABELS("threads");
TEST(UdpDestinationSocket, FailuresAreReportedOnce) {
    QuillexCore core(192000, 2040);
    LogCapture log(core);
    {
        UdpDestination d(&core);
        EXPECT_FALSE(d.Resolve("no-such-host.invalid", "5000"));
        EXPECT_TRUE(log.WaitFor("Failed getting address info:"));
        EXPECT_EQ(transportrig::status_count(core, "Failed getting address info:"), 1);
    }
    {
        UdpDestination d(&core);
        ASSERT_TRUE(d.Resolve("127.0.0.1", "9"));
        d.BindToInterface("lo");
        EXPECT_TRUE(log.WaitFor("Socket not open, cannot bind to interface"));
        const uint8_t packet[1] = {1};
        for (int i = 0; i < 5; ++i) d.Send(packet, 1);
        ASSERT_TRUE(log.WaitFor("Discarding packets to send, socket is not open"));
        core.Log().Log(QuillLogger::kInfo, "marker");
        ASSERT_TRUE(log.WaitFor("marker"));
        EXPECT_EQ(log.Count("Discarding packets to send"), 1);
    }
    {
        // An IPv4 datagram larger than IPv4 allows: every address refuses it.
        Receiver rx("127.0.0.1");
        UdpDestination d(&core);
        ASSERT_TRUE(d.Resolve("127.0.0.1", rx.PortText().c_str()));
        ASSERT_TRUE(d.CreateSocket());
        std::vector<uint8_t> huge(70000, 1);
        d.Send(huge.data(), huge.size());
        EXPECT_TRUE(log.WaitFor("Error sending data to socket! Message too long"));
        EXPECT_EQ(transportrig::status_count(core, "Error sending data to socket!"), 1);
    }
}

}  // namespace
