// The automatic self-test: its sending side feeds its measuring side through a path of -6 dB and a
// 10-sample delay (48 kHz, frames of 4,096 with a hop of 2,048, a fixed clock), and the report
// that reaches the folder is checked line by line; the step-tone decoding, the glitch log, the
// report folder rules and the writer's thread are checked on their own.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dsp/common/chain_context.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/selftest/self_test.h"
#include "dsp/selftest/self_test_settings.h"
#include "platform/fft_table.h"
#include "support/test_support.h"
#include "support/thread_checks.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kN = 4096;
constexpr int kHop = 2048;
constexpr float kRate = 48000.0f;
constexpr time_t kFixedTime = 1797000000;  // the test's clock

time_t fixed_clock() { return kFixedTime; }

std::string local_stamp(const char* format) {
    const time_t t = kFixedTime;
    struct tm tm;
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

// Records the threads that make the writer's file calls.
struct FileCalls {
    static std::mutex lock;
    static std::set<pthread_t> threads;
    static int calls;
    static void Hook(int, const char*) {
        std::lock_guard<std::mutex> g(lock);
        threads.insert(pthread_self());
        ++calls;
    }
};
std::mutex FileCalls::lock;
std::set<pthread_t> FileCalls::threads;
int FileCalls::calls = 0;

// The measuring side's framing: order 12 at 48 kHz with a Hann analysis window.
struct Framing {
    std::vector<float> window = std::vector<float>(kN);
    SpectralContext set;
    ChainContext ring;
    Framing() {
        for (int i = 0; i < kN; ++i) window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * kPi * i / kN));
        set.window = window.data();
        ring.frameSize = kN;
        ring.hop = kHop;
        ring.fftOrder = 12;
        ring.sampleRate = kRate;
        ring.spectral = &set;
    }
};

// Sender and receiver in one object, joined by the path: out[t] = 0.5 x in[t - 10]. Blocks in
// which the stream starts from idle carry the "processed audio", here silence. Measuring begins
// with the first frame that the path has filled.
struct Loop {
    FftTable fft;
    testsupport::TempDir dir;
    SelfTestSettings settings;
    std::unique_ptr<SelfTest> test;
    Framing framing;
    int channels;
    std::vector<float> planes = std::vector<float>(2 * SelfTest::kPlaneFloats, 0.0f);
    std::vector<float> delay[2];
    int blocks = 0;

    explicit Loop(int c) : channels(c) {
        settings.SetRoot(dir.path().c_str());
        test.reset(new SelfTest(&settings));
        test->clock = &fixed_clock;
        for (auto& d : delay) d.assign(10, 0.0f);
    }
    // One block: generate, pass the path, shift the frame, measure (from the first full frame).
    // zero_block drops the block's audio on the path.
    void Block(bool zero_block = false) {
        const bool sent = test->GenerateBlock(3, kHop, kN, 12, kRate, channels);
        for (int c = 0; c < channels; ++c) {
            float* frame = planes.data() + size_t(c) * SelfTest::kPlaneFloats;
            std::memmove(frame, frame + kHop, size_t(kN - kHop) * sizeof(float));
            const float* in = test->test_block + size_t(c) * SelfTest::kPlaneFloats;
            std::vector<float>& d = delay[c];
            for (int i = 0; i < kHop; ++i) {
                d.push_back(sent ? in[i] : 0.0f);
                frame[kN - kHop + i] = zero_block ? 0.0f : 0.5f * d.front();
                d.erase(d.begin());
            }
        }
        if (++blocks > kN / kHop) test->Process(nullptr, &framing.ring, nullptr, nullptr, channels, planes.data());
    }
    std::string WaitForReport(const char* needle) {
        const std::string path = dir.file(test->report_name);
        std::string text;
        testsupport::wait_until([&] {
            text = testsupport::read_file(path);
            return text.find(needle) != std::string::npos;
        });
        return text;
    }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<double> numbers_of(const std::string& line) {
    std::vector<double> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        if (!word.empty() && word.back() == '%') word.pop_back();
        out.push_back(std::stod(word));
    }
    return out;
}

