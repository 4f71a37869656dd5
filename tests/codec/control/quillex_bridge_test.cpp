// The codec's host interface and the host's bridge to it: the handle's life cycle, and what one
// settings pass of the bridge pushes into the codec's tables and destination list.
#include "codec/control/quillex_bridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_controller.h"
#include "codec/control/quillex_core.h"
#include "codec/encoder/external_audio_source.h"
#include "support/test_support.h"
#include "support/transport_rig.h"

namespace {

struct QuietLog : QuillLogger::HostLogCallback {
    void LogMessage(int32_t, const char*) override {}
} quiet_log;

std::unique_ptr<QuillexEncoderHandle> make_handle(bool start = true) {
    auto h = std::make_unique<QuillexEncoderHandle>("", &quiet_log, 0u, 192000, 2040);
    if (start) h->Start();
    return h;
}

ORLAVEX_LABELS("threads");
TEST(QuillexHandle, LifeCycle) {
    EXPECT_STREQ(quillex_version(), "4.2.1");
    auto h = make_handle(false);
    std::vector<float> x(256, 0.1f);
    EXPECT_FALSE(h->WriteAudio(x.data(), x.data(), nullptr, x.data(), 256, 0.0f, 0.09f));
    EXPECT_EQ(h->Source(), nullptr);
    h->Start();
    QuillexEncoderController* controller = h->Controller();
    ExternalDemodulatedAudioSource* source = h->Source();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(source, nullptr);
    h->Start();
    EXPECT_EQ(h->Controller(), controller);
    EXPECT_EQ(h->Source(), source);
    EXPECT_TRUE(h->WriteAudio(x.data(), x.data(), nullptr, x.data(), 256, 0.0f, 0.09f));
    EXPECT_EQ(source->InputHeld(), 256u);
}

ORLAVEX_LABELS("threads");
TEST(QuillexHandle, AnUncreatableLogFolderLeavesItUsable) {
    testsupport::TempDir dir;
    const std::string file = dir.file("plain");
    testsupport::write_file(file, "not a folder");
    QuillexEncoderHandle h((file + "/logs").c_str(), nullptr, 0u, 192000, 2040);
    h.Start();
    std::vector<float> x(256, 0.1f);
    EXPECT_TRUE(h.WriteAudio(x.data(), x.data(), x.data(), x.data(), 256, 0.0f, 0.0f));
    EXPECT_TRUE(h.CheckKey("00112233445566778899aabbccddeeff"));
}

ORLAVEX_LABELS("threads");
TEST(QuillexHandle, GoesAwayWhilePacketsFlow) {
    transportrig::Receiver rx("127.0.0.1");
    ASSERT_TRUE(rx.Bound());
    auto h = make_handle();
    h->SetInt(int(QuillexIntKey::FecDataPackets), 4);
    h->SetInt(int(QuillexIntKey::FecRedundancyPackets), 2);
    ASSERT_GE(h->AddDestination("127.0.0.1", rx.PortText().c_str(), "", true), 0);
    std::vector<float> x(256, 0.1f);
    // About 30 packets' worth in one go: the sender is busy when the handle goes.
    for (int i = 0; i < 240; ++i) h->WriteAudio(x.data(), x.data(), nullptr, x.data(), 256, 0.0f, 0.09f);
    transportrig::Datagram d;
    ASSERT_TRUE(rx.Next(d));
    h.reset();
}

// ---- the bridge ------------------------------------------------------------------------------------

struct Bridged {
    explicit Bridged(bool start = true) : bridge(&area) {
        bridge.handle = make_handle(start).release();
        area.slotEnabled[0] = 0;
    }
    QuillexEncoderHandle& H() { return *bridge.handle; }
    int32_t Int(QuillexIntKey k) { return H().GetInt(int(k)); }
    bool Bool(QuillexBoolKey k) { return H().GetBool(int(k)); }
    QuillexSettingsArea area;
    QuillexBridge bridge;
};

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, StreamFormatBitRateAndRedundancy) {
    struct Case {
        const char* name;
        int32_t format;
        uint8_t plus, vbr;
        int32_t k, m, limiterOn, margin;
        int32_t bitrate;  // int setting 0
        bool plusPushed, vbrPushed;
        int32_t kPushed, mPushed, total, limitBytes;
    };
    const Case cases[] = {
        {"format 3, plus off", 3, 0, 1, 64, 4, 1, 100, 320, false, false, 64, 4, 340, 55000},
        {"format 3, plus on", 3, 1, 1, 64, 4, 1, 100, 256, true, true, 64, 4, 272, 46500},
        {"plus mode needs format 3", 2, 1, 1, 64, 4, 0, 100, 320, false, false, 64, 4, 340, 0},
        {"no redundancy packets", 3, 0, 0, 64, 0, 1, 100, 320, false, false, 0, 0, 320, 52500},
        {"format 0", 0, 0, 0, 16, 4, 1, 0, 192, false, false, 16, 4, 240, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bridged b;
        b.area.encoderEnabled = 1;
        b.area.streamFormat = c.format;
        b.area.bitrateV0 = 192;
        b.area.plusEnabled = c.plus;
        b.area.variableBitrate = c.vbr;
        b.area.redundancyPacketDelay = c.k;
        b.area.redundancyPacketOverhead = c.m;
        b.area.rateLimiterOn = c.limiterOn;
        b.area.maxKbitPerSecond = c.margin;
        EXPECT_TRUE(b.bridge.ApplySettings());
        EXPECT_EQ(b.Int(QuillexIntKey::StreamFormat), c.format);
        EXPECT_EQ(b.Int(QuillexIntKey::Bitrate), c.bitrate);
        EXPECT_EQ(b.Bool(QuillexBoolKey::PlusMode), c.plusPushed);
        EXPECT_EQ(b.Bool(QuillexBoolKey::VariableBitrate), c.vbrPushed);
        EXPECT_EQ(b.Int(QuillexIntKey::FecDataPackets), c.kPushed);
        EXPECT_EQ(b.Int(QuillexIntKey::FecRedundancyPackets), c.mPushed);
        EXPECT_EQ(b.area.totalBitrate, c.total);
        EXPECT_EQ(b.Int(QuillexIntKey::RateLimit), c.limitBytes);
    }
}

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, TheResultAndWhatOnlyChangesPush) {
    Bridged b;
    EXPECT_FALSE(b.bridge.ApplySettings()) << "the codec is off";
    b.area.encoderEnabled = 1;
    b.area.bitrateV1 = 0;
    EXPECT_FALSE(b.bridge.ApplySettings()) << "no bit rate";
    b.area.bitrateV1 = 320;
    EXPECT_TRUE(b.bridge.ApplySettings());
    // A value the pass pushed before is not pushed again: a setting written behind the bridge's
    // back stays.
    b.H().SetInt(int(QuillexIntKey::Bitrate), 77);
    EXPECT_TRUE(b.bridge.ApplySettings());
    EXPECT_EQ(b.Int(QuillexIntKey::Bitrate), 77);
    // A new host rate is pushed with a reset request.
    b.H().SetBool(int(QuillexBoolKey::ResetRequest), false);
    b.bridge.SetHostSampleRate(176400);
    b.bridge.ApplySettings();
    EXPECT_EQ(b.H().Core().InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate), 176400);
    EXPECT_TRUE(b.Bool(QuillexBoolKey::ResetRequest));
}

