/*
 * Receives RTP and RTCP over a pair of non-blocking UDP sockets and turns raw datagrams into hook
 * calls. After Create has bound both sockets, Poll drains the RTP socket and then the RTCP socket
 * into the one shared buffer_. ProcessDatagram parses each datagram in place and calls its hook
 * before the next read overwrites the bytes. Group changes apply to both sockets under
 * groupsMutex_, which guards the group list but not the descriptors.
 */
#include "platform/rtp/rtp_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace rtp {

namespace {

// Datagrams read from one socket in one Poll, so that a flood cannot hold the poller.
constexpr int kDatagramsPerPoll = 64;

uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

bool is_multicast(uint32_t group) { return (ntohl(group) >> 28) == 0xE; }

int32_t membership(int fd, uint32_t group, uint32_t interfaceAddress, int option) {
    ip_mreq req{};
    req.imr_multiaddr.s_addr = group;
    req.imr_interface.s_addr = interfaceAddress;
    return setsockopt(fd, IPPROTO_IP, option, &req, sizeof req);
}

}  // namespace

const char* rtp_error_text(int32_t code) {
    switch (code) {
        case kRtpOk: return "No error";
        case kRtpErrNotCreated: return "The RTP session has not been created";
        case kRtpErrAlreadyCreated: return "The RTP session has already been created";
        case kRtpErrPortBase: return "The RTP port base must be an even number";
        case kRtpErrSocket: return "Could not create an RTP socket";
        case kRtpErrSocketOption: return "Could not set an option of an RTP socket";
        case kRtpErrBindRtp: return "Could not bind the RTP socket to its port";
        case kRtpErrBindRtcp: return "Could not bind the RTCP socket to its port";
        case kRtpErrNotMulticast: return "The address is not a multicast address";
        case kRtpErrAlreadyJoined: return "The multicast group has already been joined";
        case kRtpErrTooManyGroups: return "Too many multicast groups joined";
        case kRtpErrJoin: return "Could not join the multicast group";
        case kRtpErrLeave: return "Could not leave the multicast group";
        case kRtpErrNotJoined: return "The multicast group was not joined";
        case kRtpErrReceive: return "Receiving on an RTP socket failed";
        default: return code < 0 ? "Unknown RTP error" : "No error";
    }
}

bool parse_rtp_packet(const uint8_t* data, size_t length, RtpPacket& out) {
    if (!data || length < 12) return false;
    if ((data[0] >> 6) != 2) return false;
    const uint8_t pt = data[1] & 0x7F;
    // RTCP types 200 to 204 lose their top bit to the marker, so 200 (0xC8) shows up here as 72
    // and 204 as 76.
    if (pt >= 72 && pt <= 76) return false;  // an RTCP packet on the RTP port
    size_t header = 12 + 4u * (data[0] & 0x0F);
    if (header > length) return false;
    // The extension's length field counts 32-bit words after its own four bytes. A first byte of
    // 0x92 means two contributing sources and a header of 20; a length field of 3 adds 4 + 12, so
    // the payload starts at 36.
    if (data[0] & 0x10) {
        if (header + 4 > length) return false;
        header += 4 + 4u * be16(data + header + 2);
        if (header > length) return false;
    }
    size_t end = length;
    if (data[0] & 0x20) {
        const uint8_t padding = data[length - 1];
        // The last byte counts the padding including itself, so 0 is malformed. Padding that fills
        // all the remaining bytes is allowed and leaves an empty payload.
        if (padding == 0 || padding > length - header) return false;
        end -= padding;
    }
    out.payloadType = pt;
    out.marker = (data[1] & 0x80) != 0;
    out.sequence = be16(data + 2);
    out.timestamp = be32(data + 4);
    out.ssrc = be32(data + 8);
    out.payload = data + header;
    out.payloadLength = end - header;
    return true;
}

