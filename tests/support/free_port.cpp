#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace testsupport {

uint16_t unused_tcp_port() {
    int ephemeral = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &ephemeral) != 1) ephemeral = 32768;
        std::fclose(f);
    }
    // Above the ports of the usual services; a host whose range starts lower leaves the choice to
    // the kernel (port 0 bound), in the range.
    const int low = ephemeral > 11000 ? 10000 : 0;
    thread_local std::mt19937 pick(std::random_device{}());
    for (int attempt = 0; attempt < 500; ++attempt) {
        const uint16_t port = low ? static_cast<uint16_t>(low + pick() % static_cast<unsigned>(ephemeral - low)) : 0;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(port);
        socklen_t len = sizeof a;
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                          ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        ::close(fd);
        if (free) return ntohs(a.sin_port);
    }
    return 0;
}

}  // namespace testsupport
