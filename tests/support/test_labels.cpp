/*
 * Stores the labels declared beside tests, works out which test each belongs to, and fails tests
 * whose behaviour does not match them. Declarations arrive while static objects are initialised;
 * the first query matches them by file and line against GoogleTest's registered tests and keeps
 * the result for the rest of the run. The listener then either writes the listing and ends the
 * process before a test runs, or watches each test for started threads. Code that starts servers
 * or namespaces reports through starts(), which consults the same result.
 */
#include "support/test_labels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "support/thread_watch.h"

namespace testsupport {
namespace {

struct Declaration {
    std::string file;
    int line;
    std::vector<std::string> labels;
    bool wholeFile;
};

// A function's static, because declare_labels runs from static initialisers in other source files,
// whose order is not fixed: the vector is made at the first call, whichever file comes first.
std::vector<Declaration>& declarations() {
    static std::vector<Declaration> all;
    return all;
}

// A word outside this set becomes an error in resolve(), so a new label has to be added here too.
const std::set<std::string>& known_labels() {
    static const std::set<std::string> known = {"e2e",     "jack",    "xvfb",    "browser",           "netns",
                                                "long",    "realtime", "plain",  "threads",           "threads_elsewhere",
                                                "own_process", "serial", "known_race", "known_fault"};
    return known;
}

// Labels that keep a test out of the thread checker's run whatever it starts: the plain build's
// alone, and the two that say what that run does with its threads.
bool needs_no_threads_label(const std::set<std::string>& labels) {
    // known_race, known_fault, own_process and serial are not here: a test that starts threads and
    // carries just one of those still needs "threads" or another label of this list.
    static const char* const exempt[] = {"threads", "threads_elsewhere", "e2e",      "jack",  "xvfb",
                                         "browser", "netns",             "long",     "realtime", "plain"};
    for (const char* l : exempt)
        if (labels.count(l)) return true;
    return false;
}

std::string full_name(const ::testing::TestInfo& t) { return std::string(t.test_suite_name()) + "." + t.name(); }

struct Resolved {
    std::map<std::string, std::set<std::string>> labels;  // by full test name
    std::vector<std::string> errors;
};

// Each declaration's tests: a whole file's, or the tests at the first test line after it.
Resolved resolve() {
    Resolved r;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::map<std::string, std::vector<const ::testing::TestInfo*>> byFile;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite.GetTestInfo(t);
            // The file name GoogleTest recorded has to equal the declaration's __FILE__ letter for
            // letter.
            byFile[info->file()].push_back(info);
            r.labels[full_name(*info)];
        }
    }
    for (const Declaration& d : declarations()) {
        for (const std::string& l : d.labels)
            if (!known_labels().count(l)) r.errors.push_back(d.file + ":" + std::to_string(d.line) + ": unknown label \"" + l + "\"");
        const auto& tests = byFile[d.file];
        int next = -1;
        for (const ::testing::TestInfo* t : tests)
            if (!d.wholeFile && t->line() > d.line && (next < 0 || t->line() < next)) next = t->line();
        if (!d.wholeFile && next < 0) {
            r.errors.push_back(d.file + ":" + std::to_string(d.line) + ": no test follows the labels");
            continue;
        }
        for (const ::testing::TestInfo* t : tests)
            if (d.wholeFile || t->line() == next) r.labels[full_name(*t)].insert(d.labels.begin(), d.labels.end());
    }
    return r;
}

// Resolved once, at the first call, which therefore has to come after GoogleTest has registered
// the tests, parameterised ones included; a declaration made later would not be seen.
const Resolved& resolved() {
    static const Resolved r = resolve();
    return r;
}

const std::set<std::string>& labels_of(const ::testing::TestInfo& t) {
    static const std::set<std::string> none;
    const auto it = resolved().labels.find(full_name(t));
    return it == resolved().labels.end() ? none : it->second;
}

