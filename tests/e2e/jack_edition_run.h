#pragma once
// One run of the JACK edition as an operator starts it: a private jackd with the dummy driver,
// the real executable under the name "orlavex_jack" in a temporary HOME, and a probe client that
// plays into the program's inputs and records its outputs.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "support/test_support.h"

namespace e2e {

inline constexpr char kJackName[] = "orlavex_jack";

// Names of the graph's ports that match pattern (and flags).
std::vector<std::string> port_list(jack_client_t* c, const char* pattern, unsigned long flags = 0);

// Waits (20 s at most, while the program runs) until the program's port `own` is connected to
// `to` alone, the sign that its route is up, then makes each link (source, destination).
::testing::AssertionResult link_when_connected(JackProbe& probe, OrlavexProcess& program, const std::string& own,
                                               const std::string& to,
                                               const std::vector<std::pair<std::string, std::string>>& links);

// What a run watched while the probe recorded: resident memory (kB) and CPU seconds at the end
// of the warm-up, the most memory afterwards, and the frames recorded at the end of the warm-up.
struct RunWatch {
    long rssWarm = -1, rssMax = -1;
    double cpuWarm = -1.0;
    int warmRecorded = 0;
};

class JackEditionRun {
public:
    testsupport::TempDir dir;
    std::unique_ptr<JackServer> server;
    OrlavexProcess program;
    std::unique_ptr<JackProbe> probe;
    std::string exe;
    // The program's name (its client's, its settings file's) and the probe client's: a test that
    // runs beside others gives both names of its own.
    std::string name = kJackName;
    std::string probeName = "probe";

    // Starts server (unless one still runs) and program; the probe records up to recordFrames frames per channel on each
    // of probeChannels channels. A non-empty settingsFile is the program's settings file at its
    // start; playbackPorts above 0 gives the server's graph that many playback ports.
    ::testing::AssertionResult Start(int rate, int period, int recordFrames, const std::string& settingsFile = "",
                                     int playbackPorts = 0, int probeChannels = 2);
    std::string Port(const char* short_name) const { return name + ":" + short_name; }
    // True once the program's input and Normal output ports are connected to the graph.
    bool Connected();
    ::testing::AssertionResult WaitConnected();
    // Connects the probe's sources to in_1 and in_2 and the program's ports left and right
    // (short names) to the probe's recorders.
    ::testing::AssertionResult ConnectProbe(const char* left = "out_l", const char* right = "out_r");
    // Waits (polling every 250 ms, at most limit) until the probe recorded frames frames or the
    // program ended, taking memory and CPU once warmupFrames were recorded and memory after that.
    RunWatch WatchRecording(int frames, int warmupFrames, std::chrono::seconds limit);
    // SIGTERM: the program quits in order within 2 seconds, writes its settings file and leaves
    // the server running with the program's ports gone.
    void QuitAndCheck();
};

// One run of the programme (two channels of frames frames at rate, 256-frame periods) through
// the program started on settingsFile: the Normal output's left channel as the probe recorded
// it, once the program quit in order; empty when the run could not start or connect (each
// failure is reported). name and probeName: the program's and the probe's client names.
std::vector<float> play_through_normal_output(int rate, const std::string& settingsFile,
                                              const std::vector<std::vector<float>>& programme, int frames,
                                              const std::string& name = kJackName,
                                              const std::string& probeName = "probe");

// The stereo decoder's report (tests/engine/multiplex/mpx_stereo_decode.py) on a recorded multiplex at
// rate that carries a one-channel tone of toneHz, written to rawPath in 16-bit full scale: its
// keyed lines PILOT, SEP_L and SEP_R; empty when the file cannot be written.
std::string decode_mpx_stereo(const std::vector<float>& mpx, int rate, int toneHz, const std::string& rawPath);

}  // namespace e2e
