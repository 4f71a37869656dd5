// The per-block entry on a real engine object whose main framework hands every frame back:
// sample formats, dither, the start-up mute, the refresh of the block start and the MPX
// stereo decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/application.h"
#include "engine/instance/tilt.h"
#include "audio_io/routes/engine_io.h"
#include "app/sample_format.h"
#include "engine/instance/common.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/instance/instance_descriptor.h"
#include "params/p_status.h"
#include "params/param_ids.h"
#include "settings/model.h"
#include "settings/model_services.h"
#include "settings/par_set.h"
#include "engine/analysis/history.h"
#include "engine/analysis/old_samples.h"
#include "fmrds/rds_settings.h"
#include "support/test_support.h"

namespace {

using testsupport::ScopedChdir;
using testsupport::TempDir;

// Feeds blocks of samples through the application's Modify_samples and compares what comes out,
// byte for byte where the format allows it. The fixture attaches a real engine whose framework
// returns its input, so what remains visible is the work of the entry itself: conversion, dither,
// muting, a delay of one frame and the MPX decoding. State carries over from block to block in the
// application and the engine, which is why many tests run some blocks before they compare. Slow
// work is merely requested by a block and carried out later by RunPendingServices.
constexpr double kPi = 3.14159265358979323846;

class ModifySamplesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        // Processor detection and the transform tables come before the engine is built, and the
        // tables are released after it is gone.
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<ScopedChdir>(dir.path());
        app = std::make_unique<Orlavex>(-1);
        engine.reset(new ModelCommon(nullptr, nullptr));
        // The main framework hands its input back unchanged, so the entry's conversions show.
        engine->planSettings.dsoHostOutput = 2;  // "Unprocessed input": the framework hands its input back
        // The application gets a plain pointer; the fixture keeps ownership of the engine.
        app->AttachEngine(engine.get());
    }
    void TearDown() override {
        // The order is written out because the members' own destruction would run the other way
        // round and free the engine while the application still points at it.
        app.reset();
        engine.reset();
        // Leaves the temporary folder before that folder is removed with the fixture.
        cd.reset();
        release_fft_specs();
        setenv("HOME", old_home.c_str(), 1);
    }
    // Runs one block in the given format; returns the output bytes.
    std::vector<uint8_t> Block(const std::vector<uint8_t>& in, int bits, int channels, int rate = 48000) {
        // Bytes divided by bytes per sample and by channels: 2048 bytes of 16-bit stereo make 2048
        // / 2 / 2 = 512 frames.
        const int frames = static_cast<int>(in.size()) / (bits / 8) / channels;
        // Filled with 0xAA so that bytes the entry fails to write show up in a comparison.
        std::vector<uint8_t> out(in.size(), 0xAA);
        app->Modify_samples(0, reinterpret_cast<const float*>(in.data()), nullptr, frames, bits, channels, rate,
                            out.data(), 0, 0);
        return out;
    }

    TempDir dir;
    std::string old_home;
    std::unique_ptr<ScopedChdir> cd;
    std::unique_ptr<Orlavex> app;
    std::unique_ptr<Common> engine;
};

// Packs the low three bytes of each value, lowest first: -1 becomes FF FF FF and -0x800000 becomes
// 00 00 80. The shifts work on the unsigned value, so the sign plays no part in them.
std::vector<uint8_t> bytes_of_24(const std::vector<int32_t>& v) {
    std::vector<uint8_t> b;
    for (int32_t x : v) {
        const auto u = static_cast<uint32_t>(x);
        b.push_back(static_cast<uint8_t>(u));
        b.push_back(static_cast<uint8_t>(u >> 8));
        b.push_back(static_cast<uint8_t>(u >> 16));
    }
    return b;
}

std::vector<int32_t> values_of_24(const std::vector<uint8_t>& b) {
    std::vector<int32_t> v;
    // Stops before an incomplete group of three bytes at the end.
    for (size_t i = 0; i + 2 < b.size(); i += 3) {
        int32_t x = b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
        // Bit 23 is the sign. FF FF FF reads as 0xFFFFFF, and taking off 0x1000000 gives -1.
        if (x & 0x800000) x -= 0x1000000;
        v.push_back(x);
    }
    return v;
}

