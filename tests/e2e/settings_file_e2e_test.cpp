// The real program rewrites its settings file at a SIGTERM: the file stays a plain INI file
// that configparser reads, with the instance's keys, the lines it does not own and values with
// line breaks intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e");

namespace {

using namespace std::chrono_literals;

// Sections and keys as configparser sees them: "[section] key=value" per line, line feeds in
// values shown as "\n".
std::string configparser_view(const std::string& path) {
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.RawConfigParser(delimiters=('=',),comment_prefixes=(),inline_comment_prefixes=None,"
        "interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1])\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): print('[%s] %s=%s'%(s,k,v.replace('\\n','\\\\n')))\n";
    return testsupport::python_output(script, path);
}

TEST(SettingsFileAtQuit, RewrittenFileParsesAndKeepsWhatItDoesNotOwn) {
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    testsupport::TempDir dir;
    setenv("JACK_DEFAULT_SERVER", ("orlt_settings_" + std::to_string(getpid())).c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string path = dir.file(".orlavex.rc");
    // A value of the parameter tree (the phase rotator's start frequency) travels through the
    // program: read at the start, written back at the quit.
    testsupport::write_file(path, "[Orlavex]\nWebserverPort=8321\nUnknownKey=kept\n[Other section]\nA=1\n\tcontinued\n"
                                  "[Phase Rotator]\nStart frequency=1234\nUnknown tree key=3\n");
    const std::string exe = e2e::install_executable(dir.path(), "orlavex");
    ASSERT_FALSE(exe.empty());
    e2e::OrlavexProcess program;
    ASSERT_TRUE(program.Start(exe, dir.path(), {"--no-gui"}));
    ASSERT_TRUE(program.WaitStarted(20000)) << program.Out() << program.Err();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitExit(e2e::kQuitMs), 0) << program.Err();

    const std::string view = configparser_view(path);
    // The web server's port of the earlier form ("[Orlavex]") is written as the web interface
    // page's item.
    EXPECT_EQ(view.find("[Orlavex] WebserverPort="), std::string::npos) << view;
    for (const char* line : {"[Orlavex Configuration] Port=8321\n", "[Orlavex] UnknownKey=kept\n",
                             "[Orlavex] InstanceName=", "[Other section] A=1\\ncontinued\n",
                             "[Phase Rotator] Start frequency=1234\n", "[Phase Rotator] Unknown tree key=3\n",
                             "[Phase Rotator] Enabled=", "[Phase Equalizer] Enabled="})
        EXPECT_NE(view.find(line), std::string::npos) << line << " in\n" << view << "\nfile:\n"
                                                      << testsupport::read_file(path);
    EXPECT_EQ(view.find("Error"), std::string::npos) << view;
    EXPECT_EQ(testsupport::read_file(path).rfind("[Preset info]\n", 0), 0u) << "the header section comes first";
}

}  // namespace
