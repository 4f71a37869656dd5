// The bass and highs enhancers at their placements: the pieces on their own (Hear gates, the
// outputs the Voza Ziri step adds, its mix, the Sub Bass Boost's arithmetic and meters, the
// stereo-interleaved call) and the real main chain followed through the chain call probe (which
// group runs in which of stages 20, 22, 23 and 25, in which order, for every placement setting).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dsp/bass/bass_boost.h"
#include "dsp/bass/bass_in_your_face.h"
#include "dsp/exciter/exciter_blocks.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/main_chain/stage_enhancers.h"
#include "dsp/multiband/multiband2.h"
#include "dsp/multiband/multiband2_settings.h"
#include "platform/fft.h"
#include "platform/fft_table.h"
#include "platform/thread_failure.h"
#include "support/frame_context.h"
#include "support/test_support.h"

namespace {

constexpr int kStride = kMainChannelStride;

TEST(EnhancerStages, HearGatesByPlacement) {
    struct Case {
        int place, voza, sub, exciter, boost, bassEq;
    };
    for (const Case& k : {Case{0, 31, 33, 36, 46, 28}, Case{1, 43, 44, 45, 47, 41}, Case{2, 51, 52, 53, 54, 27},
                          Case{3, 30, 32, 35, 46, 27}, Case{-1, 30, 32, 35, 46, 27}}) {
        EXPECT_EQ(voza_ziri_gate(k.place), k.voza) << k.place;
        EXPECT_EQ(sub_bass_gate(k.place), k.sub) << k.place;
        EXPECT_EQ(highs_exciter_gate(k.place), k.exciter) << k.place;
        EXPECT_EQ(bass_boost_gate(k.place), k.boost) << k.place;
        EXPECT_EQ(bass_eq_gate(k.place), k.bassEq) << k.place;
    }
}

// Which outputs the Voza Ziri step adds: the running widebands, the high-pass (f > 0) and their
// Difference switches.
TEST(EnhancerStages, VozaZiriDifferenceTable) {
    struct Case {
        bool run1, run2, filtered, d1, d2;
        VozaAddPlan want;
    };
    const Case cases[] = {
        // One wideband: its own output, whatever the switches.
        {true, false, false, false, false, {false, true, false}},
        {true, false, true, true, false, {false, true, false}},
        {false, true, false, false, true, {false, false, true}},
        {false, true, true, false, false, {false, false, true}},
        // Both, filtered: summed and filtered once; with only wideband 2 listening, O_2 alone.
        {true, true, true, false, false, {true, true, false}},
        {true, true, true, true, false, {true, true, false}},
        {true, true, true, true, true, {true, true, false}},
        {true, true, true, false, true, {false, false, true}},
        // Both, unfiltered: the listening one alone, else both one by one.
        {true, true, false, true, false, {false, true, false}},
        {true, true, false, false, true, {false, false, true}},
        {true, true, false, true, true, {false, true, true}},
        {true, true, false, false, false, {false, true, true}},
        {false, false, true, true, true, {false, false, false}},
    };
    for (const Case& k : cases) {
        const VozaAddPlan a = voza_add_plan(k.run1, k.run2, k.filtered, k.d1, k.d2);
        EXPECT_EQ(a.sum, k.want.sum) << k.run1 << k.run2 << k.filtered << k.d1 << k.d2;
        EXPECT_EQ(a.add1, k.want.add1) << k.run1 << k.run2 << k.filtered << k.d1 << k.d2;
        EXPECT_EQ(a.add2, k.want.add2) << k.run1 << k.run2 << k.filtered << k.d1 << k.d2;
    }
}

// The mix into the block and the bass side buffer by the legacy switch L and the side path S.
TEST(EnhancerStages, VozaZiriMixTable) {
    struct Case {
        bool legacy, side;
        float block, side_out;  // per unit of O, with g_s = 0.5 and both buffers starting at 1
    };
    for (const Case& k : {Case{true, true, 0.5f, 0.5f}, Case{true, false, 0.5f, 0.0f}, Case{false, true, 1.0f, 0.5f},
                          Case{false, false, 1.0f, 0.0f}}) {
        const int n = 8;
        std::vector<float> block(2 * kStride, 1.0f), side(2 * kStride, 1.0f), O(2 * kStride, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) O[size_t(c * kStride + i)] = float(i + 1) * (c ? -1.0f : 1.0f);
        uint8_t toggle = 1;
        voza_mix(block.data(), side.data(), O.data(), kStride, 2, n, k.legacy, k.side, 0.5f, toggle);
        EXPECT_EQ(toggle, 0);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) {
                const float o = O[size_t(c * kStride + i)];
                EXPECT_FLOAT_EQ(block[size_t(c * kStride + i)], 1.0f + k.block * o) << k.legacy << k.side;
                EXPECT_FLOAT_EQ(side[size_t(c * kStride + i)], 1.0f + k.side_out * o) << k.legacy << k.side;
            }
        EXPECT_EQ(block[size_t(n)], 1.0f);  // past the frame
    }
}

