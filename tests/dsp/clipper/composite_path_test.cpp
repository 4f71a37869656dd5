// The clipper block's composite path behind the chain's framing: the pair clipped against the
// multiplex it forms (sum, difference on 38 kHz), read back through numpy at eight times the rate;
// the band above the resampling's stop band empty in every frame, the pilot's guard band quiet,
// whole-frame and split runs alike; and the pair's pre-limiter.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_settings.h"
#include "platform/cpu.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_registry.h"
#include "support/clip2ch_inline_slot.h"
#include "support/clip_job_thread.h"
#include "support/clip_process_rig.h"
#include "support/composite_rig.h"
#include "support/multiplex_reading.h"
#include "support/test_support.h"

namespace {

using namespace cliptest;

// A clipper block with its two-channel engine, clipping at place C with the composite set.
struct PathRig {
    framing::Harness h;
    ClipSettings settings;
    std::unique_ptr<Clip> clip;
    std::unique_ptr<DsbModel> model;
    std::vector<float> bins = std::vector<float>(2 * kStride + 64, 0.0f);
    std::vector<float> spectrum;
    InlineSlot slot;
    double worst_high_db = -400.0;  // the largest share above 18.7 kHz of an output frame (dB)

    PathRig(int order, float rate, bool split) : h(order, (1 << order) / 2, rate), spectrum(size_t(1 << order) + 2) {
        clip.reset(new Clip(&settings, 40, 1, 0));
        model.reset(new DsbModel(rate, 0.0f));
        if (split) {
            clip->stereo_engine->job = &slot;
            clip->inputs.use_job_thread = true;
        }
    }
    void Call(float* frame, float* out) {
        clip->Process(nullptr, nullptr, &h.context, bins.data(), frame, frame, out, 1, 2, true, model.get(), false,
                      false, 0);
    }
    // One frame of a windowed sine on both channels (6 dB over full scale unless told).
    void CallOnSine(double f, double db = 6.0) {
        std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
        const Signal a = sine(f, db, double(h.context.sampleRate), size_t(h.N));
        for (int i = 0; i < h.N; ++i) frame[i] = frame[kStride + i] = a[i] * h.windows->window[i];
        Call(frame.data(), out.data());
    }
    // Energy at and above 18.7 kHz over the frame's energy, per channel.
    void MeasureHighs(const float* out) {
        const int N = h.N;
        const int from = int(std::ceil(18700.0 * N / h.context.sampleRate));
        for (int c = 0; c < 2; ++c) {
            fft_forward(fft_specs[h.order - 1], out + c * kStride, spectrum.data(), nullptr);
            double all = 1e-9, high = 0.0;
            for (int k = 0; k <= N / 2; ++k) {
                const double p = double(spectrum[2 * k]) * spectrum[2 * k] + double(spectrum[2 * k + 1]) * spectrum[2 * k + 1];
                all += p;
                if (k >= from) high += p;
            }
            worst_high_db = std::max(worst_high_db, 10.0 * std::log10(std::max(high / all, 1e-40)));
        }
    }
    // Frames with the model's oscillators running on from frame to frame, at zero phase on
    // sample `origin` (where the multiplex is read).
    std::vector<Signal> Run(const std::vector<Signal>& in, long origin) {
        long start = -origin;
        return h.Run(in, [&](float* frame, float* out) {
            model->StartAt(start, h.N);
            start += h.H;
            Call(frame, out);
            EXPECT_TRUE(clip->composite_done);
            MeasureHighs(out);
        });
    }
};

struct Program {
    const char* name;
    std::vector<Signal> (*make)(double rate, size_t len);
};

const Program kPrograms[] = {
    {"sines+12", [](double r, size_t n) { return std::vector<Signal>{sine(1000, 12, r, n), sine(700, 12, r, n)}; }},
    {"pink+12",
     [](double, size_t n) {
         Signal a = pink(12, n), b = a;
         std::reverse(b.begin(), b.end());
         return std::vector<Signal>{a, b};
     }},
    // Bursts on the side only: L = -R puts them all on the 38 kHz carrier.
    {"side bursts+12",
     [](double r, size_t n) {
         Signal a = bursts(12, r, n), b = a;
         for (float& v : b) v = -v;
         return std::vector<Signal>{a, b};
     }},
};

// The multiplex of the completed part of the output (from 2N, where the model's oscillators
// are at zero phase, to the last N).
multiplex::Reading read_multiplex(const std::vector<Signal>& out, int N, double rate) {
    return multiplex::read(out[0], out[1], size_t(2 * N), out[0].size() - size_t(N), rate);
}

double rms(const std::vector<Signal>& a, const std::vector<Signal>* b, size_t from, size_t to) {
    double s = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = from; i < to; ++i) {
            const double d = double(a[c][i]) - (b ? double((*b)[c][i]) : 0.0);
            s += d * d;
        }
    return std::sqrt(s / double(2 * (to - from)));
}

