// The clipper objects as the chains build them: what construction sets, what a reset restores and
// what it leaves, the engines each kind of clipper owns, and the RF analyser's maker. Destruction
// of everything built here is checked by the sanitizer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "dsp/clipper/clean_channel.h"
#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "platform/aligned.h"
#include "platform/fft_table.h"

namespace {

// Holds the shared FFT specs for the length of one test. Each test declares it before the clippers
// it builds, so it is destroyed after them, and the specs are released even when an ASSERT leaves
// the test early.
struct FftTable {
    FftTable() { init_fft_specs(); }
    ~FftTable() { release_fft_specs(); }
};

// Checks the state that construction alone gives, for a stereo engine owned by a Clip and for a
// standalone one; the job code is the one value that differs. It is not meant for use after a
// reset, because some of the fields it reads, such as count, fill_flag and limit_pairs, keep
// whatever they were given.
void expect_stereo_engine_fresh(const Clip2Ch& e, int jobCode) {
    const Clip2ChParameters& p = e.params;
    EXPECT_EQ(e.job_code, jobCode);
    // Parameter block.
    EXPECT_EQ(p.p0, 1);
    EXPECT_EQ(p.p1, 1.0f);
    EXPECT_EQ(p.p2, nullptr);
    EXPECT_EQ(p.p3, 0);
    // Float parameters are compared exactly, so the expected value has to be the float literal.
    // Against the double 0.1 this would fail, since 0.1f widens to a slightly different number.
    EXPECT_EQ(p.p4, 0.1f);
    EXPECT_EQ(p.p5, 1);
    EXPECT_EQ(p.p6, 0);
    EXPECT_EQ(p.p7, 0.0f);
    EXPECT_EQ(p.p8, 59.0f);
    EXPECT_EQ(p.p9, 0.1f);
    EXPECT_EQ(p.p10, 1);
    EXPECT_EQ(p.p11, 0);
    EXPECT_EQ(p.p12, 100.0f);
    EXPECT_EQ(p.p13, 300.0f);
    EXPECT_EQ(p.p14, 0.89f);
    EXPECT_EQ(p.p15, 1);
    EXPECT_EQ(p.p16, 150.0f);
    EXPECT_EQ(p.p17, 250.0f);
    EXPECT_EQ(p.p18, 2);
    EXPECT_EQ(p.p19, 0);
    EXPECT_EQ(p.p20, 2.0f);
    EXPECT_EQ(p.p21, 0);
    EXPECT_EQ(p.p22, 0);
    EXPECT_EQ(p.p23, 1);
    EXPECT_EQ(p.p24, 1);
    EXPECT_EQ(p.p25, 4);
    EXPECT_EQ(p.p26, 3);
    EXPECT_EQ(p.p27, 3);
    EXPECT_EQ(p.p28[0], 0);
    EXPECT_EQ(p.p28[1], 0);
    EXPECT_EQ(p.p29, 0);
    EXPECT_EQ(p.p30, 3);
    EXPECT_EQ(p.p31, 2);
    EXPECT_EQ(p.p32, 2);
    EXPECT_EQ(p.p33, 80.0f);
    EXPECT_EQ(p.p34, 4.0f);
    EXPECT_EQ(p.p35, 0);
    EXPECT_EQ(p.p36, 1.0f);
    EXPECT_EQ(p.p37, 0.0f);
    EXPECT_EQ(p.p38, 0);
    EXPECT_EQ(p.p39, 0u);
    EXPECT_EQ(p.p40, 0u);
    EXPECT_EQ(p.p41, 1);
    EXPECT_EQ(p.p42, 4);
    EXPECT_EQ(p.p43, 0);
    EXPECT_EQ(p.p44, 0);
    // Buffers and state.
    EXPECT_NE(e.work_a, nullptr);
    EXPECT_NE(e.work_b, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.marker_quad[i], -1.0f);
        EXPECT_EQ(e.second_marker_quad[i], -1.0f);
        EXPECT_EQ(e.third_marker_quad[i], -1.0f);
    }
    for (int m : e.markers) EXPECT_EQ(m, -1);
    EXPECT_EQ(e.position_marker, -1);
    EXPECT_EQ(e.int_pair[0], 2);
    EXPECT_EQ(e.int_pair[1], 1);
    EXPECT_EQ(e.frame_index, -1);
    // The pairs are interleaved as low then high: pair 5 is entry 10 at -2 and entry 11 at 2.
    // ASSERT ends this helper at the first wrong pair, which keeps a broken table from flooding
    // the log but also skips the checks below it; the calling test goes on.
    for (int i = 0; i < Clip2Ch::kLimitPairs; ++i) {
        ASSERT_EQ(e.limit_pairs[2 * i], -2.0f) << i;
        ASSERT_EQ(e.limit_pairs[2 * i + 1], 2.0f) << i;
    }
    // The last float of a ring is a sentinel and everything before it is zero. The zeroed table
    // below relies on this and stops one float short.
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(e.rings[r][Clip2Ch::kRingFloats - 1], 13398.0f);
        EXPECT_EQ(e.rings[r][65535], 0.0f);
    }
    // The two pointers must start on the engine's own spectra, in this order.
    EXPECT_EQ(e.spectra[0], e.spectrum0);
    EXPECT_EQ(e.spectra[1], e.spectrum1);
    EXPECT_EQ(e.frame_factor, 1.0f);
    EXPECT_EQ(e.count, 100);
    EXPECT_EQ(e.value, -1.0f);
    EXPECT_EQ(e.ring_position, 0);
    EXPECT_EQ(e.fill_flag, 1);
    EXPECT_EQ(e.selector, -1);
    EXPECT_EQ(e.selector_flag, 0);
    // An unset task carries 0xdead in its code and arguments but zeros in its head. The channel
    // engines' task_record.code starts with the same mark.
    EXPECT_EQ(e.task.code, 0xdead);
    EXPECT_EQ(e.task.arguments[0], 0xdead);
    EXPECT_EQ(e.task.arguments[1], 0xdead);
    EXPECT_EQ(e.task.head[0], 0u);
    EXPECT_EQ(e.rf_contexts[0].arena, nullptr);
    // The two contexts need separate work areas; a shared one would let one analysis overwrite the
    // other's scratch. The second context's area is pinned further down to rf_work[1].
    EXPECT_NE(e.rf_contexts[0].fft_work, nullptr);
    EXPECT_NE(e.rf_contexts[1].fft_work, e.rf_contexts[0].fft_work);
    // The stereo engine's own flag starts at 0, even inside a Clip, whose field of the same name
    // starts at 1.
    EXPECT_EQ(e.chain_flag, 0);
    EXPECT_EQ(e.channel_blocks[0], nullptr);
    EXPECT_EQ(e.channel_blocks[1], nullptr);
    EXPECT_EQ(e.fft_work_frame, nullptr);
    EXPECT_EQ(e.rf_contexts[1].arena, nullptr);
    EXPECT_EQ(e.rf_contexts[1].fft_work, e.rf_work[1]);
    EXPECT_EQ(e.spare_word, 0u);
    EXPECT_EQ(e.spare_word2, 0u);
    EXPECT_EQ(e.spare_byte, 0);
    EXPECT_EQ(e.engine_word, 0);
    EXPECT_EQ(e.engine_byte, 0);
    EXPECT_EQ(e.engine_counter_short, 0);
    EXPECT_EQ(e.engine_state.wide, 0u);
    EXPECT_EQ(e.engine_state.byte, 0);
    // The zeroed areas, each checked entry by entry (the rings up to their sentinels).
    struct Zeroed {
        const char* name;
        const void* at;
        // A length in bytes, not entries, since areas of different element types share one loop.
        size_t bytes;
    };
    // The sizes taken with sizeof hold only while those members are arrays. If one became a
    // pointer, its row would quietly shrink to the size of the pointer. The ring rows are counted
    // from kRingFloats instead, to leave out the sentinel.
    const Zeroed zeroed[] = {
        {"spectrum0", e.spectrum0, sizeof(e.spectrum0)},
        {"spectrum1", e.spectrum1, sizeof(e.spectrum1)},
        {"long_buffer", e.long_buffer, sizeof(e.long_buffer)},
        {"short_buffer", e.short_buffer, sizeof(e.short_buffer)},
        {"ring 0", e.rings[0], sizeof(float) * (Clip2Ch::kRingFloats - 1)},
        {"ring 1", e.rings[1], sizeof(float) * (Clip2Ch::kRingFloats - 1)},
        {"engine_state.words", e.engine_state.words, sizeof(e.engine_state.words)},
        {"engine_counters", e.engine_counters, sizeof(e.engine_counters)},
        {"task.head", e.task.head, sizeof(e.task.head)},
        {"task.tail", e.task.tail, sizeof(e.task.tail)},
    };
    for (const Zeroed& z : zeroed) {
        // The area is read as raw bytes, and the count equals its size only if each byte is 0.
        // That is stricter than comparing floats with 0.0f: a -0.0f has its sign bit set and fails
        // here. It also gives one named failure for an area rather than one for each entry.
        const auto* b = static_cast<const unsigned char*>(z.at);
        EXPECT_EQ(std::count(b, b + z.bytes, 0), std::ptrdiff_t(z.bytes)) << z.name;
    }
}