// The Sub Bass Boost's arithmetic: r clamped at 0.99, the gain, the split into the boost d and
// R = d r, the join with the compressed boost, and the meter: it rises to the largest ratio,
// P = 0 gives 1.0, and a reset request restarts it at 1.0 once.
TEST(EnhancerStages, SubBassBoostSplitJoinAndMeter) {
    EXPECT_EQ(sub_bass_reduction(0.5f), 0.5f);
    EXPECT_EQ(sub_bass_reduction(0.99f), 0.99f);
    EXPECT_EQ(sub_bass_reduction(1.5f), 0.99f);
    EXPECT_FLOAT_EQ(sub_bass_gain(0.5f, 0.5f, 3.0f, 0.25f, 0.5f), 0.75f * (2.0f * 0.25f + 0.5f));
    EXPECT_FLOAT_EQ(sub_bass_gain(1.0f, 1.0f, 3.0f, 0.25f, 0.5f), 0.0f);

    const int n = 8, mid = n / 2;
    EnhancerChainValues v;
    EXPECT_EQ(v.SubMeter(0), 1.0f);
    EXPECT_EQ(v.SubMeter(1), 1.0f);
    // One block: X the input, block the equalized signal (X + d), then the "compressor" scales the
    // boost by y_scale.
    auto block_with = [&](float d0, float d1, float y_scale, float g, float r, std::vector<float>& out) {
        std::vector<float> X(2 * kStride, 0.0f), block(2 * kStride, 0.0f), R(2 * kStride, 0.0f);
        for (int i = 0; i < n; ++i) {
            X[size_t(i)] = 100.0f + float(i);
            X[size_t(kStride + i)] = -50.0f;
            block[size_t(i)] = X[size_t(i)] + d0;
            block[size_t(kStride + i)] = X[size_t(kStride + i)] + d1;
        }
        float P[2] = {-1.0f, -1.0f};
        uint8_t toggle = 0;
        sub_bass_split(block.data(), X.data(), R.data(), kStride, 2, n, r, P, toggle);
        EXPECT_EQ(P[0], d0);
        EXPECT_EQ(P[1], d1);
        EXPECT_FLOAT_EQ(block[size_t(3)], d0);
        EXPECT_FLOAT_EQ(R[size_t(kStride + 3)], d1 * r);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i) block[size_t(c * kStride + i)] *= y_scale;
        sub_bass_join(block.data(), X.data(), R.data(), kStride, 2, n, g, P, v, toggle);
        EXPECT_EQ(toggle, 0);
        out = block;
        return X;
    };
    std::vector<float> out;
    // d = 10, compressed to 5, g = 1: m = max(5, R = 5) = 5 at r = 0.5: the block is X; q = (10 - 5
    // + 5) / 10 = 1.
    std::vector<float> X = block_with(10.0f, -10.0f, 0.5f, 1.0f, 0.5f, out);
    EXPECT_FLOAT_EQ(out[size_t(2)], X[2]);
    EXPECT_FLOAT_EQ(v.SubMeter(0), 1.0f);
    // g = 3: m = 15 for channel 0 (y >= 0), min(-15, -5) = -15 for channel 1; q = 2.
    X = block_with(10.0f, -10.0f, 0.5f, 3.0f, 0.5f, out);
    EXPECT_FLOAT_EQ(out[size_t(2)], X[2] - 5.0f + 15.0f);
    EXPECT_FLOAT_EQ(out[size_t(kStride + 2)], X[size_t(kStride + 2)] + 5.0f - 15.0f);
    EXPECT_FLOAT_EQ(v.SubMeter(0), 2.0f);
    EXPECT_FLOAT_EQ(v.SubMeter(1), 2.0f);
    // A smaller ratio keeps the meter; P = 0 gives 1.0.
    block_with(10.0f, 0.0f, 0.5f, 2.0f, 0.5f, out);
    EXPECT_FLOAT_EQ(v.SubMeter(0), 2.0f);
    EXPECT_FLOAT_EQ(v.SubMeter(1), 2.0f);
    // The reset: the next block restarts the meter at 1.0, then the ratio of that block (1.5).
    v.RequestSubMeterReset(0);
    block_with(10.0f, 0.0f, 0.5f, 2.0f, 0.5f, out);
    EXPECT_FLOAT_EQ(v.SubMeter(0), 1.5f);
    EXPECT_EQ(v.sub_meter_reset[0].load(), 0);
    EXPECT_FLOAT_EQ(v.SubMeter(1), 2.0f);
    v.RequestSubMeterReset(1);
    block_with(10.0f, 0.0f, 0.5f, 2.0f, 0.5f, out);
    EXPECT_FLOAT_EQ(v.SubMeter(1), 1.0f);  // P = 0 after the restart
    // The reset request of a placement: 1 once, then 0; again 1 after a move.
    EXPECT_EQ(v.sub_place.load(), -1);
    EXPECT_EQ(v.TakeSubPlacement(1), 1);
    EXPECT_EQ(v.TakeSubPlacement(1), 0);
    EXPECT_EQ(v.TakeSubPlacement(1), 0);
    EXPECT_EQ(v.TakeSubPlacement(2), 1);
    EXPECT_EQ(v.TakeSubPlacement(2), 0);
    (void)mid;
}

// A pair block on the interleaved scratch: stereo goes back channel by channel, mono as the mean
// of the processed duplicated pair.
TEST(EnhancerStages, InterleavedCallStereoAndMono) {
    const int n = 6;
    auto scale_pairs = [](void* ctx, float* q) {
        const int m = *static_cast<int*>(ctx);
        for (int i = 0; i < m; ++i) {
            q[2 * i] *= 2.0f;
            q[2 * i + 1] *= 4.0f;
        }
    };
    for (int C : {1, 2}) {
        std::vector<float> block(2 * kStride, 0.0f), Q(2 * kStride, 0.0f);
        for (int i = 0; i < n; ++i) {
            block[size_t(i)] = float(i + 1);
            block[size_t(kStride + i)] = -float(i + 1);
        }
        int count = n;
        interleaved_call(block.data(), Q.data(), kStride, C, n, scale_pairs, &count);
        for (int i = 0; i < n; ++i) {
            if (C == 2) {
                EXPECT_EQ(block[size_t(i)], 2.0f * float(i + 1));
                EXPECT_EQ(block[size_t(kStride + i)], -4.0f * float(i + 1));
            } else {
                EXPECT_EQ(block[size_t(i)], 3.0f * float(i + 1));  // (2x + 4x) / 2
                EXPECT_EQ(block[size_t(kStride + i)], -float(i + 1));
            }
        }
    }
    int called = 0;
    std::vector<float> block(kStride, 5.0f), Q(2 * kStride, 0.0f);
    interleaved_call(block.data(), Q.data(), kStride, 1, 0, [](void* c, float*) { ++*static_cast<int*>(c); }, &called);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(block[0], 5.0f);
}

TEST(EnhancerStages, PlacementKeyTellsEveryPlacementApart) {
    const EnhancerSwitches base;
    const uint32_t k0 = base.PlacementKey();
    for (int field = 0; field < 7; ++field)
        for (int value : {0, 1, 2, 3, 4, 5}) {
            EnhancerSwitches e = base;
            int32_t* fields[] = {&e.voza_place,      &e.highs_place,        &e.exciter_place, &e.bass_boost_place,
                                 &e.equalizer_place, &e.bass_quendel_place, &e.bass_eq_place};
            if (field < 4 && value > 2) continue;
            if (field == 6 && value > 1) continue;
            const bool same = *fields[field] == value;
            *fields[field] = value;
            EXPECT_EQ(e.PlacementKey() == k0, same) << field << " " << value;
        }
    // Switches are no placements.
    EnhancerSwitches e = base;
    e.wideband1 = e.highs_exciter = 1;
    EXPECT_EQ(e.PlacementKey(), k0);
}

