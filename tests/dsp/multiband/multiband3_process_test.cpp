// The nine-band block's block step: transparent bands, band selectivity, channel 1 on a job
// thread (bit-identical to the unthreaded run, a failed job thread), the link flags, the coupling
// matrix and coupling, the Auto EQ level path and the scratch pool.
#include <emmintrin.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fft_table.h"
#include "platform/semaphore.h"
#include "platform/vecmath.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/context_windows.h"
#include "dsp/common/scratch.h"
#include "dsp/common/scratch_record.h"
#include "dsp/kernels/chain_windows.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "support/multiband3_instances.h"
#include "support/frame_context.h"
#include "support/test_labels.h"

namespace {

constexpr int kRow = Multiband3::kRow;
constexpr int kN = 4096;
constexpr float kRate = 48000.0f;

// A job thread of the chain's kind: waits on its start semaphore, runs the block's job for
// channel 1, posts done. A slot marked failed is never posted to.
struct JobThread {
    Semaphore go{}, done{};
    std::atomic<int32_t> code{0};
    std::atomic<uint8_t> failed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> runs{0};
    Multiband3* block = nullptr;
    std::thread thread;
    explicit JobThread(Multiband3* b) : block(b) {
        go.Reset(0);
        done.Reset(0);
        thread = std::thread([this] {
            for (;;) {
                while (go.WaitOnce() != 0) {
                }
                if (stop.load()) break;
                Multiband3::RunJob(block, code.load(std::memory_order_acquire), 1);
                runs.fetch_add(1);
                done.Post();
            }
        });
    }
    ~JobThread() {
        stop = true;
        go.Post();
        thread.join();
    }
    void Slots(Multiband3JobSlot (&slots)[2]) {
        slots[1] = {thread.native_handle(), &go, &done, &code, &failed};
    }
    int Value(Semaphore& s) {
        return s.Value();
    }
};

// The records the engine builds for the seven instances (job base, flags).
using mb3test::Instance;
using mb3test::kInstances;
using mb3test::make_record;

// Band records that pass their band at unity gain: a threshold above every level, unit output,
// no band clipper.
void transparent(MultibandSection& r) {
    for (int b = 0; b < 9; ++b) {
        BandRecord* d = r.bands[b];
        if (!d) continue;
        d->threshold = 1e9f;
        d->ratio = 4.0f;
        d->DetectionType = 5;
        d->amplification_out = 1.0f;
        d->clip = 2050000.0f;
        for (float& g : d->gains) g = 1.0f;
    }
}

// A chain context of N 4096 at 48 kHz with its window set and scratch pool.
struct Frame {
    std::unique_ptr<ScratchPool> pool{new ScratchPool()};
    ChainWindows* windows = alloc_chain_windows(kN);
    ChainContext context;
    ScratchRecord work;
    explicit Frame(int n = kN, int overlap = 1024) {
        context.scratchPool = pool.get();
        context.chainWindows = windows;
        testsupport::set_frame_geometry(context, n, overlap, kRate);
    }
    ~Frame() { free_chain_windows(windows); }
    int InUse() const {
        int n = 0;
        for (int i = 0; i < kScratchBufferCount; ++i) n += pool->in_use[i];
        return n;
    }
};

std::vector<float> noise_block(uint32_t seed, float amplitude = 3000.0f) {
    std::vector<float> x(2 * kRow, 0.0f);
    std::mt19937 g(seed);
    std::normal_distribution<float> d(0.0f, amplitude);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kN; ++i) x[c * kRow + i] = d(g);
    return x;
}

class Mb3Process : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_fft_specs(); }
    static void TearDownTestSuite() { release_fft_specs(); }
};

// Transparent bands of every type, mono and stereo, threaded and not: the block is the input
// times the output level. The Compressor bands' limiter stage holds its gain at or above
// Q x rcp(Q) (Q the limit level over the makeup gain): on a processor whose reciprocal estimate
// of Q lies above 1 / Q those bands pass 1 + that error (at most 1.5 x 2^-12).
struct TransparentCase {
    int type, channels;
    bool threaded, midSide;
};
class Mb3Transparent : public Mb3Process, public ::testing::WithParamInterface<TransparentCase> {};

ORLAVEX_LABELS("threads");
TEST_P(Mb3Transparent, OutputIsInputTimesAmplification) {
    const TransparentCase p = GetParam();
    auto rec = make_record(p.type == 1 ? 30 : 60);
    transparent(*rec);
    rec->Type12 = p.type;
    rec->Amplification = 0.5f;
    if (p.midSide) {
        Compressor2Settings* s0 = rec->compressors[0];
        s0->switch4 = 1;
        s0->speedupValues[0] = 0.0f;
        s0->speedupValues[1] = 1.0f;  // width
        s0->speedupValues[2] = 1.0f;  // scale
        s0->matrix_threshold_relative = 1.0f;
    }
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 30, false, false, false));
    m->threaded = p.threaded ? 1 : 0;
    Frame f;
    JobThread job(m.get());
    Multiband3JobSlot slots[2];
    job.Slots(slots);
    const float Q = 2050000.0f;  // makeup gain 1
    const double limiterFloor = p.type == 1 ? std::max(1.0f, Q * rcp_estimate(Q)) : 1.0;
    for (int block = 0; block < 2; ++block) {
        std::vector<float> x = noise_block(11 + block), in = x;
        m->Process(&f.work, slots, &f.context, x.data(), p.channels);
        ASSERT_EQ(m->claimFailures.load(), 0);
        EXPECT_EQ(m->midSideActive, p.midSide ? 1 : 0);
        for (const auto& c : m->compressorBands) {
            if (c) {
                ASSERT_EQ(c->makeupGain, 1.0f);
            }
        }
        double peak = 0.0, err = 0.0;
        for (int c = 0; c < p.channels; ++c)
            for (int i = 0; i < kN; ++i) {
                peak = std::max(peak, double(std::fabs(in[c * kRow + i])));
                err = std::max(err, std::fabs(x[c * kRow + i] - 0.5 * limiterFloor * in[c * kRow + i]));
            }
        // A float forward transform of 2^12 points and one inverse per band: rms about
        // eps sqrt(2 x 12) = 3e-7 of the signal, the worst of 8192 samples at most about
        // 2 x 12 eps = 1.5e-6 of the peak.
        EXPECT_LT(err / peak, 1e-5) << "block " << block;
        EXPECT_EQ(f.InUse(), 0);
    }
    // Channel 1 went to the job thread exactly when threaded with two channels (mid/side keeps
    // the block on its own thread).
    EXPECT_EQ(job.runs.load(), p.threaded && p.channels == 2 && !p.midSide ? 2 * (p.type == 1 ? 2 : 1) : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Types, Mb3Transparent,
    ::testing::Values(TransparentCase{1, 2, false, false}, TransparentCase{1, 2, true, false},
                      TransparentCase{1, 1, true, false}, TransparentCase{2, 2, false, false},
                      TransparentCase{2, 2, true, false}, TransparentCase{2, 1, false, false},
                      TransparentCase{3, 2, true, false}, TransparentCase{3, 1, true, false},
                      TransparentCase{2, 2, true, true}, TransparentCase{3, 2, false, true}));

