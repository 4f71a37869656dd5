// The clipper's column step as job codes 40 and 42 on a real job thread of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/clipper/clip_channel.h"
#include "dsp/clipper/clip_columns.h"
#include "dsp/common/chain_context.h"
#include "dsp/common/scratch.h"
#include "dsp/kernels/chain_windows.h"
#include "engine/chain_blocks/clip_jobs.h"
#include "engine/frameworks/processing_chain.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

// Steps two identically set-up channel engines through the same 1000 frames, one on the calling
// thread and one on the chain's job thread, and requires equal output samples after every frame.
// The job reaches its engine and buffers through a ClipColumns record, of which the test fills
// only the channel 1 share. Each frame's input is written before the submit, and the output is
// read only after the wait. Both engines live through the whole run, so a difference in anything
// carried between frames would show up too.
ORLAVEX_FILE_LABELS("threads");

namespace {

constexpr float kFs = 48000.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr int kOrder = 9;
constexpr int kN = 1 << kOrder;

// One channel engine with its frame set-up and bass-step buffers.
struct Column {
    ChainContext context;
    std::unique_ptr<Clip1Ch> ch{new Clip1Ch()};
    std::vector<float> buffers[5];
    Column(ScratchPool* pool, ChainWindows* windows) {
        context.scratchPool = pool;
        context.frameSize = kN;
        context.overlap = kN / 2;
        context.tail = kN / 2;
        context.fftOrder = kOrder;
        context.sampleRate = kFs;
        context.chainWindows = windows;
        context.SetFrame(false);
        ch->Reset();
        EXPECT_TRUE(ch->SetFrame(&context, windows, nullptr));
        // The engine is handed bare pointers into these vectors, so they must not be resized while
        // it is in use.
        for (auto& b : buffers) b.assign(kN + 8, 0.0f);
        ch->bass_part = buffers[0].data();
        ch->bass_threshold = buffers[1].data();
        ch->bass_envelope_high = buffers[2].data();
        ch->bass_envelope_low = buffers[3].data();
        ch->spread_buffer = buffers[4].data();
        ch->strictness = 6;
        ch->lowband_passes = 1;
    }
};

}  // namespace

TEST(ClipColumnJob, JobThreadRunIsBitIdenticalToTheInlineRun) {
    init_fft_specs();
    ScratchPool pool;
    ChainWindows* windows = alloc_chain_windows(4096);
    for (int32_t code : {40, 42}) {
        Column inline_col(&pool, windows), job_col(&pool, windows);
        std::vector<float> spectra(2 * 4224), frames(2 * 4224), refs(2 * 4224), outs(2 * 4224), inline_out(kN),
            spectrum(4224);
        // Each buffer holds two channels 4224 floats apart; channel 1 starts at index 4224 and
        // uses the first 512 floats there.
        ClipColumns cols;
        cols.channels[1] = job_col.ch.get();
        cols.spectrum = spectra.data();
        cols.frames = frames.data();
        cols.references = refs.data();
        cols.outputs = outs.data();
        std::unique_ptr<ProcessingChain> chain(new ProcessingChain());
        chain->InitStages(4);
        ASSERT_TRUE(RegisterClipColumnJob(*chain, code, &cols));
        ASSERT_TRUE(chain->StartJobThread(0, 1, nullptr));
        std::mt19937 rng(code);
        std::normal_distribution<float> noise(0.0f, 15000.0f);
        for (int f = 0; f < 1000; ++f) {
            // Noise with tone bursts every fourth frame.
            std::vector<float> x(kN);
            const bool burst = f % 4 == 0;
            // The burst peaks at 90000, six times the noise's deviation of 15000, and a frame
            // holds 180 x 512 / 48000 = 1.92 cycles of it.
            for (int i = 0; i < kN; ++i)
                x[i] = noise(rng) + (burst ? 90000.0f * float(std::sin(2 * kPi * 180.0 * i / kFs)) : 0.0f);
            std::copy(x.begin(), x.end(), frames.begin() + 4224);
            std::copy(x.begin(), x.end(), refs.begin() + 4224);
            chain->SubmitJob(0, code);
            // May overlap with the job, so this run has its own engine, spectrum and output.
            inline_col.ch->ColumnStep(spectrum.data(), x.data(), x.data(), inline_out.data(), false);
            chain->WaitJob(0);
            ASSERT_FALSE(chain->JobThreadFailed(0));
            ASSERT_TRUE(std::equal(inline_out.begin(), inline_out.end(), outs.begin() + 4224))
                << "code " << code << " frame " << f;
        }
        // The thread is stopped while the record, engines and buffers it was given still exist.
        chain->StopStages();
    }
    EXPECT_FALSE(RegisterClipColumnJob(*std::make_unique<ProcessingChain>(), 41, nullptr));
    free_chain_windows(windows);
    release_fft_specs();
}
