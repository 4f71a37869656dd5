// The low-latency framework's first pass of a frame geometry finds its blocks built for it: the
// start (given the geometry), the first block (a start without it) and a block of a new geometry
// prepare the chain before the pass, so that the pass does only its usual work.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dsp/agc/agc_blocks.h"
#include "dsp/emphasis/emphasis.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/multiband/compressor.h"
#include "dsp/multiband/compressor2.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband3.h"
#include "dsp/reverb/reverb.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"
#include "support/test_support.h"

ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr int kWatched = 5;  // the multiband blocks the run's switches turn on
// The levelling compressors of stage 18 the run's switches turn on: the two low-level boost
// compressors, the linked pre-AGC compressor, the AGC's main compressor alone, the second
// post-AGC compressor.
constexpr int kLevelling = 5;
constexpr int kGates = 2;  // the programme's noise gate and the microphone's

// A Compressor2's table builds so far (its analysis counts each rebuild).
int32_t table_builds(const Compressor2& k) {
    const auto& b = k.builds;
    return b.weights + b.foldWindow + b.envelope + b.kernel + b.curve + b.ramp + b.coefficients;
}

// A noise gate's band layouts built so far.
int32_t layouts_built(const Multiband2Gate& g) { return g.gate.layoutBuilds.load(std::memory_order_relaxed); }

LowLatencyFrameSettings geometry(int order) {
    LowLatencyFrameSettings f;
    const int frame = 1 << order;
    f.fftOrder = order;
    f.inputFrame = f.frame = f.frame2 = frame;
    f.inputOverlap = f.overlap = f.overlap2 = frame - frame / 4;
    f.mode = 1;
    return f;
}

// Whether every page over [p, p + bytes) is resident (mapped in). A fixed buffer: it runs inside
// the watched pass, whose page faults are counted.
bool resident(const void* p, size_t bytes) {
    if (!p) return false;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes + page - 1) & ~(page - 1);
    unsigned char in[512];
    for (uintptr_t at = reinterpret_cast<uintptr_t>(p) & ~(page - 1); at < end;) {
        const size_t pages = std::min<size_t>(sizeof(in), (end - at) / page);
        if (mincore(reinterpret_cast<void*>(at), pages * page, in) != 0) return false;
        for (size_t k = 0; k < pages; ++k)
            if (!(in[k] & 1)) return false;
        at += pages * page;
    }
    return true;
}

// Whether every page of the program's code is mapped in: present in this process's page table
// (/proc/self/pagemap, bit 63), not only in the page cache. Fixed buffers: it runs inside the
// watched pass, whose page faults are counted.
bool code_mapped() {
    struct Ranges {
        uintptr_t start[8], end[8];
        int n = 0;
    } ranges;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            auto* r = static_cast<Ranges*>(out);
            for (int i = 0; i < info->dlpi_phnum && r->n < 8; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                if (h.p_type != PT_LOAD || !(h.p_flags & PF_X)) continue;
                r->start[r->n] = uintptr_t(info->dlpi_addr + h.p_vaddr);
                r->end[r->n++] = uintptr_t(info->dlpi_addr + h.p_vaddr + h.p_memsz);
            }
            return 1;  // the program itself, the first object listed
        },
        &ranges);
    const int fd = open("/proc/self/pagemap", O_RDONLY);
    if (fd < 0 || ranges.n == 0) {
        if (fd >= 0) close(fd);
        return false;
    }
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    bool mapped = true;
    uint64_t entries[512];
    for (int i = 0; i < ranges.n && mapped; ++i)
        for (uintptr_t p = ranges.start[i] / page; p < (ranges.end[i] + page - 1) / page && mapped;) {
            const size_t count = std::min<size_t>(512, (ranges.end[i] + page - 1) / page - p);
            const ssize_t got = pread(fd, entries, count * sizeof(uint64_t), off_t(p * sizeof(uint64_t)));
            if (got != ssize_t(count * sizeof(uint64_t))) mapped = false;
            for (size_t k = 0; k < count && mapped; ++k) mapped = (entries[k] >> 63) & 1;
            p += count;
        }
    close(fd);
    return mapped;
}

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