// Bounds fixed on the first working build (largest readings over the programs: multiplex peak
// 1.0324 on the side bursts, whole and split alike; above 18.7 kHz -89.4 dB whole, -61.0 dB
// split; split against whole -44.3 dB on pink noise, -71.8 dB on the side bursts, -82.1 dB on
// the sines). The split halves are circular: their wrapped-around samples carry the signal, the
// thresholds and the model's carrier of the other end of the half (the faded window and the
// model's half-frame set), so the halves differ from whole frames only by the circular filters.
constexpr double kPeakTolerance = 0.04;
constexpr double kHighsWholeDb = -80.0, kHighsSplitDb = -55.0;
constexpr double kSplitDifferenceDb = -40.0;

TEST(ClipCompositePath, MultiplexPeakGuardBandAndSplitAgreeOverThePrograms) {
    constexpr int kOrder = 11;
    const int N = 1 << kOrder;
    const double rate = 48000.0;
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const auto in = p.make(rate, size_t(10 * N));
        std::vector<Signal> outs[2];
        for (int split = 0; split < 2; ++split) {
            SCOPED_TRACE(split ? "split" : "whole");
            PathRig rig(kOrder, float(rate), split != 0);
            outs[split] = rig.Run(in, 2 * N);
            EXPECT_LT(rig.worst_high_db, split ? kHighsSplitDb : kHighsWholeDb);
            const multiplex::Reading m = read_multiplex(outs[split], N, rate);
            ASSERT_GT(m.peak, 0.5) << "numpy reading";
            EXPECT_LE(m.peak, 1.0 + kPeakTolerance);
            EXPECT_LT(m.guard_db, -60.0);
            std::printf("%s %s: highs %.1f dB, peak %.4f, guard %.1f dBFS\n", p.name, split ? "split" : "whole",
                        rig.worst_high_db, m.peak, m.guard_db);
        }
        const size_t from = size_t(2 * N), to = in[0].size() - size_t(N);
        const double diff_db = 20.0 * std::log10(rms(outs[1], &outs[0], from, to) / rms(outs[0], nullptr, from, to));
        EXPECT_LE(diff_db, kSplitDifferenceDb);
        std::printf("%s: split against whole %.1f dB\n", p.name, diff_db);
    }
}


