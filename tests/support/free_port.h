#pragma once
// Ports for the servers tests start, free of GoogleTest so that benchmarks of the test hosts can
// use it too.
#include <cstdint>

namespace testsupport {

// A TCP port free on every address a moment ago, for a server that a test starts: chosen below
// the kernel's range of ephemeral ports (ip_local_port_range), since the client sockets of the
// tests beside this one take their local ports from that range and one of them may hold such a
// port by the time the server binds it. 0 when none was found.
uint16_t unused_tcp_port();

}  // namespace testsupport