// The value lines below the heading of step k (up to the next heading).
std::vector<std::vector<double>> step_lines(const std::vector<std::string>& lines, int k) {
    std::vector<std::vector<double>> out;
    const std::string heading = "Step " + std::to_string(k) + ": ";
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(heading, 0) != 0) ++i;
    for (++i; i < lines.size() && lines[i].rfind("Step ", 0) != 0; ++i) {
        const std::string& l = lines[i];
        if (l.size() > 2 && l[0] != 'T' && l[0] != '-' && l.find_first_not_of(" 0123456789.%-") == std::string::npos)
            out.push_back(numbers_of(l));
    }
    return out;
}

std::string header_of(const std::vector<std::string>& lines, int k) {
    const std::string heading = "Step " + std::to_string(k) + ": ";
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind(heading, 0) != 0) ++i;
    for (; i < lines.size(); ++i)
        if (lines[i].rfind("TT", 0) == 0) return lines[i];
    return {};
}

class SelfTestLoop : public ::testing::TestWithParam<int> {};

// A whole run of the sequence through the path: the report lists steps 2 to 11 in order, then
// the end; the sweep reads the path's level (-6 dB: half the 4,096 sent) with the step tone as
// the 100 % reference; the bin-locked tone is clean; no file call happens on the audio thread.
ORLAVEX_LABELS("threads");
TEST_P(SelfTestLoop, ReportOfAWholeRun) {
    const int channels = GetParam();
    // The report writer's and the audio thread's hand-overs are the same for one channel and two:
    // the thread checker runs the stereo path, the other runs check both.
    if (testsupport::kUnderThreadChecks && channels == 1) GTEST_SKIP() << "the thread checker runs the stereo row";
    {
        std::lock_guard<std::mutex> g(FileCalls::lock);
        FileCalls::threads.clear();
        FileCalls::calls = 0;
    }
    SelfTestReportWriter::file_hook = &FileCalls::Hook;
    Loop loop(channels);
    const int total = int(273.5 * kRate / kHop);
    for (int b = 0; b < total; ++b) loop.Block();
    const std::string text = loop.WaitForReport("Self-test finished.\n");
    SelfTestReportWriter::file_hook = nullptr;
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], "Varnok Orlavex 10.11 Automatic Self Test " + local_stamp("%Y/%m/%d %H:%M"));
    EXPECT_EQ(lines[1], std::string(64, '='));
    EXPECT_EQ(std::string(loop.test->report_name), "SelfTest_" + local_stamp("%Y-%m-%d_%H-%M") + ".txt");
    // The headings, in order.
    std::vector<std::string> headings;
    for (const std::string& l : lines)
        if (l.rfind("Step ", 0) == 0) headings.push_back(l);
    const std::vector<std::string> expected = {
        "Step 2: Sweep -18 dB",
        "Step 3: Sweep -12 dB",
        "Step 4: Sweep -6 dB",
        "Step 5: Sweep 0 dB",
        "Step 6: Left sweep",
        "Step 7: Right sweep",
        "Step 8: Square wave sweep -18 dB",
        "Step 9: Square wave sweep 0 dB",
        "Step 10: Sine wave - FFT noise measurement ca. 5000 Hz",
        "Step 11: Sine wave - FFT noise measurement ca. 5000 Hz",
        "Step 12: EXPORTRESULTS",
    };
    EXPECT_EQ(headings, expected);
    EXPECT_EQ(lines.back(), "Self-test finished.");
    // Column headers as wide as their values.
    if (channels == 1) {
        EXPECT_EQ(header_of(lines, 2), "TT   Freq 1    Peak 1     REL 1  HarmDis 1 FrqFFTLv 1");
        EXPECT_EQ(header_of(lines, 10), "TT   Freq 1  HARMDIS 1    Peak 1     Rel 1");
    } else {
        EXPECT_EQ(header_of(lines, 2),
                  "TT   Freq 1   Freq 2    Peak 1    Peak 2     REL 1     REL 2  HarmDis 1  HarmDis 2 FrqFFTLv 1 FrqFFTLv 2");
    }
    // Sweep -18 dB: the peak is half the 4,096 sent, the step tone (sent at the same level) is
    // the 100 % of REL; at 0 dB the sweep is eight times the tone.
    for (int k : {2, 5}) {
        const auto rows = step_lines(lines, k);
        ASSERT_GT(rows.size(), 100u) << k;
        const double rel = k == 2 ? 100.0 : 800.0;
        int checked = 0;
        for (const auto& r : rows) {
            ASSERT_EQ(r.size(), size_t(1 + 5 * channels));
            const double f = r[1];
            if (f < 100.0 || f > 5000.0) continue;
            for (int c = 0; c < channels; ++c) {
                EXPECT_NEAR(100.0 * r[size_t(1 + channels + c)] / (4096.0 * rel / 100.0), 50.0, 1.0) << "peak, step " << k;
                EXPECT_NEAR(r[size_t(1 + 2 * channels + c)], rel, rel / 100.0) << "REL, step " << k << " at " << f;
            }
            ++checked;
        }
        EXPECT_GT(checked, 20) << k;
    }
    // The bin-locked tone: bin 426 of 4,096 (4,992.2 Hz), nearly no residual. Its three-bin
    // magnitudes at 425 and 426 hold the same leakage, so the transform's rounding picks either
    // (4,980.5 Hz here): one bin, plus the report's rounding to 0.1 Hz.
    const auto tone = step_lines(lines, 10);
    ASSERT_GT(tone.size(), 100u);
    int clean = 0;
    for (const auto& r : tone) {
        EXPECT_NEAR(r[1], 426 * 48000.0 / 4096.0, 48000.0 / 4096.0 + 0.1);
        if (r[size_t(1 + channels)] < 0.001) ++clean;
    }
    EXPECT_GT(clean, int(tone.size()) - 4) << "only the blocks at the tone's edges see a residual";
    std::lock_guard<std::mutex> g(FileCalls::lock);
    EXPECT_GT(FileCalls::calls, 0);
    EXPECT_EQ(FileCalls::threads.count(pthread_self()), 0u) << "a file call on the audio thread";
}

