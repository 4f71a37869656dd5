// The main chain run with every engine switch off: the framework is a pure delay line, the
// stages keep block order, and a failed block does not stop the audio.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/fft_table.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/thread_failure.h"
#include "engine/frameworks/framework_test_support.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr double kPi = 3.14159265358979323846;

// Test signals of one segment each. At raised input rates the chain works at a quarter or half
// of the input rate, so there the signals keep below 0.35 of the block rate: the impulse is a
// windowed sinc, the noise a sum of sines at random frequencies and phases.
std::vector<float> make_signal(int kind, int length, float rate, float band, std::mt19937& rng) {
    std::vector<float> x(size_t(length), 0.0f);
    const bool limited = band < 0.5f * rate;
    switch (kind) {
    case 0:  // sine
        for (int i = 0; i < length; ++i) x[i] = float(8000.0 * std::sin(2.0 * kPi * 997.0 * i / rate));
        break;
    case 1: {  // impulse
        const int c = length / 2;
        if (!limited) {
            x[c] = 20000.0f;
            break;
        }
        const int half = 400;
        const double fc = band / rate;
        for (int k = -half; k <= half; ++k) {
            const double s = k == 0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * k) / (kPi * k);
            const double u = double(k + half) / (2.0 * half);
            const double win = 0.35875 - 0.48829 * std::cos(2 * kPi * u) + 0.14128 * std::cos(4 * kPi * u) -
                               0.01168 * std::cos(6 * kPi * u);
            x[c + k] = float(20000.0 * s * win / (2.0 * fc));
        }
        break;
    }
    case 2: {  // chirp with raised-cosine ends
        const double f0 = 50.0, f1 = limited ? band : 0.45 * rate;
        const double T = double(length) / rate;
        for (int i = 0; i < length; ++i) {
            const double t = double(i) / rate;
            x[i] = float(6000.0 * std::sin(2.0 * kPi * (f0 * t + 0.5 * (f1 - f0) / T * t * t)));
        }
        break;
    }
    default: {  // noise
        if (!limited) {
            std::uniform_real_distribution<float> d(-8000.0f, 8000.0f);
            for (float& v : x) v = d(rng);
            break;
        }
        std::uniform_real_distribution<double> f(20.0, band), ph(0.0, 2.0 * kPi);
        for (int k = 0; k < 48; ++k) {
            const double fk = f(rng), pk = ph(rng);
            for (int i = 0; i < length; ++i) x[i] += float(900.0 * std::sin(2.0 * kPi * fk * i / rate + pk));
        }
        break;
    }
    }
    // Raised-cosine ends keep the segment joins inside the band as well.
    if (limited && kind != 1) {
        const int fade = length / 8;
        for (int i = 0; i < fade; ++i) {
            const float g = float(0.5 * (1.0 - std::cos(kPi * i / fade)));
            x[i] *= g;
            x[length - 1 - i] *= g;
        }
    }
    return x;
}

using PassCase = std::tuple<float, int>;  // input rate, workers

class PassThrough : public ::testing::TestWithParam<PassCase> {};