// The record clips' eight-wide forms change nothing the path computes: the pink programme through
// the factory strictness and the heaviest, with the model's first RF option off and on, whole
// and split, gives the same output bits with the AVX2 switch off (the four-wide forms) and on.
TEST(ClipCompositePath, TheEightWideRecordClipsGiveTheSameOutputBits) {
    if (!cpu_has_sse2() || !cpu_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
    constexpr int kOrder = 11;
    const int N = 1 << kOrder;
    const double rate = 48000.0;
    const auto in = kPrograms[1].make(rate, size_t(6 * N));
    const bool saved = sse2_enabled.load(), saved_avx2 = avx2_enabled.load();
    sse2_enabled.store(true);
    for (int strictness : {15, 18})
        for (int rf = 0; rf < 2; ++rf)
            for (int split = 0; split < 2; ++split) {
                SCOPED_TRACE(testing::Message() << "strictness " << strictness << " rf " << rf << " split " << split);
                std::vector<Signal> outs[2];
                for (int eight = 0; eight < 2; ++eight) {
                    avx2_enabled.store(eight != 0);
                    PathRig rig(kOrder, float(rate), split != 0);
                    rig.settings.clipper_quality_composite = strictness;
                    rig.model->option_a = rf != 0;
                    outs[eight] = rig.Run(in, 2 * N);
                }
                for (int c = 0; c < 2; ++c) {
                    ASSERT_EQ(outs[0][c].size(), outs[1][c].size());
                    EXPECT_EQ(0, std::memcmp(outs[0][c].data(), outs[1][c].data(), outs[0][c].size() * sizeof(float)))
                        << "channel " << c;
                }
            }
    sse2_enabled.store(saved);
    avx2_enabled.store(saved_avx2);
}

// The pair's pre-limiter with its monitor output (the path ends there): a loud frame of bass and
// mids is changed, a quiet one kept; the whole-frame band merge (bands at the FFT order) and the
// merge in blocks of 2,048 agree, as both take the merged bins back into the frame.
TEST(ClipCompositePath, PreLimiterChangesALoudFrame) {
    constexpr int kOrder = 12;
    const int N = 1 << kOrder;
    auto frame_of = [&](double db) {
        std::vector<float> f(2 * kStride, 0.0f);
        const Signal a = sine(100.0, db, 48000.0, size_t(N)), b = sine(1500.0, db - 6.0, 48000.0, size_t(N));
        for (int i = 0; i < N; ++i) {
            f[i] = a[i] + b[i];
            f[kStride + i] = a[i] - b[i];
        }
        return f;
    };
    auto monitor = [&](int bands, const std::vector<float>& in) {
        PathRig rig(kOrder, 48000.0f, false);
        rig.settings.composite_low_frequencies_traditional_method = 1;
        rig.settings.Loudness_PreLimiter_On = 1;
        rig.settings.Loudness_PreLimiter_Hear = 1;
        rig.settings.Loudness_PreLimiter_Bands = bands;
        std::vector<float> frame = in, out(2 * kStride, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) frame[c * kStride + i] *= rig.h.windows->window[i];
        std::vector<float> windowed = frame;
        rig.Call(frame.data(), out.data());
        EXPECT_TRUE(rig.clip->composite_done);
        double d = 0.0, s = 0.0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) {
                d += std::pow(double(out[c * kStride + i]) - windowed[c * kStride + i], 2.0);
                s += std::pow(double(windowed[c * kStride + i]), 2.0);
            }
        return std::make_pair(out, 10.0 * std::log10(std::max(d / s, 1e-30)));
    };
    const auto loud = frame_of(12.0), quiet = frame_of(-20.0);
    const auto [whole, whole_change_db] = monitor(12, loud);
    const auto [blocks, blocks_change_db] = monitor(11, loud);
    EXPECT_GT(whole_change_db, -20.0);
    EXPECT_GT(blocks_change_db, -20.0);
    EXPECT_LT(monitor(12, quiet).second, -60.0);
    double d = 0.0, s = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = N / 4; i < 3 * N / 4; ++i) {
            d += std::pow(double(whole[c * kStride + i]) - blocks[c * kStride + i], 2.0);
            s += std::pow(double(blocks[c * kStride + i]), 2.0);
        }
    const double merge_db = 10.0 * std::log10(d / s);
    std::printf("change whole %.1f dB, blocks %.1f dB, quiet %.1f dB, whole against blocks %.1f dB\n", whole_change_db,
                blocks_change_db, monitor(12, quiet).second, merge_db);
    EXPECT_LT(merge_db, -20.0);
}

// The pair's intermodulation protection (the two-channel engine's frame step) in the composite
// path: it runs with the protection switch, before the pre-limiter when the pre-limiter follows
// it and after it otherwise, so a pre-limiter monitor output that ends the path shows which.
// A frame of the rig's framing (its window applied) with a + b in channel 0 and a - b in channel 1.
std::vector<float> sum_and_difference_frame(const PathRig& rig, const Signal& a, const Signal& b) {
    std::vector<float> frame(2 * kStride, 0.0f);
    for (int i = 0; i < rig.h.N; ++i) {
        frame[i] = (a[i] + b[i]) * rig.h.windows->window[i];
        frame[kStride + i] = (a[i] - b[i]) * rig.h.windows->window[i];
    }
    return frame;
}

struct FrameSteps final : Clip2Ch::FrameObserver {
    int calls = 0;
    void Called(int32_t, int32_t, float, float) override { ++calls; }
};

