// The clipper block's frame through the chain's framing: the peak ceiling per sign over a table
// of program signals, the four call places, the output guard, the pool's balance and a short
// pool, the per-call set-up rows and the side limiter (the threaded cases: clip_threads_test.cpp).
#include <gtest/gtest.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/clip_process_rig.h"
#include "support/composite_rig.h"

namespace {

using namespace cliptest;

Signal square(double f, double db, double rate, size_t len) {
    Signal s = sine(f, 0.0, rate, len);
    const float a = float(32768.0 * std::pow(10.0, db / 20.0));
    for (auto& v : s) v = v >= 0.0f ? a : -a;
    return s;
}

struct Peaks {
    double pos = 0.0, neg = 0.0, true_peak = 0.0;  // true peak on the 16-bit scale
    // The largest value and the lowest between the samples under ideal band-limited interpolation.
    double ideal_pos = 0.0, ideal_neg = 0.0;
};

// The largest and the lowest value of y over [from, to) at four times the rate, under ideal band-limited
// interpolation: segments of 4,096 samples with 2,048 on either side transformed at 8,192 points,
// zero-padded to 32,768 (the Nyquist bin split between its two images) and transformed back.
// libebur128's true-peak filter is a short interpolator that reads content in the top 2 kHz or so
// below the Nyquist frequency differently; this one does not.
std::pair<double, double> ideal_peaks(const Signal& y, size_t from, size_t to) {
    constexpr int kSeg = 4096, kMargin = 2048, kLen = kSeg + 2 * kMargin, kUp = 4;
    std::vector<float> buf(kUp * kLen + 2);
    double hi = 0.0, lo = 0.0;
    for (size_t s = from; s < to; s += kSeg) {
        std::fill(buf.begin(), buf.end(), 0.0f);
        for (int i = 0; i < kLen; ++i) {
            const long j = long(s) - kMargin + i;
            if (j >= 0 && j < long(y.size())) buf[i] = y[size_t(j)];
        }
        fft_forward_inplace(fft_specs[12], buf.data(), nullptr);
        buf[kLen] *= 0.5f;
        buf[kLen + 1] = 0.0f;
        clear_spectrum_tail(kLen, kUp, buf.data());
        fft_inverse_inplace(fft_specs[14], buf.data(), nullptr);
        const size_t end = std::min(size_t(kSeg), to - s);
        for (size_t i = kUp * kMargin; i < kUp * (kMargin + end); ++i) {
            hi = std::max(hi, double(kUp) * buf[i]);
            lo = std::min(lo, double(kUp) * buf[i]);
        }
    }
    return {hi, lo};
}

// Sample peaks over [from, to), the samples the framing has completed; the true peak over the
// whole output (which fades in and out with the framing: a cut into the middle would ring).
Peaks measure(const std::vector<Signal>& out, size_t from, size_t to, double rate) {
    Peaks p;
    ebur128_state* st = ebur128_init(unsigned(out.size()), unsigned(rate), EBUR128_MODE_TRUE_PEAK);
    const size_t len = out[0].size();
    std::vector<float> inter(len * out.size());
    for (size_t i = 0; i < len; ++i)
        for (size_t c = 0; c < out.size(); ++c) {
            const float v = out[c][i];
            if (i >= from && i < to) {
                p.pos = std::max(p.pos, double(v));
                p.neg = std::min(p.neg, double(v));
            }
            inter[i * out.size() + c] = v / 32768.0f;
        }
    ebur128_add_frames_float(st, inter.data(), len);
    for (unsigned c = 0; c < out.size(); ++c) {
        double tp = 0.0;
        ebur128_true_peak(st, c, &tp);
        p.true_peak = std::max(p.true_peak, tp * 32768.0);
    }
    ebur128_destroy(&st);
    for (const Signal& y : out) {
        const auto [hi, lo] = ideal_peaks(y, from, to);
        p.ideal_pos = std::max(p.ideal_pos, hi);
        p.ideal_neg = std::min(p.ideal_neg, lo);
    }
    return p;
}

struct Program {
    const char* name;
    std::function<std::vector<Signal>(double rate, size_t len)> make;
    double true_db = 0.5;
    float lowpass_hz = 0.0f;  // the output band limit of the channel engines (0: none)
};

std::vector<Program> programs() {
    auto stereo = [](Signal s) { return std::vector<Signal>{s, s}; };  // L = R
    std::vector<Program> list;
    static const char* const kSines[] = {"sine100+6", "sine100+12", "sine100+20", "sine1k+6",  "sine1k+12",
                                         "sine1k+20", "sine10k+6",  "sine10k+12", "sine10k+20"};
    const double freqs[] = {100.0, 1000.0, 10000.0}, drives[] = {6.0, 12.0, 20.0};
    for (int f = 0; f < 3; ++f)
        for (int d = 0; d < 3; ++d) {
            const double hz = freqs[f], db = drives[d];
            list.push_back({kSines[3 * f + d], [=](double r, size_t n) { return stereo(sine(hz, db, r, n)); }});
        }
    list.push_back({"square1k+12", [=](double r, size_t n) { return stereo(square(1000, 12, r, n)); }});
    // Pink noise keeps its content up to the Nyquist frequency, and the clipped output uses the
    // top 2 kHz below it to hold its peaks: between the samples it stays within +0.07 dB of the
    // ceiling under ideal interpolation, but libebur128's short true-peak interpolator reads
    // +0.86 dB (N = 4,096) and +1.03 dB (N = 1,024) there (measured). With the output band
    // limit of the FM chain (16 kHz here) the meter reads +0.04 and +0.07 dB.
    list.push_back({"pink+12", [=](double, size_t n) { return stereo(pink(12, n)); }, 1.2});
    list.push_back({"pink+12 below 16 kHz", [=](double, size_t n) { return stereo(pink(12, n)); }, 0.5, 16000.0f});
    list.push_back({"bursts+12", [=](double r, size_t n) { return stereo(bursts(12, r, n)); }});
    list.push_back(
        {"left only", [=](double r, size_t n) { return std::vector<Signal>{sine(1000, 12, r, n), Signal(n, 0.0f)}; }});
    return list;
}

// Sample peak per sign at most 32768 x scale + sample_db, and the peaks per sign between the
// samples under ideal interpolation too; true peak (libebur128) at most true_db above the larger
// ceiling + 0.2 dB.
void expect_ceiling(const std::vector<Signal>& out, int N, double rate, float upper, float lower, const char* what,
                    double sample_db = 0.2, double true_db = 0.5) {
    const size_t from = size_t(2 * N), to = out[0].size() - size_t(N);
    const Peaks p = measure(out, from, to, rate);
    const double tol = std::pow(10.0, sample_db / 20.0);
    EXPECT_LE(p.pos, 32768.0 * upper * tol) << what;
    EXPECT_GE(p.neg, -32768.0 * lower * tol) << what;
    EXPECT_LE(p.ideal_pos, 32768.0 * upper * tol) << what;
    EXPECT_GE(p.ideal_neg, -32768.0 * lower * tol) << what;
    EXPECT_LE(p.true_peak, 32768.0 * std::max(upper, lower) * std::pow(10.0, (0.2 + true_db) / 20.0)) << what;
    EXPECT_GT(p.pos, 1000.0) << what;  // something came through
}

// Every program at place B with unequal scales: 48 kHz with N = 1,024 and 44.1 kHz with N = 4,096.
TEST(ClipProcess, PeakCeilingPerSignOverThePrograms) {
    struct Config {
        int order;
        float rate;
    };
    for (const Config k : {Config{10, 48000.0f}, Config{12, 44100.0f}}) {
        Rig rig(k.order, k.rate);
        rig.clip->inputs.clip_upper_scale = 0.9f;
        rig.clip->inputs.clip_lower_scale = 0.8f;
        const int N = 1 << k.order;
        const size_t len = size_t(N) * (k.order == 10 ? 10 : 5);
        for (const Program& p : programs()) {
            rig.clip->inputs.lowpass_on = p.lowpass_hz > 0.0f;
            rig.clip->inputs.lowpass_hz = p.lowpass_hz > 0.0f ? p.lowpass_hz : 100000.0f;
            const auto in = p.make(double(k.rate), len);
            const auto out = rig.Run(in, kB);
            expect_ceiling(out, N, double(k.rate), 0.9f, 0.8f, p.name, 0.2, p.true_db);
        }
    }
}

// The places, both rates and both frame sizes on a hot sine.
struct PlaceCase {
    int order;
    float rate;
    Place place;
};
class ClipPlaces : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ClipPlaces, PeakCeilingHolds) {
    const PlaceCase k = GetParam();
    Rig rig(k.order, k.rate);
    rig.clip->inputs.clip_upper_scale = 0.95f;
    rig.clip->inputs.clip_lower_scale = 0.85f;
    const int N = 1 << k.order;
    const auto in = std::vector<Signal>{sine(1000, 12, k.rate, 7 * N), sine(700, 12, k.rate, 7 * N)};
    const auto out = rig.Run(in, k.place);
    // Neutral parameters clip at 0.98 whatever the scales. Place A is the completion pass, called
    // with clip mode 0: its final clip runs at the base rate, so the last shaping's regrowth stays
    // within the sample bound (with the oversampled final clip of the other places, two iterations
    // leave +0.8 dB on this input).
    const bool a = k.place == kA;
    expect_ceiling(out, N, k.rate, a ? 0.98f : 0.95f, a ? 0.98f : 0.85f, "place");
}

