#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "codec/control/quill_log_sinks.h"
#include "codec/control/quillex_bridge.h"
#include "platform/fft_table.h"
#include "engine/multiplex/mpx.h"
#include "engine/frameworks/processing_chain.h"
#include "support/test_labels.h"

namespace {

// A codec that records every piece it is handed.
struct Piece {
    int n;
    float phase;
    float level;
    float firstLeft;
    float firstRight;
    float firstComposite;
    float firstAux;
};

// The codec's log lines go nowhere.
struct SilentLog : QuillLogger::HostLogCallback {
    void LogMessage(int32_t, const char*) override {}
} silent_log;

class FakeEncoder : public QuillexEncoderHandle {
public:
    FakeEncoder() : QuillexEncoderHandle("", &silent_log, 0, kSampleRate, kBlockSize) {}
    bool WriteAudio(const float* l, const float* r, const float* aux, const float* c, int n, float phase,
                    float level) override {
        pieces.push_back({n, phase, level, l[0], r[0], c[0], aux ? aux[0] : -1.0f});
        // Every sample of a piece is touched, so a piece longer than its staging fails the
        // address sanitizer.
        for (int i = 0; i < n; ++i) sum += l[i] + r[i] + c[i];
        return true;
    }
    std::vector<Piece> pieces;
    double sum = 0.0;
};

constexpr float kRate = 192000.0f;
constexpr int kN = 1024;
constexpr int kD = 700;
constexpr int kH = kN - kD;

float wrap(float x) { return x - std::round(x); }

struct Rig {
    std::vector<float> streams[3];
    float store = 0.0f;
    QuillexSettingsArea area;
    QuillexBridge bridge{&area};
    FakeEncoder* codec = new FakeEncoder();
    Rig() {
        // The codec runs, with no destination.
        area.encoderEnabled = 1;
        area.slotEnabled[0] = 0;
        bridge.handle = codec;
        for (auto& s : streams) s.assign(16416, 0.0f);
    }
    void Attach(Mpx& m) {
        m.bridge = &bridge;
        m.sampleRate = kRate;
        for (int s = 0; s < 3; ++s) m.handoffStreams[s] = streams[s].data();
        m.pilotPhaseStore = &store;
    }
};

std::unique_ptr<Mpx> make_mpx() {
    static int a, b, c, rec, last;
    return std::unique_ptr<Mpx>(new Mpx(&a, &b, &c, &rec, &last));
}

// Phase of the pilot at the last sample of frame k (frame k starts at sample k * D).
float pilot_at_end(int k, float offset) {
    const double cycles = double(int64_t(k) * kD + kN - 1) * 19000.0 / double(kRate) + double(offset);
    return float(cycles - std::floor(cycles));
}

ORLAVEX_LABELS("threads");
TEST(CodecHandOff, SevenHundredFramesInPiecesWithContinuousPilot) {
    Rig rig;
    auto m = make_mpx();
    rig.Attach(*m);
    m->codecLevelOn = 1;
    m->codecLevel = 50.0f;
    std::vector<float> left(kN, 8192.0f), right(kN, -8192.0f), comp(kN, 16384.0f), window(kN, 1.0f), aux(kN, 7.0f);
    m->composite = comp.data();
    m->auxSignal = aux.data();
    const int frames = 700;
    for (int k = 0; k < frames; ++k) {
        // The multiplex block's phase drifts by a small step at frame 300; a jump beyond 0.4
        // cycle at frame 500 is taken as it stands.
        const float offset = k >= 500 ? 0.45f + 0.07f : (k >= 300 ? 0.07f : 0.0f);
        m->pilotPhase = pilot_at_end(k, offset);
        m->HandOffToCodec(left.data(), right.data(), kN, kH, false, window.data());
    }
    const auto& p = rig.codec->pieces;
    ASSERT_EQ(p.size(), size_t(3 * frames));
    for (int k = 0; k < frames; ++k) {
        EXPECT_EQ(p[3 * k].n, 256);
        EXPECT_EQ(p[3 * k + 1].n, 256);
        EXPECT_EQ(p[3 * k + 2].n, 188);
    }
    // Staging scales: left and right by 2^-13, composite by 2^-14; the auxiliary signal unscaled.
    // From the second frame on the first H samples carry the overlap of the previous frame.
    EXPECT_FLOAT_EQ(p[0].firstLeft, 1.0f);
    EXPECT_FLOAT_EQ(p[0].firstRight, -1.0f);
    EXPECT_FLOAT_EQ(p[0].firstComposite, 1.0f);
    EXPECT_FLOAT_EQ(p[3].firstLeft, 2.0f);
    EXPECT_FLOAT_EQ(p[2].firstLeft, 1.0f);  // sample 512 of the first frame
    EXPECT_EQ(p[0].firstAux, 7.0f);
    EXPECT_FLOAT_EQ(p[0].level, 0.5f);
    // Continuity: every piece starts where the previous one ended at the pilot frequency; the
    // step at frame 300 is spread over the frame, the jump at frame 500 is not corrected.
    for (size_t i = 1; i < p.size(); ++i) {
        const float step = float(p[i - 1].n) * 19000.0f / kRate;
        const float err = std::fabs(wrap(p[i].phase - p[i - 1].phase - step));
        if (i == 3 * 500) {
            EXPECT_NEAR(err, 0.45f, 2e-3f);
        } else {
            ASSERT_LT(err, 0.03f) << "piece " << i;
        }
    }
    // Before the step the stored phase agrees with 19 kHz: pieces sit exactly on the pilot.
    for (int k = 0; k < 300; ++k) {
        const double start = double(int64_t(k) * kD) * 19000.0 / double(kRate);
        ASSERT_LT(std::fabs(wrap(p[3 * k].phase - float(start - std::floor(start)))), 1e-3f) << "frame " << k;
    }
}

ORLAVEX_LABELS("threads");
TEST(CodecHandOff, NoNewSamplesAndStoppedCodec) {
    Rig rig;
    auto m = make_mpx();
    rig.Attach(*m);
    std::vector<float> x(kN, 1.0f), window(kN, 1.0f);
    m->composite = x.data();
    m->pilotPhase = 0.25f;
    rig.store = 0.25f - 19000.0f / kRate * float(kN - 1);
    m->HandOffToCodec(x.data(), x.data(), kN, kN, false, window.data());
    EXPECT_TRUE(rig.codec->pieces.empty());
    EXPECT_NEAR(rig.store, 0.25f - 19000.0f / kRate * float(kN - 1), 1e-5f);
    // A codec that does not run gets nothing, and the streams stay as they were.
    rig.area.encoderEnabled = 0;
    rig.streams[0][0] = 123.0f;
    m->HandOffToCodec(x.data(), x.data(), kN, 0, false, window.data());
    EXPECT_TRUE(rig.codec->pieces.empty());
    EXPECT_EQ(rig.streams[0][0], 123.0f);
    // Without a bridge nothing happens either.
    m->bridge = nullptr;
    m->HandOffToCodec(x.data(), x.data(), kN, 0, false, window.data());
    EXPECT_EQ(rig.streams[0][0], 123.0f);
}

// Three workers hand their blocks over through the stage slots: the codec sees the blocks in
// block order, with the pilot phase continuous across workers.
ORLAVEX_LABELS("threads");
TEST(CodecHandOff, WorkersHandOverInBlockOrder) {
    Rig rig;
    ProcessingChain chain;
    chain.InitStages(4);
    const int workers = 3;
    const int blocks = 300;
    const int n = 700;
    std::unique_ptr<Mpx> mpx[workers];
    for (auto& m : mpx) {
        m = make_mpx();
        rig.Attach(*m);
    }
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            std::vector<float> left(n), comp(n, 0.0f), window(n, 1.0f);
            Mpx& m = *mpx[w];
            m.composite = comp.data();
            for (int k = w; k < blocks; k += workers) {
                chain.SetWorkerSlot(w, k % 4);
                chain.PostStage(w, 1);
                for (float& v : left) v = float(k + 1) * 8192.0f;
                const double cycles = double(int64_t(k) * n + n - 1) * 19000.0 / double(kRate);
                m.pilotPhase = float(cycles - std::floor(cycles));
                m.handoffChain = &chain;
                m.handoffWorker = w;
                m.handoffStage1 = 40;
                m.handoffStage2 = 41;
                m.HandOffToCodec(left.data(), left.data(), n, 0, false, window.data());
                EXPECT_EQ(m.handoffChain, nullptr);
                chain.PostStage(w, 99);
            }
        });
    }
    for (auto& t : threads) t.join();
    const auto& p = rig.codec->pieces;
    ASSERT_EQ(p.size(), size_t(3 * blocks));
    for (int k = 0; k < blocks; ++k)
        for (int i = 0; i < 3; ++i) ASSERT_FLOAT_EQ(p[3 * k + i].firstLeft, float(k + 1)) << "block " << k;
    for (size_t i = 1; i < p.size(); ++i) {
        const float step = float(p[i - 1].n) * 19000.0f / kRate;
        ASSERT_LT(std::fabs(wrap(p[i].phase - p[i - 1].phase - step)), 1e-3f) << "piece " << i;
    }
}