// A block of the chain that meets the model's pass (a key being taken) in the bridge skips its
// own pass and answers for the area as it stands, which the model's pass is pushing: whether
// the codec is on with a bit rate above 0. The answer of the last finished pass would drop the
// block while the codec runs when no pass had finished yet, and feed it once the codec was
// switched off or its bit rate set to 0. The model's pass is held inside, at the codec's key
// texts (the step after the host rate), while the block asks.
ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, ABlockThatMeetsTheModelsPassAnswersForTheArea) {
    struct Case {
        const char* name;
        bool passBefore;  // a pass with the codec on and 320 kbit/s finished before
        uint8_t on;
        int32_t bitrate;
        bool runs;
    };
    const Case cases[] = {
        {"on, no pass finished yet", false, 1, 320, true},
        {"switched off since the last pass", true, 0, 320, false},
        {"bit rate 0 since the last pass", true, 1, 0, false},
    };
    constexpr int32_t kMarkRate = 176400;  // the host rate the model's pass pushes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bridged b(false);
        if (c.passBefore) {
            b.area.encoderEnabled = 1;
            ASSERT_TRUE(b.bridge.ApplySettings());
        }
        b.area.encoderEnabled = c.on;
        b.area.bitrateV1 = c.bitrate;
        std::mutex m;
        std::condition_variable cv;
        bool held = false, release = false;
        // Holds the codec's text table, where the model's pass reads the key texts.
        std::thread keeper([&] {
            b.H().Core().Settings().TestString(QuillexStringKey::PendingKey, [&](const std::string&) {
                std::unique_lock<std::mutex> lock(m);
                held = true;
                cv.notify_all();
                cv.wait(lock, [&] { return release; });
                return false;
            });
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return held; });
        }
        b.bridge.SetHostSampleRate(kMarkRate);
        std::thread model([&] { b.bridge.ApplySettings(); });
        // The model's pass has pushed the host rate: it holds the bridge, and waits at the texts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (b.H().Core().InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate) != kMarkRate &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const bool inPass = b.H().Core().InternalSettings().GetInt(QuillexInternalIntKey::HostSampleRate) == kMarkRate;
        EXPECT_TRUE(inPass);
        if (inPass) {
            EXPECT_EQ(b.bridge.TryApplySettings(), c.runs);
        }
        {
            std::lock_guard<std::mutex> lock(m);
            release = true;
        }
        cv.notify_all();
        model.join();
        keeper.join();
        // The block's own pass, once the bridge is free, gives the same answer.
        EXPECT_EQ(b.bridge.TryApplySettings(), c.runs);
    }
}

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, DestinationsFollowTheSlots) {
    transportrig::Receiver first("127.0.0.1"), second("::1");
    ASSERT_TRUE(first.Bound() && second.Bound());
    Bridged b;
    b.area.encoderEnabled = 1;
    b.area.slotEnabled[0] = 1;
    std::snprintf(b.area.slotHost[0], sizeof b.area.slotHost[0], "127.0.0.1");
    b.area.slotPort[0] = first.Port();
    // Enabled slots without a host name no destination.
    for (int j = 1; j < QuillexBridge::kDestinations; ++j) b.area.slotEnabled[j] = 1;
    b.bridge.ApplySettings();
    EXPECT_EQ(b.bridge.destinations[0].active, 0) << "destinations follow one pass after the switch";
    b.bridge.ApplySettings();
    ASSERT_EQ(b.bridge.destinations[0].active, 1);
    for (int j = 1; j < QuillexBridge::kDestinations; ++j) EXPECT_EQ(b.bridge.destinations[j].active, 0) << j;
    const int32_t id = b.bridge.destinations[0].id;
    ASSERT_GE(id, 0);
    b.bridge.ApplySettings();
    EXPECT_EQ(b.bridge.destinations[0].id, id) << "unchanged";
    // A new host: removed and added again in the same pass.
    std::snprintf(b.area.slotHost[0], sizeof b.area.slotHost[0], "::1");
    b.area.slotPort[0] = second.Port();
    b.bridge.ApplySettings();
    EXPECT_GE(b.bridge.destinations[0].id, 0);
    EXPECT_NE(b.bridge.destinations[0].id, id);
    EXPECT_STREQ(b.bridge.destinations[0].host, "::1");
    ASSERT_TRUE(testsupport::wait_until([&] { return b.H().Controller()->Packetiser().OpenDestinations() == 1; }));
    // Switched off: removed one pass later.
    b.area.encoderEnabled = 0;
    b.bridge.ApplySettings();
    EXPECT_EQ(b.bridge.destinations[0].active, 1);
    b.bridge.ApplySettings();
    EXPECT_EQ(b.bridge.destinations[0].active, 0);
    EXPECT_EQ(b.bridge.destinations[0].id, -2);
    EXPECT_TRUE(testsupport::wait_until([&] { return b.H().Controller()->Packetiser().OpenDestinations() == 0; }));
}

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, ARefusedDestinationIsAskedForAgain) {
    // Before Start the codec refuses every destination (-1).
    Bridged b(false);
    b.area.encoderEnabled = 1;
    b.area.slotEnabled[0] = 1;
    std::snprintf(b.area.slotHost[0], sizeof b.area.slotHost[0], "127.0.0.1");
    b.bridge.ApplySettings();
    b.bridge.ApplySettings();
    EXPECT_EQ(b.bridge.destinations[0].active, 1);
    EXPECT_EQ(b.bridge.destinations[0].id, -1);
    b.H().Start();
    b.bridge.ApplySettings();
    EXPECT_GE(b.bridge.destinations[0].id, 0);
}

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, KeysAndProtection) {
    Bridged b;
    b.area.encoderEnabled = 1;
    b.area.passwordProtect = 1;
    b.bridge.ApplySettings();
    EXPECT_EQ(b.area.keyPresent, 0);
    EXPECT_FALSE(b.Bool(QuillexBoolKey::ProtectStream));
    // A text that is no key is not a key present.
    b.bridge.SetPendingKey("not a key");
    EXPECT_EQ(b.area.keyPresent, 0);
    EXPECT_FALSE(b.bridge.SetKeyIfValid("0123456789abcdef0123456789abcdeg"));
    EXPECT_TRUE(b.bridge.SetKeyIfValid("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(b.H().GetString(int(QuillexStringKey::PendingKey)), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(b.area.keyPresent, 1);
    EXPECT_TRUE(b.Bool(QuillexBoolKey::ProtectStream));
    // Both key texts cleared: protection off whatever the switch says.
    b.H().SetString(int(QuillexStringKey::PendingKey), "");
    b.H().SetString(int(QuillexStringKey::CurrentKey), "");
    b.bridge.ApplySettings();
    EXPECT_EQ(b.area.keyPresent, 0);
    EXPECT_FALSE(b.Bool(QuillexBoolKey::ProtectStream));
}

ORLAVEX_LABELS("threads");
TEST(QuillexBridgePass, AGpsChangeAsksForOneReset) {
    Bridged b;
    b.bridge.ApplySettings();
    auto reset = [&] { return b.Bool(QuillexBoolKey::ResetRequest); };
    b.H().SetBool(int(QuillexBoolKey::ResetRequest), false);
    std::snprintf(b.area.gpsDevicePath, sizeof b.area.gpsDevicePath, "/dev/ttyGPS0");
    b.bridge.ApplySettings();
    EXPECT_TRUE(reset());
    EXPECT_EQ(b.H().GetString(int(QuillexStringKey::GpsDevicePath)), "/dev/ttyGPS0");
    b.H().SetBool(int(QuillexBoolKey::ResetRequest), false);
    b.bridge.ApplySettings();
    EXPECT_FALSE(reset()) << "nothing changed";
    b.area.gpsBaudRate = 4800;
    b.bridge.ApplySettings();
    EXPECT_TRUE(reset());
    EXPECT_EQ(b.Int(QuillexIntKey::GpsBaudRate), 4800);
}

TEST(QuillexBridgeSlots, CopyAndClear) {
    QuillexSettingsArea area;
    QuillexBridge bridge(&area);
    area.slotEnabled[3] = 1;
    std::memset(area.slotHost[3], 'h', 64);
    std::snprintf(area.slotInterfaceText[3], sizeof area.slotInterfaceText[3], "eth0");
    area.slotPort[3] = 9000;
    bridge.CopyDestination(3, 7);
    EXPECT_EQ(area.slotEnabled[7], 1);
    EXPECT_EQ(std::string(area.slotHost[7]), std::string(64, 'h'));
    EXPECT_STREQ(area.slotInterfaceText[7], "eth0");
    EXPECT_EQ(area.slotPort[7], 9000);
    bridge.ClearDestination(7);
    EXPECT_EQ(area.slotEnabled[7], 0);
    EXPECT_STREQ(area.slotHost[7], "");
    EXPECT_STREQ(area.slotInterfaceText[7], "");
    EXPECT_EQ(area.slotPort[7], 8854);
}

}  // namespace
