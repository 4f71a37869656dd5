/*
 * Resolves one host and port, opens a datagram socket that can reach the result and sends
 * datagrams through it. The order of calls matters: Resolve sets the family that CreateSocket
 * opens, and CreateSocket may drop to IPv4 before it builds the target list that Send walks.
 * Binding, buffer size and QoS act on the open socket, so they follow CreateSocket. Failures are
 * reported through the core when there is one, and execution goes on with return values and state
 * flags. Socket options pass through a replaceable setter.
 */
#include "codec/transport/udp_destination.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "codec/control/quillex_core.h"
#include "codec/transport/transport_report.h"
#include "platform/net_interfaces.h"

namespace Networking {

namespace {

// Null selects the system's setsockopt. The release store and acquire load make whatever the
// installing thread prepared visible to the thread that calls the setter.
std::atomic<SocketOptionSetter> option_setter{nullptr};

constexpr int kSendBufferBytes = 4000000;
constexpr int kQosPriority = 7;
// The DSCP value sits in the upper six bits of the class byte: 56 << 2 = 224.
constexpr int kQosTrafficClass = 224;

// Reports through the core when there is one.
template <class... Args>
void say(QuillexCore* core, int32_t severity, int32_t level, fmt::format_string<Args...> format, Args&&... args) {
    if (core) report(*core, severity, level, format, std::forward<Args>(args)...);
}

}  // namespace

void set_socket_option_setter(SocketOptionSetter setter) { option_setter.store(setter, std::memory_order_release); }

int set_int_option(int fd, int level, int name, int value) {
    // Read once into a local, so that the null test and the call use the same pointer even if
    // another thread swaps the setter in between.
    const SocketOptionSetter setter = option_setter.load(std::memory_order_acquire);
    return setter ? setter(fd, level, name, &value, sizeof value) : ::setsockopt(fd, level, name, &value, sizeof value);
}

// Keeps the order of the list, since Send tries the targets from the front. An empty or null list
// gives an empty result, which Send reports on its own.
std::vector<SendTarget> reachable_targets(int family, const addrinfo* list) {
    std::vector<SendTarget> targets;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (!a->ai_addr) continue;
        SendTarget t;
        // The length test keeps the copy inside sockaddr_storage; an entry that is too long falls
        // through to the last branch and is skipped.
        if (a->ai_addr->sa_family == AF_INET6 && family == kFamilyIpv6 && a->ai_addrlen <= sizeof t.address) {
            std::memcpy(&t.address, a->ai_addr, a->ai_addrlen);
            t.length = a->ai_addrlen;
        } else if (a->ai_addr->sa_family == AF_INET && family == kFamilyIpv4 && a->ai_addrlen <= sizeof t.address) {
            std::memcpy(&t.address, a->ai_addr, a->ai_addrlen);
            t.length = a->ai_addrlen;
        } else if (a->ai_addr->sa_family == AF_INET && family == kFamilyIpv6) {
            sockaddr_in v4;
            std::memcpy(&v4, a->ai_addr, sizeof v4);
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            // Both port fields are in network byte order, so the value is copied without
            // conversion.
            mapped.sin6_port = v4.sin_port;
            // The mapped form is ten zero bytes, two bytes of 0xff and the four IPv4 bytes: 10, 0,
            // 0, 5 end up in positions 12 to 15. The zeros come from the initializer of mapped.
            mapped.sin6_addr.s6_addr[10] = 0xff;
            mapped.sin6_addr.s6_addr[11] = 0xff;
            std::memcpy(&mapped.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
            std::memcpy(&t.address, &mapped, sizeof mapped);
            t.length = sizeof mapped;
        } else {
            continue;  // an IPv6 address is out of an IPv4 socket's reach
        }
        targets.push_back(t);
    }
    return targets;
}

// ---- socket manager

SocketManager::~SocketManager() {
    if (socket_ >= 0) ::close(socket_);
}

// An IPv6 socket is useful here only if it also carries IPv4, so when IPV6_V6ONLY cannot be
// cleared it is given up for an IPv4 one. The change is stored in family_, which later binding,
// QoS and target selection read. A failure of the second socket call is caught by the same check
// as the first.
bool SocketManager::CreateSocket() {
    char e[128];
    int fd = ::socket(family_ == kFamilyIpv4 ? AF_INET : AF_INET6, SOCK_DGRAM, 0);
    if (fd >= 0 && family_ != kFamilyIpv4 && set_int_option(fd, IPPROTO_IPV6, IPV6_V6ONLY, 0) != 0) {
        // errno is saved at once, because the reporting calls that follow may overwrite it.
        const int error = errno;
        say(core_, 1, QuillLogger::kWarning,
            "IPV6_V6ONLY cannot be turned off, switching to IPV4 only. Error {} ({})", error_text(error, e), error);
        ::close(fd);
        family_ = kFamilyIpv4;
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    }
    if (fd < 0) {
        const int error = errno;
        say(core_, 2, QuillLogger::kError, "Could not create socket in communication base {} ({})",
            error_text(error, e), error);
        return false;
    }
    socket_ = fd;
    open_ = true;
    // A failure of this option or the next is reported but leaves the socket in use, and the
    // result is still true.
    if (set_int_option(fd, SOL_SOCKET, SO_REUSEADDR, 1) != 0) {
        const int error = errno;
        say(core_, 2, QuillLogger::kError, "Failed to enable SO_REUSEADDR {} ({})", error_text(error, e), error);
    }
    if (set_int_option(fd, SOL_SOCKET, SO_BROADCAST, 1) != 0) {
        const int error = errno;
        say(core_, 2, QuillLogger::kError, "Failed to enable SO_BROADCAST {} ({})", error_text(error, e), error);
    }
    return true;
}

// Returns nothing: the outcome of the bind shows in IsBound and in the reported messages.
void SocketManager::BindToInterface(const char* name) {
    if (!open_) {
        say(core_, 1, QuillLogger::kWarning, "Socket not open, cannot bind to interface");
        return;
    }
    const char* n = name ? name : "";
    std::string text;
    if (family_ == kFamilyIpv6) {
        const InterfaceEntry v6 = get_interface_info(true, n, -1);
        if (v6.index >= 0 && !v6.ipv6_text.empty()) text = v6.ipv6_text;
    }
    if (text.empty()) {
        const InterfaceEntry v4 = get_interface_info(false, n, -1);
        if (v4.index < 0) {
            say(core_, 2, QuillLogger::kError, "Failed to bind to interface {}, interface not found", n);
            return;
        }
        // Reported as an error, yet the binding goes on: BindToAddress maps the IPv4 text for the
        // IPv6 socket.
        if (family_ == kFamilyIpv6)
            say(core_, 2, QuillLogger::kError,
                "Binding interface {} to IPV4 address instead of IPV6, IPV6 not available", n);
        text = v4.ipv4_text;
    }
    BindToAddress(n, text.c_str());
}

// Needs a socket that is already open, because unlike BindToInterface it does not test open_. The
// port is left at 0, so the system chooses the local port.
bool SocketManager::BindToAddress(const char* name, const char* text) {
    char e[128];
    sockaddr_storage address{};
    socklen_t length = 0;
    int converted = 0;
    if (family_ == kFamilyIpv6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        // Despite its name, the parser is given the family to parse. Only a result of 1 counts as
        // converted; 0 is reported as EINVAL and other values as EAFNOSUPPORT.
        converted = parse_ipv4_address(AF_INET6, text, &a.sin6_addr);
        if (converted != 1) {
            // An IPv4 text binds the dual-stack socket to its v4-mapped address.
            in_addr v4{};
            converted = parse_ipv4_address(AF_INET, text, &v4);
            if (converted == 1) {
                a.sin6_addr.s6_addr[10] = 0xff;
                a.sin6_addr.s6_addr[11] = 0xff;
                std::memcpy(&a.sin6_addr.s6_addr[12], &v4, 4);
            }
        }
        std::memcpy(&address, &a, sizeof a);
        length = sizeof a;
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        converted = parse_ipv4_address(AF_INET, text, &a.sin_addr);
        std::memcpy(&address, &a, sizeof a);
        length = sizeof a;
    }
    if (converted != 1) {
        const int error = converted == 0 ? EINVAL : EAFNOSUPPORT;
        say(core_, 2, QuillLogger::kError, "Failed to convert address for {}/{}: {} ({})", name, text,
            error_text(error, e), error);
        return false;
    }
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;
        say(core_, 2, QuillLogger::kError, "Failed to bind to {}/{}: {} ({})", name, text, error_text(error, e), error);
        return false;
    }
    if (core_) core_->Log().Log(QuillLogger::kInfo, "UDP destination now bound to {} / {}", name, text);
    bound_ = true;
    return true;
}