INSTANTIATE_TEST_SUITE_P(Places, ClipPlaces,
                         ::testing::Values(PlaceCase{10, 48000.0f, kA}, PlaceCase{10, 44100.0f, kB},
                                           PlaceCase{10, 48000.0f, kC}, PlaceCase{10, 44100.0f, kD},
                                           PlaceCase{12, 48000.0f, kB}, PlaceCase{12, 44100.0f, kD},
                                           PlaceCase{12, 44100.0f, kA}));

// Output guard: values outside (-400,000, 400,000), exactly 400,000 and NaN leave as 0. The
// bass-only column step hands its analysed frame straight to the output.
TEST(ClipProcess, OutputGuardZeroesHugeAndNotANumber) {
    Rig rig(8, 48000.0f);
    rig.settings.bass_only = 1;
    std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
    frame[5] = 1e6f;
    frame[6] = 400000.0f;
    frame[7] = -400000.0f;
    frame[8] = 399000.0f;
    frame[kStride + 9] = -1e6f;
    rig.Call(frame.data(), out.data(), 2, kB);
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(out[6], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_NEAR(out[8], 399000.0f, 1.0f);
    EXPECT_EQ(out[kStride + 9], 0.0f);
    frame[20] = std::nanf("");
    rig.Call(frame.data(), out.data(), 2, kB);
    for (int i = 0; i < 256; ++i) EXPECT_FALSE(std::isnan(out[i])) << i;
}

TEST(ClipProcess, ShortPoolPassesTheFrameThroughOnce) {
    Rig rig(8, 48000.0f);
    std::vector<float*> held;
    while (free_count(*rig.h.pool) > 8) held.push_back(claim_ss(rig.h.pool.get()));
    std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
    for (int i = 0; i < 256; ++i) frame[i] = frame[kStride + i] = 50000.0f * std::sin(0.1f * float(i));
    frame[3] = std::nanf("");
    // One line for the whole process at most (an earlier short pool may have said it already).
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 3; ++k) {
        rig.Call(frame.data(), out.data(), 2, kB);
        EXPECT_EQ(free_count(*rig.h.pool), 8);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = said.find("scratch pool too short"); at != std::string::npos;
         at = said.find("scratch pool too short", at + 1))
        ++lines;
    EXPECT_LE(lines, 1u) << said;
    EXPECT_TRUE(rig.clip->short_pool_reported);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[10], frame[10]);
    EXPECT_EQ(out[kStride + 100], frame[kStride + 100]);
    for (float* b : held) release_ss(rig.h.pool.get(), b);
    // With the pool back the frame is clipped.
    rig.Call(frame.data(), out.data(), 2, kB);
    float peak = 0.0f;
    for (int i = 0; i < 256; ++i) peak = std::max(peak, std::fabs(out[i]));
    EXPECT_LT(peak, 40000.0f);
}

