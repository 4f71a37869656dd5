// The CPU page acts, heard and seen from outside: the JACK edition on a private jackd (names of
// its own) plays noise through the Normal output on the plain defaults, once with "CPU threads=1"
// and once with "CPU threads=3" in its settings file. With three, three processing workers run
// (each with its job thread for the second channel: the threads the program names
// "ProcessingChain Thread", /proc/<pid>/task/<tid>/comm), and the output is the input after one
// constant latency, at the accuracy it has with one thread; core choices given
// through the web interface while the audio runs move every one of those threads to the chosen
// core (their Cpus_allowed_list) within the blocks that follow.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "jack_edition_run.h"
#include "params/param_ids.h"
#include "support/test_support.h"

namespace {

constexpr int kRate = 48000;

// The program's threads of one name: their Cpus_allowed_list, one entry per thread.
std::vector<std::string> threads_named(pid_t pid, const std::string& name) {
    std::vector<std::string> found;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + e->d_name;
        std::string comm = testsupport::read_file(task + "/comm");
        while (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm != name) continue;
        std::ifstream status(task + "/status");
        std::string line, cpus;
        while (std::getline(status, line))
            if (line.rfind("Cpus_allowed_list:", 0) == 0) cpus = line.substr(line.find_first_not_of(" \t", 18));
        found.push_back(cpus);
    }
    closedir(d);
    return found;
}

// The processing workers and their job threads keep the first 15 characters of their name.
constexpr char kProcessingThread[] = "ProcessingChain";

// A CPU the test process may run on other than its first one (the program starts with the same
// set): a choice of it visibly restricts the threads. -1 when the process has only one.
int second_allowed_cpu() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
    int seen = 0;
    for (int c = 0; c < 32; ++c)
        if (CPU_ISSET(c, &set) && ++seen == 2) return c;
    return -1;
}

class CpuPage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

TEST_F(CpuPage, ThreeThreadsProcessLikeOneAndEveryProcessingThreadFollowsACoreChoice) {
    const int frames = 3 * kRate;
    const auto programme = seeded_noise(2, frames, 184);
    const int core = second_allowed_cpu();
    std::unique_ptr<JackServer> server;
    int lags[2] = {-1, -1};
    double errors[2] = {0.0, 0.0};
    for (int workers : {1, 3}) {
        SCOPED_TRACE(std::to_string(workers) + " CPU threads");
        uint16_t port = 0;
        const int held = testsupport::listen_on_free_port(port);
        ASSERT_GE(held, 0);
        ::close(held);
        e2e::JackEditionRun run;
        run.name = "orlavex_jack_cpu";
        run.probeName = "probe_cpu";
        // The process's JACK library reaches only the first server it used: both runs share it.
        if (server) run.server = std::move(server);
        ASSERT_TRUE(run.Start(kRate, 256, frames,
                              std::string(e2e::kPlainSettings) + "[Orlavex Configuration]\nCPU threads=" +
                                  std::to_string(workers) + "\nEnable web interface=1\nPort=" + std::to_string(port) +
                                  "\n"));
        ASSERT_TRUE(run.WaitConnected());
        ASSERT_TRUE(run.ConnectProbe());
        JackProbe& probe = *run.probe;
        probe.Play(programme);
        // A second of audio in: every worker has had blocks (a 4096-frame block hop at 48 kHz).
        ASSERT_TRUE(testsupport::wait_until([&] { return probe.Recorded() >= kRate || !run.program.Alive(); }, 30000));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        const std::vector<std::string> threads = threads_named(run.program.Pid(), kProcessingThread);
        EXPECT_EQ(threads.size(), size_t(2 * workers)) << "a worker and its job thread per CPU thread";

        if (workers == 3 && core >= 0) {
            // The main and second core of each of the three threads, as the CPU page gives them.
            std::string request = "{";
            for (int i = 0; i < 3; ++i)
                for (int id : {PARAM_CPU_AFFINITY_NORM_1_E_NEW_0 + i, PARAM_CPU_AFFINITY_NORM_2_E_NEW_0 + i})
                    request += std::string(request.size() > 1 ? ", " : "") + "\"" + std::to_string(id) +
                               "\":{\"new_value\":\"" + std::to_string(core) + "\"}";
            request += "}";
            const std::string reply = e2e::ask_json(port, request);
            ASSERT_NE(reply.find("\"" + std::to_string(PARAM_CPU_AFFINITY_NORM_1_E_NEW_0) + "\""), std::string::npos)
                << reply;
            // Within the blocks that follow (a block takes 85 ms at 48 kHz).
            std::vector<std::string> moved;
            const bool all = testsupport::wait_until([&] {
                moved = threads_named(run.program.Pid(), kProcessingThread);
                if (moved.size() != size_t(2 * workers)) return false;
                for (const std::string& cpus : moved)
                    if (cpus != std::to_string(core)) return false;
                return true;
            }, 5000);
            std::string seen;
            for (const std::string& cpus : moved) seen += " [" + cpus + "]";
            EXPECT_TRUE(all) << "core " << core << "; the threads run on" << seen << "\n" << reply;
        }

        ASSERT_TRUE(testsupport::wait_until([&] { return probe.Recorded() >= frames || !run.program.Alive(); }, 30000));
        ASSERT_TRUE(run.program.Alive()) << run.program.Err();
        run.QuitAndCheck();
        // On the plain defaults the Normal output is the input after one latency; the bound is
        // the one the plain path keeps with one thread (-80 dB of error power per second).
        for (int c = 0; c < 2; ++c) {
            const e2e::SignalCheck check = e2e::check_signal(programme[size_t(c)], probe.Record(c), frames, kRate, kRate);
            if (check.silent && !e2e::audio_required()) GTEST_SKIP() << "the Normal output stayed silent";
            ASSERT_GE(check.lag, 0) << check.Describe();
            EXPECT_GE(check.compared, 2 * kRate) << check.Describe();
            EXPECT_LE(check.errorDb, -80.0) << check.Describe();
            EXPECT_LT(check.longestZeroRun, 16) << check.Describe();
            if (c == 0) {
                lags[workers == 3] = check.lag;
                errors[workers == 3] = check.errorDb;
            }
        }
        std::printf("%d CPU thread(s): latency %d frames, error %.1f dB\n", workers, lags[workers == 3], errors[workers == 3]);
        std::fflush(stdout);
        server = std::move(run.server);
    }
    // The same single-precision operations on the same samples, whichever thread runs them: the
    // two error powers estimate one rounding noise (over 48,000 samples a second they agree to a
    // few tenths of a dB), while a block lost, doubled or taken out of order costs about 0 dB.
    EXPECT_LE(errors[1], errors[0] + 3.0) << "three threads against one";
    if (core < 0) GTEST_SKIP() << "the process may run on one CPU only: no core choice can move its threads";
}

}  // namespace
