// The RF stage as a whole: three loud programmes (wide-stereo pink noise at +10 dB, hi-hat-like
// bursts, a 2 kHz square) go through six passes of the full composite transform with the RF
// options off, a or b; an ideal FM modulator in numpy (75 kHz per 4,096 sixteen-times composite
// units, the 256-point Gaussian of the analysis, max-hold against the unmodulated carrier)
// measures how far each result's RF spectrum exceeds the emission mask.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "support/composite_rig.h"
#include "support/programme_material.h"
#include "support/test_support.h"

namespace {

using cliptest::CompositeRig;
using cliptest::FftTables;
using cliptest::Pair;

constexpr int kOrder = 11;
constexpr int kN = 1 << kOrder;
constexpr float kFs = 48000.0f;

// Paul Kellet's pinking filter over white noise; channels independent (wide stereo).
void pink(Pair& f, float rms) {
    std::mt19937 gen(7);
    std::normal_distribution<double> d(0.0, 1.0);
    for (int c = 0; c < 2; ++c) {
        auto& x = c ? f.r : f.l;
        programme::pink_noise(gen, d, &x[0], kN);
        double sum = 0;
        for (int i = 0; i < kN; ++i) sum += double(x[i]) * x[i];
        const float g = rms / float(std::sqrt(sum / kN));
        for (int i = 0; i < kN; ++i) x[i] *= g;
    }
}

// Bursts of noise above about 7 kHz with a fast decay, every 512 samples, opposite in the
// channels' second half.
void hihat(Pair& f, float peak) {
    std::mt19937 gen(9);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    float prev = 0.0f;
    for (int i = 0; i < kN; ++i) {
        const float w = d(gen);
        const float hp = w - prev;  // a first difference: the highs
        prev = w;
        const float env = std::exp(-float(i % 512) / 60.0f);
        f.l[i] = peak * env * hp;
        f.r[i] = (i % 1024 < 512 ? 1.0f : -1.0f) * peak * env * hp * 0.8f;
    }
}

void square(Pair& f, float peak) {
    for (int i = 0; i < kN; ++i) {
        const float s = std::fmod(float(i) * 2000.0f / kFs, 1.0f) < 0.5f ? peak : -peak;
        f.l[i] = s;
        f.r[i] = 0.7f * s;
    }
}

// Limits at full deviation (1.0) and over it (1.6). The bounds (dB over the mask) were fixed on
// the first working build, 1 dB above what it measured.
struct Bound {
    float limit;
    double bound[3];      // pink, hi-hat, square, for either option
    double reduction[3];  // the least that either option must take off the excess with both off
};
const Bound kBounds[] = {{1.0f, {1.8, 1.0, -2.8}, {5.0, 4.0, 0.0}}, {1.6f, {1.9, 2.1, 1.0}, {15.0, 12.0, 0.5}}};

TEST(Clip2ChRfSystem, RfOptionsExceedTheMaskNoMoreThanWithBothOff) {
    for (const Bound& bd : kBounds) {
        SCOPED_TRACE(bd.limit);
        FftTables fft;
        const std::vector<float> T(kN, bd.limit);
        constexpr int E = 6;
        std::ostringstream py;
        py.precision(8);
        py << "import numpy as np\nN=" << kN << "\nfs=" << 16.0 * kFs << "\nfc=" << 4.0 * kFs << "\n";
        const char* const names[] = {"pink", "hihat", "square"};
        for (int s = 0; s < 3; ++s) {
            for (int option = 0; option < 3; ++option) {
                CompositeRig rig(kOrder, kFs, 0.0f);
                Pair f(kN, 1, 0.0f);
                if (s == 0)
                    pink(f, 0.3f * 32768.0f * std::sqrt(10.0f));
                else if (s == 1)
                    hihat(f, 60000.0f);
                else
                    square(f, 30000.0f);
                for (int pass = 1; pass <= E; ++pass)
                    rig.e->TransformFrameFull(3, false, f.p, T.data(), pass, 8192.0f, 0.375f * pass / E, 1.0f, pass, E,
                                              option == 1, option == 2, false, false);
                py << "L=np.array([";
                for (int i = 0; i < kN; ++i) py << f.l[i] << ",";
                py << "])\nR=np.array([";
                for (int i = 0; i < kN; ++i) py << f.r[i] << ",";
                py << "])\nrun(L,R)\n";
            }
        }
        // The oracle: ideal interpolation to sixteen times, the composite, FM, the windows' max-hold,
        // and the largest excess of any bin over the allowed level (dB) - the mask from 107.5 kHz.
        std::string program = py.str();
        const std::string head =
            "import numpy as np\n"
            "def up(x,k):\n"
            "  X=np.fft.rfft(x); Y=np.zeros(len(x)*k//2+1,complex); Y[:len(X)]=X; Y[len(X)-1]*=0.5\n"
            "  return np.fft.irfft(Y,len(x)*k)*k\n"
            "def mask(a):\n"
            "  k=a/1000.0\n"
            "  "
            "e=np.where(a<=74000,-100,np.where(a<=107499.99,(k-74)*0.44776118,np.where(a<=123999.99,((k-107.5)*0."
            "060606062+1)*15,np.where(a<=152500,(k-124)*0.3508772+30,np.where(a<=169999.98,40.0,0)))))\n"
            "  return np.where(e<15,-100,e)\n"
            "def run(L,R):\n"
            "  l=up(L,16); r=up(R,16); t=np.arange(len(l))/fs\n"
            "  c=(l+r)+(l-r)*np.cos(2*np.pi*38000*t)\n"
            "  f=fc-75000.0*c/65536.0\n"
            "  ph=np.concatenate(([0.0],np.cumsum(2*np.pi*f/fs)[:-1]))\n"
            "  x=np.sin(ph)\n"
            "  i=np.arange(256); u=(i-127.5)*(2/255)*(883199.94/fc); w=np.exp(-u*u/2)\n"
            "  idx=np.arange(0,len(x)-256,16)[:,None]+i[None,:]\n"
            "  P=np.max(np.abs(np.fft.rfft(x[idx]*w,axis=1))**2,axis=0)[:128]\n"
            "  lev=10*np.log10(P/(w.sum()/2)**2+1e-30)\n"
            "  a=np.abs(np.arange(128)*fs/256-fc)\n"
            "  e=mask(a); sel=e>0\n"
            "  print(np.max(lev[sel]+e[sel]))\n";
        program = head + program.substr(program.find('\n') + 1);
        const auto r = testsupport::python_numbers(program);
        ASSERT_EQ(r.size(), 9u);
        for (int s = 0; s < 3; ++s) {
            const double off = r[3 * s], a = r[3 * s + 1], b = r[3 * s + 2];
            SCOPED_TRACE(names[s]);
            std::printf("limit %.1f, %s: off %.2f dB, a %.2f dB, b %.2f dB over the mask\n", bd.limit, names[s], off, a,
                        b);
            EXPECT_LE(a, off - bd.reduction[s] + 0.01);
            EXPECT_LE(b, off - bd.reduction[s] + 0.01);
            EXPECT_LE(a, bd.bound[s]);
            EXPECT_LE(b, bd.bound[s]);
        }
    }
}

}  // namespace