// Ends the process with 0, or with 1 when the file cannot be written or a declaration is wrong;
// with a wrong declaration the listing is still written.
void write_listing(const char* path) {
    for (const std::string& e : resolved().errors) std::fprintf(stderr, "%s\n", e.c_str());
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "cannot write the label listing %s\n", path);
        _exit(1);
    }
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            std::string labels;
            for (const std::string& l : labels_of(info)) labels += (labels.empty() ? "" : " ") + l;
            std::fprintf(f, "%s\t%s\t%s\n", full_name(info).c_str(), info.file(), labels.c_str());
        }
    }
    // _exit does not flush stdio, so the file has to be closed first; a failed close means that
    // lines may be lost, and counts as an error.
    const bool ok = std::fclose(f) == 0;
    std::fflush(stderr);
    _exit(ok && resolved().errors.empty() ? 0 : 1);
}

class LabelChecks : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        // An empty variable counts as unset. write_listing does not return, so the failures below
        // are added in a normal run, where they fail the program although no test is running yet.
        if (const char* path = std::getenv("ORLAVEX_LIST_LABELS"); path && *path) write_listing(path);
        for (const std::string& e : resolved().errors) ADD_FAILURE() << e;
    }
    void OnTestStart(const ::testing::TestInfo&) override { mark_ = thread_mark(); }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const std::set<std::string>& labels = labels_of(info);
        if (threads_ran_since(mark_) && !needs_no_threads_label(labels))
            ADD_FAILURE() << full_name(info)
                          << " started threads without the label `threads` (or `threads_elsewhere`): declare it "
                             "beside the test (support/test_labels.h)";
    }
    // Taken at each test's start and compared at its end; one is enough because GoogleTest runs
    // the tests one after another.
    ThreadMark mark_{};
};

}  // namespace

// The result lets the macros run this call as the initialiser of a static bool. Words are not
// checked here; resolve() reports unknown ones with their file and line.
bool declare_labels(const char* file, int line, const char* labels, bool wholeFile) {
    Declaration d{file, line, {}, wholeFile};
    std::istringstream words(labels);
    for (std::string w; words >> w;) d.labels.push_back(w);
    declarations().push_back(std::move(d));
    return true;
}

std::vector<std::string> current_labels() {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!t) return {};
    const std::set<std::string>& l = labels_of(*t);
    return {l.begin(), l.end()};
}

void starts(const char* label, const char* what) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (const ::testing::TestInfo* t = unit.current_test_info()) {
        if (!labels_of(*t).count(label))
            ADD_FAILURE() << full_name(*t) << " starts " << what << " without the label `" << label
                          << "`: declare it beside the test (support/test_labels.h)";
        return;
    }
    // A suite's shared fixture (SetUpTestSuite) serves that suite's tests; one made before the
    // tests start (a global environment) serves all of them.
    const ::testing::TestSuite* current = unit.current_test_suite();
    std::string missing;
    int count = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        if (current && &suite != current) continue;
        for (int i = 0; i < suite.total_test_count(); ++i) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(i);
            // Tests that a filter leaves out are passed over, so they cannot fail a run they take
            // no part in.
            if (!info.should_run() || labels_of(info).count(label)) continue;
            // The names stop at 20 while the count goes on: with 23 tests lacking the label, the
            // message says 23, lists 20 and ends in dots.
            if (++count <= 20) missing += "\n  " + full_name(info);
        }
    }
    if (count > 0)
        ADD_FAILURE() << "the program starts " << what << " for its tests, and " << count
                      << " of those it runs do not carry the label `" << label << "`:" << missing
                      << (count > 20 ? "\n  ..." : "");
}

void install_label_checks() {
    // Appended after the result printer: GoogleTest tells the listeners of a test's end in the
    // reverse order, so a failed check is printed as the test's own failure.
    ::testing::UnitTest::GetInstance()->listeners().Append(new LabelChecks);
}

}  // namespace testsupport
