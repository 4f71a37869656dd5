#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "dsp/multiband/multiband_blocks.h"
#include "engine/analysis/analysis_block.h"
#include "engine/analysis/old_samples.h"
#include "engine/frameworks/processing_chain.h"

// One collector update per hop of the main framework: all thirteen rings scanned, the track map
// written for a chain whose multiband blocks have their band compressors. The hop (frames per
// update) is the argument; at 48 kHz a hop of 1024 frames leaves 21 ms for it.
static void BM_AnalysisUpdate(benchmark::State& state) {
    const int hop = static_cast<int>(state.range(0));
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    a->Init();
    a->ResetHeaderAndTail();
    a->header.frameDivisor = 1;
    a->header.sampleRate = 48000.0f;
    std::vector<std::unique_ptr<OldSamples>> rings;
    for (int i = 0; i < AnalysisBlock::kRingCount; ++i) {
        rings.emplace_back(new OldSamples(nullptr, nullptr));
        rings.back()->SetRate(48000.0f);
        for (int k = 0; k < rings.back()->Length(); ++k) rings.back()->Push(static_cast<float>(k % 3000));
        a->header.rings[i] = rings.back().get();
    }
    std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
    std::vector<std::unique_ptr<Audio>> owned;
    ChainBlocks& bl = chain->blocks;
    Multiband3** mbs[] = {&bl.naturalDynamics, &bl.multibandCompressor2, &bl.autoEq, &bl.preAgc, &bl.multibandCompressor1,
                          &bl.micMultiband, &bl.bassEqMultiband};
    for (Multiband3** m : mbs) {
        *m = new Multiband3(false, nullptr, 0, false, false, false);
        owned.emplace_back(*m);
        for (auto& c : (*m)->compressor2Bands) {
            c = new Compressor2(nullptr, 0, 64);
            owned.emplace_back(c);
            c->gainHistogram[0][100] = 5;
        }
    }
    const float loadB[7] = {}, loadA[3] = {}, refs[2] = {1.0f, 1.0f};
    for (auto _ : state) {
        a->Update(hop, 2, chain.get(), loadB, loadB, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, -20.0f, 0.1f, 0.1f, loadA, loadA,
                  0.1f, 0.1f, refs, 1.0f, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalysisUpdate)->Arg(512)->Arg(1024)->Arg(4096);