// The side limiter's buffer counts: with the fewest free buffers that let the frame be clipped
// without the limiter, the frame with the limiter on passes through, and one more buffer clips it.
TEST(ClipProcess, ShortPoolCountsTheSideLimiterBuffer) {
    std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
    for (int i = 0; i < 256; ++i) {
        frame[i] = 50000.0f * std::sin(0.1f * float(i));
        frame[kStride + i] = -frame[i];
    }
    // True when a call with `free` free buffers clipped the frame (sample 10 is over the ceiling).
    auto clipped_with = [&](int free, bool limit) {
        Rig rig(8, 48000.0f);
        rig.clip->inputs.stereo_limit_on = limit;
        std::vector<float*> held;
        while (free_count(*rig.h.pool) > free) held.push_back(claim_ss(rig.h.pool.get()));
        std::fill(out.begin(), out.end(), 0.0f);
        rig.Call(frame.data(), out.data(), 2, kB);
        EXPECT_EQ(free_count(*rig.h.pool), free);
        for (float* b : held) release_ss(rig.h.pool.get(), b);
        return out[10] != frame[10];
    };
    int least = kScratchBufferCount;
    while (least > 1 && clipped_with(least - 1, false)) --least;
    ASSERT_LT(least, kScratchBufferCount);
    EXPECT_FALSE(clipped_with(least - 1, false));
    EXPECT_FALSE(clipped_with(least, true));
    EXPECT_TRUE(clipped_with(least + 1, true));
}

