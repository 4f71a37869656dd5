// The JACK edition started on settings files an operator may leave behind: values out of reach,
// files edited by hand, and settings paths that hold no readable settings file. Each file starts
// the program on a private dummy JACK server, the audio keeps passing, the program says what it
// did with each value it could not take, and the file written at the quit holds values within
// range; a path that holds no readable settings file stays byte for byte as it was after two
// quits, the settings going to a file beside it.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio_io/jack_support.h"
#include "e2e_support.h"
#include "jack_edition_run.h"
#include "settings/files/settings_map.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using testsupport::read_file;
using testsupport::wait_until;

using e2e::kJackName;

std::string port(const char* short_name) { return std::string(kJackName) + ":" + short_name; }

// What is at the settings path when the program starts.
enum class PathKind {
    Text,        // the case's text
    Folder,      // an empty folder
    Unreadable,  // the case's text, without read permission
};

struct Line {
    const char* section;
    const char* key;
    const char* value;  // as the file written at the quit holds it; null: the file holds no such line
};

struct SettingsCase {
    const char* name;
    std::string text;
    PathKind kind = PathKind::Text;
    std::vector<Line> saved;         // lines of the file written at the quit
    std::vector<std::string> said;   // texts on standard error
    int rate = 48000;                // the server's; 192 kHz for the FM output's composite
    // The value the item takes is the bottom of its range, where the item itself is silent
    // (a lowpass filter at 0 Hz, as its slider's bottom gives).
    bool silentAtItsBound = false;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// The FM transmitter on the JACK edition's FM output, with its stereo and RDS encoders.
const std::string kFmOn =
    "[Direct soundcard access]\nEnabled=1\nDevice ID=Jack\n"
    "[FM Transmitter]\nEnabled=1\nStereo encoder enabled=1\nRDS encoder enabled=1\n";

std::string bounded(const char* key, const char* section, const char* text) {
    return std::string("\"") + key + "\" in [" + section + "]: \"" + text + "\" is outside its range";
}

// A value that is none (NaN, an infinity): the item keeps its factory value, said with the line.
std::string kept(int line, const char* key, const char* section, const char* text, const char* value) {
    return "line " + std::to_string(line) + ": \"" + key + "\" in [" + section + "]: \"" + text +
           "\" is no value of this setting; it keeps " + value;
}

std::vector<SettingsCase> cases() {
    std::string random(8192, '\0');
    unsigned x = 98;
    for (char& c : random) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    return {
        {"HighpassInfinite", "[Output Filter]\nEnabled=1\nHighpass filter=inf\n", PathKind::Text,
         {{"Output Filter", "Enabled", "1"}, {"Output Filter", "Highpass filter", "30"}},
         {kept(3, "Highpass filter", "Output Filter", "inf", "30")}},
        {"LowpassNegative", "[Output Filter]\nEnabled=1\nLowpass filter=-5\n", PathKind::Text,
         {{"Output Filter", "Lowpass filter", "0"}}, {bounded("Lowpass filter", "Output Filter", "-5")}, 48000, true},
        {"RotationsAndEqualizer",
         "[Phase Rotator]\nEnabled=1\nNumber of rotations=-1e20\n[Equalizer]\nParametric equalizer LF gain=1e9\n"
         "Parametric equalizer LF Q=0\nPEQ 1016 Hz=1e9\n[Orlavex]\nGuiFrameRate=nan\n",
         PathKind::Text,
         {{"Phase Rotator", "Number of rotations", "0"},
          {"Equalizer", "Parametric equalizer LF gain", "12"},
          {"Equalizer", "Parametric equalizer LF Q", "0.125"},
          {"Equalizer", "PEQ 1016 Hz", "64"},
          {"Orlavex Configuration", "Framerate", "60"},
          {"Orlavex", "GuiFrameRate", nullptr}},
         {bounded("Number of rotations", "Phase Rotator", "-1e20"),
          bounded("Parametric equalizer LF gain", "Equalizer", "1e9"), bounded("GuiFrameRate", "Orlavex", "nan")}},
        {"EditedByHand",
         "\xEF\xBB\xBF[Phase Rotator]\nEnabled = 1\nNumber of rotations=2\nNumber of rotations=3\n"
         "[ Singleband Compressor 2 ]\nEnabled=1\n[common]\nExtra loudness - Enabled=1\nnot a setting\n",
         PathKind::Text,
         {{"Phase Rotator", "Enabled", "1"},
          {"Phase Rotator", "Number of rotations", "2"},
          {"Singleband Compressor 2", "Enabled", "1"}},
         {"line 4: a second \"Number of rotations\" in [Phase Rotator]; line 3 is used",
          "line 8: \"Extra loudness - Enabled\" in [common] is no setting of this program",
          "line 9 is not a setting line: not a setting"}},
        {"RandomBytes", random, PathKind::Text, {}, {"is not a settings file"}},
        {"Folder", "", PathKind::Folder, {}, {"is not a regular file"}},
        {"Unreadable", "[Phase Rotator]\nEnabled=1\n", PathKind::Unreadable, {}, {"cannot be read ("}},
        // Configuration values survive the start and the quit: the window's frame rate, a skin
        // colour and a schedule entry.
        {"ConfigurationKept",
         "[Orlavex Configuration]\nFramerate=25\n[Skin and sizes]\nTitle bar color=123456\n"
         "[Orlavex Dynamic Settings]\nSchedule time 0=mon 10:30\nSchedule file 0=night.kzs\n",
         PathKind::Text,
         {{"Orlavex Configuration", "Framerate", "25"},
          {"Skin and sizes", "Title bar color", "123456"},
          {"Orlavex Dynamic Settings", "Schedule time 0", "mon 10:30"},
          {"Orlavex Dynamic Settings", "Schedule file 0", "night.kzs"}},
         {}},
        {"FrameRatesOutOfReach", "[Orlavex Configuration]\nFramerate=nan\n[Orlavex]\nGuiFrameRate=-5\n",
         PathKind::Text,
         {{"Orlavex Configuration", "Framerate", "60"}, {"Orlavex", "GuiFrameRate", nullptr}},
         {kept(2, "Framerate", "Orlavex Configuration", "nan", "60"), bounded("GuiFrameRate", "Orlavex", "-5")}},
        // Without pre-emphasis: the case bounds the subcarrier levels, and the noise's highs lifted
        // by up to 14 dB with no clipper on would reach full modulation by themselves.
        {"RdsAndPilotLevels", kFmOn + "RDS signal volume=1e30\nPilot signal volume=50\nPre-emphasize=0\n", PathKind::Text,
         {{"FM Transmitter", "RDS signal volume", "9"}, {"FM Transmitter", "Pilot signal volume", "18"}},
         {bounded("RDS signal volume", "FM Transmitter", "1e30"), bounded("Pilot signal volume", "FM Transmitter", "50")},
         192000},
    };
}

// The programs this process starts from now on cannot read past a file's permissions even when
// they run as root (they lose the two capabilities that let root do so). False when that fails.
bool drop_permission_override() {
    if (::geteuid() != 0) return true;
    return ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

double rms(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * double(x[i]);
    return std::sqrt(sum / double(std::max<size_t>(to - from, 1)));
}

class SettingsFileCases : public ::testing::TestWithParam<SettingsCase> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
};

TEST_P(SettingsFileCases, TheProgramStartsTheAudioPassesAndTheSavedFileHoldsValuesInRange) {
    const SettingsCase& c = GetParam();
    const bool fm = c.rate > 48000;
    const int period = fm ? 1024 : 256;
    const int frames = 2 * c.rate;
    JackServer server(period, c.rate, fm ? 6 : 0);
    ASSERT_TRUE(server.Running());
    testsupport::TempDir dir;
    const std::string path = dir.file(std::string(".") + kJackName + ".rc");
    switch (c.kind) {
        case PathKind::Text: testsupport::write_file(path, c.text); break;
        case PathKind::Folder: ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); break;
        case PathKind::Unreadable:
            testsupport::write_file(path, c.text);
            ASSERT_EQ(::chmod(path.c_str(), 0), 0);
            ASSERT_TRUE(drop_permission_override());
            break;
    }
    const bool kept = c.kind != PathKind::Text || c.name == std::string("RandomBytes");
    const std::string exe = e2e::install_executable(dir.path(), kJackName);
    ASSERT_FALSE(exe.empty());