// Runs both after construction and after a reset, so it may list only fields that Clip::Reset
// restores. Fields a reset leaves, such as q23, q25 and q31, are checked in the test itself; moved
// here, they would fail on the second call.
void expect_clip_flags_fresh(const Clip& c) {
    EXPECT_EQ(c.chain_flag, 1);
    EXPECT_EQ(c.q0, 0);
    EXPECT_EQ(c.q1, 0.0f);
    EXPECT_EQ(c.q2, 0);
    EXPECT_EQ(c.q3, 1.0f);
    EXPECT_EQ(c.q4, 1.0f);
    // The OR is 0 only when all three fields are 0, so a failure shows that one of them is wrong
    // but not which.
    EXPECT_EQ(c.q5 | c.q6 | c.q7, 0u);
    EXPECT_EQ(c.q8, 2.0f);
    EXPECT_EQ(c.q9, 2.0f);
    EXPECT_EQ(c.q10, 1.0f);
    EXPECT_EQ(c.q11, 1.0f);
    EXPECT_EQ(c.q12, 1);
    EXPECT_EQ(c.q13, 0);
    EXPECT_EQ(c.q14, 1.0f);
    EXPECT_EQ(c.q15 | c.q16 | c.q17, 0);
    EXPECT_EQ(c.q18, 1.0f);
    EXPECT_EQ(c.q19, 1.0f);
    EXPECT_EQ(c.q20, 0);
    EXPECT_EQ(c.q21, 0);
    EXPECT_EQ(c.q24, 0);
    EXPECT_EQ(c.q27, 1.0f);
    EXPECT_EQ(c.q28, 1.0f);
    EXPECT_EQ(c.q29, 1);
    EXPECT_EQ(c.q30, 1);
}

