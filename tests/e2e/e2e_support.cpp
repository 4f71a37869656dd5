/*
 * Runs the orlavex executable as a child process, queries it over its local web port, and measures
 * how closely recorded audio matches the signal played into it. The child's output goes to two
 * files in its folder, which are read back on demand; its process id and stored exit status are
 * the state the process methods share, and waiting for the exit gives up that id. The audio checks
 * first find the lag with the strongest correlation, then compare sample by sample at that lag and
 * look for places where it changes. Failures come back as values such as -1, -1000 or an empty
 * string, which callers must test.
 */
#include "e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/test_support.h"

namespace e2e {

// Flattens settings text into pairs of section and whole line, in file order and with duplicates
// kept: "[A]\nx=1\n" gives the one pair ("A", "x=1"). Lines without an equals sign are dropped,
// and lines before the first header get an empty section.
std::vector<std::pair<std::string, std::string>> settings_lines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // Without a final newline this steps one past the size, which ends the loop just the same.
        at = end + 1;
        // The size test comes first because front() and back() must not be called on an empty
        // line. The header test precedes the search for "=", so "[a=b]" opens a section and is not
        // taken as a setting.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = line.substr(1, line.size() - 2);
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            lines.emplace_back(section, line);
    }
    return lines;
}

// Finds the delay of the record in two passes: a coarse one over the loudness envelope in steps of
// 10 ms, then one frame by frame around that result. The rate must be at least 100 and the record
// at least one step long, or the divisions have nothing to divide by. Negative lags are not
// considered.
int envelope_lag(const std::vector<float>& signal, const std::vector<float>& record, int maxLag, int rate) {
    const int kStep = rate / 100;
    auto envelope = [&](const std::vector<float>& x) {
        std::vector<double> e(x.size() / kStep);
        for (size_t b = 0; b < e.size(); ++b) {
            double s = 0.0;
            for (int i = 0; i < kStep; ++i) s += std::fabs(x[b * kStep + i]);
            // The small addend keeps the logarithm finite for a step of pure silence.
            e[b] = std::log(s + 1e-9);
        }
        return e;
    };
    const std::vector<double> a = envelope(signal), b = envelope(record);
    int bestLag = 0;
    double best = -HUGE_VAL;
    // Stopping at half the record leaves at least half of its envelope to compare, and keeps the
    // unsigned b.size() - lag below from wrapping.
    const int steps = std::min<int>(maxLag / kStep, static_cast<int>(b.size()) / 2);
    for (int lag = 0; lag <= steps; ++lag) {
        const size_t n = std::min(a.size(), b.size() - lag);
        double ma = 0, mb = 0;
        for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i + lag];
        ma /= n, mb /= n;
        double sab = 0, saa = 0, sbb = 0;
        for (size_t i = 0; i < n; ++i) {
            const double x = a[i] - ma, y = b[i + lag] - mb;
            sab += x * y, saa += x * x, sbb += y * y;
        }
        // This is the correlation coefficient, so neither gain nor a constant offset of the
        // envelopes matters. The tiny addend turns the 0/0 of a flat envelope into 0.
        const double c = sab / std::sqrt(saa * sbb + 1e-30);
        if (c > best) best = c, bestLag = lag;
    }
    // Refine to the frame by the waveform's cross-correlation around the envelope's lag.
    const int coarse = bestLag * kStep;
    int fine = coarse;
    double bestDot = -HUGE_VAL;
    // The waveform is compared from the signal's second quarter, for one second at most: with 3 s
    // at 48 kHz, 36000 frames from frame 36000 on.
    const size_t from = signal.size() / 4, len = std::min<size_t>(size_t(rate), signal.size() / 4);
    // The envelope's answer is only good to one step, so one step to either side is tried: at 48
    // kHz, 480 frames each way, but not below 0.
    for (int lag = std::max(0, coarse - kStep); lag <= coarse + kStep; ++lag) {
        double dot = 0.0;
        for (size_t i = from; i < from + len && i + lag < record.size(); ++i) dot += signal[i] * record[i + lag];
        if (dot > bestDot) bestDot = dot, fine = lag;
    }
    return fine;
}

