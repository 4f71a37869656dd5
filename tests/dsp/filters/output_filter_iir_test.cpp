// The recursive high-pass: its coefficient tables against their design script, the choice of a
// set, and the frame step against one continuous run of scipy.signal.sosfilt.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/filters/output_filter_iir.h"
#include "dsp/kernels/chain_windows.h"
#include "support/test_support.h"

namespace {

// Distance in floats between the two channels in one buffer: channel c starts at c * kStride,
// however short the frame is.
constexpr int kStride = OutputFilterIIR::kChannelStride;
const int kOrders[4] = {2, 4, 6, 8};

// ORLAVEX_SOURCE_DIR wins when it is set. Otherwise the root is cut from this file's own path at
// the last "/tests/", so a parent directory that is also called tests does not shorten it too
// early.
std::string source_root() {
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    return src ? src : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
}

// Returns what the command writes to standard output. The exit status is dropped and a failed
// start gives an empty string, so callers notice a failure by counting the rows or values they
// parse.
std::string run(const std::string& cmd) {
    std::string text;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return text;
    char buf[4096];
    while (size_t got = fread(buf, 1, sizeof buf, p)) text.append(buf, got);
    pclose(p);
    return text;
}

// The inverse of TableIndex, with a step that widens as the frequency rises: indices 0 to 18 give
// 5 to 95 by 5, 19 to 28 give 100 to 190 by 10, 29 to 38 give 200 to 380 by 20, and from 39 on 400
// by 40, so index 44 gives 600.
int tabulated(int index) {
    if (index < 19) return 5 * (index + 1);
    if (index < 29) return 100 + 10 * (index - 19);
    if (index < 39) return 200 + 20 * (index - 29);
    return 400 + 40 * (index - 39);
}

// The design script's sets, by order and tabulated frequency.
TEST(OutputFilterIIRTable, MatchesItsDesignAndKeepsTheGivenRows) {
    const std::string text = run("/usr/bin/python3 " + source_root() + "/scripts/iir_highpass_design.py");
    std::istringstream lines(text);
    int rows = 0;
    int order, t;
    while (lines >> order >> t) {
        // A row holds the gain and then an a2, a1 pair for each second-order section, which makes
        // 1 + order values: order 4 has two sections and five values.
        std::vector<double> v(size_t(1 + order));
        for (double& x : v) lines >> x;
        // Stops before the order is used as an index: order / 2 - 1 stays within the four tables
        // only for these values.
        ASSERT_TRUE(order == 2 || order == 4 || order == 6 || order == 8) << order;
        const int index = OutputFilterIIR::TableIndex(t);
        // A frequency that is not tabulated would land on some other row, so the index has to lead
        // back to the same t before the row is compared.
        ASSERT_EQ(tabulated(index), t);
        const double* row = OutputFilterIIR::kSets[order / 2 - 1][index];
        for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(row[k], v[k], 1e-4) << order << " " << t << " " << k;
        ++rows;
    }
    // Four orders times 45 frequencies. The count also catches a script that failed or stopped
    // early, since the loop above simply ends when no more numbers can be read.
    EXPECT_EQ(rows, 180) << text.substr(0, 400);
    // The five defining rows, exactly as given.
    struct Given {
        int order, t;
        std::vector<double> values;
    };
    const Given given[] = {
        {2, 5, {0.999691514947719, 0.9993831419609577, -1.999382917829919}},
        {2, 400, {0.9791668949511237, 0.958843115860555, -1.957824463943939}},
        {4, 400, {0.9306109595038949, 0.9769601848143682, -1.974399529423573, 0.8867401214059354, -1.881526103106595}},
        {6, 400,
         {0.8797485029616717, 0.9881538424201106, -1.985121540624766, 0.9485803837454484, -1.943762736721716,
          0.8262816366102316, -1.814366662601669}},
        {8, 400,
         {0.8306096248579136, 0.9930049736396167, -1.989795177102862, 0.9735994350484913, -1.969345428773065,
          0.92606032405707, -1.918099554812183, 0.771574407104419, -1.750724952649673}},
    };
    for (const Given& g : given) {
        const double* row = OutputFilterIIR::kSets[g.order / 2 - 1][OutputFilterIIR::TableIndex(g.t)];
        for (size_t k = 0; k < g.values.size(); ++k) EXPECT_EQ(row[k], g.values[k]) << g.order << " " << g.t;
    }
}

// Every set: gain 1 at Nyquist, poles inside the unit circle, a stop band that falls towards DC.
TEST(OutputFilterIIRTable, EverySetIsStableWithUnityAtNyquist) {
    for (int o : kOrders) {
        for (int index = 0; index < OutputFilterIIR::kFrequencies; ++index) {
            const double* row = OutputFilterIIR::kSets[o / 2 - 1][index];
            // Magnitude of the whole cascade at f Hz for a 44100 Hz rate. Here z stands for the
            // one-sample delay, so each section is (1 - z)^2 over 1 + a1 z + a2 z^2. At Nyquist z
            // is -1 and a section gives 4 / (1 - a1 + a2): for order 2 at 400 that is 4 / 3.916668
            // = 1.021276, which the gain 0.979167 brings back to 1.
            const auto response = [&](double f) {
                const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / 44100.0);
                std::complex<double> h = row[0];
                for (int s = 0; s < o / 2; ++s) {
                    const double a2 = row[1 + 2 * s], a1 = row[2 + 2 * s];
                    h *= (1.0 - z) * (1.0 - z) / (1.0 + a1 * z + a2 * z * z);
                }
                return std::abs(h);
            };
            EXPECT_NEAR(response(22050.0), 1.0, 1e-12) << o << " " << index;
            for (int s = 0; s < o / 2; ++s) {
                const double a2 = row[1 + 2 * s], a1 = row[2 + 2 * s];
                // The root is taken in complex numbers because a negative discriminant, meaning a
                // conjugate pole pair, would give NaN in real ones.
                const std::complex<double> d = std::sqrt(std::complex<double>(a1 * a1 - 4 * a2));
                EXPECT_LT(std::abs((-a1 + d) / 2.0), 1.0) << o << " " << index << " " << s;
                EXPECT_LT(std::abs((-a1 - d) / 2.0), 1.0) << o << " " << index << " " << s;
            }
            // Rows have room for four sections whatever the order; a2 of the sections beyond the
            // order must be zero.
            for (int s = o / 2; s < 4; ++s) EXPECT_EQ(row[1 + 2 * s], 0.0);
            const double t = tabulated(index);
            EXPECT_LT(response(t / 4), 0.5) << o << " " << t;
            EXPECT_NEAR(response(8 * t), 1.0, 0.2) << o << " " << t;
        }
    }
}