// The Compressor bands get the coefficients and curve tables of their gain step (release steps,
// the limiter's recovery) every block, as a Compressor's own block step makes them before its
// gains: a loud burst is compressed, the output stays finite, and the band gains recover after
// the burst instead of staying where the burst left them.
TEST_F(Mb3Process, CompressorBandsRecoverAfterABurst) {
    auto rec = make_record(30);
    rec->Type12 = 1;
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 30, false, false, false));
    m->threaded = 0;
    Frame f(kN, kN / 2);
    const int hop = kN / 2;
    std::vector<double> levelDb;
    for (int block = 0; block < 27; ++block) {
        const double a = block < 6 ? 30000.0 : 300.0;
        std::vector<float> x(2 * kRow, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kN; ++i) x[c * kRow + i] = float(a * std::sin(2.0 * M_PI * 1000.0 * (block * hop + i) / kRate));
        const std::vector<float> in = x;
        m->Process(&f.work, nullptr, &f.context, x.data(), 2);
        ASSERT_EQ(m->claimFailures.load(), 0);
        double e = 0.0, eIn = 0.0;
        for (int i = 0; i < kN; ++i) {
            ASSERT_TRUE(std::isfinite(x[i])) << "block " << block << " at " << i;
            if (i >= kN / 4 && i < 3 * kN / 4) {
                e += double(x[i]) * x[i];
                eIn += double(in[i]) * in[i];
            }
        }
        levelDb.push_back(10.0 * std::log10(e / eIn));
    }
    EXPECT_LT(levelDb[5], -2.0) << "the burst is compressed";
    EXPECT_LT(levelDb[6], -2.0) << "the gain does not jump back";
    EXPECT_GT(levelDb[26], -0.5) << "0.85 s after the burst the bands have recovered";
}

// A sine at band k's centre with 24 dB per octave comes out of band k: at least 90 % of the
// output energy is in band k's row of the band output.
TEST_F(Mb3Process, SineAtABandCentreStaysInItsBand) {
    auto rec = make_record(60);
    transparent(*rec);
    rec->Bands = 9;
    for (int b = 0; b < 9; ++b) rec->Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
    for (float& s : rec->perBand) s = 24.0f;
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    m->threaded = 0;
    Frame f;
    std::vector<float> bands(9 * 2 * kRow, 0.0f);
    for (int k : {1, 4, 7}) {
        SCOPED_TRACE(k);
        std::vector<float> x(2 * kRow, 0.0f);
        for (int i = 0; i < kN; ++i) x[i] = x[kRow + i] = 5000.0f * std::sin(2.0f * float(M_PI) * rec->Freq_band[k] * i / kRate);
        m->Process(&f.work, nullptr, &f.context, x.data(), 2, nullptr, bands.data());
        double total = 0.0, own = 0.0;
        for (int b = 0; b < 9; ++b)
            for (int i = 0; i < kN; ++i) {
                const double v = bands[(b * 2) * kRow + i];
                total += v * v;
                if (b == k) own += v * v;
            }
        EXPECT_GE(own / total, 0.9);
    }
}

// All seven instances, at the main chain's frames and at the low-latency chain's (128 samples, a
// hop of 32, where the unthreaded block makes both channels' band steps in one call): channel 1 on
// a job thread gives output bit-identical to the unthreaded run; a job slot marked failed runs
// channel 1 on the calling thread, equal too, and counts it (checked on a Compressor instance and
// an Auto EQ instance).
ORLAVEX_LABELS("threads");
TEST_F(Mb3Process, ThreadedRunIsBitIdenticalForEveryInstance) {
    for (const auto& [n, overlap] : {std::pair{kN, 1024}, std::pair{128, 96}}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        Frame f(n, overlap);
        for (const Instance& in : kInstances) {
            SCOPED_TRACE(in.base);
            const bool withFailed = in.base == 20 || in.base == 80;
            auto recA = make_record(in.base);
            auto recB = make_record(in.base);
            auto recC = make_record(in.base);
            std::unique_ptr<Multiband3> plain(
                new Multiband3(in.natural, recA.get(), in.base, false, in.autoEq, in.agc));
            std::unique_ptr<Multiband3> threaded(
                new Multiband3(in.natural, recB.get(), in.base, false, in.autoEq, in.agc));
            std::unique_ptr<Multiband3> failed(
                new Multiband3(in.natural, recC.get(), in.base, false, in.autoEq, in.agc));
            plain->threaded = 0;
            threaded->threaded = failed->threaded = 1;
            JobThread job(threaded.get()), dead(failed.get());
            dead.failed = 1;
            Multiband3JobSlot slots[2], deadSlots[2];
            job.Slots(slots);
            dead.Slots(deadSlots);
            for (int block = 0; block < 2; ++block) {
                std::vector<float> a = noise_block(100 + block, 9000.0f), b = a, c = a;
                plain->Process(&f.work, nullptr, &f.context, a.data(), 2);
                threaded->Process(&f.work, slots, &f.context, b.data(), 2);
                if (withFailed) failed->Process(&f.work, deadSlots, &f.context, c.data(), 2);
                ASSERT_EQ(plain->claimFailures.load(), 0);
                for (int ch = 0; ch < 2; ++ch) {
                    const size_t at = size_t(ch) * kRow, bytes = sizeof(float) * size_t(n);
                    EXPECT_EQ(0, std::memcmp(a.data() + at, b.data() + at, bytes)) << "block " << block;
                    if (withFailed) {
                        EXPECT_EQ(0, std::memcmp(a.data() + at, c.data() + at, bytes)) << "block " << block;
                    }
                }
            }
            EXPECT_GT(job.runs.load(), 0);
            EXPECT_EQ(dead.runs.load(), 0);
            EXPECT_EQ(failed->jobFallbacks.load() > 0, withFailed);
            EXPECT_EQ(threaded->jobFallbacks.load(), 0);
            EXPECT_EQ(f.InUse(), 0);
        }
    }
}

