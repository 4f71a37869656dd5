// The long FIR filter over overlapping frames: both forms against each other and against scipy's
// convolution of the whole stream, the transform and carry bookkeeping, the direction byte, the
// caller limits and the tap loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/kernels/chain_windows.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "support/test_support.h"

namespace {

constexpr int kRow = 4224;

// A chain context with its window set and scratch, and a filter of order N.
template <int N>
struct Rig {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(8192);
    ChainContext context;
    ScratchRecord scratch;
    std::unique_ptr<ImpulseFIR<N>> fir{new ImpulseFIR<N>()};
    std::vector<float> rows = std::vector<float>(2 * kRow, 0.0f);
    uint8_t toggle = 0;

    Rig() {
        init_fft_specs();
        scratch.fft_work = alloc_fft_work_buffer();
        context.scratchPool = pool.get();
        context.chainWindows = windows;
    }
    ~Rig() {
        free_fft_work_buffer(scratch.fft_work);
        free_chain_windows(windows);
        release_fft_specs();
    }
    void Geometry(int F, int C) {
        context.frameSize = F;
        context.overlap = C;
        context.tail = C;
        int order = 0;
        while ((1 << order) < F) ++order;
        context.fftOrder = order;
        context.sampleRate = 48000.0f;
        context.SetFrame(false);
    }
    int F() const { return context.frameSize; }
    int Hop() const { return context.frameSize - context.overlap; }
    // Frame k of the stream: the frame window times stream[k x hop ...] (zero past its end).
    void Cut(const std::vector<float>& stream, int k, int channel) {
        float* row = rows.data() + channel * kRow;
        for (int i = 0; i < F(); ++i) {
            const size_t n = size_t(k) * Hop() + i;
            row[i] = n < stream.size() ? windows->window[i] * stream[n] : 0.0f;
        }
    }
    void Run(int channels, bool direct, float key = 0.0f) {
        fir->Process(&scratch, &context, rows.data(), channels, &toggle, direct ? 1 : 0, key);
    }
    float* Row(int channel) { return rows.data() + channel * kRow; }
};

std::vector<float> noise(size_t n, float amplitude, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// A decaying random response of J + 1 taps in tap order (taps[J] is the zero delay).
std::vector<float> room_taps(int J, uint32_t seed) {
    std::vector<float> t = noise(size_t(J) + 1, 1.0f, seed);
    for (int d = 0; d <= J; ++d) t[size_t(J - d)] *= std::exp(-3.0f * float(d) / float(J + 1)) / 8.0f;
    return t;
}

template <int N>
void set_taps(ImpulseFIR<N>& f, const std::vector<float>& t) {
    f.pre_taps = 0;
    f.post_taps = int(t.size()) - 1;
    std::memcpy(f.taps, t.data(), sizeof(float) * t.size());
    f.taps_changed = 1;
}

double max_abs(const float* a, int n) {
    double m = 0.0;
    for (int i = 0; i < n; ++i) m = std::max(m, std::fabs(double(a[i])));
    return m;
}

// ---- the direct form against the block convolution, frame by frame -------------------------------

struct AgreeCase {
    int order;  // 14 or 16
    int J, F, C;
};

template <int N>
void agree(const AgreeCase& k) {
    Rig<N> direct, block;
    direct.Geometry(k.F, k.C);
    block.Geometry(k.F, k.C);
    const auto t = room_taps(k.J, 7 + k.J);
    set_taps(*direct.fir, t);
    set_taps(*block.fir, t);
    // Start the direct form near the end of its ring so that the history wraps within the test.
    for (int c = 0; c < 2; ++c) direct.fir->ring_pos[c] = ImpulseFIR<N>::kCapacity - k.F;
    const auto left = noise(size_t(6) * k.F, 1000.0f, 1), right = noise(size_t(6) * k.F, 1000.0f, 2);
    for (int frame = 0; frame < 6; ++frame) {
        for (Rig<N>* r : {&direct, &block}) {
            r->Cut(left, frame, 0);
            r->Cut(right, frame, 1);
        }
        direct.Run(2, true);
        block.Run(2, false);
        for (int c = 0; c < 2; ++c) {
            double worst = 0.0;
            for (int i = 0; i < k.F; ++i)
                worst = std::max(worst, std::fabs(double(direct.Row(c)[i]) - block.Row(c)[i]));
            const double scale = max_abs(block.Row(c), k.F);
            ASSERT_GT(scale, 1.0) << "frame " << frame;
            EXPECT_LT(worst / scale, 1e-4) << "frame " << frame << " channel " << c;
        }
    }
}

class FormsAgree : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(FormsAgree, DirectAndBlockConvolutionGiveTheSameFrames) {
    const AgreeCase k = GetParam();
    SCOPED_TRACE("J " + std::to_string(k.J) + " F " + std::to_string(k.F) + " C " + std::to_string(k.C));
    if (k.order == 16)
        agree<16>(k);
    else
        agree<14>(k);
}

INSTANTIATE_TEST_SUITE_P(
    LightAndHeavyOverlap, FormsAgree,
    ::testing::Values(AgreeCase{16, 132, 512, 256}, AgreeCase{16, 132, 2048, 1024}, AgreeCase{16, 132, 4096, 2048},
                      AgreeCase{16, 4095, 512, 256}, AgreeCase{16, 4095, 2048, 1024},
                      AgreeCase{16, 4095, 4096, 2048}, AgreeCase{16, 61439, 512, 256},
                      AgreeCase{16, 61439, 2048, 1024}, AgreeCase{16, 61439, 4096, 2048},
                      AgreeCase{14, 12287, 4096, 2048}, AgreeCase{14, 4095, 1024, 256},
                      // A frame that is no multiple of 8: the rounded carry reaches past the transform.
                      AgreeCase{14, 1044, 1004, 502},
                      // Heavy overlap: the direct form keeps running sums like the block form.
                      AgreeCase{14, 4095, 1024, 768}, AgreeCase{16, 132, 2048, 1536},
                      // The short frames of the low-latency chain against the room impulse.
                      AgreeCase{16, 61439, 128, 96}, AgreeCase{16, 61439, 256, 192}, AgreeCase{14, 12287, 128, 64}));

// ---- the frames overlap-added give the stream convolved (scipy as the reference) ---------------

// scipy.signal.fftconvolve of the stream with g_old for samples before `switch_at` plus with g_new
// from there on (first), and of the whole stream with g_old (second); g in delay order (g[d]
// weights the input d samples old). Empty when python fails.
struct Reference {
    std::vector<double> switched, old_only;
};

Reference scipy_convolve(const std::vector<float>& s, const std::vector<float>& g_old, const std::vector<float>& g_new,
                         long switch_at) {
    testsupport::TempDir dir;
    auto put = [&](const char* name, const std::vector<float>& v) {
        FILE* f = std::fopen(dir.file(name).c_str(), "wb");
        if (!f) return;
        std::fwrite(v.data(), sizeof(float), v.size(), f);
        std::fclose(f);
    };
    auto get = [&](const char* name) {
        std::vector<double> y(s.size());
        FILE* f = std::fopen(dir.file(name).c_str(), "rb");
        if (!f) return std::vector<double>();
        const size_t got = std::fread(y.data(), sizeof(double), y.size(), f);
        std::fclose(f);
        return got == y.size() ? y : std::vector<double>();
    };
    put("s.f32", s);
    put("a.f32", g_old);
    put("b.f32", g_new);
    const std::string py =
        "import sys, numpy as np, scipy.signal as ss\n"
        "d=sys.argv[1]; B=int(sys.argv[2])\n"
        "r=lambda n: np.fromfile(d+'/'+n, dtype=np.float32).astype(np.float64)\n"
        "s=r('s.f32'); a=r('a.f32'); n=np.arange(len(s))\n"
        "y=ss.fftconvolve(s*(n<B), a)[:len(s)]+ss.fftconvolve(s*(n>=B), r('b.f32'))[:len(s)]\n"
        "y.tofile(d+'/y.f64')\n"
        "ss.fftconvolve(s, a)[:len(s)].tofile(d+'/old.f64')\n";
    testsupport::write_file(dir.file("conv.py"), py);
    const std::string cmd =
        "/usr/bin/python3 " + dir.file("conv.py") + " " + dir.path() + " " + std::to_string(switch_at);
    if (std::system(cmd.c_str()) != 0) return {};
    return {get("y.f64"), get("old.f64")};
}

std::vector<float> delay_order(const std::vector<float>& taps) {
    return std::vector<float>(taps.rbegin(), taps.rend());
}

struct StreamCase {
    int order, J, F, C, frames;
};

template <int N>
void stream_case(const StreamCase& k) {
    Rig<N> r;
    r.Geometry(k.F, k.C);
    const int hop = r.Hop(), switch_frame = k.frames / 2;
    std::vector<float> s = noise(size_t(k.frames) * hop + k.F, 1000.0f, 11);
    std::fill(s.begin(), s.begin() + k.F, 0.0f);  // the first frame has no predecessor to join
    const auto a = room_taps(k.J, 21), b = room_taps(k.J, 22);
    set_taps(*r.fir, a);
    std::vector<double> out(s.size(), 0.0);
    std::vector<float> spectrum_after_switch;
    // The frame whose convolution first takes the new taps: the switching frame in the single
    // transform's form, the frame that completes the new set of spectra in the partitioned form.
    int switched = -1;
    for (int frame = 0; frame < k.frames; ++frame) {
        if (frame == switch_frame) {
            std::memcpy(r.fir->taps, b.data(), sizeof(float) * b.size());
            r.fir->taps_changed = 1;
        }
        r.Cut(s, frame, 0);
        r.Run(1, false);
        if (frame == switch_frame) {
            EXPECT_EQ(r.fir->taps_changed, 0);
        }
        if (frame >= switch_frame && switched < 0 && !r.fir->Staging()) switched = frame;
        // The taps' spectrum: the single transform's, or the pieces' of the partitioned form.
        const auto& q = r.fir->partition;
        const std::span<const float> spectrum =
            q.block ? std::span<const float>(r.fir->PieceSpectra(), size_t(q.pieces) * r.fir->SpectrumStride())
                    : std::span<const float>(r.fir->tap_spectrum, size_t(r.fir->transform_size) + 2);
        if (frame == switched) spectrum_after_switch.assign(spectrum.begin(), spectrum.end());
        if (switched >= 0 && frame > switched) {  // built once: the later frames keep that spectrum
            ASSERT_EQ(0, std::memcmp(spectrum_after_switch.data(), spectrum.data(),
                                     sizeof(float) * spectrum_after_switch.size()));
        }
        for (int i = 0; i < k.F; ++i) out[size_t(frame) * hop + i] += double(r.windows->analysis[i]) * r.Row(0)[i];
    }
    ASSERT_GE(switched, switch_frame);
    if (!r.fir->partition.block) {
        EXPECT_EQ(switched, switch_frame);
    }
    // Stream samples up to the switched frame's overlap were fed by the frames before it.
    const long switch_at = long(switched) * hop + k.C;
    const Reference reference = scipy_convolve(s, delay_order(a), delay_order(b), switch_at);
    const std::vector<double>& ref = reference.switched;
    ASSERT_EQ(ref.size(), s.size()) << "python3 with numpy and scipy is needed";
    ASSERT_EQ(reference.old_only.size(), s.size());
    // In the partitioned form the new taps also take over the products still owed to the input
    // before the switch: from the switch until that input has passed all taps (J + 1 samples
    // and a batch) the output is neither reference, and is left out.
    const auto& q = r.fir->partition;
    const size_t skip_from = q.block ? size_t(switch_at) : size_t(-1);
    const size_t skip_to = q.block ? size_t(switch_at) + size_t(k.J) + 1 + size_t(q.piece + k.F) : 0;
    ASSERT_LT(skip_to + size_t(4 * k.F), size_t(k.frames) * hop) << "too few frames after the switch";
    double err = 0.0, energy = 0.0;
    for (size_t n = 0; n < size_t(k.frames) * hop; ++n) {
        if (n >= skip_from && n < skip_to) continue;
        err += (out[n] - ref[n]) * (out[n] - ref[n]);
        energy += ref[n] * ref[n];
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_LT(10.0 * std::log10(err / energy), -80.0);
    // The old taps alone would be far off after the switch: the new ones are in use.
    const std::vector<double>& old_only = reference.old_only;
    double err_old = 0.0;
    for (size_t n = size_t(switch_at) + k.J + k.F; n < size_t(k.frames) * hop; ++n)
        err_old += (out[n] - old_only[n]) * (out[n] - old_only[n]);
    EXPECT_GT(err_old, 1e-3 * energy);
}

class StreamConvolution : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamConvolution, OverlapAddedFramesEqualScipyConvolution) {
    const StreamCase k = GetParam();
    SCOPED_TRACE("order " + std::to_string(k.order) + " J " + std::to_string(k.J) + " F " + std::to_string(k.F) +
                 " C " + std::to_string(k.C));
    if (k.order == 16)
        stream_case<16>(k);
    else
        stream_case<14>(k);
}

INSTANTIATE_TEST_SUITE_P(HalfAndThreeQuarterOverlap, StreamConvolution,
                         ::testing::Values(StreamCase{16, 61439, 4096, 2048, 300}, StreamCase{16, 61439, 4096, 3072, 300},
                                           StreamCase{14, 12287, 2048, 1024, 300}, StreamCase{14, 4095, 1024, 768, 400},
                                           StreamCase{16, 132, 512, 256, 400}, StreamCase{16, 61439, 128, 96, 4400},
                                           StreamCase{14, 12287, 256, 128, 240}));

// ---- transform size, carry length, direction byte ------------------------------------------------

TEST(ImpulseFirBookkeeping, TransformSizeIsTheSmallestPowerOfTwoHoldingFramePlusTaps) {
    struct Case {
        int F, J, K;
    };
    Rig<16> r;
    for (const Case c : {Case{2048, 2048, 4096}, Case{2048, 2049, 8192}, Case{4096, 0, 4096}, Case{512, 132, 1024},
                         Case{4096, 61439, 65536}}) {
        r.Geometry(c.F, c.F / 2);
        r.fir->pre_taps = 0;
        r.fir->post_taps = c.J;
        r.Run(1, false);
        EXPECT_EQ(r.fir->transform_size, c.K) << "F + J = " << c.F + c.J;
        EXPECT_EQ(r.fir->spectrum_size, c.K);
        EXPECT_EQ(1 << r.fir->transform_order, c.K);
    }
}

TEST(ImpulseFirBookkeeping, ANewCarryLengthClearsTheHistoryOnceAndTogglesTwice) {
    Rig<16> used, fresh;
    const auto t = room_taps(300, 5);
    set_taps(*used.fir, t);
    set_taps(*fresh.fir, t);
    used.Geometry(1024, 512);
    const auto s = noise(20000, 1000.0f, 3);
    for (int frame = 0; frame < 5; ++frame) {
        used.Cut(s, frame, 0);
        used.Cut(s, frame + 1, 1);
        const uint8_t before = used.toggle;
        used.Run(2, false);
        EXPECT_EQ(used.toggle, frame == 0 ? before : uint8_t(!before)) << "frame " << frame;
    }
    // A new framing: the carry length changes, so the next frame must start without history.
    used.Geometry(2048, 1024);
    fresh.Geometry(2048, 1024);
    for (Rig<16>* r : {&used, &fresh}) {
        r->Cut(s, 7, 0);
        r->Cut(s, 8, 1);
    }
    used.toggle = 1;
    used.Run(2, false);
    EXPECT_EQ(used.toggle, 1) << "two channel loops: the byte is back where it was";
    fresh.Run(2, false);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i) ASSERT_EQ(used.Row(c)[i], fresh.Row(c)[i]) << "channel " << c << " at " << i;
    // The same framing again: one loop, the byte flips once.
    used.Cut(s, 8, 0);
    used.Run(2, false);
    EXPECT_EQ(used.toggle, 0);
}

TEST(ImpulseFirBookkeeping, OneChannelIsAlwaysChannelZero) {
    for (const bool direct : {false, true}) {
        for (const uint8_t start : {uint8_t(0), uint8_t(1)}) {
            Rig<14> r;
            r.Geometry(512, 256);
            set_taps(*r.fir, room_taps(40, 9));
            const auto s = noise(4096, 1000.0f, 4);
            r.Cut(s, 3, 0);
            std::fill(r.Row(1), r.Row(1) + kRow, 123.0f);
            const std::vector<float> in(r.Row(0), r.Row(0) + 512);
            r.fir->tail_length = 8;  // not this framing's: the first block call clears and loops twice
            r.toggle = start;
            r.Run(1, direct);
            EXPECT_EQ(r.toggle, direct ? uint8_t(!start) : start) << (direct ? "direct" : "block");
            EXPECT_NE(0, std::memcmp(in.data(), r.Row(0), sizeof(float) * 512)) << "channel 0 was filtered";
            for (int i = 0; i < kRow; ++i) ASSERT_EQ(r.Row(1)[i], 123.0f) << "channel 1 untouched";
        }
    }
}

// ---- the direct form's identity and silence ------------------------------------------------------

TEST(ImpulseFirDirect, ZeroDelayTapAloneFollowsTheJoinFormula) {
    Rig<16> r;
    const int F = 1024, C = 256, hop = F - C;
    r.Geometry(F, C);
    r.fir->pre_taps = 20;
    r.fir->post_taps = 112;
    r.fir->taps[132] = 1.0f;
    const ChainWindows& w = *r.windows;
    const auto a = noise(F, 1000.0f, 1), b = noise(F, 1000.0f, 2);
    std::copy(a.begin(), a.end(), r.Row(0));
    r.Run(1, true);
    std::copy(b.begin(), b.end(), r.Row(0));
    r.Run(1, true);
    for (int i = 0; i < F; ++i) {
        float want;
        if (i < C)
            want = w.window[i] * (a[i + hop] * w.analysis[i + hop] + b[i] * w.analysis[i]);
        else if (i < hop)
            want = b[i];
        else
            want = (b[i] * w.reciprocal[i]) * w.window[i];
        ASSERT_NEAR(r.Row(0)[i], want, 1e-3f) << "at " << i;
    }
}

TEST(ImpulseFirDirect, NegativeTapCountGivesSilenceInBothForms) {
    for (const bool direct : {true, false}) {
        Rig<14> r;
        r.Geometry(512, 256);
        r.fir->pre_taps = 0;
        r.fir->post_taps = -5;
        r.fir->taps[0] = 1.0f;
        const auto s = noise(4096, 1000.0f, 8);
        for (int frame = 0; frame < 3; ++frame) {
            r.Cut(s, frame, 0);
            r.Run(1, direct);
            EXPECT_EQ(max_abs(r.Row(0), 512), 0.0) << (direct ? "direct" : "block") << " frame " << frame;
        }
    }
}

// ---- spectrum rebuilds ---------------------------------------------------------------------------

TEST(ImpulseFirSpectrum, RebuiltForNewTapsOnlyWhenFlaggedOrTheKeyChanges) {
    Rig<14> r, want_old, want_new;
    for (Rig<14>* x : {&r, &want_old, &want_new}) x->Geometry(1024, 512);
    const auto a = room_taps(500, 1), b = room_taps(500, 2);
    set_taps(*r.fir, a);
    set_taps(*want_old.fir, a);
    set_taps(*want_new.fir, b);
    const auto s = noise(20000, 1000.0f, 6);
    auto frame = [&](int k, Rig<14>& x, float key) {
        x.Cut(s, k, 0);
        x.Run(1, false, key);
    };
    auto same_spectrum = [](const Rig<14>& p, const Rig<14>& q) {
        return std::memcmp(p.fir->tap_spectrum, q.fir->tap_spectrum, sizeof(float) * (1024 * 2 + 2)) == 0;
    };
    frame(0, r, 0.0f);
    frame(0, want_old, 0.0f);
    frame(0, want_new, 0.0f);
    ASSERT_EQ(r.fir->transform_size, 2048);
    ASSERT_FALSE(same_spectrum(r, want_new));
    // New taps written without the flag: the old spectrum stays.
    std::memcpy(r.fir->taps, b.data(), sizeof(float) * b.size());
    frame(1, r, 0.0f);
    EXPECT_TRUE(same_spectrum(r, want_old));
    // A new key rebuilds from the taps now held.
    frame(2, r, 0.5f);
    EXPECT_TRUE(same_spectrum(r, want_new));
    EXPECT_EQ(r.fir->spectrum_key, 0.5f);
    // So does the flag.
    std::memcpy(r.fir->taps, a.data(), sizeof(float) * a.size());
    r.fir->taps_changed = 1;
    frame(3, r, 0.5f);
    EXPECT_TRUE(same_spectrum(r, want_old));
    EXPECT_EQ(r.fir->taps_changed, 0);
}

TEST(ImpulseFirSpectrum, ResetLeavesNoStaleSpectrumBehind) {
    Rig<14> r;
    r.Geometry(1024, 512);
    const auto t = room_taps(132, 3);
    set_taps(*r.fir, t);
    const auto s = noise(20000, 1000.0f, 2);
    r.Cut(s, 0, 0);
    r.Run(1, false);
    r.fir->Reset();
    r.fir->pre_taps = 0;
    r.fir->post_taps = 132;  // the same taps; the reset cleared the spectrum they were built into
    r.Cut(s, 1, 0);
    r.Run(1, false);
    EXPECT_GT(max_abs(r.Row(0), 1024), 1.0);
}

// ---- new taps in the partitioned form: built a share per frame, then switched to -----------------

struct StagingCase {
    int order, J, F, C;
};

// The live set of spectra (head and pieces) of a partitioned filter.
template <int N>
std::vector<float> live_spectra(const ImpulseFIR<N>& f) {
    const auto& q = f.partition;
    std::vector<float> v(f.HeadSpectrum(), f.HeadSpectrum() + q.head + 2);
    v.insert(v.end(), f.PieceSpectra(), f.PieceSpectra() + size_t(q.pieces) * f.SpectrumStride());
    return v;
}

template <int N>
void staging_case(const StagingCase& k) {
    Rig<N> r, want_b, want_c;
    const auto a = room_taps(k.J, 31), b = room_taps(k.J, 32), c = room_taps(k.J, 33);
    set_taps(*r.fir, a);
    set_taps(*want_b.fir, b);
    set_taps(*want_c.fir, c);
    const auto s = noise(size_t(400) * k.F, 1000.0f, 8);
    int frame = 0;
    auto run = [&](Rig<N>& x) {
        x.Cut(s, frame % 200, 0);
        x.Run(1, false);
    };
    for (Rig<N>* x : {&r, &want_b, &want_c}) {
        x->Geometry(k.F, k.C);
        run(*x);
    }
    const auto& q = r.fir->partition;
    ASSERT_GT(q.block, 0) << "the partitioned form";
    const int items = q.pieces + 1, share = ImpulseFIR<N>::kSpectraPerFrame;
    ASSERT_GT(items, 2 * share);
    // A new split builds every spectrum in its first frame: there is no set to go on with.
    EXPECT_EQ(r.fir->spectra_built, items);
    EXPECT_FALSE(r.fir->Staging());
    const std::vector<float> set_a = live_spectra(*r.fir), set_b = live_spectra(*want_b.fir),
                             set_c = live_spectra(*want_c.fir);
    ASSERT_NE(set_a, set_b);

    // New taps: every frame transforms at most its share, the old set stays in use until the new
    // one is complete, and the set switched to is the one built from the new taps at once.
    std::memcpy(r.fir->taps, b.data(), sizeof(float) * b.size());
    r.fir->taps_changed = 1;
    int built = 0, frames = 0;
    do {
        ++frame;
        run(r);
        ++frames;
        ASSERT_LE(r.fir->spectra_built, share) << "frame " << frames << " after the change";
        built += r.fir->spectra_built;
        if (r.fir->Staging()) {
            ASSERT_EQ(live_spectra(*r.fir), set_a) << "switched before the set was complete";
        }
    } while (r.fir->Staging() && frames < 10 * items);
    EXPECT_EQ(built, items);
    EXPECT_EQ(frames, (items + share - 1) / share);
    EXPECT_EQ(live_spectra(*r.fir), set_b);

    // Taps that change again while a set is built start it over: the set switched to holds the
    // last taps only, and the set in use meanwhile stays the last complete one.
    std::memcpy(r.fir->taps, a.data(), sizeof(float) * a.size());
    r.fir->taps_changed = 1;
    for (int i = 0; i < frames / 2; ++i, ++frame) run(r);
    ASSERT_TRUE(r.fir->Staging());
    std::memcpy(r.fir->taps, c.data(), sizeof(float) * c.size());
    r.fir->taps_changed = 1;
    built = 0;
    int again = 0;
    do {
        ++frame;
        run(r);
        ++again;
        ASSERT_LE(r.fir->spectra_built, share);
        built += r.fir->spectra_built;
        if (r.fir->Staging()) {
            ASSERT_EQ(live_spectra(*r.fir), set_b);
        }
    } while (r.fir->Staging() && again < 10 * items);
    EXPECT_EQ(built, items) << "the set started over at the second change";
    EXPECT_EQ(live_spectra(*r.fir), set_c);

    // Frames without new taps transform nothing.
    ++frame;
    run(r);
    EXPECT_EQ(r.fir->spectra_built, 0);
}

class SpectrumStaging : public ::testing::TestWithParam<StagingCase> {};

TEST_P(SpectrumStaging, NewTapsAreBuiltAShareAFrameAndSwitchedToWhenComplete) {
    const StagingCase k = GetParam();
    SCOPED_TRACE("order " + std::to_string(k.order) + " J " + std::to_string(k.J) + " F " + std::to_string(k.F));
    if (k.order == 16)
        staging_case<16>(k);
    else
        staging_case<14>(k);
}

// The room impulse and the phase equalizer's longest kernel on the low-latency frames.
INSTANTIATE_TEST_SUITE_P(RoomAndEqualizer, SpectrumStaging,
                         ::testing::Values(StagingCase{16, 61439, 128, 96}, StagingCase{14, 12287, 128, 64}));

// ---- preparation for a framing ahead of its first frame ------------------------------------------

struct PrepareCase {
    const char* name;
    int order, J, F, C;
    bool newTapsAfter;  // the taps change between the preparation and the first frame
};

template <int N>
void prepare_case(const PrepareCase& k) {
    Rig<N> prepared, plain;
    const auto t = room_taps(k.J, 41), u = room_taps(k.J, 42);
    const auto left = noise(size_t(40) * k.F, 1000.0f, 9), right = noise(size_t(40) * k.F, 1000.0f, 10);
    for (Rig<N>* x : {&prepared, &plain}) {
        set_taps(*x->fir, t);
        x->Geometry(k.F, k.C);
    }
    prepared.fir->Prepare(&prepared.context, 2, 0.0f);
    const bool split = prepared.fir->partition.block > 0;
    if (split) {
        EXPECT_EQ(prepared.fir->spectra_built, prepared.fir->partition.pieces + 1);
    }
    EXPECT_EQ(prepared.fir->transform_size, 1 << std::min(N, int(std::ceil(std::log2(double(k.F + k.J))))));
    EXPECT_EQ(prepared.toggle, 0) << "the preparation leaves the caller's direction byte alone";
    if (k.newTapsAfter)
        for (Rig<N>* x : {&prepared, &plain}) set_taps(*x->fir, u);
    // The same frames, bit for bit, and the same direction byte after each: the preparation only
    // moved the first frame's set-up ahead of it.
    for (int frame = 0; frame < 8; ++frame) {
        for (Rig<N>* x : {&prepared, &plain}) {
            x->Cut(left, frame, 0);
            x->Cut(right, frame, 1);
            x->Run(2, false);
        }
        ASSERT_EQ(std::memcmp(prepared.rows.data(), plain.rows.data(), sizeof(float) * prepared.rows.size()), 0)
            << "frame " << frame;
        ASSERT_EQ(prepared.toggle, plain.toggle) << "frame " << frame;
        // The first frame builds no spectrum the preparation built (new taps are built in it, as
        // without the preparation).
        if (frame == 0 && split && !k.newTapsAfter) {
            EXPECT_EQ(prepared.fir->spectra_built, 0);
        }
        if (frame == 0 && split && k.newTapsAfter) {
            EXPECT_EQ(prepared.fir->spectra_built, prepared.fir->partition.pieces + 1);
        }
    }
}

class ImpulseFirPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(ImpulseFirPrepare, FirstFrameAfterThePreparationGivesTheSameSamples) {
    const PrepareCase k = GetParam();
    if (k.order == 16)
        prepare_case<16>(k);
    else
        prepare_case<14>(k);
}

// The room impulse on the low-latency frames (the partitioned form), the same with taps that
// change before the first frame, and a short kernel in one transform per frame.
INSTANTIATE_TEST_SUITE_P(Framings, ImpulseFirPrepare,
                         ::testing::Values(PrepareCase{"RoomPartitioned", 16, 61439, 128, 96, false},
                                           PrepareCase{"RoomNewTapsBeforeTheFirstFrame", 16, 61439, 128, 96, true},
                                           PrepareCase{"ShortKernelOneTransform", 14, 700, 512, 128, false}),
                         [](const ::testing::TestParamInfo<PrepareCase>& i) { return std::string(i.param.name); });

// ---- caller limits -------------------------------------------------------------------------------

TEST(ImpulseFirLimits, FramesOutsideTheLimitsPassUnchangedAndAreReportedOnce) {
    struct Case {
        const char* what;
        int F, C, T, J, channels;
    };
    for (const Case k : {Case{"frame above 4096", 8192, 4096, 4096, 132, 2}, Case{"overlaps differ", 1024, 512, 256, 132, 2},
                         Case{"J at the capacity", 1024, 512, 512, ImpulseFIR<14>::kCapacity, 2},
                         Case{"three channels", 1024, 512, 512, 132, 3}}) {
        for (const bool direct : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (direct ? " direct" : " block"));
            Rig<14> r;
            r.Geometry(k.F, k.C);
            r.context.tail = k.T;
            r.fir->pre_taps = 0;
            r.fir->post_taps = k.J;
            std::vector<float> rows(3 * kRow);
            const auto in = noise(3 * kRow, 1000.0f, 4);
            clear_last_error();
            for (int call = 0; call < 2; ++call) {
                rows = in;
                r.toggle = 1;
                r.fir->Process(&r.scratch, &r.context, rows.data(), k.channels, &r.toggle, direct ? 1 : 0, 0.0f);
                EXPECT_EQ(rows, in);
                EXPECT_EQ(r.toggle, 1);
                char text[kLastErrorSize];
                read_last_error(text, sizeof text);
                EXPECT_EQ(std::strlen(text) != 0, call == 0) << "call " << call << ": " << text;
                clear_last_error();
            }
        }
    }
}

