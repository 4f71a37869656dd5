// The command-line table, the missing-value messages, the banner rule and the marker files.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/thread_failure.h"

#include "app/process_modes.h"
#include "support/test_support.h"

namespace {

// Feeds argument lists to the command-line reader and compares what it writes to two temporary
// streams, character by character, with the expected text. The helper run() builds the argument
// vector, calls the reader and returns its result with both texts; the table test checks the
// texts, while the later tests look at the global modes left behind. Marker files are tested apart
// from this, by probing a temporary working directory. Since the modes are globals shared by all
// these tests, they are reset before each reading or probe.
const std::string kBanner = "Orlavex 10.11 (for Linux with Jack)\n";
const std::string kUsage =
    "Valid options are:\n"
    "  -p or --port (web interface port number)\n"
    "  -w or --whitelist (web interface whitelist)\n"
    "  --version prints version number.\n"
    "  --no-gui starts without GUI\n\n"
    "Example: prog -p 8080 -w \"/0\"";

// The stream was just written, so its position stands at the end; without the rewind nothing would
// be read back. A stream that got no output gives an empty string.
std::string read_all(FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

struct Outcome {
    CommandLineOutcome result;
    std::string out, err;
};

// Takes the arguments without the program name, which is put in front here: {"-p", "8080"} reaches
// the reader as prog, -p, 8080 with a count of 3.
Outcome run(std::vector<std::string> given) {
    // Without this, a port of 8080 from one run would still be set in a following run that expects
    // 0.
    reset_process_modes();
    // whitelist_override points into the argument vector: keep it until the next run.
    static std::vector<std::string> args;
    args = std::move(given);
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change once this loop has
    // begun.
    for (auto& a : args) argv.push_back(a.data());
    // Ends the vector with a null pointer as main's argv does; the count passed below comes from
    // args and leaves it out.
    argv.push_back(nullptr);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    Outcome o;
    o.result = read_command_line(static_cast<int>(args.size()), argv.data(), out, err);
    o.out = read_all(out);
    o.err = read_all(err);
    std::fclose(out);
    std::fclose(err);
    return o;
}

struct Case {
    std::vector<std::string> args;
    std::string out;
    std::string err;
};

// GoogleTest finds this overload by argument type and uses it to describe a failing row by its
// arguments instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << "args:";
    for (const auto& a : c.args) *os << ' ' << a;
}

class CommandLineTable : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTable, PrintsExactly) {
    const Outcome o = run(GetParam().args);
    EXPECT_EQ(o.out, GetParam().out);
    EXPECT_EQ(o.err, GetParam().err);
}

// Rows expect options to take effect in the order given. With --no-gui, --version, --plm the
// output holds the banner, the GUI line and the version but no PLM line, as reading ends at
// --version. The banner is absent when --version or --verify-build comes first.
INSTANTIATE_TEST_SUITE_P(
    Messages, CommandLineTable,
    ::testing::Values(
        Case{{}, kBanner, ""},
        Case{{"--no-gui"}, kBanner + "Disabling GUI because of --no-gui option\n", ""},
        Case{{"--plm"}, kBanner + "Switching to PLM mode because of --plm option\n", ""},
        Case{{"-p", "8080"}, kBanner + "Enabling web interface on port 8080 because of -p/--port option\n", ""},
        // A value that is no port number is refused, once, naming it.
        Case{{"--port", "0"}, kBanner, "Invalid port number for -p / --port option: 0\n"},
        Case{{"-p", "abc"}, kBanner, "Invalid port number for -p / --port option: abc\n"},
        Case{{"-p", "-5"}, kBanner, "Invalid port number for -p / --port option: -5\n"},
        Case{{"-p", "65536"}, kBanner, "Invalid port number for -p / --port option: 65536\n"},
        Case{{"-p", "80x"}, kBanner, "Invalid port number for -p / --port option: 80x\n"},
        Case{{"-w", "10.0.0.0/8"}, kBanner + "Overriding configured whitelist with 10.0.0.0/8\n", ""},
        Case{{"--whitelist", "a b"}, kBanner + "Overriding configured whitelist with a b\n", ""},
        Case{{"--version"}, "10.11\n", ""},
        Case{{"--no-gui", "--version", "--plm"},
             kBanner + "Disabling GUI because of --no-gui option\n10.11\n", ""},
        Case{{"--verify-build"}, "", ""},
        Case{{"--verify-build", "--no-gui"}, "Disabling GUI because of --no-gui option\n", ""},
        Case{{"--no-gui", "bogus"}, kBanner + "Disabling GUI because of --no-gui option\n",
             "Unknown command line option: bogus\n\n" + kUsage},
        Case{{"--port=8080"}, kBanner, "Unknown command line option: --port=8080\n\n" + kUsage},
        Case{{"--no"}, kBanner, "Unknown command line option: --no\n\n" + kUsage},
        Case{{"-p"}, kBanner, "Missing port number for -p / --port option\n"},
        Case{{"--no-gui", "-w"}, kBanner + "Disabling GUI because of --no-gui option\n",
             "Missing whitelist for -w / --whitelist option\n"},
        // The value of -p is taken whatever it looks like.
        Case{{"-p", "--no-gui"}, kBanner, "Invalid port number for -p / --port option: --no-gui\n"}));

