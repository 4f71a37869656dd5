// I/O status for the engine: names, error texts, and the status codes of the state queries.
#include <gtest/gtest.h>

#include <memory>

#include "app/orlavex_app.h"
#include "audio_io/routes/engine_io.h"
#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "test_devices.h"

namespace {

struct RouteDeleter {
    void operator()(InstanceAudioRoute* r) const { delete r; }
};

TEST(IoStatus, RouteNames) {
    const char* names[] = {"FM output", "Low latency output", "Input", "Input 2", "Normal output", "Streaming output"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(io_route_name(i), names[i]);
    EXPECT_STREQ(io_route_name(6), "Unknown I/O");
    EXPECT_STREQ(io_route_name(-1), "Unknown I/O");
    // Route slots are numbered differently from the I/Os: I/O 2 (Input) has slot 0, I/O 0 (FM
    // output) slot 4, and a number past the last I/O gives −1.
    EXPECT_EQ(route_slot_for_io(2), 0);
    EXPECT_EQ(route_slot_for_io(0), 4);
    EXPECT_EQ(route_slot_for_io(6), -1);
}

// One route and one open device whose channel 0 plays a half-prepared stream: the tests attach the
// device to a subtarget themselves, so the state without a device can be checked first. The route
// is declared first and so destroyed last, after the status that keeps a plain pointer to it.
struct StatusFixture : ::testing::Test {
    std::unique_ptr<InstanceAudioRoute, RouteDeleter> route{new InstanceAudioRoute(0)};
    IoSettings io{false};
    TestDevice dev{1, 2, 2, 64};
    OutputStream stream;

    void SetUp() override {
        route->Setup(nullptr, 0, nullptr);
        io.status.route.store(route.get());
        dev.open.old_ = true;
        stream.size = 1024;
        stream.block = 64;
        stream.aligned.store(true);
        stream.writePosition.Reset(96);
        dev.streams[0].PublishOrdered(&stream);
        dev.streamChannel[0].store(0);
        dev.owners[0].Init({0, 2, 0});
    }
    // The stream is declared after the device and is destroyed before it, so the device must let
    // go of its pointer here.
    void TearDown() override { dev.streams[0].PublishOrdered(nullptr); }
    SubtargetBase& Normal() { return *route->SubtargetForIo(4, 0); }
    SubtargetBase& Input() { return *route->SubtargetForIo(2, 0); }
    // The code goes in as a preset and comes back as the query left it, which shows whether the
    // preset was kept or overwritten.
    int Query(int preset, float* fillOut = nullptr, bool* okOut = nullptr) {
        float fill = -1.0f;
        int code = preset;
        bool ok = io_query_state(io.status, 4, 0, fill, code);
        if (fillOut) *fillOut = fill;
        if (okOut) *okOut = ok;
        return code;
    }
};

TEST_F(StatusFixture, OutputQueryCodesFollowTheTable) {
    // No device: −3, but a preset −5 is kept.
    EXPECT_EQ(Query(-5), -5);
    EXPECT_EQ(Query(-4), -3);
    Normal().device = &dev;
    Normal().channelA.Init(0);
    // Status text on the target or the device.
    Normal().SetStatus("Sound card not detected");
    EXPECT_EQ(Query(-5), -5);
    EXPECT_EQ(Query(-4), -3);
    // The target's text is emptied so that the −3 below can come only from the device's text.
    Normal().SetStatus("");
    dev.SetStatus("Device timed out - reopen attempt 1");
    EXPECT_EQ(Query(-4), -3);
    dev.SetStatus("");
    // The answer's code follows the applied kind of the I/O.
    struct Case {
        int kind;
        int code;
    };
    for (Case c : {Case{0, -1}, Case{1, -2}, Case{2, -7}, Case{4, -3}, Case{3, -5}}) {
        io.status.appliedKind[4].store(c.kind);
        float fill = 0.0f;
        bool ok = false;
        EXPECT_EQ(Query(-5, &fill, &ok), c.code) << "kind " << c.kind;
        EXPECT_TRUE(ok);
        // One block counts as 0.5, so 96 frames at a block of 64 give 0.75.
        EXPECT_FLOAT_EQ(fill, 96 * 0.5f / 64);  // raw 96 below q2 = 128
    }
    io.status.appliedKind[4].store(0);
    // A stream that is not aligned yet: no answer, −3; a preset −5 survives only where the kind
    // leaves the code alone (audio over IP).
    stream.aligned.store(false);
    EXPECT_EQ(Query(-5), -3);
    io.status.appliedKind[4].store(3);
    EXPECT_EQ(Query(-5), -5);
    io.status.appliedKind[4].store(0);
    // A device that is not open reports not ready: 0.
    dev.open.old_ = false;
    EXPECT_EQ(Query(-5), 0);
    // Without an output channel: −3 even over the preset.
    dev.open.old_ = true;
    // The device is open again, so the missing channel alone causes the −3.
    Normal().channelA.Init(-1);
    EXPECT_EQ(Query(-5), -3);
}

TEST_F(StatusFixture, InputFillCodes) {
    float fill = 0.0f;
    int code = -5;
    // No device is attached yet. Unlike the output query, which keeps a preset −5 in this state,
    // the input query replaces it with −3.
    EXPECT_FALSE(io_input_fill(io.status, 2, fill, code));
    EXPECT_EQ(code, -3);
    dev.SCInputDevice::channels[0].Init(1);
    ASSERT_TRUE(dev.AllocateRings(4000));
    dev.reading[0].store(true);
    dev.writePosition.Reset(1000);
    // The writer stands at 1000 and this reader at 200, which leaves 800 frames waiting in a ring
    // of 4000: a fill of 0.1 below.
    dev.Link(0, 0, 0).readPosition.Reset(200);
    Input().device = &dev;
    io.status.appliedKind[2].store(0);
    code = -5;
    EXPECT_TRUE(io_input_fill(io.status, 2, fill, code));
    EXPECT_EQ(code, -1);
    EXPECT_FLOAT_EQ(fill, 800 * 0.5f / 4000);
    io.status.appliedKind[2].store(1);
    // The previous call overwrote the code, so the preset is restored before each query.
    code = -5;
    EXPECT_TRUE(io_input_fill(io.status, 2, fill, code));
    EXPECT_EQ(code, -2);
    io.status.appliedKind[2].store(3);  // audio over IP on a device that is not one
    code = -5;
    io_input_fill(io.status, 2, fill, code);
    EXPECT_EQ(code, -3);
    // Back to the kind that answered −1 above, so that the −3 below comes from the closed device.
    // The output query reports 0 for a closed device instead.
    io.status.appliedKind[2].store(0);
    dev.open.old_ = false;
    code = -5;
    EXPECT_FALSE(io_input_fill(io.status, 2, fill, code));
    EXPECT_EQ(code, -3);
}

// Sources are added from the lowest rank to the highest while the weaker ones mostly stay set:
// underflow, overflow, the device's last error, the device's status, the target's status. Each
// expected text therefore shows that the newer source wins.
TEST_F(StatusFixture, ErrorTextPreferenceAndBounds) {
    char text[128];
    EXPECT_FALSE(io_error_text(io.status, 4, text));
    io.status.underflow[4].store(true);
    io.status.overflow[4].store(true);
    ASSERT_TRUE(io_error_text(io.status, 4, text));
    EXPECT_STREQ(text, "Stream restarted after BUFFER OVERFLOW");
    // With the overflow gone, the underflow flag that was set all along shows through.
    io.status.overflow[4].store(false);
    ASSERT_TRUE(io_error_text(io.status, 4, text));
    EXPECT_STREQ(text, "Stream restarted after BUFFER UNDERFLOW");
    Normal().device = &dev;
    sc_set_text(dev.lastErrorText, "Device timed out - reopen attempt 2");
    ASSERT_TRUE(io_error_text(io.status, 4, text));
    EXPECT_STREQ(text, "Device timed out - reopen attempt 2");
    std::string longText(200, 'x');
    dev.SetStatus(longText.c_str());
    ASSERT_TRUE(io_error_text(io.status, 4, text));
    // 200 characters are cut to 127, which leaves room for the terminator in the buffer of 128.
    EXPECT_EQ(std::string(text), std::string(127, 'x'));
    Normal().SetStatus("Selected device not found");
    ASSERT_TRUE(io_error_text(io.status, 4, text));
    EXPECT_STREQ(text, "Selected device not found");
}

// The engine's rate carries over from step to step, and each expected rate after the first differs
// from the one before it, so a call that changed nothing would be noticed.
TEST(IoStatusRate, InputDeviceKindDecidesTheEngineRate) {
    EngineAudioIo engine;
    Orlavex app(&engine);
    engine.sampleRate = 32000;
    engine.io.status.appliedKind[2].store(0);
    update_route_sample_rate(&app);
    EXPECT_EQ(engine.sampleRate, 32000);  // PortAudio: no answer
    engine.io.status.appliedKind[2].store(1);
    update_route_sample_rate(&app);
    EXPECT_EQ(engine.sampleRate, 44100);  // JACK without a client
    engine.io.status.appliedKind[2].store(3);
    engine.io.status.addressPlan[2] = 1;
    update_route_sample_rate(&app);
    EXPECT_EQ(engine.sampleRate, 48000);
    engine.io.status.addressPlan[2] = 3;
    // Address plan 3 takes the configured rate, where plan 1 above gave 48000 without one being
    // set here.
    engine.io.status.configuredRate = 96000;
    update_route_sample_rate(&app);
    EXPECT_EQ(engine.sampleRate, 96000);
}

TEST(IoStatusState, StartAndResetValues) {
    IoSettings io(false);
    io.status.fastStatistics = true;
    io_reset_state(&io);
    EXPECT_TRUE(io.normalOutputEnabled);
    EXPECT_FALSE(io.dsoEnabled);
    EXPECT_EQ(io.requested[2].deviceIndex, -2);
    EXPECT_EQ(io.requested[4].deviceIndex, -1);
    EXPECT_EQ(io.requested[5].deviceIndex, -400000);
    EXPECT_EQ(io.jackPorts[0][3][0], 6);
    EXPECT_EQ(io.jackPorts[0][3][1], 7);
    EXPECT_TRUE(io.status.restartRequest.load());
    // This mode swaps the two outputs' defaults: the normal output goes off and the DSO on.
    io.plmMode = true;
    io_reset_state(&io);
    EXPECT_FALSE(io.normalOutputEnabled);
    EXPECT_TRUE(io.dsoEnabled);
    // plmMode is still set, so this shows that vlkMode keeps the DSO off even then.
    io.vlkMode = true;
    io_reset_state(&io);
    EXPECT_FALSE(io.dsoEnabled);
    // The rate has to be in place before the statistics are reset, because the time constant is
    // derived from it: 0.1 / 48000, about 0.0000021.
    io.status.requestedRate[4] = 48000;
    io.status.overflow[4].store(true);
    io_reset_statistics(io.status, 4, true);
    EXPECT_FALSE(io.status.overflow[4].load());
    EXPECT_FLOAT_EQ(io.status.statTimeConstant[4], 0.1f / 48000.0f);
}

}  // namespace
