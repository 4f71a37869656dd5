// Stage 35's oversampled transmitter outputs on a worker: the plain scaling, the upsampling, the
// calibration test tone, the calibration-corrected and the tilt-emphasized output, and the
// chain's note of what reached the codec.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_bridge.h"
#include "dsp/calibrate/calibrate.h"
#include "dsp/calibrate/calibration_frequencies.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/resampler/downsample_block.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/multiplex/chain_composite.h"
#include "engine/multiplex/codec_feed.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

namespace {

struct Worker {
    FftUser fft;
    std::unique_ptr<Framework> fw{new Framework()};
    MainWorker* wk = nullptr;
    std::vector<float> block = std::vector<float>(2 * kMainChannelStride, 0.0f);
    std::vector<float> planes[2];
    std::vector<float> weight;  // the overlap-add weight of the oversampled block
    SpectralContext set;
    // The worker's own buffers, given back before the framework frees them.
    float* own[3] = {};
    DownsampleBlock* ownDown = nullptr;

    Worker(int n, int factor) {
        wk = &fw->MainWorkerAt(0);
        own[0] = wk->output_planes[0];
        own[1] = wk->output_planes[1];
        own[2] = wk->work[0];
        ownDown = wk->downsample[2];
        wk->downsample[2] = nullptr;
        for (auto& p : planes) p.assign(2 * kMainPlaneFrames, -7.0f);
        wk->output_planes[0] = planes[0].data();
        wk->output_planes[1] = planes[1].data();
        wk->work[0] = block.data();
        wk->run_params.channels = 2;
        int order = 0;
        while ((1 << order) < n) ++order;
        for (int c : {0, 1}) {
            ChainContext& x = wk->contexts[c];
            x.frameSize = n;
            x.overlap = n / 2;
            x.fftOrder = order;
            x.sampleRate = 48000.0f;
        }
        const int nx = n * factor;
        int orderX = order;
        while ((1 << orderX) < nx) ++orderX;
        for (int c : {3, 4}) {
            ChainContext& x = wk->contexts[c];
            x.frameSize = nx;
            x.overlap = nx / 2;
            x.fftOrder = orderX;
            x.sampleRate = 48000.0f * float(factor);
            x.spectral = &set;
        }
        weight.resize(size_t(nx));
        for (int i = 0; i < nx; ++i) weight[size_t(i)] = 1.0f + 0.5f * std::sin(0.001f * float(i));
        set.analysis = weight.data();
        fw->fm_switch = 1;
    }
    // Gives the worker an upsampler of its own as downsample block 2 (the framework's stays aside).
    void AttachUpsampler() {
        arena.assign(kMainArenaBytes, 0);
        upsampler.reset(new DownsampleBlock());
        upsampler->AttachWorkerContext(arena.data());
        wk->downsample[2] = upsampler.get();
    }
    std::vector<uint8_t> arena;
    std::unique_ptr<DownsampleBlock> upsampler;

    ~Worker() {
        wk->output_planes[0] = own[0];
        wk->output_planes[1] = own[1];
        wk->work[0] = own[2];
        wk->downsample[2] = ownDown;
        for (ChainContext& c : wk->contexts) c.spectral = nullptr;
    }
};

// F = 1, equal sizes, no tilt: P0 is the block times the overlap-add weight times N_x / N; P1
// is not touched.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, PlainScaling) {
    Worker t(4096, 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i) t.block[size_t(c * kMainChannelStride + i)] = float(i % 97 - 48) * (c ? -3.0f : 2.0f);
    const TransmitterResult r = transmitter_outputs(*t.fw, *t.wk, nullptr);
    EXPECT_TRUE(r.ran);
    EXPECT_EQ(r.tilt_mark, 0);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            ASSERT_FLOAT_EQ(t.planes[0][size_t(c * kMainPlaneFrames + i)],
                            t.block[size_t(c * kMainChannelStride + i)] * t.weight[size_t(i)]);
    for (float v : t.planes[1]) ASSERT_EQ(v, -7.0f);
    // A transmitter gain goes into the plane as well.
    t.fw->Composite().transmitter_gain = 0.5f;
    transmitter_outputs(*t.fw, *t.wk, nullptr);
    EXPECT_FLOAT_EQ(t.planes[0][100], t.block[100] * 0.5f * t.weight[100]);
    // Without a transmitter switch nothing is written.
    t.fw->fm_switch = 0;
    t.planes[0].assign(t.planes[0].size(), -7.0f);
    EXPECT_FALSE(transmitter_outputs(*t.fw, *t.wk, nullptr).ran);
    EXPECT_EQ(t.planes[0][0], -7.0f);
}