// Copies the memory as it stands, so T has to be a plain number type; memcpy avoids reading the
// values through a pointer of another type.
template <class T>
std::vector<uint8_t> as_bytes(const std::vector<T>& v) {
    std::vector<uint8_t> b(v.size() * sizeof(T));
    std::memcpy(b.data(), v.data(), b.size());
    return b;
}

template <class T>
std::vector<T> from_bytes(const std::vector<uint8_t>& b) {
    // The division drops trailing bytes that do not fill a whole T.
    std::vector<T> v(b.size() / sizeof(T));
    std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    return v;
}

// The entry hands back each frame one frame later: with the same block repeated, the output is
// the block rotated by one frame.
template <class T>
std::vector<T> one_frame_late(std::vector<T> v, int channels) {
    // One frame is as many values as there are channels: {1, 2, 3, 4} in stereo becomes {3, 4, 1,
    // 2}. The vector must hold at least one frame.
    std::rotate(v.begin(), v.end() - channels, v.end());
    return v;
}

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
    const struct {
        float x;
        int r;
    } cases[] = {{0.4f, 0}, {0.5f, 1}, {-0.5f, -1}, {-0.4f, 0}, {2.5f, 3}, {-2.5f, -3}, {-1000.45f, -1000}};
    for (const auto& c : cases) EXPECT_EQ(sample_format::round_half_away(c.x), c.r) << c.x;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, DitherTableIsSeededAndBelowHalfAStep) {
    // Replays the C library's generator from seed 0 and expects one draw per entry. The low 15
    // bits are scaled, so 0 gives -0.45 and 32767 gives just under +0.45.
    std::srand(0);
    const float* t = app->DitherTable();
    for (int i = 0; i < Orlavex::kDitherSize; ++i) {
        const float expected = static_cast<float>(std::rand() & 0x7fff) * 2.746582e-5f - 0.45f;
        ASSERT_EQ(t[i], expected) << i;
        ASSERT_LE(std::fabs(t[i]), 0.45f);
    }
    const float first = app->NextDither();
    // With the draw above, this loop uses up the rest of the table, so the next draw must be its
    // first entry again.
    for (int i = 1; i < Orlavex::kDitherSize; ++i) app->NextDither();
    EXPECT_EQ(app->NextDither(), first) << "the table repeats every 4096 draws";
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, SixteenBitSamplesComeBackUnchanged) {
    std::vector<int16_t> in;
    // The left channel stays constant while the right falls from -1000 to -1511, so swapped
    // channels or a wrong frame offset show.
    for (int f = 0; f < 512; ++f) {
        in.push_back(static_cast<int16_t>(1000));
        in.push_back(static_cast<int16_t>(-1000 - f));
    }
    // The first frame of an output is the last one of the block before, so the same data has to go
    // through before the rotated comparison can hold.
    for (int i = 0; i < 2; ++i) Block(as_bytes(in), 16, 2);
    // The dither (at most 0.45) never moves a sample to the next step.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(from_bytes<int16_t>(Block(as_bytes(in), 16, 2)), one_frame_late(in, 2)) << "block " << i;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, TwentyFourBitSamplesRoundBothWays) {
    // Both ends of the 24-bit range and the smallest steps around zero, followed by 1020 values of
    // alternating sign: 1000, -1037, 1074 and so on. Together they make 512 stereo frames.
    std::vector<int32_t> in = {0x7FFFFF, -0x800000, 1, -1};
    for (int f = 0; f < 1020; ++f) in.push_back((f % 2 ? -1 : 1) * (1000 + 37 * f));
    const auto bytes = bytes_of_24(in);
    // FF FF 7F reads as 32767.99609375 and writes back clamped to FF FF 7F.
    std::vector<uint8_t> top = {0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0x7F};
    // A block of a single frame returns the frame of the call before, so the earlier calls fill
    // the delay and the third is compared.
    Block(top, 24, 2);
    Block(top, 24, 2);
    EXPECT_EQ(Block(top, 24, 2), top);
    // Pushes the full-scale frame out of the delay before the new data is compared.
    for (int i = 0; i < 2; ++i) Block(bytes, 24, 2);
    // Negative samples come back exactly too: the dither is rounded half away from zero.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values_of_24(Block(bytes, 24, 2)), one_frame_late(in, 2)) << i;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, EightBitAndFloatSamples) {
    // Takes all 256 byte values through both channels, rising on the left and falling on the
    // right.
    std::vector<uint8_t> in8;
    for (int f = 0; f < 256; ++f) {
        in8.push_back(static_cast<uint8_t>(f));
        in8.push_back(static_cast<uint8_t>(255 - f));
    }
    for (int i = 0; i < 2; ++i) Block(in8, 8, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Block(in8, 8, 2), one_frame_late(in8, 2));

    std::vector<float> inf;
    for (int f = 0; f < 300; ++f) {
        // Quarter steps and whole numbers near -32768 are exact in float, so a difference in the
        // output comes from the entry and not from the test data.
        inf.push_back(0.25f * f);
        inf.push_back(-32768.0f + f);
    }
    for (int i = 0; i < 2; ++i) Block(as_bytes(inf), 32, 2);
    const auto out = from_bytes<float>(Block(as_bytes(inf), 32, 2));
    const auto expected = one_frame_late(inf, 2);
    // Float samples are copied in and out and the framework hands them back, but the entry adds
    // its anti-denormal value (below 32768 x 3.05e-14 = 1e-9) to every sample: that value, or
    // where it is lost in the sum, half an ulp of the sample.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-9 + 0x1p-24 * std::fabs(expected[i])) << i;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, FirstBlockAfterARateOrQualityChangeStartsMuted) {
    // The length counts single samples across both channels, not frames: 6 zeros are three stereo
    // frames.
    engine->engineSettings.muteLength = 6;
    std::vector<int16_t> in(2 * 64, 1000);
    // Returns the number of zeros at the start of the output and requires the rest to be exactly
    // 1000, so a gap further on fails as well.
    auto zeros_at_start = [&](int rate) {
        const auto out = from_bytes<int16_t>(Block(as_bytes(in), 16, 2, rate));
        int n = 0;
        while (n < static_cast<int>(out.size()) && out[n] == 0) ++n;
        for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], 1000) << i;
        return n;
    };
    EXPECT_EQ(zeros_at_start(48000), 6) << "the first block";
    EXPECT_EQ(zeros_at_start(48000), 0);
    EXPECT_EQ(zeros_at_start(44100), 6) << "rate change";
    EXPECT_EQ(zeros_at_start(44100), 0);
    // The rate stays at 44100 here, so the mute can come from the quality alone.
    engine->engineSettings.quality2 = 1.25f;
    EXPECT_EQ(zeros_at_start(44100), 6) << "quality change";
    // A mute longer than a block goes on into the next one.
    engine->engineSettings.muteLength = 200;
    // Going back to 48000 starts the mute. Of its 200 samples 128 fill this block, which leaves 72
    // for the next and none for the third.
    EXPECT_EQ(zeros_at_start(48000), 128);
    EXPECT_EQ(zeros_at_start(48000), 72);
    EXPECT_EQ(zeros_at_start(48000), 0);
}

