// The classic pages' widget script "/old_objects.js", asked for over loopback as a browser asks for
// it (request, generation, transfer; bound: 50 ms): for the whole declared parameter tree, and for
// a test host of 14,649 parameters (identifiers 0..14,648) whose kinds follow the web test host's
// rows, one item per class, in turn.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/declarations/parameter_tree.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/web_host_rows.h"
#include "web/server/web_server.h"

namespace {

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

// Serves the script of the parameters `declare` puts into the set, one request per iteration.
template <typename Declare>
void serve_old_objects(benchmark::State& state, Declare declare) {
    detect_cpu();
    init_fft_specs();
    Model model;
    std::unique_ptr<ModelCommon> engine(new ModelCommon(&model, nullptr));
    ParSet& set = *model.GetParSet();
    set.AttachEngine(engine.get());
    declare(set);
    model.UpdateParSet();
    WebServerShared shared;
    std::unique_ptr<WebServer> server(new WebServer());
    const uint16_t port = webtest::free_port();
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

void BM_OldObjectsScriptOfTheWholeTree(benchmark::State& state) {
    serve_old_objects(state, [](ParSet& set) { build_parameter_tree(set); });
}
BENCHMARK(BM_OldObjectsScriptOfTheWholeTree)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int32_t kHostParams = 14649;

// The web test host's rows, one item per class, repeated in turn under identifiers 0..14,648,
// each under a key of its own.
void declare_host_of_14649(ParSet& set) {
    static std::vector<std::string> keys;
    static std::vector<SectionRow> rows;
    if (rows.empty()) {
        const std::vector<SectionRow>& kinds = webtest::host_rows();
        keys.reserve(kHostParams);
        rows.reserve(kHostParams);
        for (int32_t id = 0; id < kHostParams; ++id) {
            SectionRow r = kinds[static_cast<size_t>(id) % kinds.size()];
            r.id = id;
            if (r.key) {
                keys.push_back(std::string(r.key) + std::to_string(id));
                r.key = keys.back().c_str();
            }
            rows.push_back(r);
        }
    }
    static const SectionTable table{"web", rows.data(), static_cast<int>(rows.size())};
    ParamNames group;
    uint32_t index = 0;
    set.DeclareSection(table, index, group);
}

void BM_OldObjectsScriptOf14649Parameters(benchmark::State& state) {
    serve_old_objects(state, declare_host_of_14649);
}
BENCHMARK(BM_OldObjectsScriptOf14649Parameters)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