// The blocks of Compressor bands (the natural dynamics block and the combined form) with both
// channels on one thread, unthreaded and threaded without a job thread (as the low-latency chain
// runs them), make each band's two channels' gains in one call: block after block, every output
// row (the block's samples and every band's row of both channels), every band's signal row and
// gain row are the bits of channel 1 on a job thread, the channels' band work one after the
// other. The combined form with a channel separation below 1 links the two channels' side chains
// between the stages, with band coupling on every band's gains take the look-ahead request, and
// the flat-response correction follows the gains: a band's gains made before its channels are
// linked, or corrected before its gains, changes these rows.
ORLAVEX_LABELS("threads");
TEST_F(Mb3Process, CompressorBandsOfBothChannelsTogetherAreTheChannelsInTurn) {
    struct Case {
        int base;
        float separation;  // < 0: the record's own
        float coupling;
        int overlap;
    };
    const Case cases[] = {{20, -1.0f, 0.0f, 1024}, {20, -1.0f, 0.5f, 2048}, {30, 0.5f, 0.0f, 1024},
                          {30, 0.0f, 0.5f, 2048},  {30, 1.0f, 0.0f, 2048}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "base " << k.base << " separation " << k.separation << " coupling "
                                        << k.coupling << " overlap " << k.overlap);
        Frame f(kN, k.overlap);
        std::unique_ptr<MultibandSection> recs[3];
        std::unique_ptr<Multiband3> m[3];  // per channel on a job thread, unthreaded, no job thread
        for (int i = 0; i < 3; ++i) {
            recs[i] = make_record(k.base);
            recs[i]->Type12 = 1;  // the natural dynamics block's own; the combined form's as set
            recs[i]->band_coupling = k.coupling;
            if (k.separation >= 0.0f)
                for (BandRecord* d : recs[i]->bands)
                    if (d) d->channel_separation = k.separation;
            m[i].reset(new Multiband3(k.base == 20, recs[i].get(), k.base, false, false, false));
            m[i]->threaded = i == 1 ? 0 : 1;
        }
        JobThread job(m[0].get());
        Multiband3JobSlot slots[2];
        job.Slots(slots);
        const Multiband3JobSlot* given[3] = {slots, nullptr, nullptr};
        for (int block = 0; block < 3; ++block) {
            std::vector<float> x[3], bands[3];
            for (int i = 0; i < 3; ++i) {
                x[i] = noise_block(400 + block, 9000.0f);
                bands[i].assign(9 * 2 * kRow, 0.0f);
                m[i]->Process(&f.work, given[i], &f.context, x[i].data(), 2, nullptr, bands[i].data());
                ASSERT_EQ(m[i]->claimFailures.load(), 0);
            }
            for (int i = 1; i < 3; ++i) {
                SCOPED_TRACE(testing::Message() << (i == 1 ? "unthreaded" : "no job thread") << ", block " << block);
                EXPECT_EQ(0, std::memcmp(x[0].data(), x[i].data(), sizeof(float) * x[0].size()));
                EXPECT_EQ(0, std::memcmp(bands[0].data(), bands[i].data(), sizeof(float) * bands[0].size()));
                // The frame of every band's signal row: the row's padding past the frame is no
                // part of the band's signal, and the job thread's run does not leave it as this
                // thread's does.
                for (int b = 0; b < Multiband3::kBands; ++b)
                    for (int c = 0; c < 2; ++c)
                        EXPECT_EQ(0, std::memcmp(m[0]->bandSignal[b][c], m[i]->bandSignal[b][c], sizeof(float) * kN))
                            << "band " << b << " channel " << c;
                for (int b = 0; b < Multiband3::kBands; ++b) {
                    const Compressor* p = m[0]->compressorBands[b];
                    const Compressor* q = m[i]->compressorBands[b];
                    ASSERT_EQ(p == nullptr, q == nullptr);
                    if (!p) continue;
                    EXPECT_EQ(0, std::memcmp(p->gainRow, q->gainRow, sizeof(p->gainRow))) << "band " << b;
                    EXPECT_EQ(0, std::memcmp(p->binGainRow, q->binGainRow, sizeof(p->binGainRow))) << "band " << b;
                }
            }
        }
        EXPECT_GT(job.runs.load(), 0);
        EXPECT_EQ(m[0]->jobFallbacks.load(), 0);
        EXPECT_GT(m[2]->jobFallbacks.load(), 0);
        EXPECT_EQ(f.InUse(), 0);
    }
}

// Every instance at its construction values, two blocks of noise: the output is the same whether
// the scratch pool's buffers held zeros or another user's leftovers before the block (no row is
// read before this block wrote it), and it carries the programme.
TEST_F(Mb3Process, OutputDoesNotDependOnWhatTheScratchBuffersHeld) {
    Frame clean, used;
    std::fill(std::begin(used.pool->buffers), std::end(used.pool->buffers), 12345.0f);
    for (const Instance& in : kInstances) {
        SCOPED_TRACE(in.base);
        auto recA = make_record(in.base), recB = make_record(in.base);
        std::unique_ptr<Multiband3> a(new Multiband3(in.natural, recA.get(), in.base, false, in.autoEq, in.agc));
        std::unique_ptr<Multiband3> b(new Multiband3(in.natural, recB.get(), in.base, false, in.autoEq, in.agc));
        a->threaded = b->threaded = 0;
        for (int block = 0; block < 2; ++block) {
            std::vector<float> x = noise_block(300 + block), y = x;
            a->Process(&clean.work, nullptr, &clean.context, x.data(), 2);
            b->Process(&used.work, nullptr, &used.context, y.data(), 2);
            ASSERT_EQ(a->claimFailures.load() + b->claimFailures.load(), 0);
            EXPECT_EQ(0, std::memcmp(x.data(), y.data(), sizeof(float) * x.size())) << "block " << block;
            double energy = 0.0;
            for (float v : x) energy += double(v) * v;
            EXPECT_GT(energy, 0.0) << "block " << block;
        }
    }
}