// What worker 0's watched pass found as it entered its first stage (before any block ran) and the
// minor page faults the pass took, from the worker's own thread.
struct FirstPass {
    ProcessingChain* chain = nullptr;
    Framework* fw = nullptr;
    Multiband3* blocks[kWatched] = {};
    int watch = 0;  // worker 0's pass to watch (0: its first)
    int passes = 0;  // worker 0's passes begun
    long faultsAtStart = 0;
    std::atomic<bool> seen{false};
    bool rebuild[kWatched] = {};
    int reverbRestarts = -1;
    float reverbRate = 0.0f;
    long faults = -1;
    // The reverb's convolution at the pass's entry (its transform size for the spectra and its
    // split) and the spectra its frame built in the pass.
    int convolutionSpectrum = -1;
    int convolutionSplit = 0;
    int convolutionBuilt = -1;
    // The levelling compressors' table builds at the pass's entry and at its end, and the first
    // post-AGC compressor's analysed rate at the entry.
    const Compressor2* levelling[kLevelling] = {};
    int32_t buildsAtEntry[kLevelling] = {};
    int32_t buildsAtEnd[kLevelling] = {};
    float postAgcRate = -1.0f;
    // The noise gates' band layouts built so far (the programme's, the microphone's) at the pass's
    // entry and at its end, and the programme gate's at the end of the last pass of any worker.
    const Multiband2Gate* gates[kGates] = {};
    int32_t gateBuildsAtEntry[kGates] = {-1, -1};
    int32_t gateBuildsAtEnd[kGates] = {-1, -1};
    std::atomic<int32_t> gateBuildsLast{-1};
    // At the pass's entry: every worker's work and large buffers resident, and the first frame of
    // each row of every stage slot's combine buffer (the linked multiband compressors' hand-over).
    bool workerBuffersResident = false;
    bool combineRowsResident = false;
    bool codeMapped = false;  // the program's code, at the pass's entry
    bool agcEmphasisResident = false;  // the AGC multiband's side-chain emphasis

    bool Watched() const { return passes - 1 == watch; }
    static void OnEntry(void* c, int w, int stage) {
        auto* p = static_cast<FirstPass*>(c);
        if (w != 0 || stage != 4 || !p->Watched()) return;
        const ChainContext* context = &p->fw->WorkerLowLatency(0).contexts[0];
        for (int i = 0; i < kWatched; ++i) p->rebuild[i] = p->blocks[i]->NeedsTableRebuild(context);
        const ChainBlocks& b = p->chain->blocks;
        p->reverbRestarts = b.reverb->restarts;
        p->reverbRate = b.reverb->cached[0];
        p->convolutionSpectrum = b.reverb->impulse->spectrum_size;
        p->convolutionSplit = b.reverb->impulse->partition.block;
        for (int i = 0; i < kLevelling; ++i) p->buildsAtEntry[i] = table_builds(*p->levelling[i]);
        p->postAgcRate = b.agcCompressor->cachedSampleRate;
        for (int i = 0; i < kGates; ++i) p->gateBuildsAtEntry[i] = layouts_built(*p->gates[i]);
        p->workerBuffersResident = true;
        for (int k = 0; k < kMaxChainWorkers; ++k) {
            if (!p->chain->WorkerSetCreated(k)) continue;
            const WorkerBlockSet& ws = p->chain->workerSets[k];
            p->workerBuffersResident = p->workerBuffersResident &&
                                       resident(ws.work, sizeof(float) * kWorkerWorkFloats) &&
                                       resident(ws.big[0], sizeof(float) * kWorkerBigFloats) &&
                                       resident(ws.big[1], sizeof(float) * kWorkerBigFloats);
        }
        p->codeMapped = code_mapped();
        p->agcEmphasisResident = resident(b.agcMultiband->emphasis.get(), sizeof(Emphasis<false, false>));
        p->combineRowsResident = true;
        const size_t frame = size_t(1) << context->fftOrder;
        for (int slot = 0; slot < ProcessingChain::kCombineSlots; ++slot)
            for (int row = 0; row < ProcessingChain::kCombineRows; ++row)
                p->combineRowsResident =
                    p->combineRowsResident &&
                    resident(p->chain->CombineBuffer(slot) + size_t(row) * ProcessingChain::kCombineRow,
                             sizeof(float) * frame);
    }
    static void OnPost(void* c, int w, int stage) {
        auto* p = static_cast<FirstPass*>(c);
        if (stage == kStageFinished) p->gateBuildsLast.store(layouts_built(*p->gates[0]), std::memory_order_release);
        if (w != 0) return;
        if (stage == 1) {
            ++p->passes;
            if (p->Watched()) p->faultsAtStart = minor_faults();
        } else if (stage == kStageFinished && p->Watched()) {
            p->faults = minor_faults() - p->faultsAtStart;
            p->convolutionBuilt = p->chain->blocks.reverb->impulse->spectra_built;
            for (int i = 0; i < kLevelling; ++i) p->buildsAtEnd[i] = table_builds(*p->levelling[i]);
            for (int i = 0; i < kGates; ++i) p->gateBuildsAtEnd[i] = layouts_built(*p->gates[i]);
            p->seen.store(true, std::memory_order_release);
        }
    }
};

