// A newcomer's first run on a machine without a sound card: what the program says in its first
// ten seconds (a few lines of its own, one naming the missing input, nothing in a library's own
// formatting), that it takes up a JACK server started later and says so, and the README's
// try-it commands, run as written against the dummy driver.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::wait_until;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Lines as the sound libraries format them themselves (ALSA's "ALSA lib file:line:(function)",
// the JACK client library's and a JACK server's own texts, PortAudio's failed expressions).
std::string library_lines(const std::vector<std::string>& lines) {
    static const std::regex own(
        "^ALSA lib |^Cannot connect to server|^Cannot read socket|^jack server is not running|JackShm|"
        "^Jack[A-Z][A-Za-z]+::|^jackdmp|^JACK server starting|^control open|^creating alsa driver|^Failed to open "
        "server|^Expression '.*' failed|^PulseAudio: ");
    std::string found;
    for (const std::string& l : lines)
        if (std::regex_search(l, own)) found += l + "\n";
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// The environment of a machine without a JACK server: a server name nobody uses, and nothing
// that keeps the client library from starting one of its own.
std::string no_server_name() {
    const std::string name = "orlt_first_" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    unsetenv("JACK_NO_START_SERVER");
    return name;
}

struct Edition {
    const char* exe;
    const char* input;  // the line naming the missing input starts with this
};
void PrintTo(const Edition& e, std::ostream* os) { *os << e.exe; }

class FirstRunWithoutSoundCard : public ::testing::TestWithParam<Edition> {};

TEST_P(FirstRunWithoutSoundCard, TenSecondsSayAFewLinesOfItsOwnAndNameTheMissingInput) {
    const Edition& edition = GetParam();
    testsupport::TempDir dir;
    no_server_name();
    const std::string exe = e2e::install_executable(dir.path(), edition.exe);
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    // The newcomer's first ten seconds.
    EXPECT_FALSE(wait_until([&] { return !program.Alive(); }, 10000ms)) << program.Out() << program.Err();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    const std::vector<std::string> lines = lines_of(program.Out() + program.Err());
    std::printf("%s without sound card and JACK server, first 10 s (%zu lines):\n%s", edition.exe, lines.size(),
                joined(lines).c_str());
    EXPECT_LE(lines.size(), 10u) << joined(lines);
    EXPECT_EQ(library_lines(lines), "") << "lines in a library's own formatting";
    int missingInput = 0;
    for (const std::string& l : lines)
        if (l.rfind(edition.input, 0) == 0 && l.find("retrying") != std::string::npos) ++missingInput;
    EXPECT_EQ(missingInput, 1) << joined(lines);
    // One line says what to do next: the try-it section, the settings file, how to quit.
    int nextStep = 0;
    for (const std::string& l : lines)
        if (l.rfind("Next step: ", 0) == 0 && l.find("Try it without a sound card") != std::string::npos &&
            l.find(edition.exe[7] == '_' ? ".orlavex_jack.rc" : ".orlavex.rc") != std::string::npos &&
            l.find("Ctrl-C") != std::string::npos)
            ++nextStep;
    EXPECT_EQ(nextStep, 1) << joined(lines);
}

INSTANTIATE_TEST_SUITE_P(Editions, FirstRunWithoutSoundCard,
                         ::testing::Values(Edition{"orlavex", "Input: Sound card not detected"},
                                           Edition{"orlavex_jack", "Input: Jack - Unable to connect to Jack"}),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                             return std::string(info.param.exe[7] == '_' ? "JackEdition" : "PortAudioEdition");
                         });

TEST(FirstRunWithoutSoundCard, AJackServerStartedLaterIsTakenUpWithinASecondOrSoAndSaidSoOnce) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    testsupport::TempDir dir;
    const std::string name = no_server_name();
    const std::string exe = e2e::install_executable(dir.path(), "orlavex_jack");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    const auto missing = [&] { return program.Out().find("Input: Jack - Unable to connect") != std::string::npos; };
    ASSERT_TRUE(wait_until([&] { return missing() || !program.Alive(); }, 10000ms) && missing())
        << program.Out() << program.Err();
    // The operator starts the server a while later.
    EXPECT_FALSE(wait_until([&] { return !program.Alive(); }, 5000ms)) << program.Err();
    JackServer server(256, 48000, 0, name);
    ASSERT_TRUE(server.Running());
    const auto started = Clock::now();
    JackProbe probe("probe", 2, 1024);
    ASSERT_TRUE(probe.Ok());
    const auto connected = [&] {
        return port_connections(probe.Client(), "orlavex_jack:in_1") == std::vector<std::string>{"system:capture_1"};
    };
    ASSERT_TRUE(wait_until([&] { return connected() || !program.Alive(); }, 10000ms) && connected())
        << program.Out() << program.Err();
    const double connectSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    const auto said = [&] { return program.Out().find("\nInput: Jack\n") != std::string::npos; };
    ASSERT_TRUE(wait_until([&] { return said() || !program.Alive(); }, 5000ms) && said()) << program.Out();
    const double saidSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("JACK server started after 5 s: ports connected %.2f s later, said so %.2f s later\n", connectSeconds,
                saidSeconds);
    // Looked for once a second; the line comes once the route has served for a second.
    EXPECT_LE(connectSeconds, 2.0);
    EXPECT_LE(saidSeconds, 3.5);
    EXPECT_EQ(testsupport::count_occurrences(program.Out(), "\nInput: Jack\n"), 1) << program.Out();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
    EXPECT_EQ(library_lines(lines_of(program.Out() + program.Err())), "");
}

