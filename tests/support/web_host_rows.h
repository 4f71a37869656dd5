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
#include "support/free_port.h"

#include "../settings/declarations/class_rows.h"

namespace webtest {

constexpr int32_t kSwitchId = 0x2A;

// A loopback port that was free a moment ago (support/free_port.h says where it lies).
inline uint16_t free_port() { return testsupport::unused_tcp_port(); }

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
