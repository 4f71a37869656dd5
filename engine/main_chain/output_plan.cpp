/*
 * Turns one block's settings into its output plan in a single pass, keeping nothing between calls.
 * The selection branch settles the path count first, the low-pass merge depends on that count, and
 * the side-path and difference flags read the merged frequency, so the sections must stay in this
 * order. Fields a branch leaves alone keep OutputPlan's defaults.
 */
#include "engine/main_chain/output_plan.h"

#include <algorithm>

OutputPlan plan_outputs(const OutputPlanInputs& in) {
    OutputPlan p;
    p.selection = in.selection;
    p.outputMix = in.bypass;
    if (in.bypass || in.selection == 6) {
        p.selection = 6;
        p.paths = 2;
        p.twoPaths = p.separateProcessing = true;
        p.lateCopy = false;
        p.outputMix = in.bypassMix;
        p.separatePath = true;
    } else if (in.selection == 4 || in.selection == 5) {
        p.separateProcessing = p.separatePath = in.separateProcessing;
        p.paths = in.separateProcessing ? 2 : 1;
        p.lateCopy = in.selection == 5;
    } else {
        p.lateCopy = in.selection == 3 && !in.deemphasis;
    }
    // The output low-pass.
    float F = in.bandpass ? in.lowpassFrequency : 100000.0f;
    bool active = in.bandpass;
    if (in.fmSource && in.fmLowpassEnabled) {
        // A single path takes the FM frequency outright, while two paths share the higher one:
        // 15000 and 16500 give 16500. With the band-pass off, two paths stay at 100000.
        F = p.paths == 1 ? in.fmLowpassFrequency : std::max(F, in.fmLowpassFrequency);
        active = true;
    }
    if (in.amSource && in.amLowpassEnabled) {
        F = p.paths == 1 ? in.amLowpassFrequency : std::max(F, in.amLowpassFrequency);
        active = true;
    }
    p.lowpass = F;
    p.lowpassActive = active;
    // At rate 48000, F 15000 gives 15100, and F 100000 is held to 24000.
    p.filterCutoff = std::min(F + 100.0f, 0.5f * in.rate);
    // Side paths.
    if (!in.workerByte && !in.bypass) {
        const bool wanted = in.dynamicsBlocks || in.protection || in.legacyBassBoost ||
                            (F < 100000.0f && active && in.phaseLinearHighpass) || (in.agc && in.agcBandMode > 1);
        p.sidePath = wanted && in.fftOrder > 10;
    }
    const bool bassDifference =
        in.bassBoostDifference || in.bassClipperDifference || in.wideband1Difference || in.wideband2Difference;
    p.bassSidePath = bassDifference ? false : p.sidePath;
    p.bassClipperLocation = in.bassClipperExists ? in.bassClipperLocation : -1;
    p.low = F < 100000.0f;
    p.lowDifference = p.low && in.lowpassDifference;
    p.highpassDifference = in.bandpass && in.highpassDifference ? in.phaseLinearHighpass : false;
    p.anyDifference = p.highpassDifference || p.lowDifference;
    return p;
}
