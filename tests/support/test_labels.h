#pragma once
// The CTest labels of a test, declared in its file beside it; the stages of scripts/test.sh are
// chosen by them, so a test keeps its stage whatever its suite is called.
//
//   ORLAVEX_FILE_LABELS("xvfb");        every test of the file
//   ORLAVEX_LABELS("long threads");     the next test the file defines after this line (a TEST,
//                                       TEST_F or TEST_P, with every instance of it)
//
// Besides the folder's own label (given to every test of a program) the labels are:
//   e2e                starts the real program
//   jack               starts a JACK server
//   xvfb               runs against an X server (the program's own Xvfb)
//   browser            starts a headless browser
//   netns              makes a network namespace
//   long               runs for over about ten seconds
//   realtime           needs real-time priorities (the sanitizer builds set none)
//   plain              runs in the plain build only, for the reason its comment gives
//   threads            starts threads: the thread checker runs it
//   threads_elsewhere  starts threads whose hand-offs the thread checker sees in other tests
//                      (its comment says which); that checker leaves it out
//   known_race         the thread checker reports a race in it that is not mended yet (its
//                      comment names it); that checker leaves it out, the other builds run it
//   known_fault        it fails on a fault of the program not mended yet (its comment names it);
//                      the test command's default run leaves it out, `--long` runs it
//   own_process        the sanitizer runs give its suite a process of its own
//   serial             no other test runs beside it
// A test program run with ORLAVEX_LIST_LABELS=FILE writes one line a test to FILE, "Suite.Case",
// its file and its labels separated by tabs, and runs nothing. While tests run, a test that
// starts a JACK server, an X server, a browser, a network namespace or the program without the
// label fails (starts below), and so does one that starts threads while it carries neither
// `threads`, `threads_elsewhere` nor a label of the plain build's alone.
#include <string>
#include <vector>

namespace testsupport {

// Registers the labels (separated by spaces) of the file's tests (wholeFile) or of the next test
// after the line. An unknown label stops the program when the labels are listed or checked.
bool declare_labels(const char* file, int line, const char* labels, bool wholeFile);

// The labels the running test carries (empty outside a test).
std::vector<std::string> current_labels();

// Said by what starts a real server, display, browser or namespace (what names it, e.g. "a JACK
// server"): the running test fails unless it carries the label; outside a test (a shared
// fixture started for the whole program), each test the program is about to run that does not
// carry it is named in one failure.
void starts(const char* label, const char* what);

// Installs the listing and the checks (called once, before the tests run, by every test program).
void install_label_checks();

}  // namespace testsupport

#define ORLAVEX_LABELS_JOIN2(a, b) a##b
#define ORLAVEX_LABELS_JOIN(a, b) ORLAVEX_LABELS_JOIN2(a, b)
#define ORLAVEX_FILE_LABELS(labels)                                                       \
    [[maybe_unused]] static const bool ORLAVEX_LABELS_JOIN(orlavex_file_labels_, __LINE__) = \
        ::testsupport::declare_labels(__FILE__, __LINE__, labels, true)
#define ORLAVEX_LABELS(labels)                                                       \
    [[maybe_unused]] static const bool ORLAVEX_LABELS_JOIN(orlavex_labels_, __LINE__) = \
        ::testsupport::declare_labels(__FILE__, __LINE__, labels, false)
