// The one line per route that tells the operator which device serves it, or why none does:
// printed once a state has held for a second, once per state (a counted reopen attempt is the
// same state), never for a route that was never on.
#include "audio_io/routes/route_report.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio_io/routes/instance_audio_route.h"
#include "audio_io/routes/sc_audio_interface.h"
#include "platform/program_paths.h"
#include "test_devices.h"

namespace {

constexpr int64_t kMs = 1000000;

struct ReportFixture : ::testing::Test {
    std::unique_ptr<InstanceAudioRoute> route{new InstanceAudioRoute(0)};
    TestDevice dev{1, 2, 2, 64};
    RouteReport report;
    int64_t now = 1000 * kMs;

    void SetUp() override {
        route->Setup(nullptr, 0, nullptr);
        route->slots[0].enabled.old_ = true;
        Input().device = &dev;
        dev.SCInputDevice::hardwareChannels.store(2);
        dev.SCOutputDevice::hardwareChannels.store(2);
    }
    void TearDown() override {
        Input().device = nullptr;
        route->Subtarget(2, 0)->device = nullptr;
    }
    SubtargetBase& Input() { return *route->Subtarget(0, 0); }
    // Passes of the overseer over ms milliseconds, 100 ms apart; what they printed.
    std::string Passes(int ms) {
        ::testing::internal::CaptureStdout();
        for (int t = 0; t < ms; t += 100) {
            now += 100 * kMs;
            report.Update(*route, now);
        }
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ReportFixture, EachStateIsSaidOnceAfterItHeldForASecond) {
    // Opening: nothing to say yet.
    EXPECT_EQ(Passes(2000), "");
    dev.started.old_ = true;
    EXPECT_EQ(Passes(900), "");
    EXPECT_EQ(Passes(200), "Input: Test device\n");
    EXPECT_EQ(Passes(5000), "");
    // The device times out; its reopen attempts count up without new lines.
    dev.SetStatus("Device timed out - reopen attempt 1");
    EXPECT_EQ(Passes(1100), "Input: Test device - Device timed out - reopen attempt 1 - retrying\n");
    dev.SetStatus("Device timed out - reopen attempt 2");
    EXPECT_EQ(Passes(3000), "");
    // A flicker shorter than a second is not reported.
    sc_clear_text(dev.statusText);
    EXPECT_EQ(Passes(500), "");
    dev.SetStatus("Device timed out - reopen attempt 3");
    EXPECT_EQ(Passes(3000), "");
    sc_clear_text(dev.statusText);
    EXPECT_EQ(Passes(1100), "Input: Test device\n");
}

TEST_F(ReportFixture, MissingDevicesAreNamedInTheRoutesAndDevicesOwnWords) {
    struct Case {
        const char* targetText;
        int channels;
        const char* line;
    };
    const Case cases[] = {
        {"Selected device not found", 2, "Input: Selected device not found - retrying\n"},
        {"", 0, "Input: Sound card not detected - retrying\n"},
    };
    // No device serving the input at start: the next line says what to do next.
    const std::string next = RouteReport::NextStep(0) + "\n";
    for (const Case& c : cases) {
        RouteReport fresh;
        report = fresh;
        if (c.targetText[0]) Input().SetStatus(c.targetText);
        dev.SCInputDevice::hardwareChannels.store(c.channels);
        EXPECT_EQ(Passes(1100), c.line + next);
        // Said once: a later state of the input is only its own line.
        sc_clear_text(Input().statusText);
        dev.SCInputDevice::hardwareChannels.store(2);
        dev.started.old_ = true;
        EXPECT_EQ(Passes(1100), "Input: Test device\n");
        dev.started.old_ = false;
        if (c.targetText[0]) Input().SetStatus(c.targetText);
        dev.SCInputDevice::hardwareChannels.store(c.channels);
        EXPECT_EQ(Passes(1100), c.line);
        sc_clear_text(Input().statusText);
        dev.SCInputDevice::hardwareChannels.store(2);
    }
}

TEST(RouteReportNextStep, NamesTheTryItSectionTheSettingsFileAndHowToQuit) {
    ProgramPaths paths{};
    resolve_program_paths(paths, 0);
    const std::string line = RouteReport::NextStep(0);
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
    for (const std::string& part : {std::string("\"Try it without a sound card\" in README.md"),
                                    std::string(paths.settings_path), std::string("Ctrl-C quits and saves")})
        EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
}

TEST_F(ReportFixture, AnOutputIsReportedWhileOnAndOnceWhenItGoesOff) {
    dev.started.old_ = true;
    TestDevice out{2, 0, 2, 64};
    out.SCOutputDevice::hardwareChannels.store(2);
    out.started.old_ = true;
    route->Subtarget(2, 0)->device = &out;
    // Off from the start: never said.
    EXPECT_EQ(Passes(1100), "Input: Test device\n");
    route->slots[2].enabled.old_ = true;
    EXPECT_EQ(Passes(1100), "Normal output: Test device\n");
    route->slots[2].enabled.old_ = false;
    EXPECT_EQ(Passes(1100), "Normal output: off\n");
    route->Subtarget(2, 0)->device = nullptr;
}

}  // namespace
