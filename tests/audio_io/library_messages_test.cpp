// Messages of the sound libraries on the program's message path: one line per distinct text and
// minute with the library's name in front, gathered by a collector while one is active, and a
// queue that never makes a poster wait.
#include "audio_io/devices/library_messages.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

std::string flushed() {
    ::testing::internal::CaptureStderr();
    library_messages_flush();
    return ::testing::internal::GetCapturedStderr();
}

TEST(LibraryMessages, EachDistinctTextIsPrintedOnceWithTheLibrarysNameAndItsLineEndsCut) {
    flushed();  // whatever earlier tests left
    library_message_post(SoundLibrary::Alsa, "lm-test cannot find card '0'\n");
    library_message_post(SoundLibrary::Alsa, "lm-test cannot find card '0'");
    library_message_post(SoundLibrary::Jack, "lm-test cannot find card '0'");
    library_message_post(SoundLibrary::Jack, "\n");
    library_message_post(SoundLibrary::Jack, nullptr);
    library_message_post(SoundLibrary::Jack, "lm-test Cannot connect to server socket err = No such file or directory \r\n");
    EXPECT_EQ(flushed(),
              "ALSA: lm-test cannot find card '0'\n"
              "JACK: lm-test cannot find card '0'\n"
              "JACK: lm-test Cannot connect to server socket err = No such file or directory\n");
    // Within the minute the same texts are left out, a new one is not.
    library_message_post(SoundLibrary::Alsa, "lm-test cannot find card '0'");
    library_message_post(SoundLibrary::Jack, "lm-test Cannot connect to server socket err = No such file or directory");
    library_message_post(SoundLibrary::Alsa, "lm-test Unknown PCM default");
    EXPECT_EQ(flushed(), "ALSA: lm-test Unknown PCM default\n");
    EXPECT_EQ(flushed(), "");
}

ORLAVEX_LABELS("threads");
TEST(LibraryMessages, ACollectorTakesTheMessagesOfItsOwnThreadOnly) {
    flushed();
    const int64_t before = library_messages_received();
    {
        LibraryMessageCollector outer;
        library_message_post(SoundLibrary::Jack, "lm-collect outer first\n");
        {
            LibraryMessageCollector inner;
            library_message_post(SoundLibrary::Alsa, "");
            library_message_post(SoundLibrary::Alsa, "lm-collect inner first");
            library_message_post(SoundLibrary::Jack, "lm-collect inner second");
            EXPECT_EQ(inner.Count(), 3);
            EXPECT_STREQ(inner.First(), "lm-collect inner first");
            EXPECT_EQ(inner.FirstLibrary(), SoundLibrary::Alsa);
        }
        // Another thread's message is not this collector's: it goes to the queue.
        std::thread([] { library_message_post(SoundLibrary::Jack, "lm-collect other thread"); }).join();
        library_message_post(SoundLibrary::Jack, "lm-collect outer second");
        EXPECT_EQ(outer.Count(), 2);
        EXPECT_STREQ(outer.First(), "lm-collect outer first");
        EXPECT_EQ(outer.FirstLibrary(), SoundLibrary::Jack);
    }
    EXPECT_EQ(flushed(), "JACK: lm-collect other thread\n");
    EXPECT_EQ(library_messages_received() - before, 6);
    LibraryMessageCollector none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_STREQ(none.First(), "");
}

ORLAVEX_LABELS("threads");
TEST(LibraryMessages, AFullQueueDropsInsteadOfWaitingAndKeepsWhatItHolds) {
    flushed();
    const int64_t dropped = library_messages_dropped();
    std::vector<std::thread> posters;
    std::latch go(1);  // releases the four posters together
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([t, &go] {
            go.wait();
            for (int i = 0; i < 100; ++i)
                library_message_post(SoundLibrary::Alsa, ("lm-queue " + std::to_string(t * 100 + i)).c_str());
        });
    }
    go.count_down();
    for (auto& p : posters) p.join();
    const std::string out = flushed();
    const int printed = testsupport::count_occurrences(out, "ALSA: lm-queue ");
    EXPECT_GT(printed, 0);
    EXPECT_LE(printed, 64);
    EXPECT_EQ(printed + (library_messages_dropped() - dropped), 400) << out;
    EXPECT_EQ(testsupport::count_occurrences(out, "\n"), printed);
}