// Merges extra settings over the plain ones. A plain line is dropped when extra has the same key
// in the same section; the same key in another section leaves it alone. The extra lines go at the
// end, so a section may appear twice in the result, once with what is left of the plain lines and
// once with the extra ones.
std::string plain_settings(const std::string& extra) {
    const auto mine = settings_lines(kPlainSettings), theirs = settings_lines(extra);
    const auto key = [](const std::string& line) { return line.substr(0, line.find('=')); };
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& l : mine) {
        bool replaced = false;
        for (const auto& t : theirs) replaced = replaced || (t.first == l.first && key(t.second) == key(l.second));
        if (!replaced) lines.push_back(l);
    }
    lines.insert(lines.end(), theirs.begin(), theirs.end());
    // The starting value differs from any ordinary section name, the empty one included, so the
    // first line gets a header written before it.
    std::string text, section = "\x01";
    for (const auto& [s, line] : lines) {
        if (s != section) text += "[" + s + "]\n";
        section = s;
        text += line + "\n";
    }
    return text;
}

std::string orlavex_binary() {
    if (const char* dir = std::getenv("ORLAVEX_BINARY_DIR"); dir && *dir) return std::string(dir) + "/orlavex";
    // Without the variable: the test executable lives in <build>/tests.
    char exe[4096];
    // readlink does not terminate the string, which is why the path is built from the returned
    // length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("./tests/test_e2e");
    // The first cut removes the file name and the second its folder: "/b/tests/test_e2e" becomes
    // "/b/tests", then "/b". The fallback path above has two slashes so that both cuts find one.
    path.resize(path.rfind('/'));
    path.resize(path.rfind('/'));
    return path + "/orlavex";
}

// Length of a run in seconds: 8 when the variable is unset, empty, not a number or below 2, and
// 240 for anything larger than that.
int e2e_seconds() {
    const char* v = std::getenv("ORLAVEX_E2E_SECONDS");
    if (!v || !*v) return 8;
    char* end = nullptr;
    const long s = std::strtol(v, &end, 10);
    if (end == v || s < 2) return 8;
    // Within the tests' time limit of 300 seconds, with room for start, analysis and quit.
    return static_cast<int>(std::min(s, 240L));
}

// Anything but unset, empty or exactly "0" counts as yes, so "no" or "00" also requires audio.
bool audio_required() {
    const char* v = std::getenv("ORLAVEX_E2E_REQUIRE_AUDIO");
    return v && *v && std::strcmp(v, "0") != 0;
}

// The path lands between single quotes in a command line, so it must not contain one. The time
// limit makes curl give up after 10 seconds, so a program that hangs cannot hold up the test.
std::string http_get(int port, const std::string& path) {
    return testsupport::command_output("curl -s --max-time 10 'http://127.0.0.1:" + std::to_string(port) + path + "'");
}

std::string ask_json(int port, const std::string& request) {
    return http_get(port, "/json-1/" + testsupport::url_encoded(request));
}

// Picks a value out of the reply by plain text search, not by parsing, so it depends on the exact
// spacing of the reply: one space after each colon and a quoted value. An id or field that is not
// found gives an empty string.
std::string json_field(const std::string& reply, int id, const std::string& field) {
    const size_t at = reply.find("\"" + std::to_string(id) + "\": {");
    if (at == std::string::npos) return "";
    const size_t key = reply.find("\"" + field + "\": \"", at);
    if (key == std::string::npos) return "";
    // The 5 covers the three quotes, the colon and the space around the name in "field": " so that
    // start is the first character of the value.
    const size_t start = key + field.size() + 5;
    return reply.substr(start, reply.find('"', start) - start);
}

// Returns the lines that speak of lost or late audio, in any letter case, each with its newline;
// an empty result means none was found. The pattern is static so that it is compiled only once.
std::string overrun_lines(const std::string& text) {
    static const std::regex bad("overflow|underflow|overrun|xrun|timed out|Jack callback|too few", std::regex::icase);
    std::istringstream in(text);
    std::string line, found;
    while (std::getline(in, line))
        if (std::regex_search(line, bad)) found += line + "\n";
    return found;
}