// Uses at least ms milliseconds of processor time.
void burn_cpu(double ms) {
    // Processor time is measured rather than elapsed time, so waiting for other processes does not
    // count. The volatile variable keeps the compiler from removing the loop.
    const std::clock_t start = std::clock();
    volatile double x = 0.0;
    while (static_cast<double>(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC < ms) x = x + 1.0;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, OverloadWatchdogMutesTheNextBlock) {
    engine->engineSettings.muteLength = 4;
    std::vector<int16_t> in(2 * 32, 1000);
    // Two blocks use up the mute of the first block, so a later zero must come from the watchdog.
    Block(as_bytes(in), 16, 2);
    Block(as_bytes(in), 16, 2);
    engine->engineSettings.overloadLimit = 0.001f;
    // A block of 32 frames at 48 kHz lasts about 0.67 ms; 5 ms of processor time spent between two
    // blocks is far above that.
    burn_cpu(5.0);
    EXPECT_EQ(from_bytes<int16_t>(Block(as_bytes(in), 16, 2))[0], 1000) << "watchdog off";
    engine->engineSettings.overloadWatchdog = 1;
    // The load is made afresh, so the result does not hang on what was burnt before the previous
    // block.
    burn_cpu(5.0);
    const auto out = from_bytes<int16_t>(Block(as_bytes(in), 16, 2));
    // Samples 0 to 3 are muted and sample 4 is not, which pins the length to the 4 set above.
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 1000);
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, EightBitMuteIsSilenceNotFullScale) {
    engine->engineSettings.muteLength = 4;
    // Unsigned 8-bit audio has its zero at 128, while a byte of 0 is the negative extreme. The
    // muted start and the signal after it must therefore read the same.
    std::vector<uint8_t> in(2 * 16, 128);
    const auto out = Block(in, 8, 2);
    for (uint8_t b : out) EXPECT_EQ(b, 128);
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, BlockStartRefreshRunsWhenDueNotOnEveryBlock) {
    std::vector<float> in(2 * 256, 0.0f);
    Block(as_bytes(in), 32, 2);
    // The first block has just refreshed the gain, so this new value has to wait until the next
    // refresh is due.
    engine->entry.outputGain = 0.5f;
    Block(as_bytes(in), 32, 2);
    EXPECT_FLOAT_EQ(engine->frameworkB->output_gain.load(), 1.0f) << "256 frames at 48 kHz: not due yet";
    // 0.0229 s of audio after the last refresh it is due again.
    for (int i = 0; i < 4; ++i) Block(as_bytes(in), 32, 2);
    // By the start of the last of the four blocks, 5 x 256 = 1280 frames or 26.7 ms have passed
    // since the first block began; 0.0229 s is about 1099 frames.
    EXPECT_FLOAT_EQ(engine->frameworkB->output_gain.load(), 0.5f);
    // A rate change is due at once; so is the engine's display restart request.
    engine->entry.outputGain = 0.75f;
    Block(as_bytes(in), 32, 2, 44100);
    EXPECT_FLOAT_EQ(engine->frameworkB->output_gain.load(), 0.75f);
    engine->entry.outputGain = 1.0f;
    // The rate stays the same here, so the request alone has to bring the refresh on; the block
    // also sets it back to 0.
    engine->displayRestartRequest = 1;
    Block(as_bytes(in), 32, 2, 44100);
    EXPECT_FLOAT_EQ(engine->frameworkB->output_gain.load(), 1.0f);
    EXPECT_EQ(engine->displayRestartRequest.load(), 0);
}