// In the multiplex the programme takes what the pilot and RDS injection leave of full modulation
// (here 86.5 %: 9 % pilot and 4.5 % RDS), on top of the transmitter gain; the other transmitter
// outputs keep the programme's full level.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, MultiplexProgrammeLeavesRoomForTheInjection) {
    Worker t(4096, 1);
    for (int i = 0; i < 4096; ++i) t.block[size_t(i)] = float(i % 89 - 44);
    CompositeState& cs = t.fw->Composite();
    cs.injection_headroom = 0.865f;
    struct Case {
        uint8_t multiplex;
        float gain, expected;
    } cases[] = {{0, 1.0f, 1.0f}, {1, 1.0f, 0.865f}, {1, 0.5f, 0.4325f}, {0, 0.5f, 0.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "multiplex " << int(k.multiplex) << ", gain " << k.gain);
        cs.multiplex = k.multiplex;
        cs.transmitter_gain = k.gain;
        ASSERT_TRUE(transmitter_outputs(*t.fw, *t.wk, nullptr).ran);
        for (int i : {7, 100, 4000})
            EXPECT_FLOAT_EQ(t.planes[0][size_t(i)], t.block[size_t(i)] * k.expected * t.weight[size_t(i)]);
    }
}

// Four times oversampled without the multiplex: the programme is interpolated and keeps its level.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, UpsampledKeepsTheLevel) {
    Worker t(4096, 4);
    t.AttachUpsampler();
    for (int i = 0; i < 4096; ++i) t.block[size_t(i)] = float(8000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    std::fill(t.weight.begin(), t.weight.end(), 1.0f);
    transmitter_outputs(*t.fw, *t.wk, nullptr);
    double err = 0.0;
    for (int i = 2000; i < 14000; ++i)
        err = std::max(err, std::fabs(t.planes[0][size_t(i)] - 8000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 192000.0)));
    EXPECT_LT(err, 8000.0 * 1e-3);
}

// The chain's frame is not the block's size: a forward FFT at the chain's order and the inverse
// DFT of the block length bring the frame to N_x samples at unity gain. Bins above N_x / 2 are
// dropped (4096 -> 3000); with a shorter chain frame (1024 -> 1500) the bins above its
// Nyquist bin are cleared, so the plane's stale content never comes back as a tone.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, RateConversionToTheBlockLength) {
    struct Case {
        int n, blockSize, nx, orderX;
        int bin, extraBin;  // tones at bins of the chain frame
        bool extraKept;
    } cases[] = {{4096, 3000, 3000, 12, 100, 1600, false}, {1024, 1000, 1500, 11, 37, 400, true}};
    for (const Case& k : cases) {
        Worker t(k.n, 1);
        t.AttachUpsampler();
        t.wk->contexts[1].frameSize = k.blockSize;
        for (int c : {3, 4}) {
            t.wk->contexts[c].frameSize = k.nx;
            t.wk->contexts[c].fftOrder = k.orderX;
        }
        t.weight.resize(size_t(k.nx));
        for (int i = 0; i < k.nx; ++i) t.weight[size_t(i)] = 1.0f + 0.5f * std::sin(0.002f * float(i));
        t.set.analysis = t.weight.data();
        const auto tone = [](int bin, int i, int n) { return std::cos(2.0 * M_PI * bin * i / n); };
        for (int i = 0; i < k.n; ++i) {
            const float v = float(1000.0 * tone(k.bin, i, k.n) + 500.0 * tone(k.extraBin, i, k.n));
            t.block[size_t(i)] = v;
            t.block[size_t(kMainChannelStride + i)] = -v;
        }
        const TransmitterResult r = transmitter_outputs(*t.fw, *t.wk, nullptr);
        EXPECT_TRUE(r.ran);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < k.nx; ++i) {
                const double want = (c ? -1.0 : 1.0) * t.weight[size_t(i)] *
                                    (1000.0 * tone(k.bin, i, k.nx) + (k.extraKept ? 500.0 * tone(k.extraBin, i, k.nx) : 0.0));
                ASSERT_NEAR(t.planes[0][size_t(c * kMainPlaneFrames + i)], want, 0.05) << k.n << " " << c << " " << i;
            }
        for (float v : t.planes[1]) ASSERT_EQ(v, -7.0f);
    }
}