// Takes each kind of clipper through the same steps: check the new object, change some fields,
// reset, then compare. The engine it owns is then put through the same cycle with its own Reset.
TEST(ClipperObjects, ConstructionResetAndEnginesOfEveryKind) {
    FftTable fft;
    struct Kind {
        const char* name;
        // stereo and clean go straight to the constructor as its last two arguments. The first
        // asks for a stereo engine, the second for the single clean channel in place of the two
        // channel engines.
        int jobCode, stereo, clean;
        bool channelEngines;
        // The owned stereo engine gets the clipper's job code plus one: a base of 40 gives 41.
        int stereoCode;  // -1: none
    };
    const Kind kinds[] = {
        {"worker set clipper", 40, 1, 0, true, 41},
        {"final clipper", 42, 0, 0, true, -1},
        {"plain clipper", -1, 0, 1, false, -1},
    };
    for (const Kind& k : kinds) {
        // Adds the kind's name to failures raised inside the shared helpers, whose own location
        // would not tell which kind was being checked.
        SCOPED_TRACE(k.name);
        std::unique_ptr<Clip> clip{new Clip(nullptr, k.jobCode, k.stereo, k.clean)};
        EXPECT_EQ(clip->jobBase, k.jobCode);
        expect_clip_flags_fresh(*clip);
        // From here to q23 are the fields kept out of the shared helper; this is their state
        // straight after construction.
        EXPECT_EQ(clip->q25, -1);
        EXPECT_EQ(clip->q26, -1);
        EXPECT_EQ(clip->q31, -1.0f);
        EXPECT_EQ(clip->q32, -1);
        EXPECT_EQ(clip->q33, -1);
        EXPECT_EQ(clip->q34, -1);
        EXPECT_EQ(clip->q22, 0);
        EXPECT_EQ(clip->q23, 0);
        EXPECT_EQ(clip->attached, nullptr);
        EXPECT_NE(clip->emphasis[0], nullptr);
        EXPECT_NE(clip->emphasis[1], nullptr);
        // The two channel engines come together or not at all, and clean_channel exists exactly
        // when they do not, so a clipper has one sort of channel processing and not both.
        EXPECT_EQ(clip->channel_engines[0] != nullptr, k.channelEngines);
        EXPECT_EQ(clip->channel_engines[1] != nullptr, k.channelEngines);
        EXPECT_EQ(clip->clean_channel != nullptr, !k.channelEngines);
        // A stereoCode of -1 makes the right side false and so demands a null engine. ASSERT stops
        // the test on a mismatch, and the if below then only has to pass over the kinds that have
        // none.
        ASSERT_EQ(clip->stereo_engine != nullptr, k.stereoCode >= 0);
        if (clip->stereo_engine) expect_stereo_engine_fresh(*clip->stereo_engine, k.stereoCode);

        // A reset restores the fields marked R and leaves the others.
        clip->chain_flag = 0;
        // Each new value differs from the fresh one, for example q8 goes from 2 to 7 and q12 from
        // 1 to 0. Without that, a reset that did nothing would pass.
        clip->q0 = 1;
        clip->q1 = 5.0f;
        clip->q8 = 7.0f;
        clip->q12 = 0;
        clip->q19 = 3.0f;
        clip->q24 = 3;
        clip->q29 = 0;
        // These three are set by construction only. They move from -1, -1 and 0 to 9, and the
        // reset must leave them at 9.
        clip->q25 = 9;
        clip->q31 = 9.0f;
        clip->q23 = 9;
        clip->Reset();
        expect_clip_flags_fresh(*clip);
        EXPECT_EQ(clip->q25, 9);
        EXPECT_EQ(clip->q31, 9.0f);
        EXPECT_EQ(clip->q23, 9);
        if (k.channelEngines) {
            // The test has not touched the engine yet, but clip->Reset() has already run. The
            // first checks therefore also require that call to leave the engine with its fresh
            // values.
            Clip1Ch& e = *clip->channel_engines[0];
            EXPECT_EQ(e.task_record.code, 0xdead);
            EXPECT_EQ(e.output_gain, 1.0f);
            EXPECT_EQ(e.level_pair[0], -1.0f);
            EXPECT_EQ(e.clean_level, 4.0f);
            EXPECT_EQ(e.clean_index, -1);
            // The last of the 4104 flags, which would catch a fill that stops short.
            EXPECT_EQ(e.bin_flags[4103], 0);
            e.output_gain = 0.5f;
            e.level_pair[1] = 3.0f;
            e.clean_level = 1.0f;
            e.clean_flag = 1;
            e.bin_flags[7] = 1;
            e.task_record.code = 12;
            e.Reset();
            EXPECT_EQ(e.output_gain, 1.0f);
            EXPECT_EQ(e.level_pair[1], -1.0f);
            EXPECT_EQ(e.clean_level, 4.0f);
            EXPECT_EQ(e.clean_flag, 0);
            // Flags written before a reset outlive it, so code that needs them cleared cannot
            // count on Reset for that.
            EXPECT_EQ(e.bin_flags[7], 1) << "set by construction only";
            EXPECT_EQ(e.task_record.code, 12) << "set by construction only";
        } else {
            // Clean1Ch is also the base part of Clip1Ch, so the fields checked here appear again
            // in the channel engine's table further down. Here the part stands alone.
            Clean1Ch& e = *clip->clean_channel;
            EXPECT_EQ(e.clean_level, 4.0f);
            EXPECT_EQ(e.clean_flag, 0);
            EXPECT_EQ(e.clean_index, -1);
            EXPECT_EQ(e.block_envelopes[0], -1.0f);
            // First and last entry of the envelope block; together they show that the fill covers
            // all rows and not just the first.
            EXPECT_EQ(e.block_envelopes[Clean1Ch::kBlockRows * Clean1Ch::kBlockRowFloats - 1], -1.0f);
            EXPECT_EQ(e.clean_output[16391], 0.0f);
            EXPECT_EQ(e.clean_reference[0], 0.0f);
            e.clean_level = 1.0f;
            e.clean_flag = 1;
            e.clean_index = 5;
            e.block_envelopes[3] = 2.0f;
            e.clean_output[4] = 2.0f;
            // The level, flag and index come back, while the two buffers keep their contents. A
            // reset does not wipe earlier audio or envelopes.
            e.Reset();
            EXPECT_EQ(e.clean_level, 4.0f);
            EXPECT_EQ(e.clean_flag, 0);
            EXPECT_EQ(e.clean_index, -1);
            EXPECT_EQ(e.block_envelopes[3], 2.0f) << "set by construction only";
            EXPECT_EQ(e.clean_output[4], 2.0f) << "set by construction only";
        }
    }
}