TEST(OutputFilterIIRTable, FrequenciesRoundToTabulatedOnes) {
    struct Case {
        float frequency, rate;
        int t;
    };
    // The expected values follow the step of each range: 104 goes to 100 (step 10), 229 to 220
    // (step 20) and 455 to 440 (step 40), while 580, halfway between 560 and 600, goes up. Above
    // the table the result stays at 600; negative and NaN inputs give 5.
    const Case cases[] = {
        {30.0f, 48000.0f, 30},    // m = 27.5625
        {99.0f, 44100.0f, 100},   // below 100: trunc(19.8 + 0.5) x 5
        {0.0f, 48000.0f, 5},      // m = 0
        {2.0f, 44100.0f, 5},      // never below 5
        {104.0f, 44100.0f, 100},  {196.0f, 44100.0f, 200}, {229.0f, 44100.0f, 220},
        {395.0f, 44100.0f, 400},  {455.0f, 44100.0f, 440}, {580.0f, 44100.0f, 600},
        {5000.0f, 44100.0f, 600}, {-20.0f, 44100.0f, 5},  {NAN, 44100.0f, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputFilterIIR::TabulatedFrequency(44100.0f * c.frequency / c.rate), c.t) << c.frequency;
    for (int i = 0; i < OutputFilterIIR::kFrequencies; ++i) EXPECT_EQ(OutputFilterIIR::TableIndex(tabulated(i)), i);
}

// The chain's framing: window sets of the real chain context.
struct IirFixture : ::testing::Test {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(4096);
    ChainContext context;
    // The filter is given the address of this setting, so a test changes the order by assigning
    // here between calls. It is declared before the filter so that it is initialised first and
    // outlives it.
    int32_t order = 8;
    std::unique_ptr<OutputFilterIIR> filter{new OutputFilterIIR(&order)};
    std::vector<float> channels = std::vector<float>(2 * kStride, 0.0f);
    uint8_t toggle = 0;

    void SetUp() override { context.scratchPool = pool.get(); }
    void TearDown() override { free_chain_windows(windows); }
    // SetFrame comes last, once the sizes, the rate and the windows are in place. The tail equals
    // the overlap, and the transform order is the base-2 logarithm of the frame: 2048 gives 11.
    void Geometry(int frame, int overlap, float rate = 48000.0f) {
        context.frameSize = frame;
        context.overlap = overlap;
        context.tail = overlap;
        context.fftOrder = int(std::lround(std::log2(frame)));
        context.sampleRate = rate;
        context.chainWindows = windows;
        context.SetFrame(false);
    }
    int Hop() const { return context.frameSize - context.overlap; }
};

// scipy.signal.sosfilt of the filter's set over x, one continuous run from rest.
std::vector<double> sosfilt(const double* row, int order, const std::vector<float>& x) {
    testsupport::TempDir dir;
    const std::string path = dir.file("x.txt");
    {
        std::ofstream f(path);
        // Nine significant digits are enough to bring a float back exactly; the coefficients below
        // take 17 for the same reason as doubles.
        f.precision(9);
        for (float v : x) f << v << "\n";
    }
    std::ostringstream sos;
    sos.precision(17);
    sos << "[";
    for (int s = 0; s < order / 2; ++s) {
        // The gain belongs to the cascade as a whole, so it goes into the first section only; in
        // every section it would be applied order / 2 times.
        const double g = s == 0 ? row[0] : 1.0;
        // scipy wants b0, b1, b2, a0, a1, a2, while the table stores a2 before a1, hence the
        // swapped indices.
        sos << "[" << g << "," << -2 * g << "," << g << ",1," << row[2 + 2 * s] << "," << row[1 + 2 * s] << "],";
    }
    sos << "]";
    const std::string py = "import numpy as np, scipy.signal as s\n"
                           "x = np.loadtxt('" + path + "', dtype=np.float64)\n"
                           "y = s.sosfilt(np.array(" + sos.str() + "), x)\n"
                           "print('\\n'.join('%.10g' % v for v in y))\n";
    // The script travels inside double quotes on the shell's command line, so its own strings must
    // keep to single quotes.
    const std::string text = run("/usr/bin/python3 -c \"" + py + "\"");
    std::vector<double> y;
    std::istringstream in(text);
    double v;
    while (in >> v) y.push_back(v);
    return y;
}

// A 997 Hz tone that the high-pass should leave alone plus a 9 Hz tone below every cutoff used
// here. The 9 Hz part carries 0.08 of the 0.205 mean power, so removing it leaves about 61 %.
std::vector<float> test_signal(int n, float rate) {
    std::vector<float> x(size_t(n), 0.0f);
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = float(0.5 * std::sin(2 * M_PI * 997.0 * i / rate) + 0.4 * std::sin(2 * M_PI * 9.0 * i / rate + 0.3));
    return x;
}

// A signal cut into the chain's overlapped windowed frames (50 % and 75 % overlap) comes out of
// each frame as the window times one continuous sosfilt run: at every sample of the frame with
// half overlap, at the samples each frame completes (its first hop) with wider overlap. With half
// overlap the frames' overlap-add is the continuous run itself.
TEST_F(IirFixture, OverlappedFramesEqualOneContinuousRun) {
    struct Case {
        int frame, overlap, order;
        float frequency;
    };
    const Case cases[] = {{2048, 1024, 8, 30.0f}, {2048, 1536, 8, 30.0f}, {1024, 512, 4, 120.0f}, {4096, 3072, 6, 60.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << "/" << c.overlap);
        Geometry(c.frame, c.overlap);
        order = c.order;
        // The cases share one filter, so the history of the previous framing and order has to go
        // before the next run from rest.
        filter->Reset();
        filter->frequency = c.frequency;
        // With this lead, frame 0 covers only zeros before the signal, and the first real samples
        // get as many overlapping frames as later ones.
        const int F = c.frame, H = Hop(), lead = F;  // frames start `lead` samples before the signal
        const int frames = 24;
        const int n = frames * H;
        const std::vector<float> x = test_signal(n, 48000.0f);
        const float* A = windows->window_clamped;
        const float* B = windows->analysis;
        std::vector<double> added(size_t(n + F), 0.0);
        std::vector<double> got;
        std::vector<int> at;
        std::vector<float> frame_out;
        for (int j = 0; j * H < n + lead - F; ++j) {
            const int start = j * H - lead;
            for (int i = 0; i < F; ++i) {
                const int s = start + i;
                channels[size_t(i)] = (s >= 0 && s < n ? x[size_t(s)] : 0.0f) * windows->window[i];
            }
            filter->Process(&context, channels.data(), 1, &toggle);
            for (int i = 0; i < F; ++i) {
                const int s = start + i;
                if (s < 0 || s >= n) continue;
                added[size_t(s)] += double(channels[size_t(i)]) * B[i];
                // With wider overlap only the first hop of a frame is final, so the rest of the
                // frame is left out of the comparison.
                if (2 * c.overlap <= F || i < H) {
                    got.push_back(channels[size_t(i)]);
                    // Packs the stream position and the place in the frame into one int. This
                    // works because i stays below 4096, and the largest s, under 24576, times 8192
                    // still fits in 32 bits.
                    at.push_back(s * 8192 + i);
                }
            }
        }
        // The reference uses the row that the scaled cutoff selects: 30 Hz at 48000 becomes
        // 27.5625 and takes row 30, 120 Hz becomes 110.25 and takes row 110.
        const double* row = OutputFilterIIR::kSets[c.order / 2 - 1]
                                                  [OutputFilterIIR::TableIndex(OutputFilterIIR::TabulatedFrequency(
                                                      44100.0f * c.frequency / 48000.0f))];
        EXPECT_EQ(filter->gain, row[0]);
        const std::vector<double> y = sosfilt(row, c.order, x);
        ASSERT_EQ(int(y.size()), n);
        double worst = 0.0;
        for (size_t k = 0; k < got.size(); ++k) {
            const int s = at[k] / 8192, i = at[k] % 8192;
            // A frame is expected to be the clamped window times the continuous run, plus the same
            // 1e-10 offset that silence comes out with.
            worst = std::max(worst, std::fabs(got[k] - (A[i] * y[size_t(s)] + 1e-10)));
        }
        EXPECT_LT(worst, 1e-5);
        if (2 * c.overlap <= F) {
            double worstAdded = 0.0;
            // The last frame ends one hop before n, so only samples before n - F have received
            // both of their frames.
            for (int s = 0; s < n - F; ++s) worstAdded = std::max(worstAdded, std::fabs(added[size_t(s)] - y[size_t(s)]));
            EXPECT_LT(worstAdded, 1e-5);
        }
        // The run did filter: the 9 Hz part is cut.
        double energyIn = 0.0, energyOut = 0.0;
        // Only the second half is measured, which keeps the start-up transient out of the
        // energies.
        for (int s = n / 2; s < n; ++s) {
            energyIn += double(x[size_t(s)]) * x[size_t(s)];
            energyOut += y[size_t(s)] * y[size_t(s)];
        }
        EXPECT_LT(energyOut, 0.8 * energyIn);
    }
}

TEST_F(IirFixture, SilenceStaysAtTheDenormalGuardAndBadStatesClear) {
    Geometry(2048, 1024);
    filter->frequency = 30.0f;
    filter->Process(&context, channels.data(), 2, &toggle);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i) ASSERT_EQ(channels[size_t(c * kStride + i)], 1e-10f) << i;
    // A non-finite sample poisons one frame at most: the state is cleared at the hop point.
    std::fill(channels.begin(), channels.end(), 0.0f);
    channels[10] = NAN;
    filter->Process(&context, channels.data(), 1, &toggle);
    std::fill(channels.begin(), channels.end(), 0.0f);
    // Empties the input saved from the NaN frame, so that the exact comparison below depends on
    // the recursive state having been cleared.
    for (float& p : filter->overlap_buffer[0]) p = 0.0f;
    filter->Process(&context, channels.data(), 1, &toggle);
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(channels[size_t(i)], 1e-10f) << i;
}