// One channel on a threaded block never touches the job slot's semaphores.
ORLAVEX_LABELS("threads");
TEST_F(Mb3Process, OneChannelTouchesNoSemaphore) {
    auto rec = make_record(60);
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    m->threaded = 1;
    JobThread job(m.get());
    Multiband3JobSlot slots[2];
    job.Slots(slots);
    Frame f;
    std::vector<float> x = noise_block(5);
    m->Process(&f.work, slots, &f.context, x.data(), 1);
    EXPECT_EQ(job.runs.load(), 0);
    EXPECT_EQ(job.Value(job.go), 0);
    EXPECT_EQ(job.Value(job.done), 0);
    EXPECT_EQ(m->jobFallbacks.load(), 0);
}

// The link flags for 2 to 9 bands in both forms, with every link on and every link off. Each
// row: the flags of bands 0 .. n - 1 as a string.
TEST(Mb3LinkFlags, TableForBothForms) {
    struct Row {
        bool threshold, on;
        const char* flags[8];  // n = 2 .. 9
    };
    const Row rows[] = {
        {false, true, {"11", "111", "1111", "11111", "111111", "1110111", "11100111", "111000111"}},
        {false, false, {"00", "000", "0000", "00000", "000000", "0000000", "00000000", "000000000"}},
        {true, true, {"10", "111", "1111", "11111", "111111", "1111111", "11101111", "111001111"}},
        {true, false, {"00", "001", "0010", "00100", "001000", "0010000", "00100000", "001000000"}},
    };
    for (const Row& r : rows)
        for (int n = 2; n <= 9; ++n) {
            Multiband3LinkInputs in;
            in.bandCount = n;
            in.thresholdForm = r.threshold;
            if (r.threshold) {
                in.A = 0.0f;
                in.B = r.on ? 2.0f : 32.0f;
                for (float& t : in.thresholds) t = r.on ? 4.0f : 32.0f;
            } else {
                in.A = r.on ? 0.5f : 0.0f;
                in.link21 = in.linkNm2Nm1 = in.linkNm1N = r.on ? 0.5f : 0.0f;
            }
            uint8_t flags[9];
            const uint8_t any = multiband3_link_flags(in, flags);
            std::string got;
            for (int k = 0; k < n; ++k) got += char('0' + flags[k]);
            for (int k = n; k < 9; ++k) EXPECT_EQ(flags[k], 0);
            EXPECT_EQ(got, r.flags[n - 2]) << "threshold " << r.threshold << " on " << r.on << " n " << n;
            EXPECT_EQ(any != 0, got.find('1') != std::string::npos);
        }
}

// A link the operator turns off is off in the next block (no flag survives from the block before).
TEST_F(Mb3Process, LinkTurnedOffIsOffNextBlock) {
    auto rec = make_record(60);
    rec->Bands = 6;
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    m->compressorType = 2;
    m->linkA = 0.0f;
    rec->link_2_1 = 0.5f;
    m->PlanBands();
    EXPECT_EQ(m->bandLinked[2], 1);
    rec->link_2_1 = 0.0f;
    m->PlanBands();
    EXPECT_EQ(m->bandLinked[2], 0);
    EXPECT_EQ(m->anyBandLinked, 0);
}

// Coupling matrix: amount per octave, near centres, a zero Norm row, the rebuild's link clearing
// and the identity written once when coupling goes off.
TEST_F(Mb3Process, CouplingMatrix) {
    auto rec = make_record(60);
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    rec->loosen_lowest = rec->loosen_highest = 0.0f;
    for (uint8_t& a : rec->matrixAuto) a = 1;
    for (uint8_t& a : rec->matrixNorm) a = 0;
    const float freqs[4] = {1000.0f, 2000.0f, 4000.0f, 4020.0f};
    for (int b = 0; b < 4; ++b) rec->Freq_band[b] = freqs[b];
    m->bandCount = 4;
    m->bandCoupling = 0.5f;
    m->couplingActive = 1;
    for (uint8_t& f : m->bandLinked) f = 1;
    m->UpdateCouplingMatrix();
    EXPECT_FLOAT_EQ(m->couplingMatrix[0][1], 0.5f);
    EXPECT_NEAR(m->couplingMatrix[0][2], 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(m->couplingMatrix[2][3], 1.0f);  // closer than a ratio of 1.01
    EXPECT_FLOAT_EQ(m->couplingMatrix[1][1], 1.0f);
    EXPECT_EQ(m->bandLinked[0] + m->bandLinked[1] + m->bandLinked[2] + m->bandLinked[3], 4);  // 4 bands: none cleared
    EXPECT_EQ(rec->matrixTouched.load(), 1);
    // No change, no rebuild.
    const int builds = m->matrixRebuilds;
    m->UpdateCouplingMatrix();
    EXPECT_EQ(m->matrixRebuilds, builds);
    // A manual row of zeros with Norm: 0.0001 per entry.
    rec->matrixAuto[1] = 0;
    rec->matrixNorm[1] = 1;
    for (float& v : rec->couplingMatrixStored[1]) v = 0.0f;
    m->UpdateCouplingMatrix();
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m->couplingMatrix[1][j], 0.0001f);
    // One band: the rebuild clears entry 0 only; seven bands: entry 3 only.
    m->bandCount = 1;
    m->UpdateCouplingMatrix();
    EXPECT_EQ(m->bandLinked[0], 0);
    EXPECT_EQ(m->bandLinked[1], 1);
    for (uint8_t& f : m->bandLinked) f = 1;
    m->bandCount = 7;
    m->UpdateCouplingMatrix();
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m->bandLinked[k], k == 3 ? 0 : 1) << k;
    // Off: the identity is written once.
    rec->matrixTouched = 0;
    m->couplingActive = 0;
    m->UpdateCouplingMatrix();
    EXPECT_EQ(rec->matrixTouched.load(), 1);
    EXPECT_FLOAT_EQ(rec->couplingMatrixStored[2][2], 1.0f);
    EXPECT_FLOAT_EQ(rec->couplingMatrixStored[2][1], 0.0f);
    rec->matrixTouched = 0;
    rec->couplingMatrixStored[2][1] = 0.3f;
    m->UpdateCouplingMatrix();
    EXPECT_EQ(rec->matrixTouched.load(), 0);
    EXPECT_FLOAT_EQ(rec->couplingMatrixStored[2][1], 0.3f);
}

