// The sound server goes away under the running program and comes back (killed and started
// again under the same name, as an update or an operator does it), or never comes back: the real
// executable must pick the audio up again by itself, keep its memory and threads, and still quit
// in order and keep its settings.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::wait_until;

constexpr int kRate = 48000;
constexpr int kLosses = 3;
constexpr int kRoundSeconds = 3;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int line_count(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

int thread_count(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return -1;
}

// What one round after a server's return measured.
struct Round {
    double backSeconds = -1.0;  // from the server's return to the first processed sample heard
    e2e::SignalCheck left, right;
};

// Plays kRoundSeconds of noise through the program and checks what comes back: the output
// carries the input (error at least 80 dB below it) after one constant latency. back is when
// the server returned.
Round play_round(JackProbe& probe, unsigned seed, Clock::time_point back, const e2e::OrlavexProcess& program) {
    Round r;
    const int frames = kRoundSeconds * kRate;
    const auto signal = seeded_noise(2, frames, seed);
    const double startAfter = seconds_since(back);
    probe.Play(signal);
    wait_until([&] { return probe.Recorded() >= frames; }, std::chrono::milliseconds(kRoundSeconds * 1000 + 15000));
    EXPECT_EQ(probe.Recorded(), frames) << "the server stalled";
    r.left = e2e::check_signal(signal[0], probe.Record(0), probe.Recorded(), kRate, kRate);
    r.right = e2e::check_signal(signal[1], probe.Record(1), probe.Recorded(), kRate, kRate);
    EXPECT_FALSE(r.left.silent) << "nothing came back\n" << program.Err();
    EXPECT_GE(r.left.lag, 0) << r.left.Describe();
    EXPECT_EQ(r.right.lag, r.left.lag) << "left: " << r.left.Describe() << "; right: " << r.right.Describe();
    for (const e2e::SignalCheck* c : {&r.left, &r.right}) {
        EXPECT_GE(c->compared, (kRoundSeconds - 1) * kRate) << c->Describe();
        EXPECT_LE(c->errorDb, -80.0) << c->Describe();
        EXPECT_LT(c->longestZeroRun, 16) << c->Describe();
        EXPECT_TRUE(c->lagChanges.empty()) << c->Describe();
    }
    if (r.left.lag >= 0) r.backSeconds = startAfter + static_cast<double>(r.left.lag) / kRate;
    return r;
}

// ---- the JACK edition ----

class JackServerLoss : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    e2e::JackEditionRun run;
};

ORLAVEX_LABELS("long");
TEST_F(JackServerLoss, AudioComesBackAfterEachOfThreeRestartsAndTheProgramStillQuitsInOrder) {
    ASSERT_TRUE(run.Start(kRate, 256, kRoundSeconds * kRate, e2e::kPlainSettings));
    ASSERT_TRUE(run.WaitConnected());
    const int linesBefore = line_count(run.program.Err());
    std::vector<double> backs;
    for (int loss = 0; loss < kLosses; ++loss) {
        // The probe is closed while its server lives; the program is not told anything.
        run.probe.reset();
        run.server->Kill(true);
        ASSERT_TRUE(run.server->Restart()) << "jackd did not come back";
        const auto back = Clock::now();
        run.probe = std::make_unique<JackProbe>("probe", 2, kRoundSeconds * kRate);
        ASSERT_TRUE(run.probe->Ok());
        ASSERT_TRUE(wait_until([&] { return run.Connected() || !run.program.Alive(); }, 10000ms))
            << "the program's ports did not come back after restart " << loss + 1 << "\n" << run.program.Err();
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        JackProbe& probe = *run.probe;
        ASSERT_TRUE(run.ConnectProbe());
        const Round r = play_round(probe, 500 + static_cast<unsigned>(loss), back, run.program);
        std::printf("restart %d: output carries the input %.2f s after the server's return, latency %d frames, "
                    "error %.1f dB\n",
                    loss + 1, r.backSeconds, r.left.lag, r.left.errorDb);
        EXPECT_GE(r.backSeconds, 0.0);
        EXPECT_LE(r.backSeconds, 2.0) << "restart " << loss + 1;
        backs.push_back(r.backSeconds);
    }
    const std::string err = run.program.Err();
    const int perLoss = (line_count(err) - linesBefore + kLosses - 1) / kLosses;
    std::printf("standard error: %d lines after the first connection, about %d per loss\n",
                line_count(err) - linesBefore, perLoss);
    EXPECT_LE(line_count(err) - linesBefore, 6 * kLosses) << err;
    run.QuitAndCheck();
}