// What a prepared first pass may still fault in lies outside the blocks' state: the worker's stack
// as the pass goes deeper than before, and the small per-pass records. 64 pages (256 KiB) is more
// than a pass's stack holds, and a tenth of the several hundred pages of block state an
// unprepared first pass writes.
constexpr long kMaxFirstPassFaults = 64;

struct PrepareCase {
    const char* name;
    int threads;
    bool startGiven;  // the start is given the geometry (else the first block brings it)
    int firstOrder;   // the geometry of the first blocks
    int changeAfter;  // blocks fed before the geometry changes to order 8 (0: no change)
};

class LowLatencyPrepare : public ::testing::TestWithParam<PrepareCase> {
protected:
    static void SetUpTestSuite() { init_fft_specs(); }
    static void TearDownTestSuite() { release_fft_specs(); }
    // Runs the case and checks what its watched pass found: the blocks built for its geometry,
    // and with faultBound, the pass's page faults.
    void CheckFirstPass(bool faultBound);
};

// The page faults of the pass are bounded in the plain build only: under a sanitizer every first
// write also maps the checker's own shadow of the page, which no preparation of the program's
// memory reaches.
ORLAVEX_LABELS("plain");
TEST_P(LowLatencyPrepare, FirstPassOfAGeometryFindsItsBlocksBuiltAndItsStateMapped) { CheckFirstPass(true); }

TEST_P(LowLatencyPrepare, FirstPassOfAGeometryFindsItsBlocksBuilt) { CheckFirstPass(false); }

