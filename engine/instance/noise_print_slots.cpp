/*
 * Prepares the slots of both Pnr blocks in each existing chain, skipping chains and blocks that
 * are null.
 */
#include "dsp/noise/pnr.h"
#include "engine/instance/common.h"
#include "engine/frameworks/processing_chain.h"

void Common::PrepareNoisePrintSlots() {
    for (ProcessingChain* chain : {chainB, chainA}) {
        if (!chain) continue;
        for (Pnr* p : {chain->blocks.pnr, chain->blocks.micPnr})
            if (p) p->PrepareSlots();
    }
}
