#pragma once
// The receive side of RTP over UDP/IPv4 (RFC 3550): an RTP socket on an even port and an RTCP
// socket on the port above it, multicast membership on a chosen interface, header checks of
// version-2 packets and the sources that say goodbye. Nothing is ever sent: no receiver reports,
// no destinations. The owner polls; every datagram is handled on the polling thread.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace rtp {

// Result codes of the session operations (negative) and their texts.
enum RtpError : int32_t {
    kRtpOk = 0,
    kRtpErrNotCreated = -1,
    kRtpErrAlreadyCreated = -2,
    kRtpErrPortBase = -3,
    kRtpErrSocket = -4,
    kRtpErrSocketOption = -5,
    kRtpErrBindRtp = -6,
    kRtpErrBindRtcp = -7,
    kRtpErrNotMulticast = -8,
    kRtpErrAlreadyJoined = -9,
    kRtpErrTooManyGroups = -10,
    kRtpErrJoin = -11,
    kRtpErrLeave = -12,
    kRtpErrNotJoined = -13,
    kRtpErrReceive = -14,
};
// A fixed text for every code (an unknown negative code has one too); never null.
const char* rtp_error_text(int32_t code);

// One RTP packet as it arrived; the payload points into the receive buffer and is valid only
// during the hook that gets it.
struct RtpPacket {
    uint8_t payloadType = 0;
    bool marker = false;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    const uint8_t* payload = nullptr;
    size_t payloadLength = 0;
};

// Checks a datagram as an RTP packet and fills out: version 2, a whole fixed header, the
// contributing sources and the header extension inside the datagram, padding no longer than what
// follows the header, and no payload type of the RTCP range (72 to 76). Both the contributing
// sources and the extension are skipped, the padding is stripped.
bool parse_rtp_packet(const uint8_t* data, size_t length, RtpPacket& out);

// The sources that a compound RTCP datagram says goodbye for (BYE packets), at most max of them
// into sources; the count. A datagram whose packets are not all whole version-2 packets gives 0.
int parse_rtcp_bye(const uint8_t* data, size_t length, uint32_t* sources, int max);

class RtpSession {
public:
    static constexpr int kMaxGroups = 8;
    // The largest datagram read (larger ones are cut and then fail the checks).
    static constexpr size_t kBufferSize = 65536;

    RtpSession() = default;
    virtual ~RtpSession();
    RtpSession(const RtpSession&) = delete;
    RtpSession& operator=(const RtpSession&) = delete;

    // Opens the sockets: RTP on portbase (even), RTCP on portbase + 1, both bound to every
    // address with the port reusable, so that several sessions of the process share a port and
    // each hears only the groups it joined. portbase 0 takes free ports (tests). interfaceAddress
    // (network byte order, 0 = the system's choice) is where groups are joined.
    int32_t Create(uint16_t portbase, uint32_t interfaceAddress);
    // Leaves every group and closes the sockets; the threads that poll must have ended.
    void Destroy();
    bool IsCreated() const { return rtpFd_ >= 0; }
    uint16_t RtpPort() const { return rtpPort_; }
    uint16_t RtcpPort() const { return rtcpPort_; }

    // Multicast membership of both sockets (group in network byte order). May be called while
    // another thread polls.
    virtual int32_t JoinMulticastGroup(uint32_t group);
    virtual int32_t LeaveMulticastGroup(uint32_t group);
    virtual void LeaveAllMulticastGroups();

    // Reads what is waiting on both sockets (a bounded number of datagrams each) without
    // blocking and hands every datagram on. Answers the number of datagrams read, 0 when none
    // waited, a negative code when the session is not created or a socket failed.
    int32_t Poll();
    // Waits until a datagram waits or timeoutMs has passed: > 0 ready, 0 time-out, < 0 failure.
    int32_t WaitForData(int timeoutMs);
    // One datagram as Poll hands it on (RTP or RTCP socket); the tests feed datagrams here.
    void ProcessDatagram(const uint8_t* data, size_t length, bool rtcp);

    // Datagrams that failed the checks (polling thread only).
    uint64_t InvalidDatagrams() const { return invalid_; }

protected:
    // A packet that passed the checks.
    virtual void OnRtpPacket(const RtpPacket&) {}
    // A source said goodbye.
    virtual void OnByePacket(uint32_t) {}

private:
    int32_t OpenSocket(uint16_t port, int& fd, uint16_t& bound);
    int32_t Drain(int fd, bool rtcp);

    int rtpFd_ = -1;
    int rtcpFd_ = -1;
    uint16_t rtpPort_ = 0;
    uint16_t rtcpPort_ = 0;
    uint32_t interface_ = 0;
    std::mutex groupsMutex_;
    uint32_t groups_[kMaxGroups] = {};
    int groupCount_ = 0;
    uint64_t invalid_ = 0;
    uint8_t buffer_[kBufferSize];
};

}  // namespace rtp