TEST(ImpulseFirLimits, AMissingSharedTransformPassesTheFrameAndPlansNothing) {
    Rig<16> r;
    r.Geometry(4096, 2048);
    set_taps(*r.fir, room_taps(61439, 4));
    FftSpec* const shared = fft_specs[15];
    ASSERT_NE(shared, nullptr);
    fft_specs[15] = nullptr;  // order 16 missing from the shared table
    const auto s = noise(8192, 1000.0f, 3);
    r.Cut(s, 0, 0);
    const std::vector<float> in(r.Row(0), r.Row(0) + 4096);
    clear_last_error();
    r.Run(1, false);
    fft_specs[15] = shared;
    EXPECT_EQ(0, std::memcmp(in.data(), r.Row(0), sizeof(float) * 4096));
    EXPECT_EQ(fft_specs[15], shared) << "no transform of its own was made";
    EXPECT_EQ(r.fir->taps_changed, 1) << "no spectrum was built";
    char text[kLastErrorSize];
    read_last_error(text, sizeof text);
    EXPECT_NE(std::strlen(text), 0u);
    clear_last_error();
    // With the table back the next frame is filtered.
    r.Run(1, false);
    EXPECT_EQ(r.fir->taps_changed, 0);
    EXPECT_EQ(r.fir->transform_size, 65536);
}

