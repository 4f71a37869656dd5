#pragma once
// Helpers shared by the test executables.
#include "support/free_port.h"
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_labels.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the working folder for the lifetime of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string old_;
};

std::string read_file(const std::string& path);
// Whether the settings text holds the line ("Key=value", without its line end) in the section
// ("[Name]", first occurrence), anywhere before the next section.
inline bool section_holds(const std::string& text, const std::string& section, const std::string& line) {
    const size_t at = text.find(section + "\n");
    if (at == std::string::npos) return false;
    const size_t end = text.find("\n[", at + 1);
    const size_t found = text.find("\n" + line + "\n", at);
    return found != std::string::npos && (end == std::string::npos || found < end);
}
void write_file(const std::string& path, const std::string& text);

// Runs a Python program (an oracle of a test) from a folder of its own and gives the numbers it
// prints, in order; empty when it could not run. Tests of several processes may run at once.
std::vector<double> python_numbers(const std::string& program);
// What /usr/bin/python3 prints (standard output and error) running program with one argument.
std::string python_output(const std::string& program, const std::string& argument);

// The cache folder (XDG_CACHE_HOME) of the program's runs under test, beside the program in the
// build tree (<its folder>/testrun/cache): the transform plans that one run measures for this
// machine serve the runs after it, as they serve an operator's later starts.
std::string program_cache_folder(const std::string& program);

// A file of the source tree: ORLAVEX_SOURCE_DIR/rel, or rel in the tree the tests were built from.
std::string source_file(const std::string& rel);
// What a command printed (standard output and error); a command that fails is a test failure.
std::string command_output(const std::string& command);
// s with every character but letters and digits written as %XX, for a URL.
std::string url_encoded(const std::string& s);
// The number after the word key in text (a script oracle's "KEY value" lines); NAN, and a test
// failure, when there is none.
double keyed_value(const std::string& text, const std::string& key);

// One group as the tests' RDS decoder (tests/fmrds/rds_decode.py) prints it, "G a b c d ...":
// its four information words.
struct RdsGroupWords {
    unsigned a = 0, b = 0, c = 0, d = 0;
};
// The groups of the decoder's output, in order.
std::vector<RdsGroupWords> rds_groups(const std::string& decoderOutput);
// Reads the programme service name from the groups as a receiver does: a name counts when its
// four segments came in a row (groups of type 0A and 0B; Add passes over the others).
struct PsReader {
    std::string ps = std::string(8, '?');
    // True when this group completes a whole read (the name is then ps).
    bool Add(const RdsGroupWords& g);

private:
    int next_ = 0;
};

// Ends the test program with the name of the step it is in when one step runs past its limit: a
// call into an outside library that never returns then fails at once and says where, rather than
// at the test runner's time-out with nothing said.
class StepWatch {
public:
    explicit StepWatch(std::chrono::milliseconds limit);
    ~StepWatch();
    StepWatch(const StepWatch&) = delete;
    StepWatch& operator=(const StepWatch&) = delete;
    // The next step; its limit starts now.
    void Step(const char* name);

private:
    struct State;
    State* state_;
    std::thread thread_;
};

// Number of non-overlapping occurrences of needle in text.
int count_occurrences(const std::string& text, const std::string& needle);

// Polls pred every few milliseconds until it holds or the limit has passed (a watchdog for
// threads and servers, not a timing check); true when it held.
template <class F>
bool wait_until(F pred, std::chrono::milliseconds limit = std::chrono::milliseconds(20000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}
template <class F>
bool wait_until(F pred, int ms) {
    return wait_until(pred, std::chrono::milliseconds(ms));
}

// Restricts the calling thread, and so every thread it starts while the object lives, to at
// most `count` of the CPUs it may use (the lowest ones); the old set comes back at the end.
// A small machine or a busy station seen from the test's side.
class FewCpus {
public:
    explicit FewCpus(int count);
    ~FewCpus();
    FewCpus(const FewCpus&) = delete;
    FewCpus& operator=(const FewCpus&) = delete;
    int count() const { return count_; }

private:
    cpu_set_t old_;
    bool restored_ = false;
    int count_ = 0;
};

// A neighbour thread at normal priority that keeps a CPU busy with arithmetic until destroyed
// (other work on the station's machine). It sleeps a little now and then, so that it never
// holds a CPU that the test's own threads of the same priority need for long.
class BusyNeighbour {
public:
    BusyNeighbour();
    ~BusyNeighbour();
    BusyNeighbour(const BusyNeighbour&) = delete;
    BusyNeighbour& operator=(const BusyNeighbour&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};


// A TCP socket listening on a free port of every address (a port another program holds); -1
// when none could be made. port receives the number.
int listen_on_free_port(uint16_t& port);

// Moves the calling thread, and every thread and program it starts while the object lives, into
// a network namespace of its own: the loopback interface up and the multicast range 224.0.0.0/4
// routed through it, nothing else, so nothing sent there leaves it. The old namespace comes back
// at the end. Needs the right to make namespaces (root): ok() tells, error() says why not.
class ScopedNetNamespace {
public:
    ScopedNetNamespace();
    ~ScopedNetNamespace();
    ScopedNetNamespace(const ScopedNetNamespace&) = delete;
    ScopedNetNamespace& operator=(const ScopedNetNamespace&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    int old_ = -1;
    bool ok_ = false;
    std::string error_;
};

// Runs body in a child process as a user without the rights to pass over file permissions, and
// answers what body answered (by convention empty when its checks held, else what failed) or how
// the child ended. As root the child first gives the paths (files and folders the test made) to
// the unprivileged user "nobody" (65534) and becomes that user; anyone else runs body as
// themselves, who cannot pass over permissions either. The test keeps its own rights.
std::string run_unprivileged(const std::vector<std::string>& paths, const std::function<std::string()>& body);

// Raises the calling thread to SCHED_FIFO 13, the priority the program gives its sound callbacks,
// where this process may (root or a real-time limit; never in the checked builds, which run no
// real-time threads); answers whether it did. For a test's thread that stands in for a sound card,
// a GPS receiver or a network peer: their pace is the hardware's, which a compile or a neighbouring
// test on the same cores cannot hold back, so a run judges the program and not the machine's load.
bool pace_like_hardware();

// A program running beside the test (argument vector, no shell), its output kept in a file.
// The destructor ends it (SIGTERM) when it still runs.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool started() const { return pid_ > 0; }
    // Waits for the end (at most limit); the exit status, -1 when it did not end or was killed.
    int Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(20000));
    void Terminate();
    // What it wrote to its standard output and error so far.
    std::string Output() const;

private:
    int pid_ = -1;
    int status_ = -1;
    TempDir dir_;
};

}  // namespace testsupport
