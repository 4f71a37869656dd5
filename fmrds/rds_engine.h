#pragma once
// What the engine object does for RDS when it is built, planned and torn down.
#include "fmrds/rds.h"

class RdsSettings;

struct RdsEngine {
    RDS* rds = nullptr;              // the live encoder with its lists, group and text sources
    RdsSettings* settings = nullptr;  // points at rds, reset
};

// Creates the encoder (64-byte aligned) with its three segment lists, eight group sources and
// eight text sources (decode threads for PS, RadioText and PTYN when decodeThreads is set),
// sets clock time and RadioText on, PTYN off, a TA time-out of 120 s, then the settings object,
// and resets it. clock: null function = system clock; scriptRoot: the folder that script file
// names are relative to. False when an allocation failed (the message is printed; whatever was
// made is freed and both pointers stay null).
bool create_rds_encoder(RdsEngine* engine, const RdsClock& clock, const char* scriptRoot, bool decodeThreads = true);
// Shuts the eight text sources down (stops and joins their decode threads) and frees everything.
void destroy_rds_encoder(RdsEngine* engine);
// The RDS part of planning the engine's sample rates: the modulator's mode byte, the 19000 or
// 31250 Hz reference, the generator rate and its reciprocal, and the rate tables.
void plan_rds_sample_rates(RdsEngine* engine, int modeByte, int base31250, double generatorRate);
