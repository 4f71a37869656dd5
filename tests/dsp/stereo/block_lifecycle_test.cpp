// Construction, reset and teardown of the stereo, reverb and shared bass blocks: each reset after
// a dirty run gives the start values and leaves every owned block alone; deleting a block frees
// what it owns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <functional>
#include <memory>

#include "dsp/bass/shared_filters.h"
#include "dsp/equalizer/equalizer_blocks.h"
#include "dsp/filters/impulse_fir.h"
#include "dsp/reverb/reverb.h"
#include "dsp/stereo/stereo_blocks.h"
#include "platform/aligned.h"

namespace {

// Marks the Audio base as a run leaves it.
void dirty_base(Audio& a) {
    // Both values differ from the zeros that expect_base_reset asks for, so a Reset that skips the
    // base class is noticed.
    a.frame_ready = 1;
    a.crossfade_count = 3;
}

void expect_base_reset(const Audio& a) {
    EXPECT_EQ(a.frame_ready, 0);
    EXPECT_EQ(a.crossfade_count, 0);
}

struct LifecycleCase {
    // Also becomes the last part of the test's name, so it has to be unique and made of letters
    // and digits.
    const char* name;
    // Builds the block, dirties it and its owned blocks, resets it through the virtual slot and
    // checks the start values and the owned blocks.
    std::function<void()> run;
};

// Every entry is a function of its own, so a failed ASSERT leaves only that entry's remaining
// checks undone; the other blocks are still tested.
const LifecycleCase kCases[] = {
    {"StereoDelay",
     [] {
         // Declared before the block so that it outlives it. The test compares only the address.
         int record = 0;
         std::unique_ptr<StereoDelay> d{new StereoDelay(&record)};
         EXPECT_EQ(d->settings, &record);
         for (float c : d->cached) EXPECT_EQ(c, -1.0f);
         // ASSERT instead of EXPECT stops at the first wrong sample, so a bad buffer does not
         // print one message per element.
         for (float v : d->delayLine) ASSERT_EQ(v, 0.0f);
         dirty_base(*d);
         // 0.25 is none of the start values 0, 1 and 2, so a follower or gain that Reset misses
         // cannot pass by chance.
         for (float& f : d->followers) f = 0.25f;
         for (float& g : d->gains) g = 0.25f;
         d->delayLine[5] = 9.0f;
         d->sideB[7] = 3.0f;
         d->positions[0] = 77;
         d->cached[1] = 0.5f;
         static_cast<Audio*>(d.get())->Reset();
         expect_base_reset(*d);
         // The followers do not share one start value: index 6 begins at 2, index 7 at 0 and the
         // other fifteen at 1.
         for (int i = 0; i < 17; ++i) EXPECT_EQ(d->followers[i], i == 6 ? 2.0f : i == 7 ? 0.0f : 1.0f) << i;
         for (float g : d->gains) EXPECT_EQ(g, 1.0f);
         // The delayed signal is forgotten: the ring, the saved tails and the position.
         EXPECT_EQ(d->delayLine[5], 0.0f);
         EXPECT_EQ(d->sideB[7], 0.0f);
         EXPECT_EQ(d->positions[0], 0);
         EXPECT_EQ(d->cached[1], -1.0f);
     }},
    {"StereoBoost2",
     [] {
         std::unique_ptr<StereoBoost2> b{new StereoBoost2()};
         EXPECT_EQ(b->mode, 1);
         EXPECT_EQ(b->windowsPending, 1);
         EXPECT_EQ(b->boost, 0);
         EXPECT_EQ(b->fft_order, 8);
         EXPECT_EQ(b->frame_length, 256);
         for (float w : b->windows[11]) ASSERT_EQ(w, 0.0f);
         dirty_base(*b);
         b->boost = 1;
         b->spareWord = 5;
         b->windows[3][7] = 0.5f;
         static_cast<Audio*>(b.get())->Reset();
         expect_base_reset(*b);
         // Reset does not lead back to the constructor's state: mode and windowsPending were 1 in
         // the new block and are 0 here. Code that needs the constructor's values has to build a
         // new block.
         EXPECT_EQ(b->mode, 0);
         EXPECT_EQ(b->boost, 0);
         EXPECT_EQ(b->windowsPending, 0);
         EXPECT_EQ(b->spareWord, 0);
         EXPECT_EQ(b->windows[3][7], 0.5f) << "the window tables stay";
     }},
    {"Stereo",
     [] {
         // Runs the constructor and Reset with null settings, so neither may depend on a settings
         // record being there.
         std::unique_ptr<Stereo> s{new Stereo(nullptr)};
         ASSERT_NE(s->bandProcessor, nullptr);
         EXPECT_EQ(s->bandProcessor->mode, 1);
         dirty_base(*s);
         s->phaseBefore = 0.5f;
         s->widthAfter = 0.7f;
         // 7 is neither the constructor's 1 nor the 0 that StereoBoost2's own Reset writes, so a
         // Reset passed on to the owned block would show up below.
         s->bandProcessor->mode = 7;
         s->bandProcessor->windowsPending = 0;
         static_cast<Audio*>(s.get())->Reset();
         expect_base_reset(*s);
         EXPECT_EQ(s->phaseBefore.load(), 0.0f);
         EXPECT_EQ(s->widthAfter.load(), 0.0f);
         EXPECT_EQ(s->bandProcessor->mode, 7) << "its StereoBoost2 is not reset";
     }},
    {"SharedFilters",
     [] {
         std::unique_ptr<SharedFilters> f{new SharedFilters()};
         dirty_base(*f);
         static_cast<Audio*>(f.get())->Reset();
         expect_base_reset(*f);
     }},
    {"Reverb",
     [] {
         int record = 0, eq = 0;
         // Both values of the flag are built, because the constructor has to hand it on to the
         // equalizer it owns. The sizes agree with each other: order 12 is 4,096 points, and half
         // of that is 2,048.
         for (int ll : {0, 1}) {
             std::unique_ptr<Reverb> r{new Reverb(&record, &eq, ll)};
             EXPECT_EQ(r->settings, &record);
             EXPECT_EQ(r->equalizerSettings, &eq);
             EXPECT_EQ(r->fft_order, 12);
             EXPECT_EQ(r->fft_size, 4096);
             for (float c : r->cached) EXPECT_EQ(c, -1.0f);
             ASSERT_NE(r->impulse, nullptr);
             ASSERT_NE(r->equalizer, nullptr);
             EXPECT_EQ(r->equalizer->index, 2);
             EXPECT_EQ(r->equalizer->low_latency, ll);
             EXPECT_EQ(r->equalizer->fft_order, 12);
             EXPECT_EQ(r->equalizer->half_size, 2048);
             dirty_base(*r);
             r->stateWords[0] = r->stateWords[1] = 9;
             // Markers in the two owned blocks; they must survive, since Reset covers only the
             // base and the reverb's own state words.
             r->impulse->pre_taps = 77;
             r->equalizer->force = 1;
             static_cast<Audio*>(r.get())->Reset();
             expect_base_reset(*r);
             EXPECT_EQ(r->stateWords[0], 0);
             EXPECT_EQ(r->stateWords[1], 0);
             EXPECT_EQ(r->impulse->pre_taps, 77) << "the impulse filter is not reset";
             EXPECT_EQ(r->equalizer->force, 1) << "the equalizer is not reset";
         }
     }},
    {"StereoBoostWrapper",
     [] {
         uint8_t protection = 0;
         std::unique_ptr<StereoBoostWrapper> w{new StereoBoostWrapper(&protection)};
         ASSERT_NE(w->splitter, nullptr);
         ASSERT_NE(w->bands, nullptr);
         ASSERT_NE(w->bandProcessor, nullptr);
         EXPECT_EQ(w->settings, &protection);
         // This reference and the one to the band record are used again after Reset, so Reset must
         // change the existing objects in place; replacing them would leave both dangling.
         auto& sp = *w->splitter;
         // The splitter reads its settings through a plain pointer to the band record that the
         // wrapper owns, so the record has to live as long as the splitter uses it.
         EXPECT_EQ(sp.settings2, w->bands.get());
         EXPECT_EQ(sp.fft_order, 11);
         EXPECT_EQ(sp.markerValue, -1.0f);
         EXPECT_EQ(sp.gainMemoryA[3][1], 1.0f);
         EXPECT_EQ(w->bands->three[2], 0.0f) << "the constructor's 0.0007 is reset";
         // The defaults of the band record.
         const BoostBandSettings& b = *w->bands;
         EXPECT_EQ(b.decay[3], 5e-05f);
         EXPECT_EQ(b.attack[5], 0.03f);
         EXPECT_EQ(b.fourth[0], 1.5f);
         EXPECT_EQ(b.floor[2], 0.0f);
         EXPECT_EQ(b.three[0], 2.5f);
         EXPECT_EQ(b.three[1], 1.0f);
         EXPECT_EQ(b.lowpassFrequency, 24000.0f);
         EXPECT_EQ(b.active, 1);
         EXPECT_EQ(b.maxIncrease, 3.0f);
         EXPECT_EQ(b.notBelowOriginal, 1);
         EXPECT_EQ(b.spareSwitch, 1);
         EXPECT_EQ(b.spare[0], 0.3f);
         EXPECT_EQ(b.bandGains[6], 1.0f);
         EXPECT_EQ(b.counts[0], 4);
         EXPECT_EQ(b.counts[1], 7);
         // Dirty: the record as a chain run leaves it, the splitter and the StereoBoost2 used.
         dirty_base(*w);
         // Each value written here differs from its default, for example 500 against 0 for the
         // floor and 4 against 1 for three[1].
         w->bands->floor[3] = 500.0f;
         w->bands->active = 0;
         w->bands->gainsFromTable = 1;
         w->bands->secondGains = 1;
         w->bands->lowpass[1] = 1;
         w->bands->three[1] = 4.0f;
         sp.gainMemoryA[2][0] = 0.25f;
         sp.stateByte1 = 1;
         w->bandProcessor->boost = 1;
         static_cast<Audio*>(w.get())->Reset();
         expect_base_reset(*w);
         // The band record is the exception among the owned parts: the wrapper's Reset puts its
         // defaults back, while the splitter and the StereoBoost2 keep what they hold.
         EXPECT_EQ(b.floor[3], 0.0f);
         EXPECT_EQ(b.active, 1);
         EXPECT_EQ(b.gainsFromTable, 0);
         EXPECT_EQ(b.secondGains, 0);
         EXPECT_EQ(b.lowpass[1], 0);
         EXPECT_EQ(b.three[1], 1.0f);
         EXPECT_EQ(sp.gainMemoryA[2][0], 0.25f) << "the splitter is not reset";
         EXPECT_EQ(sp.stateByte1, 1);
         EXPECT_EQ(w->bandProcessor->boost, 1) << "the StereoBoost2 is not reset";
     }},
};

class BlockLifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(BlockLifecycle, ResetGivesStartValuesAndLeavesOwnedBlocks) { GetParam().run(); }

INSTANTIATE_TEST_SUITE_P(Blocks, BlockLifecycle, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& i) { return std::string(i.param.name); });

