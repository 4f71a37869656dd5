/*
 * Checks the output stage's helpers one by one, each with small tables and no processing chain.
 * Sample helpers get a buffer with a stride, channel count and frame length, work in place and
 * report through a direction byte whether they made a pass; the tests look at both the samples and
 * that byte. The route helper turns switches into an ordered list of steps plus the choice of
 * output buffer. The set-up helper writes emphasis parameters into prefilled blocks, so fields it
 * leaves alone can be told from fields it writes.
 */
#include "engine/low_latency/low_latency_stages_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives the result for a lone sample, which is too short for a group of four and so takes the
// scalar tail. The larger tests use it as their reference.
float sanitize_one(float v) {
    float x[1] = {v};
    uint8_t dir = 0;
    low_latency_sanitize(x, 1, 1, 1, dir);
    return x[0];
}

struct SanitizeCase {
    float in;
    float out;
};

TEST(LowLatencySanitize, ValueTable) {
    // The limits are not symmetric. Magnitudes from 4e27 up, infinities and NaN become 0; below
    // that, -3.95e27 is raised to -3.9e27 while +3.95e27 passes unchanged.
    const SanitizeCase cases[] = {
        {5e27f, 0.0f},       {-5e27f, 0.0f},      {kInf, 0.0f},       {-kInf, 0.0f},
        {kNaN, 0.0f},        {-3.95e27f, -3.9e27f}, {3.95e27f, 3.95e27f}, {4e27f, 0.0f},
        {-4e27f, 0.0f},      {0.25f, 0.25f},      {-1.0f, -1.0f},     {0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // Alone (scalar tail) and in every lane of a four-sample group (vector path).
        EXPECT_EQ(sanitize_one(c.in), c.out);
        // A bad value is tried in each lane with 0.5 in the others, so a result that spills into a
        // neighbour or a mask that misses one lane shows.
        for (int lane = 0; lane < 4; ++lane) {
            float x[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            x[lane] = c.in;
            uint8_t dir = 0;
            low_latency_sanitize(x, 4, 1, 4, dir);
            for (int i = 0; i < 4; ++i) EXPECT_EQ(x[i], i == lane ? c.out : 0.5f) << "lane " << lane;
        }
    }
}

// The vector path gives what the per-sample rule gives for every frame length, on every channel,
// and leaves the samples past the frame alone.
TEST(LowLatencySanitize, VectorEqualsScalarForEveryLength) {
    // Twelve values against at most eleven samples a channel: channel 1 starts five places on, at
    // 5e27, so at the longest length the two channels together cover the whole pattern and a given
    // position holds different values in each.
    const float pattern[] = {kNaN, 1.0f, -kInf, -3.95e27f, 3.95e27f, 5e27f, -0.5f, kInf, 2e-30f, -5e27f, 0.75f, -4e27f};
    constexpr int kStride = 16;
    // Length 0 has no samples, 1 to 3 are tail only, 4 and 8 are whole groups, and 11 is two
    // groups and a tail of three.
    for (int n = 0; n <= 11; ++n) {
        SCOPED_TRACE(n);
        // 7.0 is a value the pattern does not contain, so a write past the frame is visible in the
        // padding.
        std::vector<float> buf(2 * kStride, 7.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) buf[c * kStride + i] = pattern[(i + 5 * c) % 12];
        std::vector<float> want = buf;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) want[c * kStride + i] = sanitize_one(want[c * kStride + i]);
        uint8_t dir = 0;
        low_latency_sanitize(buf.data(), kStride, 2, n, dir);
        // The byte flips even for length 0: a pass counts as made whether or not there was a
        // sample to handle.
        EXPECT_EQ(dir, 1);
        // Compares bits, which is stricter than ==: a negative zero in place of a positive one
        // would fail here, though not in the value table.
        EXPECT_EQ(std::memcmp(buf.data(), want.data(), buf.size() * sizeof(float)), 0);
        for (int c = 0; c < 2; ++c)
            for (int i = n; i < kStride; ++i) EXPECT_EQ(buf[c * kStride + i], 7.0f);
    }
}

// Starts from 1 to show the flip back to 0. Two channels are used on purpose in the call: one flip
// per channel would end at 1 again.
TEST(LowLatencySanitize, DirectionFlipsEachPass) {
    float x[2] = {kNaN, kNaN};
    uint8_t dir = 1;
    low_latency_sanitize(x, 1, 2, 1, dir);
    EXPECT_EQ(dir, 0);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 0.0f);
}

}  // namespace