// Coupling of the gain rows: a matrix-weighted harmonic mean; "only pull down" never raises a
// band's gain.
TEST_F(Mb3Process, CouplingOnlyPullsDownWhenAsked) {
    auto rec = make_record(60);
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    m->compressorType = 2;
    m->bandCount = 2;
    m->bandEnabled[0] = m->bandEnabled[1] = 1;
    m->couplingMatrix[0][0] = m->couplingMatrix[1][1] = 0.5f;
    m->couplingMatrix[0][1] = m->couplingMatrix[1][0] = 0.5f;
    m->couplingFirst[0] = m->couplingFirst[1] = 0;
    m->couplingLast[0] = m->couplingLast[1] = 1;
    std::vector<float> coupled(2 * 2 * kRow, 0.0f);
    for (int b = 0; b < 2; ++b) {
        Compressor2* c = m->compressor2Bands[b];
        c->coupledGainRows = coupled.data() + b * 2 * kRow;
        c->decimated = 0;
        for (int i = 0; i < kRow; ++i) c->bandGainRow[0][i] = b == 0 ? 0.25f : 1.0f;
    }
    for (uint8_t pull : {0, 1}) {
        rec->band_coupling_only_pull_down = pull;
        m->CoupleBandRows(1);
        const float low = coupled[100], high = coupled[2 * kRow + 100];
        // Harmonic mean of 0.25 and 1.0 with equal weights: 0.4, which would raise band 0;
        // pulling down only, band 0 keeps its own 0.25.
        EXPECT_NEAR(low, pull ? 0.25f : 0.4f, 1e-5f);
        EXPECT_NEAR(high, 0.4f, 1e-5f);
        EXPECT_EQ(m->compressor2Bands[0]->coupledInUse[0], 1);
    }
}

// The coupled rows of nine bands against the element-by-element form of the harmonic mean:
// the four-wide part with the estimated reciprocal and one Newton step, the columns summed in
// order, the tail with exact division. Lengths that end inside a run of elements, a band that
// is off (its row still feeds the others), a hand-set row and both pull-down settings.
float coupling_reciprocal(float a) {
    const __m128 v = _mm_set1_ps(a);
    const __m128 r = rcp_estimate_ps(v);
    return _mm_cvtss_f32(_mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(v, _mm_mul_ps(r, r))));
}

TEST_F(Mb3Process, CoupledRowsMatchTheElementwiseHarmonicMean) {
    auto rec = make_record(60);
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    for (int b = 0; b < 9; ++b) rec->Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
    rec->matrixAuto[4] = 0;
    for (int j = 0; j < 9; ++j) rec->couplingMatrixStored[4][j] = j == 4 ? 1.0f : (j == 0 || j == 8 ? 0.2f : 0.0f);
    m->compressorType = 2;
    m->bandCount = 9;
    m->bandCoupling = 0.4f;
    m->couplingActive = 1;
    for (uint8_t& e : m->bandEnabled) e = 1;
    m->bandEnabled[6] = 0;
    m->UpdateCouplingMatrix();
    std::vector<float> coupled(9 * 2 * kRow, -1.0f);
    std::mt19937 g(11);
    std::uniform_real_distribution<float> gain(0.02f, 1.5f);
    for (int b = 0; b < 9; ++b) {
        Compressor2* c = m->compressor2Bands[b];
        c->coupledGainRows = coupled.data() + b * 2 * kRow;
        c->decimated = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kRow; ++i) c->bandGainRow[ch][i] = gain(g);
    }
    for (const int length : {4096, 4093, 61, 30, 3}) {
        for (const uint8_t pull : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " pull down " << int(pull));
            std::fill(coupled.begin(), coupled.end(), -1.0f);
            m->fft_size = length;
            rec->band_coupling_only_pull_down = pull;
            m->CoupleBandRows(2);
            int mismatches = 0;
            for (int i = 0; i < 9; ++i) {
                const int f = m->couplingFirst[i], l = m->couplingLast[i];
                for (int ch = 0; ch < 2; ++ch) {
                    const float* own = m->compressor2Bands[i]->bandGainRow[ch];
                    const float* out = coupled.data() + (i * 2 + ch) * kRow;
                    for (int k = 0; k < length; ++k) {
                        float want;
                        if (i == 6) {
                            want = -1.0f;  // an off band is not coupled
                        } else if (k < (length & ~3)) {
                            float a = m->couplingMatrix[i][f] * coupling_reciprocal(m->compressor2Bands[f]->bandGainRow[ch][k]);
                            for (int j = f + 1; j <= l; ++j)
                                a += m->couplingMatrix[i][j] * coupling_reciprocal(m->compressor2Bands[j]->bandGainRow[ch][k]);
                            want = coupling_reciprocal(a);
                        } else {
                            float a = 0.0f + m->couplingMatrix[i][f] / m->compressor2Bands[f]->bandGainRow[ch][k];
                            for (int j = f + 1; j <= l; ++j)
                                a += m->couplingMatrix[i][j] / m->compressor2Bands[j]->bandGainRow[ch][k];
                            want = 1.0f / a;
                        }
                        if (pull && i != 6) want = std::min(own[k], want);
                        if (out[k] != want && mismatches++ < 5)
                            ADD_FAILURE() << "band " << i << " channel " << ch << " element " << k << ": " << out[k]
                                          << " instead of " << want;
                    }
                    EXPECT_EQ(out[length], -1.0f) << "written past the row's length, band " << i;
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
    for (int b = 0; b < 9; ++b) m->compressor2Bands[b]->coupledGainRows = nullptr;
}

// The release-gate tables of a stereo block, both channels side by side, against one channel
// at a time over two blocks (the carried overlap and envelope feed the second): the same bits
// for both window variants, overlaps below and above half the frame, and starting envelopes
// that need the guard (not a number, runaway, negative). The second window variant with an
// overlap below half the frame reads its carried part past the row's end: that counts 0 and
// never reaches the other channel's row.
TEST_F(Mb3Process, StereoGateTablesEqualOneChannelAtATime) {
    struct Case {
        uint8_t variant;
        int overlap;
        float e0, e1;
    };
    const Case cases[] = {{0, 1024, 0.5f, NAN}, {1, 1024, 2e13f, 3.0f}, {1, 3072, -1.0f, 10.0f}, {0, 3072, 100.0f, 0.0f}};
    auto rec = make_record(60);
    rec->gate_threshold_hard = 2.0f;
    rec->gate = 400.0f;
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << int(t.variant) << " overlap " << t.overlap);
        Frame f(kN, t.overlap);
        std::unique_ptr<Multiband3> pair(new Multiband3(false, rec.get(), 60, false, false, false));
        std::unique_ptr<Multiband3> single(new Multiband3(false, rec.get(), 60, false, false, false));
        std::vector<float> tablePair(2 * kRow, 0.0f), tableSingle(2 * kRow, 0.0f);
        std::mt19937 g(17);
        std::uniform_real_distribution<float> carried(-50.0f, 50.0f);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < kRow; ++k) pair->gateOverlap[c][k] = carried(g);
        for (Multiband3* m : {pair.get(), single.get()}) {
            m->SetFftOrder(12);
            m->windowVariant = t.variant;
            m->gateEnvelope[0] = t.e0;
            m->gateEnvelope[1] = t.e1;
        }
        std::memcpy(single->gateOverlap, pair->gateOverlap, sizeof(pair->gateOverlap));
        pair->bandBinTable = tablePair.data();
        single->bandBinTable = tableSingle.data();
        // Channel 0's first table element by element: e = p e + (1 - p) |carried input|, the
        // table min(max(e - 2, 0) / 398, 1), the envelope kept at the overlap boundary; the
        // carried row counts 0 past its end.
        std::vector<float> want(kN);
        float wantBoundary = 0.0f;
        {
            const std::vector<float> x = noise_block(40, 100.0f);
            const float* wA = context_window(&f.context);
            const float* wB = context_analysis(&f.context);
            std::vector<float> o(pair->gateOverlap[0], pair->gateOverlap[0] + kRow);
            const int h = t.overlap, head = kN - h;
            float e = std::isnan(t.e0) ? 1.0f : (t.e0 > 1e13f || t.e0 < 0.0f) ? 0.0f : t.e0;
            const float p = 0.97f, q = 1.0f - p;
            for (int k = 0; k < kN; ++k) {
                if (t.variant == 0) {
                    const float carried = h + k < kRow ? o[h + k] : 0.0f;
                    e = k < h ? p * e + q * std::fabs(x[k] * wA[k] + carried) : p * e + q * wB[k] * std::fabs(x[k]);
                } else {
                    const float v = x[k] * wA[k] + (k < std::max(head, h) && head + k < kRow ? o[head + k] : 0.0f);
                    o[k] = v;
                    e = p * e + q * std::fabs(v * wB[k]);
                }
                want[k] = std::min(std::max(e - 2.0f, 0.0f) / 398.0f, 1.0f);
                if (k == (t.variant == 0 ? h : head) - 1) wantBoundary = e;
            }
        }
        int inside = 0;
        for (uint32_t block = 0; block < 2; ++block) {
            const std::vector<float> x = noise_block(40 + block, 100.0f);
            pair->GateTable(&f.context, x.data(), 0, 2, 0.97f);
            single->GateTable(&f.context, x.data(), 0, 1, 0.97f);
            single->GateTable(&f.context, x.data(), 1, 1, 0.97f);
            EXPECT_EQ(std::memcmp(tablePair.data(), tableSingle.data(), sizeof(float) * tablePair.size()), 0) << block;
            EXPECT_EQ(std::memcmp(pair->gateOverlap, single->gateOverlap, sizeof(pair->gateOverlap)), 0) << block;
            EXPECT_EQ(std::memcmp(pair->gateEnvelope, single->gateEnvelope, sizeof(pair->gateEnvelope)), 0) << block;
            if (block == 0) {
                EXPECT_EQ(std::memcmp(tablePair.data(), want.data(), sizeof(float) * kN), 0);
                EXPECT_EQ(pair->gateEnvelope[0], wantBoundary);
            }
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < kN; ++k) inside += tablePair[c * kRow + k] > 0.0f && tablePair[c * kRow + k] < 1.0f;
        }
        EXPECT_GT(inside, kN);  // the table moves between its ends rather than sitting at one
        // Channel 0 reads nothing of channel 1's carried row, whatever the overlap.
        const std::vector<float> x = noise_block(50, 100.0f);
        std::memcpy(single->gateOverlap, pair->gateOverlap, sizeof(pair->gateOverlap));
        single->gateEnvelope[0] = pair->gateEnvelope[0];
        for (float& v : single->gateOverlap[1]) v = 1e6f;
        pair->GateTable(&f.context, x.data(), 0, 1, 0.97f);
        single->GateTable(&f.context, x.data(), 0, 1, 0.97f);
        EXPECT_EQ(std::memcmp(tablePair.data(), tableSingle.data(), sizeof(float) * kRow), 0);
        pair->bandBinTable = single->bandBinTable = nullptr;
    }
}