    // A path that holds no settings file is left alone however often the program quits.
    for (int run = 0; run < (kept ? 2 : 1); ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        e2e::OrlavexProcess program;
        ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
        JackProbe probe("probe", 3, frames);
        ASSERT_TRUE(probe.Ok());
        ASSERT_TRUE(e2e::link_when_connected(probe, program, port("out_r"), "system:playback_2",
                                             {{"probe:src_1", port("in_1")},
                                              {"probe:src_2", port("in_2")},
                                              {port("out_l"), "probe:rec_1"},
                                              {port("out_r"), "probe:rec_2"},
                                              {port("fm_l"), "probe:rec_3"}}));
        // Noise at about -14 dBFS.
        auto played = seeded_noise(3, frames, 9800 + static_cast<unsigned>(run));
        for (auto& ch : played)
            for (float& v : ch) v *= 0.7f;
        probe.Play(played);
        ASSERT_TRUE(wait_until([&] { return probe.Recorded() >= frames || !program.Alive(); }, 30000ms));
        ASSERT_TRUE(program.Alive()) << program.Err();
        ASSERT_TRUE(program.Signal(SIGTERM));
        EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
        const std::string err = program.Err();
        for (const std::string& text : c.said) {
            EXPECT_NE(err.find(text), std::string::npos) << text << "\nin:\n" << err;
            EXPECT_EQ(err.find(text), err.rfind(text)) << "said twice: " << text;
        }

        // The audio passes: the last second of each output channel within 20 dB of the input.
        const size_t from = size_t(frames - c.rate), to = size_t(frames);
        for (int ch = 0; ch < 2 && !c.silentAtItsBound; ++ch) {
            const double ratio = rms(probe.Record(ch), from, to) / rms(played[ch], from, to);
            EXPECT_GT(ratio, 0.1) << "output " << ch << " at " << 20.0 * std::log10(ratio) << " dB of the input";
        }
        if (fm) {
            // The composite within full modulation, the port's full scale.
            const std::vector<float>& mpx = probe.Record(2);
            double peak = 0.0;
            for (size_t i = size_t(c.rate) / 2; i < to; ++i) peak = std::max(peak, double(std::fabs(mpx[i])));
            EXPECT_GT(peak, 0.01) << "the FM output carries no composite";
            EXPECT_LT(peak, 1.0) << "the composite reaches full scale";
        }

        if (!kept) {
            const SettingsMap saved = SettingsMap::Parse(read_file(path));
            for (const Line& l : c.saved) {
                const std::string* v = saved.Find(l.section, l.key);
                if (!l.value) {
                    EXPECT_EQ(v, nullptr) << "[" << l.section << "] " << l.key << " in\n" << read_file(path);
                    continue;
                }
                ASSERT_NE(v, nullptr) << "[" << l.section << "] " << l.key << " in\n" << read_file(path);
                EXPECT_EQ(*v, l.value) << "[" << l.section << "] " << l.key;
            }
            continue;
        }
        // Left as it was; the settings went to the file beside it.
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "the settings path is gone";
        if (c.kind == PathKind::Folder) {
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            ::chmod(path.c_str(), 0644);
            EXPECT_EQ(read_file(path), c.text) << "the file changed";
            if (c.kind == PathKind::Unreadable) ::chmod(path.c_str(), 0);
        }
        EXPECT_NE(::lstat((path + ".bak").c_str(), &st), 0) << "the path was moved to the backup";
        const std::string fallback = read_file(path + ".fallback");
        EXPECT_NE(fallback.find("[Orlavex]"), std::string::npos) << "no settings beside it:\n" << err;
        // The fallback starts from the factory state (the low-latency output's factory volume, the
        // AGC on) and is read over it at the next start.
        const SettingsMap beside = SettingsMap::Parse(fallback);
        const std::string* volume = beside.Find("Low latency output", "Volume");
        const std::string* agc = beside.Find("Pre Compressor", "Enabled");
        ASSERT_TRUE(volume && agc) << fallback;
        EXPECT_EQ(*volume, "0.55");
        EXPECT_EQ(*agc, "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileCases, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

}  // namespace