// ---- the README's try-it commands ----

// The command lines of the README section "Try it without a sound card" (its indented block).
std::vector<std::string> try_it_commands() {
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    const std::string readme = testsupport::read_file(std::string(src ? src : ".") + "/README.md");
    std::vector<std::string> commands;
    const size_t at = readme.find("## Try it without a sound card");
    if (at == std::string::npos) return commands;
    std::istringstream in(readme.substr(at));
    std::string line;
    bool inBlock = false;
    while (std::getline(in, line)) {
        if (line.rfind("    ", 0) == 0) {
            commands.push_back(line.substr(4));
            inBlock = true;
        } else if (inBlock && !line.empty()) {
            break;
        }
    }
    return commands;
}

// Ends the processes still working in the folder. The README's commands are typed into an
// interactive shell, where "kill %2" reaches the whole job; the test's shell has no job control,
// so it ends only the subshell of "ln ... && build/orlavex_jack", and the program lives on.
void end_processes_working_in(const std::string& folder) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    std::vector<pid_t> found;
    while (dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        char cwd[4096];
        const ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/cwd").c_str(), cwd, sizeof cwd - 1);
        if (n <= 0) continue;
        cwd[n] = '\0';
        if (std::string(cwd) == folder) found.push_back(pid);
    }
    closedir(proc);
    for (pid_t pid : found) kill(pid, SIGTERM);
    for (pid_t pid : found) {
        for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(pid, SIGKILL);
    }
}

TEST(ReadmeTryIt, TheFiveCommandsRecordTheProcessedFileAndItIsNotSilent) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    if (std::system("command -v sox >/dev/null 2>&1 && command -v jack_rec >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox or jack_rec is not installed (scripts/deps.sh installs them)";
    const std::vector<std::string> commands = try_it_commands();
    ASSERT_EQ(commands.size(), 5u) << "the README's try-it block";
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    // The repository as the README assumes it: build/orlavex and scripts/try-it.asoundrc, here in
    // a folder of the test, with a stereo file to play.
    testsupport::TempDir dir;
    ASSERT_EQ(mkdir(dir.file("build").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("scripts").c_str(), 0755), 0);
    ASSERT_FALSE(e2e::install_executable(dir.file("build"), "orlavex").empty());
    testsupport::write_file(dir.file("scripts/try-it.asoundrc"),
                            testsupport::read_file(std::string(src) + "/scripts/try-it.asoundrc"));
    ASSERT_EQ(std::system(("cd " + dir.path() + " && sox -q -n -c 2 -r 48000 music.wav synth 12 pinknoise vol 0.3")
                              .c_str()),
              0);
    // The README's commands name the program and the recorder as written (clients "orlavex_jack"
    // and "jack_rec"): the process's /dev/shm of its own keeps them apart from other tests' (or,
    // without one, this takes the build's turn on the JACK servers). The server is started by the
    // README's command.
    const JackTurn turn;
    clear_stale_jack_registry();
    const std::string name = "orlt_tryit_" + std::to_string(getpid());
    // The commands in one shell, as typed; before the third, the wait a reader does for the
    // program's "Input: Jack" line.
    std::string script = "set -u\ncd " + dir.path() + "\nexport HOME=" + dir.path() + " JACK_DEFAULT_SERVER=" + name +
                         "\nunset DISPLAY JACK_NO_START_SERVER\n";
    for (size_t i = 0; i < commands.size(); ++i) {
        if (i == 2)
            script += "for i in $(seq 1 300); do grep -q '^Input: Jack$' session.log && break; sleep 0.1; done\n";
        script += commands[i] + "\n";
    }
    script += "wait\n";
    testsupport::write_file(dir.file("try-it.sh"), script);
    const auto t0 = Clock::now();
    // Bounded: timeout ends the whole process group of the session if anything hangs.
    const int rc = std::system(
        ("timeout -k 5 90 bash " + dir.file("try-it.sh") + " > " + dir.file("session.log") + " 2>&1").c_str());
    const double took = std::chrono::duration<double>(Clock::now() - t0).count();
    end_processes_working_in(dir.path());
    const std::string log = testsupport::read_file(dir.file("session.log"));
    std::printf("try-it commands took %.1f s; what they printed:\n%s", took, log.c_str());
    EXPECT_EQ(rc, 0) << log;
    // What was recorded: 10 seconds at 48 kHz, not silent.
    FILE* f = popen(("sox " + dir.file("processed.wav") + " -n stat 2>&1").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string stat;
    char buf[512];
    while (fgets(buf, sizeof buf, f)) stat += buf;
    pclose(f);
    std::printf("%s", stat.c_str());
    const auto field = [&](const char* key) {
        const size_t at = stat.find(key);
        return at == std::string::npos ? -1.0 : std::atof(stat.c_str() + stat.find(':', at) + 1);
    };
    EXPECT_NEAR(field("Length (seconds)"), 10.0, 0.1) << stat;
    EXPECT_GT(field("RMS     amplitude"), 0.01) << "the recorded file is silent\n" << stat << log;
    EXPECT_NE(log.find("Input: Jack\n"), std::string::npos) << log;
}

}  // namespace
