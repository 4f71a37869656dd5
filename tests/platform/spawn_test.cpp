// Programs started with spawn_detached get their arguments as they are, without a shell, and
// leave no zombie behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/spawn.h"
#include "support/test_support.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SpawnDetached, TheProgramGetsExactlyItsArgumentsAndLeavesNoZombie) {
    testsupport::TempDir dir;
    // A fake opener on PATH that writes each argument on a line of its own, then a mark.
    const std::string opener = dir.file("fake-opener");
    const std::string out = dir.file("args.txt");
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out << ".part'; done\nmv '" << out
               << ".part' '" << out << "'\n";
    }
    ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string path = dir.path() + ":" + (oldPath ? oldPath : "");
    ::setenv("PATH", path.c_str(), 1);
    const bool started = spawn_detached({"fake-opener", "https://x.example/?a=1;b=2", "$(touch pwned)", "two words", ""});
    ::setenv("PATH", oldPath ? oldPath : "", 1);
    ASSERT_TRUE(started);
    // The spawner reaped its own child: nothing is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::string args;
    for (int i = 0; i < 500 && (args = read_all(out)).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(args, "https://x.example/?a=1;b=2\n$(touch pwned)\ntwo words\n\n");
    struct stat st;
    EXPECT_NE(::stat((dir.path() + "/pwned").c_str(), &st), 0);
    EXPECT_NE(::stat("pwned", &st), 0);
}

TEST(SpawnDetached, AMissingProgramIsReportedOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(spawn_detached({"orlavex-no-such-opener-xyz", "a"}));
    EXPECT_FALSE(spawn_detached({"orlavex-no-such-opener-xyz", "b"}));
    EXPECT_FALSE(spawn_detached({}));
    const std::string said = ::testing::internal::GetCapturedStderr();
    const size_t first = said.find("Could not start orlavex-no-such-opener-xyz");
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("Could not start", first + 1), std::string::npos) << said;
}

}  // namespace
