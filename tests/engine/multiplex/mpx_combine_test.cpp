// Multiplex frame combination against a numpy reference: every case of the combination, the
// suppressed sideband of the single-sideband mode, and the half frames against the whole frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/frameworks/framework_test_support.h"
#include "engine/multiplex/mpx.h"
#include "support/test_support.h"

namespace {

constexpr float kRate = 192000.0f;
constexpr int kN = 4096;  // chain frame: composite frames of 16,384 samples

std::string reference_script() {
    const char* src = std::getenv("ORLAVEX_SOURCE_DIR");
    std::string root = src ? src : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
    return root + "/tests/engine/multiplex/mpx_reference.py";
}

void write_f32(const std::string& path, const float* v, int n) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(v, sizeof(float), size_t(n), f);
    std::fclose(f);
}

std::vector<float> read_f32(const std::string& path) {
    std::vector<float> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return v;
    float x;
    while (std::fread(&x, sizeof(float), 1, f) == 1) v.push_back(x);
    std::fclose(f);
    return v;
}

struct MpxHolder {
    int words[4] = {};
    std::unique_ptr<Mpx> m{new Mpx(&words[0], &words[1], &words[2], &words[3], nullptr)};
};

// A frame with the subcarrier arrays of a 19 kHz pilot, noise-like programme on both channels and
// a small additive signal.
struct Frame {
    std::vector<float> a, b;
    explicit Frame(Mpx& m, uint32_t seed) {
        const int M = 4 * kN;
        m.SetFftOrder(14);
        m.rate = kRate;
        std::mt19937 gen(seed);
        std::normal_distribution<float> d(0.0f, 3000.0f);
        a.resize(M);
        b.resize(M);
        for (int i = 0; i < M; ++i) {
            const double t = 2.0 * M_PI * 19000.0 * i / kRate;
            a[i] = d(gen);
            b[i] = d(gen);
            m.carrier_full[i] = m.carrier_half[i] = float(std::sin(2.0 * t));
            m.quadrature_full[i] = m.quadrature_half[i] = float(std::cos(2.0 * t));
            m.add_full[i] = m.add_half[i] = float(2949.0 * std::sin(t));
            m.extra_signal[i] = d(gen) * 0.1f;
        }
    }
};

struct Case {
    const char* name;
    uint8_t off, forced, shaping, active;
    int mode;
    bool extra;
};

// Each case of the combination (whole frame) equals numpy's form of it.
TEST(MpxCombine, WholeFrameMatchesReference) {
    FftUser fft;
    const Case cases[] = {
        {"off", 1, 0, 1, 1, 4, true},    // the plain sum wins over every other switch
        {"dsb", 1, 1, 0, 1, 4, false},   // forced difference, no shaping
        {"dsb", 0, 0, 1, 0, 1, false},   // shaping switch without the active byte
        {"extra", 0, 0, 0, 0, 0, true},  // extra signal on the quadrature
        {"ssb", 0, 0, 1, 1, 4, false},
        {"mask1", 0, 0, 1, 1, 1, false},
        {"mask3", 0, 0, 1, 1, 3, false},
        {"mask0", 0, 0, 1, 1, 0, false},
        {"mask7", 0, 0, 1, 1, 7, false},
    };
    for (const Case& c : cases) {
        MpxHolder h;
        Mpx& m = *h.m;
        Frame f(m, 11);
        m.difference_off = c.off;
        m.difference_forced = c.forced;
        m.sideband_shaping = c.shaping;
        m.shaping_active = c.active;
        m.sideband_mode = c.mode;
        testsupport::TempDir dir;
        const int M = 4 * kN;
        write_f32(dir.file("a.f32"), f.a.data(), M);
        write_f32(dir.file("b.f32"), f.b.data(), M);
        write_f32(dir.file("add.f32"), m.add_full, M);
        write_f32(dir.file("car.f32"), m.carrier_full, M);
        write_f32(dir.file("quad.f32"), m.quadrature_full, M);
        write_f32(dir.file("extra.f32"), m.extra_signal, M);
        std::vector<float> out = f.a;
        const std::vector<float> b0 = f.b;
        m.CombineFrame(3, out.data(), f.b.data(), kN, c.extra);
        EXPECT_EQ(m.extra_used, std::string(c.name) == "extra" ? 1 : 0) << c.name;
        const std::string cmd = "/usr/bin/python3 " + reference_script() + " combine " + dir.path() + " " + c.name +
                                " " + std::to_string(kRate);
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 with numpy and scipy is needed";
        const std::vector<float> want = read_f32(dir.file("expected.f32"));
        ASSERT_EQ(want.size(), size_t(M));
        double err = 0.0, ref = 0.0;
        for (int i = 0; i < M; ++i) {
            err = std::max(err, double(std::fabs(out[i] - want[i])));
            ref = std::max(ref, double(std::fabs(want[i])));
        }
        EXPECT_LT(err, 2e-5 * ref) << c.name << " mode " << c.mode;
        EXPECT_EQ(f.b, b0) << "b is read only";
    }
}