// ---- Intermodulation protection through the block ----

// The clipper values the program starts with where they bear on the protection (the record's
// own defaults stand in until the settings layer writes it).
void program_start_values(ClipSettings& s) {
    s.clipper_quality = 6;
    s.clipper_bass_strict_clipping_reps = 1;
    s.clipper_highs_protection_reps = 3;
    s.clipper_mids_strict_clipping_reps = 1;
    s.clipper_bass_high_imd_reduction_start = 60.0f;
    s.clipper_protect_voice_vibrations = 1;
    s.Loudness_abdp_highs_clipping_level = 1.42f;
    s.Loudness_abdp_mids_clipping_level = 1.19f;
    s.bass_clipping_smooth_slope = 1;
    s.clipper_lowbass_static_clip_stopfreq_1 = 80.0f;
    s.clipper_lowbass_static_clip_stopfreq_2 = 220.0f;
    s.Loudness_strict_never_raise_above = 0.91f;
    s.clipper_bass_nonconstant_tone_sensitivity = 1.5f;
    s.clipper_bass_nonconstant_tone_sensitivity_highs = 1.0f;
}

// Power of a settled output within +-1 Hz of given frequencies: a Hann-windowed transform of
// 65,536 samples (0.73 Hz per bin at 48 kHz) from `from` on.
struct SettledSpectrum {
    std::vector<double> power;
    double bin_hz;
    SettledSpectrum(const Signal& y, size_t from, double rate) : power(32769), bin_hz(rate / 65536.0) {
        std::vector<float> buf(65538);
        for (size_t i = 0; i < 65536; ++i)
            buf[i] = y[from + i] * float(0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / 65536.0));
        fft_forward_inplace(fft_specs[15], buf.data(), nullptr);
        for (size_t k = 0; k < power.size(); ++k)
            power[k] = double(buf[2 * k]) * buf[2 * k] + double(buf[2 * k + 1]) * buf[2 * k + 1];
    }
    double Around(double f) const {
        double e = 0.0;
        for (int k = int((f - 1.0) / bin_hz); k <= int((f + 1.0) / bin_hz); ++k) e += power[size_t(k)];
        return e;
    }
};

