#include "engine/processing_chain.h"

void ProcessingChain::SetRoutingMode(ChannelRouting& r, int mode) {
    r.mode = mode;
    r.leftFromLeft = r.leftFromRight = r.rightFromLeft = r.rightFromRight = 0.0f;
    switch (mode) {
    case 1:
        r.leftFromRight = r.rightFromLeft = 1.0f;
        break;
    case 2:
        r.leftFromLeft = r.leftFromRight = r.rightFromLeft = r.rightFromRight = 0.5f;
        break;
    case 3:
        r.leftFromLeft = r.rightFromLeft = 1.0f;
        break;
    case 4:
        r.leftFromRight = r.rightFromRight = 1.0f;
        break;
    default:
        r.mode = 0;
        r.leftFromLeft = r.rightFromRight = 1.0f;
        break;
    }
}

void ProcessingChain::Create(AffinityEntry* table, int lowLatency, int, AudioSubchainSettings* s, History* h,
                             const char* folder) {
    InitStages(lowLatency ? 4 : 8);
    affinityTable = table;
    settings = s;
    history = h;
    instanceFolder = folder;
    created = true;
}
