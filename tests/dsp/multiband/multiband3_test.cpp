// The nine-band block: construction on its record, reset, band-statistics reset from another
// thread, and construction while memory runs short.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/multiband/multiband_section.h"
#include "platform/aligned.h"
#include "support/test_support.h"

namespace {

// Section records with each band layout: Compressor bands, both kinds, Compressor2 bands.
struct Records {
    MultibandSection dynamics, both, compressor2;
    Records() {
        dynamics.InitVizuror();
        both.Init(1, 3, false, false, false, false);
        compressor2.Init(2, 2, true, false, false, false);
        for (MultibandSection* s : {&dynamics, &both, &compressor2}) s->SetDefaults();
    }
};

void expect_rest(const Multiband3& m) {
    EXPECT_EQ(m.threaded, 1);
    EXPECT_EQ(m.differenceMode, 0);
    EXPECT_EQ(m.couplingActiveShown, 0);
    EXPECT_EQ(m.chainBandValue, 0.0f);
    for (int b = 0; b < Multiband3::kBands; ++b) {
        EXPECT_EQ(m.bandLinked[b] + m.bandLinkedShown[b] + m.cachedAutoRows[b] + m.cachedNormRows[b], 0);
        EXPECT_EQ(m.protectionFactorShown[b][0].load(), 1.0f);
        EXPECT_EQ(m.protectionFactorShown[b][1].load(), 1.0f);
        EXPECT_EQ(m.autoEqBandLevel[b][0], -1.0f);
        EXPECT_EQ(m.autoEqBandLevel[b][1], -1.0f);
        for (float v : m.cachedMatrix[b]) EXPECT_EQ(v, -1.0f);
        EXPECT_EQ(m.protectionFactor[b], 1.0f);
        EXPECT_EQ(m.bandClipRatio[0][b], 1.0f);
        EXPECT_EQ(m.bandClipRatio[1][b], 1.0f);
        EXPECT_EQ(m.bandClipRestart[0][b] + m.bandClipRestart[1][b], 0);
        EXPECT_EQ(m.autoEqGainDb[b], 0.0f);
        EXPECT_EQ(m.autoEqGateDepth[b], 0.0f);
    }
    EXPECT_EQ(m.gateEnvelope[0] + m.gateEnvelope[1], 2.0f);
    EXPECT_EQ(m.abruptHold[0] + m.abruptHold[1], 2.0f);
    for (const auto& r : m.gateOverlap)
        for (float v : r) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(m.anyBandLinked + m.useBandBinTable, 0);
    EXPECT_EQ(m.autoEqDeviation, 0.0f);
}

struct InitCase {
    const char* name;
    int record;  // 0 Compressor bands, 1 both, 2 Compressor2 bands
    bool autoEq, agc;
    bool compressors, compressor2s;
    int points;  // curve points of the Compressor2 bands
    int type;
};

class Multiband3Init : public ::testing::TestWithParam<InitCase> {};

TEST_P(Multiband3Init, BuildsTheBandsTheRecordAsksFor) {
    Records r;
    MultibandSection* records[3] = {&r.dynamics, &r.both, &r.compressor2};
    const InitCase& p = GetParam();
    MultibandSection* s = records[p.record];
    std::unique_ptr<Multiband3> m(new Multiband3(p.record == 0, s, 40, true, p.autoEq, p.agc));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m.get()) % 64, 0u);
    EXPECT_EQ(m->settings, s);
    EXPECT_EQ(m->jobCodeBase, 40);
    EXPECT_EQ(m->autoEqMode, p.autoEq);
    EXPECT_EQ(m->agcMode, p.agc);
    EXPECT_EQ(m->compressorType.load(), p.type);
    EXPECT_EQ(m->bandMissing, 0);
    EXPECT_EQ(m->fft_order, 12);
    EXPECT_EQ(m->fft_size, 4096);
    EXPECT_EQ(m->sampleRate, 60000.0f);
    EXPECT_EQ(m->monitorEnabled.load(), 1);
    EXPECT_EQ(m->tablesInvalid, 1);
    EXPECT_EQ(m->cachedBandCount, -1);
    EXPECT_EQ(m->cachedFftSize, -1);
    EXPECT_EQ(m->couplingWasActive, 1);
    EXPECT_EQ(m->flatResponse, -1.0f);
    for (int b = 0; b < Multiband3::kBands; ++b) {
        Compressor* c = m->compressorBands[b];
        Compressor2* c2 = m->compressor2Bands[b];
        EXPECT_EQ(c != nullptr, p.compressors) << b;
        EXPECT_EQ(c2 != nullptr, p.compressor2s) << b;
        if (c) {
            EXPECT_EQ(c->bandIndex, b);
            EXPECT_EQ(c->settings, s->dynamics[b]);
            EXPECT_EQ(c->lowLatency, 1);
        }
        if (c2) {
            EXPECT_EQ(c2->curvePoints, p.points);
            EXPECT_EQ(c2->settings, s->compressors[b]);
            EXPECT_EQ(c2->lowLatency, 1);
        }
        EXPECT_EQ(m->cachedBandFreq[b], -1.0f);
        for (int i = 0; i < 2120; ++i) ASSERT_EQ(m->bandWeights[b][i] + m->bandFlatGains[b][i], 0.0f);
        for (const auto& row : m->bandSignal[b])
            for (int i = 0; i < 4104; ++i) ASSERT_EQ(row[i], -1.0f);
    }
    expect_rest(*m);

    // Reset restores the block's own state and leaves the bands and band tables alone.
    for (int round = 0; round < 2; ++round) {
        m->threaded = 0;
        m->differenceMode = m->couplingActiveShown = 1;
        m->chainBandValue = 3.0f;
        for (int b = 0; b < Multiband3::kBands; ++b) {
            m->bandLinked[b] = m->bandLinkedShown[b] = m->cachedAutoRows[b] = m->cachedNormRows[b] = 1;
            m->protectionFactorShown[b][1] = 0.5f;
            m->autoEqBandLevel[b][0] = 4.0f;
            m->cachedMatrix[b][8] = 4.0f;
            m->protectionFactor[b] = 0.5f;
            m->bandClipRatio[1][b] = 0.5f;
            m->bandClipRestart[0][b] = 1;
            m->autoEqGainDb[b] = m->autoEqGateDepth[b] = 2.0f;
            m->bandWeights[b][7] = 0.25f;
            if (m->compressor2Bands[b]) m->compressor2Bands[b]->committedEnvelope[0][0] = 5.0f;
            if (m->compressorBands[b]) m->compressorBands[b]->runningGain[0] = 0.5f;
        }
        m->gateEnvelope[1] = m->abruptHold[0] = 0.5f;
        m->gateOverlap[1][4223] = 2.0f;
        m->anyBandLinked = m->useBandBinTable = 1;
        m->autoEqDeviation = 2.0f;
        m->Reset();
        expect_rest(*m);
        for (int b = 0; b < Multiband3::kBands; ++b) {
            EXPECT_EQ(m->bandWeights[b][7], 0.25f);
            if (m->compressor2Bands[b]) {
                EXPECT_EQ(m->compressor2Bands[b]->committedEnvelope[0][0], 5.0f);
            }
            if (m->compressorBands[b]) {
                EXPECT_EQ(m->compressorBands[b]->runningGain[0], 0.5f);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, Multiband3Init,
    ::testing::Values(InitCase{"compressorBands", 0, false, false, true, false, 0, 1},
                      InitCase{"bothKinds", 1, false, false, true, true, 64, 2},
                      InitCase{"compressor2Bands", 2, false, false, false, true, 64, 2},
                      InitCase{"autoEq", 2, true, false, false, true, 512, 2},
                      InitCase{"agc", 2, false, true, false, true, 128, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts statistics into every band slot, as the band processing would.
void count_in_bands(Multiband3& m) {
    for (int b = 0; b < Multiband3::kBands; ++b) {
        if (Compressor2* c = m.compressor2Bands[b]) {
            c->gainHistogram[0][128].fetch_add(1, std::memory_order_relaxed);
            c->gainHistogram[1][255].fetch_add(1, std::memory_order_relaxed);
            c->histogramTotal[0].fetch_add(1, std::memory_order_relaxed);
            c->histogramTotal[1].fetch_add(1, std::memory_order_relaxed);
        }
        if (Compressor* c = m.compressorBands[b]) {
            c->gainHistogram[0][64].fetch_add(1, std::memory_order_relaxed);
            c->histogramTotal[0].fetch_add(1, std::memory_order_relaxed);
            c->histogramMedian[1].store(0.5f, std::memory_order_relaxed);
            c->kernelGain[0].store(0.75f, std::memory_order_relaxed);
        }
    }
}

// The statistics of the band kind that does the work.
int64_t statistics(const Multiband3& m) {
    int64_t sum = 0;
    const bool compressors = m.compressorType.load() == 1;
    for (int b = 0; b < Multiband3::kBands; ++b) {
        if (const Compressor2* c = compressors ? nullptr : m.compressor2Bands[b])
            for (int ch = 0; ch < 2; ++ch) {
                sum += c->histogramTotal[ch].load();
                for (const auto& h : c->gainHistogram[ch]) sum += h.load();
            }
        if (const Compressor* c = compressors ? m.compressorBands[b] : nullptr)
            for (int ch = 0; ch < 2; ++ch) {
                sum += c->histogramTotal[ch].load();
                sum += c->histogramMedian[ch].load() != 0.0f;
                for (const auto& h : c->gainHistogram[ch]) sum += h.load();
            }
    }
    return sum;
}

// The statistics clear of the kind that does the work reaches all nine slots, also those above
// the band count, and nothing else of the bands.
TEST(Multiband3ResetBands, ClearsAllNineSlotsOfTheWorkingKind) {
    Records r;
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        std::unique_ptr<Multiband3> m(new Multiband3(false, &r.both, 30, false, false, false));
        m->compressorType = type;
        m->bandCount = 3;
        count_in_bands(*m);
        m->ResetBands();
        // Nothing happens until the processing thread starts its next block.
        EXPECT_GT(statistics(*m), 0);
        float rows[2 * 4224] = {};
        m->Process(nullptr, nullptr, nullptr, rows, 2);
        for (int b = 0; b < Multiband3::kBands; ++b) {
            const Compressor2* c2 = m->compressor2Bands[b];
            const Compressor* c = m->compressorBands[b];
            const int64_t c2sum = c2->histogramTotal[0] + c2->histogramTotal[1] + c2->gainHistogram[0][128];
            const int64_t csum = c->histogramTotal[0] + c->gainHistogram[0][64];
            EXPECT_EQ(type == 1 ? csum : c2sum, 0) << b;
            EXPECT_GT(type == 1 ? c2sum : csum, 0) << b;  // the idle kind keeps its counts
            EXPECT_EQ(c->kernelGain[0].load(), 0.75f);    // gains stay
        }
    }
}

// ResetBands from a model thread while the chain thread runs blocks: the chain thread does the
// clearing, so the statistics have one writer; after the next block they are zero.
class Multiband3ResetBandsThreads : public ::testing::TestWithParam<int> {};

ORLAVEX_LABELS("threads");
TEST_P(Multiband3ResetBandsThreads, FromASecondThreadWhileTheChainRuns) {
    Records r;
    std::unique_ptr<Multiband3> m(new Multiband3(false, &r.both, 30, false, false, false));
    m->compressorType = GetParam();
    std::atomic<bool> stop{false}, feed{true};
    std::atomic<int64_t> blocks{0};
    std::thread chain([&] {
        float rows[2 * 4224] = {};
        while (!stop.load()) {
            m->Process(nullptr, nullptr, nullptr, rows, 2);
            if (feed.load()) count_in_bands(*m);
            blocks.fetch_add(1);
        }
    });
    auto wait_blocks = [&](int n) {
        const int64_t target = blocks.load() + n;
        return testsupport::wait_until([&] { return blocks.load() >= target; }, 10000);
    };
    ASSERT_TRUE(wait_blocks(50));
    ASSERT_GT(statistics(*m), 0);
    // Requests while the bands are being counted: the clear always runs on the chain thread.
    for (int i = 0; i < 200; ++i) m->ResetBands();
    feed = false;
    ASSERT_TRUE(wait_blocks(2));
    m->ResetBands();
    ASSERT_TRUE(wait_blocks(2));
    EXPECT_EQ(statistics(*m), 0);
    stop = true;
    chain.join();
}

INSTANTIATE_TEST_SUITE_P(Kinds, Multiband3ResetBandsThreads, ::testing::Values(1, 2));

// A band that cannot be allocated leaves the block marked, passing audio unchanged, and nothing
// leaks when it is destroyed. Every allocation of the build fails in turn, each in a child
// process (the leak checker of sanitized builds runs when the child exits).
struct FailAt {
    int at = 0;
    int seen = 0;
};
bool fail_at(size_t, void* context) {
    auto* f = static_cast<FailAt*>(context);
    return f->seen++ == f->at;
}

void build_failing(MultibandSection* s, int k) {
    FailAt f;
    f.at = k;
    set_aligned_alloc_probe(&fail_at, &f);
    Multiband3* m = new Multiband3(false, s, 30, false, false, false);
    set_aligned_alloc_probe(nullptr, nullptr);
    if (m) {
        bool missing = false;
        for (int b = 0; b < Multiband3::kBands; ++b) missing |= !m->compressorBands[b] || !m->compressor2Bands[b];
        if (missing != (m->bandMissing != 0)) std::_Exit(3);
        if (!missing) std::_Exit(4);  // exactly one allocation failed
        float rows[2 * 4224];
        for (int i = 0; i < 2 * 4224; ++i) rows[i] = 0.001f * i;
        m->Process(nullptr, nullptr, nullptr, rows, 2);
        for (int i = 0; i < 2 * 4224; ++i)
            if (rows[i] != 0.001f * i) std::_Exit(5);
        delete m;
    }
    std::exit(0);
}

TEST(Multiband3Init, FailedBandAllocationMarksTheBlockAndLeaksNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Records r;
    // The block itself, nine Compressor and nine Compressor2 bands.
    constexpr int kAllocations = 19;
    for (int k = 0; k < kAllocations; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EXIT(build_failing(&r.both, k), ::testing::ExitedWithCode(0), "Memory allocation of size");
    }
}

}  // namespace
