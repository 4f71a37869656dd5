#pragma once
// The declaration rows of the web test host: a page, the generated rows (one item per class) and
// a switch of the generated kind under identifier 0x2A, and a free loopback port for its server.
// Free of GoogleTest, so that the benchmarks build their hosts from the same rows.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "params/param_ids.h"
#include "settings/declarations/section_rows.h"

#include "../settings/declarations/class_rows.h"

namespace webtest {

constexpr int32_t kSwitchId = 0x2A;

// A loopback port that was free a moment ago, below the kernel's ephemeral range (32768 and up by
// default): a port the kernel hands out is one that the client socket of a test beside this one may
// take before the server binds it.
inline uint16_t free_port() {
    static unsigned next = static_cast<unsigned>(::getpid()) * 2654435761u;
    for (int attempt = 0; attempt < 200; ++attempt) {
        next = next * 1103515245u + 12345u;
        const uint16_t port = static_cast<uint16_t>(20000 + (next >> 8) % 12000);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

inline ParamNames section_record(const char* name) {
    ParamNames n;
    make_param_names(n, name, nullptr);
    return n;
}

// The generated rows behind a page, and a switch of the generated kind under 0x2A.
inline const std::vector<SectionRow>& host_rows() {
    static const ParamNames section = section_record("Web");
    static const std::vector<SectionRow> rows = [] {
        std::vector<SectionRow> r = {{.cls = RowClass::Page, .id = ID_SUBLEVEL_TOP1, .labels = {"Web"},
                                      .payload = {.level = 1, .title = "Web"}, .section = &section}};
        r.insert(r.end(), std::begin(generated_rows::kRows), std::end(generated_rows::kRows));
        SectionRow sw = generated_rows::kRows[0];
        sw.id = kSwitchId;
        sw.key = "WebSw";
        sw.name = "Web switch";
        sw.labels[0] = "Web switch|%s";
        for (int i = 1; i < 4; ++i) sw.labels[i] = nullptr;
        r.push_back(sw);
        return r;
    }();
    return rows;
}

}  // namespace webtest
