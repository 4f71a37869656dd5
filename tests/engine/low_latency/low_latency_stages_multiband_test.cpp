/*
 * Drives the multiband compressor stages through a replaceable call hook and checks which blocks
 * they ask for, in what order and with which link area. A rig keeps the chain, context, samples
 * and run together; switches are set on the run first, then a pass steps it through the stages and
 * returns the logged names. Another test interleaves three runs on one chain by hand, on a single
 * thread, to show that their link areas stay apart. The last test lets the real emphasis blocks
 * through and measures the samples instead of the calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dsp/common/chain_context.h"
#include "engine/low_latency/low_latency_stages.h"
#include "engine/frameworks/chain_block_switches.h"
#include "engine/low_latency/low_latency_stages_multiband.h"
#include "engine/frameworks/processing_chain.h"

namespace {

// Distance in floats between the start of channel 0 and channel 1 in the two-channel buffers;
// frames are much shorter, so the rest of each channel is padding.
constexpr int kStride = 4224;

// Logs the compressor stages' calls as short names ("pre1", "mb1+" for a compressor handed the
// link area, "de2", "old"), checks that each call after a compressor sees the direction reset,
// and sets the direction after every call so that a missing reset shows.
struct MultibandSpy {
    std::vector<std::string> log;
    int directionFaults = 0;
    bool lastWasCompressor = false;
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        MultibandSpy& s = *static_cast<MultibandSpy*>(ctx);
        // Only the call right after a compressor is checked. The hook leaves r.direction at 1 each
        // time, so a zero here means the stage cleared it in between.
        if (s.lastWasCompressor && c.direction != 0) ++s.directionFaults;
        std::string name;
        switch (c.block) {
        case LowLatencyBlock::OldMultiband: name = "old"; break;
        // key[0] is the compressor number and a non-zero key[1] marks a linked call, so key {1, 1}
        // logs "mb1+" and {1, 0} logs "mb1".
        case LowLatencyBlock::Multiband: name = "mb" + std::to_string(c.key[0]) + (c.key[1] ? "+" : ""); break;
        case LowLatencyBlock::MultibandEmphasis: name = (c.key[1] == 1 ? "pre" : "de") + std::to_string(c.key[0]); break;
        default: name = "other"; break;
        }
        s.lastWasCompressor = c.block == LowLatencyBlock::Multiband || c.block == LowLatencyBlock::OldMultiband;
        s.log.push_back(name);
        r.direction = 1;
    }
    std::string Joined() const {
        std::string out;
        // The separator goes before each name but the first, so an empty log joins to "" and
        // matches the rows that expect no call at all.
        for (const std::string& n : log) out += (out.empty() ? "" : " ") + n;
        return out;
    }
};

// The run keeps raw pointers to the rig's own context, samples and spy. A rig must therefore not
// be copied or moved, and buffers must not be resized once constructed.
struct MultibandRig {
    MultibandRig() {
        context.frameSize = 32;
        context.fftOrder = 7;
        context.sampleRate = 48000.0f;
        buffers.assign(size_t(2) * kStride, 0.25f);
        run.chain = chain.get();
        run.context = &context;
        run.buffers = buffers.data();
        run.calls.call = &MultibandSpy::Call;
        run.calls.context = &spy;
    }
    std::string Pass() {
        // Assigns into the existing spy, so the pointer in run.calls.context stays valid while the
        // log and fault count start again from nothing.
        spy = MultibandSpy();
        // The stages do not run in numeric order: 23 comes before 22. The expected strings depend
        // on this order, so keep it in step with them.
        for (int s : {21, 23, 22, 24}) low_latency_stage(run, s);
        return spy.Joined();
    }
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    ChainContext context;
    std::vector<float> buffers;
    MultibandSpy spy;
    LowLatencyStageRun run;
};

// Covers how two compressors, their link and both time constants combine into one call sequence.
// Without a link each compressor gets its own emphasis pair; with a link only one pre-emphasis and
// one de-emphasis surround both.
TEST(LowLatencyMultibandStages, CallSequencesOverTheLinkMatrix) {
    struct Row {
        uint8_t mb1, mb2, link;
        float e1, e2;
        const char* expected;
    };
    // In linked rows the pre-emphasis follows e1 and the de-emphasis follows e2, each on its own:
    // 0/50 gives "mb1+ mb2+ de2", while 50/0 gives "pre1 mb1+ mb2+".
    const Row rows[] = {
        {1, 1, 1, 50, 50, "pre1 mb1+ mb2+ de2"},  // the signal stays emphasised in between
        {1, 1, 0, 50, 50, "pre1 mb1 de1 pre2 mb2 de2"},
        {1, 1, 1, 0, 50, "mb1+ mb2+ de2"},
        {1, 1, 1, 50, 0, "pre1 mb1+ mb2+"},
        {1, 1, 1, 0, 0, "mb1+ mb2+"},
        {1, 1, 0, 0, 0, "mb1 mb2"},
        {1, 1, 0, 0, 50, "mb1 pre2 mb2 de2"},
        {1, 0, 1, 50, 50, "pre1 mb1 de1"},  // link without compressor 2: not linked
        {0, 1, 1, 50, 50, "pre2 mb2 de2"},
        {0, 0, 1, 50, 50, ""},
        {1, 0, 0, -5, 0, "mb1"},  // a negative time constant means no emphasis
    };
    for (const Row& row : rows) {
        // A fresh rig for each row, so that a link area set by a linked row cannot carry over into
        // the null check of the next one.
        MultibandRig rig;
        LowLatencyMultibandSwitches& s = rig.run.sw.multiband;
        s.multiband1 = row.mb1;
        s.multiband2 = row.mb2;
        s.link = row.link;
        s.emphasis1 = row.e1;
        s.emphasis2 = row.e2;
        const std::string label = std::to_string(row.mb1) + std::to_string(row.mb2) + std::to_string(row.link) + " e " +
                                  std::to_string(row.e1) + "/" + std::to_string(row.e2);
        EXPECT_EQ(rig.Pass(), row.expected) << label;
        EXPECT_EQ(rig.spy.directionFaults, 0) << label;
        // A linked pass hands the link area of its stage slot; unlinked passes none.
        EXPECT_EQ(rig.run.multiband.linkArea != nullptr, row.mb1 && row.mb2 && row.link) << label;
    }
}

TEST(LowLatencyMultibandStages, OldCompressorHearPointsAndBypass) {
    struct Row {
        uint8_t old, mb1, mb2;
        int32_t hearPoint;
        uint8_t bypass;
        const char* expected;
    };
    // The hear point rows sit on both sides of each limit: 38 drops the old compressor and
    // compressor 2, 39 and 48 drop compressor 2 alone, and 49 lets all three run. Bypass wins over
    // the switches and gives an empty log.
    const Row rows[] = {
        {1, 0, 1, 99, 0, "old mb2"},
        {1, 1, 1, 99, 0, "old mb1 mb2"},  // the switch as given: the take leaves it off with mb1
        {1, 1, 1, 38, 0, "mb1"},          // hear point 38: compressor 1 only
        {1, 1, 1, 39, 0, "old mb1"},
        {1, 1, 1, 48, 0, "old mb1"},
        {1, 1, 1, 49, 0, "old mb1 mb2"},
        {1, 1, 1, 99, 1, ""},
    };
    for (const Row& row : rows) {
        MultibandRig rig;
        rig.run.sw.multiband.oldMultiband = row.old;
        rig.run.sw.multiband.multiband1 = row.mb1;
        rig.run.sw.multiband.multiband2 = row.mb2;
        rig.run.sw.hearPoint = row.hearPoint;
        rig.run.sw.bypass = row.bypass;
        // The cast prints bypass as a number; a uint8_t sent to a stream would come out as a
        // character.
        EXPECT_EQ(rig.Pass(), row.expected) << row.hearPoint << " bypass " << int(row.bypass);
        EXPECT_EQ(rig.spy.directionFaults, 0) << row.hearPoint;
    }
}

// Goes through the function that takes the switches from the chain, unlike the table above, which
// writes them straight into the run. There old and mb1 can both be on; here the taken copy must
// have old off once mb1 is on.
TEST(LowLatencyMultibandStages, OldCompressorSwitchIsTakenOffWhileCompressor1IsOn) {
    for (uint8_t mb1 : {0, 1}) {
        MultibandRig rig;
        ChainBlockSwitches& b = rig.chain->blockSwitches;
        b.oldMultiband.store(1);
        b.multibandCompressor1.store(mb1);
        b.multibandCompressor2.store(0);
        // Combining is asked for although compressor 2 is off, so the taken link has to come out
        // as 0 for both values of mb1.
        b.multiband5Combine.store(1);
        LowLatencyMultibandSwitches s;
        low_latency_take_multiband_switches(s, *rig.chain);
        EXPECT_EQ(s.oldMultiband, mb1 ? 0 : 1);
        EXPECT_EQ(s.link, 0) << "no link without compressor 2";
        // The stages work from the run's own copy of the switches, so the taken values have to be
        // put there before the pass.
        rig.run.sw.multiband = s;
        EXPECT_EQ(rig.Pass(), mb1 ? "mb1" : "old");
    }
}

// Compressor 1 of the next block may run stage 21 before compressor 2 of this block has run
// stage 24: each block in flight must find its own hand-over in the link area.
struct LinkSpy {
    // checked counts the comparisons made, so that a run in which compressor 2 is not called
    // linked cannot pass merely because foreign stayed 0.
    int foreign = 0, checked = 0;
    static void Call(void* ctx, LowLatencyStageRun& r, const LowLatencyCall& c) {
        LinkSpy& s = *static_cast<LinkSpy*>(ctx);
        if (c.block != LowLatencyBlock::Multiband || !c.key[1]) return;
        float* area = r.multiband.linkArea;
        // A failed ASSERT returns from this hook only; the test body goes on, but is still marked
        // as failed.
        ASSERT_NE(area, nullptr);
        if (c.key[0] == 1) {
            // Compressor 1 leaves its block number as a tag for compressor 2 to compare. The
            // numbers here run from 0 to 11, which a float holds exactly.
            area[0] = float(r.block);
        } else {
            ++s.checked;
            if (area[0] != float(r.block)) ++s.foreign;
        }
    }
};

TEST(LowLatencyMultibandStages, EachBlockInFlightKeepsItsOwnLinkArea) {
    std::unique_ptr<ProcessingChain> chain{new ProcessingChain()};
    ASSERT_NE(chain->CombineBuffer(0), nullptr);
    // Four stage slots for three blocks in flight, so consecutive blocks land in different slots.
    chain->InitStages(4);
    LinkSpy spy;
    ChainContext context;
    context.frameSize = 32;
    std::vector<float> buffers(size_t(2) * kStride, 0.0f);
    constexpr int kWorkers = 3;
    LowLatencyStageRun runs[kWorkers];
    for (int rounds = 0; rounds < 4; ++rounds) {
        // Blocks 3 x rounds .. + 2 on workers 0 .. 2, each in its stage slot: all three enter
        // stage 21 before the first of them reaches stage 24.
        for (int w = 0; w < kWorkers; ++w) {
            const int64_t block = int64_t(rounds) * kWorkers + w;
            // The slot follows the block, not the worker: in round 1 workers 0, 1, 2 carry blocks
            // 3, 4, 5 and get slots 3, 0, 1. An area tied to the wrong one of the two would show
            // up as a foreign tag.
            chain->SetWorkerSlot(w, int(block % 4));
            LowLatencyStageRun& r = runs[w];
            // Clears what the worker's previous block left in the run, its link area pointer
            // included.
            r = LowLatencyStageRun();
            r.worker = w;
            r.block = block;
            r.chain = chain.get();
            r.context = &context;
            r.buffers = buffers.data();
            r.calls.call = &LinkSpy::Call;
            r.calls.context = &spy;
            r.sw.multiband.multiband1 = r.sw.multiband.multiband2 = r.sw.multiband.link = 1;
            low_latency_stage(r, 21);
        }
        // With one area shared by all, block 0 would find the tag 2 written by the last stage 21
        // call.
        for (int w = 0; w < kWorkers; ++w) low_latency_stage(runs[w], 24);
    }
    EXPECT_EQ(spy.checked, 4 * kWorkers);
    EXPECT_EQ(spy.foreign, 0);
}

}  // namespace

#include "engine/block_settings/audio_subchain_settings.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_labels.h"

namespace {

// The real emphasis blocks around compressors that leave the signal alone: the pre-emphasis of
// a compressor and the de-emphasis after compressor 2 (or after each compressor, unlinked) undo
// each other, so the frame comes back within -80 dB, linked or not, with either time constant.
struct IdentityCompressors {
    static void Call(void*, LowLatencyStageRun& r, const LowLatencyCall& c) {
        // Compressor calls are dropped, which makes them an exact identity; emphasis calls go on
        // to the real implementation and change the samples in place.
        if (c.block == LowLatencyBlock::MultibandEmphasis) low_latency_real_call(nullptr, r, c);
    }
};

ORLAVEX_LABELS("threads");
TEST(LowLatencyMultibandStages, EmphasisPairsAroundIdentityCompressorsReturnTheInput) {
    detect_cpu();
    init_fft_specs();
    {
        auto settings = std::make_unique<AudioSubchainSettings>();
        auto chain = std::make_unique<ProcessingChain>();
        chain->Create(nullptr, 1, 0, settings.get(), nullptr, nullptr);
        chain->CreateOutputBlocks(0);
        // The linked 75/50 row comes back only if the de-emphasis after compressor 2 undoes the
        // curve compressor 1 applied with 75, not one made from 50. e1 is above zero in each row,
        // which the later check on the pre-emphasis alone relies on.
        struct Row {
            uint8_t link;
            float e1, e2, upto;
        } rows[] = {{1, 50, 50, 0}, {0, 50, 50, 0}, {1, 75, 50, 15000}, {0, 25, 75, 15000}, {0, 50, 0, 0}};
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(row.link) + " " + std::to_string(row.e1) + "/" + std::to_string(row.e2));
            ChainContext context;
            context.frameSize = 128;
            context.fftOrder = 7;
            context.sampleRate = 48000.0f;
            std::vector<float> buffers(size_t(2) * kStride, 0.0f);
            // A fixed seed gives the same noise in each run. The product wraps at 32 bits and its
            // top 15 bits, less 16384, span -16384 to 16383; the first sample is 7849 - 16384 =
            // -8535. The seed runs on across channels, so the two differ.
            uint32_t seed = 9;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                    buffers[size_t(c) * kStride + i] = float(int((seed = seed * 1664525u + 1013904223u) >> 17) - 16384);
            const std::vector<float> input = buffers;
            LowLatencyStageRun r;
            r.chain = chain.get();
            r.set = &chain->workerSets[0];
            r.context = &context;
            r.buffers = buffers.data();
            r.calls.call = &IdentityCompressors::Call;
            LowLatencyMultibandSwitches& s = r.sw.multiband;
            s.multiband1 = s.multiband2 = 1;
            s.link = row.link;
            s.emphasis1 = row.e1, s.emphasis2 = row.e2;
            s.upto1 = s.upto2 = row.upto;
            for (int stage : {21, 23, 22, 24}) low_latency_stage(r, stage);
            double err = 0.0, sig = 0.0, moved = 0.0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i) {
                    const size_t k = size_t(c) * kStride + i;
                    err += (double(buffers[k]) - input[k]) * (double(buffers[k]) - input[k]);
                    sig += double(input[k]) * input[k];
                }
            // A ratio of energies: -80 dB allows an error of 1e-8 of the signal energy, about one
            // unit rms for this noise. An error of exactly zero gives minus infinity and passes.
            EXPECT_LT(10.0 * std::log10(err / sig), -80.0);
            // The emphasis did act in between: the pre-emphasis alone changes the frame.
            std::vector<float> once = input;
            // The run and the hand-made call both point at the copy, so the processed frame in
            // buffers stays as it was.
            r.buffers = once.data();
            LowLatencyCall pre;
            pre.block = LowLatencyBlock::MultibandEmphasis;
            pre.buffers = once.data();
            pre.key[0] = 1;
            pre.key[1] = 1;
            pre.value[0] = row.e1;
            low_latency_real_call(nullptr, r, pre);
            for (size_t k = 0; k < once.size(); ++k) moved += (double(once[k]) - input[k]) * (double(once[k]) - input[k]);
            // At least 1e-4 of the energy must have moved, about 1 % in amplitude. Emphasis blocks
            // that did nothing would pass the -80 dB check but fail here.
            EXPECT_GT(10.0 * std::log10(moved / sig), -40.0);
        }
        // The chain was given a raw pointer to the settings, so it goes first, and both are gone
        // before the FFT tables are released.
        chain.reset();
    }
    release_fft_specs();
}

}  // namespace
