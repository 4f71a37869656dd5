// The parameter set's output-routing conditions and the update of the engine's separate FM
// processing switch: each row of settings and applied outputs against the switch it gives, and
// the cases in which the update leaves the switch alone.
#include <gtest/gtest.h>

#include <memory>

#include "audio_io/io_settings.h"
#include "engine/instance/common.h"
#include "params/p_bool.h"
#include "params/param_ids.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "settings/model.h"
#include "settings/par_set.h"
#include "support/test_support.h"
#include "support/test_engine.h"

namespace {

// Rows with no engine field: the routing reads the items themselves, so declaring these five
// switches is enough and the full parameter tree is not built.
const SectionRow kRows[] = {
    {.cls = RowClass::Bool, .id = PARAM_NORMALOUTPUT_Enabled, .key = "NoOn", .labels = {"Normal|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_DSO_Enabled, .key = "DsoOn", .labels = {"FM output|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_FM_Enabled, .key = "FmOn", .labels = {"FM|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_QLX_Encoder_Enabled, .key = "QlxOn", .labels = {"Codec|%s"}},
    {.cls = RowClass::Bool, .id = PARAM_always_encode_for_high_sample_rate, .key = "HiRate", .labels = {"High|%s"}},
};
const SectionTable kTable{"routing", kRows, static_cast<int>(std::size(kRows))};

// The update stores 0 or 1, so a 7 found afterwards shows that it stored nothing.
constexpr uint8_t kUntouched = 7;

class OutputRouting : public ::testing::Test {
protected:
    // The FFT tables are ready before the engine is made, and the engine and the status block are
    // attached before a test asks for an update. The request flag is raised here, so a test that
    // wants no update has to lower it.
    void SetUp() override {
        detect_cpu();
        init_fft_specs();
        cd = std::make_unique<testsupport::ScopedChdir>(dir.path());
        common = testsupport::make_test_engine();
        set.AttachEngine(common.get());
        set.engineIo = &status;
        uint32_t index = 0;
        ParamNames group;
        set.DeclareSection(kTable, index, group);
        set.outputRoutingRequested = 1;
    }
    // Reverse of SetUp: the engine goes first, while the FFT tables still exist, and the working
    // directory is let go before dir is destroyed.
    void TearDown() override {
        common.reset();
        cd.reset();
        release_fft_specs();
    }
    // The cast is unchecked, so id must belong to one of the Bool rows declared above.
    void On(int32_t id, bool on) { static_cast<PBool*>(set.GetParam(id))->SetValue(on); }
    // The switch after one update with mode; kUntouched when the update did not store.
    int Update(int mode) {
        common->separateFmProcessing = kUntouched;
        set.UpdateOutputRouting(mode);
        return common->separateFmProcessing.load();
    }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedChdir> cd;
    IoStatusBlock status;
    testsupport::TestEngine common;
    Model model;
    // Refers into model, so model has to stay declared before it.
    ParSet& set = *model.GetParSet();
};

TEST_F(OutputRouting, SeparateProcessingNeedsTheNormalOutputAndAnFmOutputOrHighRateEncoding) {
    struct Row {
        const char* name;
        bool normalOn, normalApplied, plm, dsoOn, dsoApplied, fm, codec, highRate;
        int separate;
    };
    // The expected switch is normal && (FM output || (FM && (codec || high rate))), where either
    // output counts when switched on or applied. "FM with the codec encoder" gives 1 && (0 || (1
    // && 1)) = 1; without FM the same encoder gives 0.
    const Row rows[] = {
        {"nothing on", false, false, false, false, false, false, false, false, 0},
        {"normal output alone", true, false, false, false, false, true, false, false, 0},
        {"normal and FM outputs", true, false, false, true, false, false, false, false, 1},
        {"applied FM output", true, false, false, false, true, false, false, false, 1},
        {"FM with the codec encoder", true, false, false, false, false, true, true, false, 1},
        {"FM with high-rate encoding", true, false, false, false, false, true, false, true, 1},
        {"codec encoder without FM", true, false, false, false, false, false, true, true, 0},
        {"no normal output", false, false, false, true, true, true, true, true, 0},
        {"applied normal output", false, true, false, true, false, false, false, false, 1},
        {"PLM ignores the normal output switch", true, false, true, true, false, false, false, false, 0},
        {"PLM with an applied normal output", true, true, true, true, false, false, false, false, 1},
    };
    for (const Row& r : rows) {
        On(PARAM_NORMALOUTPUT_Enabled, r.normalOn);
        On(PARAM_DSO_Enabled, r.dsoOn);
        On(PARAM_FM_Enabled, r.fm);
        On(PARAM_QLX_Encoder_Enabled, r.codec);
        On(PARAM_always_encode_for_high_sample_rate, r.highRate);
        // Slot 4 of the applied outputs belongs to the normal output and slot 0 to the DSO one.
        status.enabledApplied[4] = r.normalApplied;
        status.enabledApplied[0] = r.dsoApplied;
        set.startup.plm = r.plm;
        EXPECT_EQ(Update(-1), r.separate) << r.name;
        // PLM cancels the switch only; an applied normal output still meets the condition.
        EXPECT_EQ(set.NormalOutputCondition(-1), (r.normalOn && !r.plm) || r.normalApplied) << r.name;
        EXPECT_EQ(set.DsoCondition(-1), r.dsoOn || r.dsoApplied) << r.name;
        // Mode 0 fails both conditions, even in rows where both outputs are on.
        EXPECT_FALSE(set.NormalOutputCondition(0)) << r.name;
        EXPECT_FALSE(set.DsoCondition(0)) << r.name;
    }
}

TEST_F(OutputRouting, TheUpdateStoresOnlyWhenAskedOutsideVlkMode) {
    On(PARAM_NORMALOUTPUT_Enabled, true);
    On(PARAM_DSO_Enabled, true);
    // Shows that these settings do store a 1, so each 7 below comes from the one thing changed
    // before it.
    EXPECT_EQ(Update(-1), 1);
    EXPECT_EQ(Update(0), kUntouched) << "mode 0";
    set.outputRoutingRequested = 0;
    EXPECT_EQ(Update(-1), kUntouched) << "not requested";
    set.outputRoutingRequested = 1;
    set.startup.vlk = true;
    EXPECT_EQ(Update(-1), kUntouched) << "VLK mode";
    set.startup.vlk = false;
    // A switch that is not shown counts as off; the applied output still counts.
    set.GetParam(PARAM_DSO_Enabled)->RefreshShown(false);
    // The FM and encoder switches are off here, so the DSO switch alone was carrying the 1.
    EXPECT_EQ(Update(-1), 0);
    status.enabledApplied[0] = true;
    EXPECT_EQ(Update(-1), 1);
    // Without the I/O status only the items decide.
    set.engineIo = nullptr;
    // Slot 0 is still set but can no longer be reached, and the DSO switch is still not shown, so
    // nothing stands for an FM output.
    EXPECT_EQ(Update(-1), 0);
}

}  // namespace