void LowLatencyPrepare::CheckFirstPass(bool faultBound) {
    const PrepareCase c = GetParam();
    auto settings = std::make_unique<AudioSubchainSettings>();
    settings->SetDefaults(true);
    auto chain = std::make_unique<ProcessingChain>();
    chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
    auto fw = std::make_unique<Framework>();
    LowLatencyRunSwitches& s = fw->lowLatencySwitches;
    s.stereoReverb = s.naturalDynamics = s.autoEq = 1;
    s.noiseGate = s.microphone = s.micGate = 1;
    s.level.bassEq = 1;
    s.multiband.multiband1 = s.multiband.multiband2 = s.multiband.link = 1;
    LowLatencyLevelSwitches& l = s.level;
    l.lowLevelBoost = l.agc = l.preAgcLinked = l.postAgc1 = l.postAgc2 = 1;
    l.agcBands = l.agcMultiband = 1;
    const ChainBlocks& b = chain->blocks;
    FirstPass probe;
    probe.chain = chain.get();
    probe.fw = fw.get();
    Multiband3* const blocks[kWatched] = {b.naturalDynamics, b.autoEq, b.bassEqMultiband, b.multibandCompressor1,
                                          b.multibandCompressor2};
    for (int i = 0; i < kWatched; ++i) {
        ASSERT_NE(blocks[i], nullptr) << i;
        probe.blocks[i] = blocks[i];
    }
    ASSERT_NE(chain->combineBuffers, nullptr);
    ASSERT_TRUE(b.agcMultiband && b.agcMultiband->emphasis);
    ASSERT_NE(b.reverb, nullptr);
    ASSERT_NE(b.preAgc, nullptr);
    const Compressor2* const levelling[kLevelling] = {b.naturalCompressors[0], b.naturalCompressors[1],
                                                      b.preAgcCompressor, b.preAgc->compressor2Bands[1],
                                                      b.agcCompressor2};
    for (int i = 0; i < kLevelling; ++i) {
        ASSERT_NE(levelling[i], nullptr) << i;
        probe.levelling[i] = levelling[i];
    }
    ASSERT_NE(b.agcCompressor, nullptr);
    ASSERT_NE(b.noiseGate, nullptr);
    ASSERT_NE(b.micGate, nullptr);
    probe.gates[0] = b.noiseGate;
    probe.gates[1] = b.micGate;
    probe.watch = c.changeAfter > 0 ? c.changeAfter / std::max(c.threads, 1) : 0;
    fw->stageProbe = &FirstPass::OnEntry;
    fw->postProbe = &FirstPass::OnPost;
    fw->stageProbeContext = &probe;

    const LowLatencyFrameSettings first = geometry(c.firstOrder);
    const LowLatencyFrameSettings second = geometry(8);
    fw->StartLowLatency(chain.get(), c.threads, c.startGiven ? &first : nullptr);
    EXPECT_EQ(fw->PreparesLowLatency(), c.startGiven ? 1 : 0);
    const int blocksFed = (c.changeAfter > 0 ? c.changeAfter : 0) + 4 * std::max(c.threads, 1);
    std::vector<float> in(size_t(2) * 256, 0.25f);
    // Worker 0 takes every threads-th block. The watched pass runs alone: the next block is fed
    // only once it has ended, so no other worker's pass writes the blocks' state it reads.
    const int watchedBlock = probe.watch * std::max(c.threads, 1);
    for (int k = 0; k < blocksFed; ++k) {
        const LowLatencyFrameSettings& f = c.changeAfter > 0 && k >= c.changeAfter ? second : first;
        ASSERT_GE(fw->FeedBlockLowLatency(in.data(), nullptr, f.inputFrame, f), 0);
        if (k == watchedBlock) {
            EXPECT_TRUE(testsupport::wait_until([&] { return probe.seen.load(std::memory_order_acquire); }, 20000))
                << "the watched pass did not end";
            // A band label changed after it: the next pass builds the gate's layout again.
            Multiband2Settings& live = settings->noiseGate;
            live.BeginWrite();
            Multiband2Settings::Store(live.band_label_hz[1], live.band_label_hz[1] + 10.0f);
            live.EndWrite();
        }
    }
    EXPECT_TRUE(testsupport::wait_until(
        [&] { return probe.gateBuildsLast.load(std::memory_order_acquire) > probe.gateBuildsAtEnd[0]; }, 20000))
        << "no pass after the settings change built the gate's layout";
    fw->StopLowLatency();
    ASSERT_TRUE(probe.seen.load(std::memory_order_acquire));
    // One prepare for every geometry the blocks came in.
    EXPECT_EQ(fw->PreparesLowLatency(), c.changeAfter > 0 ? 2 : 1);
    for (int i = 0; i < kWatched; ++i) EXPECT_FALSE(probe.rebuild[i]) << "multiband block " << i;
    // The room response was restarted for the rate before the pass, once.
    EXPECT_EQ(probe.reverbRate, 48000.0f);
    EXPECT_EQ(probe.reverbRestarts, 1);
    EXPECT_EQ(b.reverb->restarts, 1);
    // Its convolution had chosen its split for the frame and built every spectrum before the pass:
    // the pass's frame built none.
    EXPECT_GT(probe.convolutionSpectrum, 0);
    EXPECT_GT(probe.convolutionSplit, 0);
    EXPECT_EQ(probe.convolutionBuilt, 0);
    // The levelling compressors had analysed their settings (the AGC's copied into the linked
    // one) before the pass, which rebuilt none of their tables.
    for (int i = 0; i < kLevelling; ++i) {
        EXPECT_GT(probe.buildsAtEntry[i], 0) << "levelling compressor " << i;
        EXPECT_EQ(probe.buildsAtEnd[i], probe.buildsAtEntry[i]) << "levelling compressor " << i;
    }
    EXPECT_EQ(probe.postAgcRate, 48000.0f);
    // The noise gates' band layouts were built for the geometry before the pass, which built none.
    for (int i = 0; i < kGates; ++i) {
        EXPECT_GT(probe.gateBuildsAtEntry[i], 0) << "noise gate " << i;
        EXPECT_EQ(probe.gateBuildsAtEnd[i], probe.gateBuildsAtEntry[i]) << "noise gate " << i;
    }
    // The buffers the pass writes beside the blocks' state were mapped before it.
    EXPECT_TRUE(probe.workerBuffersResident);
    EXPECT_TRUE(probe.combineRowsResident);
    EXPECT_TRUE(probe.agcEmphasisResident);
    // So was the program's code, whose first calls would take page faults too.
    EXPECT_TRUE(probe.codeMapped);
    EXPECT_GE(probe.faults, 0);
    if (faultBound) {
        EXPECT_LE(probe.faults, kMaxFirstPassFaults);
    }

    fw.reset();
    chain.reset();
}

INSTANTIATE_TEST_SUITE_P(Starts, LowLatencyPrepare,
                         ::testing::Values(PrepareCase{"StartGivenGeometry", 1, true, 7, 0},
                                           PrepareCase{"StartGivenGeometryTwoWorkers", 2, true, 7, 0},
                                           PrepareCase{"FirstBlockBringsGeometry", 1, false, 7, 0},
                                           PrepareCase{"GeometryChangesToOrder8", 1, true, 7, 6}),
                         [](const ::testing::TestParamInfo<PrepareCase>& i) { return std::string(i.param.name); });

}  // namespace
