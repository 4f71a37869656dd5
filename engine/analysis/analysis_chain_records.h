#pragma once
// Meter records that a processing chain keeps besides its blocks' own figures: the chain run
// fills them, the analysis collector reads them once per hop and sets their read bytes so that
// the run starts a new measuring period. Written by the chain's workers and read by the
// feeding thread without a lock: every figure is an atomic.
#include <atomic>
#include <cstdint>

struct ChainMeterRecords {
    // Phase analysis: six figures g1 .. g6 and two read bytes.
    std::atomic<float> phase[6] = {};
    std::atomic<uint8_t> phaseRead[2] = {};
    // Which of the chain's three bass Compressor2 stages the stage meters show (0 .. 2).
    std::atomic<int32_t> bassSelection = 0;
    // The two stage figures x (shown as 1 - 1/x) and their read bytes.
    std::atomic<float> stage[2] = {1.0f, 1.0f};
    std::atomic<uint8_t> stageRead[2] = {};
    // Bass record: one figure per channel for each of its two sections.
    std::atomic<float> bass[2][2] = {};
    // Level record: four figures and four read bytes.
    std::atomic<float> level[4] = {};
    std::atomic<uint8_t> levelRead[4] = {};
    // Overdrive record: peak figure (full scale 32767) and gain; the collector resets them.
    std::atomic<float> overdrive[2] = {0.0f, 1.0f};
    // FM level factor of the chain's FM output stage.
    std::atomic<float> fmLevelFactor = 1.0f;
    // The BS.412 limiter is acting on this chain's output.
    std::atomic<uint8_t> bs412Active = 0;
};
