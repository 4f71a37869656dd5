// The blocks of the main chain run's input cleaning, run through the whole framework: the Hear
// and Difference bracket around the noise-print reduction and the voice detector.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/noise/pnr.h"
#include "dsp/voice/voice_detection.h"
#include "engine/chain_blocks/difference.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kRate = 48000.0f;

// A chain whose stage-4 blocks are put in by the test (the chain's own construction builds far
// more than these tests need); the blocks are the test's.
struct Stage4Chain {
    ProcessingChain chain;
    std::unique_ptr<Pnr> pnr{new Pnr(nullptr, 0)};
    WorkerDifferences differences{chain};
    VoiceDetectionSettings voiceSettings;
    std::unique_ptr<VoiceDetection> voice{new VoiceDetection(&voiceSettings)};
    Stage4Chain() {
        chain.blocks.pnr = pnr.get();
        chain.blocks.voiceDetection = voice.get();
    }
    ~Stage4Chain() {
        chain.blocks.pnr = nullptr;
        chain.blocks.voiceDetection = nullptr;
    }
};

// ---- Hear and Difference ----------------------------------------------------------------------

struct HearCase {
    const char* name;
    uint8_t hear;         // the chain's hear-and-difference switch
    uint8_t noisePrint;   // the noise-print reduction runs
    uint8_t late;         // ... in its late position (not in the input cleaning)
    uint8_t difference;   // its Difference switch
    int32_t hearPoint;
    uint8_t bypass;
    bool silent;          // the difference of a block that changes nothing: silence
};

class HearAndDifference : public ::testing::TestWithParam<std::tuple<HearCase, int>> {};

// With Hear active and the noise-print reduction's Difference switch on, the listener hears what
// the block changed: the reduction (which leaves this programme unchanged) gives silence. In every
// other case the output is the delayed input.
TEST_P(HearAndDifference, OutputIsWhatTheBlockChangedOnlyWhenBothAreOn) {
    const HearCase k = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    FftUser fft;
    const BlockParams p = params_48k(10);
    const int hop = p.ring_block - p.ring_overlap;
    const int delay = p.ring_block - 1 + ((workers > 1 ? workers : 1) - 1) * hop;
    const int n = 40 * hop;
    std::vector<float> l(static_cast<size_t>(n)), r(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        l[i] = float(8000.0 * std::sin(2.0 * kPi * 997.0 * i / kRate));
        r[i] = -0.5f * l[i];
    }
    Stage4Chain s;
    s.chain.blockSwitches.hearAndDifference = k.hear;
    s.chain.blockSwitches.bypass = k.bypass;
    const int errorsBefore = error_count();
    std::vector<float> outL, outR;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->noise_print = k.noisePrint;
        fw->noise_print_late = k.late;
        fw->pnr_difference = k.difference;
        fw->hear_point = k.hearPoint;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
    }
    EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every snapshot goes back to the pool";
    double e = 0.0, sig = 0.0, out = 0.0;
    for (int t = delay + 2 * hop; t < n; ++t) {
        const double dl = outL[t] - l[t - delay], dr = outR[t] - r[t - delay];
        e += dl * dl + dr * dr;
        sig += double(l[t - delay]) * l[t - delay] + double(r[t - delay]) * r[t - delay];
        out += double(outL[t]) * outL[t] + double(outR[t]) * outR[t];
    }
    if (k.silent) {
        // Silent down to the block dither of stage 12 (below 1e-9 a sample).
        EXPECT_LT(out, 1e-12) << k.name;
    } else {
        EXPECT_LT(10.0 * std::log10((e + 1e-30) / sig), -80.0) << k.name;
    }
}

