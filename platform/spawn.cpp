/*
 * Starts other programs by fork and exec without a shell, either detached or with their standard
 * output collected. Both ways build the argument array before forking and report failures through
 * one mutex-guarded list, which limits each program name to a single message. The detached way
 * forks twice and learns of a failed exec through a pipe; the collecting way reads to end of file,
 * then takes the exit status.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex reported_mutex;
std::vector<std::string> reported;

void report_once(const std::string& program, int error) {
    std::lock_guard<std::mutex> lock(reported_mutex);
    // A name already listed returns here, even when this failure has another error number.
    if (std::find(reported.begin(), reported.end(), program) != reported.end()) return;
    reported.push_back(program);
    std::fprintf(stderr, "Could not start %s: %s\n", program.c_str(), std::strerror(error));
}

// Writes the whole buffer; used between fork and exec, so only async-signal-safe calls.
void write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        // A write interrupted by a signal is tried again; any other failure drops the rest, since
        // the child has nowhere else to report it.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // The vector of C strings is made before the fork: the child may not allocate.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) {
        report_once(argv[0], errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        // Saved first, since the close calls below may change errno.
        const int error = errno;
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        report_once(argv[0], error);
        return false;
    }
    if (child == 0) {
        // The intermediate process: a new session, the program in a grandchild, then gone at
        // once, so that the program's parent becomes init, which reaps it.
        ::close(pipefd[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            write_all(pipefd[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                if (devnull != STDIN_FILENO) ::close(devnull);
            }
            ::execvp(args[0], args.data());
            const int error = errno;
            write_all(pipefd[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(0);
    }
    ::close(pipefd[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    // Blocks until an error number arrives or the last write end closes: the parent closed its
    // copy above, the intermediate process loses its own by exiting, and the grandchild's goes at
    // exec.
    do {
        n = ::read(pipefd[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(pipefd[0]);
    // End of file gives n = 0, which means that exec succeeded; a whole int means that the second
    // fork or the exec failed.
    if (n == static_cast<ssize_t>(sizeof error)) {
        report_once(argv[0], error);
        return false;
    }
    return true;
}

int spawn_and_read(const std::vector<std::string>& argv, std::string& output) {
    output.clear();
    if (argv.empty() || argv[0].empty()) return -1;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int outfd[2];
    if (::pipe2(outfd, O_CLOEXEC) != 0) {
        report_once(argv[0], errno);
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(outfd[0]);
        ::close(outfd[1]);
        report_once(argv[0], error);
        return -1;
    }
    if (child == 0) {
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        ::dup2(outfd[1], STDOUT_FILENO);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(outfd[1]);
    char buffer[4096];
    // Reading to end of file comes before waitpid: a child that fills the pipe would block in
    // write and never exit if the parent waited first.
    for (;;) {
        const ssize_t n = ::read(outfd[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(outfd[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A program ended by a signal has no exit status, so it gives -1, though output keeps what was
    // read.
    if (!WIFEXITED(status)) return -1;
    if (WEXITSTATUS(status) == 127) report_once(argv[0], ENOENT);
    return WEXITSTATUS(status);
}