// ---- the real chain ------------------------------------------------------------------------

struct Spy {
    std::mutex lock;
    std::map<int64_t, std::vector<ChainCall>> calls;
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<Spy*>(context);
        std::lock_guard<std::mutex> g(s->lock);
        s->calls[call.block].push_back(call);
    }
};

const char* kind_name(ChainCallKind k) {
    switch (k) {
    case ChainCallKind::Capture: return "Capture";
    case ChainCallKind::Apply: return "Apply";
    case ChainCallKind::MainEqualizer: return "Eq";
    case ChainCallKind::BassEq: return "BassEq";
    case ChainCallKind::VidodevezEded: return "VE";
    case ChainCallKind::VozaZiri: return "VZ";
    case ChainCallKind::VozaZiriHighpass: return "VZHighpass";
    case ChainCallKind::VozaZiriMix: return "VZMix";
    case ChainCallKind::SubBassEqualizer: return "SubEq";
    case ChainCallKind::SubBassCompressor: return "SubComp";
    case ChainCallKind::HighsEnhancer: return "Dezedere";
    case ChainCallKind::HighsExciter: return "Exciter";
    case ChainCallKind::BassBoostLegacy: return "LegacyBoost";
    case ChainCallKind::BassBoost: return "Boost";
    case ChainCallKind::PlacementWait: return "Wait";
    default: return nullptr;
    }
}

// "stage:Kind/flag" of the calls of stages 20 to 25 (the flag when not 0; none for the Sub Bass
// Boost's reset request and the waits).
std::string tokens(const std::vector<ChainCall>& calls) {
    std::ostringstream out;
    for (const ChainCall& c : calls) {
        const char* name = kind_name(c.kind);
        if (c.stage < 20 || c.stage > 25 || !name) continue;
        if (out.tellp() > 0) out << ' ';
        out << c.stage << ':' << name;
        const bool flagged = c.kind != ChainCallKind::SubBassEqualizer && c.kind != ChainCallKind::SubBassCompressor &&
                             c.kind != ChainCallKind::PlacementWait && c.kind != ChainCallKind::Capture;
        if (flagged && c.flag) out << '/' << c.flag;
    }
    return out.str();
}

enum : uint32_t {
    kWide1 = 1, kWide2 = 2, kSub = 4, kDezedere = 8, kExciter = 16, kBoost = 32, kLegacy = 64, kEq = 128,
    kVE = 256, kBassEq = 512,
};

struct Row {
    const char* name;
    int32_t hearPoint;  // 99: Hear off
    uint8_t bypass;
    uint32_t on;
    int32_t voza, highs, exciter, boost, eq, quendel, bassEq;
    const char* want;
};

