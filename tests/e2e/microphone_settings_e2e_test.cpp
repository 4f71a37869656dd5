// The microphone chain's settings in the real program: a file with both microphones on and their
// balances comes back unchanged after a start and a SIGTERM (both balances named "Balance", in
// their order), and in PLM mode, where the chain does not exist, its sections come back as the
// lines no item owns.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e");

namespace {

using namespace std::chrono_literals;

// The lines of one section of a settings file, in file order (empty when there is none).
std::vector<std::string> section_lines(const std::string& text, const std::string& name) {
    std::vector<std::string> lines;
    for (const auto& [section, line] : e2e::settings_lines(text))
        if (section == name) lines.push_back(line);
    return lines;
}

// Starts the program in the folder with the arguments and quits it with SIGTERM once it runs.
void start_and_quit(const std::string& folder, const std::vector<std::string>& args) {
    const std::string exe = e2e::install_executable(folder, "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, folder, args));
    ASSERT_TRUE(program.WaitStarted(20000)) << program.Out() << program.Err();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();
}

const std::vector<std::string> kConsole = {"Use channels=Mono",  "Mic 1 enabled=1", "Balance=-0.5", "Mic 1 level=0.5",
                                           "Mic 2 enabled=1", "Balance=0.25",   "Mic 2 level=0.75"};
const std::vector<std::string> kAgc = {"Enabled=1", "Window=3"};

std::string settings_text() {
    std::string text = "[Microphone]\n";
    for (const std::string& l : kConsole) text += l + "\n";
    text += "[Microphone - AGC]\n";
    for (const std::string& l : kAgc) text += l + "\n";
    return text;
}

class MicrophoneSettings : public ::testing::TestWithParam<bool> {};

TEST_P(MicrophoneSettings, FileSurvivesStartAndQuit) {
    const bool plm = GetParam();
    testsupport::TempDir dir;
    setenv("JACK_DEFAULT_SERVER", ("orlt_mic_" + std::to_string(getpid())).c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string path = dir.file(".orlavex.rc");
    testsupport::write_file(path, settings_text());
    std::vector<std::string> args = {"--no-gui"};
    if (plm) args.push_back("--plm");
    start_and_quit(dir.path(), args);
    const std::string text = testsupport::read_file(path);
    const std::vector<std::string> console = section_lines(text, "Microphone");
    const std::vector<std::string> agc = section_lines(text, "Microphone - AGC");
    if (plm) {
        // No item owns them: the sections come back exactly as they were.
        EXPECT_EQ(console, kConsole) << text;
        EXPECT_EQ(agc, kAgc) << text;
        EXPECT_EQ(text.find("Mic 1 enabled=1\nBalance=-0.5\n"), text.find("Mic 1 enabled=1")) << text;
        return;
    }
    // Every line written is read back: the items write each of them with the same value, the
    // two balances in microphone order, and further items of the section after them.
    std::vector<std::string> written;
    for (const std::string& l : console)
        for (const std::string& want : kConsole)
            if (l == want) written.push_back(l);
    EXPECT_EQ(written, kConsole) << text;
    for (const std::string& want : kAgc)
        EXPECT_NE(std::find(agc.begin(), agc.end(), want), agc.end()) << want << " in\n" << text;
    // A long name is written as it is declared, both percent signs kept.
    EXPECT_NE(text.find("\nAttack (time to drop 86%% in ms)="), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Modes, MicrophoneSettings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Plm" : "Normal"; });

}  // namespace
