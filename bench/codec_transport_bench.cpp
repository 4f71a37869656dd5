// The codec transport's packet path. Protect and fan-out: one 1400-byte packet protected and
// sent to 100 loopback destinations (the receiving socket is not read: the kernel drops what does
// not fit, which costs the sender nothing). Put: a 1400-byte packet into the send ring while the
// send thread takes them out (no destinations), with the allocations Put made on the way.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/allocation_count.h"
#include "codec/control/quillex_core.h"
#include "codec/transport/sender.h"

namespace {

class FanOut : public Networking::Sender {
public:
    using Networking::Sender::Sender;
    using Networking::Sender::SendToAll;
};

// A bound loopback socket that nobody reads; its port.
struct Sink {
    int fd = -1;
    uint16_t port = 0;
    Sink() {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Sink() { ::close(fd); }
};

bool wait_for(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void BM_CodecProtectAndSendTo100(benchmark::State& state) {
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::SenderPriority, 0);
    core.Settings().SetStringText(QuillexStringKey::CurrentKey, "8a1f0c3b5d7e9f2041628394a5b6c7d8");
    core.Settings().SetBool(QuillexBoolKey::ProtectStream, true);
    Sink sink;
    const std::string port = std::to_string(sink.port);
    FanOut sender(core);
    sender.SetAddPause(0);
    constexpr int kDestinations = 100;
    // 64 requests wait at most: the rest go in as the destination thread takes them up.
    for (int i = 0; i < kDestinations; ++i)
        if (!wait_for([&] { return sender.AddDestination("127.0.0.1", port.c_str(), "", true) >= 0; })) break;
    if (!wait_for([&] { return sender.OpenDestinations() == kDestinations; })) {
        state.SkipWithError("destinations did not open");
        return;
    }
    std::vector<uint8_t> packet(1400);
    for (size_t i = 0; i < packet.size(); ++i) packet[i] = uint8_t(i * 13);
    uint8_t buffer[Networking::SendSlot::kBytes + 1];
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(buffer, packet.data(), packet.size());
        sender.SendToAll(buffer, packet.size());
        benchmark::ClobberMemory();
    }
    const double ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    // Share of the 10.625 ms that a 2040-sample block lasts at 192 kHz.
    state.counters["block_share"] = ns / double(state.iterations()) / 10.625e6;
}
BENCHMARK(BM_CodecProtectAndSendTo100)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CodecSenderPut(benchmark::State& state) {
    QuillexCore core(192000, 2040);
    core.Settings().SetInt(QuillexIntKey::SenderPriority, 0);
    FanOut sender(core);
    std::vector<uint8_t> packet(1400, 0x5A);
    const long before = benchrig::thread_allocations;
    benchrig::thread_counting = true;
    for (auto _ : state) sender.Put(packet.data(), packet.size(), VXP::Priority::Data);
    benchrig::thread_counting = false;
    state.counters["allocations"] = double(benchrig::thread_allocations - before);
}
BENCHMARK(BM_CodecSenderPut)->Unit(benchmark::kNanosecond);

}  // namespace