// 60 Hz at +6 dB with 7 kHz at a quarter of its level (L = R, the oversampled final clip).
// Without the protection the clip chops the 7 kHz tone wherever the bass peaks: the tone comes
// out about 22 dB down. With it the tone keeps its level, and the products at 7 kHz +- k 60 Hz
// (k = 1 .. 4) measured against the tone that carries them are lower by the margin of each row:
// 21.8 dB with the record as built and 14.0 dB with the values the program starts with
// (measured), kept as bounds with 3 dB to spare. (Their energy alone stays about as it was, and
// grows by 6 dB with the start values: there is 20 dB more tone to carry them.)
TEST(ClipImdProtection, KeepsTheHighsAndLowersTheirProductsAgainstThem) {
    struct Row {
        const char* name;
        bool start_values;
        double min_drop_db;
    };
    for (const Row& row : {Row{"record as built", false, 18.8}, Row{"program start values", true, 11.0}}) {
        SCOPED_TRACE(row.name);
        struct Result {
            double tone, products;
        };
        auto run = [&](bool on) {
            Rig rig(12, 48000.0f);
            if (row.start_values) program_start_values(rig.settings);
            rig.settings.bass_clip_enabled = on;
            const size_t len = 96000;
            Signal x = sine(60, 6, 48000.0, len);
            const Signal h = sine(7000, -6, 48000.0, len);
            for (size_t i = 0; i < len; ++i) x[i] += h[i];
            const auto out = rig.Run({x, x}, kB);
            const SettledSpectrum S(out[0], 2 * 4096, 48000.0);
            Result r{S.Around(7000.0), 0.0};
            for (int k = 1; k <= 4; ++k) r.products += S.Around(7000.0 - 60.0 * k) + S.Around(7000.0 + 60.0 * k);
            return r;
        };
        const Result off = run(false), on = run(true);
        const double tone_gain_db = 10.0 * std::log10(on.tone / off.tone);
        const double drop_db = 10.0 * std::log10((off.products / off.tone) / (on.products / on.tone));
        EXPECT_GT(tone_gain_db, 15.0);
        EXPECT_GT(drop_db, row.min_drop_db);
        RecordProperty(std::string(row.name) + " tone gain dB", std::to_string(tone_gain_db));
        RecordProperty(std::string(row.name) + " product drop dB", std::to_string(drop_db));
        RecordProperty(std::string(row.name) + " product energy change dB",
                       std::to_string(10.0 * std::log10(on.products / off.products)));
    }
}

// ---- Per-call set-up rows ----

TEST(ClipSetUp, Crossovers) {
    const ClipCrossovers m1 = clip_crossovers(1, false, 3500.0f);
    const float want1[7] = {3500, 6500, 4800, 10200, 6100, 8900, 650};
    const float got1[7] = {m1.freq_base, m1.freq_span, m1.upper_base, m1.upper_span, m1.upper_base_last,
                           m1.upper_span_last, m1.freq_offset};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got1[i], want1[i]) << i;
    EXPECT_FALSE(m1.legacy);
    const float want0[7] = {5800, 5400, 7000, 7000, 7000, 7000, 0};
    for (const ClipCrossovers& m0 : {clip_crossovers(0, false, 3500.0f), clip_crossovers(0, false, 1500.0f),
                                     clip_crossovers(2, true, 4000.0f)}) {
        const float got0[7] = {m0.freq_base, m0.freq_span, m0.upper_base, m0.upper_span, m0.upper_base_last,
                               m0.upper_span_last, m0.freq_offset};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got0[i], want0[i]) << i;
        EXPECT_TRUE(m0.legacy);
    }
}

TEST(ClipSetUp, GapStagesAndOldMode) {
    ClipSettings s;
    s.clipper_highs_gap_protection_always = 1;
    struct Row {
        int stages;
        bool hq;
        int want_s, want_g;
    };
    for (const Row& r : {Row{5, false, 3, 0}, Row{4, false, 2, 0}, Row{5, true, 5, 0}, Row{0, false, 0, 1},
                         Row{1, false, 1, 0}}) {
        s.clipper_new_highs_gap_protection = r.stages;
        const ClipGapModes g = clip_gap_modes(s, r.hq, false);
        EXPECT_EQ(g.stages, r.want_s) << r.stages;
        EXPECT_EQ(g.old_mode, r.want_g) << r.stages;
    }
    s.clipper_new_highs_gap_protection = 0;
    s.clipper_highs_gap_protection_always_hq = 1;
    EXPECT_EQ(clip_gap_modes(s, false, false).old_mode, 2);
    s.clipper_highs_gap_protection_always = 0;
    EXPECT_EQ(clip_gap_modes(s, true, false).old_mode, 0);
    s.clipper_highs_gap_protection_preemphasized = 1;
    s.clipper_highs_gap_protection_preemphasized_hq = 1;
    EXPECT_EQ(clip_gap_modes(s, true, true).old_mode, 2);
    EXPECT_EQ(clip_gap_modes(s, false, true).old_mode, 1);
}