ORLAVEX_LABELS("threads");
// The audio path sets flags and returns; the work waits for RunPendingServices, which also takes
// the flags down.
TEST_F(ModifySamplesTest, BlocksRaiseRequestsInsteadOfCallingSlowServices) {
    std::vector<float> in(2 * 64, 0.0f);
    Block(as_bytes(in), 32, 2);
    EXPECT_TRUE(app->network_request.Pending());
    EXPECT_TRUE(engine->requests.loadFigures.Pending());
    app->RunPendingServices();
    EXPECT_FALSE(app->network_request.Pending());
    EXPECT_FALSE(engine->requests.loadFigures.Pending());
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, MainLoopCarriesOutTheModelRequests) {
    InstanceDescriptor descriptor;
    ASSERT_EQ(app->Start(false, descriptor), 0);
    ModelServices* m = app->GetModel();
    ASSERT_NE(m, nullptr);
    std::vector<float> in(2 * 64, 0.0f);
    Block(as_bytes(in), 32, 2);
    // The second block finds the first request still pending, so the two merge into one update.
    Block(as_bytes(in), 32, 2);
    EXPECT_EQ(m->LoadFigureUpdates(), 0) << "the audio path only asks";
    EXPECT_EQ(m->OutputRoutingUpdates(), 0);
    app->RunPendingServices();
    EXPECT_EQ(m->LoadFigureUpdates(), 1) << "two blocks, one pending request";
    EXPECT_EQ(m->OutputRoutingUpdates(), 1) << "raised by the block start";
    // With no block in between nothing is pending, and a further pass must not repeat the update.
    app->RunPendingServices();
    EXPECT_EQ(m->LoadFigureUpdates(), 1);
    app->Teardown();
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, WithoutEngineBlocksPassThrough) {
    // Without an engine the block passes unchanged (any format).
    app->AttachEngine(nullptr);
    std::vector<int16_t> in = {1, -2, 3, -4};
    // Compared with the input itself and not with the rotated one: without an engine the delay of
    // one frame is absent too.
    EXPECT_EQ(from_bytes<int16_t>(Block(as_bytes(in), 16, 2)), in);
}

