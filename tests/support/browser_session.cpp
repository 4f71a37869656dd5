/*
 * Starts a headless Chromium child process, learns its DevTools address from its standard error,
 * and runs pages in it through a Python driver launched by the shell. The constructor forks the
 * browser and blocks until the address line arrives or the stream ends; a found address is what
 * makes Running() true. Run() then passes that address to a new driver process on each call and
 * turns its JSON output into a PageRun. On a failed start the reason or the browser's output stays
 * in startReport_, which Run() hands back in its report.
 */
#include "support/browser_session.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/test_support.h"

namespace testsupport {

namespace {

// Words of a command line, each in single quotes for the shell.
std::string shell_word(const std::string& word) {
    // A quote inside the word closes the string, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
    std::string q = "'";
    for (char ch : word) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

}  // namespace

BrowserSession::BrowserSession() {
    testsupport::starts("browser", "a headless browser");
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char folder[] = "/tmp/orlavex_browser_XXXXXX";
    if (!::mkdtemp(folder)) {
        startReport_ = "no profile folder";
        return;
    }
    profile_ = folder;
    std::vector<std::string> args = {"chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--remote-debugging-address=127.0.0.1",
                                     "--remote-debugging-port=0",
                                     "--user-data-dir=" + profile_,
                                     "about:blank"};
    // The browser's own sandbox cannot start under the root user (test containers).
    if (::geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of executed programs; the dup2 copy on descriptor 2
    // lacks the flag, so the browser keeps just that one.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        startReport_ = "no pipe";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        ::dup2(pipeFds[1], 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        // The pointers refer to the strings in args, which stay untouched until exec.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        startReport_ = "fork failed";
        return;
    }
    ::setpgid(pid_, pid_);
    errFd_ = pipeFds[0];
    // The browser says its DevTools address on standard error once it listens.
    const std::string marker = "DevTools listening on ";
    char buf[4096];
    ssize_t n;
    // Text accumulates across reads, so a marker split between two of them is still found. End of
    // stream or a read error leaves devtools_ empty.
    while (devtools_.empty() && (n = ::read(errFd_, buf, sizeof buf)) > 0) {
        startReport_.append(buf, static_cast<size_t>(n));
        const size_t at = startReport_.find(marker);
        if (at == std::string::npos) continue;
        // Without the newline the address may be cut short, so reading goes on.
        const size_t end = startReport_.find('\n', at);
        if (end != std::string::npos) devtools_ = startReport_.substr(at + marker.size(), end - at - marker.size());
    }
    // Whatever the browser writes later is read and dropped, so that it never blocks on a full pipe.
    drain_ = std::thread([fd = errFd_] {
        char sink[4096];
        while (::read(fd, sink, sizeof sink) > 0) {
        }
    });
}

BrowserSession::~BrowserSession() {
    // pid_ is -1 when no child was started. The negated pid signals the whole process group.
    if (pid_ > 0) {
        ::kill(-pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // The drain thread ends at end of stream, once the write ends are closed; the descriptor it
    // reads is closed after the join.
    if (drain_.joinable()) drain_.join();
    if (errFd_ >= 0) ::close(errFd_);
    if (!profile_.empty()) {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(profile_, ec);
    }
}

PageRun BrowserSession::Run(const std::string& page, const std::vector<std::string>& scripts,
                            const std::string& expression, const std::string& screenshot) {
    PageRun run;
    if (!Running()) {
        run.report = "browser not running: " + startReport_;
        return run;
    }
    // The browser's Python client is the system interpreter's package.
    std::string command = (screenshot.empty() ? "" : "BROWSER_PAGE_SCREENSHOT=" + shell_word(screenshot) + " ") +
                          (viewport_.empty() ? "" : "BROWSER_PAGE_VIEWPORT=" + viewport_ + " ") +
                          "/usr/bin/python3 " + shell_word(source_file("tests/support/browser_page.py")) + " " +
                          shell_word(devtools_) + " " + shell_word(page) + " " + shell_word(expression);
    for (const std::string& s : scripts) command += " " + shell_word(s);
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        run.report = "cannot run the page driver";
        return run;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.report.append(buf, n);
    ::pclose(pipe);
    // With exceptions off, malformed output gives a discarded value, which fails the is_object
    // test; run.ran stays false and the raw text remains in the report.
    const nlohmann::json out = nlohmann::json::parse(run.report, nullptr, false);
    if (!out.is_object() || out.contains("failed") || !out.contains("value")) return run;
    for (const auto& e : out["errors"]) run.errors.push_back(e.get<std::string>());
    // A value that is not a string leaves run.value empty, though the run still counts as ran.
    if (out["value"].is_string()) run.value = out["value"].get<std::string>();
    run.ran = true;
    return run;
}

}  // namespace testsupport