// Sine, impulse, chirp and noise come out as they went in, delayed by ring block - 1 plus one
// hop per worker beyond the first; silence stays silent down to the block dither.
TEST_P(PassThrough, OutputIsTheDelayedInput) {
    const float rate = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
#if defined(__SANITIZE_THREAD__)
    // The thread checker looks at the hand-over between the feeding thread and the workers, which
    // is the same at every rate: it runs the base rate and the highest (four times converted) and
    // leaves the numeric checks of the other rates to the plain and the address-checked runs.
    if (rate != 48000.0f && rate != 192000.0f) GTEST_SKIP() << "rate checked in the other runs";
#endif
    FftUser fft;
    std::mt19937 rng(1234);
    for (int order = 9; order <= 12; ++order) {
        for (bool quarter : {false, true}) {
            const BlockParams p = params_for(rate, order, quarter);
            const int hop = p.ring_block - p.ring_overlap;
            const int delay = p.ring_block - 1 + ((workers > 1 ? workers : 1) - 1) * hop;
            const int seg = 2 * p.ring_block;
            const float band = p.ring_factor > 1 ? 0.35f * p.block_rate : rate;
            std::vector<float> in;
            for (int kind = 0; kind < 4; ++kind) {
                const auto s = make_signal(kind, seg, rate, band, rng);
                in.insert(in.end(), s.begin(), s.end());
            }
            in.resize(in.size() + size_t(seg) + size_t(delay), 0.0f);  // silence, then the tail
            std::vector<float> outL(in.size()), outR(in.size());
            auto chain = std::make_unique<ProcessingChain>();
            auto fw = std::make_unique<Framework>();
            fw->pending_params = p;
            fw->worker_count = workers;
            fw->output_gain = 1.0f;
            fw->chain = chain.get();
            with_watchdog([&] {
                for (size_t t = 0; t < in.size(); ++t) {
                    float frame[2] = {in[t], -0.5f * in[t]};
                    const float aux[2] = {0.0f, 0.0f};
                    fw->FeedSample(frame, aux);
                    outL[t] = frame[0];
                    outR[t] = frame[1];
                }
            });
            fw.reset();
            // Before the delay: at the base rates only the block dither (below 1e-9 a sample). At
            // the raised rates the converters' frames that hold the start of the programme
            // spread their float rounding over the whole frame, so also ahead of it: four
            // transforms of up to 2^14 points, at most about (14 + 12 + 12 + 14) eps of the 8,000
            // peak, 0.025.
            const float early = p.ring_factor == 1 ? 1e-6f : 0.05f;
            for (int t = 0; t < delay; ++t) ASSERT_NEAR(outL[t], 0.0f, early) << "before the delay, t " << t;
            const char* names[] = {"sine", "impulse", "chirp", "noise"};
            for (int kind = 0; kind < 5; ++kind) {
                double e = 0.0, s = 0.0, eR = 0.0;
                for (int i = 0; i < seg; ++i) {
                    const size_t t = size_t(kind) * seg + size_t(i);
                    const double want = in[t];
                    e += (outL[t + delay] - want) * (outL[t + delay] - want);
                    eR += (outR[t + delay] + 0.5 * want) * (outR[t + delay] + 0.5 * want);
                    s += want * want;
                }
                if (kind == 4) {
                    // Silent where no signal reaches, but for the block dither (below 1e-9 a
                    // sample: some 1e-15 over the segment); elsewhere at most the faint band edge
                    // of the noise before it.
                    if (p.ring_factor == 1) {
                        EXPECT_LT(e + eR, 1e-12) << "silence, order " << order;
                    }
                    EXPECT_LT(e, 1e-2 * seg) << "silence, order " << order << " quarter " << quarter;
                    continue;
                }
                const double db = 10.0 * std::log10((e + 1e-30) / s);
                const double dbR = 10.0 * std::log10((eR + 1e-30) / (0.25 * s));
                if (std::getenv("ORLAVEX_SHOW_DB")) std::printf("%g %d %d %s %.1f\n", rate, order, quarter, names[kind], db);
                EXPECT_LT(db, -80.0) << names[kind] << " order " << order << " quarter " << quarter;
                EXPECT_LT(dbR, -80.0) << names[kind] << " right, order " << order << " quarter " << quarter;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndWorkers, PassThrough,
                         ::testing::Combine(::testing::Values(48000.0f, 44100.0f, 96000.0f, 176400.0f, 192000.0f),
                                            ::testing::Values(0, 1, 2, 4)));

// Bypass and the streaming selection run a second output path; with every block off it carries
// the same audio.
TEST(MainChainRun, SecondOutputPathCarriesTheBlock) {
    FftUser fft;
    const BlockParams p = params_for(48000.0f, 10, false);
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    fw->pending_params = p;
    fw->worker_count = 2;
    fw->output_gain = 1.0f;
    fw->normal_selection = 6;
    fw->chain = chain.get();
    const int hop = p.ring_block - p.ring_overlap;
    const int delay = p.ring_block - 1 + hop;
    std::vector<float> out;
    with_watchdog([&] {
        for (int t = 0; t < 12 * hop; ++t) {
            float frame[2] = {float(t % 97), 1.0f};
            fw->FeedSample(frame, nullptr);
            out.push_back(frame[0]);
        }
    });
    fw.reset();
    for (int t = delay; t < int(out.size()); ++t) ASSERT_NEAR(out[t], float((t - delay) % 97), 1e-3f) << t;
}

// The block buffer of every block as stage 14 finds it, by block number.
struct StageFourteenBlocks {
    Framework* fw = nullptr;
    std::mutex m;
    std::map<int64_t, std::vector<float>> blocks;  // channel 0, then channel 1
    static void Probe(void* context, int w, int stage, int64_t block) {
        if (stage != 14) return;
        auto* self = static_cast<StageFourteenBlocks*>(context);
        const MainWorker& wk = self->fw->MainWorkerAt(w);
        const int n = wk.contexts[0].frameSize;
        std::vector<float> copy(size_t(2 * n));
        for (int c = 0; c < 2; ++c)
            std::memcpy(copy.data() + size_t(c) * n, wk.work[0] + size_t(c) * kMainChannelStride,
                        sizeof(float) * size_t(n));
        std::lock_guard<std::mutex> lock(self->m);
        self->blocks[block] = std::move(copy);
    }
};

// Stage 12 dithers the block: on silence, every block leaves it holding one value of rand()'s
// sequence (seed 1) per sample on both channels, and the blocks take the sequence in block order
// whichever worker runs them.
TEST(MainChainRun, BlockDitherFollowsBlockOrderAcrossWorkers) {
    FftUser fft;
    for (int workers : {0, 3}) {
        const BlockParams p = params_48k(9);
        auto chain = std::make_unique<ProcessingChain>();
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->chain = chain.get();
        StageFourteenBlocks seen;
        seen.fw = fw.get();
        fw->mainStageProbeContext = &seen;
        fw->mainStageProbe = &StageFourteenBlocks::Probe;
        with_watchdog([&] {
            for (int t = 0; t < 12 * p.block; ++t) {
                float frame[2] = {0.0f, 0.0f};
                fw->FeedSample(frame, nullptr);
            }
        });
        fw.reset();
        ASSERT_GE(seen.blocks.size(), 8u) << workers << " workers";
        std::srand(1);
        int64_t expected = seen.blocks.begin()->first;
        for (const auto& [block, b] : seen.blocks) {
            ASSERT_EQ(block, expected++) << "blocks reach stage 14 in order, " << workers << " workers";
            const size_t n = b.size() / 2;
            ASSERT_EQ(n, size_t(p.block));
            for (size_t i = 0; i < n; ++i) {
                const float r = float(std::rand() & 0xFFFF) * 1.5258789e-14f;
                ASSERT_EQ(b[i], r) << "block " << block << " sample " << i << ", " << workers << " workers";
                ASSERT_EQ(b[n + i], r) << "block " << block << " right, sample " << i;
            }
        }
    }
}

// ---- Stage order ------------------------------------------------------------------------------

// A stand-in for a block shared by all workers: it must see the blocks in increasing order and
// never two workers at once.
struct SharedBlock {
    std::atomic<int> inside{0};
    int64_t last = -1;
    std::atomic<int> faults{0};
};

struct StageOrder {
    SharedBlock stages[100];
    std::atomic<int64_t> entries{0};
    static void Probe(void* ctx, int worker, int stage, int64_t block) {
        thread_local std::mt19937 rng(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        auto* so = static_cast<StageOrder*>(ctx);
        SharedBlock& b = so->stages[stage];
        if (b.inside.exchange(1) != 0) b.faults.fetch_add(1);
        if (block <= b.last) b.faults.fetch_add(1);
        b.last = block;
        const int us = int(rng() % 200);
        if (us > 120) std::this_thread::sleep_for(std::chrono::microseconds(us));
        else if (us > 60) std::this_thread::yield();
        b.inside.store(0);
        so->entries.fetch_add(1);
        (void)worker;
    }
};

TEST(MainChainRun, SharedStagesSeeBlocksInOrderOneWorkerAtATime) {
    FftUser fft;
    const BlockParams p = params_for(48000.0f, 9, false);
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    fw->pending_params = p;
    fw->worker_count = 4;
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    StageOrder so;
    const int errorsBefore = error_count();
    fw->mainStageProbeContext = &so;
    fw->mainStageProbe = &StageOrder::Probe;
    // Stage 2 is waited for while a self-test measures.
    ASSERT_TRUE(fw->CreateSelfTest());
    fw->self_test_settings.check = 1;
    const int blocks = 120;
    with_watchdog([&] {
        for (int t = 0; t < blocks * 256; ++t) {
            float frame[2] = {1.0f, 2.0f};
            fw->FeedSample(frame, nullptr);
        }
    });
    fw.reset();
    // The output paths' scratch buffer is claimed and released once per block.
    EXPECT_EQ(error_count(), errorsBefore);
    const int waited[] = {2, 4, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 17, 18, 20, 21, 23, 22, 24, 25, 27, 28, 29, 34, 35, 97, 98};
    for (int s : waited) {
        EXPECT_EQ(so.stages[s].faults.load(), 0) << "stage " << s;
        EXPECT_GE(so.stages[s].last, blocks - 5) << "stage " << s;
    }
}

// The stage order on a small, busy machine: four workers on two CPUs beside a busy neighbour,
// thousands of blocks in runs of a few dozen, each run stopped while its last blocks are still
// between stages (a stop releases every stage wait at once: the workers it releases must not
// enter the stage they waited for). The probe naps at random so that the workers overtake
// each other's timing; every stage must still see its blocks in order, one worker at a time.
TEST(MainChainRun, StagesKeepOrderOnTwoBusyCpusAcrossStops) {
    testsupport::FewCpus cpus(2);
    testsupport::BusyNeighbour neighbour;
    FftUser fft;
    const BlockParams p = params_for(48000.0f, 9, false);
    const int hop = p.ring_block - p.ring_overlap;
    struct Naps {
        SharedBlock stages[100];
        static void Probe(void* ctx, int, int stage, int64_t block) {
            thread_local std::mt19937 rng(std::hash<std::thread::id>{}(std::this_thread::get_id()));
            SharedBlock& b = static_cast<Naps*>(ctx)->stages[stage];
            if (b.inside.exchange(1) != 0) b.faults.fetch_add(1);
            if (block <= b.last) b.faults.fetch_add(1);
            b.last = block;
            // The output stages (the codec hand-off) are the long ones; a stop most often finds
            // a block in them and its successor waiting.
            const unsigned r = rng() % (stage >= 97 ? 2 : 64);
            if (r == 0) std::this_thread::sleep_for(std::chrono::microseconds(30 + rng() % 200));
            b.inside.store(0);
        }
    };
    // Bounded in time as well as in blocks: a sanitizer build runs fewer blocks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    constexpr int kBlocksPerRun = 16;
    int blocks = 0;
    int runs = 0;
    int faults = 0;
    while (blocks < 4000 && (runs < 6 || std::chrono::steady_clock::now() < deadline)) {
        auto chain = std::make_unique<ProcessingChain>();
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = 4;
        fw->output_gain = 1.0f;
        fw->chain = chain.get();
        auto naps = std::make_unique<Naps>();
        fw->mainStageProbeContext = naps.get();
        fw->mainStageProbe = &Naps::Probe;
        with_watchdog([&] {
            for (int t = 0; t < kBlocksPerRun * hop; ++t) {
                float frame[2] = {1.0f, 2.0f};
                fw->FeedSample(frame, nullptr);
            }
        });
        fw.reset();  // stops with blocks in flight
        for (int s = 0; s < 100; ++s) {
            const int f = naps->stages[s].faults.load();
            EXPECT_EQ(f, 0) << "stage " << s << " in run " << runs;
            faults += f;
        }
        blocks += kBlocksPerRun;
        ++runs;
        if (faults > 0) break;
    }
    RecordProperty("blocks", blocks);
    EXPECT_EQ(faults, 0) << "after " << runs << " runs of " << kBlocksPerRun << " blocks on " << cpus.count() << " CPUs";
}

// ---- Failures ---------------------------------------------------------------------------------

struct Failer {
    int64_t failBlock;
    static void Probe(void* ctx, int, int stage, int64_t block) {
        auto* f = static_cast<Failer*>(ctx);
        if (block == f->failBlock && stage == 10) throw std::runtime_error("block failed");
    }
};

// A block that fails is lost (its span is not a copy of the block before), the worker's thread
// is created again and the audio after it is the delayed input again.
TEST(MainChainRun, FailedBlockIsSilentAndTheWorkerComesBack) {
    for (int workers : {0, 2}) {
        FftUser fft;
        const BlockParams p = params_for(48000.0f, 9, false);
        const int hop = 256;
        auto chain = std::make_unique<ProcessingChain>();
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->chain = chain.get();
        fw->recreate_backoff_ms = 1;
        Failer failer{6};
        fw->mainStageProbeContext = &failer;
        fw->mainStageProbe = &Failer::Probe;
        const int errorsBefore = error_count();
        const int total = 40 * hop;
        std::vector<float> out(static_cast<size_t>(total));
        auto value = [](int t) { return float(1000.0 * std::sin(0.05 * t)); };
        with_watchdog([&] {
            for (int t = 0; t < total; ++t) {
                float frame[2] = {value(t), value(t)};
                fw->FeedSample(frame, nullptr);
                out[t] = frame[0];
            }
        });
        const int delay = p.ring_block - 1 + ((workers > 1 ? workers : 1) - 1) * hop;
        // Block 6 covers input frames 5 hop .. 7 hop - 1: that span lacks its share.
        double lost = 0.0;
        for (int t = 5 * hop; t < 7 * hop; ++t) lost += std::fabs(out[t + delay] - value(t));
        EXPECT_GT(lost, 1000.0) << workers;
        for (int t = 12 * hop; t < total - delay; ++t)
            ASSERT_NEAR(out[t + delay], value(t), 0.05f) << "t " << t << " workers " << workers;
        EXPECT_GT(error_count(), errorsBefore);
        char text[1024];
        read_last_error(text, sizeof text);
        EXPECT_STREQ(text, "ProcessingChain Thread");
        if (workers > 0) {
            EXPECT_EQ(fw->MainWorkerAt(0).failures.count, 1);
        }
        fw.reset();
    }
}

}  // namespace

namespace {

// A failure while a block is collected costs that block's services only: the thread goes on and
// the played audio stays the delayed input.
TEST(MainChainRun, CollectFailureKeepsTheAudioGoing) {
    for (int workers : {0, 2}) {
        FftUser fft;
        const BlockParams p = params_for(48000.0f, 9, false);
        const int hop = 256;
        auto chain = std::make_unique<ProcessingChain>();
        auto fw = std::make_unique<Framework>();
        fw->pending_params = p;
        fw->worker_count = workers;
        fw->output_gain = 1.0f;
        fw->chain = chain.get();
        std::atomic<int> calls{0};
        fw->collectProbeContext = &calls;
        fw->collectProbe = [](void* ctx, int, int) {
            auto* n = static_cast<std::atomic<int>*>(ctx);
            if (n->fetch_add(1) % 5 == 3) throw std::runtime_error("collect failed");
        };
        const int total = 40 * hop;
        std::vector<float> out;
        auto value = [](int t) { return float(t % 1000); };
        with_watchdog([&] {
            for (int t = 0; t < total; ++t) {
                float frame[2] = {value(t), value(t)};
                try {
                    fw->FeedSample(frame, nullptr);
                } catch (...) {
                    ADD_FAILURE() << "the feed saw the collect failure";
                }
                out.push_back(frame[0]);
            }
        });
        fw.reset();
        const int delay = p.ring_block - 1 + ((workers > 1 ? workers : 1) - 1) * hop;
        for (int t = 0; t + delay < total; ++t) ASSERT_NEAR(out[t + delay], value(t), 1e-3f) << t;
        char text[1024];
        read_last_error(text, sizeof text);
        EXPECT_STREQ(text, "Framework<LQLL>::Collect thread");
        EXPECT_GE(calls.load(), 30);
    }
}

}  // namespace

namespace {

// The worker count changes when the turn comes to worker 0; after each change settles the output
// is the input delayed by the new count's latency.
TEST(MainChainRun, WorkerCountChangesKeepTheStream) {
    FftUser fft;
    const BlockParams p = params_for(48000.0f, 9, false);
    const int hop = 256;
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    fw->pending_params = p;
    fw->worker_count = 4;
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    const int counts[] = {4, 2, 1, 0, 1, 3};
    const int phase = 24 * hop;
    std::vector<float> out;
    auto value = [](int t) { return float(t % 1000); };
    with_watchdog([&] {
        for (int k = 0; k < 6; ++k) {
            fw->worker_count = counts[k];
            for (int t = k * phase; t < (k + 1) * phase; ++t) {
                float frame[2] = {value(t), value(t)};
                fw->FeedSample(frame, nullptr);
                out.push_back(frame[0]);
            }
        }
    });
    fw.reset();
    for (int k = 0; k < 6; ++k) {
        const int delay = p.ring_block - 1 + ((counts[k] > 1 ? counts[k] : 1) - 1) * hop;
        for (int t = k * phase + 12 * hop; t < (k + 1) * phase; ++t)
            ASSERT_NEAR(out[t], value(t - delay), 1e-3f) << "workers " << counts[k] << " t " << t;
    }
}

}  // namespace

namespace {

// A worker that fails on every block is recreated for each of its turns; the other worker's
// blocks still come through and the feed never stalls.
TEST(MainChainRun, WorkerFailingEveryBlockIsRecreatedEachTurn) {
    FftUser fft;
    const BlockParams p = params_for(48000.0f, 9, false);
    auto chain = std::make_unique<ProcessingChain>();
    auto fw = std::make_unique<Framework>();
    fw->pending_params = p;
    fw->worker_count = 2;
    fw->output_gain = 1.0f;
    fw->chain = chain.get();
    fw->recreate_backoff_ms = 2;
    fw->mainStageProbe = [](void*, int worker, int stage, int64_t) {
        if (worker == 1 && stage == 5) throw std::runtime_error("always");
    };
    const int blocks = 24;
    with_watchdog([&] {
        for (int t = 0; t < blocks * 256; ++t) {
            float frame[2] = {1.0f, 1.0f};
            fw->FeedSample(frame, nullptr);
        }
    });
    EXPECT_GE(fw->blocks_collected.load(), blocks - 2);
    fw->Stop();
    EXPECT_GE(fw->MainWorkerAt(1).failures.count, blocks / 2 - 2);
    EXPECT_EQ(fw->MainWorkerAt(0).failures.count, 0);
    fw.reset();
}

}  // namespace
