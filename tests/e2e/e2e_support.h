#pragma once
// The real orlavex executable as an operator starts it: under a file name of its choice (a
// hard link to the built executable, since the program takes its name from /proc/self/exe,
// which resolves symbolic links), with HOME and the working folder in a folder of the test.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// How long a quit may take before the run calls it hung: the teardown joins the remote-control
// server (up to 1 s), the stream announcement listener (up to 1.5 s) and the message thread (up
// to 0.25 s) before the engine goes, so a loaded machine can need about 3 s; the quitting thread
// runs at normal priority, and beside a dozen other programs' real-time threads one quit took
// over 5 s. The same watchdog as the other quit runs'.
constexpr int kQuitMs = 15000;

// A settings file that switches off every block the factory state switches on (a file is read
// over the factory state), gives the FM transmitter its plain encoders and low-pass back, and
// plays the low-latency output at full volume: the I/O path passes the input unchanged. Runs that check the I/O path sample for sample (the output must equal the
// input after one latency) start on it.
inline constexpr char kPlainSettings[] =
    "[Low latency output]\nEnabled=0\nVolume=1\n"
    "[Pre Compressor]\nEnabled=0\n"
    "[Multiband Compressor 3]\nEnabled=0\n"
    "[Bass Clipper]\nEnabled=0\n"
    "[Final Limiter]\nEnabled=0\nPre-amp=1\n"
    "[Common]\nHard limit output=0\n"
    "[FM Transmitter]\nEnabled=0\nStereo encoder enabled=0\nRDS encoder enabled=0\nFM lowpass frequency=16400\n"
    "[Direct soundcard access]\nEnabled=0\n";

// Lag (0 to maxLag frames) at which the record's energy envelope (10 ms steps) best follows the
// signal's, refined to the frame by the waveforms' cross-correlation around it: found from the
// envelopes so that processing that changes the waveform (filters, gain) still lines them up.
int envelope_lag(const std::vector<float>& signal, const std::vector<float>& record, int maxLag, int rate = 48000);

// The (section, line) pairs of a settings-file text's setting lines, in file order.
std::vector<std::pair<std::string, std::string>> settings_lines(const std::string& text);

// kPlainSettings with the lines of extra (a settings-file text) in place of its own lines of the
// same section and key, and extra's other lines added: a file for a run of the plain I/O path
// with a few blocks or outputs of the run's own.
std::string plain_settings(const std::string& extra = "");

// The built executable (ORLAVEX_BINARY_DIR/orlavex).
std::string orlavex_binary();

// Seconds of audio each signal test plays: ORLAVEX_E2E_SECONDS (2 to 240), 8 when unset or not
// a number.
int e2e_seconds();

// True when ORLAVEX_E2E_REQUIRE_AUDIO is set to a non-empty value other than 0: checks that
// wait for processed output then fail instead of being skipped when the output stays silent.
bool audio_required();

// Lines in which the program reports lost or late audio (or an output it could not open).
std::string overrun_lines(const std::string& text);

// The program's web interface on the loopback: a GET of path (its reply body, empty when none
// came within 10 s), and one "/json" request text on the fixed session (URL-encoded for it).
std::string http_get(int port, const std::string& path);
std::string ask_json(int port, const std::string& request);
// The quoted field of an item's entry in a "/json" reply ("" when missing).
std::string json_field(const std::string& reply, int id, const std::string& field);

// Makes folder/name a hard link to the built executable (a copy when a link cannot be made).
// Answers the path, empty on failure.
std::string install_executable(const std::string& folder, const std::string& name);

class OrlavexProcess {
public:
    OrlavexProcess() = default;
    ~OrlavexProcess();
    OrlavexProcess(const OrlavexProcess&) = delete;
    OrlavexProcess& operator=(const OrlavexProcess&) = delete;