// Without a DFT setup for N_x the output is silence, not transform bins read as samples.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, RateConversionWithoutATransformIsSilent) {
    Worker t(1024, 1);
    t.AttachUpsampler();
    t.wk->contexts[1].frameSize = 1000;
    for (int c : {3, 4}) t.wk->contexts[c].frameSize = 1000;
    std::fill(t.block.begin(), t.block.end(), 300.0f);
    FftSpec* (*const maker)(int32_t) = downsample_dft_maker;
    downsample_dft_maker = [](int32_t) -> FftSpec* { return nullptr; };
    transmitter_outputs(*t.fw, *t.wk, nullptr);
    downsample_dft_maker = maker;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(t.planes[0][size_t(c * kMainPlaneFrames + i)], 0.0f) << i;
}

// The test tone by mode: channel 0 carries it (mode -1: the programme), channel 1 the same,
// nothing, the inverse or the programme.
TEST(TransmitterOutputs, TestToneModes) {
    const int n = 1024, o = 512;
    const float rate = 192000.0f;
    struct Case {
        int mode;
        unsigned index;
        int second;  // 1 same, 0 silent, -1 inverted, 2 untouched; first: 3 programme kept
        bool firstKept;
    } cases[] = {{-1, 7, 0, true}, {1, 7, 1, false}, {2, 7, 0, false}, {3, 7, -1, false},
                 {4, 7, 0, false}, {5, 7, 0, false}, {6, 7, 2, false}};
    for (const Case& c : cases) {
        std::vector<float> a(n, 5.0f), b(n, 6.0f);
        double phase = 0.0;
        calibration_test_tone(a.data(), b.data(), n, o, rate, 0.5f, c.mode, c.index, phase, nullptr);
        for (int i = 0; i < n; ++i) {
            const float v = float(std::sin(2.0 * M_PI * 1280.0 * (i + 1) / rate) * 32767.0) * 0.5f;
            if (c.firstKept)
                ASSERT_EQ(a[size_t(i)], 5.0f);
            else
                ASSERT_NEAR(a[size_t(i)], v, 0.2f) << c.mode << " " << i;
            const float want = c.second == 2 ? 6.0f : float(c.second) * a[size_t(i)];
            if (c.second == 2 || c.second == 0)
                ASSERT_EQ(b[size_t(i)], want) << c.mode;
            else
                ASSERT_FLOAT_EQ(b[size_t(i)], want) << c.mode;
        }
    }
}

// Index above 19: 192 kHz is beyond the rate's half, the tone is the constant sin(0.707); 38 kHz
// outside mode 1 is made at 0 Hz, in mode 1 as it is.
TEST(TransmitterOutputs, TestToneFrequencies) {
    const int n = 256;
    std::vector<float> a(n);
    double phase = 0.3;
    calibration_test_tone(a.data(), nullptr, n, 128, 192000.0f, 1.0f, 2, 25, phase, nullptr);
    for (float v : a) ASSERT_FLOAT_EQ(v, float(std::sin(0.707) * 32767.0));
    phase = 0.3;
    calibration_test_tone(a.data(), nullptr, n, 128, 192000.0f, 1.0f, 2, 15, phase, nullptr);
    for (float v : a) ASSERT_FLOAT_EQ(v, float(std::sin(0.3) * 32767.0));
    phase = 0.0;
    calibration_test_tone(a.data(), nullptr, n, 128, 192000.0f, 1.0f, 1, 15, phase, nullptr);
    EXPECT_NEAR(a[0], std::sin(2.0 * M_PI * 38000.0 / 192000.0) * 32767.0, 0.5);
    // 48 kHz is folded to 10 kHz outside mode 1
    phase = 0.0;
    calibration_test_tone(a.data(), nullptr, n, 128, 192000.0f, 1.0f, 3, 17, phase, nullptr);
    EXPECT_NEAR(a[0], std::sin(2.0 * M_PI * 10000.0 / 192000.0) * 32767.0, 0.5);
}

// Consecutive frames (each N_o - O_o samples after the previous one) continue the tone without a
// phase jump.
TEST(TransmitterOutputs, TestToneRunsOnAcrossFrames) {
    const int n = 1024, o = 256, hop = n - o;
    std::vector<float> f1(n), f2(n);
    double phase = 0.0;
    calibration_test_tone(f1.data(), nullptr, n, o, 192000.0f, 1.0f, 2, 9, phase, nullptr);
    calibration_test_tone(f2.data(), nullptr, n, o, 192000.0f, 1.0f, 2, 9, phase, nullptr);
    // The second frame starts from the phase the first one kept and adds the same increments:
    // the same arithmetic, so the same bits.
    for (int i = 0; i < o; ++i) ASSERT_EQ(f2[size_t(i)], f1[size_t(hop + i)]) << i;
}

