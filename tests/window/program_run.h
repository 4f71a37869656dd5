#pragma once
// The program itself under the test program's X server: a run in a folder of its own (its
// working folder and HOME, so that its settings file and layout.json are the test's), found by
// its window's title, ended by SIGTERM.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/widgets/geometry.h"
#include "support/test_support.h"
#include "window/x_support.h"

namespace wintest {

namespace fs = std::filesystem;

// SIGTERM to a started program, SIGKILL when it has not ended 15 s later; whether it ended by
// itself.
inline bool end_program(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = xtest::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 15000);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended;
}

inline std::string program_path() {
    // The test program lives in <build>/tests, the program in <build>.
    std::string exe = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "orlavex";
    if (const char* bin = getenv("ORLAVEX_BINARY_DIR"); bin && *bin) exe = std::string(bin) + "/orlavex";
    return exe;
}

struct ProgramRun {
    explicit ProgramRun(const std::string& tag) {
        folder = fs::temp_directory_path() / ("orlavex_" + tag + "_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ProgramRun() {
        if (pid > 0) End();
        if (!::testing::Test::HasFailure()) fs::remove_all(folder);
    }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
    // Starts the program (args after its name); its standard output and error go to files of
    // the folder (appended to, so that the runs of one folder keep all they wrote).
    void Start(const std::string& exe = program_path(), const std::vector<std::string>& args = {}) {
        pid = fork();
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("HOME", folder.c_str(), 1);
            setenv("JACK_NO_START_SERVER", "1", 1);
            if (!freopen((folder / "stdout.txt").c_str(), "a", stdout) ||
                !freopen((folder / "stderr.txt").c_str(), "a", stderr))
                _exit(126);
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    // The program's window (found by its title), once it is mapped; "" when none came.
    std::string Window() {
        std::string id;
        xtest::wait_until([&] {
            id = xtest::run("xdotool search --name '^Orlavex' 2>/dev/null | head -1");
            while (!id.empty() && id.back() == '\n') id.pop_back();
            return !id.empty() && xtest::run("xwininfo -id " + id + " 2>&1").find("IsViewable") != std::string::npos;
        }, 20000);
        return id;
    }
    // SIGTERM; whether the program ended by itself.
    bool End() {
        const bool ended = end_program(pid);
        pid = -1;
        return ended;
    }
    std::string Err() const { return testsupport::read_file((folder / "stderr.txt").string()); }
    // The value of key in section of the settings file ("" when none holds it).
    std::string Stored(const std::string& section, const std::string& key) const {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().filename() != ".orlavex.rc") continue;
            std::ifstream in(entry.path());
            std::string line, current;
            while (std::getline(in, line)) {
                if (!line.empty() && line.front() == '[') current = line;
                else if (current == "[" + section + "]" && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
            }
        }
        return "";
    }
    fs::path folder;
    pid_t pid = -1;
};

// A number that xwininfo prints after name ("Width: ", "Absolute upper-left X: "), 0 without it.
inline int64_t xwininfo_field(const std::string& info, const std::string& name) {
    const size_t at = info.find(name);
    return at == std::string::npos ? 0 : std::stoll(info.substr(at + name.size()));
}

inline Point window_size(const std::string& id) {
    const std::string info = xtest::run("xwininfo -id " + id + " 2>&1");
    return Point{xwininfo_field(info, "Width: "), xwininfo_field(info, "Height: ")};
}

// Starts the run and waits for its window, the pointer moved off it (nothing hovered): the
// window's id and size.
inline void open_window(ProgramRun& run, std::string& id, Point& size, const std::string& exe = program_path()) {
    run.Start(exe);
    ASSERT_GT(run.pid, 0);
    id = run.Window();
    ASSERT_FALSE(id.empty()) << run.Err();
    xtest::run("xdotool mousemove 1599 1199");
    size = window_size(id);
    ASSERT_GT(size.x, 0);
}

}  // namespace wintest
