/*
 * Gives tests temporary folders, child processes, time limits, CPU and network isolation, and
 * readers for the text that helper programs print. The scoped classes change something in their
 * constructor and undo it in their destructor, so an object's lifetime is the span of its effect.
 * Some parts build on others: the Python helpers write their scripts into a TempDir, and
 * ScopedNetNamespace runs its commands through ChildProcess. A static object loads and saves FFTW
 * plans around the whole process.
 */
#include "support/test_support.h"

#include <sys/socket.h>

#include <netinet/in.h>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fftw3.h>

#include "platform/aligned.h"
#include "platform/thread_registry.h"
#include "support/test_labels.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Under the sanitizers most of a test's time went to faulting in the fresh pages (and their
// shadow) of engine after engine: freed large blocks are kept for the next engine instead.
const bool kKeepFreedBlocks = (aligned_keep_freed(true), true);
#endif

// With ORLAVEX_FFTW_WISDOM naming a file, a test process takes the transform plans of the
// processes before it from that file and, when the file is not there yet, leaves its own there
// as it ends: planning the table of transforms cost each of the sanitizer runs' hundreds of test
// processes about 70 ms, the plans read back about 4 ms. The plans are the ones the estimating
// planner makes anyway (it picks the same on every run); a file is kept for each choice of
// codelets (ORLAVEX_FFTW_NO_SIMD).
struct SharedPlans {
    // Where to leave this process's plans at its end; empty means that nothing is written.
    std::string path;
    SharedPlans() {
        const char* file = std::getenv("ORLAVEX_FFTW_WISDOM");
        if (!file || !*file) return;
        const char* noSimd = std::getenv("ORLAVEX_FFTW_NO_SIMD");
        path = std::string(file) + (noSimd && noSimd[0] && noSimd[0] != '0' ? ".no-simd" : "");
        if (access(path.c_str(), R_OK) == 0) {
            fftwf_import_wisdom_from_filename(path.c_str());
            path.clear();  // left as it is
        }
    }
    ~SharedPlans() {
        if (path.empty() || access(path.c_str(), F_OK) == 0) return;
        // Written whole under a name of its own, then renamed: a process never reads half a file.
        const std::string part = path + "." + std::to_string(getpid());
        if (fftwf_export_wisdom_to_filename(part.c_str())) std::rename(part.c_str(), path.c_str());
        // After a successful rename nothing is left under this name; the call clears a part file
        // whose export or rename failed.
        std::remove(part.c_str());
    }
} shared_plans;

}  // namespace

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orlavex-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    char* made = mkdtemp(tmpl.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// old_ is filled before the body changes the folder. The working folder belongs to the process, so
// other threads see the change too.
ScopedChdir::ScopedChdir(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::string program_cache_folder(const std::string& program) {
    const size_t slash = program.rfind('/');
    return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/testrun/cache";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

struct StepWatch::State {
    std::mutex m;
    std::condition_variable cv;
    std::chrono::milliseconds limit{0};
    std::chrono::steady_clock::time_point since;
    // A pointer, not a copy: the text given to Step has to stay valid until the next Step or the
    // end of the watch.
    const char* step = "start";
    bool done = false;
};

StepWatch::StepWatch(std::chrono::milliseconds limit) : state_(new State) {
    state_->limit = limit;
    state_->since = std::chrono::steady_clock::now();
    thread_ = std::thread([s = state_] {
        std::unique_lock<std::mutex> lock(s->m);
        while (!s->done) {
            const auto due = s->since + s->limit;
            if (std::chrono::steady_clock::now() >= due) {
                std::fprintf(stderr, "step \"%s\" did not end within %lld ms\n", s->step,
                             static_cast<long long>(s->limit.count()));
                std::fflush(stderr);
                std::abort();
            }
            // Step does not notify; the thread wakes at the old time and works out the new one.
            // With a limit of 1000 ms and a Step at 900, it wakes at 1000, finds the step due at
            // 1900 and waits again.
            s->cv.wait_until(lock, due);
        }
    });
}

StepWatch::~StepWatch() {
    {
        std::lock_guard<std::mutex> lock(state_->m);
        // Set under the lock, so the thread cannot miss the notification between its check and its
        // wait. The join then has to finish before the state is deleted.
        state_->done = true;
    }
    state_->cv.notify_all();
    thread_.join();
    delete state_;
}

void StepWatch::Step(const char* name) {
    std::lock_guard<std::mutex> lock(state_->m);
    state_->step = name;
    state_->since = std::chrono::steady_clock::now();
}

int count_occurrences(const std::string& text, const std::string& needle) {
    // An empty needle would be found at the same place for ever. Matches do not overlap: "aa"
    // occurs once in "aaa".
    if (needle.empty()) return 0;
    int n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size()))
        ++n;
    return n;
}

// Narrows the calling thread to the first CPUs it may already use, fewer than count if it has
// fewer. Threads it starts afterwards inherit the mask; those already running keep theirs.
FewCpus::FewCpus(int count) {
    CPU_ZERO(&old_);
    if (sched_getaffinity(0, sizeof old_, &old_) != 0) return;
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int i = 0; i < CPU_SETSIZE && count_ < count; ++i)
        if (CPU_ISSET(i, &old_)) {
            CPU_SET(i, &few);
            ++count_;
        }
    restored_ = sched_setaffinity(0, sizeof few, &few) == 0;
    if (!restored_) count_ = 0;
}