// ---- destination

UdpDestination::~UdpDestination() {
    if (addresses_) freeaddrinfo(addresses_);
}

// Works once per object: a held list is not replaced, since the destructor frees exactly one.
bool UdpDestination::Resolve(const char* host, const char* port) {
    if (addresses_) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming the socket type avoids getting the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    const int result = getaddrinfo(host, port, &hints, &list);
    if (result != 0 || !list) {
        say(core_, 2, QuillLogger::kError, "Failed getting address info: {}", gai_strerror(result));
        if (list) freeaddrinfo(list);
        return false;
    }
    addresses_ = list;
    // The first address decides. If it is IPv4, IPv6 addresses further down the list are out of
    // reach; if it is IPv6, the dual-stack socket can use both kinds.
    family_ = list->ai_family == AF_INET6 ? kFamilyIpv6 : kFamilyIpv4;
    return true;
}

// Hides the base method, which is not virtual. A call through a SocketManager reference would open
// the socket but leave targets_ empty.
bool UdpDestination::CreateSocket() {
    const bool ok = SocketManager::CreateSocket();
    // After the socket, whose family may have fallen back to IPv4.
    targets_ = reachable_targets(family_, addresses_);
    return ok;
}

bool UdpDestination::SetSendBufferSize() {
    // Success means that the request was accepted; Linux silently limits the size to the system's
    // maximum.
    if (set_int_option(socket_, SOL_SOCKET, SO_SNDBUF, kSendBufferBytes) == 0) return true;
    char e[128];
    const int error = errno;
    say(core_, 2, QuillLogger::kError, "Failed to set socket send buffer size to {} bytes: {} ({})", kSendBufferBytes,
        error_text(error, e), error);
    return false;
}

