#pragma once
// The machine's network interfaces (name, one IPv4 and one IPv6 address text, kernel index)
// and small helpers on socket addresses for status texts.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sockaddr;

struct InterfaceEntry {
    std::string name;       // as the kernel reports it, at most 15 characters
    std::string ipv4_text;  // numeric IPv4 address, empty if none
    std::string ipv6_text;  // numeric IPv6 address, empty if none (link-local ones carry "%name")
    int32_t index = -1;     // kernel interface index; -1 when the interface did not answer
};

// Filled once, on first demand, and not refreshed. Safe to query from several threads.
class NetworkInterfaceList {
public:
    NetworkInterfaceList() = default;
    NetworkInterfaceList(const NetworkInterfaceList&) = delete;
    NetworkInterfaceList& operator=(const NetworkInterfaceList&) = delete;

    void Init();
    void Clear();
    // Enumerates first when that has not been done yet.
    int32_t Count();
    // A copy of entry i; for an index out of range the entry named "Invalid index" with
    // index i. Does not enumerate: call Count first.
    InterfaceEntry Get(int32_t i) const;
    void Enumerate();
    // How many times the list was enumerated.
    int32_t EnumerationCount() const;

private:
    void EnumerateLocked();

    mutable std::mutex mutex_;
    bool enumerated_ = false;
    int32_t enumerations_ = 0;
    std::vector<InterfaceEntry> entries_;
};

// One entry per interface that has an address of the family (IPv6 when the flag is set),
// with that address as its text.
std::vector<InterfaceEntry> list_interfaces(bool ipv6);

// The interface of that name with its address of the family; index -1 when there is no such
// interface or it has no address of the family. The socket is accepted for the callers that
// hold one and is not needed.
InterfaceEntry get_interface_info(bool ipv6, const char* name, int socket_fd);

// Numeric text of an IPv4 or IPv6 address, "IP Family invalid" for any other family, cut to
// the buffer; the buffer is always terminated.
void sockaddr_to_text(const sockaddr* address, char* buffer, size_t size);

// IPv4: same address (ports not compared). IPv6: same port, flow information, address and
// scope. Different or other families: false.
bool sockaddr_equal(const sockaddr* a, const sockaddr* b);

// inet_pton's result, unchanged.
int parse_ipv4_address(int family, const char* text, void* out_address);
