// Joins for the per-sample entry while the neighbouring parts are built elsewhere.
//
// TEMPORARY: every definition in this file stands in for one that another part of the engine
// provides (the main framework's feed, the engine's block entries and rate plan, the auxiliary
// carriers and the analysis collector). Delete this file when those land.
#include <cmath>

#include "engine/analysis_block.h"
#include "engine/common.h"
#include "engine/framework.h"
#include "engine/tilt.h"

// The engine's block entry, least form: one and two channels through the per-sample entry.
void Common::ProcessInputBlock(float* samples, bool restart, int frames, const float* second, float rate) {
    if (!samples || frames <= 0) return;
    if (channels == 2) {
        for (int f = 0; f < frames; ++f) {
            StepSampleLeft(samples + 2 * f, restart && f == 0, rate, second ? second[2 * f] : 0.0f);
            StepSampleRight(samples + 2 * f + 1, false, rate, second ? second[2 * f + 1] : 0.0f);
        }
    } else if (channels == 1) {
        for (int f = 0; f < frames; ++f) StepSampleLeft(samples + f, restart && f == 0, rate, second ? second[f] : 0.0f);
    }
}

void Common::ProcessInputBlockResampled(float* samples, bool restart, int frames, float rate) {
    ProcessInputBlock(samples, restart, frames, nullptr, rate);
}

// The rate plan, least form: the rate factor, the base rate and the rates that depend on it.
void Common::PlanSampleRates(float rate) {
    if (!(rate > 0.0f)) return;
    int factor = 1;
    if (rate >= 63000.0f) factor = rate * 0.5f < 63000.0f ? 2 : 4;
    ratePlan.rateFactor = factor;
    ratePlan.baseRate = rate / static_cast<float>(factor);
    chainContexts[0].sampleRate = ratePlan.baseRate;
    chainContexts[1].sampleRate = ratePlan.baseRate;
    if (analysis) analysis->header.sampleRate = ratePlan.baseRate;
    for (Tilt* t : {tiltInput1, tiltInput2}) {
        if (t && t->sampleRate != rate) {
            t->sampleRate = rate;
            t->Update();
        }
    }
}

// The auxiliary carriers, least form: no carrier is rendered.
float Common::FillAuxFrame(float* secondSide, float) {
    secondSide[0] = 0.0f;
    secondSide[1] = 0.0f;
    return 0.0f;
}