TEST(ClipCompositePath, IntermodulationProtectionAroundThePreLimiter) {
    constexpr int kOrder = 11;
    const int N = 1 << kOrder;
    struct Row {
        const char* name;
        uint8_t protection, after, prelimiter, lows, monitor;
        bool runs;
    };
    const Row rows[] = {
        {"protection off", 0, 1, 1, 1, 1, false},
        {"before a pre-limiter that follows it (monitored)", 1, 1, 1, 0, 1, true},
        {"after the pre-limiter of the traditional lows (monitored)", 1, 0, 1, 1, 1, false},
        {"after, without a pre-limiter", 1, 0, 0, 0, 0, true},
        {"before a pre-limiter that follows it, full path", 1, 1, 1, 0, 0, true},
    };
    const Signal a = sine(100.0, 12.0, 48000.0, size_t(N)), b = sine(1500.0, 6.0, 48000.0, size_t(N));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PathRig rig(kOrder, 48000.0f, false);
        FrameSteps steps;
        rig.clip->stereo_engine->frame_observer = &steps;
        rig.settings.bass_clip_enabled = row.protection;
        rig.settings.Loudness_PreLimiter_After_ABDP = row.after;
        rig.settings.Loudness_PreLimiter_On = row.prelimiter;
        rig.settings.composite_low_frequencies_traditional_method = row.lows;
        rig.settings.Loudness_PreLimiter_Hear = row.monitor;
        std::vector<float> frame = sum_and_difference_frame(rig, a, b), out(2 * kStride, 0.0f);
        rig.Call(frame.data(), out.data());
        EXPECT_TRUE(rig.clip->composite_done);
        EXPECT_EQ(steps.calls > 0, row.runs) << steps.calls;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < N; ++i) ASSERT_TRUE(std::isfinite(out[c * kStride + i])) << c << " " << i;
    }
}