// Builds the stereo engine without a Clip around it. The same helper applies, so both ways of
// building it must give the same state, and here its Reset is called directly.
TEST(ClipperObjects, StandaloneStereoEngineAndItsReset) {
    FftTable fft;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 43)};
    expect_stereo_engine_fresh(*e, 43);
    // Scribble over R and non-R fields alike.
    Clip2ChParameters& p = e->params;
    p.p0 = 0;
    p.p4 = 9.0f;
    p.p14 = 9.0f;
    p.p25 = 9;
    p.p31 = 9;
    p.p42 = -1;
    p.p43 = 3;
    // This entry, p39, limit_pairs, fill_flag, count and the rings belong to construction; the
    // other fields changed here must come back.
    p.p28[1] = 1;
    p.p39 = 77;
    e->frame_factor = 0.5f;
    e->frame_index = 12;
    e->chain_flag = 1;
    // Entry 10 is the low side of pair 5, moved from -2 to 0, a value construction does not give
    // it.
    e->limit_pairs[10] = 0.0f;
    e->fill_flag = 0;
    e->count = 3;
    e->rings[0][5] = 2.0f;
    e->Reset();
    // p refers to the engine's own parameter block, so these lines read what Reset wrote there and
    // not an earlier copy.
    EXPECT_EQ(p.p0, 1);
    EXPECT_EQ(p.p4, 0.1f);
    EXPECT_EQ(p.p14, 0.89f);
    EXPECT_EQ(p.p25, 4);
    EXPECT_EQ(p.p31, 2);
    EXPECT_EQ(p.p42, 4);
    EXPECT_EQ(p.p43, 0);
    EXPECT_EQ(e->frame_factor, 1.0f);
    EXPECT_EQ(e->frame_index, -1);
    EXPECT_EQ(e->chain_flag, 0);
    // Not marked R: kept.
    EXPECT_EQ(p.p28[1], 1);
    EXPECT_EQ(p.p39, 77u);
    EXPECT_EQ(e->limit_pairs[10], 0.0f);
    EXPECT_EQ(e->fill_flag, 0);
    EXPECT_EQ(e->count, 3);
    // The ring keeps its samples across a reset.
    EXPECT_EQ(e->rings[0][5], 2.0f);
}

