#pragma once
// Helpers of the window tests: a command's output, polling until something holds, a window
// manager on the test's server, and the mark of the tests that run in the plain build only
// (under the sanitizers only showing and closing run).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
struct WindowManager {
    WindowManager() {
        pid = fork();
        if (pid == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        running = wait_until(
            [] { return run("xprop -root _NET_SUPPORTED").find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 30000);
    }
    ~WindowManager() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    pid_t pid = -1;
    bool running = false;
};

}  // namespace xtest