// Every block of every row runs the same calls.
const Row kRows[] = {
    {"all off", 99, 0, 0, 0, 0, 0, 0, 0, 1, 0, ""},
    {"Voza Ziri 0", 99, 0, kWide1, 0, 0, 0, 0, 0, 1, 0, "20:VZ/1 20:VZMix/1"},
    {"Voza Ziri 1, both widebands and Sub Bass Boost", 99, 0, kWide1 | kWide2 | kSub, 1, 0, 0, 0, 0, 1, 0,
     "22:VZ/1 22:VZ/2 22:VZMix/1 22:VZMix/2 22:Capture 22:SubEq 22:SubComp 22:Apply"},
    {"Voza Ziri 2, wideband 2", 99, 0, kWide2, 2, 0, 0, 0, 0, 1, 0, "25:VZ/2 25:VZMix/2"},
    {"Voza Ziri 0, Hear 32", 32, 0, kWide1 | kSub, 0, 0, 0, 0, 0, 1, 0, "20:VZ/1 20:VZMix/1"},
    {"Voza Ziri 0, Hear 30", 30, 0, kWide1 | kSub, 0, 0, 0, 0, 0, 1, 0, ""},
    {"Voza Ziri 1, Hear 43", 43, 0, kWide1 | kSub, 1, 0, 0, 0, 0, 1, 0, "22:VZ/1 22:VZMix/1"},
    {"Sub Bass Boost alone at 2", 99, 0, kSub, 2, 0, 0, 0, 0, 1, 0, "25:Capture 25:SubEq 25:SubComp 25:Apply"},
    {"Dezedere Rediv 0", 99, 0, kDezedere, 0, 0, 0, 0, 0, 1, 0, "20:Dezedere"},
    {"Dezedere Rediv 1", 99, 0, kDezedere, 0, 1, 0, 0, 0, 1, 0, "22:Dezedere/1"},
    {"Dezedere Rediv 2", 99, 0, kDezedere, 0, 2, 0, 0, 0, 1, 0, "25:Dezedere/2"},
    {"Dezedere Rediv 0, Hear 33", 33, 0, kDezedere | kWide1, 0, 0, 0, 0, 0, 1, 0, "20:VZ/1 20:VZMix/1"},
    {"Highs Exciter 0", 99, 0, kExciter, 0, 0, 0, 0, 0, 1, 0, "20:Capture 20:Exciter 20:Apply"},
    {"Highs Exciter 1", 99, 0, kExciter, 0, 0, 1, 0, 0, 1, 0, "22:Capture 22:Exciter/1 22:Apply"},
    {"Highs Exciter 2", 99, 0, kExciter, 0, 0, 2, 0, 0, 1, 0, "25:Capture 25:Exciter/2 25:Apply"},
    {"Highs Exciter 0, Hear 35", 35, 0, kExciter, 0, 0, 0, 0, 0, 1, 0, ""},
    {"Highs Exciter 1, Hear 45", 45, 0, kExciter, 0, 0, 1, 0, 0, 1, 0, "22:Capture 22:Exciter/1 22:Apply"},
    {"Bass Boost 0: no such place", 99, 0, kBoost | kLegacy, 0, 0, 0, 0, 0, 1, 0, ""},
    {"Bass Boost 1", 99, 0, kBoost, 0, 0, 0, 1, 0, 1, 0, "22:Capture 22:Boost/1 22:Apply"},
    {"Bass Boost 2", 99, 0, kBoost, 0, 0, 0, 2, 0, 1, 0, "25:Capture 25:Boost/2 25:Apply"},
    {"Legacy Bass Boost 1", 99, 0, kLegacy, 0, 0, 0, 1, 0, 1, 0, "22:LegacyBoost/1"},
    {"Legacy Bass Boost 2", 99, 0, kLegacy, 0, 0, 0, 2, 0, 1, 0, "25:LegacyBoost/2"},
    {"Bass Boost 1, Hear 46", 46, 0, kBoost, 0, 0, 0, 1, 0, 1, 0, ""},
    {"Equalizer 0", 99, 0, kEq, 0, 0, 0, 0, 0, 1, 0, "20:Capture 20:Eq 20:Apply"},
    {"Equalizer 1", 99, 0, kEq, 0, 0, 0, 0, 1, 1, 0, "20:Capture 20:Eq 20:Apply"},
    {"Equalizer 2", 99, 0, kEq, 0, 0, 0, 0, 2, 1, 0, "23:Capture 23:Eq/1 23:Apply"},
    {"Equalizer 3", 99, 0, kEq, 0, 0, 0, 0, 3, 1, 0, "22:Capture 22:Eq/2 22:Apply"},
    {"Equalizer 4", 99, 0, kEq, 0, 0, 0, 0, 4, 1, 0, ""},
    {"Equalizer 2, Hear 39", 39, 0, kEq, 0, 0, 0, 0, 2, 1, 0, ""},
    {"Vidodevez Eded 0", 99, 0, kVE, 0, 0, 0, 0, 0, 0, 0, ""},
    {"Vidodevez Eded 1", 99, 0, kVE, 0, 0, 0, 0, 0, 1, 0, ""},
    {"Vidodevez Eded 2", 99, 0, kVE, 0, 0, 0, 0, 0, 2, 0, "20:Capture 20:VE/2 20:Apply"},
    {"Vidodevez Eded 3", 99, 0, kVE, 0, 0, 0, 0, 0, 3, 0, "20:Capture 20:VE/3 20:Apply"},
    {"Vidodevez Eded 4", 99, 0, kVE, 0, 0, 0, 0, 0, 4, 0, "23:Capture 23:VE/4 23:Apply"},
    {"Vidodevez Eded 5", 99, 0, kVE, 0, 0, 0, 0, 0, 5, 0, "25:Capture 25:VE/5 25:Apply"},
    {"Vidodevez Eded 4, Hear 41", 41, 0, kVE, 0, 0, 0, 0, 0, 4, 0, ""},
    {"Bass EQ 0", 99, 0, kBassEq, 0, 0, 0, 0, 0, 1, 0, "20:BassEq"},
    {"Bass EQ 1", 99, 0, kBassEq, 0, 0, 0, 0, 0, 1, 1, "23:BassEq"},
    {"Bass EQ 1, Hear 41", 41, 0, kBassEq, 0, 0, 0, 0, 0, 1, 1, "23:BassEq"},
    {"Bass EQ 1, Hear 40: the gate of stage 20 holds", 40, 0, kBassEq, 0, 0, 0, 0, 0, 1, 1, ""},
    {"Bass EQ 0, Hear 27", 27, 0, kBassEq, 0, 0, 0, 0, 0, 1, 0, ""},
    {"the group at 1 in its order", 99, 0, kWide1 | kDezedere | kExciter | kBoost, 1, 1, 1, 1, 0, 1, 0,
     "22:VZ/1 22:VZMix/1 22:Dezedere/1 22:Capture 22:Exciter/1 22:Apply 22:Capture 22:Boost/1 22:Apply"},
    {"stage 23 before stage 22", 99, 0, kEq | kBassEq | kVE | kWide1, 1, 0, 0, 0, 2, 4, 1,
     "23:Capture 23:Eq/1 23:Apply 23:BassEq 23:Capture 23:VE/4 23:Apply 22:VZ/1 22:VZMix/1"},
    {"bypass", 99, 1, 0x3FF, 1, 1, 1, 1, 2, 4, 1, ""},
};

void apply_row(ProcessingChain& c, AudioSubchainSettings& s, const Row& k) {
    ChainBlockSwitches& b = c.blockSwitches;
    b.hearAndDifference = k.hearPoint != 99;
    b.bypass = k.bypass;
    b.wideband1 = (k.on & kWide1) != 0;
    b.wideband2 = (k.on & kWide2) != 0;
    b.subBass = (k.on & kSub) != 0;
    b.highsEnhancer = (k.on & kDezedere) != 0;
    b.bassBoost = (k.on & kBoost) != 0 && !(k.on & kLegacy);
    b.legacyBassBoost = (k.on & kLegacy) != 0;
    b.vidodevezEded = (k.on & kVE) != 0;
    b.bassEq = (k.on & kBassEq) != 0;
    b.bassQuendelPlace = k.quendel;
    c.blocks.highsExciter->settings->on = (k.on & kExciter) != 0;
    c.settings->singleChoice.placement[SingleChoiceFlags::kHePlace] = k.exciter;
    c.settings->singleChoice.placement[SingleChoiceFlags::kBassBoostBeforeMb] = k.boost;
    s.equalizer.on = (k.on & kEq) != 0;
    s.extra.equalizer_before_mb = k.eq;
    s.singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = k.voza;
    s.highsEnhancer.place = k.highs;
    s.bassEq.after_mb1 = uint8_t(k.bassEq);
}

void run(RealChain& dc, Spy& spy, const BlockParams& p, int workers, int hops, int32_t hearPoint) {
    const int hop = p.ring_block - p.ring_overlap;
    std::vector<float> l = gaussian_noise(hops * hop, 3), r = gaussian_noise(hops * hop, 4), outL, outR;
    auto fw = chain_framework(dc.chain.get(), p, workers);
    fw->hear_point = hearPoint;
    probe_calls(*fw, spy);
    feed_stereo(*fw, l, r, outL, outR);
    fw->Stop();
}

