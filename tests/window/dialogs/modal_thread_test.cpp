// The modal thread with the real dialog path: a fake "zenity" first on PATH records its
// arguments and blocks on a FIFO until the test answers, so a dialog stays open for as long as a
// test wants; the operations write real files in a temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread_failure.h"
#include "support/test_support.h"
#include "window/dialogs/modal_thread.h"
#include "window/fake_zenity.h"

// Drives the modal thread from a button's request to the finished file operation. A test requests
// an action, the thread starts the fake dialog tool, the test supplies the chosen path or a
// cancel, and the thread calls the recording operations. Since the work runs on another thread,
// tests wait for a recorded call or for the running action to return to -1 before they check
// results. The request slot and the running action are separate, which is what lets one request
// wait behind an open dialog.
ORLAVEX_FILE_LABELS("xvfb");

namespace {

// Writes what it is asked to into real files and records each call.
struct FileOperations : ModalOperations {
    bool SaveSelectedSublevels(const std::string& path, int slot) override { return Write("current", path, slot); }
    bool ExportPreset(const std::string& path, int slot) override { return Write("preset", path, slot); }
    // Records the path and writes no file; the result is whatever the test has set in
    // importSucceeds.
    bool ImportPresetFile(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back("import " + path);
        changed.notify_all();
        return importSucceeds;
    }
    // The temporary stream is closed at the end of its statement, before the call is recorded. A
    // test woken by WaitForCalls can therefore rely on the file being there.
    bool Write(const char* what, const std::string& path, int slot) {
        std::ofstream(path) << "[Preset info]\n";
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::string(what) + " " + path + " " + std::to_string(slot));
        changed.notify_all();
        return true;
    }
    // Returns a copy, so the caller can look through it without holding the lock.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Here n is the total since the object was made, not the number of further calls. The result
    // is false when they do not come within 10 seconds.
    bool WaitForCalls(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls.size() >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> calls;
    // Set this before requesting the import, as the modal thread reads it during the call.
    bool importSucceeds = true;
};

// The order of the members matters: the thread is declared last and so is destroyed first, while
// the operations, the fake tool and the folder it uses still exist. The fake tool is also on PATH
// before the thread begins.
struct ModalRig {
    ModalRig() : thread(&ops) { thread.Begin(nullptr); }
    std::string In(const std::string& name) const { return files.path() + "/" + name; }
    testsupport::TempDir files;
    xtest::FakeZenity zenity;
    FileOperations ops;
    ModalThread thread;
};

std::string last_error() {
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    return text;
}

}  // namespace