// With the calibration byte set, P1 is the block corrected per calibration band (here every band
// twice the level and a quarter turn late: a bin-centred sine comes back as -2 x its cosine) on the
// worker's own correction object, with the gains and phases of the framework's Calibrate; P0
// stays the plain output. Without a Calibrate the correction is flat.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, CalibrationCorrectionOfTheSecondOutput) {
    Worker t(4096, 1);
    ASSERT_NE(t.wk->fft_work, nullptr);
    const double w0 = 2.0 * M_PI * 85.0 / 4096.0, w1 = 2.0 * M_PI * 700.0 / 4096.0;  // 996 Hz, 8.2 kHz
    for (int i = 0; i < 4096; ++i) {
        t.block[size_t(i)] = float(8000.0 * std::sin(w0 * i));
        t.block[size_t(kMainChannelStride + i)] = float(3000.0 * std::sin(w1 * i));
    }
    t.fw->Composite().calibration = 1;
    FmCalibrationSettings record;
    for (int j = 1; j <= FmCalibrationSettings::kPoints; ++j) {
        record.gain[j] = 2.0f;
        record.phase[j] = 0.5f;
    }
    std::unique_ptr<Calibrate> shared(new Calibrate(nullptr, nullptr));
    shared->settings = &record;
    for (bool withCalibrate : {true, false}) {
        t.fw->calibrate = withCalibrate ? shared.get() : nullptr;
        t.planes[1].assign(t.planes[1].size(), -7.0f);
        const TransmitterResult r = transmitter_outputs(*t.fw, *t.wk, nullptr);
        EXPECT_EQ(r.tilt_mark, 1);
        for (int c = 0; c < 2; ++c) {
            const double a = c ? 3000.0 : 8000.0, wc = c ? w1 : w0;
            double worst = 0.0;
            for (int i = 0; i < 4096; ++i) {
                const double w = t.weight[size_t(i)];
                const double want = withCalibrate ? -2.0 * a * std::cos(wc * i) * w : a * std::sin(wc * i) * w;
                worst = std::max(worst, std::fabs(t.planes[1][size_t(c * kMainPlaneFrames + i)] - want));
                ASSERT_FLOAT_EQ(t.planes[0][size_t(c * kMainPlaneFrames + i)],
                                t.block[size_t(c * kMainChannelStride + i)] * t.weight[size_t(i)]);
            }
            // A float round trip of 2^12 points and the weight (up to 1.5): rms some 5 eps of the
            // tone, its largest sample 1e-6 of the amplitude, twice that behind the correction's
            // gain of 2; 1e-5 holds any codelet choice.
            EXPECT_LT(worst, 1e-5 * a) << "channel " << c << (withCalibrate ? "" : ", flat");
        }
    }
    t.fw->calibrate = nullptr;
}

