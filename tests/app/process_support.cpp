#include "process_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/test_support.h"

namespace apptest {

namespace {

// The sound libraries (ALSA, and JACK through PortAudio) complain when the program looks for
// devices on a machine without a sound card or server, on their own or through the program's
// message path ("ALSA: ...", "JACK: ..."); those lines depend on the machine and are left out of
// what the tests compare.
bool is_sound_library_line(const std::string& line) {
    static const char* const prefixes[] = {"ALSA lib ", "Cannot connect to server", "jack server is not running",
                                           "JackShmReadWritePtr", "Jack: ", "JackClient", "ALSA: ", "JACK: "};
    for (const char* p : prefixes)
        if (line.rfind(p, 0) == 0) return true;
    return false;
}

std::string without_sound_library_lines(const std::string& text) {
    std::string kept;
    bool previousDropped = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool complete = end != std::string::npos;
        if (!complete) end = text.size();
        std::string line = text.substr(start, end - start);
        // A library line may follow program output that ends without a newline.
        size_t joined = std::string::npos;
        for (const char* p : {"ALSA lib ", "ALSA: ", "JACK: "}) joined = std::min(joined, line.find(p));
        if (joined != std::string::npos && joined > 0) {
            kept += line.substr(0, joined);
            previousDropped = true;
            start = end + 1;
            continue;
        }
        // PulseAudio's message ends with an empty line of its own.
        const bool drop = is_sound_library_line(line) || (previousDropped && line.empty());
        if (!drop) kept += line + (complete ? "\n" : "");
        previousDropped = drop && !line.empty();
        start = end + 1;
    }
    return kept;
}

}  // namespace

std::string orlavex_path() {
    if (const char* dir = std::getenv("ORLAVEX_BINARY_DIR"); dir && *dir) return std::string(dir) + "/orlavex";
    // Without the variable: the test executable lives in <build>/tests.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./tests/test_app");
    path.resize(path.rfind('/'));
    path.resize(path.rfind('/'));
    return path + "/orlavex";
}

ProcessRun start_orlavex(const std::string& folder, const std::vector<std::string>& args) {
    ProcessRun run;
    run.folder = folder;
    run.out_file = folder + "/stdout.txt";
    run.err_file = folder + "/stderr.txt";
    const std::string exe = orlavex_path();
    std::vector<std::string> argv_text;
    argv_text.push_back(exe);
    for (const auto& a : args) argv_text.push_back(a);
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    testsupport::starts("e2e", "the program");
    const std::string cache = testsupport::program_cache_folder(exe);
    run.pid = fork();
    if (run.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        unsetenv("DISPLAY");
        if (!freopen(run.out_file.c_str(), "w", stdout) || !freopen(run.err_file.c_str(), "w", stderr)) _exit(126);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return run;
}

int wait_orlavex(ProcessRun& run, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(run.pid, &status, WNOHANG);
        if (r == run.pid) {
            run.pid = -1;
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return -2000 - WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &status, 0);
            run.pid = -1;
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Without the notice a start prints while no measured transform plans are kept in the cache folder
// the tests share: which start meets the empty folder first (and whether it stays long enough to
// keep them) depends on the order the tests run in.
std::string without_plan_notice(const std::string& out) {
    static const std::string notice = "Transforms: measuring the fastest plans for this processor in the background;";
    std::string kept;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        end = end == std::string::npos ? out.size() : end + 1;
        if (out.compare(start, notice.size(), notice) != 0) kept.append(out, start, end - start);
        start = end;
    }
    return kept;
}

RunResult run_orlavex(const std::string& folder, const std::vector<std::string>& args, int ms) {
    ProcessRun run = start_orlavex(folder, args);
    RunResult result;
    result.code = wait_orlavex(run, ms);
    result.out = without_plan_notice(testsupport::read_file(run.out_file));
    result.err = without_sound_library_lines(testsupport::read_file(run.err_file));
    return result;
}

int free_tcp_port() { return testsupport::unused_tcp_port(); }

bool port_accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

}  // namespace apptest