// A run of entries of a channel engine (one entry for a plain field): how to read and to set entry
// i, how many there are, the value each holds after construction, and whether a reset restores it
// (R) or only construction sets it (C).
struct ChannelField {
    const char* name;
    // Reads go through double so that one table can hold ints, floats and flags. Floats and 32-bit
    // integers convert to double without loss, which lets the test compare exactly.
    std::function<double(Clip1Ch&, int)> get;
    std::function<void(Clip1Ch&, int, double)> set;
    int count;
    // For a float field this must be the float literal widened to double. A row written with 0.3
    // instead of 0.3f would fail although the engine is right; values such as 0.5 and 0.75 are
    // exact either way.
    double value;
    bool reset;
};

// at(channel) gives the first entry of the run.
template <class At>
ChannelField entries(const char* name, At at, int count, double value, bool reset = true) {
    using T = std::remove_pointer_t<decltype(at(std::declval<Clip1Ch&>()))>;
    // Both closures keep their own copy of at and call it on each access with the channel they are
    // given. No pointer into an engine is stored, so one table serves both engines, and a path
    // through imd_carry is followed afresh each time.
    return {name, [at](Clip1Ch& c, int i) { return double(at(c)[i]); },
            [at](Clip1Ch& c, int i, double v) { at(c)[i] = static_cast<T>(v); }, count, value, reset};
}

// Owner is deduced separately because the type of &Clip1Ch::clean_level names the class that
// declares the field, here Clean1Ch. With the parameter fixed to Clip1Ch, inherited fields would
// not match.
template <class T, class Owner>  // Owner: Clip1Ch or its Clean1Ch part
ChannelField field(const char* name, T Owner::*member, double value, bool reset = true) {
    // A plain field becomes a run of one entry, read at index 0.
    return entries(name, [member](Clip1Ch& c) { return &(c.*member); }, 1, value, reset);
}

// The expression is pasted after "c.", so it can be a nested path such as pre_punch.count or
// imd_carry->asym_prev_low, which a member pointer cannot name.
#define AT(expr) [](Clip1Ch& c) { return &c.expr; }

// Passed as the reset argument of a row. Rows without it take the default true, meaning that Reset
// restores them.
constexpr bool C = false;  // set by construction only

