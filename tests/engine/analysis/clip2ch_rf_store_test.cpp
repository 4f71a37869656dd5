// The RF analyser as the two-channel clipper's RF analysis store: the engine made with the
// analyser's maker reaches its store, the store's long-window tables agree with the analyser's
// own emission-mask tables, and the full transform sets the analyser's rate and order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/clipper/rf_analysis.h"
#include "dsp/clipper/stereo_clipper.h"
#include "engine/instance/common.h"
#include "engine/analysis/rf.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "support/test_support.h"

namespace {

struct Maker {
    Maker() {
        init_fft_specs();
        set_clip2ch_rf_maker(&make_clip2ch_rf);
    }
    ~Maker() {
        set_clip2ch_rf_maker(nullptr);
        release_fft_specs();
    }
};

TEST(Clip2ChRfStore, EngineReachesTheAnalysersStore) {
    Maker m;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 43)};
    auto* rf = dynamic_cast<Rf*>(e->rf.get());
    ASSERT_NE(rf, nullptr);
    ASSERT_EQ(e->rf_store, &rf->analysisStore);
    EXPECT_EQ(e->rf_store->sine, rf->sineTable);
    EXPECT_EQ(e->rf_store->fft_work[0], e->rf_work[0]);
    EXPECT_EQ(e->rf_store->fft_work[1], e->rf_work[1]);
    EXPECT_NE(e->rf_store->fft_work[0], e->rf_store->fft_work[1]);
}

// The engine registers the maker when it is built: a two-channel clipper engine made after it
// owns an RF analyser, one made before it none.
ORLAVEX_LABELS("threads");
TEST(Clip2ChRfStore, TheEngineGivesEveryLaterClipperEngineAnAnalyser) {
    set_clip2ch_rf_maker(nullptr);
    detect_cpu();
    init_fft_specs();
    {
        std::unique_ptr<Clip2Ch> before{new Clip2Ch(nullptr, 43)};
        EXPECT_EQ(before->rf, nullptr);
        testsupport::TempDir dir;
        testsupport::ScopedChdir cd(dir.path());
        std::unique_ptr<Common> engine{new ModelCommon(nullptr, nullptr)};
        std::unique_ptr<Clip2Ch> after{new Clip2Ch(nullptr, 43)};
        EXPECT_NE(dynamic_cast<Rf*>(after->rf.get()), nullptr);
        EXPECT_NE(after->rf_store, nullptr);
    }
    set_clip2ch_rf_maker(nullptr);
    release_fft_specs();
}

// One mask, two tables: the analyser's own 256-point tables (display and RF-mask limiter) and the
// store's long-window tables at the same rate and levels.
TEST(Clip2ChRfStore, LongWindowTablesAgreeWithTheAnalysersMask) {
    Maker m;
    std::unique_ptr<Rf> rf{new Rf(nullptr)};
    for (float reference : {0.0f, -2.0f}) {
        SCOPED_TRACE(reference);
        rf->PrepareMask(192000.0f, 12, 40.0f, reference);
        Clip2ChRfStore& s = rf->analysisStore;
        rf_store_prepare(s, 256, 192000.0f, reference, 40.0f);
        for (int i = 0; i < 256; ++i) EXPECT_NEAR(s.window[i], rf->window[i], 1e-6f) << i;
        EXPECT_NEAR(s.window_sum, rf->windowSum, 1e-3f);
        for (int j = 0; j < 128; ++j) EXPECT_NEAR(s.weights[j], rf->maskTable[j], 1e-5f * rf->maskTable[j]) << j;
        for (int r = 0; r < 4; ++r) EXPECT_EQ(s.ranges[r], rf->maskRanges[r]) << r;
    }
}

TEST(Clip2ChRfStore, FullTransformSetsTheAnalysersRateAndOrder) {
    Maker m;
    std::unique_ptr<Clip2Ch> e{new Clip2Ch(nullptr, 43)};
    ASSERT_TRUE(e->SetFrame(44100.0f, 10));
    std::vector<float> l(1032, 0.0f), r(1032, 0.0f), T(1024, 1.0f);
    float* pair[2] = {l.data(), r.data()};
    e->TransformFrameFull(3, false, pair, T.data(), 1, 8192.0f, 0.2f, 1.0f, 2, 6, true, false, false, false);
    auto* rf = dynamic_cast<Rf*>(e->rf.get());
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(rf->sampleRate, 4.0f * 44100.0f);
    EXPECT_EQ(rf->order, 10);
    EXPECT_EQ(e->rf_store->key_rate, 4.0f * 44100.0f);
}

}  // namespace