// Single sideband: a 1 kHz tone on the first channel alone puts its difference signal on one
// side of 38 kHz; the other side is at least 30 dB down.
TEST(MpxCombine, SingleSidebandSuppressesTheUpperSideband) {
    FftUser fft;
    MpxHolder h;
    Mpx& m = *h.m;
    Frame f(m, 3);
    const int M = 4 * kN;
    for (int i = 0; i < M; ++i) {
        f.a[i] = float(8000.0 * std::sin(2.0 * M_PI * 1031.25 * i / kRate));
        f.b[i] = 0.0f;
        m.add_full[i] = 0.0f;
    }
    m.sideband_shaping = m.shaping_active = 1;
    m.sideband_mode = 4;
    m.CombineFrame(3, f.a.data(), f.b.data(), kN, false);
    testsupport::TempDir dir;
    write_f32(dir.file("x.f32"), f.a.data(), M);
    const std::string cmd = "/usr/bin/python3 " + reference_script() + " sidebands " + dir.file("x.f32") + " " +
                            std::to_string(kRate) + " 1031.25";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    double lsb = 0.0, usb = 0.0;
    ASSERT_EQ(std::fscanf(p, "LSB %lf USB %lf", &lsb, &usb), 2);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_NEAR(lsb, 0.0, 1e-6);
    EXPECT_LT(usb, -30.0);
}

// The two half frames (the job threads' split) give the whole frame's multiplex away from the
// seams of the halves; with the plain double sideband they give it everywhere.
TEST(MpxCombine, HalvesEqualTheWholeFrameOutsideTheSeams) {
    FftUser fft;
    struct Mode {
        uint8_t shaping;
        int mode;
        int seam;  // samples next to a frame edge or the middle left out
    } modes[] = {{0, 0, 0}, {1, 4, 2048}, {1, 1, 2048}, {1, 3, 2048}, {1, 0, 2048}};
    for (const Mode& md : modes) {
        MpxHolder h1, h3;
        Frame f1(*h1.m, 5), f3(*h3.m, 5);
        for (Mpx* m : {h1.m.get(), h3.m.get()}) {
            m->sideband_shaping = m->shaping_active = md.shaping;
            m->sideband_mode = md.mode;
        }
        // Smooth programme (tones) so that the comparison measures the split, not noise edges.
        const int M = 4 * kN;
        for (Frame* f : {&f1, &f3})
            for (int i = 0; i < M; ++i) {
                f->a[i] = float(6000.0 * std::sin(2.0 * M_PI * 997.0 * i / kRate) +
                                3000.0 * std::sin(2.0 * M_PI * 14000.0 * i / kRate));
                f->b[i] = float(5000.0 * std::sin(2.0 * M_PI * 3001.0 * i / kRate));
            }
        h1.m->PrepareHalfMask();
        h1.m->CombineFrame(1, f1.a.data(), f1.b.data(), kN, false);
        h1.m->CombineFrame(2, f1.a.data(), f1.b.data(), kN, false);
        h3.m->CombineFrame(3, f3.a.data(), f3.b.data(), kN, false);
        double err = 0.0, ref = 0.0;
        for (int i = 0; i < M; ++i) {
            const int fromEdge = std::min({i, M - 1 - i, std::abs(i - M / 2)});
            if (fromEdge < md.seam) continue;
            err = std::max(err, double(std::fabs(f1.a[i] - f3.a[i])));
            ref = std::max(ref, double(std::fabs(f3.a[i])));
        }
        ASSERT_GT(ref, 1000.0);
        EXPECT_LT(err, (md.shaping ? 3e-3 : 1e-6) * ref) << "mode " << int(md.shaping) << "/" << md.mode;
    }
}

// Kind 2 never builds the half mask: after a change of rate without kind 1 it keeps the old one.
TEST(MpxCombine, SecondHalfKeepsTheOldMask) {
    FftUser fft;
    MpxHolder h, fresh;
    Frame f(*h.m, 9), g(*fresh.m, 9);
    for (Mpx* m : {h.m.get(), fresh.m.get()}) {
        m->sideband_shaping = m->shaping_active = 1;
        m->sideband_mode = 1;
    }
    h.m->PrepareHalfMask();        // built for 192 kHz
    h.m->rate = 176400.0f;         // changed, nothing rebuilt
    fresh.m->PrepareHalfMask();    // 192 kHz as well
    fresh.m->rate = 176400.0f;
    std::vector<float> a1 = f.a, a2 = g.a;
    h.m->CombineFrame(2, a1.data(), f.b.data(), kN, false);
    fresh.m->CombineFrame(2, a2.data(), g.b.data(), kN, false);
    EXPECT_EQ(a1, a2);
    // A kind 1 at the new rate rebuilds it: the second half then differs from the old mask's.
    h.m->CombineFrame(1, a1.data(), f.b.data(), kN, false);
    std::vector<float> a3 = f.a;
    h.m->CombineFrame(2, a3.data(), f.b.data(), kN, false);
    double diff = 0.0;
    for (int i = 2 * kN; i < 4 * kN; ++i) diff = std::max(diff, double(std::fabs(a3[i] - a2[i])));
    EXPECT_GT(diff, 1.0);
}

// The mask at a low rate: its edges lie beyond the spectrum; the combination stays inside its
// buffers and keeps the audio band.
TEST(MpxCombine, LowRateMaskStaysInsideTheSpectrum) {
    FftUser fft;
    std::vector<float> mask(4096, -5.0f);
    mpx_build_sideband_mask(mask.data(), 4096, 48000.0f, 0);
    for (float v : mask) ASSERT_TRUE(v >= 0.0f && v <= 2.0f);
    MpxHolder h;
    Frame f(*h.m, 2);
    h.m->rate = 48000.0f;
    h.m->sideband_shaping = h.m->shaping_active = 1;
    h.m->sideband_mode = 0;
    h.m->CombineFrame(3, f.a.data(), f.b.data(), kN, false);
    for (float v : f.a) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
