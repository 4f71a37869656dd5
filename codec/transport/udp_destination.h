#pragma once
// One receiver of the codec stream: a host and port resolved once, a datagram socket of the
// matching family (an IPv6 socket serves IPv4 addresses too, in their v4-mapped form), QoS
// marking, an optional binding to a named interface, and the send of one datagram. Created and
// configured on the sender's destination thread; afterwards only the send thread sends.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

struct addrinfo;
class QuillexCore;

namespace Networking {

// The setsockopt of every transport socket (null: the system's). Tests put failing ones in.
using SocketOptionSetter = int (*)(int fd, int level, int name, const void* value, socklen_t length);
void set_socket_option_setter(SocketOptionSetter setter);
// An int option through the setter; 0 or -1 with errno set.
int set_int_option(int fd, int level, int name, int value);

// Address families of a socket manager.
constexpr int kFamilyUnset = 0;
constexpr int kFamilyIpv4 = 1;
constexpr int kFamilyIpv6 = 2;

struct SendTarget {
    sockaddr_storage address{};
    socklen_t length = 0;
};
// The addresses of the list, in order, that a socket of the family can send to: for an IPv6
// socket every IPv6 address and every IPv4 address in its v4-mapped form, for an IPv4 socket the
// IPv4 addresses alone.
std::vector<SendTarget> reachable_targets(int family, const addrinfo* list);

class SocketManager {
public:
    explicit SocketManager(QuillexCore* core) : core_(core) {}
    // Closes an open socket.
    virtual ~SocketManager();
    SocketManager(const SocketManager&) = delete;
    SocketManager& operator=(const SocketManager&) = delete;

    // Opens the datagram socket of the family (IPv6 dual stack, else IPv4) with address reuse
    // and broadcast; true when a socket is open.
    bool CreateSocket();
    // Binds the socket to the address of the named interface: its IPv6 address for an IPv6
    // socket, its IPv4 address when it has none.
    void BindToInterface(const char* name);
    // Binds the socket to the numeric address text (port 0); for an IPv6 socket an IPv4 text
    // binds its v4-mapped form. name only names the interface in the messages.
    bool BindToAddress(const char* name, const char* text);

    bool IsOpen() const { return open_; }
    bool IsBound() const { return bound_; }
    int GetFamily() const { return family_; }
    void SetFamily(int family) { family_ = family; }
    int GetSocket() const { return socket_; }

protected:
    QuillexCore* core_;
    bool bound_ = false;
    bool open_ = false;
    int family_ = kFamilyUnset;
    int socket_ = -1;
};

class UdpDestination : public SocketManager {
public:
    explicit UdpDestination(QuillexCore* core) : SocketManager(core) {}
    // Frees the address list (the base closes the socket).
    ~UdpDestination() override;

    // Resolves host and port for datagrams of any family; the family follows the first address.
    // False when an address list is held already or resolution failed.
    bool Resolve(const char* host, const char* port);
    // Opens the socket (see SocketManager) and chooses the addresses it can reach.
    bool CreateSocket();
    // Send buffer of 4,000,000 bytes.
    bool SetSendBufferSize();
    // 802.1p priority 7 and traffic class 224 (DSCP 56) when enabling, both 0 when not. Both are
    // tried; true when both were set.
    bool SetQos(bool enable);
    // One datagram to the first address that takes it.
    void Send(const uint8_t* data, size_t length);

    // The addresses Send tries, in order.
    const std::vector<SendTarget>& Targets() const { return targets_; }

private:
    addrinfo* addresses_ = nullptr;
    std::vector<SendTarget> targets_;
    bool wasOpen_ = true;
};

}  // namespace Networking