INSTANTIATE_TEST_SUITE_P(Channels, SelfTestLoop, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("Mono") : std::string("Stereo");
                         });

// The step tone after a recognised marker names the step: 1,500 x k Hz within +-150 Hz. A tone
// that names no step of the sequence (19,350 Hz and above) is ignored.
ORLAVEX_LABELS("threads");
TEST(SelfTestStepTone, DecodedIntoSteps) {
    struct Case {
        double frequency;
        int step;  // 0: none
    };
    const Case cases[] = {{1600.0, 1}, {1700.0, 0}, {4400.0, 3}, {19500.0, 0}, {20000.0, 0}, {21000.0, 0}};
    FftTable fft;
    Framing framing;
    SelfTestSettings settings;
    for (const Case& k : cases) {
        std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
        test->clock = &fixed_clock;
        std::vector<float> planes(SelfTest::kPlaneFloats, 0.0f);
        double t = 0.0;
        const auto feed = [&](int blocks, auto signal) {
            for (int b = 0; b < blocks; ++b) {
                std::memmove(planes.data(), planes.data() + kHop, size_t(kN - kHop) * sizeof(float));
                for (int i = 0; i < kHop; ++i, t += 1.0 / kRate) planes[size_t(kN - kHop + i)] = float(signal(t));
                test->Process(nullptr, &framing.ring, nullptr, nullptr, 1, planes.data());
            }
        };
        feed(12, [](double s) {
            double v = 0.0;
            for (double f : {1234.0, 2098.0, 3333.0, 4208.0, 5319.0}) v += std::sin(2.0 * kPi * f * s);
            return 4096.0 * v;
        });
        feed(14, [&](double s) { return 4096.0 * std::sin(2.0 * kPi * k.frequency * s); });
        feed(8, [](double) { return 0.0; });
        EXPECT_EQ(test->measuring, k.step == 3) << k.frequency;  // step 1 measures no time
        EXPECT_EQ(test->last_code, k.step) << k.frequency;
        EXPECT_EQ(test->report_name[0] != '\0', k.step == 1) << k.frequency;
    }
}

// Glitch mode: the one 1,875 Hz tone through the path; a block dropped on the path is logged at
// once with its time stamp, a clean path logs nothing.
ORLAVEX_LABELS("threads");
TEST(SelfTestGlitch, DropOutLoggedWithItsTime) {
    Loop loop(2);
    loop.settings.test_type = 1;
    for (int b = 0; b < 40; ++b) loop.Block();
    EXPECT_FALSE(loop.test->header_written) << "nothing on a clean path";
    loop.Block(true);
    const std::string text = loop.WaitForReport(":");
    const std::vector<std::string> lines = lines_of(loop.WaitForReport(local_stamp("%Y/%m/%d %H:%M:%S").c_str()));
    ASSERT_GE(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "Varnok Orlavex 10.11 Automatic Self Test " + local_stamp("%Y/%m/%d %H:%M"));
    EXPECT_EQ(lines[3], "TT   Freq 1   Freq 2  HARMDIS 1  HARMDIS 2    Peak 1    Peak 2");
    EXPECT_EQ(lines[4], std::string(79, '-'));
    EXPECT_EQ(lines[5].rfind(local_stamp("%Y/%m/%d %H:%M:%S"), 0), 0u) << lines[5];
    for (int b = 0; b < 10; ++b) loop.Block();
}

