// Stages 21 and 24 of the main chain run: which of the old multiband compressor, the multiband
// compressors and their emphasis pairs run for the switches, the Hear points, bypass and mono
// blocks; the hand-over from compressor 1 to compressor 2 of one block while later blocks run
// stage 21 on other workers; the emphasis pairs giving the programme back when their tables are
// reciprocal; and the real chain's old multiband compressor holding a loud tone at its band's
// limiter curve while a quiet one passes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/emphasis/emphasis.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "support/test_labels.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Spy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        if (call.stage == 21 || call.stage == 24) s->calls[call.block].push_back(call);
    }
};

// "stage:Name" of each call of stages 21 and 24; "+" after a compressor that was given the
// combine buffer and after the old compressor in Difference mode.
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        if (out.tellp() > 0) out << ' ';
        out << c.stage << ':';
        switch (c.kind) {
        case ChainCallKind::OldMultiband: out << "Old" << (c.flag ? "+" : ""); break;
        case ChainCallKind::MultibandCompressor1: out << "Mb1" << (c.buffer ? "+" : ""); break;
        case ChainCallKind::MultibandCompressor2: out << "Mb2" << (c.buffer ? "+" : ""); break;
        case ChainCallKind::MultibandEmphasis: out << (c.flag % 2 ? "Pre" : "De") << (c.flag + 1) / 2; break;
        case ChainCallKind::MultibandTap: out << "Tap" << c.flag; break;
        default: out << '?';
        }
    }
    return out.str();
}

// The four history rings of the stages.
struct Rings {
    std::unique_ptr<OldSamples> ring[4];
    ProcessingChain& chain;
    explicit Rings(ProcessingChain& c) : chain(c) {
        for (int i = 0; i < 4; ++i) {
            ring[i].reset(new OldSamples(nullptr, nullptr));
            chain.multibandHistory[i] = ring[i].get();
        }
    }
    ~Rings() {
        for (OldSamples*& r : chain.multibandHistory) r = nullptr;
    }
};

struct Row {
    const char* name;
    uint8_t hear;
    int32_t hearPoint;
    uint8_t bypass, old, difference, mb1, mb2, combine;
    float a1, a2;
    int channels;
    const char* want;
};