int parse_rtcp_bye(const uint8_t* data, size_t length, uint32_t* sources, int max) {
    if (!data) return 0;
    int count = 0;
    size_t at = 0;
    // Every packet of the compound must be whole before any source is taken.
    while (at < length) {
        if (length - at < 4 || (data[at] >> 6) != 2) return 0;
        // The length field holds the packet's words minus one, so 1 means 8 bytes. The added one
        // keeps size at least 4, so both walks advance.
        const size_t size = 4u * (be16(data + at + 2) + 1u);
        if (size > length - at) return 0;
        at += size;
    }
    for (at = 0; at < length;) {
        const size_t size = 4u * (be16(data + at + 2) + 1u);
        if (data[at + 1] == 203) {
            const int sc = data[at] & 0x1F;
            // The claimed source count is held to the packet's size: a count of 3 in a 12-byte
            // packet yields only two sources, since the third would end at byte 16.
            for (int k = 0; k < sc && 4u + 4u * (k + 1) <= size && count < max; ++k)
                sources[count++] = be32(data + at + 4 + 4 * k);
        }
        at += size;
    }
    return count;
}

// The virtual leave call inside Destroy resolves to this class here, so a derived override runs
// only if Destroy was called before destruction began.
RtpSession::~RtpSession() { Destroy(); }

int32_t RtpSession::OpenSocket(uint16_t port, int& fd, uint16_t& bound) {
    // Later failures return with fd still open; Create closes it.
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kRtpErrSocket;
    const int one = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return kRtpErrSocketOption;
#ifdef IP_MULTICAST_ALL
    // Only the groups this socket joined, not every group some socket of the host joined.
    const int zero = 0;
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof zero) != 0) return kRtpErrSocketOption;
#endif
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    // The plain -1 marks a failed bind or port read-back. Create turns it into the RTP or RTCP
    // code, since this method does not know which socket it opens.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    bound = ntohs(addr.sin_port);
    return kRtpOk;
}

int32_t RtpSession::Create(uint16_t portbase, uint32_t interfaceAddress) {
    if (IsCreated()) return kRtpErrAlreadyCreated;
    if (portbase % 2 != 0) return kRtpErrPortBase;
    interface_ = interfaceAddress;
    int32_t r = OpenSocket(portbase, rtpFd_, rtpPort_);
    if (r == -1) r = kRtpErrBindRtp;
    if (r == kRtpOk) {
        // With portbase 0 each socket gets its own free port, so the two need not be adjacent.
        // Otherwise portbase is even, and adding one cannot wrap.
        r = OpenSocket(portbase == 0 ? 0 : static_cast<uint16_t>(portbase + 1), rtcpFd_, rtcpPort_);
        if (r == -1) r = kRtpErrBindRtcp;
    }
    if (r != kRtpOk) {
        if (rtpFd_ >= 0) close(rtpFd_);
        if (rtcpFd_ >= 0) close(rtcpFd_);
        rtpFd_ = rtcpFd_ = -1;
        rtpPort_ = rtcpPort_ = 0;
    }
    return r;
}

void RtpSession::Destroy() {
    if (!IsCreated()) return;
    // Must come before the descriptors are reset, since leaving does nothing once IsCreated is
    // false.
    LeaveAllMulticastGroups();
    close(rtpFd_);
    close(rtcpFd_);
    rtpFd_ = rtcpFd_ = -1;
    rtpPort_ = rtcpPort_ = 0;
}

int32_t RtpSession::JoinMulticastGroup(uint32_t group) {
    if (!IsCreated()) return kRtpErrNotCreated;
    if (!is_multicast(group)) return kRtpErrNotMulticast;
    std::lock_guard<std::mutex> lock(groupsMutex_);
    for (int i = 0; i < groupCount_; ++i)
        if (groups_[i] == group) return kRtpErrAlreadyJoined;
    if (groupCount_ >= kMaxGroups) return kRtpErrTooManyGroups;
    if (membership(rtpFd_, group, interface_, IP_ADD_MEMBERSHIP) != 0) return kRtpErrJoin;
    if (membership(rtcpFd_, group, interface_, IP_ADD_MEMBERSHIP) != 0) {
        membership(rtpFd_, group, interface_, IP_DROP_MEMBERSHIP);
        return kRtpErrJoin;
    }
    groups_[groupCount_++] = group;
    return kRtpOk;
}