    // The program's cache folder (XDG_CACHE_HOME); empty: the one its runs under test share
    // (testsupport::program_cache_folder), where the transform plans measured once are kept.
    std::string cacheFolder;
    // Starts exe with args, HOME and the working folder set to folder, DISPLAY unset, standard
    // output and error into folder/stdout.txt and folder/stderr.txt.
    bool Start(const std::string& exe, const std::string& folder, const std::vector<std::string>& args);
    pid_t Pid() const { return pid_; }
    bool Alive();
    // Sends a signal; true when it was delivered.
    bool Signal(int sig);
    // Waits up to ms for the process to end: its exit code, -2000 - signal when a signal ended it,
    // or -1000 when it still ran (then it is killed).
    int WaitExit(int ms);
    // Waits at most ms for the program to be up: its route's first report (a line "Input: ...")
    // is out, after the engine is built. A quit signal sent earlier has the rest of the start
    // counted into the quit's time. False when the program ended or the time ran out first.
    bool WaitStarted(int ms);
    // Resident memory (VmRSS, kB) and user plus system CPU seconds; -1 when unreadable.
    long RssKb() const;
    double CpuSeconds() const;
    std::string Out() const;
    std::string Err() const;

private:
    pid_t pid_ = -1;
    bool exited_ = false;  // reaped by Alive; status_ holds how it ended
    int status_ = 0;
    std::string folder_;
};

// The signals low-passed at cutoffHz by a linear-phase filter (Kaiser-windowed sinc, 511 taps,
// about 120 dB down from cutoffHz + 3 kHz at 192 kHz; centred, so not delayed), faded in over 1024
// frames.
std::vector<std::vector<float>> low_passed(const std::vector<std::vector<float>>& signals, int rate, double cutoffHz);

// Result of comparing a recording with the signal that was played.
struct SignalCheck {
    bool silent = true;         // the recording holds no non-zero sample
    int lag = -1;               // latency in frames (-1: not found)
    double errorDb = 0.0;       // worst one-second segment: error power over signal power (dB)
    int worstSegment = -1;
    int longestZeroRun = 0;     // longest run of exact zeros inside the compared part
    int compared = 0;           // frames compared
    int badSegments = 0;        // segments whose error is above -80 dB
    int firstBadSegment = -1;
    // Where the latency changed: segment and the new lag (the first few changes).
    std::vector<std::pair<int, int>> lagChanges;
    std::string Describe() const;
};

// Finds the lag (0 to maxLag) at which the record best matches the start of the signal, then
// compares signal and record at that lag over every whole second that was recorded.
SignalCheck check_signal(const std::vector<float>& signal, const std::vector<float>& record, int recorded, int rate,
                         int maxLag);

// A recording judged from its first sample: silence (nothing above the threshold) up to the
// first sample that is heard, and from there to the end the signal at one lag.
struct FirstSampleCheck {
    int firstHeard = -1;   // first frame above the threshold (-1: all silent)
    int lag = -1;          // latency in frames (-1: no match)
    double errorDb = 0.0;  // error power over signal power from firstHeard to the end (dB)
    double worstQuarterDb = 0.0;  // the same over the worst quarter second
    int worstQuarter = -1;        // its start (frames after firstHeard)
    int compared = 0;             // frames compared
    // Quarters (frames after firstHeard) from which the record matches the signal best at
    // another lag, with that lag (the first few).
    std::vector<std::pair<int, int>> lagChanges;
    std::string Describe() const;
};

// Finds the first heard frame of the record (|sample| above threshold), the lag (0 to maxLag)
// at which the record from there on best matches the signal, and the error over everything
// from the first heard frame to the end of the record (or of the signal) at that lag.
FirstSampleCheck check_from_first_sample(const std::vector<float>& signal, const std::vector<float>& record,
                                         int recorded, int maxLag, float threshold = 1e-6f);

// Longest run of exact zeros in x[from, to) outside [skipFrom, skipTo) (a run stops at the
// skipped part): a dropout or a lost buffer in a recorded output shows as one.
int longest_zero_run(const std::vector<float>& x, size_t from, size_t to, size_t skipFrom = 0, size_t skipTo = 0);

// The most latency the low-latency output may have (frames): the path's frame, two device periods
// and the chain's own latency (its overlap, three quarters of the frame at the default quality:
// each block's oldest hop is the one that is complete), plus one hop per worker beyond the first.
int low_latency_bound(int frame, int period, int workers);


}  // namespace e2e
