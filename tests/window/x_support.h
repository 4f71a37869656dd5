#pragma once
// Helpers of the window tests: a command's output, polling until something holds, a window
// manager on the test's server, and the mark of the tests that run in the plain build only
// (under the sanitizers only showing and closing run).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PLAIN_BUILD_ONLY() GTEST_SKIP() << "plain build only"
#else
#define PLAIN_BUILD_ONLY() (void)0
#endif

namespace xtest {

inline std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Polls every 5 ms until done() holds or ms have passed; whether it held.
inline bool wait_until(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Openbox on the test's server, so that a window follows the sizes the server gives it (without
// a window manager its state is not tracked). Running once it announces what it supports; the
// wait is a bound for liveness only (a first start on a loaded machine builds its font caches).
// An openbox that ends before announcing is started again (twice at most); `why` then holds how it
// ended and the end of what it wrote, for the test's failure message.
struct WindowManager {
    WindowManager() {
        char name[] = "/tmp/orlavex-openbox-XXXXXX";
        const int log = mkstemp(name);
        if (log >= 0) unlink(name);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int start = 0; start < 3 && !running; ++start) {
            if (log >= 0 && (ftruncate(log, 0) != 0 || lseek(log, 0, SEEK_SET) != 0)) break;
            pid = fork();
            if (pid == 0) {
                const int devnull = open("/dev/null", O_WRONLY);
                dup2(devnull, 1);
                dup2(log >= 0 ? log : devnull, 2);
                execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
                _exit(127);
            }
            if (pid < 0) {
                why = "fork failed";
                break;
            }
            int status = 0;
            bool ended = false;
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            running = wait_until([&] {
                if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
                return ended || announced();
            }, std::max(left, 0)) && !ended;
            if (running) break;
            if (!ended) {
                why = "it announced no hints within 30 s";
                break;
            }
            pid = -1;
            why = WIFEXITED(status) ? "it exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "it ended on signal " + std::to_string(WTERMSIG(status));
            if (log >= 0) {
                char tail[512] = {};
                const off_t size = lseek(log, 0, SEEK_END);
                const off_t from = size > off_t(sizeof tail - 1) ? size - off_t(sizeof tail - 1) : 0;
                const ssize_t n = pread(log, tail, sizeof tail - 1, from);
                if (n > 0) why += ": " + std::string(tail, static_cast<size_t>(n));
            }
        }
        if (log >= 0) close(log);
    }
    ~WindowManager() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    static bool announced() {
        return run("xprop -root _NET_SUPPORTED").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
    }
    pid_t pid = -1;
    bool running = false;
    std::string why;  // how the last start failed
};

}  // namespace xtest
