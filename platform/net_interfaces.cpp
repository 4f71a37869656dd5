/*
 * Lists the machine's interfaces through getifaddrs and turns socket addresses into text or
 * compares them. For one family, list_interfaces groups the addresses by interface name, lets
 * consider choose one for each name and has entry_from make the entry. NetworkInterfaceList runs
 * this for IPv4 and IPv6, joins the two lists by kernel index and keeps the result under its
 * mutex. Count fills the list on first demand, so it has to come before Get.
 */
#include "platform/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr size_t kMaxNameLength = IFNAMSIZ - 1;

std::string cut_name(const char* name) {
    return std::string(name, strnlen(name, kMaxNameLength));
}

// Numeric host text of an interface address of the family, empty when it cannot be made.
std::string address_text(const sockaddr* address) {
    socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    char text[128] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    return text;
}

bool is_link_local(const sockaddr* address) {
    if (address->sa_family != AF_INET6) return false;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LINKLOCAL(&a);
}

// The address of an interface to show: the first one of the family, except that an IPv6
// link-local address gives way to a later global one.
struct Pick {
    const ifaddrs* entry = nullptr;
};

// The first candidate is taken, and only a link-local pick is ever replaced. Link-local, global A,
// global B in that order ends with A; for IPv4 the first address stays, since is_link_local is
// false there.
void consider(Pick& pick, const ifaddrs* candidate) {
    if (!pick.entry || (is_link_local(pick.entry->ifa_addr) && !is_link_local(candidate->ifa_addr)))
        pick.entry = candidate;
}

InterfaceEntry entry_from(const ifaddrs* chosen, bool ipv6) {
    InterfaceEntry e;
    std::string text = address_text(chosen->ifa_addr);
    // Without a text the entry stays blank with index -1, which EnumerateLocked drops.
    if (text.empty()) return e;
    e.name = cut_name(chosen->ifa_name);
    (ipv6 ? e.ipv6_text : e.ipv4_text) = text;
    unsigned index = if_nametoindex(e.name.c_str());
    e.index = index == 0 ? -1 : static_cast<int32_t>(index);
    return e;
}

}  // namespace

std::vector<InterfaceEntry> list_interfaces(bool ipv6) {
    std::vector<InterfaceEntry> result;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return result;
    const int family = ipv6 ? AF_INET6 : AF_INET;
    // Interfaces in the order the kernel lists them, one pick each.
    std::vector<std::pair<std::string, Pick>> picks;
    for (const ifaddrs* a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != family || !a->ifa_name) continue;
        std::string name = cut_name(a->ifa_name);
        auto it = std::find_if(picks.begin(), picks.end(), [&](const auto& p) { return p.first == name; });
        if (it == picks.end()) {
            picks.emplace_back(name, Pick{});
            // emplace_back may move the storage and invalidate iterators, so this one is taken
            // anew.
            it = picks.end() - 1;
        }
        consider(it->second, a);
    }
    // The picks point into the getifaddrs list, so the entries are made before it is freed.
    for (const auto& p : picks) result.push_back(entry_from(p.second.entry, ipv6));
    freeifaddrs(all);
    return result;
}

InterfaceEntry get_interface_info(bool ipv6, const char* name, int /*socket_fd*/) {
    InterfaceEntry e;
    if (!name) return e;
    // Cut like the listed names, so that a longer name matches by its first 15 characters.
    const std::string wanted = cut_name(name);
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return e;
    const int family = ipv6 ? AF_INET6 : AF_INET;
    Pick pick;
    for (const ifaddrs* a = all; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == family && a->ifa_name && cut_name(a->ifa_name) == wanted)
            consider(pick, a);
    if (pick.entry) e = entry_from(pick.entry, ipv6);
    freeifaddrs(all);
    return e;
}

// Makes the next Count enumerate again; the enumeration counter keeps its value.
void NetworkInterfaceList::Init() {
    std::lock_guard<std::mutex> lock(mutex_);
    enumerated_ = false;
    entries_.clear();
}