TEST_F(IirFixture, ChannelOrderToggleOrderChangeAndRefusedCalls) {
    Geometry(1024, 512);
    filter->frequency = 100.0f;
    for (int i = 0; i < 1024; ++i) channels[size_t(i)] = channels[size_t(kStride + i)] = float(i % 7) - 3.0f;
    filter->Process(&context, channels.data(), 2, &toggle);
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(filter->state_length, 8);
    // Both channels had the same input and their own state: the same output.
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(channels[size_t(i)], channels[size_t(kStride + i)]) << i;
    // Changed without a Reset, so the filter has to pick the new order up from the setting on its
    // next call.
    order = 2;
    filter->Process(&context, channels.data(), 2, &toggle);
    EXPECT_EQ(toggle, 0);
    EXPECT_EQ(filter->state_length, 2);
    // The state takes two values per section, so index 2 is the first one of the second section,
    // which order 2 no longer runs.
    EXPECT_NE(filter->state[0][2], 0.0) << "the state of the unused sections is kept";
    order = 5;  // not an order of the tables: the nearest one below
    filter->Process(&context, channels.data(), 1, &toggle);
    EXPECT_EQ(filter->state_length, 4);

    // One snapshot serves all three refused calls: too many channels, a zero sample rate and
    // missing windows must each leave the samples untouched.
    std::vector<float> before = channels;
    filter->Process(&context, channels.data(), 3, &toggle);  // more than two channels
    EXPECT_EQ(channels, before);
    context.sampleRate = 0.0f;
    filter->Process(&context, channels.data(), 1, &toggle);
    EXPECT_EQ(channels, before);
    context.sampleRate = 48000.0f;
    context.chainWindows = nullptr;
    filter->Process(&context, channels.data(), 1, &toggle);
    EXPECT_EQ(channels, before);
    // No order setting: order 6.
    OutputFilterIIR plain(nullptr);
    // The windows go back before this call, since without them it would be refused like the one
    // above and the order would not show.
    context.chainWindows = windows;
    plain.Process(&context, channels.data(), 1, &toggle);
    EXPECT_EQ(plain.state_length, 6);
    EXPECT_EQ(plain.latency, 0);
}

}  // namespace