#define T0 "21:Tap0"
#define T1 " 21:Tap1"
#define T23 " 24:Tap2 24:Tap3"
const Row kRows[] = {
    {"all off", 0, 99, 0, 0, 0, 0, 0, 0, 50, 50, 2, T0 T1 T23},
    {"old multiband", 0, 99, 0, 1, 0, 0, 0, 0, 0, 0, 2, "21:Old " T0 T1 T23},
    {"old multiband in Difference mode", 0, 99, 0, 1, 1, 0, 0, 0, 0, 0, 2, "21:Old+ " T0 T1 T23},
    {"compressor 1 without emphasis", 0, 99, 0, 0, 0, 1, 0, 0, 0, 50, 2, T0 " 21:Mb1" T1 T23},
    {"compressor 1 with emphasis", 0, 99, 0, 0, 0, 1, 0, 0, 50, 50, 2, T0 " 21:Pre1 21:Mb1 21:De1" T1 T23},
    {"compressor 2 with emphasis", 0, 99, 0, 0, 0, 0, 1, 0, 50, 50, 2, T0 T1 " 24:Tap2 24:Pre2 24:Mb2 24:De2 24:Tap3"},
    {"compressor 2 without emphasis", 0, 99, 0, 0, 0, 0, 1, 0, 50, 0, 2, T0 T1 " 24:Tap2 24:Mb2 24:Tap3"},
    {"both, separate paths", 0, 99, 0, 0, 0, 1, 1, 0, 50, 25, 2,
     T0 " 21:Pre1 21:Mb1 21:De1" T1 " 24:Tap2 24:Pre2 24:Mb2 24:De2 24:Tap3"},
    {"both, combined", 0, 99, 0, 0, 0, 1, 1, 1, 50, 25, 2, T0 " 21:Pre1 21:Mb1+" T1 " 24:Tap2 24:Mb2+ 24:De2 24:Tap3"},
    {"combined, emphasis of compressor 2 only", 0, 99, 0, 0, 0, 1, 1, 1, 0, 25, 2,
     T0 " 21:Mb1+" T1 " 24:Tap2 24:Mb2+ 24:De2 24:Tap3"},
    {"combine switch with compressor 2 off", 0, 99, 0, 0, 0, 1, 0, 1, 50, 25, 2, T0 " 21:Pre1 21:Mb1 21:De1" T1 T23},
    {"Hear 38", 1, 38, 0, 1, 0, 1, 1, 0, 50, 50, 2, T0 " 21:Pre1 21:Mb1 21:De1" T1 T23},
    {"Hear 39", 1, 39, 0, 1, 0, 1, 1, 0, 50, 50, 2, "21:Old " T0 " 21:Pre1 21:Mb1 21:De1" T1 T23},
    {"Hear 48", 1, 48, 0, 1, 0, 1, 1, 0, 50, 50, 2, "21:Old " T0 " 21:Pre1 21:Mb1 21:De1" T1 T23},
    {"Hear 49", 1, 49, 0, 1, 0, 1, 1, 0, 50, 50, 2,
     "21:Old " T0 " 21:Pre1 21:Mb1 21:De1" T1 " 24:Tap2 24:Pre2 24:Mb2 24:De2 24:Tap3"},
    {"Hear 37", 1, 37, 0, 1, 0, 1, 1, 0, 50, 50, 2, T0 T1 T23},
    {"bypass", 0, 99, 1, 1, 0, 1, 1, 1, 50, 50, 2, T0 T1 T23},
    {"mono", 0, 99, 0, 1, 0, 1, 1, 0, 50, 50, 1,
     "21:Old " T0 " 21:Pre1 21:Mb1 21:De1" T1 " 24:Tap2 24:Pre2 24:Mb2 24:De2 24:Tap3"},
};

void apply_row(ProcessingChain& c, AudioSubchainSettings& s, const Row& k) {
    ChainBlockSwitches& b = c.blockSwitches;
    b.hearAndDifference = k.hear;
    b.bypass = k.bypass;
    b.oldMultiband = k.old;
    b.multibandCompressor1 = k.mb1;
    b.multibandCompressor2 = k.mb2;
    b.multiband5Combine = k.combine;
    s.oldMultiband.difference = k.difference;
    s.multiband1.Preemphasis = k.a1;
    s.multiband2.Preemphasis = k.a2;
    s.multiband1.Preemphasis_upto = 15000.0f;
    s.multiband2.Preemphasis_upto = 12000.0f;
    // The per-block values the compressors are given: the side chains at f = 100 Hz with offset
    // 40 (A = 60 at half overlap), a heavy-processing limit of 3, the start-up period.
    b.highpassActive = b.highpassPhaseLinear = b.highpassPrecise = b.highpassInSideChains = 1;
    b.highpassFrequency = 100.0f;
    b.highpassSidechainOffset = 40.0f;
    b.heavyProcessingLimit = 3;
    b.startup = 1;
}

BlockParams with_channels(BlockParams p, int channels) {
    p.channels = channels;
    return p;
}