// A composite signal at 192 kHz: (L+R)/2 + (L-R)/2 on a 38 kHz subcarrier and a 9 % pilot.
std::vector<float> composite(int frames, double rate, double left, double right, double tone) {
    // The signal goes into the left channel of the stereo block; the right one stays at zero.
    std::vector<float> mpx(2 * static_cast<size_t>(frames), 0.0f);
    for (int n = 0; n < frames; ++n) {
        const double t = n / rate;
        const double a = std::sin(2 * kPi * tone * t);
        const double l = left * a, r = right * a;
        const double pilot = std::sin(2 * kPi * 19000.0 * t);
        // Pilot and subcarrier both start at zero and rise together, which gives a decoder locked
        // to the pilot the right phase for the side signal. Turned round, left and right would
        // change places.
        const double sub = std::sin(2 * kPi * 38000.0 * t);
        mpx[2 * n] = static_cast<float>((l + r) / 2 + (l - r) / 2 * sub + 0.09 * 32768.0 * pilot);
    }
    return mpx;
}

// Correlates one channel with a sine and a cosine and joins the two, so the phase of the tone does
// not matter. A pure tone of height A gives A when the stretch holds whole periods; 48000 frames
// of 1 kHz at 192 kHz hold 250.
double tone_amplitude(const std::vector<float>& x, int channel, int first, int count, double rate, double tone) {
    double s = 0.0, c = 0.0;
    for (int n = first; n < first + count; ++n) {
        const double w = 2 * kPi * tone * n / rate;
        s += x[2 * static_cast<size_t>(n) + channel] * std::sin(w);
        c += x[2 * static_cast<size_t>(n) + channel] * std::cos(w);
    }
    return 2.0 * std::sqrt(s * s + c * c) / count;
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, CompositeAt192kDecodesToLeftAndRight) {
    app->CreateMpxDecoders();
    engine->entry.mpx0Enabled = 1;
    engine->engineSettings.bypass = 1;
    const double rate = 192000.0;
    const int frames = 192000 * 3 / 2;
    const double tone = 1000.0;
    // The same engine and decoders take the left-only signal and then the right-only one, so the
    // second run begins with the state the first one left.
    for (const auto& side : {std::pair<double, double>{20000.0, 0.0}, {0.0, 20000.0}}) {
        auto mpx = composite(frames, rate, side.first, side.second, tone);
        std::vector<float> out(mpx.size());
        const int block = 4096;
        for (int start = 0; start + block <= frames; start += block)
            app->Modify_samples(0, mpx.data() + 2 * start, nullptr, block, 32, 2, static_cast<int>(rate),
                                out.data() + 2 * start, 0, 0);
        EXPECT_EQ(engine->decodedAudioInUse.load(), 1);
        // 288000 frames hold 70 whole blocks, or 286720 frames. The rest of the output was not
        // processed and is left out; measuring the last quarter second also keeps the start-up
        // out.
        const int used = (frames / block) * block;
        const int count = 48000;
        const double l = tone_amplitude(out, 0, used - count, count, rate, tone);
        const double r = tone_amplitude(out, 1, used - count, count, rate, tone);
        const double wanted = side.first > 0 ? l : r;
        const double unwanted = side.first > 0 ? r : l;
        EXPECT_NEAR(wanted, 20000.0, 20000.0 * 0.06) << "level of the decoded side";
        // The lower bound avoids a division by zero when nothing leaks. 30 dB is a ratio of about
        // 31.6, so 20000 on one side allows roughly 630 on the other.
        const double separation = 20.0 * std::log10(wanted / std::max(unwanted, 1e-6));
        EXPECT_GT(separation, 30.0) << "separation " << separation << " dB";
        std::printf("separation %.1f dB (L %.1f R %.1f)\n", separation, l, r);
    }
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, SecondDecoderFeedsTheAudioWhenSelected) {
    app->CreateMpxDecoders();
    engine->entry.mpx0Enabled = 1;
    engine->entry.mpx1Enabled = 1;
    engine->entry.mpxTwoDecoders = 1;
    engine->entry.mpxSelected = 1;
    engine->engineSettings.input2ExternalRds = 0;
    engine->engineSettings.bypass = 1;
    History* h = engine->history;
    // The write positions are noted beforehand, so that a ring which did not run can be told from
    // one that did.
    const int slow2 = h->input2MpxSlow->WriteIndex();
    const int over1 = h->input1Mpx->WriteIndex();
    const double rate = 192000.0;
    const int frames = 192000;
    auto main = composite(frames, rate, 20000.0, 0.0, 1500.0);    // decoder 0: left only, 1.5 kHz
    auto second = composite(frames, rate, 20000.0, 0.0, 1000.0);  // decoder 1: left only, 1 kHz
    std::vector<float> out(main.size());
    const int block = 4096;
    for (int start = 0; start + block <= frames; start += block) {
        // The input MPX displays are open (their rings run while a display reads them).
        for (OldSamples* r : {h->input1Mpx, h->input1MpxSlow, h->input2MpxSlow}) r->watch.MarkRead();
        app->Modify_samples(0, main.data() + 2 * start, second.data() + 2 * start, block, 32, 2,
                            static_cast<int>(rate), out.data() + 2 * start, 0, 0);
    }
    const int used = (frames / block) * block;
    // 24000 frames are 125 whole periods of 1 kHz, taken from the end of the 46 processed blocks.
    const double l = tone_amplitude(out, 0, used - 24000, 24000, rate, 1000.0);
    const double r = tone_amplitude(out, 1, used - 24000, 24000, rate, 1000.0);
    EXPECT_GT(l, 100.0 * r) << "decoder 1 (second input, left only) feeds the audio";
    EXPECT_LT(tone_amplitude(out, 0, used - 24000, 24000, rate, 1500.0), 0.01 * l);
    EXPECT_NE(h->input2MpxSlow->WriteIndex(), slow2);
    EXPECT_NE(h->input1Mpx->WriteIndex(), over1);
    // Decoder 0 decoded the main input's composite, not the stereo decoder 1 wrote over it:
    // its ring of decoded left holds the 1.5 kHz tone at full level.
    OldSamples& ring = *h->input1MpxSlow;
    std::vector<float> last;
    {
        // The guard is held for this inner scope, so the ring is released before the sums are
        // worked out.
        OldSamples::ReadGuard g(ring, 0);
        const int len = g.length(), w = ring.WriteIndex();
        ASSERT_GE(len, 9600);
        // Collects the newest 9600 values, oldest first. The difference can be negative, and so
        // can its remainder: with length 10000 and write position 100 the first index is -9500,
        // which adding the length turns into 500.
        for (int i = 9600; i > 0; --i) last.push_back(g.At(((w - i) % len + len) % len));
    }
    // The same measurement as tone_amplitude, for a single channel. 9600 values at 192 kHz are 50
    // ms, or 75 periods of 1.5 kHz.
    double sn = 0.0, cs = 0.0;
    for (size_t i = 0; i < last.size(); ++i) {
        sn += last[i] * std::sin(2 * kPi * 1500.0 * i / rate);
        cs += last[i] * std::cos(2 * kPi * 1500.0 * i / rate);
    }
    EXPECT_NEAR(2.0 * std::sqrt(sn * sn + cs * cs) / last.size(), 20000.0, 2000.0);
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, ExternalRdsInputSynchronisesAbove120k) {
    ASSERT_NE(engine->rdsSettings, nullptr);
    engine->engineSettings.input2ExternalRds = 1;
    std::vector<float> in(2 * 512, 0.0f), second(2 * 512, 0.0f), out(in.size());
    // Synchronisation needs both the high rate and a second input. The calls below take away first
    // the one and then the other, and the flag must fall in both cases.
    app->Modify_samples(0, in.data(), second.data(), 512, 32, 2, 192000, out.data(), 0, 0);
    EXPECT_EQ(engine->rdsSettings->GetHostSyncActive(), 1);
    app->Modify_samples(0, in.data(), second.data(), 512, 32, 2, 96000, out.data(), 0, 0);
    EXPECT_EQ(engine->rdsSettings->GetHostSyncActive(), 0);
    app->Modify_samples(0, in.data(), nullptr, 512, 32, 2, 192000, out.data(), 0, 0);
    EXPECT_EQ(engine->rdsSettings->GetHostSyncActive(), 0);
}

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, MpxDecodersStayOffAt96k) {
    app->CreateMpxDecoders();
    engine->entry.mpx0Enabled = 1;
    auto mpx = composite(4096, 96000.0, 20000.0, 0.0, 1000.0);
    // A copy of the input, because the decoded stereo must not be written over the caller's block.
    // The decoders exist and one is enabled, so the rate is what keeps them off.
    const auto before = mpx;
    std::vector<float> out(mpx.size());
    app->Modify_samples(0, mpx.data(), nullptr, 4096, 32, 2, 96000, out.data(), 0, 0);
    EXPECT_EQ(engine->decodedAudioInUse.load(), 0);
    EXPECT_EQ(mpx, before) << "the input is not replaced";
}