const HearCase kHearCases[] = {
    {"hear and difference", 1, 1, 0, 1, 99, 0, true},
    {"hear at the reduction's point", 1, 1, 0, 1, 0, 0, true},
    {"hear off", 0, 1, 0, 1, 99, 0, false},
    {"difference switch off", 1, 1, 0, 0, 99, 0, false},
    {"reduction off", 1, 0, 0, 1, 99, 0, false},
    // In its late position the reduction runs in stage 6, inside the same bracket.
    {"reduction in its late position", 1, 1, 1, 1, 99, 0, true},
    {"hear point before the reduction", 1, 1, 0, 1, -1, 0, false},
    {"bypass", 1, 1, 0, 1, 99, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, HearAndDifference,
                         ::testing::Combine(::testing::ValuesIn(kHearCases), ::testing::Values(0, 1, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<HearCase, int>>& info) {
                             return test_name(std::get<0>(info.param).name) + "_workers" +
                                    std::to_string(std::get<1>(info.param));
                         });

// ---- Voice detection --------------------------------------------------------------------------

// Adds amplitude x sin(2 pi f i / rate + phase) by rotating a phasor.
void add_sine(std::vector<double>& out, double f, double phase, double amplitude) {
    const std::complex<double> step = std::polar(1.0, 2 * kPi * f / kRate);
    std::complex<double> z = std::polar(amplitude, phase);
    for (double& v : out) {
        v += z.imag();
        z *= step;
    }
}

std::vector<float> harmonics(int n, double f0, double top, double amplitude) {
    const int count = int(top / f0);
    std::vector<double> acc(size_t(n), 0.0);
    for (int j = 1; j <= count; ++j) add_sine(acc, f0 * j, f0 * j, amplitude / count);
    return std::vector<float>(acc.begin(), acc.end());
}

std::vector<float> band_noise(int n, double lo, double hi, double amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * kPi);
    const int count = int((hi - lo) / 25.0) + 1;
    std::vector<double> acc(size_t(n), 0.0);
    for (int j = 0; j < count; ++j) add_sine(acc, lo + 25.0 * j, phase(gen), amplitude * std::sqrt(2.0 / count));
    return std::vector<float>(acc.begin(), acc.end());
}

// Syllables of 250 ms (voiced, sibilant, pause), the same in both channels.
void speech(int n, std::vector<float>& l, std::vector<float>& r) {
    const auto vowel = harmonics(n, 150.0, 1500.0, 12000.0);
    const auto hiss = band_noise(n, 5000.0, 10000.0, 5000.0, 3);
    l.assign(size_t(n), 0.0f);
    const int syllable = int(0.25 * kRate), voiced = int(0.12 * kRate), sibilant = int(0.06 * kRate);
    for (int i = 0; i < n; ++i) {
        const int q = i % syllable;
        if (q < voiced)
            l[i] = vowel[i];
        else if (q < voiced + sibilant)
            l[i] = hiss[i];
    }
    r = l;
}

// A held chord with hiss, different in the two channels.
void music(int n, std::vector<float>& l, std::vector<float>& r) {
    l = harmonics(n, 110.0, 1400.0, 9000.0);
    r = harmonics(n, 146.8, 1400.0, 9000.0);
    const auto hl = band_noise(n, 4000.0, 12000.0, 3000.0, 5), hr = band_noise(n, 4000.0, 12000.0, 3000.0, 6);
    for (int i = 0; i < n; ++i) l[i] += hl[i], r[i] += hr[i];
}

class VoiceInTheChain : public ::testing::TestWithParam<int> {};

// The detector sees the programme as the chain does and publishes its figures every block; the
// worker's voice level is the detection of its last block, and the audio passes unchanged.
TEST_P(VoiceInTheChain, DetectorPublishesItsFiguresWhileTheChainRuns) {
    const int workers = GetParam();
    FftUser fft;
    const int n = int(8 * kRate);
    for (bool isSpeech : {true, false}) {
        std::vector<float> l, r;
        if (isSpeech)
            speech(n, l, r);
        else
            music(n, l, r);
        Stage4Chain s;
        s.voiceSettings.on = 1;
        std::vector<float> outL, outR;
        float level = -1.0f;
        {
            auto fw = std::make_unique<Framework>();
            fw->pending_params = params_48k(12);
            fw->worker_count = workers;
            fw->output_gain = 1.0f;
            fw->chain = &s.chain;
            feed_stereo(*fw, l, r, outL, outR);
            // With one worker or none the block last handed out has been processed and
            // collected when the feed returns: its level is the detector's last figure.
            level = fw->MainWorkerAt(fw->last_finished.load()).voice_level.load();
        }
        const VoiceDetection& v = *s.voice;
        EXPECT_GT(v.read_pos + v.write_pos, 0) << "the detector ran";
        EXPECT_NE(v.mean_peak, 1.0f) << "figures published";
        EXPECT_EQ(v.detection, v.stereo_free * v.mean_indicator);
        if (workers <= 1)
            EXPECT_EQ(level, v.detection);
        else
            EXPECT_TRUE(level >= 0.0f && level <= 1.0f) << level;
        if (isSpeech)
            EXPECT_GT(v.detection, 0.9f) << "speech";
        else
            EXPECT_LT(v.detection, 0.05f) << "music";
        const int delay = 4095 + ((workers > 1 ? workers : 1) - 1) * 2048;
        double e = 0.0, sig = 0.0;
        for (int t = delay; t < n; ++t) {
            e += (outL[t] - l[t - delay]) * (outL[t] - l[t - delay]);
            sig += double(l[t - delay]) * l[t - delay];
        }
        EXPECT_LT(10.0 * std::log10((e + 1e-30) / sig), -80.0) << "the detector leaves the audio alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, VoiceInTheChain, ::testing::Values(0, 1, 2));

// With its switch off the detector is not called and the voice level stays 0.
TEST(VoiceInTheChainOff, SwitchedOffDetectorIsNotRun) {
    FftUser fft;
    const int n = int(2 * kRate);
    std::vector<float> l, r, outL, outR;
    speech(n, l, r);
    Stage4Chain s;
    s.voice->detection = 0.5f;
    float level = -1.0f;
    {
        auto fw = std::make_unique<Framework>();
        fw->pending_params = params_48k(12);
        fw->worker_count = 1;
        fw->output_gain = 1.0f;
        fw->chain = &s.chain;
        feed_stereo(*fw, l, r, outL, outR);
        level = fw->MainWorkerAt(0).voice_level.load();
    }
    EXPECT_EQ(s.voice->write_pos, 0);
    EXPECT_EQ(s.voice->detection, 0.5f);
    EXPECT_EQ(level, 0.0f);
}

}  // namespace