TEST(CommandLine, InvalidPortIsTheLastError) {
    run({"--no-gui", "-p", "abc"});
    EXPECT_EQ(web_port_override, 0);
    // The same message as on the error stream, but kept without its line break.
    char last[kLastErrorSize];
    read_last_error(last, sizeof last);
    EXPECT_STREQ(last, "Invalid port number for -p / --port option: abc");
}

TEST(CommandLine, FlagsFollowTheOptions) {
    run({"--no-gui", "-p", "8080", "-w", "127.0.0.1/32", "--verify-build"});
    EXPECT_FALSE(gui_enabled);
    EXPECT_EQ(web_port_override, 8080);
    ASSERT_NE(whitelist_override, nullptr);
    EXPECT_STREQ(whitelist_override, "127.0.0.1/32");
    EXPECT_TRUE(verify_build);
    EXPECT_FALSE(plm_mode);

    run({"-p", "0"});
    EXPECT_EQ(web_port_override, 0) << "0 leaves the configured port in force";
    EXPECT_TRUE(gui_enabled);

    // PLM mode excludes the two others: one option has to change three flags.
    run({"--plm"});
    EXPECT_TRUE(plm_mode);
    EXPECT_FALSE(low_latency_allowed);
    EXPECT_FALSE(standard_mode);

    EXPECT_EQ(run({"--version"}).result, CommandLineOutcome::ExitNow);
    EXPECT_EQ(run({"--no-gui"}).result, CommandLineOutcome::Continue);
}

TEST(CommandLine, MissingValueStopsReading) {
    run({"-w"});
    EXPECT_EQ(whitelist_override, nullptr);
    // The first -p is complete and keeps its effect: the port stays 9000 although the second one
    // fails for want of a value.
    const Outcome o = run({"-p", "9000", "-p"});
    EXPECT_EQ(web_port_override, 9000);
    EXPECT_EQ(o.err, "Missing port number for -p / --port option\n");
}

// The expected standard mode has no field, since the test derives it as the opposite of vlk.
struct MarkerCase {
    std::vector<std::string> files;
    bool vlk;
    bool low_latency;
};

void PrintTo(const MarkerCase& c, std::ostream* os) {
    *os << "files:";
    for (const auto& f : c.files) *os << ' ' << f;
}

class MarkerFiles : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerFiles, SwitchTheModes) {
    testsupport::TempDir dir;
    // The files are empty, so it is their presence under the exact name that counts, not their
    // content.
    for (const auto& f : GetParam().files) testsupport::write_file(dir.file(f), "");
    // The probe is given no path, so the working directory must be the temporary folder by then.
    // Declared after dir, this object is destroyed before it.
    testsupport::ScopedChdir cd(dir.path());
    reset_process_modes();
    probe_marker_files();
    EXPECT_EQ(vlk_mode, GetParam().vlk);
    EXPECT_EQ(low_latency_allowed, GetParam().low_latency);
    EXPECT_EQ(standard_mode, !GetParam().vlk);
    // Puts the globals back so that a mode switched on by a marker does not reach a later test.
    reset_process_modes();
}

// Either .kz.vlk2 or .kz.vlk4 turns low latency off by itself, so adding .kz.no_low_latency
// changes nothing. The last row holds two near misses, a name without its leading dot and one
// ending in 3, and expects the same modes as an empty folder.
INSTANTIATE_TEST_SUITE_P(Cases, MarkerFiles,
                         ::testing::Values(MarkerCase{{}, false, true},
                                           MarkerCase{{".kz.vlk2"}, true, false},
                                           MarkerCase{{".kz.vlk4"}, true, false},
                                           MarkerCase{{".kz.vlk4", ".kz.no_low_latency"}, true, false},
                                           MarkerCase{{".kz.no_low_latency"}, false, false},
                                           MarkerCase{{"kz.vlk2", ".kz.vlk3"}, false, true}));

}  // namespace