// Auto EQ level path on hand-made band rows.
class Mb3AutoEq : public Mb3Process {
protected:
    void SetUp() override {
        rec = make_record(80);
        m.reset(new Multiband3(false, rec.get(), 80, false, true, false));
        Geometry(*m, 3);
        for (int b = 0; b < 3; ++b) {
            m->bandEnabled[b] = 1;
            Compressor2* c = m->compressor2Bands[b];
            c->decimated = 0;
            c->decimationShift = 0;
            c->coupledGainRows = coupled.data() + b * 2 * kRow;
            c->detectRowsA = levels.data() + b * 2 * kRow;
            rec->bands[b]->threshold = 10000.0f;
            rec->gateThresholdHardBand[b] = 0.0f;
            rec->minimumLevel[b] = -12.0f;
            rec->maximumLevel[b] = 12.0f;
            rec->voiceEffect[b] = 0.0f;
            rec->effectStrength[b] = 1.0f;
            Gains(b, 1.0f);
        }
        rec->voice_effect_allbands = 0.0f;
        m->autoEqRows[0] = sums.data();
        m->autoEqRows[1] = sums.data() + kRow;
    }
    // The Auto EQ switches and the frame geometry (N 4096, hop 2048) the block set-up leaves.
    static void Geometry(Multiband3& x, int bands) {
        x.compressorType = 2;
        x.autoEqLevelMode = 1;
        x.abruptChangeProtection = 0;
        x.bandCount = bands;
        x.SetFftOrder(12);
        x.sampleRate = kRate;
        x.blockFrame = kN;
        x.blockHop = 2048;
        x.blockOverlap = 2048;
    }
    void Gains(int b, float g) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kRow; ++i) m->compressor2Bands[b]->bandGainRow[c][i] = g;
    }
    float Out(int b, int c = 0, int i = 500) { return coupled[(b * 2 + c) * kRow + i]; }

    std::unique_ptr<MultibandSection> rec;
    std::unique_ptr<Multiband3> m;
    std::vector<float> coupled = std::vector<float>(9 * 2 * kRow, 0.0f);
    std::vector<float> levels = std::vector<float>(9 * 2 * kRow, 100.0f);
    std::vector<float> sums = std::vector<float>(2 * kRow, 0.0f);
};

