#pragma once
// Helpers of the window tests: a command's output, polling until something holds, and the mark
// of the tests that run in the plain build only (under the sanitizers only showing and closing
// run).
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

}  // namespace xtest
