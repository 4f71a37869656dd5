#pragma once
// A fake "zenity" for the dialog tests, first on PATH while the object lives.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace xtest {

// The fake dialog tool: its arguments, one per line after a "---" line, go to calls.log; then
// dialog n (from 1) reads its answer from a FIFO of its own, answer.n: "CANCEL" ends it with
// status 1, anything else is printed as the chosen path.
class FakeZenity {
public:
    FakeZenity() {
        const std::string script = dir.path() + "/zenity";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "d='" << dir.path() << "'\n"
                                 "echo --- >> \"$d/calls.log\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$d/calls.log\"; done\n"
                                 "n=$(grep -c -- '^---$' \"$d/calls.log\")\n"
                                 "mkfifo \"$d/answer.$n\"\n"
                                 "IFS= read -r answer < \"$d/answer.$n\"\n"
                                 "[ \"$answer\" = CANCEL ] && exit 1\n"
                                 "printf '%s\\n' \"$answer\"\n";
        chmod(script.c_str(), 0755);
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        setenv("PATH", (dir.path() + ":" + savedPath).c_str(), 1);
    }
    ~FakeZenity() { setenv("PATH", savedPath.c_str(), 1); }
    // Waits until the next dialog reads its answer, then gives it; false when none opened in 10 s.
    bool Answer(const std::string& text) {
        int fd = -1;
        const std::string fifo = dir.path() + "/answer." + std::to_string(++answered);
        // Opening the FIFO for writing fails until the dialog made it and opened it for reading.
        if (!testsupport::wait_until([&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }, 10000))
            return false;
        const std::string line = text + "\n";
        const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ::close(fd);
        return ok;
    }
    // The argument lists of the dialogs started so far.
    std::vector<std::vector<std::string>> Calls() {
        std::vector<std::vector<std::string>> out;
        std::ifstream in(dir.path() + "/calls.log");
        std::string line;
        while (std::getline(in, line)) {
            if (line == "---") out.emplace_back();
            else if (!out.empty()) out.back().push_back(line);
        }
        return out;
    }
    testsupport::TempDir dir;
    std::string savedPath;
    int answered = 0;
};


}  // namespace xtest
