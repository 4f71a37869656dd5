#pragma once
// A socat pseudo-terminal pair in a temporary folder: a program opens one end (device), the test
// writes into the other (feed).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace testsupport {

class PtyPair {
public:
    explicit PtyPair(const TempDir& dir) : device(dir.file("gps")), feed(dir.file("feed")) {
        const std::string a = "pty,raw,echo=0,link=" + device, b = "pty,raw,echo=0,link=" + feed;
        const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
        posix_spawnp(&pid_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ);
        struct stat st{};
        for (int i = 0; i < 2000 && (stat(device.c_str(), &st) != 0 || stat(feed.c_str(), &st) != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PtyPair() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    const std::string device, feed;

private:
    pid_t pid_ = 0;
};

}  // namespace testsupport