// Gives the memory back but leaves enumerated_ as it is: after an earlier enumeration Count
// returns 0 until Init or Enumerate is called.
void NetworkInterfaceList::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    entries_.shrink_to_fit();
}

int32_t NetworkInterfaceList::Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is held throughout, so a second thread asking at the same time waits and finds the
    // work done.
    if (!enumerated_) EnumerateLocked();
    return static_cast<int32_t>(entries_.size());
}

InterfaceEntry NetworkInterfaceList::Get(int32_t i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (i >= 0 && static_cast<size_t>(i) < entries_.size()) return entries_[static_cast<size_t>(i)];
    InterfaceEntry invalid;
    invalid.name = "Invalid index";
    invalid.ipv4_text = "0.0.0.0";
    invalid.ipv6_text = "::0";
    invalid.index = i;
    return invalid;
}

void NetworkInterfaceList::Enumerate() {
    std::lock_guard<std::mutex> lock(mutex_);
    EnumerateLocked();
}

// The caller holds mutex_, which is not recursive; that is why Count calls this and not Enumerate.
void NetworkInterfaceList::EnumerateLocked() {
    std::vector<InterfaceEntry> v4 = list_interfaces(false);
    std::vector<InterfaceEntry> v6 = list_interfaces(true);
    // The set drops duplicates and sorts: IPv4 indices 1 and 2 with IPv6 indices 2 and 3 give the
    // entries 1, 2, 3, and entry 2 has both texts.
    std::set<int32_t> indices;
    for (const auto& e : v4)
        if (e.index != -1) indices.insert(e.index);
    for (const auto& e : v6)
        if (e.index != -1) indices.insert(e.index);
    std::vector<InterfaceEntry> merged;
    merged.reserve(indices.size());
    for (int32_t index : indices) {
        InterfaceEntry m;
        m.index = index;
        for (const auto& e : v4)
            if (e.index == index) {
                m.name = e.name;
                m.ipv4_text = e.ipv4_text;
            }
        // IPv6 runs second, so its name stands when both lists have the index; within a list the
        // last match wins.
        for (const auto& e : v6)
            if (e.index == index) {
                m.name = e.name;
                m.ipv6_text = e.ipv6_text;
            }
        merged.push_back(std::move(m));
    }
    entries_.swap(merged);
    // Set even when nothing was found, so Count does not retry an empty result.
    enumerated_ = true;
    ++enumerations_;
}

int32_t NetworkInterfaceList::EnumerationCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return enumerations_;
}

void sockaddr_to_text(const sockaddr* address, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    char text[INET6_ADDRSTRLEN + 1] = {};
    const char* result = nullptr;
    if (address && address->sa_family == AF_INET)
        result = inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address && address->sa_family == AF_INET6)
        result = inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    else
        result = "IP Family invalid";
    if (!result) result = "";
    // Keeps one byte for the terminator: with size 8, "IP Family invalid" becomes "IP Fami".
    size_t n = std::min(std::strlen(result), size - 1);
    std::memcpy(buffer, result, n);
    buffer[n] = '\0';
    buffer[size - 1] = '\0';
}

// Compared field by field, since the IPv4 structure also has padding bytes that carry no meaning.
bool sockaddr_equal(const sockaddr* a, const sockaddr* b) {
    if (!a || !b || a->sa_family != b->sa_family) return false;
    if (a->sa_family == AF_INET) {
        const auto* x = reinterpret_cast<const sockaddr_in*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in*>(b);
        return x->sin_addr.s_addr == y->sin_addr.s_addr;
    }
    if (a->sa_family == AF_INET6) {
        const auto* x = reinterpret_cast<const sockaddr_in6*>(a);
        const auto* y = reinterpret_cast<const sockaddr_in6*>(b);
        return x->sin6_port == y->sin6_port && x->sin6_flowinfo == y->sin6_flowinfo &&
               std::memcmp(&x->sin6_addr, &y->sin6_addr, sizeof x->sin6_addr) == 0 &&
               x->sin6_scope_id == y->sin6_scope_id;
    }
    return false;
}

int parse_ipv4_address(int family, const char* text, void* out_address) {
    return inet_pton(family, text, out_address);
}
