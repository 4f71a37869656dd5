// Voice detection on synthetic speech-like, music-like, tonal and silent programme.
#include "dsp/voice/voice_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "dsp/kernels/chain_windows.h"
#include "dsp/common/chain_context.h"
#include "platform/fft_table.h"
#include "dsp/common/scratch.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int kStride = 4224;

struct Stereo {
    std::vector<float> l, r;
};

// Adds amplitude x sin(2 pi f i / rate + phase) to out, by rotating a phasor (no sin per sample).
void add_sine(std::vector<double>& out, double f, double phase, double amplitude) {
    const std::complex<double> step = std::polar(1.0, 2 * M_PI * f / kRate);
    std::complex<double> z = std::polar(amplitude, phase);
    for (double& v : out) {
        v += z.imag();
        z *= step;
    }
}

std::vector<float> to_float(const std::vector<double>& x) { return std::vector<float>(x.begin(), x.end()); }

// Band noise from random-phase sines every 25 Hz between lo and hi.
std::vector<float> band_noise(int n, double lo, double hi, double amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * M_PI);
    const int count = int((hi - lo) / 25.0) + 1;
    std::vector<double> acc(n, 0.0);
    for (int j = 0; j < count; ++j) add_sine(acc, lo + 25.0 * j, phase(gen), amplitude * std::sqrt(2.0 / count));
    return to_float(acc);
}

std::vector<float> harmonics(int n, double f0, double top, double amplitude) {
    const int count = int(top / f0);
    std::vector<double> acc(n, 0.0);
    for (int j = 1; j <= count; ++j) add_sine(acc, f0 * j, f0 * j, amplitude / count);
    return to_float(acc);
}

// Syllables of 250 ms: 120 ms voiced (150 Hz harmonics up to 1.5 kHz), 60 ms sibilant
// (5-10 kHz noise), 70 ms pause; the same in both channels, as a centred voice is.
Stereo make_speech(double seconds) {
    const int n = int(seconds * kRate);
    const auto vowel = harmonics(n, 150.0, 1500.0, 12000.0);
    const auto hiss = band_noise(n, 5000.0, 10000.0, 5000.0, 3);
    Stereo s{std::vector<float>(n, 0.0f), {}};
    const int syllable = int(0.25 * kRate), voiced = int(0.12 * kRate), sibilant = int(0.06 * kRate);
    for (int i = 0; i < n; ++i) {
        const int p = i % syllable;
        if (p < voiced)
            s.l[i] = vowel[i];
        else if (p < voiced + sibilant)
            s.l[i] = hiss[i];
    }
    s.r = s.l;
    return s;
}

// A sustained chord with cymbal-like hiss, different in the two channels.
Stereo make_music(double seconds) {
    const int n = int(seconds * kRate);
    Stereo s{harmonics(n, 110.0, 1400.0, 9000.0), harmonics(n, 146.8, 1400.0, 9000.0)};
    const auto hl = band_noise(n, 4000.0, 12000.0, 3000.0, 5), hr = band_noise(n, 4000.0, 12000.0, 3000.0, 6);
    for (int i = 0; i < n; ++i) {
        s.l[i] += hl[i];
        s.r[i] += hr[i];
    }
    return s;
}

// Programmes are built once per length and shared by the tests.
const Stereo& speech(double seconds) {
    static std::map<double, Stereo> made;
    auto it = made.find(seconds);
    if (it == made.end()) it = made.emplace(seconds, make_speech(seconds)).first;
    return it->second;
}

const Stereo& music(double seconds) {
    static std::map<double, Stereo> made;
    auto it = made.find(seconds);
    if (it == made.end()) it = made.emplace(seconds, make_music(seconds)).first;
    return it->second;
}

class VoiceDetectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_fft_specs();
        pool.reset(new ScratchPool());
        block.reset(new VoiceDetection(&settings));
        Geometry(4096, 2048);
    }
    void TearDown() override {
        block.reset();
        release_fft_specs();
    }
    // Frames of n samples, hop n - overlap, cut with sin^2 when frames overlap by half; the
    // overlap-add weight makes the rings hold the programme itself.
    void Geometry(int n, int overlap) {
        context = ChainContext();
        context.frameSize = n;
        context.fftOrder = int(std::lround(std::log2(n)));
        context.hop = n - overlap;
        context.overlap = overlap;
        context.halfOverlap = 2 * overlap > n ? 1 : 0;
        context.sampleRate = kRate;
        context.scratchPool = pool.get();
        cut.assign(n, 1.0f);
        analysis.assign(n, 1.0f);
        if (overlap > 0) {
            for (int i = 0; i < n; ++i) cut[i] = float(std::pow(std::sin(M_PI * (i + 0.5) / n), 2.0));
            // sin^2 frames a quarter apart add up to 2.
            const float weight = 2 * overlap > n ? float(context.hop) * 2.0f / float(n) : 1.0f;
            for (float& a : analysis) a = weight;
        }
        windowSet.analysis = analysis.data();
        context.chainWindows = &windowSet;
    }
    // Feeds the programme frame by frame; after each frame calls check (if given) with the
    // number of analysis steps the frame ran.
    void Feed(const Stereo& s, int channels, const std::function<void(int)>& check = nullptr) {
        const int n = context.frameSize, hop = context.hop;
        std::vector<float> buffer(2 * kStride, 0.0f);
        for (size_t start = 0; start + n <= s.l.size(); start += hop) {
            for (int i = 0; i < n; ++i) {
                buffer[i] = s.l[start + i] * cut[i];
                buffer[kStride + i] = s.r[start + i] * cut[i];
            }
            const int before = block->read_pos;
            block->Process(nullptr, nullptr, &context, buffer.data(), channels);
            const int steps = ((block->read_pos - before) & (kVoiceRingSize - 1)) / kVoiceStep;
            for (int i = 0; i < kScratchBufferCount; ++i) ASSERT_EQ(pool->in_use[i], 0) << "scratch given back";
            if (check) check(steps);
        }
    }
    VoiceDetectionSettings settings;
    std::unique_ptr<ScratchPool> pool;
    std::unique_ptr<VoiceDetection> block;
    ChainContext context;
    std::vector<float> cut, analysis;
    ChainWindows windowSet;
};

TEST_F(VoiceDetectionTest, DecisionsForSpeechMusicToneAndSilence) {
    const int n = int(8 * kRate);
    Stereo tone{std::vector<float>(n), {}};
    for (int i = 0; i < n; ++i) tone.l[i] = float(10000.0 * std::sin(2 * M_PI * 440.0 * i / kRate));
    tone.r = tone.l;
    Stereo monoMusic = music(8.0);
    monoMusic.r = monoMusic.l;
    struct Case {
        const char* name;
        Stereo programme;
        bool voice;
    } cases[] = {{"speech", speech(8.0), true},
                 {"stereo music", music(8.0), false},
                 {"mono music", monoMusic, false},
                 {"tone", tone, false},
                 {"silence", {std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)}, false}};
    for (const Case& k : cases) {
        block->Reset();
        Feed(k.programme, 2);
        if (k.voice)
            EXPECT_GT(block->detection, 0.9f) << k.name;
        else
            EXPECT_LT(block->detection, 0.05f) << k.name;
        EXPECT_EQ(block->detection, block->stereo_free * block->mean_indicator) << k.name;
    }
}

TEST_F(VoiceDetectionTest, StereoDifferenceMarksMusic) {
    settings.sibilanceDetection = 0;  // the stereo measure alone
    Feed(music(4.0), 2);
    EXPECT_GT(block->stereo_state, 0.99f);
    EXPECT_EQ(block->detection, block->stereo_free);
    EXPECT_LT(block->detection, 0.01f);
}

TEST_F(VoiceDetectionTest, IdenticalChannelsLowerTheStereoValueBySpeedPerStep) {
    settings.sibilanceDetection = 0;
    // Loud enough for full speed: 512 / (rate x 3 s) per step from the reset value 1.
    const double speed = 512.0 / (kRate * settings.monoAdjustTime);
    int total = 0;
    Stereo mono = music(4.0);
    mono.r = mono.l;
    Feed(mono, 2, [&](int steps) {
        total += steps;
        ASSERT_NEAR(block->stereo_state, std::max(0.0, 1.0 - total * speed), 1e-4) << total;
    });
    EXPECT_GT(total * speed, 1.0) << "long enough to reach 0";
    EXPECT_EQ(block->stereo_state, 0.0f);
    EXPECT_EQ(block->stereo_free, 1.0f);
}

TEST_F(VoiceDetectionTest, OneChannelIsAlwaysStereoFree) {
    settings.sibilanceDetection = 0;
    Feed(music(1.0), 1, [&](int steps) {
        if (steps) {
            ASSERT_EQ(block->stereo_free, 1.0f);
        }
    });
    EXPECT_EQ(block->detection, 1.0f);
}

TEST_F(VoiceDetectionTest, IndicatorMovesNoFasterThanItsTime) {
    const double rise = 2.0 * 512.0 / (kRate * settings.decisionSpeed);
    float last = block->mean_indicator;
    int stepsToFull = 0, total = 0;
    Feed(speech(6.0), 2, [&](int steps) {
        total += steps;
        ASSERT_LE(block->mean_indicator - last, steps * rise + 1e-5);
        if (block->mean_indicator > 0.99f && !stepsToFull) stepsToFull = total;
        last = block->mean_indicator;
    });
    ASSERT_GT(stepsToFull, 0) << "speech drives the indicator up";
    EXPECT_GE(stepsToFull * rise, 0.99);
}

