// Reading the input routes: linked routes, backup switching and the signal-loss tone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "test_devices.h"

namespace {

// Reads samples through the Input combiner and checks them in 16-bit units, where 1.0 from a
// device becomes 32768. In the fixture two test devices feed Input and Input 2, with Connect
// forcing the state a bind would otherwise set up. Pass then runs one capture and read cycle over
// both, and only Input is read, so anything heard from Input 2 came through a link or the backup
// route. The tone test needs no device: its combiner runs free and generates the sound itself.
struct RouteDeleter {
    void operator()(InstanceAudioRoute* r) const { delete r; }
};

constexpr int kRate = 32768;  // a pass of 4096 frames is exactly 0.125 s

struct CombineFixture : ::testing::Test {
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    // The combiners keep raw pointers to these devices, so the devices are declared first and
    // destroyed last.
    TestDevice mainDev{1, 2, 0};
    TestDevice backupDev{2, 2, 0};
    SCCombiner input{0};
    SCCombiner input2{1};
    float mainLevel = 0.0f;
    float backupLevel = 0.25f;
    // Interleaved stereo with room for 4096 frames, the largest count Pass may be given.
    std::vector<float> out = std::vector<float>(2 * 4096);

    static void Connect(CombinerSubtarget& t, TestDevice& d) {
        d.SCInputDevice::channels[0].Init(1);
        d.SCInputDevice::channels[1].Init(1);
        ASSERT_TRUE(d.AllocateRings(16384));
        d.open.old_ = d.started.old_ = true;
        d.reading[0].store(true);
        t.device = &d;
        t.enabled.Init(true);
        t.active.store(true);
        t.channelA.Init(0);
        t.channelB.Init(1);
        t.sampleRate.Init(kRate);
    }
    void SetUp() override {
        Connect(input.Target(0), mainDev);
        Connect(input2.Target(0), backupDev);
        // The level is looked up when a sample is produced, so a test can change it between
        // passes.
        mainDev.signal = [this](int64_t, int) { return mainLevel; };
        backupDev.signal = [this](int64_t, int) { return backupLevel; };
    }
    // One exchange pass over both routes; the output of Input stays in out.
    void Pass(int m) {
        mainDev.Capture(m);
        backupDev.Capture(m);
        ASSERT_GE(input.AvailableFrames(false, *route, 512), m);
        ASSERT_GE(input2.AvailableFrames(false, *route, 512), m);
        input.Advance(true, 0, m);
        input2.Advance(true, 0, m);
        // Input 2 may be read inside this call, so both routes are advanced with true before it
        // and with false only after it.
        ASSERT_TRUE(input.Read(*route, m, 2, out.data()));
        input.Advance(false, 0, m);
        input2.Advance(false, 0, m);
    }
};

TEST_F(CombineFixture, ReadAppliesChannelGains) {
    mainLevel = 0.5f;
    input.Target(0).gains[0] = 0.5f;
    input.Target(0).gains[1] = 2.0f;
    Pass(256);
    // 0.5 × 0.5 × 32768 is 8192. The right channel reaches 0.5 × 2 × 32768 = 32768, which shows
    // that Read does not clip at the 16-bit maximum.
    EXPECT_FLOAT_EQ(out[0], 8192.0f);
    EXPECT_FLOAT_EQ(out[1], 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 255], 8192.0f);
}

TEST_F(CombineFixture, LinkedRouteIsAddedToInput) {
    mainLevel = 0.5f;
    input.Target(0).link = &input2;
    Pass(256);
    EXPECT_FLOAT_EQ(out[0], (0.5f + 0.25f) * 32768.0f);
    EXPECT_FLOAT_EQ(out[511], (0.5f + 0.25f) * 32768.0f);
}

TEST_F(CombineFixture, SilentInputSwitchesToBackupAndBack) {
    input.SetBackupRoute(&input2);
    input.backupThreshold = 0.0f;  // any non-zero sample is signal
    input.minimumSilence = 0.5f;
    input.fadeInTime = 0.25f;      // 8192 frames
    input.fadeBackTime = 0.0625f;  // 2048 frames
    const float full = 0.25f * 32768.0f;
    // Three passes make 0.375 s of silence, still under the 0.5 s minimum.
    for (int pass = 0; pass < 3; ++pass) {
        Pass(4096);
        EXPECT_FALSE(input.switchedToBackup.load());
        EXPECT_FLOAT_EQ(out[2 * 4095], 0.0f);
    }
    Pass(4096);  // 0.5 s of silence: switch and start the fade-in
    EXPECT_TRUE(input.switchedToBackup.load());
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    // The fade starts at zero on the first frame of the switching pass, so frame 4095 is just
    // under halfway: 8192 × 4095 / 8192 = 4095.
    EXPECT_NEAR(out[2 * 4095], full * 4095.0f / 8192.0f, 1.0f);
    Pass(4096);
    EXPECT_NEAR(out[2 * 4095], full, 1.0f);  // fully faded in after 8192 frames
    Pass(4096);
    EXPECT_NEAR(out[0], full, 1.0f);

    mainLevel = 0.5f;  // the main input returns
    Pass(4096);
    EXPECT_FALSE(input.switchedToBackup.load());
    const float mainValue = 0.5f * 32768.0f;
    // The main input returns at full level at once, without a fade of its own, while the backup
    // fades out beneath it: 16384 + 8192 = 24576 on the first frame.
    EXPECT_NEAR(out[0], mainValue + full, 2.0f);
    EXPECT_NEAR(out[2 * 1024], mainValue + full * 0.5f, 8.0f);  // halfway through the fade-back
    // The 2048-frame fade-back is over by now, so nothing of the backup may remain.
    EXPECT_FLOAT_EQ(out[2 * 4095], mainValue);
    Pass(4096);
    EXPECT_FLOAT_EQ(out[0], mainValue);
}