ORLAVEX_LABELS("threads");
TEST(EnhancerStages, PlacementsRunEachGroupOnceInItsStage) {
    FftUser fft;
    RealChain dc;
    for (const Row& k : kRows) {
        apply_row(*dc.chain, *dc.settings, k);
        Spy spy;
        const int errorsBefore = error_count();
        run(dc, spy, params_48k(10), 0, 4, k.hearPoint);
        EXPECT_EQ(error_count(), errorsBefore) << k.name << ": every claim is given back";
        ASSERT_GE(spy.calls.size(), 2u) << k.name;
        for (const auto& [block, calls] : spy.calls) EXPECT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
    }
}

// Frames of 256 samples: nothing of the Voza Ziri and Sub Bass Boost procedure runs, and the Voza
// Ziri frequency and the current pointer keep their values.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, OrderEightRunsNothingOfVozaZiri) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 99, 0, kWide1 | kSub, 1, 0, 0, 0, 0, 1, 0, ""});
    EnhancerChainValues& v = dc.chain->enhancerValues;
    v.voza_frequency = 123.0f;
    EXPECT_EQ(v.current_voza.load(), dc.chain->blocks.bassInYourFace[0]);
    Spy spy;
    run(dc, spy, params_48k(8), 0, 6, 99);
    for (const auto& [block, calls] : spy.calls) EXPECT_EQ(tokens(calls), "") << block;
    EXPECT_EQ(v.voza_frequency.load(), 123.0f);
    EXPECT_EQ(v.current_voza.load(), dc.chain->blocks.bassInYourFace[0]);
    EXPECT_EQ(v.sub_ran.load(), 0);
    // At order 9 it runs, at placement 1.
    Spy spy9;
    run(dc, spy9, params_48k(9), 0, 6, 99);
    EXPECT_EQ(v.voza_frequency.load(), 0.0f);  // the IIR output filter did not run
    EXPECT_EQ(v.current_voza.load(), dc.chain->blocks.bassInYourFace[1]);
    EXPECT_EQ(v.sub_ran.load(), 1);
}

}  // namespace

namespace {

// A setting written while the framework runs (the chain reads it once per block).
template <class T>
void set_relaxed(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// The blocks shared by the placements, watched from the chain call probe: every call marks its
// block in use for a random while (up to 300 us); a second block inside at the same time, or a
// block older than one already seen, is counted.
struct InUseSpy {
    enum Group { kExciter, kBoostPair, kLegacyBoost, kVEPair, kGroups };
    std::atomic<int> inside[kGroups] = {};
    std::atomic<int64_t> newest[kGroups] = {-1, -1, -1, -1};
    std::atomic<int> overlaps{0}, disorders{0}, calls{0};
    std::atomic<uint32_t> seed{1};
    static void Record(void* context, const ChainCall& call) {
        auto* s = static_cast<InUseSpy*>(context);
        int g = -1;
        switch (call.kind) {
        case ChainCallKind::HighsExciter: g = kExciter; break;
        case ChainCallKind::BassBoost: g = kBoostPair; break;
        case ChainCallKind::BassBoostLegacy: g = kLegacyBoost; break;
        case ChainCallKind::VidodevezEded: g = call.flag == 3 || call.flag == 4 ? kVEPair : -1; break;
        default: break;
        }
        if (g < 0) return;
        s->calls.fetch_add(1);
        if (s->inside[g].fetch_add(1) != 0) s->overlaps.fetch_add(1);
        int64_t seen = s->newest[g].load();
        if (call.block < seen) s->disorders.fetch_add(1);
        while (seen < call.block && !s->newest[g].compare_exchange_weak(seen, call.block)) {
        }
        const uint32_t r = s->seed.fetch_add(2654435761u) * 2246822519u;
        std::this_thread::sleep_for(std::chrono::microseconds(r % 300));
        s->inside[g].fetch_sub(1);
    }
};

// Three workers, the placements of the highs exciter, the bass boost (both modes) and the
// Vidodevez Eded pair moved every few blocks while the audio runs.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, PlacementChangesKeepOneBlockInEachSharedBlock) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 99, 0, kExciter | kBoost | kVE, 0, 0, 0, 1, 0, 3, 0, ""});
    const BlockParams p = params_48k(9);
    const int hop = p.ring_block - p.ring_overlap;
    const int blocks = 90;
    std::vector<float> l = gaussian_noise(blocks * hop, 5), r = gaussian_noise(blocks * hop, 6);
    auto fw = chain_framework(dc.chain.get(), p, 3);
    InUseSpy spy;
    probe_calls(*fw, spy);
    ChainBlockSwitches& b = dc.chain->blockSwitches;
    with_watchdog([&] {
        for (size_t t = 0; t < l.size(); ++t) {
            if (t % size_t(3 * hop) == 0) {
                const int step = int(t / size_t(3 * hop));
                auto& placement = dc.settings->singleChoice.placement;
                placement[SingleChoiceFlags::kHePlace].store(step % 3 == 0 ? 2 : step % 3 == 1 ? 0 : 1,
                                                             std::memory_order_relaxed);
                placement[SingleChoiceFlags::kBassBoostBeforeMb].store(step % 2 == 0 ? 2 : 1, std::memory_order_relaxed);
                b.legacyBassBoost = step % 4 == 3;
                b.bassBoost = step % 4 != 3;
                b.bassQuendelPlace = step % 2 == 0 ? 4 : 3;
            }
            float frame[2] = {l[t], r[t]};
            fw->FeedSample(frame, nullptr);
        }
    });
    fw->Stop();
    EXPECT_GT(spy.calls.load(), blocks);
    EXPECT_EQ(spy.overlaps.load(), 0);
    EXPECT_EQ(spy.disorders.load(), 0);
}

// The Goertzel magnitude of frequency f over x[from, from + n).
double tone_level(const std::vector<float>& x, size_t from, int n, double f, double rate) {
    const double w = 2.0 * 3.14159265358979323846 * f / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s = double(x[from + size_t(i)]) + 2.0 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / n;
}

// The real chain with Voza Ziri wideband 1 on a 50 Hz tone: at placement 1 it adds harmonics (150
// Hz); moved to placement 2 while the audio runs, the harmonic stays within 0.5 dB, neither
// doubled nor dropped. The Sub Bass Boost's equalizer and compressor see the reset request on
// the first block at each placement only.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, VozaZiriMovedWhileRunningKeepsItsHarmonics) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 99, 0, kWide1 | kSub, 1, 0, 0, 0, 0, 1, 0, ""});
    for (BassInYourFace* biyf : dc.chain->blocks.bassInYourFace) {
        biyf->settings->band1_settings.drop_steepness = 0.0f;
        biyf->settings->band1_settings.drop_per_oct = 12.0f;
    }
    const BlockParams p = params_48k(11);
    const int hop = p.ring_block - p.ring_overlap;
    const int hops = 80, change = 40 * hop;
    std::vector<float> x(size_t(hops * hop)), out(x.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(8000.0 * std::sin(2.0 * 3.14159265358979323846 * 50.0 * double(i) / 48000.0));
    auto run_once = [&](bool move, std::vector<float>& y) {
        auto fw = chain_framework(dc.chain.get(), p, 0);
        Spy spy;
        probe_calls(*fw, spy);
        dc.settings->singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = 1;
        dc.chain->enhancerValues.sub_place = -1;
        y.assign(x.size(), 0.0f);
        with_watchdog([&] {
            for (size_t t = 0; t < x.size(); ++t) {
                if (move && t == size_t(change)) dc.settings->singleChoice.placement[SingleChoiceFlags::kBiyfBeforeMb] = 2;
                float frame[2] = {x[t], x[t]};
                fw->FeedSample(frame, nullptr);
                y[t] = frame[0];
            }
        });
        fw->Stop();
        std::vector<int> resets;
        std::vector<int> stages;
        for (const auto& [block, calls] : spy.calls)
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::SubBassEqualizer) {
                    resets.push_back(c.flag);
                    stages.push_back(c.stage);
                }
        return std::make_pair(resets, stages);
    };
    std::vector<float> off;
    {
        // The same run without Voza Ziri: what the chain passes of the tone at 150 Hz.
        dc.chain->blockSwitches.wideband1 = 0;
        run_once(false, off);
        dc.chain->blockSwitches.wideband1 = 1;
    }
    const auto [resets, stages] = run_once(true, out);
    ASSERT_GT(resets.size(), 10u);
    int moved = -1;
    for (size_t i = 0; i < resets.size(); ++i) {
        if (i > 0 && stages[i] != stages[i - 1]) moved = int(i);
        EXPECT_EQ(resets[i], i == 0 || (moved >= 0 && i == size_t(moved)) ? 1 : 0) << i;
    }
    ASSERT_GT(moved, 0);
    EXPECT_EQ(stages.front(), 22);
    EXPECT_EQ(stages.back(), 25);
    // Harmonic level over windows of 15,360 samples (whole periods of the tone and whole hops, so
    // the frames' phase against the tone averages out), settled, before and after the change,
    // stepping by a hop.
    const int W = 15360;
    const double before = tone_level(out, size_t(change - 2 * W), W, 150.0, 48000.0);
    const double quiet = tone_level(off, size_t(change - 2 * W), W, 150.0, 48000.0);
    ASSERT_GT(before, 20.0 * quiet) << "the harmonics come from Voza Ziri";
    for (size_t from = size_t(change - W); from + size_t(W) <= out.size(); from += size_t(hop)) {
        const double level = tone_level(out, from, W, 150.0, 48000.0);
        EXPECT_NEAR(20.0 * std::log10(level / before), 0.0, 0.5) << "window at " << from;
    }
}

}  // namespace