// ---- teardown ------------------------------------------------------------------------------------

// Counts the 64-byte aligned allocations, and fails the one numbered failAt (1 = the first).
struct AllocationProbe {
    // Counted up before the comparison, so the first allocation is number 1 and a failAt of 0
    // matches none: the probe then only counts.
    int count = 0;
    int failAt = 0;
    // Returning true makes the allocation fail. The untyped pointer is the probe object given at
    // registration.
    static bool Ask(size_t, void* self) {
        auto* p = static_cast<AllocationProbe*>(self);
        return ++p->count == p->failAt;
    }
    // The allocator keeps the address of this object, so the probe must not be moved or copied
    // while it is active, and a second one would replace it.
    explicit AllocationProbe(int fail = 0) : failAt(fail) { set_aligned_alloc_probe(&Ask, this); }
    ~AllocationProbe() { set_aligned_alloc_probe(nullptr, nullptr); }
};

struct TeardownCase {
    const char* name;
    // The caller owns the returned block and deletes it through Audio.
    Audio* (*make)();
    int alignedAllocations;  // the block and the blocks it owns
};

// The count includes the block itself: Reverb is 1 plus its impulse filter and equalizer, Stereo
// is 1 plus its StereoBoost2, and a block that owns nothing counts 1.
const TeardownCase kTeardown[] = {
    {"StereoBoostWrapper", [] { return static_cast<Audio*>(new StereoBoostWrapper(nullptr)); }, 3},
    {"Reverb", [] { return static_cast<Audio*>(new Reverb(nullptr, nullptr, 1)); }, 3},
    {"Stereo", [] { return static_cast<Audio*>(new Stereo(nullptr)); }, 2},
    {"StereoDelay", [] { return static_cast<Audio*>(new StereoDelay(nullptr)); }, 1},
    {"SharedFilters", [] { return static_cast<Audio*>(new SharedFilters()); }, 1},
};

