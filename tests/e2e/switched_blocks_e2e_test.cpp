// Blocks that a settings file switches on, heard from outside: the JACK edition on a private
// jackd with the dummy driver, under a name of its own, plays a programme through the Normal
// output once with a settings file that switches the block on and once with the same file with
// it off. Each row of the table says how the block must change what comes out:
//  - the highs enhancer ("Dezedere Rediv", generating above 6 kHz) raises the 6 to 15 kHz share
//    of noise band-limited at 4 kHz by 6 dB or more;
//  - the spectral hole filler of the dadiruzadud makes the 1 kHz wide notch of band-limited
//    noise at least 6 dB shallower;
//  - Vidodevez Eded's harmonic cleanup lowers the 2nd to 18th harmonics that the block adds to a
//    50 Hz tone by 6 dB or more;
//  - the smart de-esser (the FM transmitter pre-emphasised, the de-esser limit set), which works
//    from the programme with its pre-emphasis taken off, lowers 6 to 10 kHz sibilance bursts
//    over loud mids, against the same file with the de-esser limit off. Its gain law (the ratio,
//    sample by sample, of the two limited versions) scales the pre-emphasis part only where the
//    pre-emphasised version is held down more than the emphasis raised it, so the bursts come out
//    only a little lower (0.4 dB on this programme): the bound asks for 0.1 dB, where an emphasis
//    step that changes nothing leaves the bursts exactly as they were. The output is the same
//    function of the programme from run to run (two runs agree to 0.01 dB);
//  - the bass exciter, on three processing workers, adds the octave of a 50 Hz tone;
//  - the normal output's signal selection: "FM_Preemp" plays the FM transmitter's pre-emphasised
//    signal where "Normal" plays it de-emphasised, and "Unprocessed input" plays the input
//    without the processing (here the highs enhancer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "jack_edition_run.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "support/spectrum_noise.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("e2e jack");

