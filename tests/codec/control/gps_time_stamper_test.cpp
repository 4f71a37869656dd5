// GPS time stamping: device names, NMEA burst parsing, the offset filters, and the reader on a
// real pseudo-terminal pair.
#include "codec/control/gps_time_stamper.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "codec/control/quillex_core.h"
#include "support/pty_pair.h"
#include "support/test_support.h"


namespace {

using testsupport::command_output;
using testsupport::TempDir;
using testsupport::write_file;

// Tests GPS time stamping in three ways: plain functions that turn numbers and text into paths and
// times, a reader and a stamper fed by hand with made-up times, and a started reader working on a
// real terminal, a FIFO and a file. The hand-fed tests pass each arrival time along with the
// bytes, so they never sleep. The device tests write the core's settings before Start and then
// poll the reader, because its own thread opens the device. A burst's time is published only when
// a later burst begins, so feeds often end with one more burst.
constexpr int64_t kMs = 1000000;

// Numbers from 100 up have 100 taken off and name ttyACM devices, so 103 gives ttyACM3. Both -1
// and -5 take the path passed in, while -2 gives an empty path because it stands for a source
// without a device file.
TEST(GpsDevicePathTest, DeviceNumbersNameTheirDevices) {
    struct Case {
        int32_t device;
        const char* path;
    } cases[] = {{103, "/dev/ttyACM3"}, {100, "/dev/ttyACM0"}, {7, "/dev/ttyUSB7"},
                 {0, "/dev/ttyUSB0"},   {-1, "/tmp/gps"},      {-5, "/tmp/gps"},
                 {-2, ""}};
    for (const auto& c : cases) EXPECT_EQ(gps_device_path(c.device, "/tmp/gps"), c.path) << c.device;
}

TEST(GpsSentenceTest, TimeOfDayAndHeaders) {
    // The text starts at the comma after the header; 12:35:19 is 43200 + 2100 + 19 = 45319 seconds
    // of the day.
    EXPECT_EQ(gps_parse_sentence_time(",123519.00,A,4807.038"), 12 * 3600 + 35 * 60 + 19);
    EXPECT_EQ(gps_parse_sentence_time(",240000,A"), 0);  // 86400 wraps
    // An empty time field gives -1, since 0 is already midnight.
    EXPECT_EQ(gps_parse_sentence_time(",,A"), -1);
    EXPECT_TRUE(gps_is_time_header("$GPRMC,"));
    EXPECT_TRUE(gps_is_time_header("$GAZDA"));
    EXPECT_FALSE(gps_is_time_header("$GPGSV"));
}

// Sentence text for a time of day.
std::string sentence(const char* header, int32_t t) {
    char text[96];
    // The checksum stays 6A whatever the time, so these tests count on sentences being taken
    // without a checksum match.
    std::snprintf(text, sizeof text, "%s,%02d%02d%02d.00,A,4807.038,N*6A\r\n", header, t / 3600, (t / 60) % 60,
                  t % 60);
    return text;
}

class GpsReaderScanTest : public ::testing::Test {
protected:
    // Must stay above the reader, which is built from it: members are constructed in this order
    // and destroyed in reverse.
    QuillexCore core{192000, 2040};
    GpsNmeaTimeReader reader{core};
    int64_t now = 10000 * kMs;