// With the tilt byte set, P1 is the transmitter output through the tilt emphasis: E1 and E2 are
// first-order pre-emphasis curves of their time constants, |H(f)|^2 = 1 + (2 pi f tau)^2, one
// after the other when both are set. P0 stays the plain output. Bin-centred sines on the two
// channels are scaled by the curves at their frequencies, whichever channel goes first.
ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, TiltEmphasisOfTheSecondOutput) {
    Worker t(4096, 1);
    ASSERT_NE(t.wk->fft_work, nullptr);
    const double w0 = 2.0 * M_PI * 85.0 / 4096.0, w1 = 2.0 * M_PI * 700.0 / 4096.0;  // 996 Hz, 8.2 kHz
    for (int i = 0; i < 4096; ++i) {
        t.block[size_t(i)] = float(8000.0 * std::sin(w0 * i));
        t.block[size_t(kMainChannelStride + i)] = float(3000.0 * std::sin(w1 * i));
    }
    const auto curve = [](double us, double hz) { return std::sqrt(1.0 + std::pow(2.0 * M_PI * us * 1e-6 * hz, 2.0)); };
    struct Row {
        float e1, e2;
    };
    const Row rows[] = {{50.0f, 0.0f}, {0.0f, 75.0f}, {50.0f, 75.0f}, {50.0f, 0.0f}};
    CompositeState& cs = t.fw->Composite();
    cs.tilt = 1;
    for (const Row& row : rows) {
        cs.tilt_rc[0] = row.e1;
        cs.tilt_rc[1] = row.e2;
        t.planes[1].assign(t.planes[1].size(), -7.0f);
        const TransmitterResult r = transmitter_outputs(*t.fw, *t.wk, nullptr);
        EXPECT_EQ(r.tilt_mark, 1);
        for (int c = 0; c < 2; ++c) {
            const double a = c ? 3000.0 : 8000.0, wc = c ? w1 : w0;
            const double hz = wc / (2.0 * M_PI) * 48000.0;
            const double g = (row.e1 > 0.0f ? curve(row.e1, hz) : 1.0) * (row.e2 > 0.0f ? curve(row.e2, hz) : 1.0);
            // The forward transforms' rounding (white, some 1e-7 of the amplitude a sample) is
            // lifted by the curves like the tone, up to their gain at 24 kHz (87 for both): the
            // largest error is about 2e-7 x a x that lift; with 2e-6 of the tone's own output
            // this holds any codelet choice and shows a curve read one bin off (1e-3).
            const double lift = (row.e1 > 0.0f ? curve(row.e1, 24000.0) : 1.0) * (row.e2 > 0.0f ? curve(row.e2, 24000.0) : 1.0);
            double worst = 0.0;
            for (int i = 0; i < 4096; ++i) {
                const double w = t.weight[size_t(i)];
                worst = std::max(worst, std::fabs(t.planes[1][size_t(c * kMainPlaneFrames + i)] - g * a * std::sin(wc * i) * w));
                ASSERT_FLOAT_EQ(t.planes[0][size_t(c * kMainPlaneFrames + i)],
                                t.block[size_t(c * kMainChannelStride + i)] * t.weight[size_t(i)]);
            }
            EXPECT_LT(worst, 2e-6 * a * (g + lift)) << "E1 " << row.e1 << " us, E2 " << row.e2 << " us, channel " << c;
        }
    }
    // Time constants of 0: no tilt mark, P1 untouched.
    cs.tilt_rc[0] = 0.0f;
    cs.tilt_rc[1] = 0.0f;
    t.planes[1].assign(t.planes[1].size(), -7.0f);
    EXPECT_EQ(transmitter_outputs(*t.fw, *t.wk, nullptr).tilt_mark, 0);
    EXPECT_EQ(t.planes[1][100], -7.0f);
}

// A block that the chain's stop releases from its wait for the codec hand-off never asked the
// codec, so it leaves the chain's note of what reached the codec as the block before left it.
// Noting that the codec took nothing would tell the operator, as the chain's last word, that
// the codec's bit rate is 0.
struct QuietCodecLog : QuillLogger::HostLogCallback {
    void LogMessage(int32_t, const char*) override {}
} quiet_codec_log;

ORLAVEX_LABELS("threads");
TEST(TransmitterOutputs, AHandOffEndedByTheStopLeavesTheCodecNote) {
    Worker t(4096, 4);
    t.AttachUpsampler();
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4096; ++i)
            t.block[size_t(c * kMainChannelStride + i)] = float(8000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0));
    t.fw->Composite().multiplex = 1;
    std::unique_ptr<AudioSubchainSettings> settings(new AudioSubchainSettings());
    settings->SetDefaults(true);
    std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
    chain->Create(nullptr, 0, 0, settings.get(), nullptr, nullptr);
    // The codec runs (not started: it takes the pieces and drops them), with no destination.
    QuillexSettingsArea area;
    area.encoderEnabled = 1;
    area.slotEnabled[0] = 0;
    QuillexBridge bridge(&area);
    bridge.handle = new QuillexEncoderHandle("", &quiet_codec_log, 0, QuillexEncoderHandle::kSampleRate,
                                             QuillexEncoderHandle::kBlockSize);
    chain->AttachCodec(&bridge);
    const CodecFeedReport& feed = chain->codecFeed;
    // The first block hands the codec its hop: the oversampled frame less its overlap.
    transmitter_outputs(*t.fw, *t.wk, chain.get());
    EXPECT_EQ(CodecFeedReason(feed.reason.load()), CodecFeedReason::HandedOver);
    EXPECT_EQ(feed.blocks.load(), 1u);
    EXPECT_EQ(feed.samples.load(), uint64_t(4 * (4096 - 2048)));
    // The next block meets the stop at its wait for the hand-off.
    chain->StopStages();
    const TransmitterResult r = transmitter_outputs(*t.fw, *t.wk, chain.get());
    EXPECT_TRUE(r.ran);
    EXPECT_FALSE(r.handoff_passed);
    EXPECT_EQ(CodecFeedReason(feed.reason.load()), CodecFeedReason::HandedOver);
    EXPECT_EQ(feed.blocks.load(), 1u);
    EXPECT_EQ(feed.samples.load(), uint64_t(4 * (4096 - 2048)));
    chain->Destroy();
}

}  // namespace