namespace {

constexpr int kRate = 48000;
constexpr double kPi = 3.14159265358979323846;

struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

// Energy of x[from, to) between lo and hi Hz: Hann-windowed transforms of 2^order points every
// half transform, summed.
double band_energy(const std::vector<float>& x, size_t from, size_t to, double lo, double hi, int order = 12) {
    const int n = 1 << order;
    std::vector<float> f(size_t(n) + 2);
    double e = 0.0;
    for (size_t s = from; s + size_t(n) <= to; s += size_t(n) / 2) {
        for (int i = 0; i < n; ++i) f[size_t(i)] = x[s + size_t(i)] * float(0.5 - 0.5 * std::cos(2.0 * kPi * i / n));
        fft_forward_inplace(fft_plan_of_order(order), f.data(), nullptr);
        for (int k = std::max(1, int(lo * n / kRate)); k <= int(hi * n / kRate) && k <= n / 2; ++k)
            e += double(f[2 * size_t(k)]) * f[2 * size_t(k)] + double(f[2 * size_t(k) + 1]) * f[2 * size_t(k) + 1];
    }
    return e;
}

double db(double ratio) { return 10.0 * std::log10(ratio + 1e-30); }

// Noise of n samples at rms (full scale 1) between lo and hi Hz, with a notch from notchLo to
// notchHi when given.
std::vector<float> spectrum_noise(int n, double lo, double hi, double rms, uint32_t seed, double notchLo = 0.0,
                                  double notchHi = 0.0) {
    return testsupport::spectrum_noise(n, kRate, lo, hi, rms, seed, notchLo, notchHi);
}

// Amplitude of the frequency f over x[from, to) (a whole number of its periods).
double tone_level(const std::vector<float>& x, double f, size_t from, size_t to) {
    const double w = 2.0 * kPi * f / kRate;
    double re = 0.0, im = 0.0;
    for (size_t t = from; t < to; ++t) {
        re += double(x[t]) * std::cos(w * double(t - from));
        im -= double(x[t]) * std::sin(w * double(t - from));
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

// One row: the programme, the block's switch in the file and the figure the block moves (dB),
// measured on the Normal output from `from` seconds to the end; the figure with the block on
// must be below the one with it off by at least `drop` dB.
struct Row {
    const char* name;
    double seconds, from;
    std::function<std::vector<float>(int)> programme;
    std::string on, off;
    std::function<double(const std::vector<float>&, size_t, size_t)> figure;
    double drop;
};

// The 6 to 15 kHz share of the energy, negated (the enhancer raises it).
double highs_share(const std::vector<float>& y, size_t from, size_t to) {
    return -db(band_energy(y, from, to, 6000.0, 15000.0) / band_energy(y, from, to, 0.0, 24000.0));
}

// The 6 to 15 kHz share of the energy itself (what is left of the enhancer's highs).
double highs_kept(const std::vector<float>& y, size_t from, size_t to) { return -highs_share(y, from, to); }

// The highs against the lows: the power density of 100 Hz to 1 kHz over that of 8 to 15 kHz (a
// pre-emphasis lowers it).
double tilt(const std::vector<float>& y, size_t from, size_t to) {
    return db(band_energy(y, from, to, 100.0, 1000.0) / 900.0 / (band_energy(y, from, to, 8000.0, 15000.0) / 7000.0));
}

// The notch's depth: the power density of its middle (3.3 to 3.7 kHz) under that of 2 to 2.7
// kHz.
double notch_depth(const std::vector<float>& y, size_t from, size_t to) {
    return db(band_energy(y, from, to, 2000.0, 2700.0) / 700.0 / (band_energy(y, from, to, 3300.0, 3700.0) / 400.0));
}

// The 2nd to 18th harmonics of 50 Hz, their summed power over that of the fundamental.
double harmonics(const std::vector<float>& y, size_t from, size_t to) {
    to = from + (to - from) / 960 * 960;  // whole periods of every harmonic
    double h = 0.0;
    for (int k = 2; k <= 18; ++k) h += std::pow(tone_level(y, 50.0 * k, from, to), 2.0);
    return db(h / std::pow(tone_level(y, 50.0, from, to), 2.0));
}

// The octave of 50 Hz against the fundamental, negated (the bass exciter adds it).
double octave(const std::vector<float>& y, size_t from, size_t to) {
    to = from + (to - from) / 960 * 960;  // whole periods of both
    return -db(std::pow(tone_level(y, 100.0, from, to), 2.0) / std::pow(tone_level(y, 50.0, from, to), 2.0));
}

// The sibilance bursts' 6 to 10 kHz energy: 10 ms transforms folded over the 0.5 s cycle of the
// bursts, the 8 loudest of its 50 positions (the 100 ms burst whatever the program's latency).
double bursts(const std::vector<float>& y, size_t from, size_t to) {
    constexpr int kHop = 480, kPositions = kRate / 2 / kHop;
    std::vector<double> fold(kPositions, 0.0);
    for (size_t at = from; at + 512 <= to; at += kHop)
        fold[((at - from) / kHop) % kPositions] += band_energy(y, at, at + 512, 6000.0, 10000.0, 9);
    std::sort(fold.begin(), fold.end());
    double top = 0.0;
    for (int i = 0; i < 8; ++i) top += fold[fold.size() - 1 - size_t(i)];
    return db(top);
}

// n samples of a 50 Hz tone at a quarter of full scale.
std::vector<float> tone_50hz(int n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = float(0.25 * std::sin(2.0 * kPi * 50.0 * i / kRate));
    return x;
}

std::vector<float> bursts_over_mids(int n) {
    std::vector<float> x = spectrum_noise(n, 100.0, 3000.0, 0.15, 5);
    const std::vector<float> s = spectrum_noise(n, 6000.0, 10000.0, 0.06, 6);
    for (int i = 0; i < n; ++i)
        if (i % (kRate / 2) < kRate / 10) x[size_t(i)] += s[size_t(i)];
    return x;
}

const std::string kDeesser = "[FM Transmitter]\nEnabled=1\nPre-emphasize=1\n[Common]\nExtra loudness - Enabled=1\n";
const std::string kBass = "[Bassharlundzer]\nEnabled=1\nOutput lowpass frequency=250\nMaximum harmonic x2=-20\n"
                          "Maximum harmonic global offset=-12\n";
// Three processing workers whatever the machine: the worker sets' hole fillers take the blocks
// in turn and must fill as one filler does.
const std::string kHole = "[Orlavex Configuration]\nCPU threads=3\n[Dadiruzadud]\nEnabled=1\nPre-ringing killer enabled=0\n";
// The same for the bass exciter, whose shape is collected over the first 65 blocks of the chain.
const std::string kBassExciter = "[Orlavex Configuration]\nCPU threads=3\n[Bass Exciter]\n";

// The FM transmitter pre-emphasised: the normal output's signal selection ("Signal selection")
// in a file of its own.
const std::string kFmPreemphasis = "[FM Transmitter]\nEnabled=1\nPre-emphasize=1\n";
std::string signal_selection(const std::string& name) {
    return "[Soundcard - Normal output]\nSignal selection=" + name + "\n";
}
const std::string kHighs = "[Dezedere Rediv]\nHighs On=1\nMaximum working above=6000\n";

const Row kRows[] = {
    {"highs enhancer", 4.0, 2.5, [](int n) { return spectrum_noise(n, 100.0, 4000.0, 0.05, 3); },
     "[Dezedere Rediv]\nHighs On=1\nMaximum working above=6000\n",
     "[Dezedere Rediv]\nHighs On=0\nMaximum working above=6000\n", highs_share, 6.0},
    {"hole filler", 6.0, 4.0, [](int n) { return spectrum_noise(n, 100.0, 20000.0, 0.05, 4, 3000.0, 4000.0); },
     kHole + "Spectral hole filler - Enabled=1\n", kHole + "Spectral hole filler - Enabled=0\n", notch_depth, 6.0},
    {"harmonic cleanup", 4.0, 2.0, tone_50hz,
     kBass + "Remove harmonics=1\n", kBass + "Remove harmonics=0\n", harmonics, 6.0},
    {"smart de-esser", 5.0, 2.0, bursts_over_mids, kDeesser + "Extra loudness - De-esser limit=16384\n",
     kDeesser + "Extra loudness - De-esser limit=199998\n", bursts, 0.1},
    // The bass exciter adds the octave of a 50 Hz tone (about -40 dB against it in the chain's
    // own test) where the plain path leaves it below -100 dB: 20 dB is far from either.
    {"bass exciter", 7.0, 5.0, tone_50hz,
     kBassExciter + "Bass Exciter On=1\n", kBassExciter + "Bass Exciter On=0\n", octave, 20.0},
    // "FM_Preemp" plays the pre-emphasised signal on the normal output, "Normal" its de-emphasised
    // version (flat): the pre-emphasis raises 8 to 15 kHz against the lows by 8.6 dB or more (50 us,
    // |1 + j 2 pi f tau| at 8 kHz; 75 us gives more), and 1 kHz by 0.4 dB at most.
    {"signal selection FM_Preemp", 4.0, 2.0, [](int n) { return spectrum_noise(n, 100.0, 15000.0, 0.05, 7); },
     kFmPreemphasis + signal_selection("FM_Preemp"), kFmPreemphasis + signal_selection("Normal"), tilt, 6.0},
    // "Unprocessed input" plays the input as it came: the highs enhancer's 6 to 15 kHz (6 dB or more
    // above what noise band-limited at 4 kHz holds, as in the enhancer's row) are not there.
    {"signal selection Unprocessed input", 4.0, 2.5, [](int n) { return spectrum_noise(n, 100.0, 4000.0, 0.05, 3); },
     kHighs + signal_selection("Unprocessed input"), kHighs + signal_selection("Normal"), highs_kept, 6.0},
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class BlocksSwitchedOn : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        if (!jackd_available()) GTEST_SKIP() << "jackd is not installed";
    }
    FftTable fft;
};

ORLAVEX_LABELS("long");
TEST_P(BlocksSwitchedOn, ChangeTheOutputAsTheyShould) {
    const Row& k = GetParam();
    const int frames = int(k.seconds * kRate);
    const std::vector<float> x = k.programme(frames);
    const std::vector<std::vector<float>> programme{x, x};
    double figure[2] = {};
    for (int on = 0; on < 2; ++on) {
        // Over the plain I/O path (a file is read over the factory state, whose AGC, multiband
        // compressor and clippers would reshape the band each row measures).
        const std::vector<float> y = e2e::play_through_normal_output(kRate, e2e::plain_settings(on ? k.on : k.off),
                                                                     programme, frames, "orlavex_jack_blocks",
                                                                     "probe_blocks");
        if (y.size() < size_t(frames) || band_energy(y, 0, y.size(), 0.0, 24000.0) == 0.0) {
            if (!e2e::audio_required()) GTEST_SKIP() << "the Normal output stayed silent";
            FAIL() << "no output";
        }
        figure[on] = k.figure(y, size_t(k.from * kRate), size_t(frames));
    }
    std::printf("%s: %.2f dB off, %.2f dB on\n", k.name, figure[0], figure[1]);
    EXPECT_LT(figure[1], figure[0] - k.drop);
}

INSTANTIATE_TEST_SUITE_P(Rows, BlocksSwitchedOn, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             std::string s = info.param.name;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });

}  // namespace
