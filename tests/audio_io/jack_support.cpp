#include "jack_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio_io/routes/instance_audio_route.h"
#include "platform/thread_registry.h"
#include "support/test_labels.h"

extern char** environ;

namespace {
std::atomic<int> g_serverCounter{0};
// Servers of this process that run now.
std::atomic<int> g_serversRunning{0};

// JACK keeps everything its servers and clients share in /dev/shm, one folder for the whole host:
// the servers' sockets, their shared memory, a registry of at most eight servers (a ninth start
// is refused with "Too many servers already active"), and each client's notification socket,
// which is named after the client and the user, not the server (two clients called "probe" or
// "orlavex_jack" on two servers break each other). So each test process that links this file
// makes, before main and before any thread, a mount namespace of its own with a fresh tmpfs on
// /dev/shm: its servers, its probes and the programs it starts meet no other test's, whatever
// their names, and tests of every checkout on the host run side by side. Root makes the
// namespace directly; another user in a user namespace that maps its own ids to themselves.
// Where neither is allowed the tests share the host's folder and take turns (JackTurn).
bool write_text(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

bool make_private_shm() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!write_text("/proc/self/setgroups", "deny") ||
            !write_text("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made here stay in this namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return mount("orlavex-test-shm", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

bool g_privateShm = false;
__attribute__((constructor(101))) void private_shm_at_start() { g_privateShm = make_private_shm(); }

void silent_error(const char*) {}

// True when this process may run threads under SCHED_FIFO (root, or a real-time limit).
bool realtime_allowed() {
    if (!kRealTimePriorities) return false;  // sanitizer builds run no real-time threads
    bool ok = false;
    std::thread probe([&] {
        sched_param p{};
        p.sched_priority = 1;
        ok = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    });
    probe.join();
    return ok;
}

// True when a process named jackd runs on this machine.
bool any_jackd_running() {
    DIR* proc = opendir("/proc");
    if (!proc) return true;
    bool found = false;
    while (dirent* e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream comm(std::string("/proc/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "jackd") {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

}  // namespace

bool private_jack_folder() { return g_privateShm; }

// JACK keeps a registry of at most eight servers in shared memory and takes an entry whose
// process id lives for a running server. Servers that the tests kill leave their entries, and
// once those ids are reused (the tests fork thousands of children) a new server is refused
// with "Too many servers already active". With no server running the registry is stale: it is
// removed, and JACK makes a new one. In a /dev/shm of the process's own, only its own servers
// count.
// The JACK library maps the registry once per process and keeps the mapping, so once this
// process has opened a client a removed registry would leave it on the old one, where no later
// server is listed: the registry is removed only before the first server of the process.
void clear_stale_jack_registry() {
    static bool cleared = false;
    if (cleared) return;
    cleared = true;
    if (g_privateShm ? g_serversRunning.load() == 0 : !any_jackd_running()) unlink("/dev/shm/jack-shm-registry");
}

JackTurn::JackTurn() {
    const char* build = std::getenv("ORLAVEX_BINARY_DIR");
    if (g_privateShm || !build) return;
    const std::string path = std::string(build) + "/testrun/jack-turn.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    std::fprintf(stderr, "waiting for the JACK tests' turn (%s): this process has no /dev/shm of its own\n",
                 path.c_str());
    const auto t0 = std::chrono::steady_clock::now();
    flock(fd_, LOCK_EX);
    std::fprintf(stderr, "waited %.1f s for the JACK tests' turn\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
}

JackTurn::~JackTurn() {
    if (fd_ >= 0) close(fd_);
}
bool jackd_available() { return access("/usr/bin/jackd", X_OK) == 0 || std::system("command -v jackd >/dev/null 2>&1") == 0; }

std::vector<std::string> port_connections(jack_client_t* c, const std::string& port) {
    std::vector<std::string> names;
    jack_port_t* p = jack_port_by_name(c, port.c_str());
    if (!p) return names;
    if (const char** list = jack_port_get_all_connections(c, p)) {
        for (int i = 0; list[i]; ++i) names.emplace_back(list[i]);
        jack_free(list);
    }
    std::sort(names.begin(), names.end());
    return names;
}

JackServer::JackServer(int period, int rate, int playbackPorts, const std::string& name, const std::string& logFile,
                       bool synchronous, int capturePorts)
    : period_(period), rate_(rate), playbackPorts_(playbackPorts), capturePorts_(capturePorts), logFile_(logFile),
      synchronous_(synchronous) {
    testsupport::starts("jack", "a JACK server");
    clear_stale_jack_registry();
    name_ = !name.empty() ? name : "orlt" + std::to_string(getpid()) + "_" + std::to_string(g_serverCounter.fetch_add(1));
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    jack_set_error_function(silent_error);
    jack_set_info_function(silent_error);
    ready_ = Launch();
}

JackServer::~JackServer() { Kill(); }

bool JackServer::Launch() {
    const std::string p = std::to_string(period_);
    // Synchronous mode: a period ends only when every client has finished it, so a client that is
    // late on a loaded machine delays the graph instead of leaving a gap in what the probe hears
    // (with a client time-out well above any stall of a loaded test machine).
    // Where the machine allows it the server runs real-time, as a studio's does: its clients'
    // process threads then keep their periods on a machine busy with other tests.
    static const bool realtime = realtime_allowed();
    std::vector<std::string> args = {"jackd", "-n", name_, realtime ? "-R" : "--no-realtime"};
    if (synchronous_) args.insert(args.end(), {"-S", "-t", "5000"});
    args.insert(args.end(), {"-d", "dummy", "-r", std::to_string(rate_), "-p", p});
    if (playbackPorts_ > 0) {
        args.push_back("-P");
        args.push_back(std::to_string(playbackPorts_));
    }
    if (capturePorts_ > 0) {
        args.push_back("-C");
        args.push_back(std::to_string(capturePorts_));
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const char* log = logFile_.empty() ? "/dev/null" : logFile_.c_str();
    posix_spawn_file_actions_addopen(&fa, 1, log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    const int r = posix_spawnp(&pid_, "jackd", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (r != 0) {
        pid_ = -1;
        return false;
    }
    g_serversRunning.fetch_add(1);
    return wait_for_jack_server(10000);
}

void JackServer::Kill(bool hard) {
    if (pid_ <= 0) return;
    kill(pid_, SIGCONT);
    kill(pid_, hard ? SIGKILL : SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            ready_ = false;
            g_serversRunning.fetch_sub(1);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    ready_ = false;
    g_serversRunning.fetch_sub(1);
}

void JackServer::Pause(bool stop) {
    if (pid_ > 0) kill(pid_, stop ? SIGSTOP : SIGCONT);
}

bool JackServer::Restart() {
    Kill();
    ready_ = Launch();
    return ready_;
}

std::string JackServer::Run(const std::string& command) const {
    std::string out;
    FILE* f = popen(("JACK_DEFAULT_SERVER=" + name_ + " " + command + " 2>/dev/null").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

bool wait_for_jack_server(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // A name of the process's own: a client's notification socket is named after the client.
        static const std::string name = "orlt_wait_" + std::to_string(getpid());
        jack_client_t* c = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (c) {
            jack_client_close(c);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

JackProbe::JackProbe(const char* name, int channels, int recordFrames) : channels_(channels) {
    record_.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(recordFrames), 0.0f));
    client_ = jack_client_open(name, JackNoStartServer, nullptr);
    if (!client_) return;
    for (int c = 0; c < channels; ++c) {
        src_.push_back(jack_port_register(client_, ("src_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsOutput, 0));
        rec_.push_back(jack_port_register(client_, ("rec_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput, 0));
    }
    jack_set_process_callback(client_, ProcessThunk, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

JackProbe::~JackProbe() {
    if (client_) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

bool JackProbe::Connect(const std::string& from, const std::string& to) {
    const int r = jack_connect(client_, from.c_str(), to.c_str());
    return r == 0 || r == EEXIST;
}

bool JackProbe::WaitForPort(const std::string& port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (jack_port_by_name(client_, port.c_str())) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void JackProbe::Play(const std::vector<std::vector<float>>& signal) {
    playing_.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // let a running period finish
    signal_ = signal;
    playPos_ = 0;
    recorded_.store(0);
    playRequest_.store(true, std::memory_order_release);
}

int JackProbe::ProcessThunk(jack_nframes_t frames, void* arg) {
    static_cast<JackProbe*>(arg)->Process(frames);
    return 0;
}

std::vector<JackProbe::CycleStamp> JackProbe::CycleStamps() const {
    const int n = stamped_.load(std::memory_order_acquire);
    return std::vector<CycleStamp>(stamps_.begin(), stamps_.begin() + n);
}

void JackProbe::Process(jack_nframes_t nframes) {
    const int frames = static_cast<int>(nframes);
    periods_.fetch_add(1);
    if (const int n = stamped_.load(std::memory_order_relaxed); n < kCycleStamps) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        stamps_[static_cast<size_t>(n)] = {jack_last_frame_time(client_), int64_t(now.tv_sec) * 1000000000 + now.tv_nsec};
        stamped_.store(n + 1, std::memory_order_release);
    }
    if (playRequest_.exchange(false, std::memory_order_acquire)) playing_.store(true);
    const bool playing = playing_.load();
    int rec = recorded_.load(std::memory_order_relaxed);
    bool anyNonZero = false;
    for (int c = 0; c < channels_; ++c) {
        auto* out = static_cast<float*>(jack_port_get_buffer(src_[static_cast<size_t>(c)], nframes));
        auto* in = static_cast<const float*>(jack_port_get_buffer(rec_[static_cast<size_t>(c)], nframes));
        for (int i = 0; i < frames; ++i) {
            const int64_t p = playPos_ + i;
            out[i] = (playing && c < static_cast<int>(signal_.size()) && p < static_cast<int64_t>(signal_[c].size()))
                         ? signal_[c][static_cast<size_t>(p)]
                         : 0.0f;
            if (in[i] != 0.0f) anyNonZero = true;
        }
        if (playing) {
            auto& r = record_[static_cast<size_t>(c)];
            for (int i = 0; i < frames && rec + i < static_cast<int>(r.size()); ++i) r[static_cast<size_t>(rec + i)] = in[i];
        }
    }
    if (anyNonZero) nonZero_.fetch_add(frames);
    if (playing) {
        playPos_ += frames;
        recorded_.store(std::min<int>(rec + frames, static_cast<int>(record_[0].size())), std::memory_order_release);
    }
}

std::vector<std::vector<float>> seeded_noise(int channels, int frames, unsigned seed) {
    std::vector<std::vector<float>> s(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) {
        std::mt19937 gen(seed + static_cast<unsigned>(c) * 7919u);
        std::uniform_real_distribution<float> d(-0.5f, 0.5f);
        s[static_cast<size_t>(c)].resize(static_cast<size_t>(frames));
        for (auto& v : s[static_cast<size_t>(c)]) v = d(gen);
    }
    return s;
}

int find_lag(const std::vector<float>& record, int recorded, const std::vector<float>& signal) {
    const int m = 1024;
    if (static_cast<int>(signal.size()) < m || recorded < m) return -1;
    double best = 0.0;
    int lag = -1;
    for (int l = 0; l + m <= recorded; ++l) {
        double acc = 0.0;
        for (int i = 0; i < m; ++i) acc += static_cast<double>(record[static_cast<size_t>(l + i)]) * signal[static_cast<size_t>(i)];
        if (acc > best) {
            best = acc;
            lag = l;
        }
    }
    return lag;
}

namespace {

// One attempt: the lag when both channels came back exact, else -1 with the reason in why.
int round_trip_once(JackProbe& probe, unsigned seed, int signalFrames, int recordFrames, std::string& why) {
    std::ostringstream o;
    const auto signal = seeded_noise(2, signalFrames, seed);
    probe.Play(signal);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000) +
                     std::chrono::milliseconds(recordFrames / 48);
    while (probe.Recorded() < recordFrames && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int n = probe.Recorded();
    const int lag = find_lag(probe.Record(0), n, signal[0]);
    if (n < recordFrames || lag < 0 || lag + signalFrames > n) {
        o << "recorded " << n << " of " << recordFrames << " frames, lag " << lag;
        why = o.str();
        return -1;
    }
    const int lag1 = find_lag(probe.Record(1), n, signal[1]);
    if (lag1 != lag) {
        o << "the right channel comes back at lag " << lag1 << ", the left at " << lag;
        why = o.str();
        return -1;
    }
    for (int c = 0; c < 2; ++c) {
        const auto& rec = probe.Record(c);
        const auto& sig = signal[static_cast<size_t>(c)];
        int mismatches = 0, first = -1;
        for (int i = 0; i < signalFrames; ++i) {
            if (rec[static_cast<size_t>(lag + i)] != sig[static_cast<size_t>(i)]) {
                if (first < 0) first = i;
                ++mismatches;
            }
        }
        if (mismatches > 0) {
            o << "channel " << c << ": " << mismatches << " frames differ, first at frame " << first << " of lag " << lag
              << ": got " << rec[static_cast<size_t>(lag + first)] << " for " << sig[static_cast<size_t>(first)];
            why = o.str();
            return -1;
        }
    }
    return lag;
}

}  // namespace

int round_trip(JackProbe& probe, unsigned seed, int signalFrames, int recordFrames,
               const std::function<std::string()>& diagnosis) {
    // A second attempt with another signal only when the first one broke: a systematic fault
    // (swap, offset, lost samples) breaks both, a stall of an overloaded test machine rarely does.
    std::string first, second;
    int lag = round_trip_once(probe, seed, signalFrames, recordFrames, first);
    if (lag >= 0) return lag;
    lag = round_trip_once(probe, seed + 1000, signalFrames, recordFrames, second);
    if (lag >= 0) {
        std::fprintf(stderr, "round trip: first attempt broke (%s), second exact\n", first.c_str());
        return lag;
    }
    ADD_FAILURE() << "first attempt: " << first << "; second attempt: " << second << diagnosis();
    return -1;
}