namespace {

using Step = LowLatencyRouteStep;

// The steps are compared in order as well as in number, since a copy of M to S before T1 gives S
// other content than a copy after it.
struct RouteCase {
    const char* name;
    LowLatencyRouteInputs in;
    std::vector<Step> steps;
    bool alternate;
};

// The arguments are positional, and bool and int convert into each other silently, so a swapped
// pair in a row still compiles. The order is the order of the assignments below.
LowLatencyRouteInputs route_in(bool deemph, bool flag, int mode, bool m6, bool flagB, bool alt, bool fixed,
                               bool altIn) {
    LowLatencyRouteInputs in;
    in.deemphasis = deemph;
    in.modeFlag = flag;
    in.mode = mode;
    in.mode6Option = m6;
    in.modeFlagB = flagB;
    in.alternativeSetup = alt;
    in.fixedEmphasis = fixed;
    in.alternateOutput = altIn;
    return in;
}

TEST(LowLatencyOutputRoute, Table) {
    // In these rows T1OnM follows de-emphasis and T2OnS follows the mode-6 option. T1OnS needs
    // flag B, the fixed or alternative setting, and S as output. "mode 4, mode-6, flag B, fixed"
    // meets all of these: S is copied from M first, T1 runs on M, T2 on S, then T1 on S. Mode 2
    // with de-emphasis keeps M even when S was the output before.
    const RouteCase cases[] = {
        {"nothing set, output M", route_in(false, false, 1, false, false, false, false, false), {}, false},
        {"nothing set, flag keeps S", route_in(false, true, 1, false, false, true, true, true), {}, true},
        {"de-emphasis, mode 1: M after T1", route_in(true, false, 1, false, false, true, true, false), {Step::T1OnM},
         false},
        {"mode 4: copy before T1, output S", route_in(true, false, 4, false, false, false, false, false),
         {Step::CopyMToS, Step::T1OnM}, true},
        {"flag B, no de-emphasis: S is a copy", route_in(false, false, 1, false, true, false, false, false),
         {Step::CopyMToS}, true},
        {"flag B, no de-emphasis, fixed", route_in(false, false, 1, false, true, false, true, false),
         {Step::CopyMToS, Step::T1OnS}, true},
        {"flag B, no de-emphasis, S already out, alternative", route_in(false, false, 1, false, true, true, false, true),
         {Step::T1OnS}, true},
        {"mode flag alone", route_in(true, true, 1, false, false, true, true, false), {Step::T1OnM}, true},
        {"mode flag, mode-6", route_in(true, true, 1, true, false, true, true, false), {Step::T1OnM, Step::T2OnS},
         true},
        {"mode flag, mode-6, flag B, alternative",
         route_in(true, true, 1, true, true, true, false, false), {Step::T1OnM, Step::T2OnS, Step::T1OnS}, true},
        {"mode flag, flag B, fixed", route_in(true, true, 1, false, true, false, true, false),
         {Step::T1OnM, Step::T1OnS}, true},
        {"mode 4, mode-6, flag B, fixed", route_in(true, false, 4, true, true, false, true, false),
         {Step::CopyMToS, Step::T1OnM, Step::T2OnS, Step::T1OnS}, true},
        {"mode 2, mode-6, flag B: stays M", route_in(true, false, 2, true, true, false, true, true),
         {Step::T1OnM, Step::T2OnS}, false},
        {"mode 2, flag B: stays M", route_in(true, false, 2, false, true, true, true, false), {Step::T1OnM}, false},
        {"no de-emphasis, mode-6, flag B", route_in(false, false, 1, true, true, true, false, false),
         {Step::T2OnS, Step::CopyMToS, Step::T1OnS}, true},
        {"no de-emphasis, mode-6 alone", route_in(false, false, 1, true, false, true, true, false), {Step::T2OnS},
         false},
        {"mode 4, flag B, no fixed", route_in(true, false, 4, false, true, false, false, false),
         {Step::CopyMToS, Step::T1OnM}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LowLatencyRoute r = low_latency_output_route(c.in);
        // Must stop the case on a mismatch, because the loop below indexes the steps by the
        // expected count.
        ASSERT_EQ(r.count, int(c.steps.size()));
        for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(r.steps[i], c.steps[i]) << "step " << i;
        EXPECT_EQ(r.alternateOutput, c.alternate);
    }
}

// A gain of one or NaN must skip the pass altogether, leaving the direction byte at 0. The NaN row
// expects factor 1, so multiplying by it even once would fail the comparison.
TEST(LowLatencyOutputGain, HalfScalesOneAndNaNLeaveAlone) {
    struct Case {
        float gain;
        float factor;
        uint8_t dirAfter;
    } cases[] = {{0.5f, 0.5f, 1}, {1.0f, 1.0f, 0}, {kNaN, 1.0f, 0}, {-2.0f, -2.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        // The frame is 5 of 8 samples, so indices 5 to 7 and 13 to 15 are padding that must keep
        // its value.
        constexpr int kStride = 8;
        std::vector<float> buf(2 * kStride);
        for (size_t i = 0; i < buf.size(); ++i) buf[i] = 0.1f * float(i) - 0.3f;
        const std::vector<float> before = buf;
        uint8_t dir = 0;
        low_latency_output_gain(buf.data(), kStride, 2, 5, c.gain, dir);
        EXPECT_EQ(dir, c.dirAfter);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kStride; ++i) {
                const size_t k = size_t(ch * kStride + i);
                // Exact comparison is fine here, since the factors 0.5, 1 and -2 scale these
                // floats without rounding.
                EXPECT_EQ(buf[k], i < 5 ? before[k] * c.factor : before[k]) << ch << "/" << i;
            }
    }
}

}  // namespace

namespace {

// A block the set-up must leave alone keeps this.
constexpr LowLatencyEmphasisParams kUntouched{9, 9, -1.0f, 9};

// want holds fixedResponse, custom, timeConstant and phaseRequest for each block in index order; a
// 9 or -1 in it means the set-up must not write that field.
struct SetupCase {
    const char* name;
    uint8_t alternative, fixed, custom, secondCustom, phase, d4, d5;
    LowLatencyEmphasisParams want[kEmphasisBlocks];
    bool wordCopied;
};

TEST(LowLatencyEmphasisSetup, Table) {
    // custom time constant 50, D4 75, D5 25; P1's first word 3, the de-emphasis record's 1.
    const LowLatencyEmphasisParams n{0, 1, 50.0f, 9};   // normal, custom on
    const LowLatencyEmphasisParams n0{0, 0, 50.0f, 9};  // normal, custom off
    // Blocks 3 and 4 get a phase request of 1 only when alternative and phase are both on; the
    // fixed row has phase on and still expects 0. The last row, with custom 1 and secondCustom 0,
    // shows that blocks 1 and 4 follow the second switch. Blocks 8 and 9 take the D4 and D5 values
    // in each row, whatever the set-up.
    const SetupCase cases[] = {
        {"normal, custom",
         0, 0, 1, 1, 1, 1, 0,
         {n, kUntouched, kUntouched, {0, 1, 50.0f, 0}, {9, 9, -1.0f, 0}, n, n, {0, 1, -1.0f, 9}, {0, 1, 75.0f, 9},
          {0, 0, 25.0f, 9}},
         false},
        {"normal, no custom",
         0, 0, 0, 0, 0, 0, 1,
         {n0, kUntouched, kUntouched, {0, 0, 50.0f, 0}, {9, 9, -1.0f, 0}, n0, n0, {0, 0, -1.0f, 9},
          {0, 0, 75.0f, 9}, {0, 1, 25.0f, 9}},
         false},
        {"fixed only: no phase",
         0, 1, 1, 1, 1, 0, 0,
         {{1, 0, -1.0f, 9}, {9, 1, 50.0f, 9}, {1, 0, -1.0f, 9}, {1, 0, -1.0f, 0}, {9, 1, 50.0f, 0},
          {1, 0, -1.0f, 9}, {1, 0, -1.0f, 9}, {1, 0, -1.0f, 9}, {0, 0, 75.0f, 9}, {0, 0, 25.0f, 9}},
         true},
        {"alternative, phase, second custom off",
         1, 0, 1, 0, 1, 1, 1,
         {{0, 0, -1.0f, 9}, {9, 0, 50.0f, 9}, {0, 0, -1.0f, 9}, {0, 0, -1.0f, 1}, {9, 0, 50.0f, 1},
          {0, 0, -1.0f, 9}, {0, 0, -1.0f, 9}, {0, 0, -1.0f, 9}, {0, 1, 75.0f, 9}, {0, 1, 25.0f, 9}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LowLatencyEmphasisSwitches s;
        s.alternativeSetup = c.alternative;
        s.fixed = c.fixed;
        s.custom = c.custom;
        s.customTimeConstant = 50.0f;
        s.secondCustom = c.secondCustom;
        s.phase = c.phase;
        s.d4Custom = c.d4;
        s.d4TimeConstant = 75.0f;
        s.d5Custom = c.d5;
        s.d5TimeConstant = 25.0f;
        LowLatencyEmphasisParams b[kEmphasisBlocks];
        // Prefilled so that an unwanted write shows as well as an omitted one: 9 is not a switch
        // value and -1 is none of the time constants used.
        for (auto& p : b) p = kUntouched;
        int32_t word = 1;
        low_latency_emphasis_setup(s, b, 3, word);
        // The word goes in as 1 and is replaced by the 3 passed beside it when fixed or
        // alternative is on; the two normal rows keep 1.
        EXPECT_EQ(word, c.wordCopied ? 3 : 1);
        for (int k = 0; k < kEmphasisBlocks; ++k) {
            // Adds the block index to the failure text, as the same four checks run for each block
            // of a case.
            SCOPED_TRACE(k);
            EXPECT_EQ(b[k].fixedResponse, c.want[k].fixedResponse);
            EXPECT_EQ(b[k].custom, c.want[k].custom);
            EXPECT_EQ(b[k].timeConstant, c.want[k].timeConstant);
            EXPECT_EQ(b[k].phaseRequest, c.want[k].phaseRequest);
        }
    }
}

}  // namespace
