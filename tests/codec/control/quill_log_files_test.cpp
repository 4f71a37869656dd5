// The codec's daily log files: rotation at 03:00 local time (under a shifted clock), the size
// limit of the log folder, and a folder that cannot be made.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "codec/control/quillex_core.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

using namespace QuillLogger;

constexpr const char* kFaketimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr int64_t kMiB = int64_t(1) << 20;

std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The texts the writer has finished with: a callback sink behind the folder's sinks sees an
// entry only after the file has.
struct Written {
    std::atomic<int> count{0};
    static void Take(int32_t, const char*, uintptr_t context) {
        reinterpret_cast<Written*>(context)->count.fetch_add(1);
    }
};

// The child's part: runs under libfaketime with the clock read from clockFile at every look.
void rotate_under_fake_clock(const std::string& clockFile, const std::string& folder) {
    auto setClock = [&](const char* when) { testsupport::write_file(clockFile, std::string(when) + "\n"); };
    Written written;
    {
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        setup.UseFolder(folder.c_str());
        core->Log().AddSink(std::make_shared<CallbackLogSink>(&Written::Take, reinterpret_cast<uintptr_t>(&written)));
        auto logAndWait = [&](const char* text) {
            const int before = written.count.load();
            core->Log().Log(kInfo, "{}", text);
            ASSERT_TRUE(testsupport::wait_until([&] { return written.count.load() > before; }, 20000));
        };
        logAndWait("before three");
        setClock("2024-03-10 02:59:59");
        logAndWait("still before three");
        setClock("2024-03-10 03:00:01");
        logAndWait("after three");
    }
}

// Runs this test's child part in a copy of the test program under libfaketime, in the time zone
// UTC+5, so that local time and UTC differ.
void run_fake_clock_child(const std::string& clockFile, const std::string& folder, const std::string& output) {
    std::vector<std::string> env;
    for (char** e = ::environ; *e; ++e) {
        const std::string v = *e;
        // The child's threads are its own: it does not write the parent's thread record.
        if (v.rfind("ORLAVEX_THREADED_TESTS=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind("TZ=", 0) == 0 ||
            v.rfind("ASAN_OPTIONS=", 0) == 0 || v.rfind("GTEST_", 0) == 0)
            continue;
        env.push_back(v);
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The shifted clock's library is loaded before the address checker's run time.
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    env.push_back(std::string("LD_PRELOAD=") + kFaketimeLibrary);
    env.push_back("FAKETIME_TIMESTAMP_FILE=" + clockFile);
    env.push_back("FAKETIME_NO_CACHE=1");
    env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    env.push_back("TZ=XST-5");
    env.push_back("ORLAVEX_FAKE_CLOCK_FILE=" + clockFile);
    env.push_back("ORLAVEX_FAKE_CLOCK_FOLDER=" + folder);
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = "--gtest_filter=" + std::string(test->test_suite_name()) + "." + test->name();
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testsupport::read_file(output);
    // The filter found the test and the test ran.
    ASSERT_NE(testsupport::read_file(output).find("[  PASSED  ] 1 test"), std::string::npos)
        << testsupport::read_file(output);
}

TEST(QuillLogFiles, FirstLineAfterThreeRotatesToAFileNamedByThatTime) {
    if (const char* clockFile = std::getenv("ORLAVEX_FAKE_CLOCK_FILE")) {
        rotate_under_fake_clock(clockFile, std::getenv("ORLAVEX_FAKE_CLOCK_FOLDER"));
        return;
    }
    ASSERT_EQ(access(kFaketimeLibrary, R_OK), 0) << "libfaketime is missing: run scripts/deps.sh";
    testsupport::TempDir dir;
    const std::string folder = dir.file("logs");
    const std::string clockFile = dir.file("clock");
    testsupport::write_file(clockFile, "2024-03-10 02:59:58\n");
    run_fake_clock_child(clockFile, folder, dir.file("child.txt"));

    const std::vector<std::string> expected = {"quillex_2024-03-10_02-59-58.log", "quillex_2024-03-10_03-00-01.log"};
    ASSERT_EQ(folder_names(folder), expected);
    EXPECT_EQ(testsupport::read_file(folder + "/" + expected[0]),
              "2024-03-10 02:59:58.000     info: before three\n"
              "2024-03-10 02:59:59.000     info: still before three\n"
              "Rotating log...\n");
    EXPECT_EQ(testsupport::read_file(folder + "/" + expected[1]), "2024-03-10 03:00:01.000     info: after three\n");
}

// Sparse files of the given sizes (MiB) and ages (days before now; negative: dated ahead).
struct FolderFile {
    const char* name;
    int64_t mib;
    int daysOld;
};

void make_file(const std::string& path, int64_t bytes, int daysOld) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, bytes), 0);
    const time_t at = time(nullptr) - time_t(daysOld) * 86400;
    const timespec when[2] = {{at, 0}, {at, 0}};
    ASSERT_EQ(futimens(fd, when), 0);
    close(fd);
}

