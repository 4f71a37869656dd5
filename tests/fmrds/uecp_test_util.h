#pragma once
// Helpers of the remote-control tests: UECP frames built here from their definition (own CRC and
// byte stuffing), the encoder's live values read back, and loopback client sockets.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fmrds/rds.h"

namespace uecptest {

using Bytes = std::vector<uint8_t>;

// CRC-16 by shifting one bit at a time through x^16 + x^12 + x^5 + 1, start 0xFFFF, inverted.
uint16_t crc_bitwise(const uint8_t* data, size_t n);
// Byte stuffing of the frame body: FD, FE, FF become FD 00, FD 01, FD 02.
Bytes stuff(const Bytes& body);
// A whole frame: FE, stuffed (address, sequence, MFL, elements, CRC), FF.
Bytes frame(const Bytes& elements, int site = 0, int encoder = 0, int sequence = 0);
// Same with a wrong CRC or a wrong MFL.
Bytes frame_bad_crc(const Bytes& elements);
Bytes frame_bad_mfl(const Bytes& elements, int mfl);

// The i-th of a flood of malformed frames (wrong checksum, a length that lies, broken byte
// stuffing, a random body, random bytes); each ends with an end byte, as a client that
// resynchronises sends, so the frame after the flood is read on its own.
Bytes malformed_frame(int i, std::mt19937& random);
// The i-th of a flood of malformed text lines (9 KB long, NULs, random bytes).
std::string malformed_line(int i, std::mt19937& random);

// The script the encoder holds for a text class, its restart flag and mode.
std::string script(RDS& rds, int cls);

// Loopback client sockets.
int tcp_connect(int port);
int udp_socket();
bool send_all(int fd, const void* data, size_t n);
bool send_udp(int fd, int port, const void* data, size_t n);
// Connections waiting in the accept queue of the TCP socket listening on the local port, and
// the bytes the kernel holds unread for the UDP socket bound to it; -1 while there is none. The
// kernel's socket tables are read, so a server's sockets are watched without touching them.
long tcp_accept_queue(int port);
long udp_unread(int port);
// count connections to the port, each closed once the server has taken it from the accept
// queue (a client faster than the listener would fill the queue and have its connections
// retried by the kernel a second later); false when one failed.
bool connections_one_by_one(int port, int count);
// Waits (polling, at most about two seconds, or ms) until pred() holds.
template <class P>
bool eventually(P pred, int ms = 2000);

}  // namespace uecptest

#include <chrono>
#include <thread>

template <class P>
bool uecptest::eventually(P pred, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}