namespace {

// The high-pass of the Voza Ziri output after the IIR output filter (f = 40 Hz, cut-off f x 0.67):
// the IIR filter alone at order 10, the FFT filter first from order 11; both outputs summed and
// filtered once, or O_2 alone when only wideband 2 listens to its part; without the filter the
// listening wideband alone is added. The Voza Ziri frequency follows f.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, VozaZiriHighpassAndDifferenceInTheChain) {
    struct Case {
        const char* name;
        int order;
        uint8_t iir, diff1, diff2;
        uint32_t on;
        const char* want;
        int filtered;  // the wideband whose output the high-pass gets (0: none)
    };
    const Case cases[] = {
        {"order 10", 10, 1, 0, 0, kWide1, "22:VZ/1 22:VZHighpass/2 22:VZMix/1", 1},
        {"order 11, both summed", 11, 1, 0, 0, kWide1 | kWide2,
         "22:VZ/1 22:VZ/2 22:VZHighpass/1 22:VZHighpass/2 22:VZMix/1", 1},
        {"order 11, both, wideband 1 listens", 11, 1, 1, 0, kWide1 | kWide2,
         "22:VZ/1 22:VZ/2 22:VZHighpass/1 22:VZHighpass/2 22:Capture 22:VZMix/1 22:Apply", 1},
        {"order 11, both, wideband 2 listens", 11, 1, 0, 1, kWide1 | kWide2,
         "22:VZ/1 22:VZ/2 22:VZHighpass/1 22:VZHighpass/2 22:Capture 22:VZMix/2 22:Apply", 2},
        {"unfiltered, both, wideband 1 listens", 10, 0, 1, 0, kWide1 | kWide2,
         "22:VZ/1 22:VZ/2 22:Capture 22:VZMix/1 22:Apply", 0},
        {"unfiltered, wideband 2 alone", 10, 0, 0, 0, kWide2, "22:VZ/2 22:VZMix/2", 0},
    };
    FftUser fft;
    RealChain dc;
    for (const Case& k : cases) {
        apply_row(*dc.chain, *dc.settings, Row{k.name, 99, 0, k.on, 1, 0, 0, 0, 0, 1, 0, ""});
        dc.chain->blockSwitches.hearAndDifference = 1;  // Hear point 99: every gate passes
        dc.chain->blockSwitches.iirHighpass = k.iir;
        dc.settings->filters.highpassFrequency = 40.0f;
        BassInYourFace* biyf = dc.chain->blocks.bassInYourFace[1];
        biyf->settings->band1_settings.diff = k.diff1;
        biyf->settings->band2_settings.diff = k.diff2;
        Spy spy;
        run(dc, spy, params_48k(k.order), 0, 5, 99);
        ASSERT_GE(spy.calls.size(), 2u) << k.name;
        for (const auto& [block, calls] : spy.calls) {
            EXPECT_EQ(tokens(calls), k.want) << k.name << ", block " << block;
            const float* out[3] = {};
            for (const ChainCall& c : calls) {
                if (c.kind == ChainCallKind::VozaZiri) out[c.flag] = c.buffer;
                if (c.kind == ChainCallKind::VozaZiriHighpass) {
                    EXPECT_FLOAT_EQ(c.value, 40.0f * biyf->settings->relative_hpf_frequency) << k.name;
                    EXPECT_EQ(c.buffer, out[k.filtered]) << k.name;
                }
            }
        }
        EXPECT_EQ(dc.chain->enhancerValues.voza_frequency.load(), k.iir ? 40.0f : 0.0f) << k.name;
    }
}

}  // namespace