// The parameter block, the band block and the rest of the channel's construction and reset
// state, with the values a new or reset channel holds (floats as the float literals the engine
// stores), each block in its order.
std::vector<ChannelField> channel_reset_fields() {
    // The rows are written by hand, and a field without one goes unchecked, so a new engine field
    // needs its own row. Neighbouring entries with different values are split:
    // parameter_tail.levels has one row for its first two entries at 1 and another for the third
    // at 0.25. Arrays of arrays are walked as one flat run, so state_records counts 2 * 2 * 528 =
    // 2112 entries.
    return {
        // Parameter block.
        field("quality_mode", &Clip1Ch::quality_mode, 0),
        field("strictness", &Clip1Ch::strictness, 6),
        field("dc_flag", &Clip1Ch::dc_flag, 0),
        field("foldback_depth", &Clip1Ch::foldback_depth, 0.1f),
        field("short_taper_fixed", &Clip1Ch::short_taper_fixed, 1),
        field("highs_base_rate_clip", &Clip1Ch::highs_base_rate_clip, 1),
        field("mids_distortion", &Clip1Ch::mids_distortion, 0),
        field("bass_distortion", &Clip1Ch::bass_distortion, 0),
        field("highs_distortion", &Clip1Ch::highs_distortion, 0),
        field("measure_highs_noise", &Clip1Ch::measure_highs_noise, 1),
        field("use_highs_balance", &Clip1Ch::use_highs_balance, 1),
        field("imd_protection", &Clip1Ch::imd_protection, 1),
        field("bass_gain_floor", &Clip1Ch::bass_gain_floor, 0.71f),
        field("bass_stage1_on", &Clip1Ch::bass_stage1_on, 0),
        field("bass_stage1_freq1", &Clip1Ch::bass_stage1_freq1, 0),
        field("bass_stage1_freq2", &Clip1Ch::bass_stage1_freq2, 59),
        field("bass_stage1_level", &Clip1Ch::bass_stage1_level, 1),
        field("bass_stage1_reps", &Clip1Ch::bass_stage1_reps, 1),
        field("bass_stage3_on", &Clip1Ch::bass_stage3_on, 0),
        field("bass_stage3_freq1", &Clip1Ch::bass_stage3_freq1, 100),
        field("bass_stage3_freq2", &Clip1Ch::bass_stage3_freq2, 300),
        field("bass_stage3_level", &Clip1Ch::bass_stage3_level, 0.88f),
        field("bass_stage3_reps", &Clip1Ch::bass_stage3_reps, 1),
        field("bass_clip_freq", &Clip1Ch::bass_clip_freq, 150),
        field("bass_fade_freq", &Clip1Ch::bass_fade_freq, 250),
        field("bass_gain_ceiling", &Clip1Ch::bass_gain_ceiling, 0.94f),
        entries("bass_sensitivity", AT(bass_sensitivity[0]), 2, 2),
        field("mids_sensitivity", &Clip1Ch::mids_sensitivity, 1),
        field("highs_sensitivity", &Clip1Ch::highs_sensitivity, 0.5),
        field("segment_sensitivity", &Clip1Ch::segment_sensitivity, 0.75),
        field("peak_decay_percent", &Clip1Ch::peak_decay_percent, 0.3f),
        entries("pre_punch.count", AT(pre_punch.count), 1, 0),
        entries("pre_punch.level", AT(pre_punch.level), 1, 0.3f),
        entries("pre_punch.switches", AT(pre_punch.switches[0]), 2, 1),
        entries("pre_punch.steps", AT(pre_punch.steps), 1, 2),
        entries("pre_punch.flag", AT(pre_punch.flag), 1, 0),
        entries("pre_punch.factor", AT(pre_punch.factor), 1, 2),
        entries("pre_punch.flags[0]", AT(pre_punch.flags[0]), 1, 0),
        entries("pre_punch.flags[1]", AT(pre_punch.flags[1]), 1, 1),
        entries("pre_punch.gain", AT(pre_punch.gain), 1, 1),
        entries("pre_punch.mode", AT(pre_punch.mode), 1, 0),
        entries("pre_punch.freq", AT(pre_punch.freq), 1, 160),
        entries("pre_punch.scale", AT(pre_punch.scale), 1, 1),
        field("punch_duration", &Clip1Ch::punch_duration, 0.04f),
        field("punch_max_level", &Clip1Ch::punch_max_level, 1),
        field("punch_response_hz", &Clip1Ch::punch_response_hz, 5),
        field("punch_strength", &Clip1Ch::punch_strength, 0.5),
        entries("post_punch.flag", AT(post_punch.flag), 1, 0),
        entries("post_punch.mode", AT(post_punch.mode), 1, 0),
        entries("post_punch.gain", AT(post_punch.gain), 1, 1),
        entries("post_punch.counts", AT(post_punch.counts[0]), 2, 0),
        entries("post_punch.levels[0]", AT(post_punch.levels[0]), 1, 2),
        entries("post_punch.levels[1]", AT(post_punch.levels[1]), 1, 1),
        field("bass_reps", &Clip1Ch::bass_reps, 4),
        field("highs_protection_reps", &Clip1Ch::highs_protection_reps, 3),
        field("mids_reps", &Clip1Ch::mids_reps, 3),
        field("carry_limit", &Clip1Ch::carry_limit, 0.05f),
        entries("parameter_tail.weights", AT(parameter_tail.weights[0]), 2, 0.2f),
        entries("parameter_tail.gains", AT(parameter_tail.gains[0]), 3, 1),
        entries("parameter_tail.flag", AT(parameter_tail.flag), 1, 1),
        entries("parameter_tail.count", AT(parameter_tail.count), 1, 8),
        entries("parameter_tail.levels[0..1]", AT(parameter_tail.levels[0]), 2, 1),
        entries("parameter_tail.levels[2]", AT(parameter_tail.levels[2]), 1, 0.25f),
        entries("parameter_tail.flags", AT(parameter_tail.flags[0]), 3, 0),
        entries("parameter_tail.modes", AT(parameter_tail.modes[0]), 2, 0),
        entries("parameter_tail.scales", AT(parameter_tail.scales[0]), 3, 1),
        entries("parameter_tail.last", AT(parameter_tail.last), 1, 0),
        // Band block.
        field("voice_vibrations", &Clip1Ch::voice_vibrations, 0),
        field("gap_stages", &Clip1Ch::gap_stages, 2),
        field("gap_protection_on", &Clip1Ch::gap_protection_on, 0),
        field("gap_lead_stages", &Clip1Ch::gap_lead_stages, 2),
        field("gap_bass_stages", &Clip1Ch::gap_bass_stages, 2),
        field("gap_bass_freq", &Clip1Ch::gap_bass_freq, 80),
        field("gap_threshold", &Clip1Ch::gap_threshold, 4),
        field("gap_band_count", &Clip1Ch::gap_band_count, 2),
        field("gap_preclip_on", &Clip1Ch::gap_preclip_on, 0),
        field("gap_freq_base", &Clip1Ch::gap_freq_base, 5800),
        field("gap_freq_span", &Clip1Ch::gap_freq_span, 5400),
        field("gap_upper_base", &Clip1Ch::gap_upper_base, 7000),
        field("gap_upper_span", &Clip1Ch::gap_upper_span, 7000),
        field("gap_band_mode", &Clip1Ch::gap_band_mode, 0),
        field("band_word", &Clip1Ch::band_word, 0, C),
        field("imd_legacy", &Clip1Ch::imd_legacy, 0),
        field("imd_strength", &Clip1Ch::imd_strength, 1),
        field("imd_threshold", &Clip1Ch::imd_threshold, 0),
        field("imd_start_freq", &Clip1Ch::imd_start_freq, 0),
        field("band_last_flag", &Clip1Ch::band_last_flag, 1),
        // The light engine's part.
        entries("block_envelopes", AT(block_envelopes[0]), Clean1Ch::kBlockRows * Clean1Ch::kBlockRowFloats, -1, C),
        field("clean_level", &Clip1Ch::clean_level, 4),
        field("clean_flag", &Clip1Ch::clean_flag, 0),
        field("clean_index", &Clip1Ch::clean_index, -1),
        entries("bin_flags", AT(bin_flags[0]), 4104, 0, C),
        entries("clean_output", AT(clean_output[0]), 16392, 0, C),
        entries("clean_reference", AT(clean_reference[0]), 16392, 0, C),
        // The engine fields, in their order.
        field("output_gain", &Clip1Ch::output_gain, 1),
        entries("engine_words", AT(engine_words[0]), 2, 0, C),
        field("engine_index", &Clip1Ch::engine_index, -1, C),
        entries("engine_flags.constructed", AT(engine_flags.constructed), 1, 1, C),
        entries("engine_flags.enabled", AT(engine_flags.enabled), 1, 1),
        entries("engine_flags.span", AT(engine_flags.span), 1, 20),
        entries("engine_flags.switches[0]", AT(engine_flags.switches[0]), 1, 0),
        entries("engine_flags.switches[1]", AT(engine_flags.switches[1]), 1, 1),
        entries("engine_flags.switches[2]", AT(engine_flags.switches[2]), 1, 0),
        entries("engine_flags.count", AT(engine_flags.count), 1, 0),
        entries("engine_flags.mode", AT(engine_flags.mode), 1, 0),
        entries("engine_flags.pair", AT(engine_flags.pair[0]), 2, 0),
        entries("engine_quad", AT(engine_quad[0]), 4, 0, C),
        entries("accumulators[0..1]", AT(accumulators[0][0]), 2 * Clip1Ch::kAccumulatorFloats, 0, C),
        entries("table_a", AT(table_a[0]), Clip1Ch::kTableFloats, -1, C),
        entries("long_block_bounds", AT(long_block_bounds[0]), Clip1Ch::kLongRows * Clip1Ch::kLongRowFloats, -1, C),
        entries("work_buffers[0]", AT(work_buffers[0][0]), 16392, 0, C),
        entries("work_buffers[1]", AT(work_buffers[1][0]), 16392, 0, C),
        entries("imd_work", AT(imd_work[0]), 16392, 0, C),
        entries("table_b", AT(table_b[0]), Clip1Ch::kTableFloats, 0, C),
        entries("table_c", AT(table_c[0]), Clip1Ch::kTableFloats, -1, C),
        entries("table_d", AT(table_d[0]), Clip1Ch::kTableFloats, -1, C),
        entries("state_records", AT(state_records[0][0][0]), 2 * 2 * 528, 0),
        entries("clip_env_ring", AT(imd_carry->clip_env_ring.entries[0]), DelayedEnvelopeRing::kLength, 0),
        entries("overshoot_env_ring", AT(imd_carry->overshoot_env_ring.entries[0]), DelayedEnvelopeRing::kLength, 0),
        entries("state_counts", AT(state_counts[0][0]), 2 * 5, 0),
        entries("bass_rms_history", AT(imd_carry->bass_rms_history[0]), 32, 0),
        entries("bass_rms_index", AT(imd_carry->bass_rms_index), 1, 0),
        entries("tail_values", AT(tail_values[0]), 1025, 0),
        entries("tail_indices", AT(tail_indices[0]), 6, -1),
        field("limit_attack_table_key", &Clip1Ch::limit_attack_table_key, -1),
        field("limit_release_table_key", &Clip1Ch::limit_release_table_key, -1),
        entries("tail_keys", AT(tail_keys[0]), 2, -1),
        field("limit_call_index", &Clip1Ch::limit_call_index, 0),
        field("tail_flag", &Clip1Ch::tail_flag, 0),
        entries("asym_prev_low", AT(imd_carry->asym_prev_low), 1, 1),
        entries("asym_prev_high", AT(imd_carry->asym_prev_high), 1, 1),
        field("last_bass_gain", &Clip1Ch::last_bass_gain, 1),
        entries("limit_bass_state", AT(limit_bass_state[0]), 64, 0),
        entries("limit_ramp_state", AT(limit_ramp_state[0]), 64, 1),
        entries("accumulators[2]", AT(accumulators[2][0]), Clip1Ch::kAccumulatorFloats, 0, C),
        field("closing_flag", &Clip1Ch::closing_flag, 1),
        field("closing_constructed", &Clip1Ch::closing_constructed, 1, C),
        field("closing_index", &Clip1Ch::closing_index, -1, C),
        field("closing_count", &Clip1Ch::closing_count, 0, C),
        entries("level_pair", AT(level_pair[0]), 2, -1),
        entries("task_record.head", AT(task_record.head), 1, 0, C),
        entries("task_record.words", AT(task_record.words[0]), 4, 0, C),
        entries("task_record.code", AT(task_record.code), 1, 0xdead, C),
        entries("task_record.tail", AT(task_record.tail[0]), 4, 0, C),
        entries("task_record.wide", AT(task_record.wide), 1, 0, C),
        entries("task_record.half", AT(task_record.half), 1, 0, C),
        entries("task_record.byte", AT(task_record.byte), 1, 0, C),
        // The rest of the reset state.
        field("reduce_asymmetric_bass", &Clip1Ch::reduce_asymmetric_bass, 1),
        field("clip_upper_scale", &Clip1Ch::clip_upper_scale, 1),
        field("clip_lower_scale", &Clip1Ch::clip_lower_scale, 1),
        field("soft_clip_mode", &Clip1Ch::soft_clip_mode, 1),
        field("last_bass_overshoot", &Clip1Ch::last_bass_overshoot, 0),
        entries("mids_factor_prev", AT(imd_carry->mids_factor_prev), 1, 1),
        field("final_boost", &Clip1Ch::final_boost, 1),
        field("midbass_clip_level", &Clip1Ch::midbass_clip_level, 1),
        field("frames_processed", &Clip1Ch::frames_processed, 0),
    };
}