// The real client library, asked for a server that does not exist, speaks only through the
// program's path once its functions are installed.
ORLAVEX_LABELS("threads");
TEST(LibraryMessages, TheJackClientLibrarysMessagesComeOutUnderItsName) {
    void* lib = dlopen("libjack.so.0", RTLD_LAZY);
    if (!lib) GTEST_SKIP() << "libjack.so.0 is not installed";
    route_jack_library_messages(lib);
    flushed();
    setenv("JACK_NO_START_SERVER", "1", 1);
    const std::string saved = getenv("JACK_DEFAULT_SERVER") ? getenv("JACK_DEFAULT_SERVER") : "";
    setenv("JACK_DEFAULT_SERVER", "lm_test_no_such_server", 1);
    ::testing::internal::CaptureStderr();
    const int64_t before = library_messages_received();
    jack_client_t* c = jack_client_open("lm_test", JackNoStartServer, nullptr);
    const std::string raw = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(c, nullptr);
    EXPECT_GT(library_messages_received(), before);
    EXPECT_EQ(raw, "") << "the library printed on its own";
    const std::string out = flushed();
    EXPECT_NE(out.find("JACK: "), std::string::npos) << out;
    for (size_t at = 0; at < out.size();) {
        EXPECT_EQ(out.compare(at, 6, "JACK: "), 0) << out;
        at = out.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    if (saved.empty())
        unsetenv("JACK_DEFAULT_SERVER");
    else
        setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
    dlclose(lib);
}

TEST(LibraryMessages, AlsasMessagesLoseTheLibrarysFrameAndComeOutUnderItsName) {
    route_alsa_library_messages();
    flushed();
    ::testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    const int e = snd_pcm_open(&pcm, "lm_test_no_such_pcm", SND_PCM_STREAM_PLAYBACK, 0);
    const std::string raw = ::testing::internal::GetCapturedStderr();
    ASSERT_LT(e, 0);
    EXPECT_EQ(raw, "") << "the library printed on its own";
    const std::string out = flushed();
    EXPECT_NE(out.find("ALSA: Unknown PCM lm_test_no_such_pcm\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("ALSA lib "), std::string::npos) << out;
}

// PortAudio's own prints of failed checks: caught while a catcher lives, posted under its name
// (to the thread's collector when one is active), every other line written back unchanged.
TEST(LibraryMessages, PortAudiosFailedExpressionLinesAreCaughtAndOtherLinesWrittenBack) {
    flushed();
    const char* kLine =
        "Expression 'alsa_snd_pcm_hw_params_set_period_size_near( pcm, hwParams, &alsaPeriodFrames, &dir )' failed in "
        "'src/hostapi/alsa/pa_linux_alsa.c', line: 924";
    ::testing::internal::CaptureStderr();
    {
        LibraryMessageCollector listing;
        {
            PortAudioPrintCatcher prints;
            PortAudioPrintCatcher nested;
            std::fprintf(stderr, "%s\n", kLine);
            std::fprintf(stderr, "lm-test a line of the program's own\n");
            std::fputs("lm-test an unended line", stderr);
        }
        EXPECT_EQ(listing.Count(), 1);
        EXPECT_STREQ(listing.First(), kLine);
        EXPECT_EQ(listing.FirstLibrary(), SoundLibrary::PortAudio);
    }
    // Without a collector the line goes to the queue and comes out once, under PortAudio's name.
    {
        PortAudioPrintCatcher prints;
        std::fprintf(stderr, "%s\n", kLine);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "lm-test a line of the program's own\nlm-test an unended line\n");
    std::string expected = "PortAudio: ";
    expected.append(kLine).append("\n");
    EXPECT_EQ(flushed(), expected);
    // Standard error is itself again.
    ::testing::internal::CaptureStderr();
    std::fprintf(stderr, "lm-test after\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lm-test after\n");
}

}  // namespace