namespace {

// Voza Ziri and Sub Bass Boost at placement 1 with only `free` scratch buffers left when stage 22
// starts (the rest held by the probe until stage 24): what cannot be claimed adds nothing, and
// every buffer the stage claims is back before stage 24.
struct PoolProbe {
    Framework* fw = nullptr;
    int free = 0;
    int heldBefore = -1;
    std::vector<float*> held;
    std::vector<float> blockBefore;
    int checked = 0, unchanged = 0, balanced = 0;
    static int in_use(ScratchPool* pool) {
        int n = 0;
        for (uint8_t u : pool->in_use) n += u ? 1 : 0;
        return n;
    }
    static void OnStage(void* context, int w, int stage, int64_t) {
        auto* s = static_cast<PoolProbe*>(context);
        MainWorker& wk = s->fw->MainWorkerAt(w);
        const int n = wk.contexts[0].frameSize;
        if (stage == 22) {
            s->heldBefore = in_use(wk.pool);
            while (kScratchBufferCount - in_use(wk.pool) > s->free) s->held.push_back(claim_ss(wk.pool));
            s->blockBefore.assign(wk.work[0], wk.work[0] + kStride + n);
        } else if (stage == 24 && s->heldBefore >= 0) {
            for (float* b : s->held) release_ss(wk.pool, b);
            s->held.clear();
            ++s->checked;
            s->balanced += in_use(wk.pool) == s->heldBefore ? 1 : 0;
            bool same = true;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    same = same && wk.work[0][size_t(c * kStride + i)] == s->blockBefore[size_t(c * kStride + i)];
            s->unchanged += same ? 1 : 0;
            s->heldBefore = -1;
        }
    }
};

ORLAVEX_LABELS("threads");
TEST(EnhancerStages, FailedClaimsAddNothingAndEveryClaimIsGivenBack) {
    testsupport::TempDir dir;  // the assertion log of the exhausted pool goes here
    testsupport::ScopedChdir cd{dir.path()};
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 99, 0, kWide1 | kWide2 | kSub, 1, 0, 0, 0, 0, 1, 0, ""});
    // 0: nothing can be claimed; 1: O_1 only (its stage then cannot claim): the block stays as it
    // was. 3: O_1 and its stage's two, then O_2 but not its stage's two, nor the Sub Bass Boost's
    // pair; plenty: everything runs. Both change the block.
    for (int free : {0, 1, 3, 40}) {
        auto fw = chain_framework(dc.chain.get(), params_48k(10), 0);
        PoolProbe probe;
        probe.fw = fw.get();
        probe.free = free;
        fw->mainStageProbe = &PoolProbe::OnStage;
        fw->mainStageProbeContext = &probe;
        const std::vector<float> l = gaussian_noise(6 * 512, 7), r = gaussian_noise(6 * 512, 8);
        std::vector<float> outL, outR;
        feed_stereo(*fw, l, r, outL, outR);
        fw->Stop();
        ASSERT_GE(probe.checked, 3) << free;
        EXPECT_EQ(probe.balanced, probe.checked) << free;
        if (free < 3) {
            EXPECT_EQ(probe.unchanged, probe.checked) << free;
        } else {
            EXPECT_EQ(probe.unchanged, 0) << free;
        }
    }
}

}  // namespace

namespace {

// Band-limited noise: two channels of n samples at the chain's channel stride, the sum of every
// bin's sine (n-point bins, random phases, equal amplitudes, about -20 dBFS) from 200 Hz up to
// 6 kHz, so that the frame's own transform holds nothing above 6 kHz but rounding. Fixed seed.
std::vector<float> band_limited_noise(int n, uint32_t seed) {
    std::vector<float> x(2 * size_t(kStride), 0.0f);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * 3.14159265358979323846);
    const int lo = 200 * n / 48000, hi = 6000 * n / 48000;
    const double a = 3000.0 * std::sqrt(2.0 / double(hi - lo + 1));
    for (int c = 0; c < 2; ++c)
        for (int k = lo; k <= hi; ++k) {
            const double p = phase(gen), w = 2.0 * 3.14159265358979323846 * k / n;
            for (int i = 0; i < n; ++i) x[size_t(c) * kStride + size_t(i)] += float(a * std::cos(w * i + p));
        }
    return x;
}

// Energy of channel c of x (n samples) between lo and hi Hz at 48 kHz, from one transform.
double band_energy(const std::vector<float>& x, int c, int n, double lo, double hi) {
    int order = 0;
    while ((1 << order) < n) ++order;
    std::vector<float> X(size_t(n) + 2);
    fft_forward(fft_plan_of_order(order), x.data() + size_t(c) * kStride, X.data(), nullptr);
    double e = 0.0;
    for (int k = int(lo * n / 48000.0); k <= int(hi * n / 48000.0) && k <= n / 2; ++k)
        e += double(X[2 * size_t(k)]) * X[2 * size_t(k)] + double(X[2 * size_t(k) + 1]) * X[2 * size_t(k) + 1];
    return e;
}