#undef AT

// Both channel engines of the final clipper as the chain builds it: every entry of the table has
// its value after construction; every one of them changed, a reset brings back each entry marked
// R, while each entry that only construction sets keeps what it was given.
TEST(ClipperObjects, ChannelEngineBlocksAfterConstructionAndReset) {
    FftTable fft;
    std::unique_ptr<Clip> clip{new Clip(nullptr, 42, 0, 0)};
    const std::vector<ChannelField> fields = channel_reset_fields();
    // Gives a value that surely differs from v: 0 becomes 1, anything else becomes 0, so -1 and
    // 0xdead both turn into 0. Both results fit ints, floats and flags exactly, so they read back
    // unchanged.
    const auto other = [](double v) { return v == 0.0 ? 1.0 : 0.0; };
    // Every entry of a run is checked; a failing run reports its first wrong entry only.
    const auto expect_run = [](Clip1Ch& e, const ChannelField& f, double want, const char* when) {
        for (int i = 0; i < f.count; ++i) {
            const double got = f.get(e, i);
            // The comparison is exact, and a NaN is reported too, since it is unequal to
            // everything.
            if (got != want) {
                ADD_FAILURE() << when << ": " << f.name << "[" << i << "] = " << got << ", want " << want;
                // Leaves the lambda only; the caller goes on with the next run.
                return;
            }
        }
    };
    // The second engine is checked after the first has had all its table entries changed. Storage
    // shared between them would show up here as a wrong constructed value.
    for (const auto& e : clip->channel_engines) {
        ASSERT_NE(e, nullptr);
        for (const ChannelField& f : fields) expect_run(*e, f, f.value, "constructed");
        // All runs are changed before the single Reset, so the reset starts with no listed field
        // at its fresh value.
        for (const ChannelField& f : fields) {
            for (int i = 0; i < f.count; ++i) f.set(*e, i, other(f.value));
            // Proves that the setter really wrote. If it had not, the rows marked R would pass
            // after the reset without having tested anything.
            ASSERT_NE(f.get(*e, f.count - 1), f.value) << f.name;
        }
        e->Reset();
        // Tests both directions. output_gain went from 1 to 0 and must be 1 again, while table_a
        // went from -1 to 0 and must still be 0, so a reset that restores too much fails as well.
        for (const ChannelField& f : fields) expect_run(*e, f, f.reset ? f.value : other(f.value), "reset");
    }
}