TEST(ClipSetUp, CurveKeepsOnlyBoosts) {
    EXPECT_EQ(clip_curve_excess(-3.0f), 0.0f);
    EXPECT_EQ(clip_curve_excess(0.0f), 0.0f);
    EXPECT_NEAR(clip_curve_excess(6.02f), 1.0f, 1e-3f);
}

TEST(ClipSetUp, QualityModeFourLimitsStrictnessAndRepetitions) {
    Rig rig(8, 48000.0f);
    rig.settings.clipper_quality = 15;
    rig.settings.clipper_bass_strict_clipping_reps = 4;
    rig.settings.clipper_mids_strict_clipping_reps = 3;
    rig.settings.stage1_clipper_bass_strict_clipping_reps = 5;
    rig.settings.stage3_clipper_bass_strict_clipping_reps = 0;
    rig.settings.bass_new_900_bass_clipper_steps = 3;
    rig.settings.clipper_new_highs_gap_protection = 5;
    rig.clip->inputs.quality_mode = 4;
    rig.clip->inputs.high_quality = true;
    std::vector<float> frame(2 * kStride, 100.0f), out(2 * kStride, 0.0f);
    rig.Call(frame.data(), out.data(), 2, kB);
    for (const auto& ch : rig.clip->channel_engines) {
        EXPECT_EQ(ch->strictness, 2);
        EXPECT_EQ(ch->bass_reps, 1);
        EXPECT_EQ(ch->mids_reps, 1);
        EXPECT_EQ(ch->bass_stage1_reps, 1);
        EXPECT_EQ(ch->bass_stage3_reps, 0);
        EXPECT_EQ(ch->bass_clip_steps, 1);
        EXPECT_EQ(ch->gap_stages, 3);
        EXPECT_EQ(ch->quality_mode, 4);
    }
}

TEST(ClipSetUp, CompositeWithMonoInputFeedsBothEngines) {
    Rig rig(8, 48000.0f);
    rig.clip.reset(new Clip(&rig.settings, 40, 1, 0));  // with its two-channel engine
    DsbModel model(48000.0f, 0.0f);
    std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
    for (int i = 0; i < 256; ++i) frame[i] = 40000.0f * std::sin(0.2f * float(i));
    rig.clip->Process(nullptr, nullptr, &rig.h.context, rig.bins.data(), frame.data(), frame.data(), out.data(), 0,
                      1, true, &model, false, false, 0);
    EXPECT_TRUE(rig.clip->composite_done);
    EXPECT_GT(rig.clip->channel_engines[0]->frame_energy, 1.0f);
    EXPECT_EQ(rig.clip->channel_engines[0]->frame_energy, rig.clip->channel_engines[1]->frame_energy);
    EXPECT_TRUE(rig.clip->channel_engines[0]->imd_only);
}

// ---- Side limiter ----

TEST(ClipSideLimiter, OutputStepHalvesTheSideAtTwiceTheFloor) {
    const float L[2] = {3.0f, -1.0f}, R[2] = {1.0f, 5.0f};
    float o0[2], o1[2];
    side_limit_output(L, R, o0, o1, 2, 2.0304568f);
    EXPECT_NEAR(o0[0] - o1[0], 1.0f, 1e-5f);  // side 2 -> 1
    EXPECT_NEAR(o0[0] + o1[0], 4.0f, 1e-5f);  // mid kept
    EXPECT_NEAR(o0[1] - o1[1], -3.0f, 1e-5f);
    side_limit_output(L, R, o0, o1, 2, 1.0f);  // below the floor: unchanged
    EXPECT_EQ(o0[0], 3.0f);
    EXPECT_EQ(o1[1], 5.0f);
}

