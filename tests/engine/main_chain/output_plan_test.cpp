// Output planning of a block: paths, late copy, output low-pass and side-path permissions.
#include <gtest/gtest.h>

#include "engine/main_chain/output_plan.h"

namespace {

// Selection 0 - 6 x bypass x separate processing x de-emphasis.
TEST(OutputPlan, PathsAndLateCopy) {
    // Runs all 56 combinations, so a switch that must have no effect is checked in both states.
    for (int sel = 0; sel <= 6; ++sel)
        for (bool bypass : {false, true})
            for (bool separate : {false, true})
                for (bool deemph : {false, true}) {
                    OutputPlanInputs in;
                    in.selection = sel;
                    in.bypass = bypass;
                    in.separateProcessing = separate;
                    in.deemphasis = deemph;
                    // Held on in every combination, so the false outputMix expected for selections
                    // 4 and 5 shows that this switch alone does not turn the mix on.
                    in.bypassMix = true;
                    const OutputPlan p = plan_outputs(in);
                    const std::string at = "sel " + std::to_string(sel) + " bypass " + std::to_string(bypass) +
                                           " separate " + std::to_string(separate) + " deemph " +
                                           std::to_string(deemph);
                    // Bypass is tested first because it overrides the selection: selection 2 with
                    // bypass must come back as selection 6, with two paths whatever the other two
                    // switches say.
                    if (bypass || sel == 6) {
                        EXPECT_EQ(p.selection, 6) << at;
                        EXPECT_EQ(p.paths, 2) << at;
                        EXPECT_TRUE(p.twoPaths && p.separateProcessing && p.separatePath) << at;
                        EXPECT_FALSE(p.lateCopy) << at;
                        EXPECT_TRUE(p.outputMix) << at;  // the bypass-mix switch
                    } else if (sel == 4 || sel == 5) {
                        // Here the second path comes from separate processing alone and leaves
                        // twoPaths false; that flag is expected only in the bypass and selection 6
                        // branch.
                        EXPECT_EQ(p.paths, separate ? 2 : 1) << at;
                        EXPECT_EQ(p.separatePath, separate) << at;
                        EXPECT_FALSE(p.twoPaths) << at;
                        EXPECT_EQ(p.lateCopy, sel == 5) << at;
                        EXPECT_FALSE(p.outputMix) << at;
                    } else {
                        EXPECT_EQ(p.paths, 1) << at;
                        // The request for separate processing is dropped for selections 0 to 3,
                        // even when the input sets it.
                        EXPECT_FALSE(p.separatePath || p.twoPaths || p.separateProcessing) << at;
                        // De-emphasis cancels the late copy of selection 3, while selection 5
                        // above keeps it either way.
                        EXPECT_EQ(p.lateCopy, sel == 3 && !deemph) << at;
                    }
                }
}

// F: 100 kHz without the band-pass, its frequency with it; the FM and AM sources replace it on
// one path and raise it on two; the worker's filter cut-off is F + 100 Hz below half the rate.
TEST(OutputPlan, LowpassFrequency) {
    struct Case {
        bool bandpass, fm, am;
        int sel;
        bool separate;
        float F;
        // Not the same as F being below 100 kHz: the row with selection 4 and separate processing
        // keeps F at 100000 and still expects an active low-pass, because the FM source is on.
        bool active;
    } cases[] = {
        {false, false, false, 3, false, 100000.0f, false},
        {true, false, false, 3, false, 15000.0f, true},
        {true, true, false, 3, false, 16400.0f, true},
        {false, true, false, 3, false, 16400.0f, true},
        {true, false, true, 3, false, 4500.0f, true},
        {true, true, false, 6, false, 16400.0f, true},   // two paths: the larger
        {false, true, false, 4, true, 100000.0f, true},  // two paths: 100 kHz stays
        {true, true, true, 3, false, 4500.0f, true},     // AM after FM
    };
    for (const Case& c : cases) {
        OutputPlanInputs in;
        in.bandpass = c.bandpass;
        // All three frequencies are set in every row, so only the flags decide which one counts;
        // the first row ignores this 15000 and expects 100000.
        in.lowpassFrequency = 15000.0f;
        in.fmSource = c.fm;
        in.fmLowpassEnabled = true;
        in.fmLowpassFrequency = 16400.0f;
        in.amSource = c.am;
        in.amLowpassEnabled = true;
        in.amLowpassFrequency = 4500.0f;
        in.selection = c.sel;
        in.separateProcessing = c.separate;
        in.rate = 32000.0f;
        const OutputPlan p = plan_outputs(in);
        EXPECT_EQ(p.lowpass, c.F) << c.sel << c.bandpass << c.fm << c.am;
        EXPECT_EQ(p.lowpassActive, c.active);
        // With half the rate at 16000, an F of 4500 gives 4600 and 15000 gives 15100, while 16400
        // and 100000 both end at 16000.
        EXPECT_EQ(p.filterCutoff, std::min(c.F + 100.0f, 16000.0f));
        EXPECT_EQ(p.low, c.F < 100000.0f);
    }
}

// The side-path permission s and the bass side-path flag.
TEST(OutputPlan, SidePaths) {
    OutputPlanInputs base;
    base.fftOrder = 12;
    EXPECT_FALSE(plan_outputs(base).sidePath);
    // Each call changes a fresh copy of base, so settings never carry over from one check to the
    // next.
    auto with = [&](auto set) {
        OutputPlanInputs in = base;
        set(in);
        return plan_outputs(in);
    };
    EXPECT_TRUE(with([](OutputPlanInputs& i) { i.dynamicsBlocks = true; }).sidePath);
    EXPECT_TRUE(with([](OutputPlanInputs& i) { i.protection = true; }).sidePath);
    EXPECT_TRUE(with([](OutputPlanInputs& i) { i.legacyBassBoost = true; }).sidePath);
    // The AGC needs its band mode as well: 2 asks for the side path, 1 in the next check does not.
    EXPECT_TRUE(with([](OutputPlanInputs& i) { i.agc = true, i.agcBandMode = 2; }).sidePath);
    EXPECT_FALSE(with([](OutputPlanInputs& i) { i.agc = true, i.agcBandMode = 1; }).sidePath);
    EXPECT_TRUE(with([](OutputPlanInputs& i) {
                    i.bandpass = true, i.lowpassFrequency = 15000.0f, i.phaseLinearHighpass = true;
                }).sidePath);
    // Same band-pass as above without the phase-linear high-pass, which shows that the low-pass
    // alone does not ask for the side path.
    EXPECT_FALSE(with([](OutputPlanInputs& i) { i.bandpass = true, i.lowpassFrequency = 15000.0f; }).sidePath);
    // order 10 and below, the worker byte, bypass: none
    EXPECT_FALSE(with([](OutputPlanInputs& i) { i.dynamicsBlocks = true, i.fftOrder = 10; }).sidePath);
    EXPECT_FALSE(with([](OutputPlanInputs& i) { i.dynamicsBlocks = true, i.workerByte = true; }).sidePath);
    EXPECT_FALSE(with([](OutputPlanInputs& i) { i.dynamicsBlocks = true, i.bypass = true; }).sidePath);
    // the bass flag follows s unless a bass block runs in Difference mode
    EXPECT_TRUE(with([](OutputPlanInputs& i) { i.dynamicsBlocks = true; }).bassSidePath);
    for (int k = 0; k < 4; ++k) {
        // The conditional picks one of four flags and sets it, so k = 2 sets only
        // wideband1Difference; each flag must clear the bass side path by itself.
        const OutputPlan p = with([k](OutputPlanInputs& i) {
            i.dynamicsBlocks = true;
            (k == 0 ? i.bassBoostDifference : k == 1 ? i.bassClipperDifference
                                                      : k == 2 ? i.wideband1Difference : i.wideband2Difference) = true;
        });
        EXPECT_TRUE(p.sidePath) << k;
        EXPECT_FALSE(p.bassSidePath) << k;
    }
    // A location without an existing bass clipper is reported as -1; the next check adds the
    // clipper and gets its 3 back.
    EXPECT_EQ(with([](OutputPlanInputs& i) { i.bassClipperLocation = 3; }).bassClipperLocation, -1);
    EXPECT_EQ(with([](OutputPlanInputs& i) { i.bassClipperExists = true, i.bassClipperLocation = 3; }).bassClipperLocation,
              3);
}

// The Difference flags of the output stages.
TEST(OutputPlan, DifferenceFlags) {
    OutputPlanInputs in;
    in.bandpass = true;
    in.lowpassFrequency = 15000.0f;
    in.lowpassDifference = true;
    in.highpassDifference = true;
    in.phaseLinearHighpass = false;
    OutputPlan p = plan_outputs(in);
    EXPECT_TRUE(p.lowDifference);
    EXPECT_FALSE(p.highpassDifference);  // the high-pass does not run in the output stages
    EXPECT_TRUE(p.anyDifference);
    // The same inputs are reused with the roles swapped: highpassDifference is still requested
    // from above and now takes effect.
    in.phaseLinearHighpass = true;
    in.lowpassDifference = false;
    p = plan_outputs(in);
    EXPECT_TRUE(p.highpassDifference);
    EXPECT_FALSE(p.lowDifference);
    // The high-pass request and its phase-linear switch both stay on, so turning off the band-pass
    // must be enough to clear every Difference flag.
    in.bandpass = false;
    p = plan_outputs(in);
    EXPECT_FALSE(p.highpassDifference || p.lowDifference || p.anyDifference);
}

}  // namespace