FewCpus::~FewCpus() {
    if (restored_) sched_setaffinity(0, sizeof old_, &old_);
}

BusyNeighbour::BusyNeighbour()
    : thread_([this] {
          // volatile keeps the compiler from dropping the multiplications, whose result nothing
          // uses.
          volatile uint64_t x = 1;
          while (!stop_.load(std::memory_order_relaxed)) {
              for (int i = 0; i < 200000; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
              std::this_thread::sleep_for(std::chrono::microseconds(50));
          }
      }) {}

BusyNeighbour::~BusyNeighbour() {
    stop_.store(true);
    thread_.join();
}

// Reads until the output ends or something other than a number comes: "1.5 2 end 3" gives two
// values. The folder outlives pclose, so the script is there while Python runs.
std::vector<double> python_numbers(const std::string& program) {
    TempDir dir;
    const std::string path = dir.file("oracle.py");
    write_file(path, program);
    std::vector<double> out;
    FILE* p = popen(("/usr/bin/python3 " + path).c_str(), "r");
    if (!p) return out;
    double v;
    while (std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
    pclose(p);
    return out;
}

std::string python_output(const std::string& program, const std::string& argument) {
    TempDir dir;
    const std::string path = dir.file("script.py");
    write_file(path, program);
    std::string out;
    FILE* p = popen(("/usr/bin/python3 " + path + " '" + argument + "' 2>&1").c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::string source_file(const std::string& rel) {
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    return std::string(src && *src ? src : ORLAVEX_TEST_SOURCE_DIR) + "/" + rel;
}

std::string url_encoded(const std::string& s) {
    std::string out;
    char hex[4];
    // unsigned char matters: a negative value is no valid argument for isalnum and would print as
    // more than two hex digits. A space becomes %20, and marks such as "-" and "." are escaped
    // too.
    for (unsigned char ch : s) {
        if (std::isalnum(ch)) {
            out += static_cast<char>(ch);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            out += hex;
        }
    }
    return out;
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    EXPECT_EQ(pclose(p), 0) << command << "\n" << out;
    return out;
}

double keyed_value(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string k;
    double v;
    // Takes the first match: in "gain 1.5 peak 3" the key "peak" gives 3. A key without a number
    // after it leaves the stream failed, which ends the loop in the failure below.
    while (in >> k)
        if (k == key && in >> v) return v;
    ADD_FAILURE() << key << " missing in: " << text;
    return NAN;
}

std::vector<RdsGroupWords> rds_groups(const std::string& decoderOutput) {
    std::vector<RdsGroupWords> groups;
    std::istringstream in(decoderOutput);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("G ", 0) != 0) continue;
        std::istringstream words(line.substr(2));
        RdsGroupWords g;
        if (words >> std::hex >> g.a >> g.b >> g.c >> g.d) groups.push_back(g);
    }
    return groups;
}

bool PsReader::Add(const RdsGroupWords& g) {
    // The top five bits of block B are the group type and version; zero is group 0A, which carries
    // two characters of the station name in block D.
    if ((g.b >> 11) != 0) return false;
    const int segment = int(g.b & 3);
    // Counts the segments received in order. Segments 0, 1, 2, 3 take it to 4 and complete the
    // name; after 0, 1, 3 it falls to 0 and waits for a new segment 0, while a repeated 0 sets it
    // to 1. Until true is returned, ps may mix old and new characters.
    next_ = segment == next_ ? next_ + 1 : (segment == 0 ? 1 : 0);
    ps[size_t(2 * segment)] = char(g.d >> 8);
    ps[size_t(2 * segment + 1)] = char(g.d & 255);
    if (next_ < 4) return false;
    next_ = 0;
    return true;
}

ScopedNetNamespace::ScopedNetNamespace() {
    starts("netns", "a network namespace");
    // A network namespace is held per thread, so the calling thread's is kept here, and the object
    // has to be destroyed on that same thread.
    old_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (old_ < 0) {
        error_ = "cannot open the network namespace of the thread";
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        error_ = std::string("cannot make a network namespace: ") + std::strerror(errno);
        close(old_);
        // Tells the destructor that there is nothing to return to. When a command fails further
        // down, old_ stays open and the destructor still goes back.
        old_ = -1;
        return;
    }
    // A fresh namespace has its loopback down and no routes, so local connections and multicast
    // need these two commands.
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"ip", "link", "set", "lo", "up"},
                                                 std::vector<std::string>{"ip", "route", "add", "224.0.0.0/4", "dev", "lo"}}) {
        ChildProcess ip(argv);
        if (ip.Wait() != 0) {
            error_ = "ip " + argv[1] + " failed: " + ip.Output();
            return;
        }
    }
    ok_ = true;
}

