#pragma once
// The web test host with two switches more, whose labels hold what the script and JSON writers
// must escape: quotes, backslashes, a closing script tag and a trailing backslash.
#include <cstdio>
#include <string>
#include <vector>

#include "../server/web_host.h"

namespace webtest {

constexpr int32_t kNastyId = 0x2B;
constexpr int32_t kTrailingId = 0x2C;
constexpr const char* kNastyCaption = "Say \"hi\" \\ </script> now";

inline const std::vector<SectionRow>& script_rows() {
    static const std::vector<SectionRow> rows = [] {
        std::vector<SectionRow> r = host_rows();
        SectionRow a = r.back();
        a.id = kNastyId;
        a.key = "WebNasty";
        a.labels[0] = "Say \"hi\" \\ </script> now|a\\b \"%s\"";
        r.push_back(a);
        SectionRow b = r.back();
        b.id = kTrailingId;
        b.key = "WebTrail";
        b.labels[0] = "ends in \\";
        r.push_back(b);
        return r;
    }();
    return rows;
}

struct ScriptHost : Host {
    ScriptHost() {
        static const SectionTable table{"scripts", script_rows().data() + host_rows().size(),
                                        static_cast<int>(script_rows().size() - host_rows().size())};
        ParamNames group;
        uint32_t index = 0;
        model.GetParSet()->DeclareSection(table, index, group);
    }
};

// One server on loopback for the tests of a suite.
class ScriptServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host = new ScriptHost();
        host->Start();
    }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }
    static inline ScriptHost* host = nullptr;
};

// Runs a shell command; its output (standard error too) and whether it exited with 0.
inline bool run_command(const std::string& command, std::string& out) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    return ::pclose(pipe) == 0;
}

}  // namespace webtest
