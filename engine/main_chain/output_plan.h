#pragma once
// Output planning of a block (stage 12): how many output paths the block has, the late copy of
// the normal output, the output low-pass frequency and the permissions of the side paths.
#include <cstdint>

struct OutputPlanInputs {
    bool bypass = false;
    int32_t selection = 3;  // normal output: 0 silence .. 6 streaming
    bool separateProcessing = false;  // the chain's separate-processing switch
    bool bypassMix = false;           // the chain's bypass-mix switch
    bool deemphasis = false;          // the de-emphasis switch of the late copy
    // Band-pass record and the low-pass sources.
    bool bandpass = false;            // the output filter switch
    float lowpassFrequency = 20000.0f;
    bool fmSource = false, fmLowpassEnabled = false;
    float fmLowpassFrequency = 0.0f;
    bool amSource = false, amLowpassEnabled = false;
    float amLowpassFrequency = 0.0f;
    bool lowpassDifference = false, highpassDifference = false;
    bool phaseLinearHighpass = false;  // the record's phase-linear high-pass byte
    float rate = 48000.0f;
    // Side paths.
    bool workerByte = false;
    int32_t fftOrder = 12;
    bool dynamicsBlocks = false;  // old multiband, multiband 1 or 2, auto EQ or bass EQ on
    bool protection = false, legacyBassBoost = false;
    bool agc = false;
    int32_t agcBandMode = 0;
    // Bass blocks whose Difference mode the side path would carry.
    bool bassBoostDifference = false;    // switch, block and its Difference setting
    bool bassClipperDifference = false;  // switch, block and its Difference setting
    bool wideband1Difference = false, wideband2Difference = false;
    bool bassClipperExists = false;
    int32_t bassClipperLocation = 0;
};

struct OutputPlan {
    int32_t selection = 3;
    int32_t paths = 1;
    bool twoPaths = false, separateProcessing = false, lateCopy = false;
    bool outputMix = false, separatePath = false;
    float lowpass = 100000.0f;       // F
    bool lowpassActive = false;
    float filterCutoff = 0.0f;       // the worker's output filter: min(F + 100, rate / 2)
    bool sidePath = false;           // s
    bool bassSidePath = false;
    int32_t bassClipperLocation = -1;
    bool low = false, lowDifference = false, highpassDifference = false, anyDifference = false;
};

OutputPlan plan_outputs(const OutputPlanInputs& in);
