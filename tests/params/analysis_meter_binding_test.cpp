// The meter displays bound by the analysis block's binding table show what the collector wrote:
// channel 0 of a dual display reads the first record, channel 1 the second.
#include <gtest/gtest.h>

#include <memory>

#include "engine/analysis/analysis_block.h"
#include "engine/analysis/analysis_tracks.h"
#include "engine/analysis/old_samples.h"
#include "params/p_meter.h"
#include "settings/model.h"
#include "settings/par_set.h"

namespace {

// Fills four sample histories with constant levels, runs one collector update over them and reads
// the results back through display objects. The binding table turns a display name into record
// indices, and each display is built on the records found. A display has to be refreshed from the
// engine before its levels are read. The block gets the histories as raw pointers while the test
// keeps owning them.
TEST(AnalysisMeterBinding, InputAndLoudnessDisplaysShowTheCollectorsPoints) {
    std::unique_ptr<AnalysisBlock> a(new AnalysisBlock());
    a->Init();
    a->ResetHeaderAndTail();
    a->header.frameDivisor = 1;
    a->header.sampleRate = 48000.0f;
    std::unique_ptr<OldSamples> raw[2], corrected[2];
    const float levels[2] = {0.5f, 0.25f};
    for (int c = 0; c < 2; ++c) {
        raw[c].reset(new OldSamples(nullptr, nullptr));
        corrected[c].reset(new OldSamples(nullptr, nullptr));
        for (OldSamples* r : {raw[c].get(), corrected[c].get()}) {
            r->SetRate(48000.0f);
            // Filling the whole ring gives the same level at any read position. Channel 0 holds
            // 16384 corrected and 8192 raw, which come back as 0.5 and 0.25 of the 32768 full
            // scale.
            for (int i = 0; i < r->Length(); ++i) r->Push(levels[c] * 32768.0f * (r == raw[c].get() ? 0.5f : 1.0f));
        }
        a->header.rings[AnalysisBlock::kRingRaw0 + c] = raw[c].get();
        a->header.rings[AnalysisBlock::kRingCorrected0 + c] = corrected[c].get();
    }
    const float loadB[7] = {}, loadA[3] = {}, refs[2] = {1.0f, 1.0f};
    ASSERT_TRUE(a->Update(4800, 2, nullptr, loadB, loadB, 0, 0, 0, 0, 1.0f, -6.0f, 0, 0, loadA, loadA, 0, 0, refs,
                          1.0f, 0));

    Model model;
    int first = -1, second = -1;
    ASSERT_TRUE(analysis_display_records("OUTPUT_LEVEL_INPUT", 0, first, second));
    PDisplayTwo input(&model, model.GetParSet()->TextPool(), 10300, SCALE_NONE, 0, 0, -1, -1, &a->records[first],
                      &a->records[second], 0, true, 5, "IN ", 0);
    input.RefreshFromEngine(0, 0.0f);
    MeterValues left, right;
    input.ReadLevels(0, left, right);
    EXPECT_NEAR(left.v[kActual], 0.25f, 1e-6);   // raw channel 0
    EXPECT_NEAR(left.v[kGray], 0.5f, 1e-6);      // corrected channel 0
    EXPECT_NEAR(right.v[kActual], 0.125f, 1e-6);
    EXPECT_NEAR(right.v[kGray], 0.25f, 1e-6);

    ASSERT_TRUE(analysis_display_records("ID_r128_normal_level", 0, first, second));
    // This name is bound to one record only, so -1 must not be used as an index.
    EXPECT_EQ(second, -1);
    ParamLabels labels;
    make_param_labels_cleared(labels, "|");
    PDisplayOne loudness(&model, model.GetParSet()->TextPool(), 11753, SCALE_NONE, 0, 0, -1, -1, &a->records[first], 0,
                         true, 5, nullptr, 0, false, labels);
    loudness.RefreshFromEngine(0, 0.0f);
    // The -6.0 given to Update is read back as a linear level, 10^(-6/20) = 0.5011872.
    EXPECT_NEAR(loudness.ReadLevels(0).v[kActual], 0.5011872f, 1e-6);  // -6 dB
}

}  // namespace