// The highs enhancer step on worker 0 outside a run, at 4,096-point frames, each case on a fresh
// enhancer (the three placements of two chains start alike: the same record, the same shape
// noise). Collected at once, the enhancer fills the band above its 9,200 Hz start on noise that
// stops at 4 kHz. With the switch off the block stays as it is. The other steps work on the
// enhanced block E of the plain case: added to the side buffer, y = y0 + (E - x0); with the
// exciters' channel swap each channel keeps its input and takes the other's enhancement,
// x_L = x0_L + (E_R - x0_R); with the job thread allowed the second channel runs there under the
// enhancer's job code and the block is E again, bit for bit; a hole-filler top frequency of
// 16 kHz raises the generation floor above the 10 to 15 kHz band, which then stays near the
// input's. Every case gives its copy back and records its enhancer.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, HighsEnhancerStepProcessesWithItsJobSlotAndSteps) {
    struct Case {
        const char* name;
        int chain, place;
        uint8_t on, add, swap, threaded;
        float cutoff;
    };
    const Case cases[] = {
        {"plain", 0, 0, 1, 0, 0, 0, -1.0f},
        {"added to the side buffer", 0, 1, 1, 1, 0, 0, -1.0f},
        {"channel swap", 0, 2, 1, 0, 1, 0, -1.0f},
        {"second channel on the job thread", 1, 0, 1, 0, 0, 1, -1.0f},
        {"switch off", 1, 1, 0, 1, 1, 1, -1.0f},
        {"hole filler found 16 kHz", 1, 2, 1, 0, 0, 0, 16000.0f},
    };
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    FftUser fft;
    RealChain chains[2];
    testsupport::FrameContext frame(12);
    const int N = frame.N;
    for (RealChain& dc : chains) {
        ProcessingChain& c = *dc.chain;
        c.geometry.n[0] = N;
        c.geometry.chain_context[0] = &frame.context;
        c.geometry.chain_pool[0] = frame.pool.get();
        c.blockSwitches.hearAndDifference = 1;
        static_cast<Multiband2Settings*>(c.blocks.multiband2->settings)->max_volume[0] = 0.0f;
        dc.settings->highsEnhancer.collect_immediately = 1;
    }
    const std::vector<float> x0 = band_limited_noise(N, 21);
    std::vector<float> plain;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ProcessingChain& c = *chains[k.chain].chain;
        EnhancerChainValues& v = c.enhancerValues;
        v.highs_step[0] = k.on;
        v.highs_swap[0] = k.swap;
        v.highs_threaded[0] = k.threaded;
        v.highs_cutoff[0] = k.cutoff;
        v.current_enhancer = nullptr;
        c.Job(0, 1).jobCode = 0;
        HighInYourFace* E = c.blocks.enhancers[k.place];
        std::vector<float> x = x0, y = gaussian_noise(2 * kStride, 10);
        const std::vector<float> y0 = y;
        uint8_t toggle = 0;
        c.RunOutputJobs(0, x.data(), 2, k.add, y.data(), 100000.0f, &toggle, k.place);
        EXPECT_EQ(v.current_enhancer.load(), E);
        EXPECT_EQ(PoolProbe::in_use(frame.pool.get()), 0) << "the copy is back";
        EXPECT_EQ(x[size_t(N)], x0[size_t(N)]) << "past the frame";
        if (!k.on) {
            EXPECT_EQ(x, x0);
            EXPECT_EQ(y, y0);
            continue;
        }
        EXPECT_EQ(E->detected_cutoff, k.cutoff);
        // The share of 10 to 15 kHz in the block's energy. The input's is rounding: float sums of
        // a few hundred sines leave about -140 dB; -80 dB is far above that and far below what
        // the enhancer generates at its factory volume.
        const double total = band_energy(x0, 0, N, 0.0, 24000.0);
        const double in = band_energy(x0, 0, N, 10000.0, 15000.0) / total;
        const double out = band_energy(x, 0, N, 10000.0, 15000.0) / total;
        ASSERT_LT(in, 1e-12);
        if (k.cutoff > 0.0f) {
            EXPECT_LT(out, 1e-8) << "nothing generated below the floor";
            continue;
        }
        EXPECT_GT(out, 1e-8) << "the band above the 9.2 kHz start filled";
        if (plain.empty()) {
            plain = x;
            continue;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < N; ++i) {
                const size_t j = size_t(ch) * kStride + size_t(i), o = size_t(1 - ch) * kStride + size_t(i);
                if (k.swap) {
                    ASSERT_EQ(x[j], x0[j] + (plain[o] - x0[o])) << ch << " " << i;
                } else {
                    ASSERT_EQ(x[j], plain[j]) << ch << " " << i;
                }
                if (k.add) {
                    ASSERT_EQ(y[j], y0[j] + (plain[j] - x0[j])) << ch << " " << i;
                } else {
                    ASSERT_EQ(y[j], y0[j]);
                }
            }
        EXPECT_EQ(c.Job(0, 1).jobCode.load(), k.threaded ? 70 + k.place : 0);
    }
}

}  // namespace

namespace {

// The legacy bass boost's clip level: its clip factor times full scale, or times the band limits
// of the old multiband compressor's three lowest bands (the third at half) when the level is
// relative and that compressor is on.
ORLAVEX_LABELS("threads");
TEST(EnhancerStages, LegacyBassBoostClipLevel) {
    FftUser fft;
    RealChain dc;
    apply_row(*dc.chain, *dc.settings, Row{"", 99, 0, kLegacy, 0, 0, 0, 2, 0, 1, 0, ""});
    BassBoostSettings& b = *dc.chain->blocks.bassBoost->settings;
    b.clip_factor = 1.5f;
    struct Case {
        uint8_t relative, multiband;
        float want;
    };
    for (const Case& k : {Case{0, 0, 32768.0f * 1.5f}, Case{1, 0, 32768.0f * 1.5f}, Case{0, 1, 32768.0f * 1.5f},
                          Case{1, 1, (1000.0f + 6270.0f + 0.5f * 7290.0f) * 1.5f}}) {
        dc.settings->bassBoost.clip_relative = k.relative;
        dc.settings->oldMultiband.enabled = k.multiband;
        Spy spy;
        run(dc, spy, params_48k(10), 0, 4, 99);
        int seen = 0;
        for (const auto& [block, calls] : spy.calls)
            for (const ChainCall& c : calls)
                if (c.kind == ChainCallKind::BassBoostLegacy) {
                    EXPECT_FLOAT_EQ(c.value, k.want) << int(k.relative) << int(k.multiband);
                    ++seen;
                }
        EXPECT_GE(seen, 2);
    }
}

}  // namespace