// Filters each channel with a windowed-sinc low-pass of 511 taps under a Kaiser window. The kernel
// is symmetric and centred on the output frame, so the result has the input's length and is not
// delayed against it.
std::vector<std::vector<float>> low_passed(const std::vector<std::vector<float>>& signals, int rate, double cutoffHz) {
    constexpr int kTaps = 511;
    constexpr int kHalf = kTaps / 2;
    constexpr double kBeta = 12.0;
    const double pi = std::acos(-1.0);
    const double fc = cutoffHz / rate;  // cycles per sample
    std::vector<double> h(kTaps);
    double sum = 0.0;
    for (int i = 0; i < kTaps; ++i) {
        const int k = i - kHalf;
        // At the centre the formula would be 0/0; its limit there is 2 * fc.
        const double sinc = k == 0 ? 2.0 * fc : std::sin(2.0 * pi * fc * k) / (pi * k);
        const double r = static_cast<double>(k) / kHalf;
        // The max guards the square root against a tiny negative argument from rounding at the
        // window's ends, which would give NaN.
        const double w = std::cyl_bessel_i(0.0, kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / std::cyl_bessel_i(0.0, kBeta);
        h[static_cast<size_t>(i)] = sinc * w;
        sum += h[static_cast<size_t>(i)];
    }
    // Dividing by the sum gives a gain of exactly one at 0 Hz, up to rounding, whatever the window
    // took away.
    for (double& v : h) v /= sum;
    std::vector<std::vector<float>> out(signals.size());
    for (size_t c = 0; c < signals.size(); ++c) {
        const std::vector<float>& x = signals[c];
        const int n = static_cast<int>(x.size());
        out[c].resize(x.size());
        for (int i = 0; i < n; ++i) {
            double acc = 0.0;
            // Near both ends the kernel is cut off, which amounts to treating the frames outside
            // the signal as zero.
            const int lo = std::max(0, i - kHalf), hi = std::min(n - 1, i + kHalf);
            for (int j = lo; j <= hi; ++j) acc += h[static_cast<size_t>(j - i + kHalf)] * x[static_cast<size_t>(j)];
            out[c][static_cast<size_t>(i)] = static_cast<float>(acc);
        }
        // A smooth start (1024 frames), so that the onset adds next to nothing above the band.
        const int fade = std::min(n, 1024);
        for (int i = 0; i < fade; ++i)
            out[c][static_cast<size_t>(i)] *= static_cast<float>(0.5 - 0.5 * std::cos(pi * i / fade));
    }
    return out;
}

// Puts the executable into the folder under the given name, as a hard link where possible and as a
// copy where linking fails, for instance across file systems. Returns the new path, or an empty
// string on failure.
std::string install_executable(const std::string& folder, const std::string& name) {
    const std::string target = folder + "/" + name;
    const std::string source = orlavex_binary();
    // link() fails when the target exists, so an earlier one is removed first.
    unlink(target.c_str());
    if (link(source.c_str(), target.c_str()) == 0) return target;
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(target, std::ios::binary);
    if (!in || !out) return {};
    out << in.rdbuf();
    // Closing flushes the last buffer, so a write that fails only then, as on a full disk, still
    // shows in the check below. The copy also needs its execute permission set, which a new stream
    // file does not have.
    out.close();
    if (!out || chmod(target.c_str(), 0755) != 0) return {};
    return target;
}

// Kills a child that is still running and reaps it, so that a test that stops early leaves neither
// a running program nor a zombie. After WaitExit pid_ is -1 and nothing is done.
OrlavexProcess::~OrlavexProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

// Starts the program with folder as its working directory and HOME. Both paths should be absolute,
// because the child changes directory before it opens the output files and executes. True only
// means that the fork worked: a child that cannot set itself up exits with 126, and one that
// cannot execute with 127, which WaitExit reports.
bool OrlavexProcess::Start(const std::string& exe, const std::string& folder, const std::vector<std::string>& args) {
    folder_ = folder;
    std::vector<std::string> text{exe};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of text, which therefore must not change or go away
    // before execv.
    for (auto& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = folder + "/stdout.txt", err = folder + "/stderr.txt";
    // The folder is worked out before the fork, so the child only has to switch over and execute.
    const std::string cache = cacheFolder.empty() ? testsupport::program_cache_folder(orlavex_binary()) : cacheFolder;
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        unsetenv("DISPLAY");
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
        execv(exe.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and buffer
        // flushes the child inherited from the test process.
        _exit(127);
    }
    return pid_ > 0;
}

// Asks without waiting. The system hands out an exit status only once, so when this call collects
// it, it is kept for a later WaitExit. An error from waitpid counts as not alive.
bool OrlavexProcess::Alive() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = true;
        status_ = status;
    }
    return r == 0;
}