// Each block allocates itself and the blocks it owns, and deleting it through the base frees
// them (LeakSanitizer and AddressSanitizer check the frees in the sanitizer run).
TEST(BlockTeardown, OwnedBlocksAllocatedWithTheBlockAndFreedThroughTheBase) {
    for (const TeardownCase& c : kTeardown) {
        SCOPED_TRACE(c.name);
        Audio* block = nullptr;
        int count = 0;
        {
            // The inner scope removes the probe before anything is checked or deleted, so only the
            // allocations made during construction are counted; the number is copied out because
            // the probe is gone afterwards.
            AllocationProbe probe;
            block = c.make();
            count = probe.count;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(count, c.alignedAllocations);
        // Deleting through the base type relies on Audio's virtual destructor; without it the
        // derived block's members would not be released properly.
        delete block;
    }
}

TEST(BlockTeardown, StereoBoostWrapperOwnsThreeDistinctSubObjects) {
    std::unique_ptr<StereoBoostWrapper> w{new StereoBoostWrapper(nullptr)};
    const void* parts[] = {w->bandProcessor.get(), w->splitter.get(), w->bands.get()};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(parts[i], nullptr);
        EXPECT_NE(parts[i], static_cast<const void*>(w.get()));
        // Compares each pair once: 0 with 1, 0 with 2, and 1 with 2. Two owners holding the same
        // object would free it twice.
        for (int j = i + 1; j < 3; ++j) EXPECT_NE(parts[i], parts[j]);
    }
    w.reset();  // the sanitizer run checks that all three and the block are freed once
}

// A sub-object that cannot be allocated ends the process after the allocation message; no block
// is left half-built.
TEST(BlockTeardownDeathTest, FailedSubObjectAllocationEndsTheProcess) {
    // The child process starts the test program afresh instead of going on from a fork, which
    // matters if other threads are running by then.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const TeardownCase& c : kTeardown) {
        // Allocation 1 is the block itself, so the sub-objects start at 2. Blocks with a count of
        // 1 get no round here; Reverb gets two, for k = 2 and k = 3.
        for (int k = 2; k <= c.alignedAllocations; ++k) {
            SCOPED_TRACE(std::string(c.name) + " allocation " + std::to_string(k));
            // The braces run in the child process, so the failing probe never touches this one. If
            // construction survives, the child leaves with code 0 instead of the expected 1 and
            // the test fails. The pattern is matched against the child's error output.
            EXPECT_EXIT(
                {
                    AllocationProbe probe(k);
                    Audio* b = c.make();
                    delete b;
                    std::exit(0);
                },
                ::testing::ExitedWithCode(1), "Memory allocation of size [0-9]+ failed.");
        }
    }
}

}  // namespace