// A peer in place of the server's socket that takes every connection and drops it at once: a
// server that never answers again, and a count of the program's attempts to reach it (one
// attempt may connect more than once; connections less than 200 ms apart count as one).
class DeadServerSocket {
public:
    explicit DeadServerSocket(const std::string& serverName) {
        path_ = "/dev/shm/jack_" + serverName + "_" + std::to_string(getuid()) + "_0";
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) {
            if (fd_ >= 0) close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 50) <= 0) continue;
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                const auto now = Clock::now();
                if (now - last_ > 200ms) attempts_.fetch_add(1);
                last_ = now;
                close(c);
            }
        });
    }
    ~DeadServerSocket() {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    bool Ok() const { return fd_ >= 0; }
    int Attempts() const { return attempts_.load(); }

private:
    std::string path_;
    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> attempts_{0};
    Clock::time_point last_{};
};

// How long the lost server is watched: ORLAVEX_E2E_LOSS_SECONDS (10 to 240), 12 when unset.
int loss_seconds() {
    const char* v = std::getenv("ORLAVEX_E2E_LOSS_SECONDS");
    const long s = v && *v ? std::strtol(v, nullptr, 10) : 12;
    return static_cast<int>(std::clamp(s, 10L, 240L));
}

ORLAVEX_LABELS("long");
TEST_F(JackServerLoss, AServerThatNeverComesBackIsRetriedOnceASecondWithoutGrowthAndTheProgramQuitsInOrder) {
    ASSERT_TRUE(run.Start(kRate, 256, 1024));
    ASSERT_TRUE(run.WaitConnected());
    run.probe.reset();
    const std::string name = run.server->Name();
    run.server->Kill(true);
    DeadServerSocket dead(name);
    ASSERT_TRUE(dead.Ok());
    const pid_t pid = run.program.Pid();
    // The first attempts settle what the retries need; from then on nothing may grow.
    ASSERT_TRUE(wait_until([&] { return dead.Attempts() >= 3 || !run.program.Alive(); }, 10000ms));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    const long rss0 = run.program.RssKb();
    // An attempt may run a short-lived thread of its own: the baseline is the most threads seen
    // over two attempts, so that only threads left behind, attempt after attempt, count as growth.
    int threads0 = thread_count(pid);
    for (const auto s0 = Clock::now(); seconds_since(s0) < 2.2;) {
        std::this_thread::sleep_for(50ms);
        threads0 = std::max(threads0, thread_count(pid));
    }
    const int attempts0 = dead.Attempts();
    const double cpu0 = run.program.CpuSeconds();
    const auto t0 = Clock::now();
    const int window = loss_seconds();
    long rssMax = rss0;
    int threadsMax = threads0;
    // Threads left behind raise the fewest the program runs; an attempt's own thread that happens
    // to overlap the next sample does not. The fewest over the window's last two attempts count.
    int threadsEnd = 1 << 30;
    while (seconds_since(t0) < window && run.program.Alive()) {
        std::this_thread::sleep_for(250ms);
        rssMax = std::max(rssMax, run.program.RssKb());
        const int threads = thread_count(pid);
        threadsMax = std::max(threadsMax, threads);
        if (seconds_since(t0) >= window - 2.2) threadsEnd = std::min(threadsEnd, threads);
    }
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    const double elapsed = seconds_since(t0);
    const int attempts = dead.Attempts() - attempts0;
    std::printf("server gone for %.1f s: %d attempts to reach it (%.2f per second), resident memory %ld kB then "
                "%ld kB at most, threads %d then %d at most (%d at the end), CPU %.2f s\n",
                elapsed, attempts, attempts / elapsed, rss0, rssMax, threads0, threadsMax, threadsEnd,
                run.program.CpuSeconds() - cpu0);
    // Once a second, within what a loaded machine stretches.
    EXPECT_GE(attempts, static_cast<int>(elapsed * 0.6)) << "the program stopped trying";
    EXPECT_LE(attempts, static_cast<int>(elapsed * 1.5) + 1) << "the program tries faster than once a second";
    EXPECT_LE(rssMax - rss0, 1024) << "resident memory grew while the server was away";
    EXPECT_LE(threadsEnd, threads0) << "threads were left behind by the attempts";
    EXPECT_LE(line_count(run.program.Err()), 120) << run.program.Err();

    const std::string settingsPath = run.dir.file(std::string(".") + e2e::kJackName + ".rc");
    std::remove(settingsPath.c_str());
    ASSERT_TRUE(run.program.Signal(SIGTERM));
    EXPECT_EQ(run.program.WaitExit(e2e::kQuitMs), 0) << run.program.Err();
    EXPECT_NE(testsupport::read_file(settingsPath).find("[Orlavex]"), std::string::npos);
}