struct RemovalCase {
    const char* label;
    std::vector<FolderFile> files;
    std::vector<std::string> removed;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.label; }

class QuillLogFolderLimit : public testing::TestWithParam<RemovalCase> {};

// The first line opens the first file; before that the oldest of the sink's own files go while
// they hold more than 4096 MiB. Other files neither count nor go, however old or large.
TEST_P(QuillLogFolderLimit, OnlyOwnFilesCountAndGo) {
    const RemovalCase& c = GetParam();
    testsupport::TempDir dir;
    for (const FolderFile& f : c.files) make_file(dir.file(f.name), f.mib * kMiB, f.daysOld);
    testing::internal::CaptureStdout();
    {
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        setup.UseFolder(dir.path().c_str());
        core->Log().Log(kInfo, "first line");
    }
    testing::internal::GetCapturedStdout();
    const std::vector<std::string> names = folder_names(dir.path());
    int newFiles = 0;
    for (const std::string& n : names) {
        const bool known =
            std::any_of(c.files.begin(), c.files.end(), [&](const FolderFile& f) { return n == f.name; });
        if (!known) ++newFiles;
    }
    EXPECT_EQ(newFiles, 1);
    for (const FolderFile& f : c.files) {
        const bool gone = std::find(c.removed.begin(), c.removed.end(), f.name) != c.removed.end();
        EXPECT_EQ(std::find(names.begin(), names.end(), f.name) == names.end(), gone) << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, QuillLogFolderLimit,
    testing::Values(
        // 4097 MiB of own logs: the oldest own log goes, the older and larger foreign files stay.
        RemovalCase{"over",
                    {{"notes.txt", 2048, 900},
                     {"quillex_export.txt", 1, 800},
                     {"quillex_2021-01-01_03-00-00.log", 1024, 700},
                     {"quillex_2021-01-02_03-00-00.log", 1024, 699},
                     {"quillex_2021-01-03_03-00-00.log", 1024, 698},
                     {"quillex_2021-01-04_03-00-00.log", 1024, 697},
                     {"quillex_2021-01-05_03-00-00.log", 1, 696}},
                    {"quillex_2021-01-01_03-00-00.log"}},
        // Own logs under the limit: a foreign file that would take the folder over it changes nothing.
        RemovalCase{"under",
                    {{"notes.txt", 2048, 900},
                     {"quillex_2021-01-01_03-00-00.log", 2048, 700},
                     {"quillex_2021-01-02_03-00-00.log", 2047, 699}},
                    {}},
        // Far over: the oldest go one by one until the rest is below the limit.
        RemovalCase{"far_over",
                    {{"quillex_2021-01-01_03-00-00.log", 3000, 700},
                     {"quillex_2021-01-02_03-00-00.log", 3000, 699},
                     {"quillex_2021-01-03_03-00-00.log", 3000, 698}},
                    {"quillex_2021-01-01_03-00-00.log", "quillex_2021-01-02_03-00-00.log"}},
        // Over the limit, but the only own log is not older than now (a clock set back since it
        // was written): it is never chosen.
        RemovalCase{"none_older_than_now",
                    {{"notes.txt", 1, 900}, {"quillex_2031-01-01_03-00-00.log", 4097, -1}},
                    {}}),
    [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.label); });

// A folder below a plain file cannot be made: both failures are printed, lines are dropped, and
// the core goes on working.
TEST(QuillLogFiles, UncreatableFolderIsReportedAndTheCoreStaysUsable) {
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("plain"), "not a folder\n");
    const std::string folder = dir.file("plain/logs");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    char texts[StatusMessageRing::kSlots][StatusMessageRing::kTextChars];
    int posted = 0;
    {
        auto core = std::make_unique<QuillexCore>(192000, 2040);
        QuillexLogSetup setup(*core);
        setup.UseFolder(folder.c_str());
        EXPECT_TRUE(core->Log().Log(kError, "first {}", 1));
        core->Log().Stop();
        core->Settings().SetInt(QuillexIntKey::Bitrate, 128);
        EXPECT_EQ(core->Settings().GetInt(QuillexIntKey::Bitrate), 128);
        core->MessageRing().PostDated(2, 0, "still {}", "here");
        posted = core->MessageRing().CopyMessages(texts);
    }
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to create folder for log files: " + folder + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Failed to open file " + folder + "/quillex_"), std::string::npos) << err;
    EXPECT_NE(err.find(".log: 20 / Not a directory\n"), std::string::npos) << err;
    EXPECT_EQ(posted, 1);
}

}  // namespace