// A block whose ratio equals the threshold is not logged; just above it, it is.
ORLAVEX_LABELS("threads");
TEST(SelfTestGlitch, RatioEqualToTheThresholdIsNotLogged) {
    FftTable fft;
    Framing framing;
    std::vector<float> planes(SelfTest::kPlaneFloats, 0.0f);
    for (int i = 0; i < kN; ++i)
        planes[size_t(i)] = i >= 1000 && i < 1100 ? 0.0f : float(4096.0 * std::sin(2.0 * kPi * 1875.0 * i / kRate));
    const auto run = [&](float threshold, float* ratio) {
        SelfTestSettings settings;
        settings.test_type = 1;
        settings.glitch_threshold = threshold;
        std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
        test->clock = &fixed_clock;
        test->Process(nullptr, &framing.ring, nullptr, nullptr, 1, planes.data());
        if (ratio) *ratio = 100.0f * test->residual[0] / std::fmax(test->max_magnitude[0], 0.000001f);
        return test->header_written;
    };
    float ratio = 0.0f;
    EXPECT_FALSE(run(1e30f, &ratio));
    ASSERT_GT(ratio, 0.01f);
    EXPECT_FALSE(run(ratio, nullptr));
    EXPECT_TRUE(run(std::nextafter(ratio, 0.0f), nullptr));
}

// ---- the report folder -------------------------------------------------------------------------

TEST(SelfTestReportPath, JoinedWithSlashInsideTheInstanceFolder) {
    struct Case {
        const char* directory;
        const char* path;  // null: refused
    };
    const Case cases[] = {
        {"", "/srv/inst/R.txt"},
        {"reports", "/srv/inst/reports/R.txt"},
        {"reports/", "/srv/inst/reports/R.txt"},
        {"./a//b", "/srv/inst/a/b/R.txt"},
        {"/srv/inst/reports", "/srv/inst/reports/R.txt"},
        {"/srv/inst", "/srv/inst/R.txt"},
        {"..", nullptr},
        {"reports/../../etc", nullptr},
        {"/srv/inst/../inst", nullptr},
        {"/srv/other", nullptr},
        {"/srv/instance2", nullptr},
        {"/", nullptr},
    };
    for (const Case& k : cases) {
        std::string path;
        const bool ok = self_test_report_path("/srv/inst", k.directory, "R.txt", &path);
        EXPECT_EQ(ok, k.path != nullptr) << k.directory;
        if (k.path) {
            EXPECT_EQ(path, k.path) << k.directory;
        }
    }
    std::string path;
    EXPECT_FALSE(self_test_report_path("", "reports", "R.txt", &path)) << "no instance folder, no report";
    // A link inside the folder that leads out of it is refused.
    testsupport::TempDir root, outside;
    ASSERT_EQ(symlink(outside.path().c_str(), root.file("away").c_str()), 0);
    ASSERT_EQ(mkdir(root.file("here").c_str(), 0700), 0);
    EXPECT_FALSE(self_test_report_path(root.path().c_str(), "away", "R.txt", &path));
    EXPECT_TRUE(self_test_report_path(root.path().c_str(), "here", "R.txt", &path));
    EXPECT_EQ(path, root.file("here/R.txt"));
}