struct Analyser : AlignedNew<Analyser>, Audio {
    static inline int alive = 0;
    static inline Clip2ChRfContext* seen[2] = {nullptr, nullptr};
    Analyser() { ++alive; }
    // The engine holds its analyser as an Audio, so the count falls only because the base
    // destructor is virtual.
    ~Analyser() override { --alive; }
    static Audio* Make(Clip2ChRfContext* a, Clip2ChRfContext* b) {
        seen[0] = a;
        seen[1] = b;
        // The new object passes to the engine that called the maker; the test does not delete it.
        return new Analyser();
    }
};

// The RF analyser comes from the maker the program sets, gets the two work contexts and goes
// with its engine; without a maker, or when memory is short, the engine has none.
TEST(ClipperObjects, RfAnalyserFromTheMaker) {
    FftTable fft;
    // The maker has to be set first, because the engine calls it while it is being constructed.
    set_clip2ch_rf_maker(&Analyser::Make);
    {
        // The inner scope destroys the engine before the count is read again.
        std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 43)};
        EXPECT_NE(e->rf, nullptr);
        EXPECT_EQ(Analyser::alive, 1);
        // The contexts are passed by address and live inside the engine, so they are compared
        // while it still exists.
        EXPECT_EQ(Analyser::seen[0], &e->rf_contexts[0]);
        EXPECT_EQ(Analyser::seen[1]->fft_work, e->rf_work[1]);
    }
    // Back at 0, so the engine destroyed its analyser along with itself.
    EXPECT_EQ(Analyser::alive, 0);
    // The maker is program-wide state. Clearing it sets up the case below and keeps this analyser
    // out of engines that later tests build.
    set_clip2ch_rf_maker(nullptr);
    std::unique_ptr<Clip2Ch> bare{new Clip2Ch()};
    EXPECT_EQ(bare->rf, nullptr);
    // An engine built without arguments has job code -1, the same value the plain clipper is
    // given.
    EXPECT_EQ(bare->job_code, -1);
}

}  // namespace
