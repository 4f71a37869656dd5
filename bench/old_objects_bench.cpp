// The classic pages' widget script "/old_objects.js" for the whole declared parameter tree, asked
// for over loopback as a browser asks for it (request, generation, transfer; bound: 50 ms).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_server.h"

namespace {

uint16_t loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The whole answer to one request (the server closes the connection after a script).
size_t fetch(uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t total = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buf[65536];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) total += static_cast<size_t>(n);
    }
    ::close(fd);
    return total;
}

void BM_OldObjectsScriptOfTheWholeTree(benchmark::State& state) {
    detect_cpu();
    init_fft_specs();
    Model model;
    std::unique_ptr<ModelCommon> engine(new ModelCommon(&model, nullptr));
    ParSet& set = *model.GetParSet();
    set.AttachEngine(engine.get());
    build_parameter_tree(set);
    model.UpdateParSet();
    WebServerShared shared;
    std::unique_ptr<WebServer> server(new WebServer());
    const uint16_t port = loopback_port();
    server->Start(&model, port, [] { return std::string(); }, &shared);
    const std::string request = "GET /old_objects.js?-1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = fetch(port, request);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["params"] = static_cast<double>(set.Params().size());
    server->Stop();
    release_fft_specs();
}
BENCHMARK(BM_OldObjectsScriptOfTheWholeTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