// A report whose folder cannot be opened: one message, and the text kept for a later write
// stays bounded.
ORLAVEX_LABELS("threads");
TEST(SelfTestReportWriter, UnopenableFolderOneMessageBoundedText) {
    testsupport::TempDir dir;
    SelfTestSettings settings;
    settings.SetRoot(dir.path().c_str());
    settings.SetDirectory("missing");
    SelfTestReportWriter writer(&settings);
    writer.Start(0);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer.StartReport("SelfTest_x.txt"));
    const std::string line(1000, 'x');
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(writer.Text(line.data(), int(line.size())));
        ASSERT_TRUE(writer.Flush());
        writer.RequestFlush();
        ASSERT_TRUE(testsupport::wait_until([&] { return writer.Idle(); }));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    size_t count = 0;
    for (size_t at = err.find("cannot be opened"); at != std::string::npos; at = err.find("cannot be opened", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
    EXPECT_LE(writer.KeptBytes(), int64_t(SelfTestReportWriter::kKeptLimit));
    EXPECT_GT(writer.DroppedBytes(), 0);
    EXPECT_EQ(writer.ReportPath(), dir.file("missing/SelfTest_x.txt"));
    // Once the folder exists, the kept text goes out with the next write.
    ASSERT_EQ(mkdir(dir.file("missing").c_str(), 0700), 0);
    ASSERT_TRUE(writer.Flush());
    ASSERT_TRUE(testsupport::wait_until([&] { return writer.Idle(); }));
    EXPECT_EQ(testsupport::read_file(dir.file("missing/SelfTest_x.txt")).size(), SelfTestReportWriter::kKeptLimit);
    writer.Stop();
}

// ---- the sending side on its own -----------------------------------------------------------------

// An idle stream's first block keeps the processed audio and the signal begins with the next; a
// mono output gets the full "Left sweep" and silence in "Right sweep"; more than two channels are
// refused.
ORLAVEX_LABELS("threads");
TEST(SelfTestGenerate, IdleStartMonoSweepsAndChannelLimit) {
    SelfTestSettings settings;
    std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
    test->Reset();  // every stream idle
    EXPECT_FALSE(test->GenerateBlock(0, 256, 4096, 12, kRate, 2));
    EXPECT_EQ(test->step[0], 1);
    EXPECT_EQ(test->action[0], 0);
    EXPECT_TRUE(test->GenerateBlock(0, 256, 4096, 12, kRate, 2));
    EXPECT_FALSE(test->GenerateBlock(1, 256, 4096, 12, kRate, 3));
    EXPECT_EQ(test->refused.load(), 1);
    // Into "Left sweep" (step 6, action 3) and "Right sweep" (step 7, action 3).
    for (int k : {6, 7}) {
        test->step[2] = k;
        test->action[2] = 3;
        test->elapsed[2] = 10.0f;  // the sweep's middle
        std::fill(test->test_block, test->test_block + 2 * SelfTest::kPlaneFloats, 1.0f);
        ASSERT_TRUE(test->GenerateBlock(2, 1024, 4096, 12, kRate, 1));
        float peak = 0.0f;
        for (int i = 0; i < 1024; ++i) peak = std::max(peak, std::fabs(test->test_block[i]));
        if (k == 6) {
            EXPECT_GT(peak, 32000.0f);
        } else {
            EXPECT_EQ(peak, 0.0f);
        }
        EXPECT_EQ(test->test_block[SelfTest::kPlaneFloats], 1.0f) << "a mono output fills channel 0 only";
    }
}

// The sweep follows its curve: f(t) = exp(ln 60,000 x (0.9975 t / T + 0.0025)^0.4), the phase
// advanced before every sample, at full scale for "Sweep 0 dB" (within 0.25 of 32,768: -100 dB).
ORLAVEX_LABELS("threads");
TEST(SelfTestGenerate, SweepFollowsItsCurve) {
    SelfTestSettings settings;
    std::unique_ptr<SelfTest> test{new SelfTest(&settings)};
    for (float start : {0.0f, 7.5f}) {
        test->step[1] = 5;
        test->action[1] = 3;
        test->elapsed[1] = start;
        test->phase[1] = 0.0;
        ASSERT_TRUE(test->GenerateBlock(1, 6000, 4096, 12, kRate, 2));
        double phase = 0.0, t = start;
        for (int i = 0; i < 6000; ++i) {
            phase += std::exp(11.002099841204238 * std::pow(0.9975000023841858 / 20.0 * t + 0.0024999999441206455, 0.4)) /
                     48000.0;
            phase -= std::floor(phase);
            t += 1.0 / 48000.0;
            const double want = 32768.0 * std::sin(2.0 * kPi * phase);
            ASSERT_NEAR(test->test_block[i], want, 0.25) << start << " " << i;
            ASSERT_NEAR(test->test_block[SelfTest::kPlaneFloats + i], want, 0.25) << start << " " << i;
        }
    }
}

}  // namespace