// The pair's frame step takes its high-band re-synthesis from the gap settings, the pre-bass
// clipper as its pre-pass and the secondary bass clipper as its post-pass: the gap method gives
// the mode (none for the legacy method; the
// composite method clips the composite, the others each channel), the quality mode three or five
// rounds (the load-reducing modes also turn the composite method into the plain one), and the
// rounds' levels fall from (priority + 1) times the highs level (0.95 of it for the oversampled
// column) by a third or a quarter of the priority each; with a bass clipper on, its passes (at
// most one in the load-reducing modes) and level clip the frame before the band split (the
// pre-bass clipper) or after the smoothing (the secondary one). The smoothing holds the high band
// to the block envelope as often as the highs protection runs (its count, kept in the
// load-reducing modes).
TEST(ClipCompositePath, FrameStepTakesTheGapResynthesisAndTheBassClippers) {
    constexpr int kOrder = 11;
    constexpr float kPriority = 0.5f, kHighs = 1.2f;
    struct Row {
        const char* name;
        int method, quality;
        uint8_t pre, secondary;
        int rounds;
        bool limit_only;
        int highs_reps;  // the highs protection's count: the smoothing's
    };
    const Row rows[] = {
        {"legacy method", 0, 0, 1, 0, 0, false, 3},
        {"moving slopes", 1, 0, 0, 0, 5, true, 0},
        {"moving slopes composite", 2, 0, 0, 1, 5, false, 2},
        {"composite method, reduced load", 2, 3, 1, 1, 3, true, 5},
    };
    struct Recorder final : Clip2Ch::FrameObserver {
        std::vector<std::array<float, 3>> calls;  // call, value, level
        void Called(int32_t call, int32_t value, float level, float) override {
            calls.push_back({float(call), float(value), level});
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PathRig rig(kOrder, 48000.0f, false);
        Recorder rec;
        rig.clip->stereo_engine->frame_observer = &rec;
        ClipSettings& S = rig.settings;
        S.bass_clip_enabled = 1;
        S.Loudness_PreLimiter_After_ABDP = 0;
        S.Loudness_PreLimiter_On = 0;
        S.clipper_new_highs_gap_protection_LoudHighsGapProtectionMethod = row.method;
        S.loudHighsGapProtection_high_frequency_priority = kPriority;
        S.Loudness_abdp_highs_clipping_level = kHighs;
        S.clipper_highs_protection_reps = row.highs_reps;
        S.stage1_clipper_lowbass_on = row.pre;
        S.stage1_clipper_bass_strict_clipping_reps = 3;
        S.stage1_lowbass_clip_level = 0.8f;
        S.stage3_clipper_lowbass_on = row.secondary;
        S.stage3_clipper_bass_strict_clipping_reps = 2;
        S.stage3_clipper_lowbass_static_clip_stopfreq_1 = 80.0f;
        S.stage3_clipper_lowbass_static_clip_stopfreq_2 = 160.0f;
        S.stage3_lowbass_clip_level = 0.9f;
        rig.clip->inputs.quality_mode = row.quality;
        const int N = rig.h.N;
        const Signal a = sine(100.0, 12.0, 48000.0, size_t(N)), b = sine(6500.0, 6.0, 48000.0, size_t(N));
        std::vector<float> frame = sum_and_difference_frame(rig, a, b), out(2 * kStride, 0.0f);
        rig.Call(frame.data(), out.data());
        EXPECT_TRUE(rig.clip->composite_done);
        int rounds = 0;
        bool split = false, smoothed = false, pre = false, post = false;
        for (size_t k = 0; k < rec.calls.size(); ++k) {
            const int call = int(rec.calls[k][0]);
            if (call == Clip2Ch::kCallResynthesisStep) {
                ASSERT_LT(k + 1, rec.calls.size());
                const float weight = 1.0f - float(rounds) / (row.rounds == 3 ? 3.0f : 4.0f);
                EXPECT_FLOAT_EQ(rec.calls[k][2], weight) << rounds;
                const int submit = int(rec.calls[k + 1][0]);
                EXPECT_EQ(submit, row.limit_only ? Clip2Ch::kCallLimitOnly : Clip2Ch::kCallTransform) << rounds;
                EXPECT_NEAR(rec.calls[k + 1][2], (weight * kPriority + 1.0f) * kHighs * 0.95f * 32768.0f, 0.5f)
                    << rounds;
                ++rounds;
            }
            if (call == Clip2Ch::kCallChannelProcess) split = true;
            if (call == Clip2Ch::kCallLowBand && !split) {
                pre = true;
                EXPECT_EQ(int(rec.calls[k][1]), row.quality > 2 ? 1 : 3);
                EXPECT_FLOAT_EQ(rec.calls[k][2], 0.8f);
            }
            if (call == Clip2Ch::kCallSmoothing) {
                smoothed = true;
                EXPECT_EQ(int(rec.calls[k][1]), row.highs_reps);
            }
            if (call == Clip2Ch::kCallLowBand && smoothed) {
                post = true;
                EXPECT_EQ(int(rec.calls[k][1]), row.quality > 2 ? 1 : 2);
                EXPECT_FLOAT_EQ(rec.calls[k][2], 0.9f);
            }
        }
        EXPECT_EQ(rounds, row.rounds);
        EXPECT_TRUE(smoothed);
        EXPECT_EQ(pre, row.pre != 0);
        EXPECT_EQ(post, row.secondary != 0);
    }
}

// The block tells the stereo engine whether the bass share goes to the composite: set while the
// low frequencies are not clipped by the traditional method (a load-reducing quality mode also
// drops that method), cleared while they are; whatever the byte held before does not matter.
TEST(ClipCompositePath, TheBassShareByteFollowsTheLowFrequencyMethod) {
    struct Row {
        int traditional_low;
        int quality_mode;
        uint8_t held;
        uint8_t expected;
    };
    const Row rows[] = {{0, 0, 0, 1}, {1, 0, 1, 0}, {1, 2, 0, 1}, {0, 3, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "traditional low " << r.traditional_low << ", quality " << r.quality_mode);
        PathRig rig(11, 48000.0f, false);
        rig.settings.composite_low_frequencies_traditional_method = r.traditional_low;
        rig.clip->inputs.quality_mode = r.quality_mode;
        rig.clip->stereo_engine->bass_share_active = r.held;
        rig.CallOnSine(80.0);
        EXPECT_TRUE(rig.clip->composite_done);
        EXPECT_EQ(rig.clip->stereo_engine->bass_share_active, r.expected);
    }
}

// The final frame loop runs as many main iterations as the channel analysis gives for the
// composite strictness: that of the efficiency method while it is on, else the plain composite
// one (never the non-composite strictness), capped by the load-reducing quality modes, plus two.
// The same whether the column steps' analysis is reused or the path runs its own (low
// frequencies by the traditional method).
TEST(ClipCompositePath, TheFinalFrameLoopRunsTheCompositeStrictness) {
    struct Row {
        uint8_t efficiency_method;
        int method_strictness, composite_strictness, quality_mode, traditional_low;
        int iterations;
    };
    const Row rows[] = {
        {1, 8, 15, 0, 0, 10},  // the factory values
        {1, 8, 15, 0, 1, 10},  {1, 18, 15, 1, 0, 12}, {0, 8, 15, 0, 0, 17}, {0, 8, 15, 1, 0, 12},
        {1, 8, 15, 2, 0, 8},   {1, 8, 15, 3, 0, 5},   {1, 8, 15, 4, 0, 4},  {1, -3, 15, 0, 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "method " << int(r.efficiency_method) << " strictness "
                                        << r.method_strictness << "/" << r.composite_strictness << ", quality "
                                        << r.quality_mode << ", traditional low " << r.traditional_low);
        PathRig rig(11, 48000.0f, false);
        rig.settings.clipper_quality = 1;
        rig.settings.new_clip_method_mirror_vantor = r.efficiency_method;
        rig.settings.clipper_quality_composite_vantor = r.method_strictness;
        rig.settings.clipper_quality_composite = r.composite_strictness;
        rig.settings.composite_low_frequencies_traditional_method = r.traditional_low;
        rig.clip->inputs.quality_mode = r.quality_mode;
        rig.CallOnSine(1000.0);
        ASSERT_TRUE(rig.clip->composite_done);
        EXPECT_EQ(rig.clip->stereo_engine->loop_iterations, r.iterations);
        EXPECT_EQ(rig.model->iterations, r.iterations) << "the model keeps the final loop's count";
    }
}

// The model's hand-off before the frame loops: its cut-off is channel 0's when the chain gives one
// (the integer hertz of the channel), 16 kHz otherwise; the quadrature term (the model's record
// written by the post steps) runs only with both the setting and the model's switch, whatever
// the model's RF options.
TEST(ClipCompositePath, TheModelTakesTheCutOffAndGivesTheQuadratureSwitch) {
    struct Row {
        bool lowpass_on;
        float lowpass_hz;
        uint8_t add_quadrature;
        bool quadrature_switch, option_a, option_b;
        float cutoff;
        bool record;
    };
    const Row rows[] = {
        {false, 12000.0f, 0, false, false, false, 16000.0f, false},
        {true, 15000.0f, 0, false, false, false, 15000.0f, false},
        {true, 9500.7f, 1, false, false, false, 9500.0f, false},
        {false, 100000.0f, 0, true, false, false, 16000.0f, false},
        {true, 17000.0f, 1, true, false, false, 17000.0f, true},
        {false, 100000.0f, 0, false, true, true, 16000.0f, false},
        {false, 100000.0f, 0, false, false, true, 16000.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "lowpass " << r.lowpass_on << " " << r.lowpass_hz << " Hz, quadrature "
                                        << int(r.add_quadrature) << "/" << r.quadrature_switch << ", options "
                                        << r.option_a << r.option_b);
        PathRig rig(11, 48000.0f, false);
        rig.settings.clipper_quality = 1;
        rig.settings.composite_add_quadrature = r.add_quadrature;
        rig.clip->inputs.lowpass_on = r.lowpass_on;
        rig.clip->inputs.lowpass_hz = r.lowpass_hz;
        rig.model->quadrature = r.quadrature_switch;
        rig.model->option_a = r.option_a;
        rig.model->option_b = r.option_b;
        std::fill(rig.model->record.begin(), rig.model->record.end(), 0.0f);
        rig.CallOnSine(1000.0);
        ASSERT_TRUE(rig.clip->composite_done);
        EXPECT_EQ(rig.model->cutoff_hz, r.cutoff);
        const bool written = std::any_of(rig.model->record.begin(), rig.model->record.begin() + 4 * rig.h.N,
                                         [](float v) { return v != 0.0f; });
        EXPECT_EQ(written, r.record);
    }
}

// After the pair is written the model's frame is band-limited (this model halves it) and
// overlap-added: over consecutive frames the output is the direct computation with the previous
// frame's end, the model's tail carried from call to call. The monitor output of the pre-limiter
// ends the path before that step.
TEST(ClipCompositePath, TheModelsOwnSignalIsBandLimitedAndOverlapAdded) {
    PathRig rig(11, 48000.0f, false);
    const int T = 4 * rig.h.N, M = T / 4, U = T - M;
    std::vector<float> wa(T), wb(T), frame(T), tail(T, 0.0f), output(T, 0.0f), previous(T, 0.0f);
    for (int i = 0; i < T; ++i) {
        wa[i] = 0.25f + 0.5f * float(i) / float(T);
        wb[i] = 1.0f - 0.75f * float(i) / float(T);
    }
    rig.model->signal = {T, M, wa.data(), wb.data(), frame.data(), tail.data(), output.data()};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        for (int i = 0; i < T; ++i) frame[i] = float(std::sin(0.01 * double(i) + call) * 1000.0 + call);
        std::vector<float> limited(frame);
        for (float& v : limited) v *= 0.5f;
        rig.CallOnSine(1000.0);
        ASSERT_TRUE(rig.clip->composite_done);
        EXPECT_EQ(rig.model->band_limits, call + 1);
        for (int i = 0; i < T; ++i) {
            const float want = i >= U ? wb[i] * limited[i] : i < M ? wa[i] * limited[i] + wa[U + i] * previous[U + i]
                                                                   : limited[i];
            ASSERT_FLOAT_EQ(output[i], want) << "sample " << i;
        }
        previous = limited;
    }
    rig.settings.Loudness_PreLimiter_On = 1;
    rig.settings.Loudness_PreLimiter_Hear = 1;
    rig.settings.composite_low_frequencies_traditional_method = 1;
    rig.CallOnSine(1000.0);
    EXPECT_TRUE(rig.clip->composite_done);
    EXPECT_EQ(rig.model->band_limits, 3);
}

