#pragma once
// Meter records that a processing chain keeps besides its blocks' own figures: the chain run
// fills them, the analysis collector reads them once per hop and sets their read bytes so that
// the run starts a new measuring period.
#include <cstdint>

struct ChainMeterRecords {
    // Phase analysis: six figures g1 .. g6 and two read bytes.
    float phase[6] = {};
    uint8_t phaseRead[2] = {};
    // Which of the chain's three bass Compressor2 stages the stage meters show (0 .. 2).
    int32_t bassSelection = 0;
    // The two stage figures x (shown as 1 - 1/x) and their read bytes.
    float stage[2] = {1.0f, 1.0f};
    uint8_t stageRead[2] = {};
    // Bass record: one figure per channel for each of its two sections.
    float bass[2][2] = {};
    // Level record: four figures and four read bytes.
    float level[4] = {};
    uint8_t levelRead[4] = {};
    // Overdrive record: peak figure (full scale 32767) and gain; the collector resets them.
    float overdrive[2] = {0.0f, 1.0f};
    // FM level factor of the chain's FM output stage.
    float fmLevelFactor = 1.0f;
    // The BS.412 limiter is acting on this chain's output.
    uint8_t bs412Active = 0;
};