TEST_F(Mb3AutoEq, EqualBandGainsGiveUnity) {
    for (int b = 0; b < 3; ++b) Gains(b, 0.7f);
    m->AutoEqLevels(2);
    for (int b = 0; b < 3; ++b)
        for (int c = 0; c < 2; ++c)
            for (int i : {0, 777, kN - 1}) EXPECT_NEAR(Out(b, c, i), 0.25f, 1e-6f) << b << " " << c << " " << i;
}

TEST_F(Mb3AutoEq, EffectStrengthZeroGivesUnityWithinFloorAndCeiling) {
    Gains(0, 0.3f);
    Gains(1, 1.0f);
    Gains(2, 0.05f);
    for (float& e : rec->effectStrength) e = 0.0f;
    rec->minimumLevel[1] = 3.0f;    // floor above unity
    rec->maximumLevel[2] = -6.0f;   // a ceiling never goes below unity
    m->AutoEqLevels(1);
    EXPECT_NEAR(Out(0), 0.25f, 1e-6f);
    EXPECT_NEAR(Out(1), 0.25f * std::pow(10.0f, 3.0f / 20.0f), 1e-5f);
    EXPECT_NEAR(Out(2), 0.25f, 1e-6f);
    // With full effect the bands keep their differences: the quiet band comes out above unity.
    for (float& e : rec->effectStrength) e = 1.0f;
    rec->minimumLevel[1] = -12.0f;
    rec->maximumLevel[2] = 12.0f;
    m->AutoEqLevels(1);
    EXPECT_GT(Out(1), 0.25f);
}

TEST_F(Mb3AutoEq, FullSpeechWithVoiceEffectCeilsAtUnity) {
    Gains(0, 0.2f);
    Gains(1, 1.0f);
    Gains(2, 1.0f);
    m->speechAmount = 1.0f;
    rec->voiceEffect[1] = 1.0f;
    m->AutoEqLevels(1);
    EXPECT_FLOAT_EQ(Out(1), 0.25f);  // would be above unity without the voice effect
    EXPECT_GT(Out(2), 0.25f);
}

TEST_F(Mb3AutoEq, UngatedBandRecoversAtItsSpeed) {
    // Band 0 without a gate (0.016) and a gain left from earlier gating; band 1 gated deeply.
    rec->gateThresholdHardBand[0] = 0.016f;
    rec->gateRecoverySpeed[0] = 10.0f;
    m->autoEqGainDb[0] = 6.0f;
    rec->gateThresholdHardBand[1] = 0.9f;
    rec->gatePullSpeed[1] = 6.0f;
    m->compressor2Bands[1]->bandPeakLevel[0] = 2.0f;
    std::fill(levels.begin() + 2 * kRow, levels.begin() + 4 * kRow, 1.0f);  // band 1 quiet
    const float dt = 2048.0f / kRate;
    for (int block = 1; block <= 5; ++block) {
        m->AutoEqLevels(2);
        EXPECT_NEAR(m->autoEqGainDb[0], 6.0f - block * dt * 10.0f, 0.01f * block * dt * 10.0f) << block;
        EXPECT_EQ(m->autoEqGateDepth[0], 0.0f);
        EXPECT_EQ(m->autoEqBandLevel[0][0], -1.0f);
    }
    EXPECT_GT(m->autoEqGateDepth[1], 0.0f);  // the gated band does accumulate depth
}

// With the abrupt-change protection, four bands (band 3 enabled but without gain rows or
// detection rows, band 2 without a hold row): the band levels are the plain double sums of their
// detection rows, and the final gains are the element-by-element recurrence of the protection
// factors over the limited gains, bit for bit: each element's factor sum takes every enabled
// band's factor before that element, in band order; the factors and the shown ratios are the
// ones at the split element (here in the second of the path's tiles of elements).
TEST_F(Mb3AutoEq, ProtectedGainsAreTheElementByElementRecurrence) {
    std::unique_ptr<MultibandSection> recB = make_record(80);
    std::unique_ptr<Multiband3> open(new Multiband3(false, recB.get(), 80, false, true, false));
    std::vector<float> held(9 * 2 * kRow), coupledB(coupled.size()), sumsB(sums.size());
    std::mt19937 g(41);
    std::uniform_real_distribution<float> gain(0.3f, 1.5f), hold(0.5f, 1.5f), level(10.0f, 3000.0f);
    for (float& v : levels) v = level(g);
    for (float& v : held) v = hold(g);
    const float strength[4] = {1.0f, 0.6f, 0.8f, 0.5f}, speed[4] = {1.0f, 0.81f, 1.3f, 1.0f},
                start[4] = {0.9f, 1.05f, 0.7f, 0.95f};
    const int split = 100;
    for (Multiband3* x : {m.get(), open.get()}) {
        MultibandSection& r = x == m.get() ? *rec : *recB;
        Geometry(*x, 4);
        x->blockOverlap = kN - split;
        x->autoEqRows[0] = (x == m.get() ? sums : sumsB).data();
        x->autoEqRows[1] = (x == m.get() ? sums : sumsB).data() + kRow;
        r.voice_effect_allbands = 0.0f;
        for (int b = 0; b < 4; ++b) {
            Compressor2* c = x->compressor2Bands[b];
            x->bandEnabled[b] = 1;
            c->decimated = 0;
            c->decimationShift = 0;
            c->coupledGainRows = b < 3 ? (x == m.get() ? coupled : coupledB).data() + b * 2 * kRow : nullptr;
            c->detectRowsA = b < 3 ? levels.data() + b * 2 * kRow : nullptr;
            c->abruptRows = b < 2 && x == m.get() ? held.data() + b * 2 * kRow : nullptr;
            r.bands[b]->threshold = 10000.0f;
            r.gateThresholdHardBand[b] = 0.5f;
            r.minimumLevel[b] = -6.0f;
            r.maximumLevel[b] = 6.0f;
            r.voiceEffect[b] = 0.0f;
            r.effectStrength[b] = strength[b];
            x->autoEqSpeedRatio[b] = speed[b];
            x->protectionFactor[b] = start[b];
        }
    }
    std::mt19937 rows(43);
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < kRow; ++i)
            m->compressor2Bands[b]->bandGainRow[0][i] = open->compressor2Bands[b]->bandGainRow[0][i] = gain(rows);
    // `open` runs without the protection: its gain rows are the limited gains the protection
    // starts from, and its A and B rows are the same.
    m->abruptChangeProtection = 1;
    open->abruptChangeProtection = 0;
    m->AutoEqLevels(1);
    open->AutoEqLevels(1);

    for (int b = 0; b < 3; ++b) {
        double sum = 0.0;
        for (int k = 0; k < kN; ++k) sum += double(levels[b * 2 * kRow + k]) * levels[b * 2 * kRow + k];
        EXPECT_EQ(m->autoEqBandLevel[b][0], static_cast<float>(std::sqrt(sum)) / 10000.0f) << b;
    }
    EXPECT_EQ(m->autoEqBandLevel[3][0], 0.0f);

    float pf[4];
    std::copy(start, start + 4, pf);
    float sumE = 0.0f;
    for (float e : strength) sumE += e;
    std::vector<float> want(3 * kRow);
    float wantFactor[3] = {}, wantShown[3] = {};
    for (int k = 0; k < kN; ++k) {
        float sumPE = 0.0f;
        for (int b = 0; b < 4; ++b) sumPE += pf[b] * strength[b];
        const float norm = sumE > 0.0f && sumPE > 0.0f ? sumE / sumPE : 1.0f;
        const float lvl = std::sqrt(sumsB[k] / sumsB[kRow + k]);
        for (int b = 0; b < 3; ++b) {
            const float element = lvl * coupledB[b * 2 * kRow + k];
            const float h = b < 2 ? held[b * 2 * kRow + k] : 1.0f;
            float x = std::min(h * open->autoEqRatio[b][k] * std::sqrt(speed[b]), 1.0f);
            x = (x - 1.0f) * strength[b] + 1.0f;
            pf[b] = pf[b] <= x ? pf[b] * 0.999975f + x * 2.5e-05f : pf[b] * 0.9999f + x * 0.0001f;
            x = std::min(x, pf[b]);
            const float gp = element * norm;
            want[b * kRow + k] = std::max(x * gp, std::min(gp, 0.25f));
            if (k == split) {
                wantFactor[b] = pf[b];
                wantShown[b] = gp != 0.0f ? want[b * kRow + k] / gp : 1.0f;
            }
        }
    }
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(std::memcmp(want.data() + b * kRow, coupled.data() + b * 2 * kRow, sizeof(float) * kN), 0) << b;
        EXPECT_EQ(m->protectionFactor[b], wantFactor[b]) << b;
        EXPECT_EQ(m->protectionFactorShown[b][0].load(), wantShown[b]) << b;
    }
    EXPECT_EQ(m->protectionFactor[3], start[3]);  // no gain row: its factor stays
    // The protection moved the gains (the comparison is not of the unprotected rows).
    EXPECT_NE(std::memcmp(coupled.data(), coupledB.data(), sizeof(float) * kN), 0);
}