TEST_F(VoiceDetectionTest, RingsRebuildTheProgrammeForEveryOverlap) {
    const Stereo s = speech(1.0);
    for (auto [n, overlap] : {std::pair<int, int>{4096, 2048}, {2048, 1536}, {1024, 0}}) {
        Geometry(n, overlap);
        block->Reset();
        size_t fed = 0;
        Feed(s, 2, [&](int) { fed += size_t(context.hop); });
        // Samples before write_pos are complete; compare the last ring's worth of them.
        const int end = block->write_pos;
        for (int back = 1; back < kVoiceRingSize - n; ++back) {
            const size_t at = fed - back;
            const int pos = (end - back) & (kVoiceRingSize - 1);
            ASSERT_NEAR(block->ring[0][pos], s.l[at], 0.05f) << n << "/" << overlap << " back " << back;
            ASSERT_NEAR(block->ring[1][pos], s.r[at], 0.05f);
        }
    }
}

TEST_F(VoiceDetectionTest, FramesBringingLessThanAStepChangeNothing) {
    // Frames of 2,048 with a hop of 256: most frames bring no complete step.
    Geometry(2048, 1792);
    const Stereo s = speech(2.0);
    int quiet = 0;
    float last[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    Feed(s, 2, [&](int steps) {
        const float now[6] = {block->mean_track_f,   block->mean_track_w, block->mean_peak,
                              block->mean_indicator, block->stereo_free,  block->detection};
        if (steps == 0) {
            ++quiet;
            for (int i = 0; i < 6; ++i) ASSERT_EQ(now[i], last[i]) << i;
        }
        std::copy(now, now + 6, last);
    });
    EXPECT_GT(quiet, 10);
}

TEST_F(VoiceDetectionTest, FirstShortFrameRunsNoStep) {
    // A first frame of 2,048 with a hop of 1,024 leaves only 1,024 complete samples: no window
    // of 2,048 is there yet, so nothing may be analysed.
    Geometry(2048, 1024);
    std::vector<float> buffer(2 * kStride, 5000.0f);
    block->Process(nullptr, nullptr, &context, buffer.data(), 2);
    EXPECT_EQ(block->read_pos, 0);
    EXPECT_EQ(block->stereo_state, 1.0f);
    EXPECT_EQ(block->detection, 0.0f);
    block->Process(nullptr, nullptr, &context, buffer.data(), 2);
    EXPECT_EQ(block->read_pos, 512) << "2,048 complete samples: one step";
    block->Process(nullptr, nullptr, &context, buffer.data(), 2);
    EXPECT_EQ(block->read_pos, 1536) << "3,072 complete samples, 1,536 of them before read_pos: two steps";
}

TEST_F(VoiceDetectionTest, ResetStartsOverExactly) {
    const Stereo s = speech(2.0);
    Feed(s, 2);
    const float first[4] = {block->detection, block->mean_indicator, block->mean_peak, block->stereo_state};
    block->Reset();
    EXPECT_EQ(block->write_pos, 0);
    EXPECT_EQ(block->read_pos, 0);
    EXPECT_EQ(block->stereo_state, 1.0f);
    EXPECT_EQ(block->mean_peak, 1.0f);
    EXPECT_EQ(block->detection, 0.0f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(block->slow_a[c], 1.0f);
        EXPECT_EQ(block->track_w[c], 1.0f);
        EXPECT_EQ(block->indicator[c], 0.0f);
        for (float v : block->ring[c]) ASSERT_EQ(v, 0.0f);
    }
    Feed(s, 2);
    const float second[4] = {block->detection, block->mean_indicator, block->mean_peak, block->stereo_state};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first[i], second[i]) << i;
}

TEST_F(VoiceDetectionTest, BandEdgesAboveNyquistStopAtTheLastBin) {
    const Stereo s = speech(2.0);
    settings.sibilantsTo = 24000.0f;
    Feed(s, 2);
    const float atNyquist = block->mean_track_w;
    block->Reset();
    settings.sibilantsTo = 90000.0f;
    Feed(s, 2);
    EXPECT_EQ(block->mean_track_w, atNyquist);
}

TEST_F(VoiceDetectionTest, LongSilenceStaysFinite) {
    // The envelopes and slow averages decay towards zero in silence until they vanish; the
    // ratios of the levels to them must stay numbers. The decay per step grows with 44,100 /
    // rate, so a low rate reaches the vanishing point in a few thousand steps (a quarter of an
    // hour's worth at 48 kHz).
    Feed(speech(2.0), 2);
    context.sampleRate = 2400.0f;
    std::vector<float> buffer(2 * kStride, 0.0f);
    for (int i = 0; i < 4000 && block->slow_a[0] != 0.0f; ++i)
        block->Process(nullptr, nullptr, &context, buffer.data(), 2);
    EXPECT_EQ(block->slow_a[0], 0.0f) << "decayed to nothing";
    for (float v : {block->detection, block->mean_track_f, block->mean_track_w, block->mean_peak, block->mean_indicator,
                    block->stereo_free})
        EXPECT_TRUE(std::isfinite(v));
    context.sampleRate = kRate;
    Feed(speech(6.0), 2);
    EXPECT_GT(block->detection, 0.9f) << "speech is recognised again";
}

}  // namespace