TEST_F(CombineFixture, NotReadyInputWithoutFreeRunIsSilent) {
    mainLevel = 0.5f;
    Pass(64);
    CombinerSubtarget& t = input.Target(0);
    t.active.store(false);
    t.freeRun = false;
    // A non-zero fill shows that Read writes the silence itself instead of leaving the buffer
    // untouched.
    std::fill(out.begin(), out.end(), 123.0f);
    ASSERT_TRUE(input.Read(*route, 64, 2, out.data()));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[127], 0.0f);
}

TEST(SignalLossTone, BeepsAt637HzForAFifthOfASecondWithDoublingSpacing) {
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    SCCombiner input(0);
    CombinerSubtarget& t = input.Target(0);
    t.enabled.Init(true);
    t.freeRun = true;
    t.SetStatus("Sound card not detected");
    const int rate = 48000;
    input.freeRunRate = rate;
    // Long enough for four beeps: the fourth starts at 7684 × π ms, about 24.1 s, and a fifth
    // would follow only near 49.9 s.
    const int total = 27 * rate;
    std::vector<float> ch0(static_cast<size_t>(total));
    std::vector<float> buf(2 * 2048);
    for (int done = 0; done < total; done += 2048) {
        // The total is no multiple of 2048, so the last read is shorter, at 1664 frames.
        const int m = std::min(2048, total - done);
        ASSERT_TRUE(input.Read(*route, m, 2, buf.data()));
        for (int i = 0; i < m; ++i) {
            ASSERT_EQ(buf[2 * i], buf[2 * i + 1]);
            ch0[static_cast<size_t>(done + i)] = buf[2 * i];
        }
    }
    // Beeps: runs of sound separated by at least 0.1 s of silence.
    struct Beep {
        int start, end;
    };
    std::vector<Beep> beeps;
    // Lies far enough back that the first sound always opens a beep; otherwise beeps.back() could
    // run on an empty vector.
    int lastSound = -rate;
    for (int i = 0; i < total; ++i) {
        if (ch0[static_cast<size_t>(i)] == 0.0f) continue;
        // Single zero samples inside the tone do not split a beep, since only a gap of more than
        // 4800 samples starts a new one.
        if (i - lastSound > rate / 10)
            beeps.push_back({i, i});
        beeps.back().end = i;
        lastSound = i;
    }
    // Must stop the test on a mismatch, because the checks below index all four beeps.
    ASSERT_EQ(beeps.size(), 4u);
    // In half-cycles of π ms: a beep starts when the count passes the interval, which then doubles.
    const double expectedStarts[4] = {513, 513 + 1025, 513 + 1025 + 2049, 513 + 1025 + 2049 + 4097};
    for (size_t b = 0; b < beeps.size(); ++b) {
        const double start = beeps[b].start / static_cast<double>(rate);
        EXPECT_NEAR(start, expectedStarts[b] * M_PI / 1000.0, 0.002) << "beep " << b;
        const double length = (beeps[b].end - beeps[b].start) / static_cast<double>(rate);
        // 64 half-cycles last about 0.201 s, so lengths from 0.201 to 0.209 s pass.
        EXPECT_NEAR(length, 64 * M_PI / 1000.0 + 0.004, 0.004) << "beep " << b;
    }
    // Spacing 1.6, 3.2, 6.4, 12.9 s.
    EXPECT_NEAR((beeps[1].start - beeps[0].start) / double(rate), 3.22, 0.01);
    EXPECT_NEAR((beeps[2].start - beeps[1].start) / double(rate), 6.44, 0.01);
    EXPECT_NEAR((beeps[3].start - beeps[2].start) / double(rate), 12.87, 0.01);
    // Frequency and level on the plateau of the first beep.
    const int from = beeps[0].start + rate / 100, to = beeps[0].start + rate * 18 / 100;
    int crossings = 0;
    float peak = 0.0f;
    for (int i = from + 1; i < to; ++i) {
        if ((ch0[static_cast<size_t>(i - 1)] < 0.0f) != (ch0[static_cast<size_t>(i)] < 0.0f)) ++crossings;
        peak = std::max(peak, std::fabs(ch0[static_cast<size_t>(i)]));
    }
    // Two sign changes make one cycle. Over the 0.17 s window one crossing more or less shifts the
    // result by about 2.9 Hz, which the tolerance of 6 Hz absorbs.
    const double hz = crossings / 2.0 / ((to - from) / static_cast<double>(rate));
    EXPECT_NEAR(hz, 4000.0 / (2.0 * M_PI), 6.0);
    EXPECT_NEAR(peak, 1024.0f, 2.0f);  // −30 dB of full scale
}

}  // namespace