// Each block hands the input synchronisers' state to the resampler displays, found by their
// identifiers in the instance's parameter set (the model's update shows it).
struct DisplayedApp : Orlavex {
    using Orlavex::Orlavex;
    // The pointer is borrowed and has to be set back to null before the set is destroyed.
    void UseParSet(ParSet* set) { par_set = set; }
};

ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, BlocksHandTheSynchroniserStateToTheResamplerDisplays) {
    // The fixture's application goes before its replacement is attached to the same engine.
    app.reset();
    auto* displayed = new DisplayedApp(-1);
    app.reset(displayed);
    app->AttachEngine(engine.get());
    Model model;
    ParSet* set = model.GetParSet();
    PResample* views[2] = {};
    const int ids[2] = {PARAM_resample_view, PARAM_input2_resample_view};
    for (int i = 0; i < 2; ++i) {
        views[i] = new PResample(&model, set->TextPool(), ids[i], nullptr, nullptr);
        set->AddParam(views[i], static_cast<int>(set->Params().size()));
        // Own hands the view to the set, so the pointers in views are for looking at and must not
        // be deleted here.
        set->Own(views[i]);
    }
    displayed->UseParSet(set);
    // The sound routes' followers report; the block hands it to the engine's records and on.
    FollowerStatus* reported = app->Engine()->followerStatus;
    // Different fields are set for the two inputs, so mixed-up inputs or fields cannot pass
    // unnoticed.
    reported[0].locked.store(true);
    reported[0].values[1].store(1.0002f);
    reported[1].values[2].store(0.9995f);
    Block(std::vector<uint8_t>(2 * 2 * 64, 0), 16, 2);
    EXPECT_TRUE(engine->resamplerStatus[0].locked.load());
    EXPECT_FLOAT_EQ(engine->resamplerStatus[1].values[2].load(), 0.9995f);
    // The block passes the values on, and the views are read once the model's update has run.
    model.PeriodicUpdate();
    EXPECT_TRUE(views[0]->IsLocked());
    EXPECT_FLOAT_EQ(views[0]->GetBufferFilling(), 1.0002f);
    EXPECT_FALSE(views[1]->IsLocked());
    EXPECT_FLOAT_EQ(views[1]->GetMeasuredRatio(), 0.9995f);
    // The model and its set are destroyed at the end of this test, while the application lives on
    // until TearDown.
    displayed->UseParSet(nullptr);
}

// Each block's inputs' tilt corrections take the time constants the settings stored since the
// last block.
ORLAVEX_LABELS("threads");
TEST_F(ModifySamplesTest, BlocksTakeTheInputTiltSettings) {
    Tilt* t = engine->tiltInput1;
    ASSERT_NE(t, nullptr);
    // Brings the combined time constant up to date with the old settings. The check before the
    // block then proves that storing new ones does not change it, so the block must have done so.
    t->Update();
    t->link.store(false);
    t->rc.store(1.0f);
    ASSERT_NE(t->combinedRc.load(), 1.0f);
    Block(std::vector<uint8_t>(2 * 2 * 64, 0), 16, 2);
    EXPECT_FLOAT_EQ(t->combinedRc.load(), 1.0f) << "the first stage alone at 1 s";
}

}  // namespace
