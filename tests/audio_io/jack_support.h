#pragma once
// A real JACK server for the tests (jackd with the dummy driver under a name of its own) and a
// probe client that plays a known signal into the graph and records what comes back.
#include <jack/jack.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// True when the jackd binary can be found.
bool jackd_available();
// Removes JACK's server registry when no server of ours runs (entries of killed servers, see the
// source).
void clear_stale_jack_registry();

// True when this test process has a /dev/shm of its own (see the source): its JACK servers and
// clients then meet no other process's, whatever their names. Decided before main.
bool private_jack_folder();

// A turn on the JACK servers of this build's tests, taken only where the process has no /dev/shm
// of its own (then servers and clients of two tests of one name would break each other): a lock
// in the build tree (ORLAVEX_BINARY_DIR/testrun), whose wait is printed. Otherwise it does nothing.
class JackTurn {
public:
    JackTurn();
    ~JackTurn();
    JackTurn(const JackTurn&) = delete;
    JackTurn& operator=(const JackTurn&) = delete;

private:
    int fd_ = -1;
};

// The ports connected to a port, sorted by name (empty when the port does not exist).
std::vector<std::string> port_connections(jack_client_t* c, const std::string& port);

class JackServer {
public:
    // Starts jackd with the given period and sample rate and waits until it accepts clients.
    // Sets JACK_DEFAULT_SERVER and JACK_NO_START_SERVER for the process. playbackPorts above 0
    // gives the graph that many playback ports (the dummy driver's default is 2). A name gives the
    // server that name instead of one of its own. A logFile gets what the server writes on its
    // standard output and error (otherwise thrown away). Unless synchronous, the server runs its
    // cycles on the driver's clock as a studio's does, and logs each client late for its cycle.
    // capturePorts above 0 gives the graph that many capture ports (the dummy driver's default is 2).
    explicit JackServer(int period = 256, int rate = 48000, int playbackPorts = 0, const std::string& name = {},
                        const std::string& logFile = {}, bool synchronous = true, int capturePorts = 0);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Running() const { return pid_ > 0 && ready_; }
    pid_t Pid() const { return pid_; }
    const std::string& Name() const { return name_; }
    // Stops the server (SIGKILL when hard, else SIGTERM) and reaps it.
    void Kill(bool hard = false);
    // Stops (SIGSTOP) or continues (SIGCONT) the server process.
    void Pause(bool stop);
    // Starts it again under the same name; true once it accepts clients.
    bool Restart();
    // Runs a command with this server as the default one; answers its output.
    std::string Run(const std::string& command) const;

private:
    bool Launch();
    std::string name_;
    int period_;
    int rate_;
    int playbackPorts_;
    int capturePorts_ = 0;
    std::string logFile_;
    bool synchronous_ = true;
    pid_t pid_ = -1;
    bool ready_ = false;
    JackTurn turn_;
};

// True once a client can connect to the default server (bounded wait).
bool wait_for_jack_server(int timeoutMs);

class JackProbe {
public:
    // Registers src_1..src_n (outputs) and rec_1..rec_n (inputs) and activates.
    JackProbe(const char* name, int channels, int recordFrames);
    ~JackProbe();
    bool Ok() const { return client_ != nullptr; }
    jack_client_t* Client() { return client_; }
    bool Connect(const std::string& from, const std::string& to);
    // Waits until a port of that name exists (bounded).
    bool WaitForPort(const std::string& port, int timeoutMs);
    // Plays the signal from the next period on and records from the same period on.
    void Play(const std::vector<std::vector<float>>& signal);
    // Frames recorded since Play.
    int Recorded() const { return recorded_.load(std::memory_order_acquire); }
    const std::vector<float>& Record(int channel) const { return record_[channel]; }
    // Periods processed so far.
    int Periods() const { return periods_.load(); }
    // Frames with any non-zero sample seen at the inputs since creation.
    int64_t NonZeroFrames() const { return nonZero_.load(); }
    // The server's clock against the system clock: at the start of each of the first cycles
    // (kCycleStamps of them), the server's frame count and the system clock (ns) as the probe's
    // callback began.
    struct CycleStamp {
        uint32_t frames;
        int64_t ns;
    };
    static constexpr int kCycleStamps = 1 << 16;
    std::vector<CycleStamp> CycleStamps() const;

private:
    static int ProcessThunk(jack_nframes_t frames, void* arg);
    void Process(jack_nframes_t frames);
    jack_client_t* client_ = nullptr;
    int channels_;
    std::vector<jack_port_t*> src_, rec_;
    std::vector<std::vector<float>> signal_;
    std::vector<std::vector<float>> record_;
    std::atomic<bool> playRequest_{false};
    std::atomic<bool> playing_{false};
    int64_t playPos_ = 0;
    std::atomic<int> recorded_{0};
    std::atomic<int> periods_{0};
    std::atomic<int64_t> nonZero_{0};
    std::vector<CycleStamp> stamps_ = std::vector<CycleStamp>(kCycleStamps);
    std::atomic<int> stamped_{0};
};

// Seeded noise, uniform in -0.5..0.5, one vector per channel (each channel its own seed).
std::vector<std::vector<float>> seeded_noise(int channels, int frames, unsigned seed);

// Lag at which the template (the first samples of signal) best matches the record, found by
// cross-correlation; -1 when the record is too short.
int find_lag(const std::vector<float>& record, int recorded, const std::vector<float>& signal);

// Plays signalFrames of seeded noise on both probe channels, records recordFrames, and checks
// that both channels came back sample-exact at one lag (found by cross-correlation), neither
// swapped nor broken. Answers the lag, -1 when none. diagnosis adds state to failure messages.
int round_trip(JackProbe& probe, unsigned seed, int signalFrames, int recordFrames,
               const std::function<std::string()>& diagnosis);