ScopedNetNamespace::~ScopedNetNamespace() {
    if (old_ < 0) return;
    if (setns(old_, CLONE_NEWNET) != 0) ADD_FAILURE() << "cannot return to the old network namespace";
    close(old_);
}

std::string run_unprivileged(const std::vector<std::string>& paths, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string("cannot make a pipe: ") + std::strerror(errno);
    // Done in a child because the parent could not take root back after giving it up; the body's
    // changes to memory stay in the child, and its string returns through the pipe.
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return std::string("cannot fork: ") + std::strerror(errno);
    }
    if (pid == 0) {
        close(fds[0]);
        std::string answer;
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            for (const std::string& p : paths)
                if (answer.empty() && chown(p.c_str(), kNobody, kNobody) != 0)
                    answer = "cannot give " + p + " to nobody: " + std::strerror(errno);
            // The order matters: after setuid the process would no longer have the right to change
            // its groups.
            if (answer.empty() && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
                answer = std::string("cannot become nobody: ") + std::strerror(errno);
        }
        if (answer.empty()) answer = body();
        for (size_t done = 0; done < answer.size();) {
            const ssize_t n = write(fds[1], answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // Skips the exit handlers and static destructors copied from the parent, such as the one
        // that saves FFTW plans.
        _exit(0);
    }
    // While the parent held this write end open, read would never report the end of the answer.
    close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t n;
    // Read to the end before waiting: a child whose answer is larger than the pipe holds would
    // block in write while the parent blocked in waitpid.
    while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) answer.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The number added is the raw wait status, so a body that exits with 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        answer += "the unprivileged child ended with status " + std::to_string(status);
    return answer;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a file instead of a pipe, the child cannot block on output that nobody reads yet.
    const std::string out = dir_.file("output");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Terminate();
        Wait(std::chrono::milliseconds(5000));
    }
}

// Polls every 2 ms. Returns the exit code, or -1 for an end by signal, a wait error or the limit.
// After the limit pid_ stays set, so Wait can be called again.
int ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // Forgetting the reaped pid keeps Terminate from signalling an unrelated process given
            // the same number, and makes later calls return the stored status.
            pid_ = -1;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            return status_;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool pace_like_hardware() {
    if (!kRealTimePriorities) return false;
    sched_param p{};
    p.sched_priority = 13;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

void ChildProcess::Terminate() {
    if (pid_ > 0) kill(pid_, SIGTERM);
}

std::string ChildProcess::Output() const { return read_file(dir_.file("output")); }

// The zeroed address has port 0, which asks the kernel for a free one; getsockname then tells
// which. The socket already listens when it is returned, and the caller has to close it. On
// failure the result is -1 and port is left as it was.
int listen_on_free_port(uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace testsupport