// ---- tap loading ---------------------------------------------------------------------------------

TEST(ImpulseFirTaps, LoadClearsTheZeroDelayTapAfterALongerKernel) {
    Rig<14> r;
    r.Geometry(512, 256);
    std::vector<float> longer(100, 0.5f), shorter(50, 0.0f);
    shorter[49] = 1.0f;  // a one-sample delay
    r.fir->LoadTaps(longer.data(), 100);
    r.fir->LoadTaps(shorter.data(), 50);
    EXPECT_EQ(r.fir->pre_taps, 0);
    EXPECT_EQ(r.fir->post_taps, 50);
    EXPECT_EQ(r.fir->taps[50], 0.0f);
    EXPECT_EQ(r.fir->taps_changed, 1);
    // Both forms delay the stream by exactly one sample.
    for (const bool direct : {false, true}) {
        Rig<14> x;
        x.Geometry(512, 256);
        x.fir->LoadTaps(longer.data(), 100);
        x.fir->LoadTaps(shorter.data(), 50);
        std::vector<float> s = noise(512 * 12, 1000.0f, 5);
        std::fill(s.begin(), s.begin() + 512, 0.0f);
        std::vector<double> out(s.size(), 0.0);
        for (int frame = 0; frame < 10; ++frame) {
            x.Cut(s, frame, 0);
            x.Run(1, direct);
            for (int i = 0; i < 512; ++i) out[size_t(frame) * 256 + i] += double(x.windows->analysis[i]) * x.Row(0)[i];
        }
        for (size_t n = 1; n < 10 * 256; ++n) ASSERT_NEAR(out[n], s[n - 1], 0.05) << (direct ? "direct" : "block") << " at " << n;
    }
}

TEST(ImpulseFirTaps, OverlongKernelKeepsTheEarlyArrivals) {
    Rig<14> r;
    constexpr int C = ImpulseFIR<14>::kCapacity;
    std::vector<float> source(C + 99, 0.0f);
    source[0] = 1.0f;             // the latest arrival: dropped
    source[C + 98] = 1.0f;        // one sample of delay: kept
    source[C + 98 - 40] = 0.25f;  // 41 samples of delay: kept
    r.fir->LoadTaps(source.data(), int(source.size()));
    EXPECT_EQ(r.fir->post_taps, C - 1);
    EXPECT_EQ(r.fir->taps[C - 2], 1.0f);
    EXPECT_EQ(r.fir->taps[C - 2 - 40], 0.25f);
    EXPECT_EQ(r.fir->taps[C - 1], 0.0f);
    double rest = 0.0;
    for (int i = 0; i < C - 2 - 40; ++i) rest += std::fabs(r.fir->taps[i]);
    EXPECT_EQ(rest, 0.0);
    // Nothing or no source loads silence.
    r.fir->LoadTaps(nullptr, 10);
    EXPECT_EQ(r.fir->post_taps, 0);
    EXPECT_EQ(r.fir->taps[0], 0.0f);
}

}  // namespace