TEST(MultibandStages, BlocksCalledPerStage) {
    FftUser fft;
    RealChain dc;
    Rings rings(*dc.chain);
    for (const Row& k : kRows) {
        apply_row(*dc.chain, *dc.settings, k);
        for (Multiband3* m : {dc.chain->blocks.multibandCompressor1, dc.chain->blocks.multibandCompressor2})
            m->chainBandValue = -1.0f, m->chainModeValue = -1, m->gateDisabled = 0;
        Spy spy;
        const int errorsBefore = error_count();
        const BlockParams p = with_channels(params_48k(10), k.channels);
        const int n = 4 * (p.ring_block - p.ring_overlap);
        const std::vector<float> l = gaussian_noise(n, 1), r = gaussian_noise(n, 2);
        std::vector<float> outL, outR;
        auto fw = chain_framework(dc.chain.get(), p, 0);
        fw->hear_point = k.hearPoint;
        probe_calls(*fw, spy);
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        EXPECT_EQ(error_count(), errorsBefore) << k.name;
        ASSERT_GE(spy.calls.size(), 2u) << k.name;
        for (const auto& [block, calls] : spy.calls) {
            ASSERT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
            for (const ChainCall& c : calls)
                if (c.kind != ChainCallKind::MultibandTap) {
                    EXPECT_EQ(c.value, float(k.channels)) << k.name;
                }
        }
        for (Multiband3* m : {dc.chain->blocks.multibandCompressor1, dc.chain->blocks.multibandCompressor2}) {
            const bool ran = m == dc.chain->blocks.multibandCompressor1 ? std::string(k.want).find("Mb1") != std::string::npos
                                                                        : std::string(k.want).find("Mb2") != std::string::npos;
            if (!ran) continue;
            EXPECT_EQ(m->chainBandValue, 60.0f) << k.name;
            EXPECT_EQ(m->chainModeValue, 3) << k.name;
            EXPECT_EQ(m->gateDisabled, 1) << k.name;
        }
        // Each pair follows its own compressor's upper frequency.
        if (k.mb2 && k.a2 > 0.0f && !k.bypass && k.hearPoint >= 49) {
            EXPECT_EQ(dc.chain->blocks.emphasisB[1]->flat_above_hz, dc.settings->multiband2.Preemphasis_upto) << k.name;
            EXPECT_EQ(dc.chain->blocks.emphasisB[1]->time_us, k.a2) << k.name;
        }
    }
}