TEST(ModalThread, ExportNamesGetTheExtensionUnlessTheyHaveItAndMustFit) {
    const std::string longest(250, 'n');
    // The extension counts as present when the last four characters are ".kzs" in any letter case.
    // So "kzs" and "a_kzs" still get one, for want of the dot, and ".kzs" alone stays as it is.
    struct Case {
        std::string chosen;
        std::optional<std::string> path;
    } cases[] = {
        {"/t/mypreset", "/t/mypreset.kzs"},
        {"/t/mypreset.KZS", "/t/mypreset.KZS"},
        {"/t/mypreset.kZs", "/t/mypreset.kZs"},
        {"ab", "ab.kzs"},
        {"kzs", "kzs.kzs"},
        {"a.kz", "a.kz.kzs"},
        {"a_kzs", "a_kzs.kzs"},
        {".kzs", ".kzs"},
        {longest, longest + ".kzs"},                      // 254 characters: fits
        {longest + "x", std::nullopt},                    // 255 with the extension: refused
        {std::string(250, 'n') + ".kzs", longest + ".kzs"},  // has it, 254
        {std::string(300, 'n'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(export_path_for(c.chosen), c.path) << c.chosen;
}

ORLAVEX_LABELS("threads");
TEST(ModalThread, ExportsWriteTheChosenFileThroughTheDialog) {
    ModalRig rig;
    struct Case {
        int32_t action;
        // The call field is the word FileOperations records, which tells the two export operations
        // apart.
        std::string chosen, written, call;
    } cases[] = {
        {ModalThread::kExportPreset, "mypreset", "mypreset.kzs", "preset"},
        {ModalThread::kExportCurrent, "mypreset.KZS", "mypreset.KZS", "current"},
        {ModalThread::kExportPreset, "ab", "ab.kzs", "preset"},
    };
    size_t n = 0;
    for (const Case& c : cases) {
        // The previous action may still be finishing at this point; the request then waits its
        // turn instead of being refused.
        ASSERT_TRUE(rig.thread.RequestAction(c.action));
        ASSERT_TRUE(rig.zenity.Answer(rig.In(c.chosen))) << "no dialog for " << c.chosen;
        // The count runs on over the cases, because the recorded calls are not cleared between
        // them.
        ASSERT_TRUE(rig.ops.WaitForCalls(++n));
        // The 0 at the end is the slot number passed to the operation.
        EXPECT_EQ(rig.ops.Calls().back(), c.call + " " + rig.In(c.written) + " 0");
        EXPECT_TRUE(std::filesystem::exists(rig.In(c.written))) << c.written;
    }
    const auto calls = rig.zenity.Calls();
    ASSERT_EQ(calls.size(), 3u);
    const std::vector<std::string> save{"--file-selection", "--title=Choose a Varnok Orlavex settings file name to save to",
                                        "--file-filter=Varnok Orlavex Settings files (*.kzs)|*.kzs | *.kzs", "--save",
                                        "--confirm-overwrite"};
    EXPECT_EQ(calls[0], save);
    EXPECT_FALSE(std::filesystem::exists(rig.In("mypreset.KZS.kzs")));
}

ORLAVEX_LABELS("threads");
TEST(ModalThread, AFileNameThatDoesNotFitIsRefusedWithAMessage) {
    ModalRig rig;
    // Capturing starts before the request so that the thread's message cannot slip out earlier.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.thread.RequestAction(ModalThread::kExportPreset));
    ASSERT_TRUE(rig.zenity.Answer(rig.In(std::string(300, 'x'))));
    // The action has ended when the thread takes the next request: a cancelled dialog after it.
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.thread.RunningAction() == -1; }, 10000));
    ASSERT_TRUE(rig.thread.RequestAction(ModalThread::kExportPreset));
    ASSERT_TRUE(rig.zenity.Answer("CANCEL"));
    // Both conditions are needed: the running action is also -1 before the thread has taken the
    // second request, and the second dialog is logged while its action still runs.
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.zenity.Calls().size() == 2 && rig.thread.RunningAction() == -1; }, 10000));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The file name is too long"), std::string::npos) << err;
    // Neither the refused name nor the cancelled dialog may reach an operation.
    EXPECT_TRUE(rig.ops.Calls().empty());
}

ORLAVEX_LABELS("threads");
TEST(ModalThread, APressWhileADialogIsOpenQueuesAndAThirdIsRefused) {
    ModalRig rig;
    clear_last_error();
    // The count is compared with this starting value, so errors from earlier tests in the process
    // do not matter.
    const int32_t errors = error_count();
    ASSERT_TRUE(rig.thread.RequestAction(ModalThread::kExportPreset));
    // Until the thread has taken the first request, that request still fills the waiting place and
    // the second one would be refused.
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.thread.RunningAction() == ModalThread::kExportPreset; }, 10000));
    EXPECT_TRUE(rig.thread.RequestAction(ModalThread::kExportCurrent));
    EXPECT_FALSE(rig.thread.RequestAction(ModalThread::kCreatePreset));
    EXPECT_EQ(last_error(), "Please close the current modal dialog first");
    EXPECT_EQ(error_count(), errors + 1);
    // The refused third request must leave the waiting one in place.
    EXPECT_EQ(rig.thread.RequestedAction(), ModalThread::kExportCurrent);
    // The first dialog is answered; the queued one opens after its action, the refused never.
    ASSERT_TRUE(rig.zenity.Answer(rig.In("first")));
    ASSERT_TRUE(rig.zenity.Answer("CANCEL"));
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.zenity.Calls().size() == 2 && rig.thread.RunningAction() == -1; }, 10000));
    // The cancelled second dialog adds no call, so the first export is the whole list.
    EXPECT_EQ(rig.ops.Calls(), std::vector<std::string>{"preset " + rig.In("first.kzs") + " 0"});
    EXPECT_EQ(rig.thread.RequestedAction(), -1);
    EXPECT_EQ(rig.zenity.Calls().size(), 2u);
}