struct BandCase {
    int order;
    int kind;
    float cutoff;
    int keptBin;     // survives (taper gain near 1)
    int removedBin;  // zeroed
};

class FftBandLimit : public ::testing::TestWithParam<BandCase> {
protected:
    void SetUp() override { init_fft_specs(); }
    void TearDown() override { release_fft_specs(); }
};

// Two tones, one below and one above the cut-off: the one above is gone, the one below is kept,
// and the part of the frame outside the selected half is untouched.
TEST_P(FftBandLimit, RemovesAboveCutoff) {
    const BandCase c = GetParam();
    const int N = 1 << c.order;
    const int n = (c.kind == 1 || c.kind == 2) ? N / 2 : N;
    const int offset = c.kind == 2 ? N / 2 : 0;
    std::vector<float> frame(N), spec1(N + 2), spec2(N + 2);
    for (int i = 0; i < N; ++i) {
        const int j = i - offset;
        frame[i] = float((c.keptBin >= 0 ? 1000.0 * std::cos(2.0 * M_PI * c.keptBin * j / n) : 1000.0) +
                         1000.0 * std::cos(2.0 * M_PI * c.removedBin * j / n));
    }
    const std::vector<float> before = frame;
    auto m = make_mpx();
    m->frameLengthN = N;
    m->frameOrder = c.order;
    m->composite = frame.data();
    m->spectrum1 = spec1.data();
    m->spectrum2 = spec2.data();
    m->sampleRate = 48000.0f;
    m->cutoff = c.cutoff;
    fft_real_transform(m.get(), c.kind);
    for (int i = 0; i < N; ++i) {
        if (i < offset || i >= offset + n) {
            ASSERT_EQ(frame[i], before[i]) << i;
            continue;
        }
        const int j = i - offset;
        const float kept = c.keptBin >= 0 ? float(1000.0 * std::cos(2.0 * M_PI * c.keptBin * j / n)) : 0.0f;
        ASSERT_NEAR(frame[i], kept, 1.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FftBandLimit,
                         ::testing::Values(BandCase{12, 3, 15000.0f, 100, 2000},  // taper 20 bins below 1280
                                           BandCase{11, 3, 15000.0f, 50, 900},    // n = 2048: taper 16
                                           BandCase{12, 1, 15000.0f, 60, 1000},   // first half
                                           BandCase{12, 2, 15000.0f, 60, 1000},   // second half
                                           BandCase{8, 3, 100.0f, -1, 40}));      // h rounds down to 0: nothing is kept

}  // namespace