// With the job thread asked for, the composite path gives column 1's job thread (where the
// two-channel engine's tasks run) the real-time priority of the calling thread, also when the
// column steps (which copy it for their own job) are skipped; without it the thread keeps its own.
ORLAVEX_LABELS("realtime threads");
TEST(ClipCompositePath, TheJobThreadTakesTheCallersPriority) {
    if (!kRealTimePriorities) GTEST_SKIP() << "real-time priorities are not applied in this build";
    sched_param mine{};
    int myPolicy = 0;
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &myPolicy, &mine), 0);
    ASSERT_EQ(mine.sched_priority, 0) << "the test starts from a normal thread";
    sched_param fifo{};
    fifo.sched_priority = 10;
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "job thread" : "inline");
        PathRig rig(11, 48000.0f, false);
        rig.settings.composite_low_frequencies_traditional_method = 1;  // the column steps are skipped
        rig.clip->stereo_engine->job = &rig.slot;
        rig.clip->inputs.use_job_thread = threaded;
        JobThread job(&rig.clip->columns);  // made at the normal priority
        std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
        const Signal a = sine(300.0, 6.0, 48000.0, size_t(rig.h.N));
        for (int i = 0; i < rig.h.N; ++i) frame[i] = frame[kStride + i] = a[i] * rig.h.windows->window[i];
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) != 0) GTEST_SKIP() << "no real-time priority here";
        rig.clip->Process(nullptr, job.slots, &rig.h.context, rig.bins.data(), frame.data(), frame.data(), out.data(),
                          1, 2, true, rig.model.get(), false, false, 0);
        pthread_setschedparam(pthread_self(), myPolicy, &mine);
        EXPECT_TRUE(rig.clip->composite_done);
        sched_param p{};
        int policy = -1;
        ASSERT_EQ(pthread_getschedparam(job.slots[1].thread, &policy, &p), 0);
        EXPECT_EQ(policy, threaded ? SCHED_FIFO : myPolicy);
        EXPECT_EQ(p.sched_priority, threaded ? 10 : 0);
    }
}

}  // namespace