ORLAVEX_LABELS("threads");
TEST(ModalThread, ImportTakesTheChosenFileAsItIsAndSaysWhenItFailed) {
    ModalRig rig;
    rig.ops.importSucceeds = false;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.thread.RequestAction(ModalThread::kCreatePreset));
    ASSERT_TRUE(rig.zenity.Answer(rig.In("old settings")));
    ASSERT_TRUE(rig.ops.WaitForCalls(1));
    // The call is recorded before the operation returns its failure, so the message is complete
    // only once the action has ended.
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.thread.RunningAction() == -1; }, 10000));
    const std::string err = testing::internal::GetCapturedStderr();
    // Unlike an export, an import uses the chosen name without adding an extension.
    EXPECT_EQ(rig.ops.Calls().back(), "import " + rig.In("old settings"));
    EXPECT_NE(err.find("Did not create preset\n"), std::string::npos) << err;
    // Opening a file passes neither --save nor --confirm-overwrite.
    const std::vector<std::string> open{"--file-selection", "--title=Choose a Varnok Orlavex settings file to open",
                                        "--file-filter=Varnok Orlavex Settings files (*.kzs)|*.kzs | *.kzs"};
    EXPECT_EQ(rig.zenity.Calls().at(0), open);
}

// The window's requests, which the model's buttons call, hand their actions to the thread.
ORLAVEX_LABELS("threads");
TEST(ModalThread, TheWindowsRequestsHandTheButtonsActionsToTheThread) {
    ModalRig rig;
    ModalWindowRequests requests(&rig.thread);
    ASSERT_TRUE(requests.RequestModalAction(ModalThread::kExportPreset));
    ASSERT_TRUE(rig.zenity.Answer(rig.In("asked")));
    ASSERT_TRUE(rig.ops.WaitForCalls(1));
    EXPECT_EQ(rig.ops.Calls().back(), "preset " + rig.In("asked.kzs") + " 0");
    // Without a thread the request is refused with false rather than dereferencing the null
    // pointer.
    ModalWindowRequests withoutThread(nullptr);
    EXPECT_FALSE(withoutThread.RequestModalAction(ModalThread::kExportPreset));
}

ORLAVEX_LABELS("threads");
TEST(ModalThread, UnknownActionsAreSaidAndStopEndsTheIdleThreadAtOnce) {
    ModalRig rig;
    testing::internal::CaptureStderr();
    // The request is accepted because the number is judged by the thread, not when it is handed
    // over.
    ASSERT_TRUE(rig.thread.RequestAction(4242));
    // Waiting for both values makes sure the action is neither still waiting nor being worked on,
    // so Stop meets an idle thread.
    ASSERT_TRUE(testsupport::wait_until([&] { return rig.thread.RequestedAction() == -1 && rig.thread.RunningAction() == -1; }, 10000));
    const auto start = std::chrono::steady_clock::now();
    rig.thread.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // After Stop the handle is back to zero, which marks that no thread is left to join.
    EXPECT_EQ(rig.thread.Handle(), pthread_t{0});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unknown modal action\n"), std::string::npos) << err;
    EXPECT_TRUE(rig.zenity.Calls().empty());
}
