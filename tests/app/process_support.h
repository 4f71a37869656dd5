#pragma once
// Runs the real orlavex executable with HOME and the working folder in a temporary folder.
#include <sys/types.h>

#include <string>
#include <vector>

namespace apptest {

std::string orlavex_path();

struct ProcessRun {
    pid_t pid = -1;
    std::string folder;  // HOME and working folder
    std::string out_file, err_file;
};

// Starts the executable with args; DISPLAY is unset.
ProcessRun start_orlavex(const std::string& folder, const std::vector<std::string>& args);
// Waits up to ms for the process to end; returns its exit code, or -1000 when it still runs
// (then it is killed) and -2000 - signal when a signal ended it.
int wait_orlavex(ProcessRun& run, int ms);

struct RunResult {
    int code;
    std::string out, err;
};
// The program's standard output without the notice a start prints while no measured transform
// plans are kept in the cache folder the tests share (which start meets it first depends on the
// order the tests run in).
std::string without_plan_notice(const std::string& out);
// Starts, waits up to ms, and reads both output streams (without the sound libraries' lines and
// the notice of transform plans being measured).
RunResult run_orlavex(const std::string& folder, const std::vector<std::string>& args, int ms = 20000);

// A loopback TCP port that was free a moment ago (testsupport::unused_tcp_port).
int free_tcp_port();
// Whether something accepts connections on 127.0.0.1:port.
bool port_accepts(int port);

}  // namespace apptest