// Multiband compressor 2 of every block reads what compressor 1 of the same block handed over,
// while three workers run their blocks with random delays between stages 21 and 24 (so that
// later blocks run stage 21 before earlier ones reach stage 24). The compressors pass their
// audio; the spy writes each block's number into the combine buffer at compressor 1 and reads it
// back at compressor 2.
struct HandOver {
    std::mutex lock;
    std::mt19937 rng{17};
    int handed = 0, read = 0, wrong = 0;
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<HandOver*>(context);
        if (!call.buffer) return;
        float* combine = const_cast<float*>(call.buffer);
        const size_t last = ProcessingChain::kCombineFloats - 1;
        std::lock_guard<std::mutex> g(s->lock);
        if (call.kind == ChainCallKind::MultibandCompressor1) {
            combine[0] = combine[last] = float(call.block);
            ++s->handed;
        } else if (call.kind == ChainCallKind::MultibandCompressor2) {
            ++s->read;
            if (combine[0] != float(call.block) || combine[last] != float(call.block)) ++s->wrong;
        }
    }
    static void OnStage(void* context, int, int stage, int64_t) {
        auto* s = static_cast<HandOver*>(context);
        if (stage != 22 && stage != 23 && stage != 21) return;
        int us;
        {
            std::lock_guard<std::mutex> g(s->lock);
            us = std::uniform_int_distribution<int>(0, 400)(s->rng);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
};

TEST(MultibandStages, CombineHandOverStaysWithItsBlock) {
    FftUser fft;
    ProcessingChain chain;
    std::unique_ptr<Multiband3> mb1(new Multiband3(false, nullptr, 30, false, false, false));
    std::unique_ptr<Multiband3> mb2(new Multiband3(false, nullptr, 60, false, false, false));
    chain.blocks.multibandCompressor1 = mb1.get();
    chain.blocks.multibandCompressor2 = mb2.get();
    ChainBlockSwitches& b = chain.blockSwitches;
    b.multibandCompressor1 = b.multibandCompressor2 = b.multiband5Combine = 1;
    ASSERT_NE(chain.combineBuffers, nullptr);
    HandOver spy;
    const BlockParams p = params_48k(9);
    const int n = 60 * (p.ring_block - p.ring_overlap);
    const std::vector<float> l = gaussian_noise(n, 3), r = gaussian_noise(n, 4);
    std::vector<float> outL, outR;
    auto fw = chain_framework(&chain, p, 3);
    fw->chainCallProbe = &HandOver::Record;
    fw->chainCallProbeContext = &spy;
    fw->mainStageProbe = &HandOver::OnStage;
    fw->mainStageProbeContext = &spy;
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
    chain.blocks = ChainBlocks();
    EXPECT_GE(spy.read, 40);
    EXPECT_EQ(spy.read, spy.handed);
    EXPECT_EQ(spy.wrong, 0);
}

// An emphasis block that keeps the tables a test wrote instead of designing them.
struct TableEmphasis final : Emphasis<false, false> {
    using Emphasis::Emphasis;
    void Design() override {}
};

// The emphasis pairs around compressors that pass their audio, with reciprocal test tables: the
// programme comes back (against the same run with the compressors off) within -60 dB, with and
// without the compressors sharing one filter path. With combining only pre-emphasis 1 and
// de-emphasis 2 run, so all four tables are set: pre-emphasis g, de-emphasis 1 / g.
TEST(MultibandStages, ReciprocalEmphasisPairsAreTransparent) {
    FftUser fft;
    struct Case {
        const char* name;
        uint8_t mb1, mb2, combine;
    };
    const Case cases[] = {{"compressor 1", 1, 0, 0},
                          {"compressor 2", 0, 1, 0},
                          {"both, separate paths", 1, 1, 0},
                          {"both, combined", 1, 1, 1}};
    const BlockParams p = params_48k(11);
    const int N = p.block, bins = N / 2 + 1;
    const int n = 24 * (p.ring_block - p.ring_overlap);
    const std::vector<float> l = gaussian_noise(n, 5), r = gaussian_noise(n, 6);
    for (const Case& k : cases) {
        std::vector<float> out[2][2];
        for (int on = 0; on < 2; ++on) {
            ProcessingChain chain;
            MultibandSection records[2];  // no band kinds: the compressors pass their audio
            records[0].Preemphasis = 50.0f;
            records[0].Preemphasis_upto = 15000.0f;
            records[1].Preemphasis = 75.0f;
            records[1].Preemphasis_upto = 12000.0f;
            std::unique_ptr<Multiband3> mb[2];
            std::unique_ptr<Emphasis<false, false>> emphasis[4];
            for (int i = 0; i < 2; ++i) mb[i].reset(new Multiband3(false, &records[i], 30 * (i + 1), false, false, false));
            for (int i = 0; i < 4; ++i) {
                emphasis[i].reset(new TableEmphasis(i % 2 == 0, nullptr));
                emphasis[i]->bin_count = bins;
                for (int j = 0; j < bins; ++j) {
                    const float g = 1.0f + 3.0f * float(j) / float(bins);  // a rising test curve
                    emphasis[i]->gains[j] = i % 2 == 0 ? g : 1.0f / g;
                }
            }
            ChainBlocks& blocks = chain.blocks;
            blocks.multibandCompressor1 = mb[0].get();
            blocks.multibandCompressor2 = mb[1].get();
            blocks.emphasisA[0] = emphasis[0].get();
            blocks.emphasisA[1] = emphasis[1].get();
            blocks.emphasisB[0] = emphasis[2].get();
            blocks.emphasisB[1] = emphasis[3].get();
            ChainBlockSwitches& b = chain.blockSwitches;
            b.multibandCompressor1 = on && k.mb1;
            b.multibandCompressor2 = on && k.mb2;
            b.multiband5Combine = k.combine;
            auto fw = chain_framework(&chain, p, 2);
            feed_stereo(*fw, l, r, out[on][0], out[on][1]);
            fw->Stop();
            if (on && k.mb2 && !k.combine) {
                EXPECT_EQ(emphasis[2]->flat_above_hz, 12000.0f) << k.name;  // pair 2 follows its own setting
                EXPECT_EQ(emphasis[2]->time_us, 75.0f) << k.name;
            }
            if (on && k.mb1) {
                EXPECT_EQ(emphasis[0]->flat_above_hz, 15000.0f) << k.name;
                EXPECT_EQ(emphasis[0]->time_us, 50.0f) << k.name;
            }
            blocks = ChainBlocks();
        }
        for (int ch = 0; ch < 2; ++ch) {
            double e = 0.0, d = 0.0;
            for (size_t i = size_t(4 * N); i < out[0][ch].size(); ++i) {
                e += double(out[0][ch][i]) * out[0][ch][i];
                const double x = double(out[1][ch][i]) - out[0][ch][i];
                d += x * x;
            }
            ASSERT_GT(e, 0.0) << k.name;
            EXPECT_LT(10.0 * std::log10(d / e), -60.0) << k.name << ", channel " << ch;
        }
    }
}

// Amplitude of the tone at hz in x[from, to) (a least-squares fit of sine and cosine).
double tone_amplitude(const std::vector<float>& x, size_t from, size_t to, double hz, double rate) {
    double s = 0.0, c = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double ph = 2.0 * kPi * hz * double(i) / rate;
        s += x[i] * std::sin(ph);
        c += x[i] * std::cos(ph);
    }
    return 2.0 * std::hypot(s, c) / double(to - from);
}

