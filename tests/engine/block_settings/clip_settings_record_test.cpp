// The clipper blocks' settings record of the audio settings object: the chain's clippers with two
// channel engines (and the chain's two-channel engine) read it, a setting written by its
// identifier reaches the channel engines on the next frame, and its factory values come back with
// the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "dsp/clipper/clip.h"
#include "dsp/clipper/clip_channel.h"
#include "engine/block_settings/audio_subchain_settings.h"
#include "engine/frameworks/framework_test_support.h"
#include "engine/frameworks/processing_chain.h"
#include "engine/block_settings/subchain_defaults.h"
#include "support/framing_harness.h"
#include "support/test_labels.h"

namespace {

using framing::kStride;

ORLAVEX_LABELS("threads");
TEST(ClipSettingsRecord, TheChainsClippersReadTheSettingsObjectsRecord) {
    RealChain dc;
    ProcessingChain& c = *dc.chain;
    const void* record = &dc.settings->clipper;
    ASSERT_NE(c.blocks.clip42, nullptr);
    EXPECT_EQ(c.blocks.clip42->settings, record);
    ASSERT_NE(c.blocks.pathClip1, nullptr);
    EXPECT_EQ(c.blocks.pathClip1->settings, record);
    ASSERT_NE(c.blocks.clip2Ch, nullptr);
    EXPECT_EQ(c.blocks.clip2Ch->settings, record);
    c.CreateOutputBlocks(0);
    Clip* worker = c.workerSets[0].clip;
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->settings, record);
    ASSERT_NE(worker->stereo_engine, nullptr);
    EXPECT_EQ(dc.settings->clipper.peq, &dc.settings->clipperPeq);
}

// One frame of a hot sine pair through a chain clipper at the plain place; the first channel
// engine as the frame left it.
const Clip1Ch& frame_through(Clip* clip) {
    framing::Harness h(10, 512, 48000.0f);
    std::vector<float> frame(2 * kStride + 64, 0.0f), out(2 * kStride + 64, 0.0f), bins(2 * kStride + 64, 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < h.N; ++i)
            frame[size_t(c * kStride + i)] = 80000.0f * float(std::sin(0.13 * i + c)) * h.windows->window[i];
    clip->Process(nullptr, nullptr, &h.context, bins.data(), frame.data(), frame.data(), out.data(), 1, 2, false,
                  nullptr, false, false, 0);
    return *clip->channel_engines[0];
}

ORLAVEX_LABELS("threads");
TEST(ClipSettingsRecord, ASettingWrittenByItsIdentifierReachesTheChannelEngines) {
    FftUser fft;
    struct Row {
        const char* id;
        double value;  // NAN: the factory value stands
        std::function<double(const Clip1Ch&)> field;
        double want;
    };
    const Row rows[] = {
        // Factory strictness 6 (the record's own default would be 10).
        {"PARAM_clipper_quality", NAN, [](const Clip1Ch& e) { return e.strictness; }, 6},
        {"PARAM_clipper_quality", 9, [](const Clip1Ch& e) { return e.strictness; }, 9},
        // Five stages at the factory; without high quality (S + 1) / 2.
        {"PARAM_clipper_new_highs_gap_protection", NAN, [](const Clip1Ch& e) { return e.gap_stages; }, 3},
        {"PARAM_clipper_new_highs_gap_protection", 2, [](const Clip1Ch& e) { return e.gap_stages; }, 1},
        {"PARAM_Clipper_even_harmonics_on", NAN, [](const Clip1Ch& e) { return e.use_tilt; }, 1},
        {"PARAM_Clipper_even_harmonics_on", 0, [](const Clip1Ch& e) { return e.use_tilt; }, 0},
        // The lossy-codec override, on at the factory, keeps the noise factor off.
        {"PARAM_sparkling_highs_on", NAN, [](const Clip1Ch& e) { return e.use_noise_factor; }, 0},
    };
    for (const Row& r : rows) {
        RealChain dc;
        const SubchainFieldRef ref = subchain_field(*dc.settings, r.id);
        ASSERT_NE(ref.kind, SubchainFieldRef::kNone) << r.id;
        const char* at = static_cast<const char*>(ref.field);
        const char* record = reinterpret_cast<const char*>(&dc.settings->clipper);
        EXPECT_TRUE(at >= record && at < record + sizeof(ClipSettings)) << r.id << " lives in the clipper record";
        if (!std::isnan(r.value)) {
            switch (ref.kind) {
                case SubchainFieldRef::kFloat: *static_cast<float*>(ref.field) = float(r.value); break;
                case SubchainFieldRef::kInt: *static_cast<int32_t*>(ref.field) = int32_t(r.value); break;
                default: *static_cast<uint8_t*>(ref.field) = uint8_t(r.value); break;
            }
        }
        EXPECT_EQ(r.field(frame_through(dc.chain->blocks.clip42)), r.want) << r.id << " = " << r.value;
    }
}

// The defaults bring back the record's values, those of its rows and the composite values that
// have no row of their own.
TEST(ClipSettingsRecord, DefaultsRestoreTheFactoryValues) {
    AudioSubchainSettings s;
    s.SetDefaults(true);
    ClipSettings& r = s.clipper;
    r.clipper_quality = 2;
    r.Loudness_clipat = 0.3f;
    r.clipper_quality_composite = 3;
    r.composite_high_frequencies_traditional_method = 0;
    r.override_optimize_for_lossy_codec = 0;
    r.new_clip_method_mirror_vantor = 0;
    r.peq = nullptr;
    s.SetDefaults(false);
    EXPECT_EQ(r.clipper_quality, 6);
    EXPECT_FLOAT_EQ(r.Loudness_clipat, 0.71f);
    EXPECT_EQ(r.clipper_quality_composite, 15);
    EXPECT_EQ(r.composite_high_frequencies_traditional_method, 1);
    EXPECT_EQ(r.override_optimize_for_lossy_codec, 1);
    EXPECT_EQ(r.new_clip_method_mirror_vantor, 1);
    EXPECT_EQ(r.peq, &s.clipperPeq);
}

}  // namespace
