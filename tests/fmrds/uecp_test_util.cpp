#include "uecp_test_util.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "fmrds/rds_text.h"

namespace uecptest {

uint16_t crc_bitwise(const uint8_t* data, size_t n) {
    unsigned reg = 0xFFFF;
    for (size_t i = 0; i < n; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            const unsigned in = (data[i] >> bit) & 1u;
            const unsigned top = (reg >> 15) & 1u;
            reg = (reg << 1) & 0xFFFFu;
            if (top ^ in) reg ^= 0x1021u;
        }
    return static_cast<uint16_t>(reg ^ 0xFFFFu);
}

Bytes stuff(const Bytes& body) {
    Bytes out;
    for (uint8_t b : body) {
        if (b >= 0xFD) {
            out.push_back(0xFD);
            out.push_back(static_cast<uint8_t>(b - 0xFD));
        } else {
            out.push_back(b);
        }
    }
    return out;
}

static Bytes build(const Bytes& elements, int site, int encoder, int sequence, int mfl, int crcDelta) {
    const int address = ((site & 0x3FF) << 6) | (encoder & 0x3F);
    Bytes body = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF),
                  static_cast<uint8_t>(sequence), static_cast<uint8_t>(mfl)};
    body.insert(body.end(), elements.begin(), elements.end());
    uint16_t crc = static_cast<uint16_t>(crc_bitwise(body.data(), body.size()) + crcDelta);
    body.push_back(static_cast<uint8_t>(crc >> 8));
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    Bytes out = {0xFE};
    Bytes s = stuff(body);
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0xFF);
    return out;
}

Bytes frame(const Bytes& elements, int site, int encoder, int sequence) {
    return build(elements, site, encoder, sequence, static_cast<int>(elements.size()), 0);
}

Bytes frame_bad_crc(const Bytes& elements) { return build(elements, 0, 0, 0, static_cast<int>(elements.size()), 1); }

Bytes frame_bad_mfl(const Bytes& elements, int mfl) { return build(elements, 0, 0, 0, mfl, 0); }

Bytes malformed_frame(int i, std::mt19937& random) {
    const auto byte = [&] { return static_cast<uint8_t>(random() & 0xFF); };
    const Bytes ps = {0x02, 0, 0, 'M', 'A', 'L', 'F', 'O', 'R', 'M', 'D'};
    Bytes f;
    switch (i % 5) {
        case 0: return frame_bad_crc(ps);
        case 1: return frame_bad_mfl(ps, static_cast<int>(byte()));
        case 2:
            f = frame(ps);
            f.insert(f.begin() + 3, {0xFD, static_cast<uint8_t>(3 + byte() % 250)});
            return f;
        case 3: {
            f = {0xFE};
            for (int k = 0, n = 1 + static_cast<int>(random() % 700); k < n; ++k) {
                const uint8_t b = byte();
                f.push_back(b >= 0xFE ? 0x02 : b);
            }
            break;
        }
        default:
            for (int k = 0, n = 1 + static_cast<int>(random() % 300); k < n; ++k) f.push_back(byte());
            break;
    }
    f.push_back(0xFF);
    return f;
}

std::string malformed_line(int i, std::mt19937& random) {
    switch (i % 4) {
        case 0: return std::string("PS=").append(9 * 1024, 'X').append("\r\n");
        case 1: return std::string(64, '\0').append("\r\n");
        case 2: return std::string("PS\0=NUL\r\n", 9);
        default: {
            std::string line;
            for (int k = 0, n = 1 + static_cast<int>(random() % 200); k < n; ++k)
                line.push_back(static_cast<char>(random() & 0xFF));
            return line;
        }
    }
}

std::string script(RDS& rds, int cls) {
    RdsTextSource* s = rds.texts[cls];
    std::lock_guard<std::mutex> lock(s->scriptLock);
    return std::string(s->script);
}

int tcp_connect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int udp_socket() { return socket(AF_INET, SOCK_DGRAM, 0); }

namespace {

// The receive queue of the socket of the kernel's table (/proc/net/tcp or udp) bound to the
// local port, in the state given (any state when 0); -1 when there is none.
long socket_queue(const char* table, int port, unsigned wantedState) {
    FILE* f = std::fopen(table, "r");
    if (!f) return -1;
    char line[512];
    long queue = -1;
    if (std::fgets(line, sizeof line, f)) {  // the header
        while (std::fgets(line, sizeof line, f)) {
            unsigned local = 0, state = 0;
            unsigned long tx = 0, rx = 0;
            if (std::sscanf(line, " %*d: %*x:%x %*x:%*x %x %lx:%lx", &local, &state, &tx, &rx) == 4 &&
                int(local) == port && (wantedState == 0 || state == wantedState)) {
                queue = long(rx);
                break;
            }
        }
    }
    std::fclose(f);
    return queue;
}

}  // namespace

long tcp_accept_queue(int port) { return socket_queue("/proc/net/tcp", port, 0x0A); }

long udp_unread(int port) { return socket_queue("/proc/net/udp", port, 0); }

bool connections_one_by_one(int port, int count) {
    for (int k = 0; k < count; ++k) {
        const int fd = tcp_connect(port);
        if (fd < 0) return false;
        const bool taken = eventually([&] { return tcp_accept_queue(port) == 0; });
        close(fd);
        if (!taken) return false;
    }
    return true;
}

bool send_all(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool send_udp(int fd, int port, const void* data, size_t n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(fd, data, n, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) == static_cast<ssize_t>(n);
}

}  // namespace uecptest
