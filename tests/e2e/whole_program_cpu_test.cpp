// The whole program's CPU time per second of audio on a settings file that the environment
// names, for bench/whole_program_cpu.sh: ORLAVEX_E2E_CPU_RATE is the server rate (48 kHz when
// unset), ORLAVEX_E2E_CPU_SETTINGS names the settings file (set and empty: the factory state;
// unset: bench/every_block.ini, which switches on every block a file reaches, so that the test
// command runs the whole chain through the real program). Noise, low-passed
// inside the audio band, is played into both inputs for ORLAVEX_E2E_SECONDS seconds through a
// private dummy-driver server with six playback ports (room for the FM output beside the Normal
// output); the CPU time is taken from the end of the first quarter on, once the chain's levels and
// its tables have settled. The run itself is checked like the other JACK runs: the program keeps
// the server fed to the end and reports no overruns.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "jack_edition_run.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

TEST(WholeProgramCpu, NamedSettingsFileAtTheNamedRate) {
    if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    const char* rateText = std::getenv("ORLAVEX_E2E_CPU_RATE");
    const int rate = rateText && *rateText ? std::atoi(rateText) : 48000;
    ASSERT_GE(rate, 8000) << rateText;
    const char* named = std::getenv("ORLAVEX_E2E_CPU_SETTINGS");
    const std::string everyBlock = testsupport::source_file("bench/every_block.ini");
    const char* path = named ? named : everyBlock.c_str();
    std::string settings;
    if (path && *path) {
        settings = testsupport::read_file(path);
        ASSERT_FALSE(settings.empty()) << "cannot read the settings file " << path;
    }
    const int seconds = std::max(4, e2e::e2e_seconds());
    const int frames = seconds * rate;
    const auto signal = e2e::low_passed(seeded_noise(2, frames, 4242), rate, 14000.0);
    e2e::JackEditionRun run;
    ASSERT_TRUE(run.Start(rate, 1024, frames, settings, 6));
    ASSERT_TRUE(run.WaitConnected());
    ASSERT_TRUE(run.ConnectProbe());
    run.probe->Play(signal);
    const e2e::RunWatch watch = run.WatchRecording(frames, frames / 4, std::chrono::seconds(seconds + 30));
    ASSERT_TRUE(run.program.Alive()) << run.program.Err();
    ASSERT_EQ(run.probe->Recorded(), frames) << "the server stalled";
    ASSERT_GE(watch.cpuWarm, 0.0);
    ASSERT_GT(frames, watch.warmRecorded);
    const double perSecond =
        (run.program.CpuSeconds() - watch.cpuWarm) / (double(frames - watch.warmRecorded) / double(rate));
    const std::string out = run.program.Out();
    run.QuitAndCheck();
    std::printf("CPU of the whole program (%s) at %d Hz: %.4f s per second of audio after warm-up; FM output %s\n",
                path && *path ? path : "factory state", rate, perSecond,
                out.find("\nFM output: Jack\n") != std::string::npos ? "on" : "off");
    const std::string both = out + run.program.Err();
    EXPECT_EQ(e2e::overrun_lines(both), "") << both;
}

}  // namespace