TEST(ClipSideLimiter, IterationsRaiseTheCorrectionToTheirPower) {
    const float tail[1] = {1.0f}, win[1] = {1.0f};
    for (int t = 0; t < 7; ++t) {
        // One sample (at four times the rate, quarter level): mid 0, side large.
        float L[1] = {8000.0f}, R[1] = {-8000.0f};
        const float w = 1.0f / 8192.0f;
        const float m = 0.0f, h = 0.990099f * 0.70710677f * m + 0.34412062f;
        const float allowed = (2.0f - 1.277f * h) * 0.85f, d = 0.98039216f * 16000.0f * w;
        const float c = allowed / d;
        const float a = side_limit_iteration(L, R, 1, tail, win, 1.0f, t);
        EXPECT_NEAR(a, d / allowed, 1e-5f);
        const int power = t >= 6 ? 0 : (t >= 3 ? t - 1 : 1);
        ASSERT_LT(c, 1.0f);
        EXPECT_NEAR(L[0] - R[0], 16000.0f * std::pow(c, float(power)), 0.05f) << t;
        EXPECT_EQ(L[0] + R[0], 0.0f);
    }
    // Both branches of the mid curve meet at m = 0.3535.
    const float m = 0.3535f;
    EXPECT_NEAR(0.990099f * 0.70710677f * m + 0.34412062f, std::sqrt(0.990099f * m), 2e-4f);
}

TEST(ClipSideLimiter, MonoPairPassesAndWidePairIsHeld) {
    const int N = 1024;
    auto run = [&](bool limit, const std::vector<Signal>& in) {
        Rig rig(10, 48000.0f);
        rig.clip->inputs.stereo_limit_on = limit;
        rig.clip->inputs.stereo_limit_scale = 1.0f;
        return rig.Run(in, kB);
    };
    // Below the ceiling, so that neither the columns nor the limiter's own ceiling touch it.
    const Signal s = sine(1000, -6, 48000.0, 8 * N);
    const auto mono_off = run(false, {s, s}), mono_on = run(true, {s, s});
    double e = 0.0, p = 0.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 2 * N; i < mono_on[c].size() - N; ++i) {
            e += std::pow(double(mono_on[c][i]) - mono_off[c][i], 2.0);
            p += std::pow(double(mono_off[c][i]), 2.0);
        }
    EXPECT_LT(10.0 * std::log10(e / p), -80.0);

    // Anti-phase: all side, beyond its bound: the limiter holds it down.
    Signal neg = sine(1000, 6, 48000.0, 8 * N), pos = neg;
    for (auto& v : neg) v = -v;
    const auto wide_off = run(false, {pos, neg}), wide_on = run(true, {pos, neg});
    double off = 0.0, on = 0.0;
    for (size_t i = 2 * N; i < wide_on[0].size() - N; ++i) {
        off = std::max(off, std::fabs(double(wide_off[0][i]) - wide_off[1][i]));
        on = std::max(on, std::fabs(double(wide_on[0][i]) - wide_on[1][i]));
    }
    EXPECT_LT(on, 0.8 * off);
}

// A frame of 4,096 transforms the block filter's reference in place: the channel's limits that
// follow it stay as the column step left them.
TEST(ClipSideLimiter, LargestFrameKeepsTheChannelLimits) {
    auto limits_after = [](bool limit) {
        Rig rig(12, 48000.0f);
        rig.clip->inputs.stereo_limit_on = limit;
        std::vector<float> frame(2 * kStride, 0.0f), out(2 * kStride, 0.0f);
        for (int i = 0; i < 4096; ++i) {
            frame[i] = 30000.0f * std::sin(0.05f * float(i));
            frame[kStride + i] = -frame[i];
        }
        rig.Call(frame.data(), out.data(), 2, kB);
        const Clip1Ch* ch = rig.clip->channel_engines[0].get();
        return std::vector<float>(ch->bin_limit, ch->bin_limit + 8);
    };
    EXPECT_EQ(limits_after(true), limits_after(false));
}

}  // namespace