// Nine bands with the Auto EQ path, and type 3 with links: the pool's high-water mark stays at or
// below 94 and nothing stays claimed after the block. A pool that cannot supply the block passes
// it through untouched and gives back what it took.
TEST_F(Mb3Process, ScratchPoolPeakAndShortage) {
    Frame f;
    for (int base : {80, 60}) {
        SCOPED_TRACE(base);
        auto rec = make_record(base);
        rec->Bands = 9;
        for (int b = 0; b < 9; ++b) rec->Freq_band[b] = 40.0f * std::pow(2.0f, 1.1f * b);
        if (base == 60) {
            rec->Type12 = 3;
            for (float& t : rec->linkThresholds) t = 4.0f;
        }
        std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), base, false, base == 80, false));
        m->threaded = 0;
        std::vector<float> x = noise_block(3);
        m->Process(&f.work, nullptr, &f.context, x.data(), 2);
        EXPECT_EQ(m->claimFailures.load(), 0);
        EXPECT_GE(m->poolHighWater.load(), 85);
        EXPECT_LE(m->poolHighWater.load(), 94);
        EXPECT_EQ(f.InUse(), 0);
        // Leave ten buffers free: the block cannot get its buffers.
        std::vector<float*> held;
        for (int i = 0; i < kScratchBufferCount - 10; ++i) held.push_back(claim_ss(f.pool.get()));
        std::vector<float> y = noise_block(4), before = y;
        m->Process(&f.work, nullptr, &f.context, y.data(), 2);
        EXPECT_EQ(m->claimFailures.load(), 1);
        EXPECT_EQ(y, before);
        EXPECT_EQ(f.InUse(), kScratchBufferCount - 10);
        for (float* h : held) release_ss(f.pool.get(), h);
        f.pool->Reset();
    }
}

// A decimated band next to full-rate bands is expanded once before its links: the link reads it
// without expanding it again (a second expansion would spread its first points over the row).
TEST_F(Mb3Process, DecimatedBandIsExpandedOnceBeforeItsLink) {
    auto rec = make_record(60);
    std::unique_ptr<Multiband3> m(new Multiband3(false, rec.get(), 60, false, false, false));
    m->SetFftOrder(12);
    m->compressorType = 3;
    m->bandCount = 2;
    m->bandEnabled[0] = m->bandEnabled[1] = 1;
    m->couplingActive = 0;
    m->couplingWasActive = 0;
    m->anyBandLinked = 1;
    m->bandLinked[0] = 1;
    m->linkB = 2.0f;  // threshold form: the 2 -> 1 link is on below 32
    Compressor2* full = m->compressor2Bands[0];
    Compressor2* folded = m->compressor2Bands[1];
    full->decimated = 0;
    full->decimationShift = 0;
    folded->decimated = 1;
    folded->decimationShift = 4;
    folded->decimationFactor = 16;
    for (int i = 0; i < kRow; ++i) full->bandGainRow[0][i] = 1.0f;
    for (int j = 0; j < 256; ++j) folded->bandGainRow[0][j] = 0.2f + 0.003f * j;
    m->PostProcessGains(1);
    // Expanded once: point j stands for the middle of elements 16 j .. 16 j + 15.
    for (int j : {10, 128, 200}) EXPECT_NEAR(folded->bandGainRow[0][16 * j + 8], 0.2f + 0.003f * j, 1e-5f) << j;
    // Band 0 is held to at most twice band 1's gain at every element.
    for (int i : {0, 1000, 4095}) EXPECT_LE(full->bandGainRow[0][i], 2.0f * folded->bandGainRow[0][i] + 1e-6f) << i;
}

}  // namespace