int32_t RtpSession::LeaveMulticastGroup(uint32_t group) {
    if (!IsCreated()) return kRtpErrNotCreated;
    std::lock_guard<std::mutex> lock(groupsMutex_);
    for (int i = 0; i < groupCount_; ++i) {
        if (groups_[i] != group) continue;
        // The last entry fills the gap: leaving A from A, B, C gives C, B. The entry goes before
        // the sockets are asked, so after a failed drop a repeated call returns kRtpErrNotJoined.
        groups_[i] = groups_[--groupCount_];
        const bool a = membership(rtpFd_, group, interface_, IP_DROP_MEMBERSHIP) == 0;
        const bool b = membership(rtcpFd_, group, interface_, IP_DROP_MEMBERSHIP) == 0;
        return a && b ? kRtpOk : kRtpErrLeave;
    }
    return kRtpErrNotJoined;
}

void RtpSession::LeaveAllMulticastGroups() {
    if (!IsCreated()) return;
    std::lock_guard<std::mutex> lock(groupsMutex_);
    for (int i = 0; i < groupCount_; ++i) {
        membership(rtpFd_, groups_[i], interface_, IP_DROP_MEMBERSHIP);
        membership(rtcpFd_, groups_[i], interface_, IP_DROP_MEMBERSHIP);
    }
    groupCount_ = 0;
}

void RtpSession::ProcessDatagram(const uint8_t* data, size_t length, bool rtcp) {
    if (rtcp) {
        // A five-bit count lets one BYE packet name at most 31 sources. A malformed compound
        // yields none and does not raise invalid_.
        uint32_t sources[31];
        const int n = parse_rtcp_bye(data, length, sources, 31);
        for (int i = 0; i < n; ++i) OnByePacket(sources[i]);
        return;
    }
    RtpPacket packet;
    if (!parse_rtp_packet(data, length, packet)) {
        ++invalid_;
        return;
    }
    OnRtpPacket(packet);
}

int32_t RtpSession::Drain(int fd, bool rtcp) {
    int32_t count = 0;
    for (int i = 0; i < kDatagramsPerPoll; ++i) {
        // A result of 0 is an empty datagram, not an end of stream: it is counted, and on the RTP
        // socket it then fails the parse.
        const ssize_t n = recv(fd, buffer_, sizeof buffer_, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // A refused earlier datagram or a signal: nothing is lost, try again next time.
            if (errno == EINTR || errno == ECONNREFUSED) break;
            return kRtpErrReceive;
        }
        ++count;
        ProcessDatagram(buffer_, static_cast<size_t>(n), rtcp);
    }
    return count;
}

int32_t RtpSession::Poll() {
    if (!IsCreated()) return kRtpErrNotCreated;
    const int32_t a = Drain(rtpFd_, false);
    if (a < 0) return a;
    const int32_t b = Drain(rtcpFd_, true);
    if (b < 0) return b;
    return a + b;
}

int32_t RtpSession::WaitForData(int timeoutMs) {
    if (!IsCreated()) return kRtpErrNotCreated;
    pollfd fds[2] = {{rtpFd_, POLLIN, 0}, {rtcpFd_, POLLIN, 0}};
    const int r = poll(fds, 2, timeoutMs);
    // An interrupted wait reports 0 like a time-out, possibly before timeoutMs is over. A positive
    // result counts ready sockets, not datagrams.
    if (r < 0) return errno == EINTR ? 0 : kRtpErrReceive;
    return r;
}

}  // namespace rtp