// ---- the PortAudio edition over ALSA's "jack" PCM ----

// The PCM plays into the probe and captures from it, so the probe's noise goes through
// PortAudio, the program and back; the settings file chooses that PCM as the README shows.
constexpr char kProbeAsoundrc[] =
    "pcm.jack {\n"
    "    type jack\n"
    "    playback_ports { 0 probe:rec_1 1 probe:rec_2 }\n"
    "    capture_ports { 0 probe:src_1 1 probe:src_2 }\n"
    "}\n";

// The devices on the plain I/O path, which passes the noise unchanged.
const std::string kDeviceSettings = e2e::plain_settings(
    "[Soundcard - Input]\nDevice ID=jack (ALSA)\n[Soundcard - Normal output]\nDevice ID=jack (ALSA)\n");

bool has_peers(jack_client_t* c, const char* port) {
    jack_port_t* p = jack_port_by_name(c, port);
    const char** list = p ? jack_port_get_all_connections(c, p) : nullptr;
    if (!list) return false;
    jack_free(list);
    return true;
}

bool probe_wired(JackProbe& probe) {
    for (const char* p : {"probe:src_1", "probe:src_2", "probe:rec_1", "probe:rec_2"})
        if (!has_peers(probe.Client(), p)) return false;
    return true;
}

ORLAVEX_LABELS("long");
TEST(PortAudioServerLoss, AudioThroughTheAlsaJackPcmComesBackAfterEachOfThreeRestarts) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    testsupport::TempDir dir;
    testsupport::write_file(dir.file(".asoundrc"), kProbeAsoundrc);
    testsupport::write_file(dir.file(".orlavex.rc"), kDeviceSettings);
    JackServer server(256, kRate);
    ASSERT_TRUE(server.Running());
    auto probe = std::make_unique<JackProbe>("probe", 2, kRoundSeconds * kRate);
    ASSERT_TRUE(probe->Ok());
    const std::string exe = e2e::install_executable(dir.path(), "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    ASSERT_TRUE(wait_until([&] { return probe_wired(*probe) || !program.Alive(); }, 20000ms) && program.Alive())
        << "the program did not open the jack PCM\n" << program.Out() << program.Err();
    const int linesBefore = line_count(program.Err());
    for (int loss = 0; loss < kLosses; ++loss) {
        probe.reset();
        server.Kill(true);
        ASSERT_TRUE(server.Restart()) << "jackd did not come back";
        const auto back = Clock::now();
        probe = std::make_unique<JackProbe>("probe", 2, kRoundSeconds * kRate);
        ASSERT_TRUE(probe->Ok());
        // A lost sound card is noticed by its time-out (5 s without callbacks) and reopened at
        // the pace of the retries (at once, then 5 s later): at most about 12 s.
        ASSERT_TRUE(wait_until([&] { return probe_wired(*probe) || !program.Alive(); }, 20000ms) && program.Alive())
            << "the program did not reopen the jack PCM after restart " << loss + 1 << "\n" << program.Err();
        const double wired = seconds_since(back);
        // Both streams settle before the noise starts (the reopen takes the capture and the
        // playback stream in turn).
        std::this_thread::sleep_for(300ms);
        const Round r = play_round(*probe, 700 + static_cast<unsigned>(loss), back, program);
        std::printf("restart %d: the PCM was reopened %.2f s after the server's return; the output carries the input "
                    "%.2f s after it, latency %d frames, error %.1f dB\n",
                    loss + 1, wired, r.backSeconds, r.left.lag, r.left.errorDb);
        EXPECT_LE(wired, 12.0) << "restart " << loss + 1;
        EXPECT_LE(r.backSeconds - wired, 2.0) << "restart " << loss + 1;
    }
    const std::string err = program.Err();
    std::printf("standard error: %d lines after the first connection\n", line_count(err) - linesBefore);
    if (::testing::Test::HasFailure()) std::printf("standard error of the program:\n%s\n", err.c_str());
    EXPECT_LE(line_count(err) - linesBefore, 8 * kLosses) << err;

    ASSERT_TRUE(program.Signal(SIGTERM));
    const auto t0 = Clock::now();
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    std::printf("quit on SIGTERM took %.0f ms\n", seconds_since(t0) * 1000.0);
    const std::string settings = testsupport::read_file(dir.file(".orlavex.rc"));
    EXPECT_TRUE(testsupport::section_holds(settings, "[Soundcard - Input]", "Device ID=jack (ALSA)")) << settings;
    EXPECT_TRUE(wait_for_jack_server(2000)) << "jackd no longer accepts clients";
}

}  // namespace
