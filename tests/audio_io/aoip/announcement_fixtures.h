#pragma once
// Announcements for the stream-announcement listener's tests: a session announcement (SAP)
// carrying a session description (SDP), and the binary announcement of the Pavolen family.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace aoiptest {

// SAP version 1 from 127.0.0.2 with "application/sdp", then the description with the given
// connection line, padded by attribute lines to at least minLength bytes. The session name is
// 17 characters long.
inline std::vector<uint8_t> sap_announcement(const std::string& connection, size_t minLength = 300) {
    std::vector<uint8_t> d = {0x20, 0x00, 0x12, 0x34, 127, 0, 0, 2};
    const std::string type = "application/sdp";
    d.insert(d.end(), type.begin(), type.end());
    d.push_back(0);
    std::string sdp =
        "v=0\r\n"
        "o=- 1311738121 1311738121 IN IP4 127.0.0.2\r\n"
        "s=Studio A stream 1\r\n" +
        connection +
        "\r\n"
        "t=0 0\r\n"
        "m=audio 5004 RTP/AVP 97\r\n"
        "a=rtpmap:97 L24/48000/2\r\n"
        "a=ptime:1\r\n";
    while (d.size() + sdp.size() < minLength) sdp += "a=x-pad:0\r\n";
    d.insert(d.end(), sdp.begin(), sdp.end());
    return d;
}

inline void put_be(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * (bytes - 1 - i)));
}

struct PavolenStream {
    uint16_t number;
    std::string name;  // at most 16 characters
};

// A binary announcement of `length` bytes (at least 234 + 108 (n - 1) for n streams).
inline std::vector<uint8_t> pavolen_announcement(const uint8_t source[4], uint32_t version,
                                                 const std::vector<PavolenStream>& streams, size_t length = 0) {
    const size_t need = streams.empty() ? 200 : 234 + 108 * (streams.size() - 1);
    std::vector<uint8_t> d(length ? length : need, 0);
    if (d.size() >= 57) put_be(d, 53, version, 4);
    for (int b = 0; b < 4 && 69u + b < d.size(); ++b) d[69u + static_cast<size_t>(b)] = source[b];
    for (size_t k = 0; k < streams.size(); ++k) {
        const size_t at = 234 + 108 * k;
        if (at > d.size()) break;
        put_be(d, at - 31, streams[k].number, 2);
        for (size_t c = 0; c < 16 && c < streams[k].name.size(); ++c) d[at - 16 + c] = static_cast<uint8_t>(streams[k].name[c]);
    }
    return d;
}

// Sends one datagram to a multicast group and port out of the loopback interface.
inline void send_multicast(const char* group, uint16_t port, const std::vector<uint8_t>& d) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return;
    in_addr iface{};
    inet_pton(AF_INET, "127.0.0.1", &iface);
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, group, &to.sin_addr);
    sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

}  // namespace aoiptest
