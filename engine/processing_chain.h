#pragma once
// The chain of blocks of one processing framework.
#include <cstdint>

#include "engine/aligned.h"
#include "engine/chain_stages.h"

struct AudioSubchainSettings;
class History;
struct AffinityEntry;

// Channel-routing record: gains from the two inputs to the two outputs.
struct ChannelRouting {
    int32_t mode = 0;
    float leftFromLeft = 1.0f;
    float leftFromRight = 0.0f;
    float rightFromLeft = 0.0f;
    float rightFromRight = 1.0f;
};

// Stage slots and job threads: ChainStages (4 slots for the low-latency chain, 8 for the main one).
class ProcessingChain : public AlignedNew<ProcessingChain>, public ChainStages {
public:
    ProcessingChain() { SetOwner(this); }
    ~ProcessingChain() { StopStages(); }
    ProcessingChain(const ProcessingChain&) = delete;
    ProcessingChain& operator=(const ProcessingChain&) = delete;

    // Sets the gains of a channel-routing record by its mode: 0 stereo, 1 swapped, 2 mono sum,
    // 3 left on both, 4 right on both.
    static void SetRoutingMode(ChannelRouting& record, int mode);

    // Builds the chain on the engine's records (the chain keeps the pointers, owns nothing here).
    void Create(AffinityEntry* affinityTable, int lowLatency, int b, AudioSubchainSettings* settings, History* history,
                const char* instanceFolder);

    bool created = false;
    AffinityEntry* affinityTable = nullptr;
    AudioSubchainSettings* settings = nullptr;
    History* history = nullptr;
    const char* instanceFolder = nullptr;
};