namespace {
// Maps a wait status to one number: the exit code from 0 to 255, or -2000 minus the signal, so
// death by SIGKILL (9) gives -2009. Neither can be confused with the -1000 of WaitExit.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -2000 - WTERMSIG(status); }
}  // namespace

// The test of pid_ matters after WaitExit has set it to -1: kill(-1, sig) would signal every
// process the user may reach.
bool OrlavexProcess::Signal(int sig) { return pid_ > 0 && kill(pid_, sig) == 0; }

// Waits up to ms milliseconds and returns the code from exit_code, or -1000 when there is no
// process or the time runs out, in which case the child is killed and reaped. Each path ends with
// pid_ at -1, so a second call returns -1000.
int OrlavexProcess::WaitExit(int ms) {
    if (pid_ <= 0) return -1000;
    // Alive has already reaped the child, so another waitpid could not deliver the status.
    if (exited_) {
        pid_ = -1;
        return exit_code(status_);
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return exit_code(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1000;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Resident memory in kB as the kernel reports it, or -1 when there is no running process or no
// such line, which is the case for a process that has ended but is not yet reaped.
long OrlavexProcess::RssKb() const {
    if (pid_ <= 0 || exited_) return -1;
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

double OrlavexProcess::CpuSeconds() const {
    if (pid_ <= 0 || exited_) return -1.0;
    const std::string stat = testsupport::read_file("/proc/" + std::to_string(pid_) + "/stat");
    // The fields after the command name (which may hold spaces) start behind its closing bracket.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    // The 2 skips the bracket and the space after it, so the next field read is the process state,
    // field 3 of the line.
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    // The counter uses the kernel's field numbers: 14 is user time and 15 system time, both in
    // clock ticks. With 100 ticks a second, 150 and 50 ticks make 2.0 seconds.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::strtoull(f.c_str(), nullptr, 10);
        if (i == 15) stime = std::strtoull(f.c_str(), nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits until standard output has a line that begins with "Input: ", and gives up early when the
// program ends. The output is read before Alive is asked, so a program that printed the line and
// then ended still counts as started.
bool OrlavexProcess::WaitStarted(int ms) {
    bool started = false;
    testsupport::wait_until([&] {
        const std::string out = Out();
        started = out.rfind("Input: ", 0) == 0 || out.find("\nInput: ") != std::string::npos;
        return started || !Alive();
    }, ms);
    return started;
}

// Reads the whole file anew at each call, and still works after the program has ended, since
// folder_ stays set.
std::string OrlavexProcess::Out() const { return testsupport::read_file(folder_ + "/stdout.txt"); }
std::string OrlavexProcess::Err() const { return testsupport::read_file(folder_ + "/stderr.txt"); }

std::string SignalCheck::Describe() const {
    std::ostringstream o;
    o << (silent ? "silent" : "not silent") << ", lag " << lag << ", " << compared << " frames compared, worst segment "
      << worstSegment << " at " << errorDb << " dB, longest zero run " << longestZeroRun;
    if (badSegments > 0) o << ", " << badSegments << " segments above -80 dB from segment " << firstBadSegment << " on";
    for (const auto& [segment, lag] : lagChanges) o << "; lag " << lag << " from segment " << segment;
    return o.str();
}

namespace {

// Lag (0 to maxLag) at which the record best matches the signal from frame start on.
int best_lag(const std::vector<float>& signal, const std::vector<float>& record, int recorded, int start, int minLag,
             int maxLag) {
    // The match is a plain dot product over up to 4096 frames, and the largest positive one wins.
    // The result is -1 when no lag gives a positive sum or no full window fits into the recorded
    // frames.
    const int m = std::min<int>(4096, static_cast<int>(signal.size()) - start);
    double best = 0.0;
    int lag = -1;
    for (int l = std::max(minLag, 0); l <= maxLag && start + l + m <= recorded; ++l) {
        double acc = 0.0;
        for (int i = 0; i < m; ++i)
            acc += static_cast<double>(record[static_cast<size_t>(start + l + i)]) * signal[static_cast<size_t>(start + i)];
        if (acc > best) {
            best = acc;
            lag = l;
        }
    }
    return lag;
}

}  // namespace

// Longest run of exact zeros in the half-open range from..to, with skipFrom..skipTo left out. The
// skipped part breaks a run: zeros at frames 5 to 24 with 10..20 skipped give 5, not 10.
int longest_zero_run(const std::vector<float>& x, size_t from, size_t to, size_t skipFrom, size_t skipTo) {
    int best = 0, run = 0;
    for (size_t i = from; i < to && i < x.size(); ++i) {
        if (i >= skipFrom && i < skipTo) {
            run = 0;
            continue;
        }
        run = x[i] == 0.0f ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

// Compares record and signal second by second at the lag found from the signal's start; errorDb is
// the worst second, not the average. With less than one whole second to compare, compared stays 0
// and errorDb -400, so callers must look at compared too.
SignalCheck check_signal(const std::vector<float>& signal, const std::vector<float>& record, int recorded, int rate,
                         int maxLag) {
    SignalCheck c;
    recorded = std::min<int>(recorded, static_cast<int>(record.size()));
    for (int i = 0; i < recorded && c.silent; ++i)
        if (record[static_cast<size_t>(i)] != 0.0f) c.silent = false;
    if (c.silent) return c;

    // The lag: the start of the signal against the record.
    c.lag = best_lag(signal, record, recorded, 0, 0, maxLag);
    if (c.lag < 0) return c;

    // Every whole second at that lag: a dropout, a jump or a drift of the latency shows up as a
    // segment whose error is not far below the signal.
    const int available = std::min<int>(recorded - c.lag, static_cast<int>(signal.size()));
    const int segments = available / rate;
    c.compared = segments * rate;
    c.errorDb = -400.0;
    // Declared outside the loop over the seconds, so a gap that crosses from one second into the
    // next is counted in one piece.
    int run = 0;
    for (int s = 0; s < segments; ++s) {
        double err = 0.0, pow = 0.0;
        for (int i = s * rate; i < (s + 1) * rate; ++i) {
            const double x = signal[static_cast<size_t>(i)];
            const double y = record[static_cast<size_t>(c.lag + i)];
            err += (y - x) * (y - x);
            pow += x * x;
            run = y == 0.0 ? run + 1 : 0;
            c.longestZeroRun = std::max(c.longestZeroRun, run);
        }
        // Error power against signal power: a ratio of 1e-8 is -80 dB. An exact match, whose
        // logarithm would be minus infinity, gets -400, and the lower bound on pow avoids dividing
        // by zero where the signal is silent.
        const double db = err > 0.0 ? 10.0 * std::log10(err / std::max(pow, 1e-30)) : -400.0;
        // The count goes up only when the level test holds, and its old value of 0 marks the first
        // bad segment.
        if (db > -80.0 && c.badSegments++ == 0) c.firstBadSegment = s;
        // The second condition takes the first segment even at -400 dB, which is not greater than
        // the starting value.
        if (db > c.errorDb || c.worstSegment < 0) {
            c.errorDb = db;
            c.worstSegment = s;
        }
    }
    // Follow the latency through the bad segments (near the last one found) to tell one step
    // from a drift.
    int current = c.lag;
    for (int seg = std::max(c.firstBadSegment, 0); c.firstBadSegment >= 0 && seg < segments && c.lagChanges.size() < 8;
         ++seg) {
        // At the segment's start and near its end: a step inside the last segment shows too.
        for (const int start : {seg * rate, (seg + 1) * rate - 4096}) {
            // The search is centred on the lag last found, not the first one, so a slow drift can
            // be followed beyond 4096 frames in total. At 48 kHz, segment 2 is probed from signal
            // frames 96000 and 139904.
            const int l = best_lag(signal, record, recorded, start, current - 4096, current + 4096);
            if (l >= 0 && l != current && c.lagChanges.size() < 8) {
                c.lagChanges.emplace_back(seg, l);
                current = l;
            }
        }
    }
    return c;
}

std::string FirstSampleCheck::Describe() const {
    std::ostringstream o;
    if (firstHeard < 0) return "silent throughout";
    o << "first heard at frame " << firstHeard << ", lag " << lag << ", " << compared << " frames compared at "
      << errorDb << " dB, worst quarter second at frame " << worstQuarter << " at " << worstQuarterDb << " dB";
    for (const auto& [at, lag] : lagChanges) o << "; lag " << lag << " from frame " << at;
    return o.str();
}

// Checks a record that may begin in the middle of the signal: the first frame louder than
// threshold is the anchor, and the lag is sought backwards from there. Returns early, with the
// rest left at its defaults, when nothing is heard or no lag correlates.
FirstSampleCheck check_from_first_sample(const std::vector<float>& signal, const std::vector<float>& record,
                                         int recorded, int maxLag, float threshold) {
    FirstSampleCheck c;
    recorded = std::min<int>(recorded, static_cast<int>(record.size()));
    for (int i = 0; i < recorded; ++i)
        if (std::fabs(record[static_cast<size_t>(i)]) > threshold) {
            c.firstHeard = i;
            break;
        }
    if (c.firstHeard < 0) return c;
    // The lag: the record from its first heard frame against the signal before it.
    const int first = c.firstHeard;
    const int m = std::min(4096, recorded - first);
    double best = 0.0;
    // A lag beyond first would need signal frames before frame 0. With the first heard frame at
    // 1000, a lag of 600 compares it with signal frame 400.
    for (int l = 0; l <= std::min(maxLag, first); ++l) {
        // Here the window would run past the signal's end; a larger lag moves it back, so the
        // search goes on instead of stopping.
        if (first - l + m > static_cast<int>(signal.size())) continue;
        double acc = 0.0;
        for (int i = 0; i < m; ++i)
            acc += static_cast<double>(record[static_cast<size_t>(first + i)]) * signal[static_cast<size_t>(first - l + i)];
        if (acc > best) {
            best = acc;
            c.lag = l;
        }
    }
    if (c.lag < 0) return c;
    // Everything from the first heard frame on, and its worst quarter second.
    const int end = std::min<int>(recorded, static_cast<int>(signal.size()) + c.lag);
    // A fixed number of frames, which is a quarter of a second at 48 kHz; at another rate the
    // pieces last longer or shorter.
    const int quarter = 12000;
    double err = 0.0, pow = 0.0, qErr = 0.0, qPow = 0.0;
    c.worstQuarterDb = -400.0;
    const auto db = [](double e, double p) { return e > 0.0 ? 10.0 * std::log10(e / std::max(p, 1e-30)) : -400.0; };
    for (int i = first; i < end; ++i) {
        const double x = signal[static_cast<size_t>(i - c.lag)];
        const double y = record[static_cast<size_t>(i)];
        err += (y - x) * (y - x);
        pow += x * x;
        qErr += (y - x) * (y - x);
        qPow += x * x;
        // The second condition closes a last piece shorter than a quarter, so its errors are
        // judged as well.
        if ((i - first + 1) % quarter == 0 || i + 1 == end) {
            const double q = db(qErr, qPow);
            if (q > c.worstQuarterDb || c.worstQuarter < 0) {
                c.worstQuarterDb = q;
                // Integer division rounds down to the start of the piece, counted from the first
                // heard frame: an offset of 23999 gives 12000.
                c.worstQuarter = (i - first) / quarter * quarter;
            }
            qErr = qPow = 0.0;
        }
    }
    c.compared = std::max(end - first, 0);
    c.errorDb = db(err, pow);
    // Where the record plays at another lag, quarter by quarter: one step tells a restart, one
    // after another a drift, none (with a bad quarter) a dropout.
    int current = c.lag;
    for (int q = first; q + quarter <= end && c.lagChanges.size() < 8; q += quarter) {
        // best_lag wants a position in the signal, so the record position q is moved back by the
        // current lag. With q at 1000 and lag 600 it starts at signal frame 400 and tries lags
        // from 0 to 2648.
        const int l = best_lag(signal, record, recorded, std::max(q - current, 0), current - 2048, current + 2048);
        if (l >= 0 && l != current) {
            c.lagChanges.emplace_back(q - first, l);
            current = l;
        }
    }
    return c;
}

// Latency bound in frames: one frame, two periods, the three-quarter overlap, and one hop for each
// worker beyond the first. A frame of 4096, a period of 256 and 3 workers give 4096 + 512 + 3072 +
// 2 * 1024 = 9728.
int low_latency_bound(int frame, int period, int workers) {
    const int overlap = frame / 4 * 3;
    return frame + 2 * period + overlap + (workers - 1) * (frame - overlap);
}

}  // namespace e2e