bool UdpDestination::SetQos(bool enable) {
    char e[128];
    bool ok = true;
    // 802.1p priority 7 needs privileges; the traffic class is set whether it took or not.
    if (set_int_option(socket_, SOL_SOCKET, SO_PRIORITY, enable ? kQosPriority : 0) != 0) {
        const int error = errno;
        if (core_) core_->Log().Log(QuillLogger::kWarning, "Failed to enable 802.1p QoS {} ({})", error_text(error, e), error);
        ok = false;
    }
    const int tclass = enable ? kQosTrafficClass : 0;
    // Failures are noted in ok without stopping, so that one refused option does not keep the next
    // from being tried.
    auto mark = [&](int level, int name, const char* option) {
        if (set_int_option(socket_, level, name, tclass) == 0) return;
        const int error = errno;
        if (core_)
            core_->Log().Log(QuillLogger::kWarning, "Failed to enable DSCP QoS/{} {} ({})", option, error_text(error, e),
                             error);
        ok = false;
    };
    if (family_ == kFamilyIpv4) {
        mark(IPPROTO_IP, IP_TOS, "IP_TOS");
    } else {
        mark(IPPROTO_IPV6, IPV6_TCLASS, "IP_TCLASS");
        // The dual-stack socket's IPv4 packets (v4-mapped addresses) take their class from IP_TOS.
        mark(IPPROTO_IP, IP_TOS, "IP_TOS");
    }
    return ok;
}

void UdpDestination::Send(const uint8_t* data, size_t length) {
    if (!open_) {
        // wasOpen_ starts true and is cleared here, so a run of packets on a closed socket logs
        // one warning and not one per packet.
        if (wasOpen_ && core_) core_->Log().Log(QuillLogger::kWarning, "Discarding packets to send, socket is not open");
        wasOpen_ = false;
        return;
    }
    wasOpen_ = true;
    if (targets_.empty()) {
        if (core_) core_->Log().Log(QuillLogger::kWarning, "Trying to send data to invalid UDP destination");
        return;
    }
    ssize_t sent = -1;
    int error = 0;
    // Each datagram starts again at the first target, so a failing first address costs one extra
    // call per packet. If a later target accepts, the earlier errors go unreported; if none does,
    // the last error is the one reported.
    for (const SendTarget& t : targets_) {
        sent = ::sendto(socket_, data, length, 0, reinterpret_cast<const sockaddr*>(&t.address), t.length);
        if (sent >= 0) break;
        error = errno;
    }
    if (sent < 0) {
        char e[128];
        say(core_, 1, QuillLogger::kWarning, "Error sending data to socket! {} ({})", error_text(error, e), error);
        return;
    }
    if (size_t(sent) < length)
        say(core_, 2, QuillLogger::kError, "Packet only sent partially - sent {} of {} bytes", sent, length);
}

}  // namespace Networking