    // One burst one second after the previous one; it is finished by the next burst's start.
    void Burst(const std::string& text) {
        now += 1000 * kMs;
        reader.ScanBytes(text.data(), int(text.size()), now);
    }
};

ORLAVEX_LABELS("threads");
TEST_F(GpsReaderScanTest, RmcThenGgaTakesRmcAndALaterRmcReplacesIt) {
    Burst(sentence("$GPRMC", 43200) + sentence("$GPGGA", 50000));
    // A lone "$" carries no time but starts a new burst, which is enough to finish the one before.
    Burst("$");
    EXPECT_EQ(reader.LatestTimeOfDay(), 43200);
    // Only the last RMC of a burst counts: 43201 follows 43200, so no jump is flagged, although
    // 43000 and 50000 came by in between.
    Burst(sentence("$GPRMC", 43000) + sentence("$GPGGA", 50000) + sentence("$GPRMC", 43201));
    Burst("$");
    EXPECT_EQ(reader.LatestTimeOfDay(), 43201);
    EXPECT_FALSE(reader.TakeTimeJump());
    GpsReceivedStamp stamp;
    EXPECT_TRUE(reader.FindStamp(43201, stamp));
    EXPECT_FALSE(reader.FindStamp(43201, stamp));  // taken
    // Taking 43201 leaves the older 43200 in place: stamps are found by their second, not in order
    // of arrival.
    EXPECT_TRUE(reader.FindStamp(43200, stamp));
}

ORLAVEX_LABELS("threads");
TEST_F(GpsReaderScanTest, ATimeThatSkipsASecondWarnsAndFlagsAJump) {
    for (int32_t t : {43200, 43201}) Burst(sentence("$GNRMC", t));
    // This burst is still open at the first check, so the jump from 43201 to 43203 can show only
    // after the "$" below.
    Burst(sentence("$GNRMC", 43203));
    EXPECT_FALSE(reader.TakeTimeJump());  // 43201 was accepted as the next second
    Burst("$");
    EXPECT_EQ(reader.LatestTimeOfDay(), 43203);
    EXPECT_TRUE(reader.TakeTimeJump());
    EXPECT_FALSE(reader.TakeTimeJump());  // cleared on read
}

ORLAVEX_LABELS("threads");
TEST_F(GpsReaderScanTest, SteadyBurstsGiveAPulsePeriodOfOneSecond) {
    for (int32_t t = 1000; t < 1020; ++t) Burst(sentence("$GPZDA", t));
    EXPECT_NEAR(reader.PulsePeriod(), 1.0, 1e-9);
    EXPECT_GT(reader.LatestPulseTime(), 0);
}

ORLAVEX_LABELS("threads");
TEST(GpsStamperTest, AnOffsetBeyondTenSecondsIsLeftOut) {
    QuillexCore core{192000, 2040};
    GpsTimeStamper stamper(core);
    stamper.Reset();
    // Warm-up: the first six offsets count for nothing.
    for (int i = 0; i < 10; ++i) stamper.AddPulseOffset(0.002);
    // Ten offsets less six of warm-up leave four equal ones, so the mean is 0.002 but for
    // rounding.
    EXPECT_NEAR(stamper.MeanOffset(), 0.002, 1e-12);
    stamper.AddPulseOffset(12.0);
    EXPECT_NEAR(stamper.MeanOffset(), 0.002, 1e-12);
    // A value within range must still move the mean after one was left out.
    stamper.AddPulseOffset(-0.002);
    EXPECT_LT(stamper.MeanOffset(), 0.002);
}

ORLAVEX_LABELS("threads");
TEST(GpsStamperTest, NoPulsesNoStamp) {
    QuillexCore core{192000, 2040};
    GpsTimeStamper stamper(core);
    float position = -1.0f;
    int32_t code = 0;
    EXPECT_FALSE(stamper.Match(2040, 192000.0, position, code));
    EXPECT_EQ(stamper.Status().lockState, 0);
    EXPECT_EQ(stamper.Status().nmeaPresent, 0);
}

using testsupport::PtyPair;

template <class Condition>
bool wait_for(Condition condition) {
    // Gives up after 3000 sleeps of at least 1 ms each, so a condition that never holds fails the
    // test instead of hanging it.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

ORLAVEX_LABELS("threads");
TEST(GpsReaderDeviceTest, OpensATerminalRawAtTheSetSpeedAndReadsItsSentences) {
    TempDir dir;
    PtyPair pty(dir);
    QuillexCore core{192000, 2040};
    core.Settings().SetInt(QuillexIntKey::GpsDevice, -1);
    core.Settings().SetString(QuillexStringKey::GpsDevicePath, pty.device);
    core.Settings().SetInt(QuillexIntKey::GpsBaudRate, 4800);
    GpsNmeaTimeReader reader(core);
    reader.Start();
    ASSERT_TRUE(wait_for([&] { return reader.DeviceFd() >= 0; }));
    // The spaces at both ends, and those put in for newlines and semicolons below, let a flag be
    // searched as a whole word: " -echo " does not match "-echoe".
    std::string stty = " " + command_output("stty -F " + pty.device + " -a") + " ";
    for (char& c : stty)
        if (c == '\n' || c == ';') c = ' ';
    EXPECT_NE(stty.find("speed 4800 baud"), std::string::npos) << stty;
    // The terminal counts this time in tenths of a second: with min = 0, a read returns after two
    // seconds without data.
    EXPECT_NE(stty.find("time = 20"), std::string::npos) << stty;
    EXPECT_NE(stty.find("min = 0"), std::string::npos) << stty;
    for (const char* flag : {" -icanon ", " -echo ", " -isig ", " -icrnl ", " -ixon ", " cs8 ", " -parenb ", " clocal ", " -opost "})
        EXPECT_NE(stty.find(flag), std::string::npos) << flag << "\n" << stty;

    // Two bursts: the first is finished and published when the second begins.
    {
        FILE* out = std::fopen(pty.feed.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(sentence("$GPRMC", 3600).c_str(), out);
        std::fflush(out);
        // The silence splits the sentences into two bursts; run together, the later RMC would
        // replace the earlier one and 3600 would not be published.
        std::this_thread::sleep_for(std::chrono::milliseconds(320));
        std::fputs(sentence("$GPRMC", 3601).c_str(), out);
        std::fflush(out);
        EXPECT_TRUE(wait_for([&] { return reader.LatestTimeOfDay() == 3600; }));
        std::fclose(out);
    }
    reader.Stop();
    EXPECT_EQ(reader.DeviceFd(), -1);
}

// A changed device setting closes the open device and opens the new source: the system clock,
// then the terminal again.
ORLAVEX_LABELS("threads");
TEST(GpsReaderDeviceTest, ChangingTheDeviceReopens) {
    TempDir dir;
    PtyPair pty(dir);
    QuillexCore core{192000, 2040};
    core.Settings().SetInt(QuillexIntKey::GpsDevice, -1);
    core.Settings().SetString(QuillexStringKey::GpsDevicePath, pty.device);
    GpsNmeaTimeReader reader(core);
    reader.Start();
    ASSERT_TRUE(wait_for([&] { return reader.DeviceFd() >= 0; }));
    core.Settings().SetInt(QuillexIntKey::GpsDevice, -2);
    EXPECT_TRUE(wait_for([&] { return reader.DeviceFd() == -1; }));
    // The clock publishes whole seconds.
    EXPECT_TRUE(testsupport::wait_until([&] { return reader.LatestTimeOfDay() != 0; }, 5000));
    // The path setting was left alone, so going back to -1 is enough to find the same terminal.
    core.Settings().SetInt(QuillexIntKey::GpsDevice, -1);
    EXPECT_TRUE(wait_for([&] { return reader.DeviceFd() >= 0; }));
    reader.Stop();
    EXPECT_EQ(reader.DeviceFd(), -1);
}

ORLAVEX_LABELS("threads");
TEST(GpsReaderDeviceTest, AFifoOrPlainFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.file("plain")}) {
        // The plain file holds a valid time, so the final 0 shows that its content was not used.
        write_file(dir.file("plain"), "$GPRMC,120000.00,A\r\n");
        QuillexCore core{192000, 2040};
        core.Settings().SetInt(QuillexIntKey::GpsDevice, -1);
        core.Settings().SetString(QuillexStringKey::GpsDevicePath, path);
        GpsNmeaTimeReader reader(core);
        reader.Start();
        // One status message for the outage, however often the opening is retried.
        EXPECT_TRUE(wait_for([&] {
            char texts[StatusMessageRing::kSlots][StatusMessageRing::kTextChars];
            return core.MessageRing().CopyMessages(texts) == 1 &&
                   std::strstr(texts[0], ("Failed to open NMEA device " + path).c_str()) != nullptr;
        })) << path;
        EXPECT_EQ(reader.DeviceFd(), -1);
        reader.Stop();  // returns: the thread never blocked in open or read
        EXPECT_EQ(reader.LatestTimeOfDay(), 0);
    }
}

}  // namespace
