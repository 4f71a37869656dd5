// An update reply of the web server: 2000 forced records (switches declared from rows into the
// real model) answered from the request text into the worker's reply buffer and sent over a
// local socket that a reader drains. The bound is 2 ms per reply.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "engine/instance/common.h"
#include "settings/declarations/section_rows.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "web/server/web_worker.h"

namespace {

constexpr int kRecords = 2000;
constexpr int32_t kFirstId = 100;

struct UpdateRig {
    Model model;
    std::unique_ptr<ModelCommon> engine{new ModelCommon(nullptr, nullptr)};
    WebServer server;
    WebWorker worker;
    std::vector<SectionRow> rows;
    std::vector<std::string> keys;
    std::string items;
    int fds[2] = {-1, -1};
    std::thread reader;
    std::atomic<uint64_t> bytes{0};

    UpdateRig() {
        keys.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            keys.push_back("Sw" + std::to_string(i));
            SectionRow r{.cls = RowClass::Bool, .id = kFirstId + i, .key = keys.back().c_str(), .name = keys.back().c_str(),
                         .labels = {"Switch|%s"}, .payload = {.style = 1, .flag = false}, .initValue = 0.0};
            rows.push_back(r);
        }
        static SectionTable table{"bench", nullptr, 0};
        table = SectionTable{"bench", rows.data(), static_cast<int>(rows.size())};
        ParamNames group;
        uint32_t index = 0;
        model.GetParSet()->DeclareSection(table, index, group);
        model.GetParSet()->AttachEngine(engine.get());
        char word[16];
        for (int i = 0; i < kRecords; ++i) {
            std::snprintf(word, sizeof word, "%X/", 0x10000 | (kFirstId + i));
            items += word;
        }
        worker.reply.assign(kReplyWords, 0);
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        reader = std::thread([this] {
            char buf[65536];
            ssize_t n;
            while ((n = ::recv(fds[1], buf, sizeof buf, 0)) > 0) bytes.fetch_add(static_cast<uint64_t>(n));
        });
    }
    ~UpdateRig() {
        ::shutdown(fds[0], SHUT_RDWR);
        reader.join();
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

void BM_WebUpdateReply2000Forced(benchmark::State& state) {
    UpdateRig rig;
    Connection c{rig.server, rig.worker, rig.fds[0]};
    for (auto _ : state) answer_update_items(c, rig.model, 29, nullptr, rig.items.c_str());
    state.counters["records"] = kRecords;
    // Words sent per reply (a switch's record is its six header words, its value and the separator).
    ::shutdown(rig.fds[0], SHUT_WR);
    rig.reader.join();
    state.counters["words_per_reply"] = static_cast<double>(rig.bytes.load()) / 2.0 / static_cast<double>(state.iterations());
    rig.reader = std::thread([] {});
}
BENCHMARK(BM_WebUpdateReply2000Forced)->Unit(benchmark::kMicrosecond);

}  // namespace
