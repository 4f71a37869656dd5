#pragma once
// The automatic self-test: checks the sound path between a sending and a measuring processor
// (one instance may do both). The sending side (GenerateBlock, the collect thread) replaces the
// main framework's outputs by a fixed sequence of test signals; the measuring side (Process, the
// chain run at stages 2 and 3) recognises each step of the sequence in the main chain's input by
// a five-tone marker and a step tone, measures the signal that follows and writes a text report
// (frequency response, level, distortion, noise). Glitch mode sends one 1,875 Hz tone and logs
// every block in which it is disturbed.
//
// Samples are on the framework's 16-bit scale (32,768 = full scale). The object is made on a
// non-real-time thread and lives as long as the framework; neither side allocates, and no file
// is touched on the audio threads: the report goes through SelfTestReportWriter.
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

#include "dsp/common/audio.h"
#include "dsp/selftest/self_test_report.h"
#include "platform/aligned.h"

struct ChainContext;
struct SelfTestSettings;

class SelfTest : public AlignedNew<SelfTest>, public Audio {
public:
    static constexpr int kPlaneFloats = 25088;      // one channel of a block's input / test block
    static constexpr int kMagnitudeFloats = 12544;  // one channel's magnitudes
    static constexpr int kMaxFrame = 16384;         // N + 2 <= kPlaneFloats
    static constexpr int kStreams = 4;
    static constexpr int kChannels = 2;
    static constexpr int kActionCodes = 28;
    static constexpr int kSteps = 14;
    static constexpr int kNamedSteps = 13;
    static constexpr int kTextSize = 512;

    // The settings record is the framework's; the object reads it on every call.
    explicit SelfTest(const SelfTestSettings* settings);
    ~SelfTest() override;
    // The test block and the report writer exist (a failed allocation has printed its message).
    bool Ready() const { return test_block != nullptr && writer != nullptr && writer->Handle() != 0; }
    void Reset() override;

    // Sending side, stream s (0 .. 3): fills the first F frames of the test block (channel 0 at
    // test_block, channel 1 at test_block + kPlaneFloats) with the stream's next test signal.
    // B is the frame count of the stream's whole block and m the order of its framing (the
    // bin-locked tone). False, with nothing filled, for the block with which an idle stream
    // starts the sequence, and for a stream, frame count or channel count the object does not
    // hold (more than two channels are refused).
    bool GenerateBlock(int s, int F, int B, int m, float rate, int channels);

    // Measuring side, once per block: ring gives the FFT order n, the rate R and the hop H; the
    // framing (x, else y, else ring) gives the frame size N and the analysis window. planes
    // holds the block's raw input, channel c at c x kPlaneFloats. More than two channels are
    // refused (nothing measured). The arena is not used.
    void Process(void* arena, const ChainContext* ring, const ChainContext* x, const ChainContext* y, int channels,
                 const float* planes);
    // The chain run's call while checking is off: no step is being measured.
    void Idle();

    // Starts a new report (title with the local time; the writer discards its held text).
    void StartReport();

    // Local time of the report names and glitch stamps (tests put a fixed clock here).
    time_t (*clock)() = nullptr;

    // ---- tables (fixed after construction) ----
    float durations[kActionCodes] = {};
    int32_t steps[kSteps][11] = {};
    // ---- measuring state ----
    alignas(16) float analysis[kChannels][kPlaneFloats] = {};
    alignas(16) float spectrum[kChannels][kPlaneFloats] = {};
    float magnitude[kChannels][kMagnitudeFloats] = {};
    float max_magnitude[kChannels] = {};
    float peak[kChannels] = {};
    float residual[kChannels] = {};
    // ---- sending state, per stream ----
    double marker_phases[kStreams][5] = {};
    double phase[kStreams] = {};
    int32_t step[kStreams] = {};
    int32_t action[kStreams] = {};
    float elapsed[kStreams] = {};
    // ---- detection, per channel ----
    int32_t marker_count[kChannels] = {};
    float marker_level[kChannels] = {};
    bool tone_armed[kChannels] = {};
    float tone_timer[kChannels] = {};
    float reference_level[kChannels] = {};
    float tone_peak_sum[kChannels] = {};
    float tone_frequency[kChannels] = {};
    int32_t tone_count[kChannels] = {};
    bool quiet_armed[kChannels] = {};
    int32_t quiet_count[kChannels] = {};
    float quiet_reference[kChannels] = {};
    float quiet_timer[kChannels] = {};
    float frequency[kChannels] = {};  // the channel's peak frequency in the last block
    bool measuring = false;
    float measure_time = 0.0f;
    int32_t measure_code = 0;
    bool measured = false;
    // A report has been started (its name, the file's name in the report folder).
    char report_name[64] = {};
    int32_t last_code = 0;
    bool header_written = false;
    const SelfTestSettings* settings = nullptr;

    float* test_block = nullptr;              // two channels of kPlaneFloats, 64-byte aligned
    std::unique_ptr<SelfTestReportWriter> writer;   // owned
    std::atomic<uint8_t> active{0};           // measured the last block
    std::atomic<uint8_t> idle_seen{0};        // Idle ran since the last Process
    std::atomic<int64_t> measured_blocks{0};  // blocks measured
    std::atomic<int64_t> refused{0};          // calls refused for their channel count

private:
    void Analyse(int c, const float* x, int N, int n, const float* window, bool weighted);
    bool MarkerTest(int c, int N, float R) const;
    void Detect(int c, float dt, float W);
    void BeginStep(int k);
    void Measure(int channels, int N, float R, float dt);
    void AddLine(const char* header, const char* values);
    void Emit(const char* text);
    void Glitch(int channels);
    void LocalTime(struct tm* out) const;
};
