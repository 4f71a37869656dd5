/*
 * Checks how the settings, log and TLS file paths are built from a home folder, the path of the
 * executable and an instance number. Most tests go through resolve_program_paths_from, which takes
 * all of these as arguments, so no environment is needed; RealExecutableAndHome uses the process's
 * own HOME and executable link instead. Instance 0 has its files directly in the home folder,
 * while higher instances share a subfolder that resolving creates on disk. Tests that reach such
 * an instance therefore work in a temporary folder, and those with made-up homes such as /home/a
 * stay at instance 0.
 */
#include "platform/program_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Sets HOME for the lifetime of the object and puts the old value back.
class ScopedHome {
public:
    // A null value removes HOME for the lifetime of the object. The old value is copied into a
    // string because the pointer from getenv may become invalid once setenv changes the variable.
    explicit ScopedHome(const char* value) {
        const char* old = std::getenv("HOME");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("HOME", value, 1);
        else
            unsetenv("HOME");
    }
    // A HOME that was not set before is removed again, not left behind as an empty string.
    ~ScopedHome() {
        if (had_)
            setenv("HOME", old_.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool had_ = false;
    std::string old_;
};

// Starts from a zeroed record, so an instance of -1 resolves to instance 0 here. The length is
// passed separately, in the form in which readlink reports it; tests of cut or failed links call
// the function directly to give another length.
ProgramPaths resolve_with(const std::string& home, const std::string& exe, int32_t instance) {
    ProgramPaths p{};
    resolve_program_paths_from(p, instance, home.c_str(), exe.c_str(), static_cast<long>(exe.size()));
    return p;
}

struct InstanceCase {
    int32_t instance;
    const char* settings;  // relative to the home folder
    const char* log;
    bool folder_made;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const InstanceCase& c, std::ostream* os) { *os << "instance " << c.instance; }

class ProgramPathsInstances : public ::testing::TestWithParam<InstanceCase> {};

TEST_P(ProgramPathsInstances, NamesFilesAfterExecutableAndInstance) {
    const InstanceCase& c = GetParam();
    testsupport::TempDir home;
    ProgramPaths p = resolve_with(home.path(), "/opt/x/myproc", c.instance);
    // File numbers are one above the instance and padded to at least three digits: instance 1
    // gives instance_002, and instance 999 gives instance_1000, which grows to four digits and is
    // not cut.
    EXPECT_EQ(std::string(p.settings_path), home.path() + "/" + c.settings);
    EXPECT_EQ(std::string(p.log_path), home.path() + "/" + c.log);
    EXPECT_EQ(std::string(p.tls_path), home.path() + "/.myproc.tls");  // shared by all instances
    EXPECT_EQ(std::string(p.home), home.path());
    EXPECT_STREQ(p.exe_folder, "/opt/x");
    EXPECT_STREQ(p.program_folder, "/opt/x");
    EXPECT_STREQ(p.base_name, "myproc");
    EXPECT_TRUE(p.own_name);
    EXPECT_TRUE(p.resolved);
    // The folder must exist after resolving a higher instance and must not appear for instance 0
    // or -1.
    EXPECT_EQ(fs::is_directory(home.file(".myproc.instances")), c.folder_made);
}

INSTANTIATE_TEST_SUITE_P(
    Instances, ProgramPathsInstances,
    ::testing::Values(InstanceCase{0, ".myproc.rc", ".myproc.log", false},
                      InstanceCase{-1, ".myproc.rc", ".myproc.log", false},  // fresh record: instance 0
                      InstanceCase{1, ".myproc.instances/instance_002.rc",
                                   ".myproc.instances/instance_002.log", true},
                      InstanceCase{2, ".myproc.instances/instance_003.rc",
                                   ".myproc.instances/instance_003.log", true},
                      InstanceCase{999, ".myproc.instances/instance_1000.rc",
                                   ".myproc.instances/instance_1000.log", true}),
    [](const ::testing::TestParamInfo<InstanceCase>& info) {
        // Test names may not contain a minus sign, so -1 becomes "minus1" and 999 becomes "n999".
        int32_t n = info.param.instance;
        return n < 0 ? std::string("minus") + std::to_string(-n) : "n" + std::to_string(n);
    });

TEST(ProgramPaths, InstanceFolderHasGroupPermissionsLessUmask) {
    testsupport::TempDir home;
    // Mask 0027 takes write from the group and everything from others, so 0750 is left only if the
    // folder was requested with group read and execute. The mask belongs to the whole process and
    // is put back before the first assertion that could leave the test.
    mode_t old_mask = umask(0027);
    ProgramPaths p = resolve_with(home.path(), "/opt/x/myproc", 2);
    umask(old_mask);
    struct stat st {};
    ASSERT_EQ(stat(home.file(".myproc.instances").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    // The folder already existing is fine.
    ProgramPaths again = resolve_with(home.path(), "/opt/x/myproc", 2);
    EXPECT_STREQ(again.settings_path, p.settings_path);
}

TEST(ProgramPaths, MinusOneKeepsStoredInstance) {
    testsupport::TempDir home;
    ProgramPaths p{};
    std::string exe = "/opt/x/myproc";
    resolve_program_paths_from(p, 3, home.path().c_str(), exe.c_str(), static_cast<long>(exe.size()));
    // The same record is resolved twice: -1 reads the instance from the record, so 3 from the
    // first call survives and the file number is again 3 + 1 = 4.
    resolve_program_paths_from(p, -1, home.path().c_str(), exe.c_str(), static_cast<long>(exe.size()));
    EXPECT_EQ(p.instance, 3);
    EXPECT_EQ(std::string(p.settings_path), home.path() + "/.myproc.instances/instance_004.rc");
}

TEST(ProgramPaths, ShippedNameUsesDefaultBaseName) {
    ASSERT_TRUE(is_shipped_program_name("orlavex"));
    ProgramPaths p = resolve_with("/home/a", "/usr/bin/orlavex", 0);
    EXPECT_STREQ(p.base_name, "orlavex");
    EXPECT_EQ(p.base_name, kDefaultBaseName);
    EXPECT_FALSE(p.own_name);
    EXPECT_STREQ(p.settings_path, "/home/a/.orlavex.rc");
    EXPECT_STREQ(p.exe_folder, "/usr/bin");
    // Names are compared exactly.
    EXPECT_FALSE(is_shipped_program_name("orlavex2"));
    EXPECT_FALSE(is_shipped_program_name("ORLAVEX"));
    EXPECT_FALSE(is_shipped_program_name(""));
}

TEST(ProgramPaths, WithoutHomeFilesAreInWorkingFolder) {
    ProgramPaths p{};
    std::string exe = "/opt/x/myproc";
    resolve_program_paths_from(p, 0, nullptr, exe.c_str(), static_cast<long>(exe.size()));
    EXPECT_STREQ(p.settings_path, ".myproc.rc");
    EXPECT_STREQ(p.log_path, ".myproc.log");
    EXPECT_STREQ(p.tls_path, ".myproc.tls");
    EXPECT_STREQ(p.home, "");
    // An empty HOME is no home either (not the root folder).
    ProgramPaths q{};
    resolve_program_paths_from(q, 0, "", exe.c_str(), static_cast<long>(exe.size()));
    EXPECT_STREQ(q.settings_path, ".myproc.rc");
    EXPECT_STREQ(q.tls_path, ".myproc.tls");
}

TEST(ProgramPaths, WithoutHomeSecondInstanceFolderIsRelative) {
    testsupport::TempDir work;
    // The instance folder is created relative to the working folder, so the test moves into a
    // temporary one first. As the guard is declared after the folder, it is destroyed before it.
    testsupport::ScopedChdir in(work.path());
    ProgramPaths p{};
    std::string exe = "/opt/x/myproc";
    resolve_program_paths_from(p, 1, nullptr, exe.c_str(), static_cast<long>(exe.size()));
    EXPECT_STREQ(p.settings_path, ".myproc.instances/instance_002.rc");
    EXPECT_TRUE(fs::is_directory(work.file(".myproc.instances")));
}

TEST(ProgramPaths, CutOrUnreadableLinkGivesDefaultBaseName) {
    std::string long_path = "/" + std::string(300, 'd') + "/myproc";
    ProgramPaths p{};
    // The path has 308 characters but the length given is 256, as when readlink fills its buffer.
    // What remains is a slash and 255 times "d", so the last component is not the real file name
    // and the default base name is used.
    resolve_program_paths_from(p, 0, "/home/a", long_path.c_str(), 256);
    EXPECT_STREQ(p.base_name, "orlavex");
    EXPECT_FALSE(p.own_name);
    EXPECT_EQ(std::strlen(p.exe_path), 256u);
    EXPECT_STREQ(p.exe_folder, "");
    EXPECT_STREQ(p.settings_path, "/home/a/.orlavex.rc");

    ProgramPaths q{};
    // -1 is what readlink returns on failure; there is no path to read then, and a relative one
    // made from the default name takes its place.
    resolve_program_paths_from(q, 0, "/home/a", nullptr, -1);
    EXPECT_STREQ(q.exe_path, "./orlavex");
    EXPECT_STREQ(q.base_name, "orlavex");
    EXPECT_FALSE(q.own_name);
    EXPECT_STREQ(q.settings_path, "/home/a/.orlavex.rc");
    EXPECT_STREQ(q.tls_path, "/home/a/.orlavex.tls");
}

TEST(ProgramPaths, SeparatorsAndBareNames) {
    // A name without a folder, and one directly below the root, keep the folder empty.
    ProgramPaths bare = resolve_with("/h", "myproc", 0);
    EXPECT_STREQ(bare.base_name, "myproc");
    EXPECT_STREQ(bare.exe_folder, "");
    ProgramPaths root = resolve_with("/h", "/myproc", 0);
    EXPECT_STREQ(root.base_name, "myproc");
    EXPECT_STREQ(root.exe_folder, "");
    // A trailing separator leaves no file name: the default base name.
    ProgramPaths trailing = resolve_with("/h", "/opt/x/", 0);
    EXPECT_STREQ(trailing.base_name, "orlavex");
    // Only the last separator splits the path, so the folder is everything before it even when the
    // name after it is empty.
    EXPECT_STREQ(trailing.exe_folder, "/opt/x");
}

TEST(ProgramPaths, LongHomeIsCutAndTerminated) {
    std::string home = "/" + std::string(600, 'h');
    ProgramPaths p = resolve_with(home, "/opt/x/myproc", 0);
    // Uncut, the path would have 601 + 11 = 612 characters. The exact lengths 511 and 255 show
    // that one byte stays reserved for the terminator.
    EXPECT_EQ(std::strlen(p.settings_path), 511u);
    EXPECT_LE(std::strlen(p.log_path), 511u);
    EXPECT_EQ(std::strlen(p.home), 255u);
    EXPECT_LE(std::strlen(p.tls_path), 255u);
}

TEST(ProgramPaths, RealExecutableAndHome) {
    testsupport::TempDir home;
    ScopedHome scoped(home.path().c_str());
    ProgramPaths p{};
    EXPECT_EQ(resolve_program_paths(p, 1), 1);
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(std::string(p.exe_path), exe.string());
    EXPECT_EQ(std::string(p.exe_folder), exe.parent_path().string());
    EXPECT_EQ(std::string(p.base_name), exe.filename().string());
    // The test binary does not carry a shipped name, so its own file name becomes the base name.
    EXPECT_TRUE(p.own_name);
    std::string base = exe.filename().string();
    EXPECT_EQ(std::string(p.settings_path), home.path() + "/." + base + ".instances/instance_002.rc");
    EXPECT_TRUE(fs::is_directory(home.path() + "/." + base + ".instances"));
}

TEST(ProgramPaths, CreateInstanceFolderOnGivenPath) {
    testsupport::TempDir dir;
    ProgramPaths p{};
    // Only the instance is set. The base name ".other" has to come from the path argument, since
    // the rest of the record is zero.
    p.instance = 4;
    char path[kProgramPathSize] = {};
    std::snprintf(path, sizeof path, "%s/.other.rc", dir.path().c_str());
    // Rewrites the path in place: ".rc" becomes ".instances/instance_005.rc", 23 characters
    // longer, so the caller's buffer needs spare room.
    create_instance_folder(p, path);
    EXPECT_EQ(std::string(path), dir.path() + "/.other.instances/instance_005.rc");
    EXPECT_TRUE(fs::is_directory(dir.file(".other.instances")));
}

}  // namespace