// The real chain with the old multiband compressor on (multiband compressor 1 off): a loud 6 kHz
// tone and a quiet 100 Hz tone each come out at their band's static value T |x| / (|x| + c T)
// (T = 2,000 for the loud one's band, 10,000 for the others). A steady tone leaves the bands'
// gains still, so 0.1 dB holds them and still shows the offset c left out (the hard knee
// min(|x|, T): 0.86 dB and 0.24 dB).
TEST(MultibandStages, OldMultibandHoldsALoudToneAndPassesAQuietOne) {
    FftUser fft;
    RealChain dc;
    Multiband2WideSettings& m = dc.settings->oldMultiband;
    const float T = 2000.0f, c = 1.0f;
    m.enabled = 1;
    m.difference = 0;
    m.limit_offset = c;
    m.steepness_enabled = 0;
    m.clip_enabled = 0;
    m.voice_protection = 1.0f;
    m.lock_band_1_2 = 0.0f;
    m.enhancer_enabled = 0;
    m.final_limit = 1.0f;
    for (int b = 1; b <= 10; ++b) {
        m.max_volume[b] = 10000.0f;
        m.downspeed[b] = 0.05f;
        m.upspeed[b] = 0.00005f;
    }
    m.max_volume[8] = T;  // the band of 6 kHz (centre 5512.5 Hz)
    dc.settings->multiband1.on = 0;
    dc.chain->blockSwitches.oldMultiband = 1;
    const double rate = 48000.0, loud = 20000.0, quiet = 300.0;
    const int n = 48000 * 3;
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = float(loud * std::sin(2.0 * kPi * 6000.0 * i / rate) + quiet * std::sin(2.0 * kPi * 100.0 * i / rate));
    std::vector<float> outL, outR;
    auto fw = chain_framework(dc.chain.get(), params_48k(11), 2);
    feed_stereo(*fw, x, x, outL, outR);
    fw->Stop();
    const size_t from = size_t(n) - 48000, to = size_t(n);  // the last second
    const double want = T * loud / (loud + c * T);
    const double got = tone_amplitude(outL, from, to, 6000.0, rate);
    EXPECT_NEAR(20.0 * std::log10(got / want), 0.0, 0.1) << got << " against " << want;
    EXPECT_NEAR(20.0 * std::log10(tone_amplitude(outR, from, to, 6000.0, rate) / want), 0.0, 0.1);
    const double quietWant = 10000.0 * quiet / (quiet + c * 10000.0);
    EXPECT_NEAR(20.0 * std::log10(tone_amplitude(outL, from, to, 100.0, rate) / quietWant), 0.0, 0.1);
}

}  // namespace
